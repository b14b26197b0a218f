/*
 * Puts one gate between the program and whatever shows its boxes. Operator() hands out the gate,
 * which forwards to the installed implementation, a silent one until SetOperator replaces it.
 * While holds are counted, boxes that only tell are queued, and the release that ends the last
 * hold shows them in order. Questions are refused under a firm hold; otherwise they first show the
 * queue and are checked against the closing of the program. The counts, the queue and the
 * installed implementation live in function statics, so the gate itself has no state.
 */
#include "base/operator.h"

#include <atomic>
#include <deque>
#include <utility>

#include "base/activity_start.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/operator_hold.h"

namespace tarvelin {

namespace {

// Stands in when no real operator is installed. It answers at once with the first button or the
// default text, so nothing waits for a person.
class SilentOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view, int style, std::string_view) override { return FirstButton(style); }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view defaultText) override {
        return std::string(defaultText);
    }
    void SetHourglass(bool) override {}
};

// Holds the owning pointer, created on first use. It is never left null, because SetOperator puts
// a SilentOperator in place of a null argument.
std::unique_ptr<OperatorInterface>& OperatorInstalled() {
    static std::unique_ptr<OperatorInterface> op = std::make_unique<SilentOperator>();
    return op;
}

// Relaxed order is enough wherever this is used, as the count guards no other data.
std::atomic<std::uint64_t>& UseCount() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

// Two counts, since the kinds differ: either one queues boxes, but only a firm hold makes a
// question an error. They are counts rather than flags so that holds can nest.
struct Holds {
    int firm = 0;
    int loose = 0;
};
Holds& HoldCount() {
    static Holds holds;
    return holds;
}

// A box that only tells something, kept while the operator is held.
struct KeptBox {
    // `kind` picks the call that shows the box: `style` matters only for Box, `seconds` only for
    // Timed. The texts are owned copies, because the caller's views may be gone by the time of the
    // release.
    enum class Kind { Box, Timed, Notice } kind = Kind::Box;
    std::string title;
    std::string text;
    int style = 0;
    float seconds = 0;
};
std::deque<KeptBox>& OperatorKept() {
    static std::deque<KeptBox> kept;
    return kept;
}

// Shows what was kept, oldest first. A box's own loop may start work that
// holds and releases the operator again; what is left is then shown by that
// release, in the same order.
void ShowKept(bool evenHeld = false) {
    // The hold is tested again before each box, as the box before it may have taken a new hold.
    // `evenHeld` is for a box or question about to be shown, which must not overtake older ones.
    while (!OperatorKept().empty() && (evenHeld || !OperatorHeld())) {
        // Taken off the queue before it is shown, so that a nested call from the box's own loop
        // cannot show it twice.
        const KeptBox b = std::move(OperatorKept().front());
        OperatorKept().pop_front();
        // Goes to the installed implementation, not through the gate, which could queue the box
        // again. Fetched anew for each box, so a replacement made meanwhile is used.
        OperatorInterface& op = *OperatorInstalled();
        try {
            switch (b.kind) {
                case KeptBox::Kind::Box: op.MsgBox(b.text, b.style, b.title); break;
                case KeptBox::Kind::Timed: op.MsgBoxTim(b.title, b.text, b.seconds); break;
                case KeptBox::Kind::Notice: op.Notice(b.title, b.text); break;
            }
        } catch (...) {
            // shown from a release, which may run while a failure unwinds:
            // nothing may leave it
        }
    }
}

// What every caller reaches: the installed implementation under the two
// rules kept here for every question of every caller. While the operator is
// held it keeps what only tells and refuses what asks inside a transaction;
// once the program is closing no question lets an activity or a start go on
// (StopAtQuestionWhenClosing). A plain box (OK alone) asks nothing.
class GatedOperator final : public OperatorInterface {
    static OperatorInterface& Real() { return *OperatorInstalled(); }
    // A question waits on the operator: inside a transaction it is refused;
    // otherwise what was kept is shown before it, and once the program is
    // closing the caller is stopped before and after it.
    template <class Ask>
    static auto Asked(Ask&& ask) {
        // Refused before anything is shown, so the queue stays intact for the release.
        if (OperatorHeldFirmly()) ThrowRunTimeError(kQuestionInTransaction);
        ShowKept(true);
        StopAtQuestionWhenClosing();
        auto answer = std::forward<Ask>(ask)();
        // Tested a second time because closing may begin while the question waits for its answer.
        StopAtQuestionWhenClosing();
        return answer;
    }

public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        // OK is the only possible answer, so it can be given now. The caller goes on before the
        // operator has seen the text.
        if (OperatorHeld() && MsgBoxStyle::Buttons(style) == MsgBoxStyle::OkOnly) {
            OperatorKept().push_back({KeptBox::Kind::Box, std::string(title), std::string(text), style, 0});
            return MsgBoxAnswer::Ok;
        }
        if (MsgBoxStyle::Buttons(style) == MsgBoxStyle::OkOnly) {
            // Reached only when not held. The queue can still have entries when a box being shown
            // by ShowKept runs a loop that calls here; those older ones come first.
            ShowKept(true);
            return Real().MsgBox(text, style, title);
        }
        return Asked([&] { return Real().MsgBox(text, style, title); });
    }
    std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                        std::string_view defaultText) override {
        return Asked([&] { return Real().InputBox(prompt, title, defaultText); });
    }
    std::optional<std::string> PasswordBox(std::string_view prompt, std::string_view title) override {
        return Asked([&] { return Real().PasswordBox(prompt, title); });
    }
    // Passed on even while held, like the log window, progress and status calls below, since none
    // of these is treated as a question.
    void SetHourglass(bool busy) override { Real().SetHourglass(busy); }
    void MsgBoxTim(std::string_view caption, std::string_view text, float seconds) override {
        // When held, the caller does not wait out the time; the seconds are kept and apply once
        // the box is shown.
        if (!OperatorHeld()) return Real().MsgBoxTim(caption, text, seconds);
        OperatorKept().push_back({KeptBox::Kind::Timed, std::string(caption), std::string(text), 0, seconds});
    }
    void Notice(std::string_view caption, std::string_view text) override {
        if (!OperatorHeld()) return Real().Notice(caption, text);
        OperatorKept().push_back({KeptBox::Kind::Notice, std::string(caption), std::string(text), 0, 0});
    }
    std::int16_t MsgBoxAll(std::string_view caption, std::string_view question) override {
        return Asked([&] { return Real().MsgBoxAll(caption, question); });
    }
    std::optional<std::string> GetFileName(const FileDialogRequest& request) override {
        return Asked([&] { return Real().GetFileName(request); });
    }
    std::optional<std::string> BrowseForFolder(std::string_view startFolder, std::string_view title) override {
        return Asked([&] { return Real().BrowseForFolder(startFolder, title); });
    }
    std::int64_t LogWindowLength() override { return Real().LogWindowLength(); }
    void LogWindowRemoveStart(std::int64_t count) override { Real().LogWindowRemoveStart(count); }
    void LogWindowAppend(std::string_view text, const LogFont& font) override { Real().LogWindowAppend(text, font); }
    bool PrintLogWindow() override {
        return Asked([&] { return Real().PrintLogWindow(); });
    }
    bool PrintSetup() override {
        return Asked([&] { return Real().PrintSetup(); });
    }
    bool ChooseLogFont(LogFont& font) override {
        return Asked([&] { return Real().ChooseLogFont(font); });
    }
    void ShowFileInfo() override {
        // Asked stores and returns an answer, which a void call cannot supply, hence the dummy
        // `true`.
        Asked([&] {
            Real().ShowFileInfo();
            return true;
        });
    }
    void ProgressShow(ProgressWindow window) override { Real().ProgressShow(window); }
    void ProgressHide(ProgressWindow window) override { Real().ProgressHide(window); }
    void ProgressLabel(ProgressWindow window, std::string_view text) override { Real().ProgressLabel(window, text); }
    void ProgressEnableNext(bool enabled) override { Real().ProgressEnableNext(enabled); }
    void StatusAutoShow(std::string_view text) override { Real().StatusAutoShow(text); }
    void StatusAutoHide() override { Real().StatusAutoHide(); }
    bool StatusAutoVisible() override { return Real().StatusAutoVisible(); }
    void Beep() override { Real().Beep(); }
};

}  // namespace

// Counts every call, whatever the caller then does with the result. The reference stays valid
// across SetOperator, since the gate looks up the implementation at each use.
OperatorInterface& Operator() {
    UseCount().fetch_add(1, std::memory_order_relaxed);
    static GatedOperator gate;
    return gate;
}

// Each hold needs a release with the same `firm` value, or boxes stay queued.
void HoldOperator(bool firm) { ++(firm ? HoldCount().firm : HoldCount().loose); }

void ReleaseOperator(bool firm) {
    int& count = firm ? HoldCount().firm : HoldCount().loose;
    // Stops at zero, so a surplus release cannot cancel a later hold.
    if (count > 0) --count;
    // Both counts must be down: with one firm and one loose hold, releasing the firm one shows
    // nothing yet.
    if (!OperatorHeld()) ShowKept();
}

bool OperatorHeld() { return HoldCount().firm > 0 || HoldCount().loose > 0; }

bool OperatorHeldFirmly() { return HoldCount().firm > 0; }

// Two readings that differ show that Operator() was called in between.
std::uint64_t OperatorUseCount() { return UseCount().load(std::memory_order_relaxed); }

// Ownership of the former implementation passes to the caller, who can install it again later.
// Boxes still queued will be shown by the new one.
std::unique_ptr<OperatorInterface> SetOperator(std::unique_ptr<OperatorInterface> op) {
    if (!op) op = std::make_unique<SilentOperator>();
    auto previous = std::move(OperatorInstalled());
    OperatorInstalled() = std::move(op);
    return previous;
}

// Fallback for an implementation without a timed box: an ordinary box, with the time ignored.
void OperatorInterface::MsgBoxTim(std::string_view caption, std::string_view text, float) {
    MsgBox(text, MsgBoxStyle::Exclamation, caption);
}

// Fallback built on three buttons, so it never returns Yes To All. Whatever is neither Yes nor No
// counts as Cancel.
std::int16_t OperatorInterface::MsgBoxAll(std::string_view caption, std::string_view question) {
    switch (MsgBox(question, MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question, caption)) {
        case MsgBoxAnswer::Yes: return MsgBoxAllAnswer::Yes;
        case MsgBoxAnswer::No: return MsgBoxAllAnswer::No;
        default: return MsgBoxAllAnswer::Cancel;
    }
}

// An empty result means that no file was chosen.
std::optional<std::string> OperatorInterface::GetFileName(const FileDialogRequest&) { return std::nullopt; }

std::optional<std::string> OperatorInterface::BrowseForFolder(std::string_view, std::string_view) {
    return std::nullopt;
}

// With no window to show, the request counts as cancelled.
void OperatorInterface::ShowFileInfo() { Flags.CancelFlag = true; }

// Looks only at the button part of the style. Sets not listed answer Ok.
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
