#include "acquisition/crystal_positions.h"

#include "base/current_crystals.h"
#include "base/instrument_state.h"
#include "base/settings.h"

namespace tarvelin {

void RecalbLoadCrystalMotorPositions() {
    const int motors = Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors;
    for (int m = 1; m <= motors && m <= MAXMOTOR; ++m)
        Instrument.MotorPositions[m] = (Tables.MotLoLimit[m] + Tables.MotHiLimit[m]) / 2;
    for (int s = 1; s <= Settings.NumberOfTunableSpecs && Settings.NumberOfFixedSpecs + s <= MAXSPEC; ++s)
        Spectrometers.CurrentCrystals[s] = Tables.CrystalNames[Settings.NumberOfFixedSpecs + s][1];
}

void RecalbConfirmCrystalMotorPositions() {}

void RecalbSaveCrystalMotorPositions() {}

void RealTimeCheckHolidayGreeting() {}

}  // namespace tarvelin
