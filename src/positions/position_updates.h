#pragma once
// Bringing a position sample's stored points to where the stage now stands,
// and rewriting one group of stored settings of the samples selected in a
// list. Both work on the sample the window shows (its hidden row), never on
// a list item that merely happens to be selected.

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/moves.h"
#include "database/position_samples.h"
#include "positions/position_view.h"

namespace tarvelin {

// Ask flag 1 asks first; basis 0 takes the selected grid point as the
// reference, any other value the sample's beam-deflection centre. The
// offset is the stage position less the reference, 0 for axes the stage
// does not have.
void PositionUpdatePositions(std::int16_t ask, std::int16_t basis, PositionSampleRecord& sample,
                             PositionRecord& point, PositionView& view);
void PositionUpdatePosition(std::int16_t ask, std::int16_t basis, PositionSampleRecord& sample,
                            PositionRecord& point, PositionView& view);

// The automation's update: the offset is the stage position less where the
// stage was sent (`reference`, X Y Z W); an axis within its position
// tolerance of the reference counts as not moved, so a point nobody moved or
// focused writes nothing (false). The whole sample, or the grid's current
// point.
bool PositionUpdateFromReference(bool wholeSample, const StageArray& reference, PositionSampleRecord& sample,
                                 PositionView& view);

// What PositionUpdateSelectedSetups writes, by mode: 1 the conditions, 2 the
// sample setup, 3 the file setup, 4 the multiple setups.
struct PositionSetupValues {
    float TakeOff = 0, KiloVolts = 0, BeamCurrent = 0, BeamSize = 0;
    std::int16_t ColumnConditionMethod = 0;
    std::string ColumnConditionString;
    std::int16_t SetupNumber = 0;
    std::string FileSetupName;
    std::int16_t FileSetupNumber = 0;
    std::int16_t MultipleSetupCount = 0;
    std::vector<std::int16_t> MultipleSetupNumbers;  // entries 1..count at [0..]
};

// Rewrites the group of every selected sample of the window's list in one
// transaction, then shows the last of them.
void PositionUpdateSelectedSetups(std::int16_t mode, const PositionSetupValues& values, PositionView& view);

}  // namespace tarvelin
