#include "instrument/realtime.h"

#include <string>

#include "instrument/instrument_state.h"
#include "instrument/interface_types.h"
#include "instrument/realtime_contract.h"
#include "shell/clock.h"
#include "shell/errors.h"
#include "shell/files.h"
#include "shell/globals.h"
#include "shell/log.h"
#include "shell/message_boxes.h"
#include "shell/operator.h"
#include "shell/run_lists.h"
#include "shell/settings.h"
#include "shell/text.h"
#include "shell/waits.h"

namespace tarvelin {

void RealTimeCheckInterfaceSettings() {
    // Moving the stage in one command needs a driver that can: without one
    // the moves would do nothing while the program believed them made.
    if (!Settings.MoveAllStageMotorsHardwarePresent) return;
    const std::int16_t type = Settings.InterfaceType;
    if (type == 0 || type == 7 || (type == 8 && Settings.EdaxStagePresent)) return;
    FailAndEnd("RealTimeInitInterface",
               "MoveAllStageMotorsHardwarePresent cannot be used with InterfaceType" + Str(type) +
                   (type == 8 ? " without EdaxStagePresent" : "") +
                   ", which has no driver that moves the whole stage (check both keys in " + Files.ProgramIniFile + ")");
}

void RealTimeInitInterface() {
    if (!Flags.RealTimeMode) {
        const MsgBoxAnswer answer =
            Operator().MsgBox("Do you want to interface to the microprobe hardware?",
                              MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                              "RealTimeInitInterface");
        if (answer != MsgBoxAnswer::Yes) {
            Flags.RealTimeMode = false;
            return;
        }
    }
    Flags.RealTimeMode = true;
    RealTimeCheckInterfaceSettings();
    InitRealTime();
    try {
        RunTimeGuard("RealTimeInitInterface", [] { ConfiguredDriver().InitInterface(); });
    } catch (const Abort&) {
        if (Settings.InterfaceType <= 6) throw EndProgram{};
        throw;
    }
}

void RealTimeCloseInterface() {
    try {
        ConfiguredDriver().CloseInterface();
        if (Settings.InterfaceType == 8 && Settings.EdaxStagePresent) EdaxStageDriver().CloseInterface();
    } catch (const std::exception& e) {
        IOMsgBox(e.what(), MsgBoxStyle::Stop, "RealTimeCloseInterface");
    }
}

void RealTimeSetDefaultState() {
    for (std::int16_t m = 1; m <= TunableSpecs() + StageMotors(); ++m) RealTimeGetMotorPosition(m);
    RealTimeFaraday(Settings.DefaultBlankBeamFlag ? 1 : 2);
}

void RealTimeFaraday(std::int16_t mode) {
    // Reports its faults without blanking: it is the blanking.
    RunTimeGuard("RealTimeFaraday", [&] {
        RealTimePace();
        RealTimeTrace(mode == 1 ? "Inserting faraday or blanking beam" : "Removing faraday or unblanking beam");
        {
            BusyCall busy(RealTimeOp::Faraday, Settings.InterfaceType);
            ConfiguredDriver().Faraday(mode);
        }
        MiscDelay(mode == 1 ? Settings.FaradayWaitInTime : Settings.FaradayWaitOutTime, Clock().Now());
        Instrument.BeamOn = mode != 1;
    });
}

namespace {

// Between polls of a detector exchange move: the simulated instrument moves
// only when polled, so it is polled again at once.
void ExchangeWait() {
    if (Settings.InterfaceType == 0) MiscDelay2(2000);
    else MiscDelay(Settings.RealTimeInterval, Clock().Now());
}

}  // namespace

void DetectorExchangeSaveCurrent(std::int16_t spectrometer, float& position, float& rowland) {
    RunTimeGuard("DetectorExchangeSaveCurrent", [&] {
        RealTimeGetMotorPosition(spectrometer);
        position = Instrument.MotorPositions[spectrometer];
        RealTimeGetRowlandPosition(spectrometer);
        rowland = Instrument.RowlandCircles[spectrometer];
    });
}

void DetectorExchangeMove(std::int16_t spectrometer, float position, float rowland) {
    RunTimeGuard("DetectorExchangeMove", [&] {
        RealTimeMoveMotor(spectrometer, position);
        RealTimeMoveRowland(spectrometer, rowland);
        for (bool done = false;;) {
            RealTimeGetMotorStatus(spectrometer, done);
            if (done) break;
            ExchangeWait();
        }
        for (bool done = false;;) {
            RealTimeGetRowlandStatus(spectrometer, done);
            if (done) break;
            ExchangeWait();
        }
    });
}

}  // namespace tarvelin
