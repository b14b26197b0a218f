#pragma once
// The simulated stage the position benchmarks move: four motors, each with
// a travel wide enough for any grid or polygon they lay out.

#include "base/config_tables.h"
#include "base/globals.h"
#include "base/settings.h"
#include "instrument/demo/demo.h"

namespace tarvelin::bench {

inline void WideSimulatedStage() {
    Settings.InterfaceType = 0;
    Settings.NumberOfTunableSpecs = 0;
    Settings.NumberOfStageMotors = 3;
    Settings.XMotor = 1;
    Settings.YMotor = 2;
    Settings.ZMotor = 3;
    Settings.WMotor = 4;
    for (int m = 1; m <= 4; ++m) {
        Tables.MotLoLimit[m] = -1e6f;
        Tables.MotHiLimit[m] = 1e6f;
        Tables.MotUnitsToAngstromMicron[m] = 1;
        Tables.MotorTolerances[m] = 0.002f;
    }
    Flags.RealTimeMode = true;
    DemoInitInterface();
}

}  // namespace tarvelin::bench
