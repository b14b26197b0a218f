#include "base/operator.h"

#include <atomic>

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

}  // namespace

OperatorInterface& Operator() {
    UseCount().fetch_add(1, std::memory_order_relaxed);
    return *Installed();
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
