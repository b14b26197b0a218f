#pragma once
// Per-motor state that the motion and acquisition code share with the limit
// test: while a motor's flag is set (an increment move or a crystal change
// runs), its travel limits are not tested. Stopping all motors clears them.

#include "shell/config_tables.h"
#include "shell/one_based.h"

namespace tarvelin {

struct MotorLimitState {
    Array1<bool, MAXMOTOR> MotorNoLimitCheckFlags{};
};

inline MotorLimitState MotorLimits;

}  // namespace tarvelin
