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
#include "base/sample_conditions.h"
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

namespace q = quantity;
constexpr ReadingRange kAnyReading{{"", -q::kMostSingle, q::kMostSingle}, "a finite number"};
constexpr ReadingRange kNonNegativeReading{{"", 0, q::kMostSingle}, "a finite number not below 0"};
constexpr ReadingRange kCountReading{{"Counts", 0, 1e15}};
constexpr ReadingRange kCountRateReading{q::kCountRateReading};
constexpr ReadingRange kCountRateEitherSign{q::kCountRateEitherSign};

// What an instrument reports of the column may lie beyond what the program
// sets (a beam near zero, a column whose high voltage is off, a
// field-emission magnification), but never short of it: the quantity table
// holds every value sent within its reading.
constexpr ReadingRange kBeamCurrentReading{q::kBeamCurrentReading};
constexpr ReadingRange kAbsorbedCurrentReading{q::kAbsorbedCurrentReading};
constexpr ReadingRange kKilovoltReading{q::kKilovoltReading};
constexpr ReadingRange kTakeoffReading{q::kTakeoffReading};
constexpr ReadingRange kBeamSizeReading{q::kBeamSizeReading};
// A magnification read is kept with the position samples as read; one the
// program cannot set is refused only when a sample is acquired at it.
constexpr ReadingRange kMagnificationReading{q::kMagnificationReading};
// The stage reads back what it is set to.
constexpr ReadingRange kTiltReading{q::kStageTilt};
constexpr ReadingRange kRotationReading{q::kStageRotation};
constexpr ReadingRange kPHABaselineReading{q::kPHABaselineReading};
constexpr ReadingRange kPHAWindowReading{q::kPHAWindowReading};
constexpr ReadingRange kPHAGainReading{q::kPHAGainReading};
constexpr ReadingRange kPHABiasReading{q::kPHABiasReading};
constexpr ReadingRange kPHAModeReading{{"PHA mode", -1, 0}, "0 or -1"};
// In seconds, as the single the setter is handed: the largest dead time in
// microseconds divided by 1E6 rounds to this very single.
constexpr ReadingRange kPHADeadTimeReading{{"Dead time", q::kDeadTime.Low, kMostDeadTimeSeconds, "seconds"}};

namespace {
constexpr bool Encloses(const ReadingRange& reading, const QuantityRange& sent) {
    return sent.Within(reading.range.Low, reading.range.High);
}
}  // namespace
static_assert(Encloses(kBeamCurrentReading, quantity::kBeamCurrent));
static_assert(Encloses(kBeamCurrentReading, quantity::kNominalBeamCurrent));
static_assert(Encloses(kCountRateReading, quantity::kNominalBeamCounts));
static_assert(Encloses(kKilovoltReading, quantity::kKilovolts));
static_assert(Encloses(kTakeoffReading, quantity::kTakeoff));
static_assert(Encloses(kBeamSizeReading, quantity::kBeamSize));
static_assert(Encloses(kMagnificationReading, quantity::kMagnification));
static_assert(Encloses(kPHABaselineReading, quantity::kPHABaseline));
static_assert(Encloses(kPHAWindowReading, quantity::kPHAWindow));
static_assert(Encloses(kPHAGainReading, quantity::kPHAGain));
static_assert(Encloses(kPHABiasReading, quantity::kPHABias));

std::string ReadingRange::Rule() const {
    if (!words.empty()) return std::string(words);
    std::string text = "a finite number from " + RangeEndText(range.Low) + " to " + RangeEndText(range.High);
    if (!range.Unit.empty()) text += " " + std::string(range.Unit);
    return text;
}

const ReadingRange& CurrentReadingRange(bool absorbed) {
    if (BeamReadingsAreCountRates()) return absorbed ? kCountRateEitherSign : kCountRateReading;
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
                            text + " for " + std::string(operation) + " (must be " + range.Rule() + ")");
}

std::int64_t CountWaitLimitMs(float countTime) {
    return static_cast<std::int64_t>(std::ceil(std::max(countTime, 0.0f) * 1000.0)) + kCountTimeOutMarginMs;
}

void RealTimeTrace(const std::string& line) {
    if (Flags.DebugMode) IOWriteLog(line);
}

int TunableSpecs() { return Settings.NumberOfTunableSpecs; }
int StageMotors() { return Settings.NumberOfStageMotors; }
int FixedSpecs() { return Settings.NumberOfFixedSpecs; }

InstrumentDriver& ConfiguredDriver() { return InterfaceDriver(Settings.InterfaceType); }

}  // namespace tarvelin
