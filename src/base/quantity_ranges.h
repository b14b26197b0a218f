#pragma once
// The ranges of each physical quantity, one table for the whole program. A
// quantity has up to three ranges, by where a value goes or comes from:
//
// - Sent: what the program sends to the instrument, bounded by what the
//   instrument takes. The setters (RealTimeSetConditions,
//   RealTimeSetMagnification, RealTimeSetPHAParameters) hold every value to
//   it, and so does everything whose value is later sent: the boxes the
//   operator types it into, the settings file's defaults, COLUMN.DAT, and the
//   acquisition of a stored position sample (which names the sample).
//   These are the plain names below (kKilovolts).
// - Read: what the program accepts from the instrument (a reading). Never
//   narrower than Sent: a column may report more than the program sets (a
//   high voltage off, a field-emission magnification), and every value sent
//   reads back. RealTimeCheckReading holds every driver reply to it, and a
//   value measured for a reference (the nominal beam) is taken in it. These
//   end in "Reading" (kKilovoltReading).
// - Stored: what the program loads from its own earlier files, never
//   narrower than what any earlier version could write, so that nothing
//   written before vanishes or changes on load: a value beyond Sent is kept
//   as stored and refused only where it would be sent. These start with
//   "kStored" (kStoredNominalBeam). A vendor's own files are held to the
//   vendor's limits (kColumnFileKilovolts).
//
// A range states itself in its refusals (RangeText): no caller writes the
// ends out by hand.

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

    // A finite value within the range.
    bool Holds(double v) const;
    // The same for a value kept in single precision: the value as stored
    // must hold against the ends as a single holds them, so that a stored end
    // (0.01) is taken and one rounding to just past an end is refused.
    bool HoldsSingle(double v) const;
    // The range as a refusal states it, from its ends (TypedBox::RangeText):
    // "between 0.1 and 1000".
    std::string RangeText() const;
    // A typed box holding this quantity, as its refusal names it.
    TypedBox Box(std::string_view caption) const;
    // What a refusal says of `value` where it is to be sent within this range
    // and cannot be: "beam current 0.05 nA, which the instrument cannot be
    // set to (must be between 0.1 and 1000)"; empty when it can be sent.
    std::string Unsendable(float value) const;
    // True when every value of this range is one of `outer`.
    constexpr bool Within(double outerLow, double outerHigh) const { return Low >= outerLow && High <= outerHigh; }
};

namespace quantity {
inline constexpr double kMostSingle = 3.4028234663852886e38;  // the largest finite single

// Column conditions. Sent: RealTimeSetConditions, the conditions dialogs,
// the settings file, COLUMN.DAT, a position sample when it is acquired.
inline constexpr QuantityRange kTakeoff{"Takeoff", 1, 90, "degrees"};
inline constexpr QuantityRange kKilovolts{"Kilovolts", 1, 100, "kV"};
inline constexpr QuantityRange kBeamCurrent{"Beam current", 0.1, 1000, "nA"};
inline constexpr QuantityRange kBeamSize{"Beam size", 0, 500, "um"};
// Read: RealTimeGetConditions and the beam measurements. A microprobe's beam
// reaches a few microamperes at most; 0 kV is a column whose high voltage is
// off.
inline constexpr QuantityRange kTakeoffReading{"Takeoff", 0, 90, "degrees"};
inline constexpr QuantityRange kKilovoltReading{"Kilovolts", 0, 100, "kV"};
inline constexpr QuantityRange kBeamCurrentReading{"Beam current", 0, 10000, "nA"};
inline constexpr QuantityRange kAbsorbedCurrentReading{"Absorbed current", -10000, 10000, "nA"};
inline constexpr QuantityRange kBeamSizeReading{"Beam size", 0, 500, "um"};
// Where the beam is counted, not converted to nanoamperes: no counter, nor
// the converter of a Faraday cup, counts at 100 MHz.
inline constexpr QuantityRange kCountRateReading{"Count rate", 0, 1e8, "counts per second"};
inline constexpr QuantityRange kCountRateEitherSign{"Count rate", -1e8, 1e8, "counts per second"};
// Stored: the conditions of a position sample row, as readings and every
// earlier dialog wrote them (0 kV to 50 and beams to 1000 nA once, 0.01 nA
// typed); 0 is a row written before the conditions were kept. Refused, naming
// the sample, only when the sample is acquired at them.
inline constexpr QuantityRange kStoredTakeoff = kTakeoffReading;
inline constexpr QuantityRange kStoredKilovolts = kKilovoltReading;
inline constexpr QuantityRange kStoredBeamCurrent = kBeamCurrentReading;
inline constexpr QuantityRange kStoredBeamSize = kBeamSizeReading;
// Stored: the conditions of a run's sample and of its channels load as any
// version, a hand edit or another program stored them, and are refused by
// name where they are sent. Only a voltage below 0, or a takeoff that does
// not leave the specimen's surface, gives the matrix correction no number:
// such a value is refused, named, as the sample loads (0 is a sample stored
// before its conditions were kept, which takes the run's defaults).
inline constexpr QuantityRange kStoredSampleKilovolts{"Kilovolts", 0, kMostSingle, "kV"};
inline constexpr QuantityRange kStoredSampleTakeoff{"Takeoff", 0, 180, "degrees", false, true};
// Vendor files: the column's own condition files hold the voltages of its
// kilovolt table, 0.1 kV steps to 10 kV and 0.5 kV steps on to 40 kV; their
// probe diameter and magnification are what the column reports.
inline constexpr QuantityRange kColumnFileKilovolts{"Kilovolts", 0.1, 40, "kV"};

// Imaging. Sent: RealTimeSetMagnification, the image window, the settings
// file, a deflected position sample when it is acquired.
inline constexpr QuantityRange kMagnification{"Magnification", 10, 100000, ""};
// Read: RealTimeGetMagnification and the column's files; a field-emission
// column reports 150000 and more.
inline constexpr QuantityRange kMagnificationReading{"Magnification", 1, 1000000, ""};
// Stored: a position sample row; every earlier version listed any
// magnification not below 0 (0 is a sample never imaged).
inline constexpr QuantityRange kStoredMagnification{"Magnification", 0, kMostSingle, ""};

// Detector and pulse-height analyser. Sent: RealTimeSetPHAParameters, the
// PHA and Element Properties boxes, SCALERS.DAT; read: a PHA setting reads
// back within the very range it is set in. The dead time is typed in
// microseconds and kept in seconds.
inline constexpr QuantityRange kDeadTime{"Dead time", 0, 99, "us"};
inline constexpr QuantityRange kPHABaseline{"PHA baseline", 0, 15, "V"};
inline constexpr QuantityRange kPHAWindow{"PHA window", 0, 15, "V"};
inline constexpr QuantityRange kPHAGain{"PHA gain", 0, 1000, ""};
inline constexpr QuantityRange kPHABias{"PHA bias", 0, 2000, "V"};
inline constexpr QuantityRange kPHABaselineReading = kPHABaseline;
inline constexpr QuantityRange kPHAWindowReading = kPHAWindow;
inline constexpr QuantityRange kPHAGainReading = kPHAGain;
inline constexpr QuantityRange kPHABiasReading = kPHABias;

// Counting. Sent: the widest limits of any interface; the Count Times editor
// and RealTimeStartCounts hold each count to those of the configured
// interface as well (CountTimeRange).
inline constexpr QuantityRange kCountTime{"Count time", 0.01, 1000000, "s"};
inline constexpr QuantityRange kPHACountTime{"PHA count time", 0.1, 1000, "s"};
inline constexpr QuantityRange kPHAIntervals{"PHA intervals", 5, 500, ""};
// The beam measurement: a count time in seconds where the maker's own
// counter-timer board counts the Faraday current, elsewhere the number of
// readings averaged, at least one after rounding. Sent: the Count Times
// editor, the settings file, the run file.
inline constexpr QuantityRange kBeamCountTime{"Beam count time", 0.1, 1000000, "s"};
inline constexpr QuantityRange kBeamAverages{"Beam averages", 1, 1000, ""};
// The reference of the beam-drift correction, in the program's current
// units: 0 is "no correction". Never sent: measured and typed in the range
// of the beam reading (a 1000 nA set point reads a little above), since a
// negative one would turn the counts' sign.
inline constexpr QuantityRange kNominalBeamCurrent{"Nominal beam", 0, kBeamCurrentReading.High, "nA"};
inline constexpr QuantityRange kNominalBeamCounts{"Nominal beam", 0, kCountRateReading.High, "cps"};
// Stored: the run file's nominal beam is loaded as written, whatever an
// earlier version measured or was typed; a value that is no number, or one
// below 0, which no beam is, is taken as not measured (0).
inline constexpr QuantityRange kStoredNominalBeam{"Nominal beam", 0, kMostSingle, ""};
// A current the operator reads off the meter and types where the Faraday cup
// gives no reading: a reading, typed.
inline constexpr QuantityRange kEnteredBeamCurrent = kBeamCurrentReading;
inline constexpr QuantityRange kEnteredAbsorbedCurrent = kAbsorbedCurrentReading;
// The image dialog's A/D averages.
inline constexpr QuantityRange kImageAverages{"A/D averages", 1, 1000, ""};
// Off-peak background models: the exponent and the slope factors the model
// fit takes, both ends included.
inline constexpr QuantityRange kBackgroundExponent{"Exponent", -6, 6, ""};
inline constexpr QuantityRange kBackgroundSlope{"Slope coefficient", -6, 6, ""};
// The stage step between wavescan or peaking points, and its interval.
inline constexpr QuantityRange kWavescanIncrement{"Increment size", -1000, 1000, "um"};
inline constexpr QuantityRange kWavescanIncrementInterval{"Increment interval", 0, 60, "s"};
// Scans and the peak search of a channel. A number of points is rounded,
// so its ends lie half a point out; a peak scan keeps at most 50 points.
inline constexpr QuantityRange kWavescanPoints{"Wavescan points", 1.5, 32767.5, "", false, true};
inline constexpr QuantityRange kPeakscanPoints{"Peakscan points", 1.5, 50.5, "", false, true};
inline constexpr QuantityRange kMinimumPeakToBackground{"Minimum P/B", 1.5, 200, ""};
inline constexpr QuantityRange kMinimumPeakCounts{"Minimum peak counts", 10, kMostSingle, "cps"};
inline constexpr QuantityRange kPeakingAttempts{"Maximum peaking attempts", 5, 50, ""};
// Volatile-element acquisition and the quick wavescan.
inline constexpr QuantityRange kStageIncrement{"Stage increment", -100, 100, "um"};
inline constexpr QuantityRange kVolatileCountIntervals{"Volatile count intervals", 2, 50, ""};
inline constexpr QuantityRange kQuickscanSpeed{"Quick scan speed", 0.001, 100, "%", true, false};
// Element properties, counting limits, automation and empirical factors,
// as the editors take them.
inline constexpr QuantityRange kCations{"Cations", 1, 9, ""};
inline constexpr QuantityRange kOxygens{"Oxygens", 0, 9, ""};
inline constexpr QuantityRange kAtomicCharge{"Atomic charge", -10, 10, ""};
// Any number a single holds.
inline constexpr QuantityRange kPolynomialCoefficient{"Polynomial coefficient", -kMostSingle, kMostSingle, ""};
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
inline constexpr QuantityRange kCalculationRatio{"Ratio", 0, kMostSingle, "", true, false};
// The total weight percent below which Plot! skips a line.
inline constexpr QuantityRange kPlotMinimumTotal{"Minimum Total", 0, 1000, "wt%"};
// The X-ray line list: the least relative intensity of a line listed (the
// settings file's default as well), and the wavelengths it spans.
inline constexpr QuantityRange kMinimumKLMIntensity{"Minimum KLM intensity", 0.01, 10, ""};
inline constexpr QuantityRange kXrayLineAngstroms{"Angstroms", 0.5, 200, "A"};
// The Faraday cup's stage tilt and rotation, as its window takes them and the
// stage is sent them.
inline constexpr QuantityRange kStageTilt{"Tilt", 0, 90, "degrees"};
inline constexpr QuantityRange kStageRotation{"Rotation", 0, 360, "degrees"};
// The digitizing dialogs: a cluster's points and size, and the points of an
// image's traverse.
inline constexpr QuantityRange kClusterPoints{"Number of Cluster Points", 1, 10000, ""};
inline constexpr QuantityRange kClusterMinimumDistance{"Cluster Minimum Distance", 0.01, 1000, "um"};
inline constexpr QuantityRange kClusterBoundaryPoints{"Number of Boundary Points", 3, 1000, ""};
inline constexpr QuantityRange kClusterSize{"Cluster size", 0.1, 10000, "um"};
inline constexpr QuantityRange kImageTraversePoints{"Number of Points", 2, 32000, ""};
// A position sample's file setup: a sample row of another run.
inline constexpr QuantityRange kFileSetupNumber{"File setup number", 0, 2000, ""};
// A specified concentration as typed, elemental or oxide.
inline constexpr QuantityRange kSpecifiedConcentration{"Concentration", 0, 100, "wt%"};

// The matrix-correction selections, each an index into its list of
// expressions (the vocabulary's names): the ZAF Selections window, the
// analysis and the run file's Run table all hold a selection to its list.
inline constexpr QuantityRange kZAFSelection{"ZAF correction selection", 0, 10, ""};
inline constexpr QuantityRange kMeanIonizationSelection{"Mean ionization potential selection", 1, 9, ""};
inline constexpr QuantityRange kBackscatterCoefficientSelection{"Backscatter coefficient selection", 1, 4, ""};
inline constexpr QuantityRange kPhiRhoZSelection{"Phi(pz) equation selection", 1, 7, ""};
inline constexpr QuantityRange kStoppingPowerSelection{"Stopping power selection", 1, 6, ""};
inline constexpr QuantityRange kBackscatterSelection{"Backscatter correction selection", 0, 9, ""};
inline constexpr QuantityRange kAbsorptionSelection{"Absorption correction selection", 1, 15, ""};
inline constexpr QuantityRange kFluorescenceSelection{"Fluorescence correction selection", 1, 4, ""};
inline constexpr QuantityRange kElectronFractionSelection{"Electron fraction selection", 0, 1, ""};
inline constexpr QuantityRange kMACTableSelection{"MAC table selection", 1, 5, ""};
inline constexpr QuantityRange kCorrectionSelection{"Correction selection", 0, 4, ""};
inline constexpr QuantityRange kEmpiricalAlphaSelection{"Alpha factor selection", 1, 2, ""};
// Stored: a backscatter selection above 9 was written by a version that
// numbered them differently and is taken as the default; below 0 is none.
inline constexpr QuantityRange kStoredBackscatterSelection{"Backscatter correction selection", 0, 32767, ""};
// The spectrometers the settings file configures (at most 9 in all).
inline constexpr QuantityRange kFixedSpectrometers{"Fixed spectrometers", 0, 9, ""};
inline constexpr QuantityRange kTunableSpectrometers{"Tunable spectrometers", 0, 6, ""};
// Stored: the factor from Faraday counts to the beam current, as a divisor
// (0 and 1 both leave the counts as they are); below 0 turns the beam's sign.
inline constexpr QuantityRange kStoredCountsToCurrentFactor{"Faraday counts to current factor", 0, kMostSingle, ""};
// Stored: a number of its column's type, where any such number can be used.
inline constexpr QuantityRange kStoredWholeNumber{"Whole number", -32768, 32767, ""};
inline constexpr QuantityRange kStoredSingleNumber{"Number", -kMostSingle, kMostSingle, ""};

// Every value sent reads back, and every value read or sent can be stored.
static_assert(kTakeoff.Within(kTakeoffReading.Low, kTakeoffReading.High));
static_assert(kKilovolts.Within(kKilovoltReading.Low, kKilovoltReading.High));
static_assert(kBeamCurrent.Within(kBeamCurrentReading.Low, kBeamCurrentReading.High));
static_assert(kBeamSize.Within(kBeamSizeReading.Low, kBeamSizeReading.High));
static_assert(kMagnification.Within(kMagnificationReading.Low, kMagnificationReading.High));
static_assert(kMagnificationReading.Within(kStoredMagnification.Low, kStoredMagnification.High));
static_assert(kNominalBeamCurrent.Within(kStoredNominalBeam.Low, kStoredNominalBeam.High));
static_assert(kNominalBeamCounts.Within(kStoredNominalBeam.Low, kStoredNominalBeam.High));
static_assert(kKilovolts.Within(kStoredSampleKilovolts.Low, kStoredSampleKilovolts.High));
static_assert(kBackscatterSelection.Within(kStoredBackscatterSelection.Low, kStoredBackscatterSelection.High));
}  // namespace quantity

// The first of the four column conditions, in the order the instrument is
// sent them, that it cannot be set to, told as QuantityRange::Unsendable
// tells it; empty when all four can be sent. The method of the column
// condition does not matter: a named condition is sent with the four.
std::string ConditionsUnsendable(float takeoff, float kilovolts, float current, float size);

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

// The least and most time (s) one count of the interface of `interfaceType`
// takes, as its counter compares them (in single precision).
struct InterfaceCountLimits {
    float Least = 0.01f;
    float Most = 1000000;
};
InterfaceCountLimits CountLimitsOfInterface(int interfaceType);

// The count time the configured interface counts (ProgramData's limits,
// set for the interface at start-up).
QuantityRange CountTimeRange();
// The same of the interface `settings` configure, for the count times the
// settings file gives every new channel.
QuantityRange CountTimeRange(const ProgramSettings& settings);
// `q`, a time of one count, as much of it as the configured interface counts.
QuantityRange WithinCountLimits(const QuantityRange& q);

}  // namespace tarvelin
