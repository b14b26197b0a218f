#pragma once
// Backlash: each motor approaches its targets from one side, so that the
// play in its drive is always taken up the same way. A target is reached by
// first moving the backlash distance beyond it, (MotHiLimit - MotLoLimit) /
// MotorBacklash, on the side the factor's sign names (positive: above), then
// back onto it. RealTimeCheckBacklash (realtime.h), run inside every move,
// records in MotorBacklashDoneFlags whether a move already approached that
// way, so that no extra move is needed.

#include <cstdint>

#include "base/one_based.h"

namespace tarvelin {

// Where motor m goes before target t, kept within the motor's limits.
float RealTimeBacklashPosition(std::int16_t motor, float target);

// Moves to the backlash position, waits, moves to the target and waits;
// nothing when the motor needs no backlash move.
void RealTimeBacklash(std::int16_t motor, float target);

// The same in two halves for callers that poll between them: mode 1 starts
// the move to the backlash position, mode 2 the move from it to the target.
void RealTimeBacklashMode(std::int16_t mode, std::int16_t motor, float target);

// Jogs a group of motors out to their backlash positions and back, waiting
// for each half: mode 1 the tunable spectrometers, 2 the stage axes where
// they stand, 3 the stage axes to `positions` (1 X, 2 Y, 3 Z, 4 W).
using StageAxes4 = Array1<float, 4>;
void RealTimeBacklashSpecStage(std::int16_t mode, const StageAxes4& positions = {});

}  // namespace tarvelin
