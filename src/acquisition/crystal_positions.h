#pragma once
// Where the spectrometers and the stage stand between program runs, and the
// operator's confirmation of it at start-up.

#include "base/config_tables.h"
#include "base/one_based.h"

namespace tarvelin {

// Puts every motor in the middle of its travel and each tunable spectrometer
// on its first crystal, where the program takes up when it knows nothing
// better. Never fails.
void RecalbLoadCrystalMotorPositions();
// Lets the operator confirm the positions; the simulated instrument knows
// its positions, so there is nothing to confirm.
void RecalbConfirmCrystalMotorPositions();
// Hands the present positions and crystals to the instrument's controller.
void RecalbSaveCrystalMotorPositions();

// The greeting of some calendar days; nothing on any other day.
void RealTimeCheckHolidayGreeting();

}  // namespace tarvelin
