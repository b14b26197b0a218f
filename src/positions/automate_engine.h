#pragma once
// The unattended automation: the selected position samples of the Automate
// window, action by action, point by point. It has no timer of its own: the
// acquisition tick serves it last, one step per tick, once nothing else that
// the tick drives (a move, an acquisition) is still in progress.

#include <array>
#include <cstdint>
#include <string>

#include "acquisition/acquire_window.h"
#include "acquisition/moves.h"
#include "analysis/analysis_driver.h"
#include "base/one_based.h"
#include "base/run_lists.h"
#include "database/position_samples.h"
#include "positions/position_view.h"

namespace tarvelin {

// The names the log and the status box give the actions 1..8.
inline constexpr const char* kAutomateActionNames[8] = {
    "Confirm Standard Positions",       "Confirm Unknown Positions",       "Confirm Wavescan Positions",
    "Calibrate Peak Positions",         "Acquire Initial Standard Samples", "Acquire Unknown Samples",
    "Acquire Wavescan Samples",         "Acquire Final Standard Samples"};

// Everything a run needs between ticks.
struct AutomationEngineState {
    PositionView* View = nullptr;         // the Automate window's list and grid
    std::array<bool, 8> Actions{};        // the ticked actions 1..8 at [0..7]
    std::int16_t AutomateAction = 1;      // 1..8; 9 all done
    std::int16_t AutomateStep = 1;        // 1..5
    std::int16_t AutomateSampleIndex = 1; // list entry, 1-based
    std::int16_t AutomatePointIndex = 1;  // next grid row to take
    PositionSampleRecord AutomatePositionSample;
    PositionRecord AutomatePositionPoint;
    // Where step 1 sent the stage for the current point (the point with the
    // re-standardization increment, or the beam centre).
    StageArray MovedTo{};
    StageArray AutomateLastStageTarget{};
    Array1<bool, MAXSTD> AutomateRestandardFlags{};
    // The stage moves at the current point (step 2 runs only then).
    bool StageMoves = false;
    float LastAcquisitionElapsedSeconds = 0;
    // The last sample and point handled; kept from run to run.
    PositionSampleRecord AutomateLastSample;
    PositionRecord AutomateLastPoint;
    bool HaveLast = false;
    // The samples the run went on past (an unknown whose analysis was
    // refused, a file setup's standard that could not be read), named in one
    // box once the run has ended.
    LeftOutSamples LeftOut;
};

inline AutomationEngineState Automation;

// Starts a run on `view` with the ticked `actions`; a failed check or a No
// leaves the engine idle (Abort).
void AcquireStartAutomate(PositionView& view, const std::array<bool, 8>& actions);
// One automation tick.
void AcquireDoAutomate(AcquireRecords& records);
// One step of the current point; true when the current action has no
// further point.
bool AcquireDoAutomateNext(AcquireRecords& records);
// The next selected sample and point for the action; true when none is left.
bool AutomateGetNextPosition(std::int16_t mode, PositionSampleRecord& sample, PositionRecord& point);
void AutomateAddPositionRow(std::int16_t pointIndex, PositionView& view);
void AutomateUpdatePositionSample(PositionSampleRecord& sample, PositionRecord& point);
bool AutomateChanged(const PositionSampleRecord& sample, const PositionRecord& point);
// Counts the selected samples per type and asks; standards missing from the
// run are added only after Yes.
void AutomateConfirmSelected(float elapsedSeconds);

}  // namespace tarvelin
