#pragma once
// The in-memory form of one sample of a run: a standard, an unknown or a
// wavescan with its options, up to 40 element channels, up to 50 data lines
// and every count measured on them. Fields that a run database column stores
// bear that column's name. Every holder keeps its own copy.

#include <cstdint>
#include <string>
#include <vector>

#include "base/grid.h"
#include "base/one_based.h"

namespace tarvelin {

// Fixed sizes of the record.
inline constexpr int MAXCHAN = 40;    // element channels
inline constexpr int MAXROW = 50;     // data lines of one sample
inline constexpr int MAXINTF = 4;     // interfering elements per channel
inline constexpr int MAXMAN = 16;     // MAN background standards per channel
inline constexpr int MAXAXES = 4;     // stage axes X, Y, Z, W
inline constexpr int MAXFIDPOINTS = 3;

// "Not analysed" / "not set" for reals; InitData sets the same value into
// ProgramData.NotAnalyzedValue.
inline constexpr float kNotAnalyzedValue = 1e-8f;

template <class T>
using PerChannel = Array1<T, MAXCHAN>;
template <class T>
using PerLine = Array1<T, MAXROW>;
// [channel][line]
template <class T>
using ChannelByLine = Array1<Array1<T, MAXROW>, MAXCHAN>;
// [line][channel]
template <class T>
using LineByChannel = Array1<Array1<T, MAXCHAN>, MAXROW>;

struct SampleRecord {
    using Int = std::int16_t;

    // Header.
    Int Numbers = 0;
    Int Sets = 0;
    Int Types = 0;  // 1 standard, 2 unknown, 3 wavescan
    std::string Names;
    Int SetupNumbers = 0;
    Int MultipleSetupCount = 0;
    std::vector<Int> MultipleSetupNumbers;  // entries 1..MultipleSetupCount at [0..]
    std::string FileSetupNames;
    Int FileSetupNumbers = 0;
    Int VolatileAcquisitionTypes = 0;
    Int WavescanAcquisitionTypes = 0;
    float TakeOffs = 0;
    float KiloVolts = 0;
    float BeamCurrents = 0;
    float BeamSizes = kNotAnalyzedValue;
    Int ColumnConditionMethods = 0;
    std::string ColumnConditionStrings;
    bool CombinedConditionsFlag = false;
    // A sample the combined analysis built in memory from several samples of
    // the run: it has no run row of its own, so nothing may store, delete or
    // look it up as a sample of the run.
    bool CombinedSampleFlag = false;

    // Per-channel conditions.
    PerChannel<float> TakeOffArray{};
    PerChannel<float> KiloVoltsArray{};
    PerChannel<float> BeamCurrentArray{};
    PerChannel<float> BeamSizeArray{};
    PerChannel<Int> ColumnConditionMethodArray{};
    PerChannel<std::string> ColumnConditionStringArray{};

    // Description and calculation options.
    std::string Descriptions;
    Int OxideOrElementals = 0;
    bool DisplayAsOxideFlags = false;
    bool AtomicPercentFlags = false;
    bool DifferenceElementFlags = false;
    std::string DifferenceElements;
    bool StoichiometryElementFlags = false;
    std::string StoichiometryElements;
    float StoichiometryRatios = 0;
    bool RelativeElementFlags = false;
    std::string RelativeElements;
    std::string RelativeToElements;
    float RelativeRatios = 0;
    bool FormulaElementFlags = false;
    std::string FormulaElements;
    float FormulaRatios = 0;
    Int MineralFlags = 0;
    bool DetectionLimitsFlags = false;
    bool EDSWeightPercentsFlags = false;
    bool EDSWeightPercentsUseFlags = false;
    PerChannel<bool> EDSWeightPercentsElementFlag{};
    Grid2<float> WeightPercent;  // [channel, line], dimensioned by the loader
    Int FiducialSetNumbers = 0;
    std::string FidDescription;
    Array1<Array1<float, MAXAXES>, MAXFIDPOINTS> FidPositions{};  // [point][axis]

    // Per-line data.
    PerLine<Int> Number{};
    PerLine<Int> Status{};
    PerLine<float> OnBeamCount{};
    LineByChannel<float> OnBeamCountsArray{};
    PerLine<float> HiBeamCount{};
    // The absorbed current of each line and channel of a combined-conditions
    // sample, read under the channel's own conditions as OnBeamCountsArray is.
    LineByChannel<float> HiBeamCountsArray{};
    PerLine<double> DateTime{};
    Array1<Array1<float, MAXAXES>, MAXROW> StagePositions{};  // [line][axis]
    // The beam values above as the run file stores them, which a load
    // divides into currents in single precision: that division cannot
    // always be undone, so a rewrite of a current no edit changed writes
    // back the stored value itself (BeamReadingToStore).
    struct StoredBeamValues {
        PerLine<float> OnBeamCount{};
        PerLine<float> HiBeamCount{};
        LineByChannel<float> OnBeamCountsArray{};
        LineByChannel<float> HiBeamCountsArray{};
    };
    StoredBeamValues StoredBeam{};

    // Per-channel element and acquisition parameters.
    PerChannel<std::string> Symbol{};
    PerChannel<std::string> Xray{};
    PerChannel<Int> NumCat{};
    PerChannel<Int> NumOxd{};
    PerChannel<float> ElmPercent{};
    PerChannel<Int> ElmOffPeakCorrectionType{};
    PerChannel<Int> Motor{};
    PerChannel<Int> Order{};
    PerChannel<std::string> Crystal{};
    PerChannel<float> Crystal2d{};
    PerChannel<float> K{};
    PerChannel<float> OnPeak{};
    PerChannel<float> HiPeak{};
    PerChannel<float> LoPeak{};
    PerChannel<Int> StdAssign{};
    PerChannel<Int> StdAssignsFlag{};
    PerChannel<Int> BackgroundType{};
    PerChannel<Int> DisableQuantFlag{};
    PerChannel<Int> DisableAcqFlag{};
    PerChannel<float> BaseLine{};
    PerChannel<float> Window{};
    PerChannel<float> Gain{};
    PerChannel<float> Bias{};
    PerChannel<Int> InteDiffMode{};
    PerChannel<float> DeadTime{};
    PerChannel<std::string> DetectorSlitSize{};
    PerChannel<std::string> DetectorSlitPosition{};
    PerChannel<std::string> DetectorMode{};
    Array1<PerChannel<std::string>, MAXINTF> IntfElement{};  // [slot][channel]
    Array1<PerChannel<Int>, MAXINTF> IntfStd{};              // [slot][channel]
    PerChannel<Int> VolatileCorrectionUnks{};
    PerChannel<float> SpecifiedAreaPeakFactor{};
    PerChannel<float> LastCountFactor{};
    PerChannel<std::int32_t> LastMaxCount{};
    PerChannel<float> LastOnCountTime{};
    PerChannel<float> LastHiCountTime{};
    PerChannel<float> LastLoCountTime{};
    PerChannel<float> LastWaveCountTime{};
    PerChannel<float> LastPeakCountTime{};
    PerChannel<float> LastQuickCountTime{};

    // Per-line-per-channel counts.
    LineByChannel<float> UnknownCountFactor{};
    LineByChannel<std::int32_t> UnknownMaxCount{};
    ChannelByLine<float> OnCount{};
    ChannelByLine<float> HiCount{};
    ChannelByLine<float> LoCount{};
    ChannelByLine<float> OnCountTime{};
    ChannelByLine<float> HiCountTime{};
    ChannelByLine<float> LoCountTime{};

    // Counters and flags derived on load.
    Int AnalyzedChannelCount = 0;
    Int ChannelCount = 0;
    Int DataRows = 0;
    Int GoodDataRows = 0;
    bool AllMANFlag = false;
    bool AnyMANFlag = false;
    bool FixedChannelFlag = false;

    // Working values of the analysis and element data (not stored).
    Grid2<float> CorrectedCounts;   // [row 1..41, line 1..50]
    Grid2<float> BackgroundCounts;  // [row 1..41, line 1..50]
    // Set when the count rates have been corrected in place: a record is
    // corrected only once, and a caller that needs it again reloads it.
    bool CountsCorrectedFlag = false;
    PerChannel<float> PeakOffset{};
    PerChannel<float> EmissionEnergy{};
    Int OxygenChannel = 0;
    PerChannel<float> AtomicWeight{};
    PerChannel<Int> AtomicNumber{};
    PerChannel<Int> XrayLineNumber{};
    PerChannel<std::string> OxideLabel{};
    PerChannel<std::string> ElementLabel{};

    // Further per-channel fields.
    PerChannel<float> AtomicCharge{};
    Array1<PerChannel<Int>, MAXMAN> MANStdAssign{};  // [slot][channel]
    PerChannel<Int> MANLinearFitOrder{};
    PerChannel<Int> MANAbsCorFlag{};
    PerChannel<float> VolatileFitSlope{};
    PerChannel<float> VolatileFitDeviation{};
    PerChannel<float> BackgroundExponentialBase{};
    Array1<PerChannel<float>, 2> BackgroundSlopeCoefficients{};       // 1 high side, 2 low side
    Array1<PerChannel<float>, 3> BackgroundPolynomialCoefficients{};  // [coefficient][channel]

    // Beam deflection and integrated intensities.
    bool BeamDeflectionFlags = false;
    float Magnification = 0;
    Array1<float, MAXAXES> BeamCenter{};
    float BeamXSize = 0;
    float BeamYSize = 0;
    PerChannel<bool> IntegratedIntensitiesUseIntegratedFlag{};
    PerChannel<float> IntegratedIntensitiesInitialStepSize{};
    PerChannel<float> IntegratedIntensitiesMinimumStepSize{};
    bool IntegratedChannelsFlag = false;
    bool IntegratedIntensitiesUseFlags = false;
    Grid2<Int> InteIncrements;           // [channel, line]
    Grid3<float> IntePositions;          // [point, channel, line]
    Grid3<float> InteIntensities;        // [point, channel, line]
    Grid3<float> InteCountTimes;         // [point, channel, line]
    Grid2<float> InteOnCount;            // [channel, line]
};

// Resets the whole record: every field to its empty value, the beam size to
// "not set", every channel as InitElement leaves it.
void InitSample(SampleRecord& sample);

// Gives channel `chan` of `to` its conditions (take-off, kilovolts, beam
// current and size, column condition) from `from`: those of channel
// `fromChan` when `from` keeps conditions per channel and `fromChan` is 1 or
// more, else the sample's own.
void CopyChannelConditions(const SampleRecord& from, int fromChan, SampleRecord& to, int chan);

// Resets channel `chan` (1 to 40) of the record; the channel counts and the
// order of the other channels stay.
void InitElement(int chan, SampleRecord& sample);

// True when channel `chan` is not to be acquired. Any value other than 0 in
// its flag disables it, whichever version wrote it: the acquisition, the
// scans and the analysis all read the flag this one way.
inline bool AcquisitionDisabled(const SampleRecord& sample, int chan) { return sample.DisableAcqFlag[chan] != 0; }

}  // namespace tarvelin
