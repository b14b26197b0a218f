#include "acquisition/acquire_stop.h"

#include "acquisition/crystal_positions.h"
#include "acquisition/moves.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/waits.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"

namespace tarvelin {

void AcquireStop(AcquireStopMode mode) {
    if (mode != AcquireStopMode::All) return;
    Operator().StatusAutoHide();
    Flags.AbortFlag = false;
    MiscDoEvents(1);
    Flags.AutomateInProgress = false;
    Flags.MoveInProgress = false;
    Motion.MoveKeepFaradayFlag = false;
    Flags.BusyFlag = false;
    RunOptions.AutomatePaused = false;
    MoveSetEnables();
    RealTimeStopAllMotors();
    RealTimeStopAllCounters();
    if (!Flags.PeakInProgress) MoveSetFaradayDefault(FaradayDefaultMode::AfterAcquisition);
    RealTimeGetAllPositions();
    RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode::Write);
    if (!Flags.AutomateInProgress) RealtimeProcessFlagsSet(2, 0);
}

}  // namespace tarvelin
