/*
 * Quantifies a sample by calibration curves: for each analysed channel a second-order polynomial
 * of the standards' percents against their intensities is fitted, then evaluated at the sample's
 * counts. SampleCurve drives the work. It loads the standards' compositions, rebuilds the arrays
 * of standard counts when their inputs call for it, then takes the data lines one by one through
 * drift, fit and weights, and averages at the end. The stages pass their results on through the
 * AnalysisContext, so their order matters: drift reads the count arrays, and the fit reads the
 * drift-corrected intensities and the standards' percents.
 */
#include "analysis/calibration_curve.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/count_corrections.h"
#include "analysis/drift_interpolation.h"
#include "analysis/standard_kfactors.h"
#include "analysis/standard_preparation.h"
#include "analysis/weight_iteration.h"
#include "base/channel_search.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/held_refusals.h"
#include "base/least_squares.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/sample_conditions.h"
#include "base/search.h"
#include "base/text.h"
#include "base/waits.h"
#include "database/sample_rows.h"
#include "database/standards.h"
#include "physics/conversions.h"
#include "physics/element_checks.h"
#include "physics/statistics.h"
#include "physics/zaf_record.h"
#include "physics/zaf_setup.h"

namespace tarvelin {

namespace {

constexpr std::string_view kCalibrationCurveCrLf = "\r\n";

using SetCounts = Array1<Array1<std::int16_t, MAXSTD>, MAXCHAN>;

// Called between pieces of work: it shows the caption, lets waiting events run and throws Abort if
// the operator has cancelled. A long step without this call cannot be stopped midway.
void CalibrationCurveYield(std::string_view caption) {
    StatusFormLabel(ProgressWindow::AnalysisStatus, caption);
    MiscDoEvents(1);
    if (StatusFormCancelled(ProgressWindow::AnalysisStatus)) throw Abort{};
}

// The place of a standard in the run's list, which is the standard index of the curve arrays;
// callers treat 0 as not in the list.
int CalibrationCurveStandardPosition(int number) {
    const auto& list = RunStandardList;
    return IPOS2(list.NumberOfStandards, static_cast<std::int16_t>(number), list.StandardNumbers);
}

// Searches all the sample's channels, specified ones included. Callers take only a result above 0
// as found.
int ChannelOf(std::string_view symbol, const SampleRecord& s) {
    return IPOS1(s.ChannelCount, symbol, Span1<const std::string>(s.Symbol));
}

std::string CalibrationCurveCell(float v, std::string_view pattern) {
    return FormatText(FormatNumber(v, pattern), FmtA8);
}

// A row of one value per analysed channel after `label`.
template <class Value>
void CalibrationCurveLogRow(std::string label, int channels, std::string_view pattern, Value value) {
    for (int c = 1; c <= channels; ++c) label += CalibrationCurveCell(value(c), pattern);
    IOWriteLog(label);
}

std::string StandardLabel(int s) {
    return FormatText(Str(static_cast<int>(RunStandardList.StandardNumbers[s])), FmtA5);
}

// Which run standards hold each channel's element, from the standards
// database: a standard's percent is a measured number, never a marker.
void FindStandardElements(CurveStandardArrays& curve, const SampleRecord& sample) {
    auto composition = std::make_unique<SampleRecord>();
    // The marks of the sample analysed before are wiped first, since the loop below covers only
    // this run's standards and this sample's channels.
    for (auto& row : curve.CurveStandardHasElement) row.fill(false);
    for (int s = 1; s <= RunStandardList.NumberOfStandards; ++s) {
        StandardGetMDBStandard(RunStandardList.StandardNumbers[s], *composition);
        // The symbol's presence decides, not its percent: a standard that lists the element at 0
        // still counts as holding it.
        for (int c = 1; c <= sample.AnalyzedChannelCount; ++c)
            curve.CurveStandardHasElement[c][s] = ChannelOf(sample.Symbol[c], *composition) > 0;
    }
}

// Averages the counts of the run's standard samples and files them by channel, standard and set
// number. Off-peak and MAN channels go to separate arrays with separate set numbers, and a count
// and its time share the same three indices.
void CalibrationCurveGetStandards(CurveStandardArrays& curve, const SampleRecord& sample, SampleRecord& standard) {
    constexpr std::string_view title = "CurveGetStandards";
    if (Flags.DebugMode) {
        IOWriteLog("");
        IOWriteLog("Entering CurveGetStandards...");
    }
    curve.Clear();
    SetCounts offPeakSets{}, manSets{};
    const auto& ix = SampleIndex;
    for (int row = 1; row <= ix.NumberOfSamples; ++row) {
        // Type 1 marks a standard; other samples give no points for the curve.
        if (ix.SampleTypes[row] != 1) continue;
        CalibrationCurveYield("Loading Count Data for " + SampleGetString(static_cast<std::int16_t>(row)));
        if (!UpdateLoadStandardRow(row, 0, sample, standard)) continue;
        // Both conditions must match exactly: for a sample at 15 kilovolts a standard measured at
        // 20 is passed over, as its intensities belong to another curve.
        if (standard.TakeOffs != sample.TakeOffs || standard.KiloVolts != sample.KiloVolts) continue;
        CheckBeamsNormalisedAlike(title, standard);
        // These two are noted below for the channels the standard contributes to; SampleCurve
        // later checks the sample's own beam normalisation against them.
        const bool setBeams = DataCorrectDataUsesSetBeams(standard);
        const bool readBeams = SampleBeamsRead(standard).Read;
        CountAverageRecord counts;
        MathCountAverage(counts, standard);
        const int number = standard.Numbers;
        const int p = CalibrationCurveStandardPosition(number);
        for (int c = 1; c <= sample.AnalyzedChannelCount; ++c) {
            // The standard may hold the channel in another place: `c` indexes the curve arrays and
            // `m` the standard's own averages.
            const int m = IPOS5(false, c, sample, standard);
            if (m == 0 || p == 0) continue;
            // The sample's background type decides, not the standard's; CurveCalculateDrift picks
            // its arrays by the same field, so the two must agree.
            const bool offPeak = sample.BackgroundType[c] == 0;
            std::int16_t& sets = offPeak ? offPeakSets[c][p] : manSets[c][p];
            // Tested before the count goes up, so the set number stays within 1..MAXSET and the
            // writes below stay inside the arrays.
            if (sets > MAXSET - 1)
                Fail(title, "Too many standard data sets for standard number " + Str(number) + ". " +
                                "Delete some standard sets for this standard number and try again.");
            // Sets are numbered from 1 in the order of the run's rows: the third usable sample of
            // a standard becomes its set 3.
            ++sets;
            if (setBeams) curve.CurveSetBeams[c] = true;
            if (readBeams) curve.CurveReadBeams[c] = true;
            (offPeak ? curve.CurveOffPeakCounts : curve.CurveMANCounts)(c, p, sets) = counts.Averages[m];
            (offPeak ? curve.CurveOffPeakTimes : curve.CurveMANTimes)(c, p, sets) = counts.AverageDateTime;
        }
    }
    IOWriteLog("Calibration curve correction arrays updated");

    if (!Flags.DebugMode) return;
    const int channels = sample.AnalyzedChannelCount;
    for (int s = 1; s <= RunStandardList.NumberOfStandards; ++s) {
        IOWriteLog(std::string(kCalibrationCurveCrLf) + "Standard curve drift array set numbers:");
        CalibrationCurveLogRow(StandardLabel(s), channels, "#######0",
                               [&](int c) { return static_cast<float>(offPeakSets[c][s]); });
        IOWriteLog("Standard Drift Arrays Counts:");
        for (int k = 1; k <= CurveGetMaxSets(offPeakSets); ++k)
            CalibrationCurveLogRow("", channels, Fmt8d1, [&](int c) { return curve.CurveOffPeakCounts(c, s, k); });
        IOWriteLog("Standard Drift Arrays Times:");
        for (int k = 1; k <= CurveGetMaxSets(offPeakSets); ++k) {
            std::string row;
            for (int c = 1; c <= channels; ++c) row += MiscAutoFormat(static_cast<float>(curve.CurveOffPeakTimes(c, s, k)));
            IOWriteLog(row);
        }
    }
}

// Builds the points of one channel at a time, intensity as x and percent as y, and leaves three
// coefficients and a deviation per channel. One channel short of points refuses the whole fit.
void CalculateFit(const CurveIntensities& intensities, CurveCoefficients& coefficients, PerChannel<float>& deviations,
                  const AnalysisRecord& a, const CurveStandardArrays& curve, const SampleRecord& sample) {
    constexpr std::string_view title = "CurveCalculateFit";
    if (Flags.DebugMode) {
        IOWriteLog("");
        IOWriteLog("Entering CurveCalculateFit...");
    }
    for (int c = 1; c <= sample.AnalyzedChannelCount; ++c) {
        // Every standard of the run may hold the element, and the origin may
        // come on top: up to 49 points.
        std::vector<float> x, y;
        for (int s = 1; s <= RunStandardList.NumberOfStandards; ++s) {
            // An intensity of exactly 0 is read as no measurement. Fitted as a point, it would
            // pair the standard's percent with no counts and bend the curve.
            if (!curve.CurveStandardHasElement[c][s] || intensities[c][s] == 0) continue;
            x.push_back(intensities[c][s]);
            y.push_back(a.StdPercents[s][c]);
        }
        // Only channels of background type 0 get the origin as a point, and only when the option
        // is on.
        if (RunOptions.UseZeroPointCalibrationCurveFlag && sample.BackgroundType[c] == 0) {
            x.push_back(0);
            y.push_back(0);
        }
        const int n = static_cast<int>(x.size());
        const std::string& symbol = sample.Symbol[c];
        if (Flags.DebugMode) {
            IOWriteLog("Channel " + Str(c) + " for " + symbol + ", npts " + Str(n));
            std::string xs, ys;
            for (int k = 0; k < n; ++k) {
                xs += CalibrationCurveCell(x[static_cast<std::size_t>(k)], Fmt8d1);
                ys += CalibrationCurveCell(y[static_cast<std::size_t>(k)], Fmt8d3);
            }
            IOWriteLog(xs);
            IOWriteLog(ys);
        }
        const std::string noData = "No valid standard intensity data to fit for " + symbol + " on channel " + Str(c) +
                                   ". " + "Acquire additional standards that contain " + symbol +
                                   " in order to use the calibration curve correction.";
        if (n == 0) Fail(title, noData);
        // The origin counts as a point here: one standard together with the origin makes n = 2 and
        // goes on to the fit.
        if (n == 1) Fail(title, "Only one standard for " + symbol + " on channel " + Str(c) + ". " + noData);

        Array1<float, MAXLEASTTERMS> fit{};
        // Order 2 gives percent = fit[1] + fit[2] * x + fit[3] * x * x, the form
        // WeightCalculateCurve evaluates.
        std::int16_t order = 2;
        LeastSquares(order, n, Span1<const float>(x), Span1<const float>(y), fit);
        float deviation = 0;
        LeastDeviation(deviation, n, Span1<const float>(x), Span1<const float>(y), fit);
        for (int k = 1; k <= 3; ++k) coefficients[c][k] = fit[k];
        deviations[c] = deviation;
    }
}

// The oxygen an element brings in its oxide is the oxide weight less the element's: 46.74 of Si
// with 1 cation and 2 oxygens makes about 100 of SiO2, so about 53.3 of oxygen.
float OxideOxygen(int ch, const AnalysisRecord& a, const SampleRecord& s) {
    return ConvertElmToOxd(a.WtPercents[ch], s.Symbol[ch], s.NumCat[ch], s.NumOxd[ch]) - a.WtPercents[ch];
}

float CurveAtomicWeight(int ch, const SampleRecord& s) {
    // Written as a negated comparison so that a NaN is refused along with 0 and negative weights,
    // before it can spread through the composition.
    if (!(s.AtomicWeight[ch] > 0)) ThrowRunTimeError(kDivisionByZero);
    return s.AtomicWeight[ch];
}

// Composes one data line in a.WtPercents: specified weights, the curves, then oxygen, the element
// by stoichiometry to oxygen, the element relative to another and the element by difference. The
// order is part of the method, since each of these takes up the weights and the oxygen sum reached
// before it.
void WeightCalculateCurve(const CurveCoefficients& coefficients, const PerChannel<float>& deviations, int line,
                          AnalysisContext& context, SampleRecord& s, const SampleRecord& standard) {
    AnalysisRecord& a = context.Analysis;
    AnalysisLineResults& r = context.LineResults;
    const int analysed = s.AnalyzedChannelCount;
    if (Flags.DebugMode) {
        IOWriteLog("");
        IOWriteLog("Sample line number: " + Str(static_cast<int>(s.Number[line])));
        IOWriteLog("Elements:");
        std::string symbols;
        for (int c = 1; c <= analysed; ++c) symbols += FormatText(s.Symbol[c], FmtA8);
        IOWriteLog(symbols);
        for (int k = 1; k <= 3; ++k) {
            IOWriteLog("Calibration curve coefficients " + Str(k) + ":");
            CalibrationCurveLogRow("", analysed, Fmt8d4, [&](int c) { return coefficients[c][k]; });
        }
    }

    // Has to come first: the oxygen sum and the difference below run over all channels, specified
    // ones included. The oxygen it returns is put in place further down.
    const float specifiedOxygen = AnalyzeSpecifiedWeights(line, a, s, standard);
    for (int c = 1; c <= analysed; ++c)
        if (s.DisableQuantFlag[c] == 1) {
            // The zeros are written into the caller's sample, so the counts of this line stay zero
            // for whatever uses the record afterwards.
            s.CorrectedCounts(c, line) = 0;
            s.BackgroundCounts(c, line) = 0;
        }
    if (Flags.DebugMode) {
        std::string symbols, flags;
        for (int c = 1; c <= s.ChannelCount; ++c) symbols += FormatText(s.Symbol[c], FmtA8);
        for (int c = 1; c <= analysed; ++c) flags += MiscAutoFormatI(s.DisableQuantFlag[c]);
        IOWriteLog("Elements:" + std::string(kCalibrationCurveCrLf) + symbols);
        IOWriteLog("Disabled Quant Flag (zeroed intensity if set):" + std::string(kCalibrationCurveCrLf) + flags);
        IOWriteLog("Unknown counts:");
        CalibrationCurveLogRow("", analysed, Fmt8d1, [&](int c) { return s.CorrectedCounts(c, line); });
        IOWriteLog("Specified weights:");
        CalibrationCurveLogRow("", s.ChannelCount, Fmt8d3, [&](int c) { return a.WtPercents[c]; });
    }

    for (int c = 1; c <= analysed; ++c) {
        const double i = s.CorrectedCounts(c, line);
        // Worked in double, as the square of a large count takes more digits than a single holds.
        // Coefficients 0.5, 0.02 and 0.00001 at 1000 counts give 0.5 + 20 + 10 = 30.5.
        const double w = coefficients[c][1] + coefficients[c][2] * i + coefficients[c][3] * i * i;
        // Stops an infinite or NaN weight here, where it arises, before it reaches the oxygen sum
        // and the totals.
        if (!std::isfinite(w)) ThrowRunTimeError(kOverflow);
        a.WtPercents[c] = static_cast<float>(w);
    }
    if (Flags.DebugMode) {
        IOWriteLog("Calculated weights:");
        CalibrationCurveLogRow("", s.ChannelCount, Fmt8d3, [&](int c) { return a.WtPercents[c]; });
    }

    const bool oxide = s.OxideOrElementals == 1;
    const int o = s.OxygenChannel;
    const float oxygenWeight = Tables.ElementAtomicWeights[8];
    // Holds the calculated oxygen apart from the oxygen channel's weight; without an oxide basis
    // it stays 0 throughout.
    double oxygen = 0;
    if (oxide) {
        // The oxygen channel keeps just the specified oxygen. A weight left there from its own
        // curve would be counted on top of the calculated oxygen.
        if (o > 0) a.WtPercents[o] = specifiedOxygen;
        for (int c = 1; c <= s.ChannelCount; ++c)
            if (c != o) oxygen += OxideOxygen(c, a, s);
        // The oxygen equivalent of the halogens is taken off, because the loop above reckoned the
        // elements as full oxides.
        if (RunOptions.UseOxygenFromHalogensCorrection)
            oxygen -= ConvertHalogensToOxygen(s.ChannelCount, Span1<const std::string>(s.Symbol),
                                              Span1<const float>(a.WtPercents));
    }
    if (s.StoichiometryElementFlags && oxide)
        if (const int c = ChannelOf(s.StoichiometryElements, s); c > 0) {
            // Oxygen in moles times the ratio times the atomic weight: 32 of oxygen, a ratio of
            // 0.5 and carbon at 12.011 give about 12. The oxygen used is the sum before this
            // element's own share, which the next line adds.
            a.WtPercents[c] = static_cast<float>(oxygen / oxygenWeight * s.StoichiometryRatios * CurveAtomicWeight(c, s));
            oxygen += OxideOxygen(c, a, s);
        }
    // The ratio is by atoms, not weight: 28 of an element of atomic weight 28 is one mole, so a
    // ratio of 2 to an element of 24 gives 48. Coming after the stoichiometry step, it can refer
    // to the element set there.
    if (s.RelativeElementFlags) {
        const int c = ChannelOf(s.RelativeElements, s), to = ChannelOf(s.RelativeToElements, s);
        if (c > 0 && to > 0) {
            a.WtPercents[c] = a.WtPercents[to] / CurveAtomicWeight(to, s) * s.RelativeRatios * CurveAtomicWeight(c, s);
            if (oxide) oxygen += OxideOxygen(c, a, s);
        }
    }
    if (s.DifferenceElementFlags)
        if (const int c = ChannelOf(s.DifferenceElements, s); c > 0) {
            // Zeroed so that its own earlier weight, from a curve or a specified value, does not
            // enter the sum it is to complete.
            a.WtPercents[c] = 0;
            double sum = oxygen;
            for (int k = 1; k <= s.ChannelCount; ++k) sum += a.WtPercents[k];
            // Weights adding up to 95 with their oxygen leave 5. A sum above 100 gives a negative
            // weight, which is kept.
            const auto difference = static_cast<float>(100 - sum);
            if (oxide) {
                // On an oxide basis the difference is oxide weight: 5 of SiO2 becomes about 2.34
                // of Si and 2.66 of oxygen, which together still close the total at 100.
                a.WtPercents[c] = ConvertOxdToElm(difference, s.Symbol[c], s.NumCat[c], s.NumOxd[c]);
                oxygen += OxideOxygen(c, a, s);
            } else {
                a.WtPercents[c] = difference;
            }
        }
    // Checked while still a double, before the oxygen is narrowed to a single and handed on.
    if (!std::isfinite(oxygen)) ThrowRunTimeError(kOverflow);
    ZAFCalZbar(static_cast<float>(oxygen), a, s);
    if (Flags.DebugMode) {
        IOWriteLog("ZAFCal weights:");
        CalibrationCurveLogRow("", s.ChannelCount, Fmt8d3, [&](int c) { return a.WtPercents[c]; });
    }

    // Runs over the specified channels as well, so that a line's results are filled for the whole
    // sample.
    for (int c = 1; c <= s.ChannelCount; ++c) {
        a.LineWtPercents(c, line) = a.WtPercents[c];
        r.AnalysisCurveFit1[c][line] = coefficients[c][1];
        r.AnalysisCurveFit2[c][line] = coefficients[c][2];
        r.AnalysisCurveFit3[c][line] = coefficients[c][3];
        r.AnalysisCurveDeviations[c][line] = deviations[c];
        const float background = s.BackgroundCounts(c, line);
        // Adding the background back gives the peak counts: 900 net over 100 makes 1000 / 100 =
        // 10. A background of 0 is stored as 0 instead of being divided by.
        r.AnalysisPeakToBackground[c][line] =
            background != 0 ? (s.CorrectedCounts(c, line) + background) / background : 0.0f;
        // A curve compares with no single standard and applies no matrix correction, so the
        // standard counts are 0 and the factors a neutral 1.
        r.AnalysisStdCounts[c][line] = 0;
        r.AnalysisKRaw[c][line] = 1;
        r.AnalysisKFactors[c][line] = 1;
        r.AnalysisZAFCorrections[c][line] = 1;
        r.AnalysisBetas[c][line] = 1;
    }
    // The place after the last channel holds the line's total.
    a.LineWtPercents(s.ChannelCount + 1, line) = a.TotalPercent;
    AnalyzeStoreLineTotals(line, a, r);
    // No iteration makes a curve's composition.
    r.AnalysisLineZAFIterations[line] = 0;
    r.AnalysisLineMANIterations[line] = 0;
}

// Readies the standards once, then treats each data line separately. `standard` is a work record
// here: loading the arrays overwrites it, and it is set afresh before the lines are calculated.
void SampleCurve(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard) {
    AnalysisRecord& a = context.Analysis;
    AnalyzeInitAnalysis(a, context.LineResults);
    const auto& list = RunStandardList;
    for (int k = 1; k <= list.NumberOfStandards; ++k) {
        UpdateCalculate(k, list.StandardNumbers[k], a, sample, standard);
        CalibrationCurveYield("Loading all standard compositional data...");
    }
    // Done for every sample, even when the count arrays are kept, because the marks follow the
    // sample's own channel order.
    FindStandardElements(context.Curve, sample);

    // Holds the inputs only when the arrays have to be built; otherwise those left from an earlier
    // sample are used again.
    if (std::optional<StandardArrayInputs> inputs = StandardArraysToBuild(context, sample)) {
        a.ReloadFlag = true;
        CalibrationCurveYield("Loading Standard Calibration Curve Correction Arrays...");
        CurveGetStandards(context.Curve, sample, standard);
        a.ReloadFlag = false;
        // Recorded after the build has finished: a cancel or a refusal during it leaves the old
        // record, so half-filled arrays are not noted as built from these inputs.
        context.Setup.BuiltFrom = std::move(inputs);
    }
    CheckBeamsNormalisedAlike("AnalyzeSampleCurve", sample, context.Curve.CurveSetBeams, context.Curve.CurveReadBeams);
    TypeSetBeamsStandIn(sample, {});
    ElementGetData(sample);
    // A standard analysed as a sample takes its composition from the standards database; another
    // sample stands as its own. The record is handed to AnalyzeSpecifiedWeights with each line.
    if (sample.Types == 1) {
        CalibrationCurveYield("Loading Standard Specified Elements...");
        UpdateStdElements(a, sample, standard);
        CurveGetStdPercents(a, sample);
        StandardGetMDBStandard(sample.Numbers, standard);
    } else {
        standard = sample;
    }
    // Must precede the lines, whose oxygen sum leaves out sample.OxygenChannel.
    ZAFGetOxygenChannel(sample);

    auto intensities = std::make_unique<CurveIntensities>();
    CurveCoefficients coefficients{};
    PerChannel<float> deviations{};
    for (int line = 1; line <= sample.DataRows; ++line) {
        // Lines of status 0 get no calculation, and their results stay as AnalyzeInitAnalysis left
        // them.
        if (sample.Status[line] == 0) continue;
        CalibrationCurveYield("Calculating Line " + Str(static_cast<int>(sample.Number[line])) + " (" + Str(line) +
                              " of " + Str(static_cast<int>(sample.DataRows)) + ")");
        InitLine(a);
        // The standards' intensities are taken for the time of this very line, so the curve
        // differs from line to line and has to be fitted again for each.
        CurveCalculateDrift(*intensities, line, context.Curve, sample);
        CurveCalculateFit(*intensities, coefficients, deviations, a, context.Curve, sample);
        AnalyzeWeightCalculateCurve(coefficients, deviations, line, context, sample, standard);
    }
    // The label is set directly instead of by CalibrationCurveYield: once the lines are done, a
    // cancel is no longer acted on here.
    StatusFormLabel(ProgressWindow::AnalysisStatus, "Calculating Averages...");
    MiscDoEvents(1);
    AnalyzeCalculateAverages(a, sample, context.LineResults);
}

}  // namespace

// The status window is hidden here only on a failure, and not while refusals are being held; after
// a success it is left open.
void AnalyzeSampleCurve(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard) {
    try {
        SampleCurve(context, sample, standard);
    } catch (const std::exception& e) {
        // As AnalyzeSample: a walk holding the box keeps its status window.
        if (!RefusalsHeld::Current()) StatusFormHide(ProgressWindow::AnalysisStatus);
        FailOn("AnalyzeSampleCurve", e);
    }
}

void CurveGetStandards(CurveStandardArrays& curve, const SampleRecord& sample, SampleRecord& standard) {
    RunTimeGuard("CurveGetStandards", [&] { CalibrationCurveGetStandards(curve, sample, standard); });
}

// Looks over the full array and not just the channels in use, so the counts must start at zero.
// With no sets it returns 0, and the printing loops do not run.
int CurveGetMaxSets(const SetCounts& setCounts) {
    int most = 0;
    for (int c = 1; c <= MAXCHAN; ++c)
        for (int s = 1; s <= MAXSTD; ++s) most = std::max<int>(most, setCounts[c][s]);
    return most;
}

// Fills the table by standard position and sample channel, specified channels included. An element
// the database composition lacks keeps the percent already in StdPercents; CurveStandardHasElement
// is what keeps it out of the fit.
void CurveGetStdPercents(AnalysisRecord& analysis, const SampleRecord& sample) {
    RunTimeGuard("CurveGetStdPercents", [&] {
        auto composition = std::make_unique<SampleRecord>();
        const auto& list = RunStandardList;
        for (int s = 1; s <= list.NumberOfStandards; ++s) {
            StandardGetMDBStandard(list.StandardNumbers[s], *composition);
            for (int c = 1; c <= sample.ChannelCount; ++c)
                if (const int m = ChannelOf(sample.Symbol[c], *composition); m > 0)
                    analysis.StdPercents[s][c] = composition->ElmPercent[m];
        }
        if (Flags.DebugMode) {
            IOWriteLog(std::string(kCalibrationCurveCrLf) + "Standard curve array percents:");
            for (int s = 1; s <= list.NumberOfStandards; ++s)
                CalibrationCurveLogRow(StandardLabel(s), sample.ChannelCount, Fmt8d3,
                                       [&](int c) { return analysis.StdPercents[s][c]; });
        }
    });
}

// Reduces the sets of each standard to one intensity per channel for the time of data line `line`.
// Needs the arrays of CurveGetStandards and changes nothing but `intensities`.
void CurveCalculateDrift(CurveIntensities& intensities, int line, const CurveStandardArrays& curve,
                         const SampleRecord& sample) {
    RunTimeGuard("CurveCalculateDrift", [&] {
        if (Flags.DebugMode) {
            IOWriteLog("");
            IOWriteLog("Entering CurveCalculateDrift...");
        }
        const double t = sample.DateTime[line];
        for (int s = 1; s <= RunStandardList.NumberOfStandards; ++s)
            for (int c = 1; c <= sample.AnalyzedChannelCount; ++c) {
                const int kind = sample.BackgroundType[c];
                // The bracket is found from the times alone and then applied to the counts, which
                // works because both are stored under the same set number. The drift option goes
                // in with the search.
                const DriftBracket b =
                    DriftFindSets(curve.Times(kind, c, s), t, DriftEqualTime::Neither, RunOptions.UseDriftFlag);
                intensities[c][s] = b.Value(curve.Counts(kind, c, s));
            }
        if (Flags.DebugMode) {
            IOWriteLog(std::string(kCalibrationCurveCrLf) + "Standard curve array counts:");
            for (int s = 1; s <= RunStandardList.NumberOfStandards; ++s)
                CalibrationCurveLogRow(StandardLabel(s), sample.AnalyzedChannelCount, Fmt8d1,
                                       [&](int c) { return intensities[c][s]; });
        }
    });
}

// Needs the intensities of CurveCalculateDrift for the same line and the standards' percents in
// `analysis`. If it fails on one channel, those before it already hold new coefficients.
void CurveCalculateFit(const CurveIntensities& intensities, CurveCoefficients& coefficients,
                       PerChannel<float>& deviations, const AnalysisRecord& analysis,
                       const CurveStandardArrays& curve, const SampleRecord& sample) {
    RunTimeGuard("CurveCalculateFit",
                 [&] { CalculateFit(intensities, coefficients, deviations, analysis, curve, sample); });
}

// The coefficients must come from the fit made for this same `line`. Besides the results in
// `context` it may change `sample`, whose counts are zeroed for disabled channels.
void AnalyzeWeightCalculateCurve(const CurveCoefficients& coefficients, const PerChannel<float>& deviations, int line,
                                 AnalysisContext& context, SampleRecord& sample, const SampleRecord& standard) {
    RunTimeGuard("AnalyzeWeightCalculateCurve",
                 [&] { WeightCalculateCurve(coefficients, deviations, line, context, sample, standard); });
}

}  // namespace tarvelin
