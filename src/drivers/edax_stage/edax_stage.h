#pragma once
// The EDAX stage of interface type 8: stage X, Y and Z, tilt and rotation
// through the EDAX stage library. Positions go to the stage in steps (the
// axis's MotUnitsToAngstromMicron steps per stage unit), tilt and rotation
// in tenths of a degree. A move of one axis re-sends the other axes' targets
// so that it never cuts their running moves short.

#include <array>
#include <cstdint>
#include <memory>

#include "instrument/driver.h"

namespace tarvelin {

struct EdaxStageState {
    bool EdaxStageInitialized = false;
    std::int32_t EdaxStageModelNumber = 0;
    // The last target sent to X, Y and Z, in steps, and whether one was sent.
    std::array<std::int32_t, 3> EdaxStageTargets{};
    std::array<bool, 3> EdaxStageTargetSent{};
};
inline EdaxStageState EdaxStage;

void EdaxStageOpen();
void EdaxStageClose();
void EdaxStageMoveMotor(std::int16_t motor, float target);
void EdaxStageMoveStageMotors(float x, float y, float z);
float EdaxStageGetMotorPosition(std::int16_t motor);
void EdaxStageGetStageMotorPositions(float& x, float& y, float& z);
bool EdaxStageGetMotorStatus(std::int16_t motor);
void EdaxStageStopAllMotors();
void EdaxStageFreeAllMotors();
void EdaxStageSetTiltRotation(float tilt, float rotation);
void EdaxStageGetTiltRotation(float& tilt, float& rotation);
bool EdaxStageGetTiltRotationStatus();
// Whether the model's stage stops (StopStage) and frees (ResetStage).
bool EdaxStageModelStops(std::int32_t model);
bool EdaxStageModelFrees(std::int32_t model);

std::unique_ptr<InstrumentDriver> MakeEdaxStageDriver();

}  // namespace tarvelin
