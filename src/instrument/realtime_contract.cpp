#include "instrument/realtime_contract.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/clock.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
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

const ReadingRange kAnyReading{"a finite number", -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::max()};
const ReadingRange kNonNegativeReading{"a finite number not below 0", 0, std::numeric_limits<float>::max()};
const ReadingRange kCountReading{"a finite number from 0 to 1E+15", 0, 1e15};

void RealTimeCheckReading(std::string_view title, std::string_view interfaceName, std::string_view operation,
                          std::string_view what, double value, const ReadingRange& range) {
    if (std::isfinite(value) && value >= range.lo && value <= range.hi) return;
    const std::string text = std::isnan(value)   ? std::string("NaN")
                             : std::isinf(value) ? std::string(value > 0 ? "Infinity" : "-Infinity")
                                                 : StrNoBlank(value);
    RealTimeFail(title, "The " + std::string(interfaceName) + " interface returned " + std::string(what) + " of " +
                            text + " for " + std::string(operation) + " (must be " + std::string(range.rule) + ")");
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
