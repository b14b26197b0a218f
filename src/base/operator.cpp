#include "base/operator.h"

#include <atomic>
#include <utility>

#include "base/activity_start.h"
#include "base/globals.h"

namespace tarvelin {

namespace {

class SilentOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view, int style, std::string_view) override { return FirstButton(style); }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view defaultText) override {
        return std::string(defaultText);
    }
    void SetHourglass(bool) override {}
};

std::unique_ptr<OperatorInterface>& Installed() {
    static std::unique_ptr<OperatorInterface> op = std::make_unique<SilentOperator>();
    return op;
}

std::atomic<std::uint64_t>& UseCount() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

// A question put to the operator, under the rule of a closing program.
template <class Ask>
auto Asked(Ask&& ask) {
    StopAtQuestionWhenClosing();
    auto answer = std::forward<Ask>(ask)();
    StopAtQuestionWhenClosing();
    return answer;
}

// What every caller reaches: the installed implementation, with the rule
// that once the program is closing no question lets an activity or a start
// go on (StopAtQuestionWhenClosing), kept here for every question of every
// caller. A plain box (OK alone) asks nothing and is shown as it comes.
class QuestionGate final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        if (MsgBoxStyle::Buttons(style) == MsgBoxStyle::OkOnly) return Op().MsgBox(text, style, title);
        return Asked([&] { return Op().MsgBox(text, style, title); });
    }
    std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                        std::string_view defaultText) override {
        return Asked([&] { return Op().InputBox(prompt, title, defaultText); });
    }
    std::optional<std::string> PasswordBox(std::string_view prompt, std::string_view title) override {
        return Asked([&] { return Op().PasswordBox(prompt, title); });
    }
    void SetHourglass(bool busy) override { Op().SetHourglass(busy); }
    void MsgBoxTim(std::string_view caption, std::string_view text, float seconds) override {
        Op().MsgBoxTim(caption, text, seconds);
    }
    void Notice(std::string_view caption, std::string_view text) override { Op().Notice(caption, text); }
    std::int16_t MsgBoxAll(std::string_view caption, std::string_view question) override {
        return Asked([&] { return Op().MsgBoxAll(caption, question); });
    }
    std::optional<std::string> GetFileName(const FileDialogRequest& request) override {
        return Asked([&] { return Op().GetFileName(request); });
    }
    std::optional<std::string> BrowseForFolder(std::string_view startFolder, std::string_view title) override {
        return Asked([&] { return Op().BrowseForFolder(startFolder, title); });
    }
    std::int64_t LogWindowLength() override { return Op().LogWindowLength(); }
    void LogWindowRemoveStart(std::int64_t count) override { Op().LogWindowRemoveStart(count); }
    void LogWindowAppend(std::string_view text, const LogFont& font) override { Op().LogWindowAppend(text, font); }
    bool PrintLogWindow() override {
        return Asked([&] { return Op().PrintLogWindow(); });
    }
    bool PrintSetup() override {
        return Asked([&] { return Op().PrintSetup(); });
    }
    bool ChooseLogFont(LogFont& font) override {
        return Asked([&] { return Op().ChooseLogFont(font); });
    }
    void ShowFileInfo() override {
        Asked([&] {
            Op().ShowFileInfo();
            return true;
        });
    }
    void ProgressShow(ProgressWindow window) override { Op().ProgressShow(window); }
    void ProgressHide(ProgressWindow window) override { Op().ProgressHide(window); }
    void ProgressLabel(ProgressWindow window, std::string_view text) override { Op().ProgressLabel(window, text); }
    void ProgressEnableNext(bool enabled) override { Op().ProgressEnableNext(enabled); }
    void StatusAutoShow(std::string_view text) override { Op().StatusAutoShow(text); }
    void StatusAutoHide() override { Op().StatusAutoHide(); }
    bool StatusAutoVisible() override { return Op().StatusAutoVisible(); }
    void Beep() override { Op().Beep(); }

private:
    static OperatorInterface& Op() { return *Installed(); }
};

}  // namespace

OperatorInterface& Operator() {
    UseCount().fetch_add(1, std::memory_order_relaxed);
    static QuestionGate gate;
    return gate;
}

std::uint64_t OperatorUseCount() { return UseCount().load(std::memory_order_relaxed); }

std::unique_ptr<OperatorInterface> SetOperator(std::unique_ptr<OperatorInterface> op) {
    if (!op) op = std::make_unique<SilentOperator>();
    auto previous = std::move(Installed());
    Installed() = std::move(op);
    return previous;
}

void OperatorInterface::MsgBoxTim(std::string_view caption, std::string_view text, float) {
    MsgBox(text, MsgBoxStyle::Exclamation, caption);
}

std::int16_t OperatorInterface::MsgBoxAll(std::string_view caption, std::string_view question) {
    switch (MsgBox(question, MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question, caption)) {
        case MsgBoxAnswer::Yes: return MsgBoxAllAnswer::Yes;
        case MsgBoxAnswer::No: return MsgBoxAllAnswer::No;
        default: return MsgBoxAllAnswer::Cancel;
    }
}

std::optional<std::string> OperatorInterface::GetFileName(const FileDialogRequest&) { return std::nullopt; }

std::optional<std::string> OperatorInterface::BrowseForFolder(std::string_view, std::string_view) {
    return std::nullopt;
}

void OperatorInterface::ShowFileInfo() { Flags.CancelFlag = true; }

MsgBoxAnswer FirstButton(int style) {
    switch (MsgBoxStyle::Buttons(style)) {
        case MsgBoxStyle::AbortRetryIgnore: return MsgBoxAnswer::Abort;
        case MsgBoxStyle::YesNoCancel:
        case MsgBoxStyle::YesNo: return MsgBoxAnswer::Yes;
        case MsgBoxStyle::RetryCancel: return MsgBoxAnswer::Retry;
        default: return MsgBoxAnswer::Ok;
    }
}

}  // namespace tarvelin
