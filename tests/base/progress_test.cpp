/*
 * Drives the progress windows of long operations through a scripted operator. Each test starts a
 * window, sends it lines and presses Next or Cancel, often from the label hook or the event pump
 * hook so that the press lands while the operation is running. The outcome is then read from the
 * operator's recorded window state, from the status flags, or from an Abort that ends the
 * operation without a message.
 */
#include "base/progress.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/progress_pace.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class ProgressTest : public test::CoreTest {
protected:
    // A loop as the long operations run one: a progress line per step, then
    // a look at the cancel flag. Returns the steps done.
    static int RunSteps(ProgressWindow window, int steps) {
        // The guard hides the window when the scope is left, so the early return on a cancel needs
        // no cleanup of its own.
        StatusFormShown shown(window);
        for (int i = 1; i <= steps; ++i) {
            StatusFormLabel(window, "Step" + std::to_string(i));
            // The label goes out before the flag is read, so a Cancel raised by the text of step i
            // is seen in the same pass. Step i does not count as done: a press at "Step3" returns
            // 2.
            if (StatusFormCancelled(window)) return i - 1;
        }
        return steps;
    }
};

TEST_F(ProgressTest, CancelStopsTheRunningOperationOfItsOwnWindowOnly) {
    for (const ProgressWindow window : {ProgressWindow::Status, ProgressWindow::AnalysisStatus}) {
        const ProgressWindow other =
            window == ProgressWindow::Status ? ProgressWindow::AnalysisStatus : ProgressWindow::Status;
        op().onProgressLabel = [&](ProgressWindow w, const std::string& text) {
            if (w == window && text == "Step3") StatusFormCancel(window);
        };
        EXPECT_EQ(RunSteps(window, 10), 2);
        EXPECT_TRUE(StatusCancelFlagOf(window));
        // In the second round this also relies on the first round's four-step run, whose start
        // cleared the flag that its cancelled run had left set.
        EXPECT_FALSE(StatusCancelFlagOf(other));
        EXPECT_FALSE(op().progress(window).visible);  // hidden when the operation ended
        EXPECT_EQ(op().progress(window).label, "Step3");

        // The next operation starts afresh.
        op().onProgressLabel = nullptr;
        EXPECT_EQ(RunSteps(window, 4), 4);
        EXPECT_FALSE(StatusCancelFlagOf(window));
        // Two runs of this window, one cancelled and one complete, so it was shown twice.
        EXPECT_EQ(op().progress(window).shown, 2);
    }
}

TEST_F(ProgressTest, NextIsClearedWhenAnAnalysisStartsAndTheWindowHidesOnFailure) {
    // Leaves a Next pending, which the start of the analysis window has to drop.
    StatusFormNext();
    EXPECT_THROW(
        {
            StatusFormShown shown(ProgressWindow::AnalysisStatus);
            EXPECT_FALSE(StatusFlags.AnalyzeNextFlag);
            StatusFormEnableNext(true);
            EXPECT_TRUE(op().nextEnabled);
            EXPECT_TRUE(op().analysisStatus.visible);
            throw Abort{};
        },
        Abort);
    EXPECT_FALSE(op().analysisStatus.visible);
    // The Status window has no Next: its start leaves the flag alone.
    StatusFormNext();
    StatusFormStart(ProgressWindow::Status);
    EXPECT_TRUE(StatusFlags.AnalyzeNextFlag);
}

TEST_F(ProgressTest, AStepStopsWithoutAMessageOnceCancelledWhileEventsRan) {
    StatusFormShown shown(ProgressWindow::AnalysisStatus);
    EXPECT_NO_THROW(StatusFormStep(ProgressWindow::AnalysisStatus, "first"));
    onPump = [] { StatusFormCancel(ProgressWindow::AnalysisStatus); };  // pressed while the step pumps
    EXPECT_THROW(StatusFormStep(ProgressWindow::AnalysisStatus, "second"), Abort);
    // The text is already in place when the pump hook presses Cancel, so the label shows the step
    // that was refused.
    EXPECT_EQ(op().analysisStatus.label, "second");
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ProgressTest, ThePauseWaitsForNextOrStopsOnCancel) {
    struct Case {
        bool cancel;
        int afterPumps;
    } cases[] = {{false, 1}, {false, 25}, {true, 3}};
    for (const Case& c : cases) {
        StatusFlags = {};
        StatusFormNext();  // a Next pressed before the pause does not end it
        int pumps = 0;
        onPump = [&] {
            EXPECT_TRUE(op().nextEnabled);
            // The press comes exactly on pass afterPumps. For 25, the first 24 passes return here,
            // and a wait that ended early or pumped once more would fail the count below.
            if (++pumps < c.afterPumps) return;
            if (c.cancel)
                StatusFormCancel(ProgressWindow::AnalysisStatus);
            else
                StatusFormNext();
        };
        if (c.cancel) {
            EXPECT_THROW(StatusFormWaitNext(), Abort);
            // Cancel takes the window down, while Next leaves it visible; the button is disabled
            // again either way.
            EXPECT_FALSE(op().analysisStatus.visible);
        } else {
            EXPECT_NO_THROW(StatusFormWaitNext());
            EXPECT_TRUE(op().analysisStatus.visible);
        }
        EXPECT_EQ(pumps, c.afterPumps);
        EXPECT_EQ(op().analysisStatus.label, "Click Next button when ready...");
        EXPECT_FALSE(op().nextEnabled);
    }
}

TEST_F(ProgressTest, PacedStepsHoldTheBusyPointerShowTheFirstAndLastLinesAndStopOnCancel) {
    pumpStepMs = 0;  // a still clock: only the first step is due
    int passes = 0;
    int passesNotBusy = 0;
    onPump = [&] {
        ++passes;
        if (op().hourglassDepth <= 0) ++passesNotBusy;
    };
    constexpr ProgressWindow window = ProgressWindow::AnalysisStatus;
    {
        StatusFormShown shown(window);
        // Declared after the window guard, so it is destroyed first and the pointer is put back
        // before the window hides.
        PacedStatusSteps steps(window);
        EXPECT_EQ(op().hourglassDepth, 1);
        for (int i = 1; i <= 50; ++i) steps.Step("Step" + std::to_string(i));
        // With the clock still, the later lines are held back; Finish puts out the last one.
        steps.Finish();
        EXPECT_EQ(op().progress(window).label, "Step50") << "the window ends on the last step";
        EXPECT_EQ(op().progress(window).labels.front(), "Step1");
    }
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(passesNotBusy, 0);
    EXPECT_EQ(op().hourglassDepth, 0);

    // A Cancel pressed between two steps ends the walk at the next one, the
    // pointer put back.
    int done = 0;
    {
        StatusFormShown shown(window);
        PacedStatusSteps steps(window);
        EXPECT_THROW(
            for (int i = 1; i <= 50; ++i) {
                // The press precedes step 7, which throws before done is raised, leaving 6. No
                // time has passed, so the cancel check does not wait for a step to be due.
                if (i == 7) StatusFormCancel(window);
                steps.Step("Step" + std::to_string(i));
                ++done;
            },
            Abort);
    }
    EXPECT_EQ(done, 6);
    EXPECT_EQ(op().hourglassDepth, 0);
}

}  // namespace
}  // namespace tarvelin
