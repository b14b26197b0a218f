#include "instrument/realtime_contract.h"

#include "base/clock.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/waits.h"
#include "instrument/realtime.h"

namespace tarvelin {

void RealTimePace() {
    if (Settings.CommandPacingInterval > 0) MiscDoEvents(Settings.CommandPacingInterval);
}

namespace {
void BlankBeam() {
    try {
        RealTimeFaraday(1);
    } catch (const Abort&) {
        // Its own box told why; the failure that asked for it is still shown.
    }
}
}  // namespace

void RealTimeFail(std::string_view title, std::string_view message) {
    BlankBeam();
    IOMsgBox(message, MsgBoxStyle::Exclamation, title);
}

void RealTimeFault(std::string_view title, const std::exception& e) {
    BlankBeam();
    IOMsgBox(e.what(), MsgBoxStyle::Stop, title);
}

void RealTimeFaultUnblanked(std::string_view title, const std::exception& e) {
    IOMsgBox(e.what(), MsgBoxStyle::Stop, title);
}

void RealTimeMoveWait() {
    if (Settings.InterfaceType == 0) MiscDelay2(2000);
    else MiscDelay(Settings.RealTimeInterval, Clock().Now());
}

void RealTimeTrace(const std::string& line) {
    if (Flags.DebugMode) IOWriteLog(line);
}

int TunableSpecs() { return Settings.NumberOfTunableSpecs; }
int StageMotors() { return Settings.NumberOfStageMotors; }
int FixedSpecs() { return Settings.NumberOfFixedSpecs; }

InstrumentDriver& ConfiguredDriver() { return InterfaceDriver(Settings.InterfaceType); }

}  // namespace tarvelin
