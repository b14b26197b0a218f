#pragma once
// The one range of each physical quantity. Every box the operator types it
// into, every file reader, every check of an instrument reading and every
// setter that sends it to the instrument takes its range from here, so that
// a value one of them accepts is accepted by every other that later reads or
// sends it. Where the editors and the instrument layer once held different
// bounds, the range is the one the instrument layer enforces: a value the
// setter would refuse must not be taken by a box and then block every start.

#include <limits>
#include <string>
#include <string_view>

#include "base/typed_number.h"

namespace tarvelin {

struct ProgramSettings;

struct QuantityRange {
    std::string_view Name;  // as a message names the quantity: "Beam current"
    double Low = 0, High = 0;
    std::string_view Unit = {};  // "nA"; empty for a pure number
    bool LowOpen = false, HighOpen = false;  // the end itself lies outside
    // How a refusal states a range with an open end; "between <Low> and
    // <High>" when empty.
    std::string_view Words = {};

    // A finite value within the range.
    bool Holds(double v) const;
    // The same for a value kept in single precision: the value as stored
    // must hold, so that one rounding to just past an end is refused.
    bool HoldsSingle(double v) const;
    // "between <Low> and <High>", the numbers in the plain format, or the
    // range's own words.
    std::string RangeText() const;
    // A typed box holding this quantity, as its refusal names it. `caption`
    // must outlive the box.
    TypedBox Box(std::string_view caption) const;
    // True when every value of this range is one of `outer`.
    constexpr bool Within(double outerLow, double outerHigh) const { return Low >= outerLow && High <= outerHigh; }
};

namespace quantity {
// Column conditions: the ranges RealTimeSetConditions sends.
inline constexpr QuantityRange kTakeoff{"Takeoff", 1, 90, "degrees"};
inline constexpr QuantityRange kKilovolts{"Kilovolts", 1, 100, "kV"};
inline constexpr QuantityRange kBeamCurrent{"Beam current", 0.1, 1000, "nA"};
inline constexpr QuantityRange kBeamSize{"Beam size", 0, 500, "um"};
// Detector and pulse-height analyser: the ranges RealTimeSetPHAParameters
// sends. The dead time is typed in microseconds and kept in seconds.
inline constexpr QuantityRange kDeadTime{"Dead time", 0, 99, "us"};
inline constexpr QuantityRange kPHABaseline{"PHA baseline", 0, 15, "V"};
inline constexpr QuantityRange kPHAWindow{"PHA window", 0, 15, "V"};
inline constexpr QuantityRange kPHAGain{"PHA gain", 0, 1000, ""};
inline constexpr QuantityRange kPHABias{"PHA bias", 0, 2000, "V"};
// Counting: the widest limits of any interface; RealTimeStartCounts holds
// each count to those of the configured interface as well.
inline constexpr QuantityRange kCountTime{"Count time", 0.01, 1000000, "s"};
inline constexpr QuantityRange kPHACountTime{"PHA count time", 0.1, 1000, "s"};
inline constexpr QuantityRange kPHAIntervals{"PHA intervals", 5, 500, ""};
// The beam measurement: a count time in seconds where the maker's own
// counter-timer board counts the Faraday current, elsewhere the number of
// readings averaged, at least one after rounding.
inline constexpr QuantityRange kBeamCountTime{"Beam count time", 0.1, 1000000, "s"};
inline constexpr QuantityRange kBeamAverages{"Beam averages", 1, 1000, ""};
// The reference of the beam-drift correction, in the program's current
// units: 0 is "no correction".
inline constexpr QuantityRange kNominalBeamCurrent{"Nominal beam", 0, 1000, "nA"};
inline constexpr QuantityRange kNominalBeamCounts{"Nominal beam", 0, 1000000, "cps"};
// A current the operator reads off the meter and types where the Faraday cup
// gives no reading: what the instrument itself may report of it.
inline constexpr QuantityRange kEnteredBeamCurrent{"Beam current", 0, 10000, "nA"};
inline constexpr QuantityRange kEnteredAbsorbedCurrent{"Absorbed current", -10000, 10000, "nA"};
// Imaging.
inline constexpr QuantityRange kMagnification{"Magnification", 10, 100000, ""};
inline constexpr QuantityRange kImageAverages{"A/D averages", 1, 1000, ""};
// Off-peak background models: the exponent and the slope factors the model
// fit takes.
inline constexpr QuantityRange kBackgroundExponent{"Exponent", -6, 6, ""};
inline constexpr QuantityRange kBackgroundSlope{"Slope coefficient", -6, 6, ""};
// The stage step between wavescan or peaking points, and its interval.
inline constexpr QuantityRange kWavescanIncrement{"Increment size", -1000, 1000, "um", false, false,
                                                  "between -1000 to 1000"};
inline constexpr QuantityRange kWavescanIncrementInterval{"Increment interval", 0, 60, "s", false, false,
                                                          "between 0 to 60"};
// Scans and the peak search of a channel. A number of points is rounded,
// so its ends lie half a point out; a peak scan keeps at most 50 of them.
inline constexpr QuantityRange kWavescanPoints{"Wavescan points", 1.5, 32767.5, "", false, true,
                                               "between 2 and 32767"};
inline constexpr QuantityRange kPeakscanPoints{"Peakscan points", 1.5, 32767.5, "", false, true, "between 2 and 50"};
inline constexpr QuantityRange kMinimumPeakToBackground{"Minimum P/B", 1.5, 200, ""};
inline constexpr QuantityRange kMinimumPeakCounts{"Minimum peak counts", 10, std::numeric_limits<float>::max(), "cps",
                                                  false, false, "at least 10"};
inline constexpr QuantityRange kPeakingAttempts{"Maximum peaking attempts", 5, 50, ""};
// Volatile-element acquisition and the quick wavescan.
inline constexpr QuantityRange kStageIncrement{"Stage increment", -100, 100, "um"};
inline constexpr QuantityRange kVolatileCountIntervals{"Volatile count intervals", 2, 50, ""};
inline constexpr QuantityRange kQuickscanSpeed{"Quick scan speed", 0.001, 100, "%", true, false,
                                               "greater than 0.001 and at most 100"};
// Element properties, counting limits, automation and empirical factors,
// as the editors take them.
inline constexpr QuantityRange kCations{"Cations", 1, 9, ""};
inline constexpr QuantityRange kOxygens{"Oxygens", 0, 9, ""};
inline constexpr QuantityRange kAtomicCharge{"Atomic charge", -10, 10, ""};
// Any number a single holds.
inline constexpr QuantityRange kPolynomialCoefficient{"Polynomial coefficient", -3.4028234663852886e38,
                                                      3.4028234663852886e38, ""};
inline constexpr QuantityRange kAreaPeakFactor{"Area peak factor", 0.001, 1000, ""};
inline constexpr QuantityRange kReNormalizationFactor{"Re-Normalization factor", 0.001, 1000, ""};
inline constexpr QuantityRange kUnknownMaxCount{"Unknown maximum count", 100, 100000000, "counts"};
inline constexpr QuantityRange kUnknownCountFactor{"Unknown count factor", 1, 1000, ""};
inline constexpr QuantityRange kAutoFocusInterval{"Auto focus interval", 1, 1000, ""};
// A channel's place in the acquisition order of its spectrometer, as the
// operator ranks the channels of a user-defined order.
inline constexpr QuantityRange kAcquisitionOrder{"Spectrometer order number", 1, 39, ""};
inline constexpr QuantityRange kStandardPoints{"Standard Points To Acquire", 1, 50, ""};
inline constexpr QuantityRange kConfirmDelay{"Automate Confirm Delay", 0, 100, "s"};
// The ratios of Analysis Options' calculations: of a specified element to
// the calculated oxygen, of a specified element to another, and the
// formula's basis. Any positive number a single holds; a blank box is none.
inline constexpr QuantityRange kCalculationRatio{"Ratio", 0, 3.4028234663852886e38, "", true, false,
                                                 "greater than 0"};
// The total weight percent below which Plot! skips a line.
inline constexpr QuantityRange kPlotMinimumTotal{"Minimum Total", 0, 1000, "wt%"};
// A specified concentration as typed, elemental or oxide.
inline constexpr QuantityRange kSpecifiedConcentration{"Concentration", 0, 100, "wt%"};
}  // namespace quantity

// The largest dead time in seconds, as it is kept: the largest in
// microseconds divided by 1E6, in single precision.
inline constexpr float kMostDeadTimeSeconds = static_cast<float>(quantity::kDeadTime.High / 1e6);
// A dead time kept in seconds that lies within the range typed in
// microseconds.
bool DeadTimeSecondsHold(double seconds);

// The range of the beam measurement setting for the interface: a count time
// where the counts are timed in seconds, else a number of averages.
const QuantityRange& FaradayCountRange(bool countTimeInSeconds);
// The maker's own counter-timer board times the beam reading in seconds;
// every other counter averages readings.
bool BeamCountTimeIsSeconds(const ProgramSettings& settings);
const QuantityRange& FaradayCountRange(const ProgramSettings& settings);
// The nominal beam's range in the program's current units ("nA" or "cps").
const QuantityRange& NominalBeamRange(std::string_view currentUnits);

}  // namespace tarvelin
