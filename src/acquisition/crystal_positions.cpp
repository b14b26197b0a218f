#include "acquisition/crystal_positions.h"

#include "acquisition/current_crystals.h"
#include "instrument/demo_instrument.h"
#include "shell/settings.h"

namespace tarvelin {

void RecalbLoadCrystalMotorPositions() {
    const int motors = Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors;
    for (int m = 1; m <= motors && m <= MAXMOTOR; ++m)
        MotorPositions.RealTimeMotorPositions[m] = (Tables.MotLoLimit[m] + Tables.MotHiLimit[m]) / 2;
    for (int s = 1; s <= Settings.NumberOfTunableSpecs && Settings.NumberOfFixedSpecs + s <= MAXSPEC; ++s)
        Spectrometers.CurrentCrystals[s] = Tables.CrystalNames[Settings.NumberOfFixedSpecs + s][1];
}

void RecalbConfirmCrystalMotorPositions() {}

void RecalbSaveCrystalMotorPositions() {
    if (Settings.InterfaceType == 0) DemoRecord("SaveCrystalMotorPositions");
}

void RealTimeCheckHolidayGreeting() {}

}  // namespace tarvelin
