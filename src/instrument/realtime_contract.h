#pragma once
// The one way every dispatcher of this layer behaves: pace the command
// stream, check its numbers, call the driver of the configured interface
// type, trace in debug mode, and on a failure blank the beam before the
// message so that a stopped instrument never leaves the specimen under the
// beam.

#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "base/quantity_ranges.h"
#include "base/errors.h"
#include "instrument/driver.h"

namespace tarvelin {

// Pumps pending events CommandPacingInterval times, when that is above 0.
void RealTimePace();

// Blanks the beam (RealTimeFaraday 1), then reports `message` through
// IOMsgBox with the exclamation icon titled `title`, and raises the refusal.
[[noreturn]] void RealTimeFail(std::string_view title, std::string_view message);

// The same for a run-time fault: the fault's text with the stop icon.
[[noreturn]] void RealTimeFault(std::string_view title, const std::exception& e);

// Runs `body`; a run-time fault inside it goes to `report(title, e)`, which
// shows it and raises the refusal. A report that only shows it is followed
// by the refusal of the fault's text with the stop icon, so that a walk over
// samples names it and goes on as after any other refusal.
template <class Report, class F>
decltype(auto) GuardedBy(Report report, std::string_view title, F&& body) {
    try {
        return std::forward<F>(body)();
    } catch (const std::exception& e) {
        report(title, e);
        throw Refusal{{}, std::string(title), e.what(), 16};
    }
}

// A run-time fault inside `body` is reported by RealTimeFault.
template <class F>
decltype(auto) RealTimeGuard(std::string_view title, F&& body) {
    return GuardedBy(RealTimeFault, title, std::forward<F>(body));
}

// A run-time fault shown through IOMsgBox with the stop icon without
// blanking the beam, for the operations that blank it themselves or whose
// dispatchers have blanked it already.
[[noreturn]] void RealTimeFaultUnblanked(std::string_view title, const std::exception& e);

template <class F>
decltype(auto) RealTimeGuardUnblanked(std::string_view title, F&& body) {
    return GuardedBy(RealTimeFaultUnblanked, title, std::forward<F>(body));
}

// What a value returned by a driver may be: a range of the quantity table,
// or a rule of its own words where it is no range of numbers ("0 or -1").
struct ReadingRange {
    QuantityRange range;
    std::string_view words = {};
    // False for NaN and infinities.
    bool Holds(double value) const { return range.Holds(value); }
    // The rule as a refusal names it: "a finite number from 0 to 100 kV",
    // the ends those of the range.
    std::string Rule() const;
};
// Any value a single-precision number holds.
extern const ReadingRange kAnyReading;
// A current or a time: 0 or more.
extern const ReadingRange kNonNegativeReading;
// Whole counts of one count, exact in a double well beyond any counter.
extern const ReadingRange kCountReading;
// The physical ranges of what an instrument reports (the quantity table's
// readings): wide enough for any microprobe, far short of what a garbled
// reply can hold.
extern const ReadingRange kCountRateReading;      // counts per second
extern const ReadingRange kBeamCurrentReading;    // nA
extern const ReadingRange kAbsorbedCurrentReading;  // nA, either sign
extern const ReadingRange kKilovoltReading;
extern const ReadingRange kTakeoffReading;        // degrees
extern const ReadingRange kBeamSizeReading;       // micrometres
extern const ReadingRange kMagnificationReading;
extern const ReadingRange kTiltReading;           // degrees
extern const ReadingRange kRotationReading;       // degrees
// A PHA reading: the ranges every setting is checked against.
extern const ReadingRange kPHABaselineReading;
extern const ReadingRange kPHAWindowReading;
extern const ReadingRange kPHAGainReading;
extern const ReadingRange kPHABiasReading;
extern const ReadingRange kPHAModeReading;
extern const ReadingRange kPHADeadTimeReading;  // seconds
// The range of a beam or absorbed current in the program's current units
// (counts per second where the interface reports them so).
const ReadingRange& CurrentReadingRange(bool absorbed);

// A reading as the messages show it: NaN, Infinity, -Infinity or the number.
std::string ReadingText(double value);

// The refusal of a motor target that is not a finite number, naming the
// motor by its label and the value: "Motor position NaN to move to is not a
// number for motor X". `what` says what the target is for.
std::string NonFiniteTargetText(std::int16_t motor, double value, std::string_view what);

// Refuses a value that a driver returned and that is not a finite number in
// `range`, before anything is stored: blanks the beam and shows, titled
// `title`, a message naming the interface, the operation and the value.
void RealTimeCheckReading(std::string_view title, std::string_view interfaceName, std::string_view operation,
                          std::string_view what, double value, const ReadingRange& range);

// A motor or crystal not done this long after its wait began has failed.
inline constexpr std::int64_t kMoveTimeOutMs = 5 * 60 * 1000;
// How long past its count time a count may take before it has failed.
inline constexpr std::int64_t kCountTimeOutMarginMs = 5 * 60 * 1000;
// The time-out of a count of `countTime` seconds.
std::int64_t CountWaitLimitMs(float countTime);

// Writes `line` to the log in debug mode.
void RealTimeTrace(const std::string& line);

// Tunable spectrometers (T), stage axes (S), fixed spectrometers (F).
int TunableSpecs();
int StageMotors();
int FixedSpecs();

// The driver of the configured interface type.
InstrumentDriver& ConfiguredDriver();

}  // namespace tarvelin
