/*
 * Keeps a cancel flag for each progress window and one "Next" flag, and passes on what is to be
 * shown to Operator(). Cancel and Next only set flags; the running operation finds them after it
 * has let events run, and a cancel then unwinds it by Abort. StatusFormStart has to precede the
 * first check, because a flag left set by an earlier operation would stop the new one at once.
 */
#include "base/progress.h"

#include "base/activity_start.h"
#include "base/errors.h"
#include "base/waits.h"

namespace tarvelin {

bool& StatusCancelFlagOf(ProgressWindow window) {
    return window == ProgressWindow::Status ? StatusFlags.StatusCancelFlag : StatusFlags.AnalysisCancelFlag;
}

void StatusFormStart(ProgressWindow window) {
    StatusCancelFlagOf(window) = false;
    if (window == ProgressWindow::AnalysisStatus) StatusFlags.AnalyzeNextFlag = false;
    Operator().ProgressShow(window);
}

void StatusFormLabel(ProgressWindow window, std::string_view text) { Operator().ProgressLabel(window, text); }

void StatusFormEnableNext(bool enabled) { Operator().ProgressEnableNext(enabled); }

void StatusFormHide(ProgressWindow window) { Operator().ProgressHide(window); }

bool StatusFormCancelled(ProgressWindow window) { return StatusCancelFlagOf(window); }

void StatusFormStep(ProgressWindow window, std::string_view text) {
    StatusFormLabel(window, text);
    // Events run before the check, so a Cancel they deliver stops this step and not the next.
    WalkDoEvents();
    StatusFormStopIfCancelled(window);
}

void StatusFormStopIfCancelled(ProgressWindow window) {
    if (StatusFormCancelled(window) || CloseEndsWhatRuns()) throw Abort{};
}

void StatusFormWaitNext() {
    constexpr ProgressWindow window = ProgressWindow::AnalysisStatus;
    // A "Next" pressed before the pause must not skip it. The cancel flag is left alone, so a
    // Cancel already pending ends the wait on its first pass.
    StatusFlags.AnalyzeNextFlag = false;
    Operator().ProgressShow(window);
    StatusFormEnableNext(true);
    StatusFormLabel(window, "Click Next button when ready...");
    while (!StatusFlags.AnalyzeNextFlag) {
        MiscDoEvents(1);
        // Looked at before the loop tests "Next" again, so Cancel wins when both arrive in one
        // pass.
        if (StatusFormCancelled(window) || CloseEndsWhatRuns()) {
            StatusFormHide(window);
            StatusFormEnableNext(false);
            throw Abort{};
        }
    }
    StatusFormEnableNext(false);
}

void StatusFormCancel(ProgressWindow window) { StatusCancelFlagOf(window) = true; }

void StatusFormNext() { StatusFlags.AnalyzeNextFlag = true; }

}  // namespace tarvelin
