/*
 * Drives acquisition, motion and automation one step at a time from timer calls. A tick passes its
 * gates, marks itself as running and walks a fixed chain of activity flags; the first flag found
 * set gets the step, so those below it wait. Most steps are functions installed in a shared table,
 * while moves and the nominal beam call their engine directly. A step that fails, or a raised
 * AbortFlag, leads to that activity's stop. A second tick, under its own mark, refreshes the beam
 * and busy state and then the motion buttons.
 */
#include "acquisition/position_count_tick.h"

#include <array>
#include <exception>

#include "acquisition/acquire_stop.h"
#include "acquisition/beam_current.h"
#include "acquisition/moves.h"
#include "base/activity_start.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"

namespace tarvelin {

namespace {

// A function-local static: a step installed before this file's static
// initialisers ran is never undone by them.
std::array<TickStep, 7>& Steps() {
    // Indexed by TickActivity without a range check, so the size must grow with that enum.
    static std::array<TickStep, 7> steps;
    return steps;
}

std::function<void()>& AutomationEnded() {
    static std::function<void()> told;
    return told;
}

// Two separate marks: a process tick may still run while a position tick waits inside a step.
bool inTick = false;
bool inProcessTick = false;

// Marks a tick as running for its lifetime, so that a tick fired from the
// event pumping of a wait or a box inside it is skipped.
class TickRunning {
public:
    explicit TickRunning(bool& flag) : flag_(flag) { flag_ = true; }
    ~TickRunning() { flag_ = false; }
    TickRunning(const TickRunning&) = delete;
    TickRunning& operator=(const TickRunning&) = delete;

private:
    bool& flag_;
};

// Runs `step`; true when it failed (it has shown why).
template <class F>
bool Failed(F&& step) {
    // Only Abort becomes a result here; EndProgram and other exceptions travel on to the handlers
    // of the tick.
    try {
        step();
        return false;
    } catch (const Abort&) {
        return true;
    }
}

void Stop(AcquireStopMode mode) { Failed([mode] { AcquireStop(mode); }); }

void StopActivity(AcquireStopMode mode) {
    // Clearing this flag also lets AcquirePositionCountTick see that an automated run ended, for
    // instance when one of its samples failed.
    Flags.AutomateInProgress = false;
    Stop(mode);
}

bool Serve(TickActivity activity, AcquireRecords& records) {
    const TickStep& step = Steps()[static_cast<std::size_t>(activity)];
    // An activity without an installed step counts as served without failure; its flag stays set
    // and still holds back the activities below it.
    return Failed([&] {
        if (step) step(records);
    });
}

void Repaint(bool readPositions) {
    // When the read fails the paint is skipped too.
    if (readPositions && Settings.InterfaceType < 2) {
        if (Failed([] { RealTimeGetAllPositions(); })) return;
    }
    Failed([] { RealTimeLoadPositionCount(); });
}

void Tick(AcquireRecords& records) {
    ProgramFlags& f = Flags;
    if (f.QuickscanInProgress) {
        // The step runs before AbortFlag is tested, so a stop requested while the step pumps
        // events takes effect in this same tick.
        if (Serve(TickActivity::Quickscan, records) || f.AbortFlag) StopActivity(AcquireStopMode::Quickscan);
    } else if (f.VolatileInProgress) {
        if (Serve(TickActivity::Volatile, records) || f.AbortFlag) StopActivity(AcquireStopMode::Volatile);
    } else if (f.MoveInProgress) {
        if (Failed([] { MoveDoMove(); }) || f.AbortFlag) {
            Stop(AcquireStopMode::All);
            // Guarded apart from the stop above, so the motion is halted even if that stop aborts.
            Failed([] { MoveStop(); });
        }
    } else if (f.PeakInProgress && RunOptions.PeakCenterPreScanFlag) {
        // PeakInProgress is set for both peak branches, so the pre-scan must be tested before the
        // plain peak.
        if (Serve(TickActivity::PeakPreScan, records) || f.AbortFlag) {
            f.MoveInProgress = false;
            f.AutomateInProgress = false;
            Stop(AcquireStopMode::Wavescan);
            Stop(AcquireStopMode::Peak);
            return;
        }
    } else if (f.PeakInProgress) {
        if (Serve(TickActivity::Peak, records) || f.AbortFlag) StopActivity(AcquireStopMode::Peak);
    } else if (f.SampleInProgress) {
        if (Serve(TickActivity::Sample, records) || f.AbortFlag) StopActivity(AcquireStopMode::Sample);
    } else if (f.WavescanInProgress) {
        if (Serve(TickActivity::Wavescan, records) || f.AbortFlag) StopActivity(AcquireStopMode::Wavescan);
    } else if (f.NominalBeamInProgress) {
        if (Failed([] { AcquireDoNominal(); }) || f.AbortFlag) StopActivity(AcquireStopMode::NominalBeam);
        Repaint(true);
        return;
    } else if (f.AutomateInProgress) {
        // Last in the chain: the automation advances only once no activity above it is flagged as
        // running.
        if (Serve(TickActivity::Automate, records) || f.AbortFlag) StopActivity(AcquireStopMode::All);
    } else {
        if (f.AbortFlag) Stop(AcquireStopMode::All);
        Repaint(true);
        return;
    }
    Repaint(false);
}

}  // namespace

void SetTickStep(TickActivity activity, TickStep step) { Steps()[static_cast<std::size_t>(activity)] = std::move(step); }

void SetAutomationEnded(std::function<void()> told) { AutomationEnded() = std::move(told); }

void AcquirePositionCountTick(AcquireRecords& records) {
    if (!Flags.RealTimeMode || Flags.BusyFlag || RunOptions.AutomatePaused) return;
    if (inTick) return;
    // Once the program is closing, no tick reads the instrument for nothing:
    // a running activity's tick still sees its stop.
    if (CloseEndsWhatRuns() && !AnyTickActivity()) return;
    const TickRunning running(inTick);
    // A run-time error of a step is the step's own to report; the tick only
    // shows one while debugging.
    const bool automating = Flags.AutomateInProgress;
    try {
        Tick(records);
        // Told only when the flag went from set to clear within this tick. The running mark is
        // still held, so a tick fired from inside the callback is skipped.
        if (automating && !Flags.AutomateInProgress && AutomationEnded()) AutomationEnded()();
    } catch (const Abort&) {
    } catch (const EndProgram& end) {
        EndProgramFromEventLoop(end.exitCode);
    } catch (const std::exception& e) {
        if (Flags.DebugMode) ReportException("TimerPositionCount", e);
    }
}

bool AcquirePositionCountTickRunning() { return inTick; }

void AcquirePositionCountTick() {
    // Static, so the records carry over from one call to the next.
    static AcquireRecords own;
    AcquirePositionCountTick(own);
}

void AcquireProcessTick() {
    // Unlike the position tick, this one keeps running while the automation is paused.
    if (!Flags.RealTimeMode || Flags.BusyFlag) return;
    if (inProcessTick) return;
    const TickRunning running(inProcessTick);
    EntryPoint("TimerProcess", [] {
        // The beam state is stored before the two Faraday updates and the busy state before the
        // enables, so the buttons follow fresh values.
        Instrument.BeamOn = !RealtimeProcessFlagsGet(1, 1);
        MoveUpdateFaraday(BeamButtonWindow::Move);
        MoveUpdateFaraday(BeamButtonWindow::StageMap);
        Motion.ProcessBusyFlag = !RealtimeProcessFlagsGet(2, 0);
        MoveSetEnables();
    });
}

}  // namespace tarvelin
