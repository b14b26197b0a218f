#pragma once
// The Faraday cup that sits at a fixed place on the stage
// (Settings.FaradayStagePresent): the stage trip of a beam-current reading,
// and the "Faraday Cup Stage" window in which the operator sets where the
// cup is. The cup position lives in Settings.FaradayStagePositions (X, Y, Z,
// W, tilt, rotation); the window changes it in memory only.

#include <array>
#include <string>

#include "base/one_based.h"
#include "base/typed_number.h"

namespace tarvelin {

using StagePosition6 = Array1<float, 6>;  // X, Y, Z, W, tilt, rotation

// Reads every position and the tilt and rotation into `saved`.
void FaradayStageSaveCurrent(StagePosition6& saved);
// Moves the stage, tilt and rotation to `position` and waits until every
// axis moved is done.
void FaradayStageMove(const StagePosition6& position);

// What the window shows: the six boxes (X, Y, Z, W, T, R axes) and whether
// each can be edited.
struct FaradayStageWindow {
    // The boxes remember the positions they were filled with: OK on a box
    // left alone keeps the position, not its rounded text.
    std::array<ShownNumber, 6> TextPosition;
    std::array<bool, 6> Enabled{true, true, true, true, true, true};
    // The cup position when the window opened, which Cancel puts back.
    StagePosition6 Original{};
};
inline FaradayStageWindow FaradayStageForm;

// Fills the boxes from the cup position; fails on a stage without axes.
void FaradayStageLoad();
// Checks every box and only then stores them all as the cup position.
void FaradayStageSave();
// The position box of axis `k` (1 X … 4 W, 5 tilt, 6 rotation) as the save
// names it: within its motor's travel, tilt 0 to 90, rotation 0 to 360.
TypedBox FaradayStageBox(int k);
// The present stage position and tilt/rotation into the boxes.
void FaradayStageUpdate();
// Measures the beam current at the cup and shows it.
void FaradayStageMeasure();
// Puts back the cup position the window opened with (a Measure stores the
// edited one before it measures).
void FaradayStageCancel();

}  // namespace tarvelin
