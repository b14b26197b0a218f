#pragma once
// The per-line results of the sample calculated last, held beside its
// analysis record so that each owner of a calculation (the Analyze window,
// the automatic analysis after an acquisition) keeps its own. The outer
// iteration fills them line by line; the averages, grids, statistics,
// reports, exports and plots read them.

#include "base/analysis_record.h"
#include "base/sample_record.h"

namespace tarvelin {

struct AnalysisLineResults {
    // Per channel and line [channel][line].
    ChannelByLine<float> AnalysisKRaw{};                      // corrected intensity / standard intensity
    ChannelByLine<float> AnalysisKFactors{};                  // the unknown's k-ratio used by the matrix correction
    ChannelByLine<float> AnalysisZAFCorrections{};            // total matrix factor
    ChannelByLine<float> AnalysisBetas{};                     // alpha-factor beta
    ChannelByLine<float> AnalysisAtomicNumberCorrections{};
    ChannelByLine<float> AnalysisAbsorptionCorrections{};
    ChannelByLine<float> AnalysisFluorescenceCorrections{};
    ChannelByLine<float> AnalysisPeakToBackground{};          // (net + background) / background; 0 without background
    // Drift-interpolated intensity of each channel's assigned standard at the
    // time of each line; kept when the results are cleared for a new sample,
    // so raw k-ratios can still be formed from them.
    ChannelByLine<float> AnalysisStdCounts{};
    ChannelByLine<float> AnalysisVolatilePercents{};          // volatile correction, percent
    ChannelByLine<float> AnalysisVolatileDeviations{};        // its relative deviation
    ChannelByLine<float> AnalysisMANAbsPercents{};            // change of the MAN background by its absorption correction, percent
    ChannelByLine<float> AnalysisInterfPercents{};            // change of the intensity by the interference correction, percent
    ChannelByLine<float> AnalysisAPFs{};                      // area-peak factor applied
    // The calibration curve of each channel on each line: weight percent =
    // fit1 + fit2 x I + fit3 x I^2, and its mean relative deviation in percent.
    ChannelByLine<float> AnalysisCurveFit1{};
    ChannelByLine<float> AnalysisCurveFit2{};
    ChannelByLine<float> AnalysisCurveFit3{};
    ChannelByLine<float> AnalysisCurveDeviations{};

    // Per line, copied from the analysis record's totals of the same names.
    PerLine<float> AnalysisLineZAFIterations{};
    PerLine<float> AnalysisLineMANIterations{};
    PerLine<float> AnalysisLineTotals{};
    PerLine<float> AnalysisLineTotalOxygen{};
    PerLine<float> AnalysisLineCalculatedOxygen{};
    PerLine<float> AnalysisLineExcessOxygen{};
    PerLine<float> AnalysisLineZbars{};
    PerLine<float> AnalysisLineMeanAtomicWeights{};
    PerLine<float> AnalysisLineOxygenFromHalogens{};
    PerLine<float> AnalysisLineHalogenCorrectedOxygen{};
    PerLine<float> AnalysisLineChargeBalances{};
    // A line whose corrections did not settle within the pass limit, or whose
    // MAN background could not be formed: its composition is the last pass's
    // and the grids and printouts mark it. It still counts in the averages;
    // the operator leaves it out by deleting the line.
    PerLine<bool> AnalysisLineNotConverged{};
    // A good line that an analysis of selected lines left out: shown apart
    // from a deleted line. Set with the selection, cleared when the sample
    // is loaded again.
    PerLine<bool> AnalysisLineUnselected{};

    // Per channel: the changes of the last pass of the iteration.
    PerChannel<float> AnalysisConvergenceDifferences{};

    // The oxide, atomic and formula tables of every line [row 1..41, line
    // 1..50] as the sample's report printed them. The mineral and detection
    // limit tables computed after them reuse AnalysisRecord's
    // LineConvertedPercents, so whatever hands on a reported result (the
    // spreadsheet link) reads it from here. Empty until that basis is
    // reported for the sample.
    Grid2<float> ReportedOxidePercents, ReportedAtomicPercents, ReportedFormulaAtoms;
};

// The reported table of a basis (ConvertMode Oxide, Atomic or Formula);
// nullptr for any other mode. Mutable for the report that fills it.
Grid2<float>* ReportedBasisTable(int mode, AnalysisLineResults& results);
const Grid2<float>* ReportedBasisTable(int mode, const AnalysisLineResults& results);
// Empties the tables as printed, so that no sample's results are handed on
// as another's.
void ClearReportedBasisTables(AnalysisLineResults& results);

// The kinds of factor the factor-access procedures copy.
namespace AnalysisFactorKind {
inline constexpr int KRaw = 1;
inline constexpr int KFactors = 2;
inline constexpr int AtomicNumber = 3;
inline constexpr int Absorption = 4;
inline constexpr int Fluorescence = 5;
inline constexpr int ZAF = 6;
}  // namespace AnalysisFactorKind

// Clears the results of the sample before for a new one, and a Cancel of
// the analysis status window left from it; the standard intensities stay.
void AnalyzeInitAnalysis(AnalysisRecord& analysis, AnalysisLineResults& results);

// Copies the totals of the line just calculated (and its iteration counts)
// from the analysis record into the per-line arrays of line `line`.
void AnalyzeStoreLineTotals(int line, const AnalysisRecord& analysis, AnalysisLineResults& results);

// Averages the per-line totals over the good lines into the analysis record.
void AnalyzeCalculateAverages(AnalysisRecord& analysis, const SampleRecord& sample,
                              const AnalysisLineResults& results);

// Copies one kind of factor (AnalysisFactorKind) for every analysed channel
// and data line of the sample; any other kind copies nothing.
void AnalyzeReturnAnalysisFactors(int kind, ChannelByLine<float>& values, const SampleRecord& sample,
                                  const AnalysisLineResults& results);

// One value of one kind for one channel and line; any other kind leaves
// `value` as it is.
void AnalyzeReturnAnalysisFactors2(int kind, float& value, int chan, int line, const SampleRecord& sample,
                                   const AnalysisLineResults& results);

// The total factors, betas and standard intensities of all 40 channels and
// 50 lines.
void AnalyzeGetCorrectionFactorsError(ChannelByLine<float>& totalFactors, ChannelByLine<float>& betas,
                                      ChannelByLine<float>& stdCounts, const AnalysisLineResults& results);

// The standard intensities of every channel for one line (1 to 50).
void AnalyzeGetStdCts(int line, PerChannel<float>& values, const AnalysisLineResults& results);

}  // namespace tarvelin
