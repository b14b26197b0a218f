/*
 * Derives counting-statistics figures from a sample whose counts are already corrected and whose
 * weight percents are already calculated: detection limits, homogeneity and sensitivity figures,
 * and the errors of rates, k-ratios and concentrations. The per-line routines return to the scale
 * of the counts actually collected, take the square root there, and scale the result back with the
 * beam drift corrections. The sample-wide figures rest instead on the scatter between good lines,
 * averaged once and combined with Student's t at five confidence levels. Detection limits and
 * sensitivities share the table LineConvertedPercents, so one result must be read before the next
 * is computed.
 */
#include "analysis/detection_limits.h"

#include <cmath>
#include <string>

#include "analysis/count_corrections.h"
#include "analysis/drift_interpolation.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_conditions.h"
#include "base/search.h"
#include "base/text.h"
#include "physics/statistics.h"
#include "physics/student.h"

namespace tarvelin {

namespace {

// Chooses the route to the pure-element intensity. Flags 1 to 3 use the standard's percent and
// beta factor; every other value, 0 included, uses the standard's k-factor.
bool DetectionLimitsAlphaFactors() { return RunOptions.CorrectionFlag >= 1 && RunOptions.CorrectionFlag <= 3; }

// A figure that comes out as no finite number cannot be computed: 0.
float Figure(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

// The time the background under channel i was counted on line j: the peak
// time for a MAN background, else the off-peak time(s) its model uses.
float BackgroundCountTime(int i, int j, const SampleRecord& s) {
    if (s.BackgroundType[i] != 0) return s.OnCountTime[i][j];
    switch (s.ElmOffPeakCorrectionType[i]) {
    case 2: return s.HiCountTime[i][j];
    case 3: return s.LoCountTime[i][j];
    default: return s.HiCountTime[i][j] + s.LoCountTime[i][j];
    }
}

// Counts per second normalised to the nominal beam back to counts as measured.
float UndoBeam(float value, float beam) {
    // The parameter is a copy, so the caller's figure stays untouched. With a nominal beam of 20
    // and a beam of 10, a value of 100 becomes 100 / (20 / 10) = 50. It comes back unchanged when
    // the drift correction does not apply. The scaling is linear, so it serves counts as well as
    // rates.
    DataCorrectDataBeamDrift2(value, beam);
    return value;
}
// Exact counterpart of UndoBeam and meant for the same beam value: 50 at a beam of 10 returns to
// 100 at a nominal 20.
float RedoBeam(float value, float beam) {
    DataCorrectDataBeamDrift(value, beam);
    return value;
}

// The filling loops skip lines with Status 0, so the cells of those lines hold whatever this Redim
// leaves in them.
void ClearTable(AnalysisRecord& a) { a.LineConvertedPercents.Redim(MAXCHAN + 1, MAXROW); }

void LogTermsRow(std::string_view label, const SampleRecord& s, const Array1<std::string, MAXCHAN>& cells) {
    std::string row(label);
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) row += FormatText(cells[i], FmtA8);
    IOWriteLog(row);
}

// The debug listing of the detection limits of one line.
void LogDetectionLimitTerms(int j, const SampleRecord& s, const Array1<DetectionLimitTerms, MAXCHAN>& terms,
                            const ChannelByLine<float>& factors, const ChannelByLine<float>& stdCounts,
                            const AnalysisRecord& a) {
    IOWriteLog("\r\nLine: " + Str(static_cast<int>(s.Number[j])) +
               " Intermediate Detection Limits Calculations (nominal beam = " + Str(ProgramData.NominalBeam) + "):");
    // One buffer serves all rows. This works because each row rewrites every analysed channel
    // before it is logged.
    Array1<std::string, MAXCHAN> cells;
    auto row = [&](std::string_view label, auto&& value) {
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) cells[i] = value(i);
        LogTermsRow(label, s, cells);
    };
    row("Element/Xray  ", [&](int i) { return s.Symbol[i] + " " + s.Xray[i]; });
    row("Bgd Count/Sec ", [&](int i) { return FormatNumber(s.BackgroundCounts(i, j), Fmt8d1); });
    row("Bgd CountTime ", [&](int i) { return FormatNumber(terms[i].BackgroundCountTime, Fmt8d2); });
    row("Bgd Beam Curr ", [&](int i) { return FormatNumber(terms[i].Beam, Fmt8d2); });
    row("Bgd Raw Count ", [&](int i) { return FormatNumber(terms[i].RawBackground, Fmt8d0); });
    row("Bgd Dev Raw   ", [&](int i) { return FormatNumber(terms[i].RawBackgroundDeviation, Fmt8d1); });
    row("Bgd Dev Cps   ", [&](int i) { return FormatNumber(terms[i].BackgroundDeviation, Fmt8d2); });
    row("Std Count/Sec ", [&](int i) { return FormatNumber(stdCounts[i][j], Fmt8d1); });
    row("Std K-ratio   ", [&](int i) { return FormatNumber(a.StdKFactors[i], Fmt8d4); });
    row("Std Cps @100% ", [&](int i) { return FormatNumber(terms[i].PureIntensity, Fmt8d1); });
    row("Unk ZAF Corr  ", [&](int i) { return FormatNumber(factors[i][j], Fmt8d4); });
}

// The statistics kinds 1..5 are built from.
struct SampleAverages {
    AverageRecord percents;  // of LineWtPercents
    AverageRecord counts;    // of the gross on-peak count rates
    AverageRecord standard;  // of the standard intensities
};

void LogAverages(const SampleRecord& s, const SampleAverages& av) {
    auto row = [&](std::string_view heading, auto&& cell) {
        std::string text;
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) text += FormatText(cell(i), FmtA8);
        IOWriteLog(std::string(heading) + "\r\n" + text);
    };
    IOWriteLog("");
    row("Elements:", [&](int i) { return s.Symbol[i]; });
    row("Elemental Weight Percent Averages:", [&](int i) { return FormatNumber(av.percents.Averages[i], Fmt8d3); });
    row("Count Averages:", [&](int i) { return FormatNumber(av.counts.Averages[i], Fmt8d1); });
    row("Count Standard Deviations:", [&](int i) { return FormatNumber(av.counts.StdDevs[i], Fmt8d1); });
}

// The range of homogeneity in +/- weight percent: the relative deviation of
// the counts applied to the mean concentration, scaled to the mean.
float RangeOfHomogeneity(float t, int i, int n, const SampleAverages& av) {
    // With t = 2, mean 1000, deviation 20, 50 weight percent and n = 4, the range is 2 x 0.02 x 50
    // / 2 = 1.0 weight percent. A mean of 0 has no relative deviation and gives 0.
    const float mean = av.counts.Averages[i];
    if (mean == 0) return 0;
    return Figure(t * (av.counts.StdDevs[i] / std::fabs(mean)) * std::fabs(av.percents.Averages[i]) /
                  std::sqrt(static_cast<float>(n)));
}

// Kinds 1..5 at confidence column l for channel i.
float SampleAverageFigure(int kind, int l, float t, int i, int n, const SampleAverages& av, const AnalysisRecord& a,
                          const SampleRecord& s) {
    // The caller guarantees n of at least 2, so the divisions by rootN below cannot fail.
    const float rootN = std::sqrt(static_cast<float>(n));
    const float meanCounts = av.counts.Averages[i];
    const float devCounts = av.counts.StdDevs[i];
    const float meanPercent = av.percents.Averages[i];
    switch (kind) {
    case 1: return RangeOfHomogeneity(t, i, n, av);
    case 2: {
        // Homogeneous at 1 % precision when the range at this level lies
        // within 1 % of the mean; undecided for a mean of 0.
        if (meanPercent == 0) return 2;
        // The caller passes t as 0 for this kind, so Student's t is fetched here. For a mean of 50
        // percent the bound is 0.5: a range of 1.0 yields 0, a range of 0.4 yields 1.
        const float range = RangeOfHomogeneity(StudentGetT(static_cast<float>(n - 1), kDetectionConfidences[l - 1]), i,
                                               n, av);
        return range > 0.01f * std::fabs(meanPercent) ? 0.0f : 1.0f;
    }
    case 3:
        // Only for a channel that had a standard on its lines; the record's
        // standard intensity is the last line's alone.
        if (meanCounts == 0 || av.standard.Averages[i] == 0) return 0;
        // The same scatter relative to the mean count rate, in percent: t = 2, deviation 20, n = 4
        // and mean 1000 give 100 x 2 x 20 / (2 x 1000) = 2.
        return Figure(100.0 * t * devCounts / (rootN * std::fabs(meanCounts)));
    case 4: {
        // StdPercents is indexed by the standard's position in the run list, not by its number,
        // hence the lookup. The standard's percent over its mean intensity then converts count
        // rate to concentration: t = 2, deviation 20, n = 4, 40 percent and intensity 800 give
        // about 1.41 weight percent.
        const int k = IPOS2(RunStandardList.NumberOfStandards, s.StdAssign[i], RunStandardList.StandardNumbers);
        const float meanStd = av.standard.Averages[i];
        if (k <= 0 || meanStd == 0) return 0;
        return Figure(std::sqrt(2.0) * t * devCounts / rootN * a.StdPercents[k][i] / std::fabs(meanStd));
    }
    case 5:
        if (meanCounts == 0) return 0;
        // For a mean percent of 0 or above this equals the square root of 2 times the kind 1
        // range.
        return Figure(std::sqrt(2.0) * t * meanPercent * devCounts / (rootN * std::fabs(meanCounts)));
    default: return 0;
    }
}

// The intensity and count time of channel i's assigned standard at the time
// of line j: the intensity the line was calculated with, the count time
// interpolated between the standardisation sets like the intensity.
struct StandardAtLine {
    float counts = 0;
    float countTime = 0;
};
StandardAtLine StandardAt(int i, int j, const AnalysisContext& c, const SampleRecord& s) {
    const auto& d = c.Drift;
    const DriftBracket b = DriftFindSets(d.StdSetTimes(i), s.DateTime[j], DriftEqualTime::Earlier,
                                         RunOptions.UseDriftFlag);
    // Only the count time is interpolated here. The intensity is taken ready from the line
    // results, so that the error refers to the same standard intensity as the k-ratio.
    return {c.LineResults.AnalysisStdCounts[i][j], b.Value(d.StdDriftCountTimes[i])};
}

// The errors of one channel and line. The k-ratio handed to the matrix
// correction is I / Istd x kstd: it is referred to the pure element, whose
// intensity is the standard's divided by the standard's own k-ratio. Its
// counting error is therefore the error of I over Istd / kstd, so the
// reference counts are divided by the k-factor.
void SigmaOfLine(float& sigmaRate, float& sigmaK, float& sigmaC, int i, int j, const AnalysisContext& c,
                 const SampleRecord& s) {
    const AnalysisRecord& a = c.Analysis;
    float total = 1;
    AnalyzeReturnAnalysisFactors2(AnalysisFactorKind::ZAF, total, i, j, s, c.LineResults);
    const float beam = SampleLineBeam(s, j, i);
    float fb = 1, fd = 1;
    // A rate of 1 sent through the correction comes back as the scale factor itself, for example 2
    // for a nominal beam of 20 and a beam of 10, and stays 1 when the correction does not apply.
    DataCorrectDataBeamDrift(fb, beam);
    DataCorrectDataDeadTime(fd, s.DeadTime[i]);
    const float g = fb * fd;
    const float tP = s.OnCountTime[i][j];

    // The square root belongs to counts, not to a normalised rate, so g is divided out first and
    // multiplied back afterwards. A rate of 200 over 10 s with g = 2 gives 1000 counts, a root of
    // 31.6, and an error of 31.6 / 10 x 2 = 6.3.
    float peak = s.OnCount[i][j] * tP;
    if (g > 0) peak /= g;
    sigmaRate = peak >= 0 && tP != 0 ? Figure(std::sqrt(peak) / tP * g) : 0.0f;

    float net = s.CorrectedCounts(i, j) * tP;
    if (g > 0) net /= g;
    const StandardAtLine st = StandardAt(i, j, c, s);
    const float stdFactor = a.StdAssignedFactors[4][i];
    float reference = st.counts * st.countTime * stdFactor;
    if (g > 0) reference /= g;
    if (a.StdKFactors[i] != 0) reference /= a.StdKFactors[i];
    // A net intensity below 0, where the background exceeds the peak, or a reference that is not
    // positive gives an error of 0 rather than an invalid root or quotient.
    sigmaK = net >= 0 && reference > 0 ? Figure(std::sqrt(net) / reference) : 0.0f;
    // Scales the k-ratio error to concentration by the line's total factor over the standard's.
    // With a standard factor of 0 nothing is assigned and the caller's value stands.
    if (stdFactor != 0) sigmaC = Figure(static_cast<double>(sigmaK) * total / stdFactor);
}

}  // namespace

// The limit is three standard deviations of the background, expressed as a fraction of the
// pure-element intensity and multiplied by the line's matrix factor. Wherever a needed quantity is
// missing or unusable it returns 0, so 0 can mean "not computed". The intermediate terms are
// optional output for the debug listing.
float ConvertDetectionLimits2(int line, int chan, const ChannelByLine<float>& factors,
                              const ChannelByLine<float>& stdCounts, const AnalysisRecord& analysis,
                              const SampleRecord& sample, DetectionLimitTerms* terms) {
    return RunTimeGuard("ConvertDetectionLimits2", [&]() -> float {
        const int i = chan, j = line;
        const AnalysisRecord& a = analysis;
        const SampleRecord& s = sample;
        DetectionLimitTerms local;
        DetectionLimitTerms& t = terms ? *terms : local;
        // Reset first, so that after an early return the terms show only what was reached and
        // nothing from an earlier call.
        t = {};

        // The intensity of the pure element.
        if (DetectionLimitsAlphaFactors()) {
            if (a.StdAssignedBetas[i] == 0) return 0;
            // A standard with 50 percent and a beta of 1.25 stands for a fraction of 0.4, so 4000
            // cps on it means 10000 cps on the pure element.
            const double fraction = (a.StdAssignedPercents[i] / 100.0) / a.StdAssignedBetas[i];
            if (fraction == 0) return 0;
            t.PureIntensity = Figure(stdCounts[i][j] / fraction);
        } else {
            if (a.StdKFactors[i] == 0) return 0;
            t.PureIntensity = Figure(static_cast<double>(stdCounts[i][j]) / a.StdKFactors[i]);
        }

        t.BackgroundCountTime = BackgroundCountTime(i, j, s);
        t.Beam = SampleLineBeam(s, j, i);
        // The beam scaling must come off before the square root. With a nominal beam of 20 and a
        // beam of 5, 1600 normalised counts were 400 real ones; their deviation of 20 scales back
        // to 80, whereas the root of 1600 would give only 40.
        t.RawBackground = UndoBeam(s.BackgroundCounts(i, j) * t.BackgroundCountTime, t.Beam);
        // An interpolated background can fall below 0, which has no square root. A background of
        // exactly 0 passes and leads to a limit of 0.
        if (t.RawBackground < 0 || t.BackgroundCountTime <= 0) return 0;
        t.RawBackgroundDeviation = std::sqrt(t.RawBackground);
        t.BackgroundDeviation = RedoBeam(t.RawBackgroundDeviation / t.BackgroundCountTime, t.Beam);
        // Tested only now, so the background terms are already filled in for the listing even when
        // the standard has no intensity.
        if (t.PureIntensity == 0) return 0;
        // A background of 20 cps over 20 s at the nominal beam is 400 counts, deviating by 20
        // counts or 1 cps. Against 10000 cps pure and a factor of 1.2 the limit is 3 x 1 / 10000 x
        // 100 x 1.2 = 0.036 weight percent.
        return Figure(3.0 * t.BackgroundDeviation / t.PureIntensity * 100.0 * factors[i][j]);
    });
}

// Gives the relative counting error of the net rate, in percent, from peak and background alone;
// no standard enters.
float ConvertAnalyticalSensitivity2(int line, int chan, const SampleRecord& sample) {
    return RunTimeGuard("ConvertAnalyticalSensitivity2", [&]() -> float {
        const int i = chan, j = line;
        const SampleRecord& s = sample;
        const float tP = s.OnCountTime[i][j];
        const float tB = BackgroundCountTime(i, j, s);
        if (s.BackgroundCounts(i, j) < 0 || tP <= 0 || tB == 0) return 0;
        const float beam = SampleLineBeam(s, j, i);
        float peak = s.OnCount[i][j] * tP;
        if (peak == 0) return 0;
        peak = UndoBeam(peak, beam);
        float background = s.BackgroundCounts(i, j) * tB;
        if (background == 0) return 0;
        background = UndoBeam(background, beam);
        // The errors of two independent rates add as squares, each being counts over time squared.
        // 1000 peak counts in 10 s and 400 background counts in 20 s give 10 + 1 = 11; the net
        // rate is 100 - 20 = 80, so the result is about 4.1 percent.
        const float variance = peak / (tP * tP) + background / (tB * tB);
        if (variance < 0) return 0;
        const float net = peak / tP - background / tB;
        if (net == 0) return 0;
        // The net rate keeps its sign, so a peak below its background yields a negative figure.
        return Figure(100.0 * std::sqrt(variance) / net);
    });
}

void ConvertAnalyticalSensitivity(AnalysisRecord& analysis, const SampleRecord& sample) {
    ClearTable(analysis);
    for (int j = 1; j <= sample.DataRows; ++j) {
        if (!sample.Status[j]) continue;
        for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
            analysis.LineConvertedPercents(i, j) = ConvertAnalyticalSensitivity2(j, i, sample);
    }
}

// The second index of the result table depends on kind: for kind 0 it is the data line, for kinds
// 1 to 5 the confidence level from 1 to 5. Readers of the table must know which kind filled it.
void ConvertDetectionLimits(int kind, const ChannelByLine<float>& factors, const ChannelByLine<float>& stdCounts,
                            AnalysisRecord& analysis, const SampleRecord& sample) {
    AnalysisRecord& a = analysis;
    const SampleRecord& s = sample;
    // Done before kind and line count are checked, so an unsupported kind or too few lines does
    // not leave the previous figures standing.
    ClearTable(a);

    if (kind == 0) {
        for (int j = 1; j <= s.DataRows; ++j) {
            if (!s.Status[j]) continue;
            Array1<DetectionLimitTerms, MAXCHAN> terms{};
            for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
                a.LineConvertedPercents(i, j) = ConvertDetectionLimits2(j, i, factors, stdCounts, a, s, &terms[i]);
            if (Flags.DebugMode) LogDetectionLimitTerms(j, s, terms, factors, stdCounts, a);
        }
        return;
    }
    if (kind < 1 || kind > 5) return;

    const int n = s.GoodDataRows;
    // One line has no scatter and would leave n - 1 = 0 degrees of freedom for Student's t.
    if (n < 2) return;
    SampleAverages av;
    MathArrayAverage(av.percents, a.LineWtPercents, s.DataRows, s.AnalyzedChannelCount, s);
    MathArrayAverage(av.counts, s.OnCount, s.DataRows, s.AnalyzedChannelCount, s);
    MathArrayAverage(av.standard, stdCounts, s.DataRows, s.AnalyzedChannelCount, s);
    if (kind == 1 && Flags.DebugMode) LogAverages(s, av);

    for (int l = 1; l <= 5; ++l) {
        // The confidence list counts from 0 while the table columns count from 1. Kind 2 fetches
        // its own t and gets 0 here.
        const float t = kind == 2 ? 0.0f : StudentGetT(static_cast<float>(n - 1), kDetectionConfidences[l - 1]);
        RunTimeGuard("ConvertDetectionLimits", [&] {
            for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
                a.LineConvertedPercents(i, l) = SampleAverageFigure(kind, l, t, i, n, av, a, s);
        });
    }
}

// Takes channel before line, the reverse of ConvertDetectionLimits2 and
// ConvertAnalyticalSensitivity2; both are plain integers, so a swap compiles silently. Unlike the
// whole-sample form, it does not check the correction method.
void ConvertSigmaIntensityKratio2(float& sigmaRate, float& sigmaKRatio, float& sigmaCorrected, int chan, int line,
                                  const AnalysisContext& context, const SampleRecord& sample) {
    RunTimeGuard("ConvertSigmaIntensityKratio2",
                 [&] { SigmaOfLine(sigmaRate, sigmaKRatio, sigmaCorrected, chan, line, context, sample); });
}

void ConvertSigmaIntensityKratio(ChannelByLine<float>& sigmaRates, ChannelByLine<float>& sigmaKRatios,
                                 ChannelByLine<float>& sigmaCorrected, const AnalysisContext& context,
                                 const SampleRecord& sample) {
    // Only correction flag 0 is accepted; the refusal comes before any of the caller's arrays is
    // touched.
    if (RunOptions.CorrectionFlag != 0)
        Fail("ConvertSigmaIntensityKratio", "K-ratio error calculations require ZAF or Phi-Rho-z methods");
    RunTimeGuard("ConvertSigmaIntensityKratio", [&] {
        // Status is not consulted here, so lines marked as deleted are computed as well.
        for (int j = 1; j <= sample.DataRows; ++j)
            for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
                SigmaOfLine(sigmaRates[i][j], sigmaKRatios[i][j], sigmaCorrected[i][j], i, j, context, sample);
    });
}

}  // namespace tarvelin
