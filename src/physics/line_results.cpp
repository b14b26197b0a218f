/*
 * Keeps the per-line results of a calculation in step with the analysis record that holds the
 * totals of the current line. AnalyzeInitAnalysis clears both for a new sample,
 * AnalyzeStoreLineTotals saves the record's totals after a line is calculated, and
 * AnalyzeCalculateAverages finally writes the averages of the saved values back into the same
 * record fields. That order matters: a line not stored before the next one is calculated, or
 * before averaging, loses its totals. The remaining functions hand out factor arrays, standard
 * intensities and the tables as reported.
 */
#include "physics/line_results.h"

#include <cstring>
#include <type_traits>

#include "base/errors.h"
#include "base/progress.h"
#include "physics/conversions.h"
#include "physics/statistics.h"

namespace tarvelin {

namespace {

// The array of a factor kind, or none for a kind without one.
const ChannelByLine<float>* FactorArray(int kind, const AnalysisLineResults& r) {
    // Returns a pointer into the caller's results, not a copy, so it is valid only as long as they
    // are. Both factor-access functions choose their array here, and a new kind needs a case only
    // in this switch.
    switch (kind) {
    case AnalysisFactorKind::KRaw: return &r.AnalysisKRaw;
    case AnalysisFactorKind::KFactors: return &r.AnalysisKFactors;
    case AnalysisFactorKind::AtomicNumber: return &r.AnalysisAtomicNumberCorrections;
    case AnalysisFactorKind::Absorption: return &r.AnalysisAbsorptionCorrections;
    case AnalysisFactorKind::Fluorescence: return &r.AnalysisFluorescenceCorrections;
    case AnalysisFactorKind::ZAF: return &r.AnalysisZAFCorrections;
    default: return nullptr;
    }
}

// All bits zero is the float zero the results start from.
static_assert(std::is_trivially_copyable_v<ChannelByLine<float>>);

}  // namespace

// Run this before the first line of a sample. Besides the standard intensities, the marks for
// unselected lines and the convergence differences are also left as they are.
void AnalyzeInitAnalysis(AnalysisRecord& analysis, AnalysisLineResults& results) {
    RunTimeGuard("AnalyzeInitAnalysis", [&] {
        StatusFlags.AnalysisCancelFlag = false;
        analysis.ZAFIterations = 0;
        analysis.MANIterations = 0;

        // A per-line array added to the results must be listed here as well, or it carries the
        // previous sample's values into the next.
        auto& r = results;
        for (PerLine<float>* a :
             {&r.AnalysisLineZAFIterations, &r.AnalysisLineMANIterations, &r.AnalysisLineTotals,
              &r.AnalysisLineTotalOxygen, &r.AnalysisLineCalculatedOxygen, &r.AnalysisLineExcessOxygen,
              &r.AnalysisLineZbars, &r.AnalysisLineMeanAtomicWeights, &r.AnalysisLineOxygenFromHalogens,
              &r.AnalysisLineHalogenCorrectedOxygen, &r.AnalysisLineChargeBalances})
            a->fill(0);
        // The standard intensities stay: raw k-ratios are still formed from
        // them after the results are cleared. The matrix factors are cleared
        // with the rest, so a line the next sample does not calculate never
        // shows a factor of the sample before.
        for (ChannelByLine<float>* a :
             {&r.AnalysisKFactors, &r.AnalysisZAFCorrections, &r.AnalysisKRaw, &r.AnalysisBetas,
              &r.AnalysisPeakToBackground, &r.AnalysisInterfPercents, &r.AnalysisMANAbsPercents, &r.AnalysisAPFs,
              &r.AnalysisVolatilePercents, &r.AnalysisVolatileDeviations, &r.AnalysisAtomicNumberCorrections,
              &r.AnalysisAbsorptionCorrections, &r.AnalysisFluorescenceCorrections, &r.AnalysisCurveFit1,
              &r.AnalysisCurveFit2, &r.AnalysisCurveFit3, &r.AnalysisCurveDeviations})
            // The whole table at once: every sample of a batch clears them,
            // and a fill channel by channel cost several times as much.
            std::memset(static_cast<void*>(a), 0, sizeof *a);
        r.AnalysisLineNotConverged.fill(false);
        // Emptied with the rest, so a basis that is not reported for the new sample has no table
        // left from the old one.
        ClearReportedBasisTables(r);

        // The first index has one place more than MAXCHAN because these tables use rows 1 to 41
        // for 40 channels.
        analysis.LineWtPercents.Redim(MAXCHAN + 1, MAXROW);
        analysis.LineConvertedPercents.Redim(MAXCHAN + 1, MAXROW);
        analysis.TotalPercent = 0;
        analysis.MeanAtomicWeight = 0;
        analysis.Zbar = 0;
        analysis.CalculatedOxygen = 0;
        analysis.TotalOxygen = 0;
        analysis.ExcessOxygen = 0;
    });
}

// The pointer leads to the table inside `results`, so a report that writes through it changes what
// later readers get. A caller must test for nullptr, the answer for a mode without a kept table.
Grid2<float>* ReportedBasisTable(int mode, AnalysisLineResults& results) {
    switch (mode) {
    case ConvertMode::Oxide: return &results.ReportedOxidePercents;
    case ConvertMode::Atomic: return &results.ReportedAtomicPercents;
    case ConvertMode::Formula: return &results.ReportedFormulaAtoms;
    default: return nullptr;
    }
}

void ClearReportedBasisTables(AnalysisLineResults& results) {
    for (Grid2<float>* t : {&results.ReportedOxidePercents, &results.ReportedAtomicPercents,
                            &results.ReportedFormulaAtoms})
        t->Clear();
}

// The cast only lets this overload share the switch above: that function takes an address and
// writes nothing, and the pointer goes back out as const.
const Grid2<float>* ReportedBasisTable(int mode, const AnalysisLineResults& results) {
    return ReportedBasisTable(mode, const_cast<AnalysisLineResults&>(results));
}

// `line` is used directly as the index, so the caller must pass a valid data line. The record's
// fields are overwritten by the next line, and this copy is what the averages are later formed
// from.
void AnalyzeStoreLineTotals(int line, const AnalysisRecord& a, AnalysisLineResults& r) {
    r.AnalysisLineZAFIterations[line] = a.ZAFIterations;
    r.AnalysisLineMANIterations[line] = a.MANIterations;
    r.AnalysisLineTotals[line] = a.TotalPercent;
    r.AnalysisLineTotalOxygen[line] = a.TotalOxygen;
    r.AnalysisLineCalculatedOxygen[line] = a.CalculatedOxygen;
    r.AnalysisLineExcessOxygen[line] = a.ExcessOxygen;
    r.AnalysisLineZbars[line] = a.Zbar;
    r.AnalysisLineMeanAtomicWeights[line] = a.MeanAtomicWeight;
    r.AnalysisLineOxygenFromHalogens[line] = a.OxygenFromHalogens;
    r.AnalysisLineHalogenCorrectedOxygen[line] = a.HalogenCorrectedOxygen;
    r.AnalysisLineChargeBalances[line] = a.ChargeBalance;
}

// Replaces the last line's totals in the record with averages over the sample's lines. The
// iteration counts are averaged too and can become fractions: lines that took 3 and 4 passes give
// 3.5.
void AnalyzeCalculateAverages(AnalysisRecord& analysis, const SampleRecord& sample,
                              const AnalysisLineResults& results) {
    RunTimeGuard("AnalyzeCalculateAverages", [&] {
        const auto& r = results;
        // Each pair ties a record field to the array AnalyzeStoreLineTotals filled from it. A
        // total added there needs a pair here, or the record keeps the value of the last line
        // calculated.
        const std::pair<float*, const PerLine<float>*> averages[] = {
            {&analysis.TotalPercent, &r.AnalysisLineTotals},
            {&analysis.TotalOxygen, &r.AnalysisLineTotalOxygen},
            {&analysis.CalculatedOxygen, &r.AnalysisLineCalculatedOxygen},
            {&analysis.ExcessOxygen, &r.AnalysisLineExcessOxygen},
            {&analysis.ZAFIterations, &r.AnalysisLineZAFIterations},
            {&analysis.MANIterations, &r.AnalysisLineMANIterations},
            {&analysis.Zbar, &r.AnalysisLineZbars},
            {&analysis.MeanAtomicWeight, &r.AnalysisLineMeanAtomicWeights},
            {&analysis.OxygenFromHalogens, &r.AnalysisLineOxygenFromHalogens},
            {&analysis.HalogenCorrectedOxygen, &r.AnalysisLineHalogenCorrectedOxygen},
            {&analysis.ChargeBalance, &r.AnalysisLineChargeBalances},
        };
        // One record serves all the pairs, so its result is copied out before the next call reuses
        // it.
        AverageRecord average;
        for (const auto& [target, values] : averages) {
            MathAverage(average, *values, sample.DataRows, sample);
            *target = average.Averages[1];
        }
    });
}

// Only the channels and lines in use are written; the other cells of `values` keep what the caller
// had in them. With an unknown kind the whole table stays as it was, so a caller that needs zeros
// must clear it first.
void AnalyzeReturnAnalysisFactors(int kind, ChannelByLine<float>& values, const SampleRecord& sample,
                                  const AnalysisLineResults& results) {
    RunTimeGuard("AnalyzeReturnAnalysisFactors", [&] {
        const ChannelByLine<float>* source = FactorArray(kind, results);
        if (!source) return;
        for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan)
            for (int line = 1; line <= sample.DataRows; ++line) values[chan][line] = (*source)[chan][line];
    });
}

// Reads a single cell without copying a table. The sample is not consulted, so a channel or line
// the sample does not use gives whatever the results hold there, which is zero after a clear for
// most kinds of use.
void AnalyzeReturnAnalysisFactors2(int kind, float& value, int chan, int line, const SampleRecord& /*sample*/,
                                   const AnalysisLineResults& results) {
    RunTimeGuard("AnalyzeReturnAnalysisFactors2", [&] {
        if (const ChannelByLine<float>* source = FactorArray(kind, results)) value = (*source)[chan][line];
    });
}

// Copies whole tables, including the channels and lines the sample does not use. The first two are
// zero after AnalyzeInitAnalysis until they are calculated again, while the standard intensities
// still hold their earlier values.
void AnalyzeGetCorrectionFactorsError(ChannelByLine<float>& totalFactors, ChannelByLine<float>& betas,
                                      ChannelByLine<float>& stdCounts, const AnalysisLineResults& results) {
    totalFactors = results.AnalysisZAFCorrections;
    betas = results.AnalysisBetas;
    stdCounts = results.AnalysisStdCounts;
}

// Takes one line across the table and covers every channel up to MAXCHAN, not just the analysed
// ones, so the caller needs no sample.
void AnalyzeGetStdCts(int line, PerChannel<float>& values, const AnalysisLineResults& results) {
    RunTimeGuard("AnalyzeGetStdCts", [&] {
        for (int chan = 1; chan <= MAXCHAN; ++chan) values[chan] = results.AnalysisStdCounts[chan][line];
    });
}

}  // namespace tarvelin
