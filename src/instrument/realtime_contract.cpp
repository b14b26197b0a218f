#include "instrument/realtime_contract.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/clock.h"
#include "base/config_tables.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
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

constexpr ReadingRange kAnyReading{"a finite number", -std::numeric_limits<float>::max(),
                                   std::numeric_limits<float>::max()};
constexpr ReadingRange kNonNegativeReading{"a finite number not below 0", 0, std::numeric_limits<float>::max()};
constexpr ReadingRange kCountReading{"a finite number from 0 to 1E+15", 0, 1e15};
// No counter, nor the converter of a Faraday cup, counts at 100 MHz.
constexpr ReadingRange kCountRateReading{"a finite number from 0 to 1E+08 counts per second", 0, 1e8};
constexpr ReadingRange kCountRateEitherSign{"a finite number from -1E+08 to 1E+08 counts per second", -1e8, 1e8};

// What an instrument reports of the column may lie beyond what the program
// sets (a beam near zero, a column whose high voltage is off, a wider
// magnification), but never short of it: every value the quantity table lets
// an operator type, a file hold or a setter send reads back as a valid
// reading.
// A microprobe's beam reaches a few microamperes at most.
constexpr ReadingRange kBeamCurrentReading{"a finite number from 0 to 10000 nA", 0, 10000};
constexpr ReadingRange kAbsorbedCurrentReading{"a finite number from -10000 to 10000 nA", -10000, 10000};
// 0 is a column whose high voltage is off.
constexpr ReadingRange kKilovoltReading{"a finite number from 0 to 100 kV", 0, 100};
constexpr ReadingRange kTakeoffReading{"a finite number from 0 to 90 degrees", 0, 90};
constexpr ReadingRange kBeamSizeReading{"a finite number from 0 to 500 um", 0, 500};
// A magnification read is kept with the position samples and set again
// when they are acquired: it reads back within the range it is set in.
constexpr ReadingRange kMagnificationReading{"a finite number from 10 to 100000", quantity::kMagnification.Low,
                                             quantity::kMagnification.High};
constexpr ReadingRange kTiltReading{"a finite number from 0 to 90 degrees", 0, 90};
constexpr ReadingRange kRotationReading{"a finite number from 0 to 360 degrees", 0, 360};
// A PHA setting reads back within the very range it is set in.
constexpr ReadingRange kPHABaselineReading{"a finite number from 0 to 15", quantity::kPHABaseline.Low,
                                           quantity::kPHABaseline.High};
constexpr ReadingRange kPHAWindowReading{"a finite number from 0 to 15", quantity::kPHAWindow.Low,
                                         quantity::kPHAWindow.High};
constexpr ReadingRange kPHAGainReading{"a finite number from 0 to 1000", quantity::kPHAGain.Low,
                                       quantity::kPHAGain.High};
constexpr ReadingRange kPHABiasReading{"a finite number from 0 to 2000", quantity::kPHABias.Low,
                                       quantity::kPHABias.High};
constexpr ReadingRange kPHAModeReading{"0 or -1", -1, 0};
// In seconds, as the single the setter is handed: the largest dead time in
// microseconds divided by 1E6 rounds to this very single.
constexpr ReadingRange kPHADeadTimeReading{"a finite number from 0 to 0.000099 seconds", quantity::kDeadTime.Low,
                                           kMostDeadTimeSeconds};

namespace {
constexpr bool Encloses(const ReadingRange& reading, const QuantityRange& q) {
    return q.Within(reading.lo, reading.hi);
}
}  // namespace
static_assert(Encloses(kBeamCurrentReading, quantity::kBeamCurrent));
static_assert(Encloses(kBeamCurrentReading, quantity::kNominalBeamCurrent));
static_assert(Encloses(kCountRateReading, quantity::kNominalBeamCounts));
static_assert(Encloses(kBeamCurrentReading, quantity::kEnteredBeamCurrent));
static_assert(Encloses(kAbsorbedCurrentReading, quantity::kEnteredAbsorbedCurrent));
static_assert(Encloses(kKilovoltReading, quantity::kKilovolts));
static_assert(Encloses(kTakeoffReading, quantity::kTakeoff));
static_assert(Encloses(kBeamSizeReading, quantity::kBeamSize));
static_assert(Encloses(kMagnificationReading, quantity::kMagnification));
static_assert(Encloses(kPHABaselineReading, quantity::kPHABaseline));
static_assert(Encloses(kPHAWindowReading, quantity::kPHAWindow));
static_assert(Encloses(kPHAGainReading, quantity::kPHAGain));
static_assert(Encloses(kPHABiasReading, quantity::kPHABias));

const ReadingRange& CurrentReadingRange(bool absorbed) {
    if (ProgramData.FaradayCurrentUnits == "cps") return absorbed ? kCountRateEitherSign : kCountRateReading;
    return absorbed ? kAbsorbedCurrentReading : kBeamCurrentReading;
}

std::string ReadingText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return StrNoBlank(value);
}

std::string NonFiniteTargetText(std::int16_t motor, double value, std::string_view what) {
    const std::string label = motor >= 1 && motor <= MAXMOTOR ? Tables.MotorLabels[motor] : std::string();
    return "Motor position " + ReadingText(value) + " " + std::string(what) + " is not a number for motor " +
           (Trim(label).empty() ? std::to_string(motor) : label);
}

void RealTimeCheckReading(std::string_view title, std::string_view interfaceName, std::string_view operation,
                          std::string_view what, double value, const ReadingRange& range) {
    if (range.Holds(value)) return;
    const std::string text = ReadingText(value);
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
