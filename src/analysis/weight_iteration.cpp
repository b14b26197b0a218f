/*
 * Finds the composition of one data line by repeating two steps: Correct turns the line's counts
 * into working intensities, and AFactorSmp or ZAFSmp turns those into weight percents. Each pass
 * starts again from the counts in the sample and uses the weights, Z-bar and matrix factors that
 * the shared AnalysisRecord holds from the step before, so the passes do not pile corrections on
 * one another. Calculate seeds the composition, runs the loop and stops it on convergence or at
 * the pass limit. StoreLine then runs once and overwrites the sample's counts with the corrected
 * ones, so it has to come after the last pass.
 */
#include "analysis/weight_iteration.h"

#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/man_background.h"
#include "analysis/standard_drift.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "database/empirical.h"
#include "physics/alpha_factors.h"
#include "physics/conversions.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_record.h"

namespace tarvelin {

namespace {

constexpr std::string_view kCalculate = "AnalyzeWeightCalculate";
constexpr std::string_view kCorrect = "AnalyzeWeightCorrect";
constexpr std::string_view kIterationCrLf = "\r\n";

// Flags 1 to 3 work with alpha factors, whose matrix terms are the betas; any other flag uses
// UnkFactors and StdFactors. Correct reads the terms and Calculate picks the matrix routine by
// this same test, so the two have to agree.
bool IterationAlphaFactors() { return RunOptions.CorrectionFlag >= 1 && RunOptions.CorrectionFlag <= 3; }

// Turns a standard's number into its place in the run's standard list, counted from 1, which is
// the index of StdPercents, StdBetas and StdFactors. Callers take 0 as not listed and must not
// index with it.
int WeightIterationStandardPosition(int number) {
    const auto& list = RunStandardList;
    return IPOS2(list.NumberOfStandards, static_cast<std::int16_t>(number), list.StandardNumbers);
}

std::string WeightCell(std::string_view text) { return FormatText(text, FmtA8); }

// A heading and one row of a value per analysed channel, 8 columns each.
void WeightIterationLogRow(std::string_view heading, const SampleRecord& s,
                           const std::function<std::string(int)>& cell) {
    IOWriteLog(heading);
    std::string row;
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) row += cell(i);
    IOWriteLog(row);
}

void LogNumbers(std::string_view heading, const SampleRecord& s, std::string_view pattern,
                const std::function<float(int)>& value) {
    WeightIterationLogRow(heading, s, [&](int i) { return WeightCell(FormatNumber(value(i), pattern)); });
}

void LogAuto(std::string_view heading, const SampleRecord& s, const std::function<float(int)>& value) {
    WeightIterationLogRow(heading, s, [&](int i) { return MiscAutoFormat(value(i)); });
}

void LogSymbols(const SampleRecord& s) {
    WeightIterationLogRow("Elements:", s, [&](int i) { return WeightCell(s.Symbol[i]); });
}

// The analysed channel of the interfering element of slot k of channel i.
int InterferingChannel(int k, int i, const SampleRecord& s) {
    // Only the analysed channels are searched. An interfering element that is merely specified
    // gives 0, which CorrectInterferences refuses and the log prints as a percent of 0.
    return IPOS1(s.AnalyzedChannelCount, s.IntfElement[k][i], Span1<const std::string>(s.Symbol));
}

// Prints the inputs of the line before Calculate seeds the composition. Interference standards are
// looked up as in the correction, but one that is not found prints 0 here instead of failing, so
// the log still shows the assignments that lead to a failure later.
void LogEntry(int line, const AnalysisRecord& a, const SampleRecord& s) {
    const std::string k8 = std::string(Spaces8);
    IOWriteLog("");
    IOWriteLog("Sample Line Number: " + Str(static_cast<int>(s.Number[line])));
    LogSymbols(s);
    LogNumbers("Element Standards:", s, FmtI8, [&](int i) { return static_cast<float>(s.StdAssign[i]); });
    if (IterationAlphaFactors())
        LogNumbers("Element Standard Beta-Factors:", s, Fmt8d4, [&](int i) { return a.StdAssignedBetas[i]; });
    else
        LogNumbers("Element Standard K-Factors:", s, Fmt8d4, [&](int i) { return a.StdKFactors[i]; });
    LogNumbers("Element Standard Counts (MAN/Interference corrected):", s, Fmt8d1,
               [&](int i) { return a.StdCounts[i]; });
    WeightIterationLogRow("Element Standard Percents:", s, [&](int i) {
        const int p = WeightIterationStandardPosition(s.StdAssign[i]);
        return p > 0 ? WeightCell(FormatNumber(a.StdPercents[p][i], Fmt8d3)) : std::string();
    });
    IOWriteLog("");

    for (int k = 1; k <= UpdateGetMaxInterf(s); ++k) {
        const std::string n = Str(k);
        WeightIterationLogRow("Interfering " + n + " Elements:", s,
                              [&](int i) { return s.IntfStd[k][i] > 0 ? WeightCell(s.IntfElement[k][i]) : k8; });
        LogNumbers("Interfering Element " + n + " Standards:", s, FmtI8,
                   [&](int i) { return static_cast<float>(s.IntfStd[k][i]); });
        LogNumbers("Interference Standard " + n + " Counts:", s, Fmt8d1, [&](int i) { return a.StdIntfCounts[k][i]; });
        LogNumbers("Interference Standard " + n + " Percents:", s, Fmt8d3, [&](int i) {
            const int p = WeightIterationStandardPosition(s.IntfStd[k][i]);
            const int g = InterferingChannel(k, i, s);
            return p > 0 && g > 0 ? a.StdPercents[p][g] : 0.0f;
        });
        IOWriteLog("");
        // Kind 0 gives the beta; kinds 1 and 3 give the absorption and atomic number factors,
        // numbered as in UnkFactors. Position 0 returns before the arrays are read, because it
        // means the standard was not found.
        auto stdFactor = [&](int i, int kind) {
            const int p = WeightIterationStandardPosition(s.IntfStd[k][i]);
            if (p == 0) return 0.0f;
            return kind == 0 ? a.StdBetas(i, p) : a.StdFactors(i, p, kind);
        };
        if (IterationAlphaFactors()) {
            LogNumbers("Interference Standard " + n + " Beta Corrections:", s, Fmt8d4,
                       [&](int i) { return stdFactor(i, 0); });
        } else {
            LogNumbers("Interference Standard " + n + " Absorption Corrections:", s, Fmt8d4,
                       [&](int i) { return stdFactor(i, 1); });
            LogNumbers("Interference Standard " + n + " Atomic Number Corrections:", s, Fmt8d4,
                       [&](int i) { return stdFactor(i, 3); });
        }
    }

    LogSymbols(s);
    const int setSlots = UpdateGetMaxMAN(s);
    IOWriteLog("MAN Assignments:");
    for (int j = 1; j <= setSlots; ++j) {
        std::string row;
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) row += WeightCell(FormatNumber(static_cast<float>(s.MANStdAssign[j][i]), FmtI8));
        IOWriteLog(row);
    }
    LogNumbers("BackgroundTypes:", s, FmtI8, [&](int i) { return static_cast<float>(s.BackgroundType[i]); });
    LogNumbers("MAN Fit Orders:", s, FmtI8, [&](int i) { return static_cast<float>(s.MANLinearFitOrder[i]); });
    LogNumbers("MAN Absorption Correction Flags:", s, FmtI8,
               [&](int i) { return static_cast<float>(s.MANAbsCorFlag[i]); });
    IOWriteLog("MAN Counts:");
    for (int j = 1; j <= setSlots; ++j) {
        std::string row;
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) row += WeightCell(FormatNumber(a.MANStdCounts[j][i], Fmt8d1));
        IOWriteLog(row);
    }
    IOWriteLog("MAN Fit Coefficients:");
    for (int c = 1; c <= 3; ++c) {
        std::string row;
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) row += MiscAutoFormat(a.MANCoefficients[c][i]);
        IOWriteLog(row);
    }
}

// The pass's own working values beside the intensities.
struct PassTerms {
    // Stays 0 for a channel without a MAN background and in a pass whose Z-bar is not above 0.
    PerChannel<float> MANBackgrounds{};
    // The unknown's absorption factor, or its beta when alpha factors are in use, as it stood when
    // the pass began.
    PerChannel<float> Absorptions{};
    Array1<PerChannel<float>, MAXINTF> Interferences{};  // [slot][channel]
};

void LogPass(int line, const WeightPassIntensities& w, const PassTerms& p, const AnalysisRecord& a,
             const AnalysisLineResults& r, const SampleRecord& s) {
    LogSymbols(s);
    IOWriteLog("");
    // During the passes CorrectedCounts still holds the counts from before these corrections,
    // since StoreLine replaces them only after the last pass.
    LogAuto("Uncorrected Unknown Counts:", s, [&](int i) { return s.CorrectedCounts(i, line); });
    LogAuto("MAN Background Counts on Unknown (based on unknown Z-bar: " + Str(a.Zbar) + ")", s,
            [&](int i) { return p.MANBackgrounds[i]; });
    IOWriteLog("");
    for (int k = 1; k <= UpdateGetMaxInterf(s); ++k)
        LogAuto("Interfering " + Str(k) + " Counts on Unknown:", s, [&](int i) { return p.Interferences[k][i]; });
    IOWriteLog("");
    LogAuto("Continuum Absorption Correction Factors on Unknown:", s, [&](int i) { return p.Absorptions[i]; });
    IOWriteLog("");
    // The order follows the first index of UnkFactors: 1 absorption, 2 fluorescence, 3 atomic
    // number, 4 their combination. StoreLine relies on the same numbering.
    const char* factors[] = {"Absorption", "Fluorescence", "Atomic Number", "ZAF"};
    for (int k = 1; k <= 4; ++k)
        LogAuto(std::string(factors[k - 1]) + " Correction Factors on Unknown:", s,
                [&](int i) { return a.UnkFactors[k][i]; });
    IOWriteLog("");
    WeightIterationLogRow("Disabled Quant Flag (zeroed intensity if set):", s,
                          [&](int i) { return MiscAutoFormatI(s.DisableQuantFlag[i]); });
    LogAuto("Corrected Unknown Counts:", s, [&](int i) { return w.Corrected[i]; });
    IOWriteLog("");
    LogAuto("Convergence Difference Counts:", s, [&](int i) { return r.AnalysisConvergenceDifferences[i]; });
    IOWriteLog("");
    LogAuto("Sum Area-Peak-Factors:", s, [&](int i) { return r.AnalysisAPFs[i][line]; });
    LogAuto("Volatile Element Correction Percents:", s, [&](int i) { return r.AnalysisVolatilePercents[i][line]; });
    LogAuto("Volatile Element Correction Percent Relative Deviations:", s,
            [&](int i) { return r.AnalysisVolatileDeviations[i][line]; });
    LogAuto("MAN Absorption Correction Percents:", s, [&](int i) { return r.AnalysisMANAbsPercents[i][line]; });
}

// Raises an overflow for an infinity or a NaN. Comparisons with a NaN are false, so one that
// reached the convergence test would count as settled.
float CheckedWeight(double v) {
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
    return static_cast<float>(v);
}

// The "Invalid unknown correction factors" question, once per line. During
// an automation nobody is there to answer: Ignore is taken and logged.
void AskInvalidFactors(int line, int i, WeightPassIntensities& w, AnalysisContext& context, const SampleRecord& s) {
    if (context.IgnoreInvalidFactorsFlag || w.InvalidFactorsAsked) return;
    w.InvalidFactorsAsked = true;
    const std::string text = "Invalid unknown correction factors on line " + Str(static_cast<int>(s.Number[line])) +
                             " " + s.Symbol[i] + " channel";
    if (Flags.AutomateInProgress) {
        IOWriteLog("WARNING in AnalyzeWeightCorrect- " + text + ", ignored for the rest of the sample");
        context.IgnoreInvalidFactorsFlag = true;
        return;
    }
    // Retry changes nothing here: the pass goes on with the factor as it is, and a later line may
    // ask again. Ignore silences the question through the context, which outlives the line.
    switch (Operator().MsgBox(text, MsgBoxStyle::AbortRetryIgnore + MsgBoxStyle::Exclamation, kCorrect)) {
        case MsgBoxAnswer::Abort: throw Abort{};
        case MsgBoxAnswer::Ignore: context.IgnoreInvalidFactorsFlag = true; break;
        default: break;
    }
}

// The interference terms of channel i (slots 1..4), subtracted from N.
void CorrectInterferences(int line, int i, bool firstPass, float& n, WeightPassIntensities& w, PassTerms& p,
                          AnalysisContext& context, const SampleRecord& s) {
    AnalysisRecord& a = context.Analysis;
    const std::string& symbol = s.Symbol[i];
    const std::string sample = Str(static_cast<int>(s.Numbers)) + " " + s.Names;
    // This check stands before the slot loop, so with interference corrections switched on a
    // channel without any interference also fails when its own standard is not in the run's list.
    if (WeightIterationStandardPosition(s.StdAssign[i]) == 0)
        Fail(kCorrect, "Invalid assigned standard on " + symbol + " channel");

    for (int k = 1; k <= UpdateGetMaxInterf(s); ++k) {
        const int number = s.IntfStd[k][i];
        // An empty slot is passed over and does not end the search, so slot 2 may be assigned
        // while slot 1 is empty.
        if (number <= 0) continue;
        const std::string& interferer = s.IntfElement[k][i];
        const int g = InterferingChannel(k, i, s);
        if (g == 0) Fail(kCorrect, "Invalid interfering element on " + symbol + " channel");
        const int st = WeightIterationStandardPosition(number);
        if (st == 0)
            Fail(kCorrect, "Standard number " + Str(number) + " is an invalid interference standard on " + symbol +
                               " channel");
        // The interfering element's percent in the interference standard. It divides the term
        // below, so a value of 0.01 or less is refused before it can inflate the correction.
        const float cs = a.StdPercents[st][g];
        if (cs <= 0.01f)
            Fail(kCorrect, "Insufficient weight percent of " + interferer + " in interference standard " + Str(number) +
                               " for " + symbol + " for sample " + sample + "." + std::string(kIterationCrLf) +
                               std::string(kIterationCrLf) + "Although an interference of " + interferer + " on " + symbol +
                               " was assigned, there is an insufficient concentration of the interfering element " +
                               "present. Please change the interference standard used for the interference "
                               "correction, or " +
                               "disable the interference correction, using the Standard Assignments button in the "
                               "ANALYZE! window.");
        const float is = a.StdIntfCounts[k][i];
        if (is == 0)
            Fail(kCorrect, "No interference counts on interference standard " + Str(number) + " for " + symbol +
                               " for sample " + sample + ".");
        // These counts belong to the standard and not to the line, so one warning at the sample's
        // first pass is enough. Counts of -3 open a message box, counts of -1 are only logged, and
        // in both cases the calculation goes on.
        if (firstPass) {
            if (is < -2) {
                Operator().MsgBox(
                    "Standard " + Str(number) + " " + symbol + " interference counts for sample " + sample +
                        " are very negative (" + Str(is) + ")." + std::string(kIterationCrLf) + std::string(kIterationCrLf) +
                        "Although an interference of " + interferer + " on " + symbol +
                        " was assigned, there does not appear to be an actual interference " +
                        "present or there is an interference on the off-peak positions for the standard. Please "
                        "check for off-peak " +
                        "interferences, or change the interference standard used for the interference correction, "
                        "or disable the " +
                        "interference correction, using the Standard Assignments button in the ANALYZE! window.",
                    MsgBoxStyle::Exclamation, kCorrect);
            } else if (is < 0) {
                IOWriteLog("Warning- Zero or less interference counts for " + symbol + " on standard " + Str(number));
            }
        }
        // Scales the counts seen on the interference standard to the unknown's current content of
        // the interfering element. With 50 counts at 40 percent in the standard and 8 percent in
        // the unknown, the term is 50 * 8 / 40 = 10. An analysed element starts at 0 percent, so
        // its term is 0 in the first pass and grows in from the second.
        float t = CheckedWeight(static_cast<double>(is) * a.WtPercents[g] / cs);

        const float unknownFactor = IterationAlphaFactors() ? a.Betas[i] : a.UnkFactors[4][i];
        if (unknownFactor < 0) AskInvalidFactors(line, i, w, context, s);
        // The standard's factor has to be of the same kind as the unknown's, beta with beta or
        // combined factor with combined factor, because only their ratio is used. A term of 10
        // with a standard factor of 1.2 and an unknown factor of 1.0 becomes 12.
        const float standardFactor = IterationAlphaFactors() ? a.StdBetas(i, st) : a.StdFactors(i, st, 4);
        if (unknownFactor != 0) {
            t = CheckedWeight(static_cast<double>(t) * standardFactor / unknownFactor);
        } else if (!w.ZeroFactorLogged) {
            // Without a factor of the unknown there is no matrix ratio; the
            // term is taken as measured on the standard.
            w.ZeroFactorLogged = true;
            IOWriteLog("WARNING in AnalyzeWeightCorrect- zero unknown correction factor on line " +
                       Str(static_cast<int>(s.Number[line])) + " " + symbol +
                       " channel: interference term taken without matrix correction");
        }
        p.Interferences[k][i] = t;
    }

    // Holds the intensity before the subtraction for a moment, then the relative change in
    // percent. An intensity of 1000 with a term of 12 becomes 988 and stores -1.2; a starting
    // intensity of 0 stores 0 and avoids the division.
    auto& stored = context.LineResults.AnalysisInterfPercents[i][line];
    stored = n;
    // Only positive terms are subtracted, so negative counts on an interference standard cannot
    // raise the unknown's intensity. Slots that were not assigned are still 0 and drop out as
    // well.
    for (int k = 1; k <= MAXINTF; ++k)
        if (p.Interferences[k][i] > 0) n -= p.Interferences[k][i];
    if (stored != 0) stored = CheckedWeight(100.0 * (n - stored) / stored);
}

// Scales the intensity by an area-peak factor, which brings a count taken at the peak position to
// the area of the peak; integrated intensities skip it. Option 0 computes the factor from the
// current composition and therefore changes from pass to pass, while option 1 multiplies by a
// fixed factor given for the channel.
void CorrectAreaPeakFactors(int line, int i, float& n, AnalysisContext& context, const SampleRecord& s) {
    if (s.IntegratedIntensitiesUseFlags || !RunOptions.UseAPFFlag) return;
    const AnalysisRecord& a = context.Analysis;
    if (RunOptions.UseAPFOption == 0) {
        auto& apf = context.LineResults.AnalysisAPFs[i][line];
        apf = 0;
        // The weights of all other channels, specified ones included, are normalised to their own
        // sum. With 60 percent at factor 1.0 and 20 percent at factor 1.2, the sum is 80 and the
        // mean factor 0.75 * 1.0 + 0.25 * 1.2 = 1.05.
        double others = 0;
        for (int h = 1; h <= s.ChannelCount; ++h)
            if (h != i) others += a.WtPercents[h];
        // Happens in the first pass when nothing is specified: there is no composition to average
        // over yet, so the intensity stays as it is and the recorded factor remains 0.
        if (others <= 0) return;
        double sum = 0;
        for (int h = 1; h <= s.ChannelCount; ++h) {
            if (h == i) continue;
            // Set back to 1 for each element, so that a factor found for one cannot carry over to
            // the next.
            float factor = 1;
            std::string comment;
            EmpLoadMACAPF(EmpKind::APF, s.AtomicNumber[i], s.XrayLineNumber[i], s.AtomicNumber[h], factor, comment);
            sum += static_cast<double>(factor) * a.WtPercents[h] / others;
        }
        apf = CheckedWeight(sum);
        n = CheckedWeight(static_cast<double>(n) * apf);
    } else if (RunOptions.UseAPFOption == 1) {
        // A standard's own channels are measured on it: no factor there.
        if (s.Types != 1 || s.StdAssign[i] != s.Numbers) n = CheckedWeight(static_cast<double>(n) * s.SpecifiedAreaPeakFactor[i]);
    }
}

// Runs one pass in a fixed order: volatile decay, MAN background, interferences, area-peak factor.
// Each step works on the result of the one before, and the stored percents are relative to the
// intensity at that point, so moving a step changes both the result and the report.
void Correct(int line, WeightPassIntensities& w, WeightPassOutcome& outcome, bool firstPass, AnalysisContext& context,
             SampleRecord& s) {
    AnalysisRecord& a = context.Analysis;
    AnalysisLineResults& r = context.LineResults;
    PassTerms p;
    outcome = {};
    if (Flags.DebugMode) {
        IOWriteLog("");
        IOWriteLog("Entering AnalyzeWeightCorrect...");
    }
    const int analysed = s.AnalyzedChannelCount;
    // The zeros go into the sample itself and not just the working copy, so the stored line also
    // shows no counts and no background for such a channel.
    for (int i = 1; i <= analysed; ++i)
        if (s.DisableQuantFlag[i] == 1) {
            s.CorrectedCounts(i, line) = 0;
            s.BackgroundCounts(i, line) = 0;
        }
    // The working intensities restart from the sample's counts on every pass. Carrying over those
    // of the last pass would subtract the background and interferences again each time.
    for (int i = 1; i <= analysed; ++i) {
        w.Corrected[i] = s.CorrectedCounts(i, line);
        p.Absorptions[i] = IterationAlphaFactors() ? a.Betas[i] : a.UnkFactors[1][i];
    }

    for (int i = 1; i <= analysed; ++i) {
        if (s.DisableQuantFlag[i] != 0) continue;
        float& n = w.Corrected[i];

        // Volatile decay back to the start of the count.
        if (RunOptions.UseVolElFlag && s.VolatileCorrectionUnks[i] > 0 && n > 0) {
            // The fit is linear in the logarithm of the counts, so going back to time 0 multiplies
            // by exp(-slope * time). A slope of -0.001 over a count time of 40 gives exp(0.04),
            // about 1.041, and a stored percent of about 4.1. The logarithm is why counts of 0 or
            // less are left alone.
            const float corrected =
                CheckedWeight(std::exp(std::log(static_cast<double>(n)) -
                                 static_cast<double>(s.VolatileFitSlope[i]) * s.OnCountTime[i][line]));
            r.AnalysisVolatilePercents[i][line] = CheckedWeight(100.0 * (corrected - n) / n);
            r.AnalysisVolatileDeviations[i][line] = s.VolatileFitDeviation[i];
            n = corrected;
        }

        // MAN background at the Z-bar of the last composition.
        if (s.BackgroundType[i] > 0) {
            if (a.Zbar <= 0) {
                outcome.BadZbar = true;
            } else {
                // The background without absorption, kept as the reference for the stored percent.
                // If it is 20 and the absorption-corrected one 22, the line records 10 percent.
                const float plain = MANBackground(i, a.Zbar, 0, a, s);
                float b = plain;
                if (RunOptions.UseMANAbsFlag && s.MANAbsCorFlag[i] && p.Absorptions[i] > 0) {
                    auto& stored = r.AnalysisMANAbsPercents[i][line];
                    stored = plain;
                    b = MANBackground(i, a.Zbar, p.Absorptions[i], a, s);
                    if (stored > 0) stored = CheckedWeight(100.0 * (b - stored) / stored);
                }
                if (!std::isfinite(b)) ThrowRunTimeError(kOverflow);
                p.MANBackgrounds[i] = b;
                n -= b;
                // Replaced on every pass, so that after the last one it matches the stored
                // intensity and StoreLine can form the peak-to-background ratio from the pair.
                s.BackgroundCounts(i, line) = b;
            }
        }

        if (RunOptions.UseInterfFlag) CorrectInterferences(line, i, firstPass, n, w, p, context, s);
        CorrectAreaPeakFactors(line, i, n, context, s);
    }

    // A channel still counts as moving only if its change exceeds both 0.001 and a thousandth of
    // its intensity. At 5000 a change of 4 is settled and one of 6 is not; near 0 the fixed limit
    // takes over, since a relative one could not be met. One moving channel keeps the whole line
    // going. Previous starts at 0, so a line with real intensities needs at least two passes.
    outcome.Converged = true;
    for (int i = 1; i <= analysed; ++i) {
        const float d = std::fabs(w.Corrected[i] - w.Previous[i]);
        r.AnalysisConvergenceDifferences[i] = d;
        if (d > 0.001f && d > std::fabs(w.Corrected[i] / 1000)) outcome.Converged = false;
        w.Previous[i] = w.Corrected[i];
    }
    // A pass that could not form the MAN background is never the last.
    if (outcome.BadZbar) outcome.Converged = false;
    if (Flags.DebugMode) LogPass(line, w, p, a, r, s);
}

// Copies the final state of the shared record into the per-line arrays, since the next line works
// in the same record. Specified channels have no measured intensity and store 0 counts.
void StoreLine(int line, const WeightPassIntensities& w, AnalysisContext& context, SampleRecord& s) {
    AnalysisRecord& a = context.Analysis;
    AnalysisLineResults& r = context.LineResults;
    for (int i = 1; i <= s.ChannelCount; ++i) {
        a.LineWtPercents(i, line) = a.WtPercents[i];
        const bool analysed = i <= s.AnalyzedChannelCount;
        s.CorrectedCounts(i, line) = analysed ? w.Corrected[i] : 0;
        // Skipped when the standard has no counts, as for a channel that is not measured, to avoid
        // dividing by 0.
        if (a.StdCounts[i] != 0) r.AnalysisKRaw[i][line] = CheckedWeight(static_cast<double>(s.CorrectedCounts(i, line)) / a.StdCounts[i]);
        r.AnalysisKFactors[i][line] = a.UnkKRatios[i];
        r.AnalysisZAFCorrections[i][line] = a.UnkFactors[4][i];
        r.AnalysisBetas[i][line] = a.Betas[i];
        r.AnalysisAtomicNumberCorrections[i][line] = a.UnkFactors[3][i];
        r.AnalysisAbsorptionCorrections[i][line] = a.UnkFactors[1][i];
        r.AnalysisFluorescenceCorrections[i][line] = a.UnkFactors[2][i];
        const float background = s.BackgroundCounts(i, line);
        // CorrectedCounts is already without background, so the background is added back to get
        // the peak: 900 net counts over a background of 100 give a ratio of 10.
        r.AnalysisPeakToBackground[i][line] =
            background != 0 ? CheckedWeight((static_cast<double>(s.CorrectedCounts(i, line)) + background) / background) : 0;
        r.AnalysisStdCounts[i][line] = a.StdCounts[i];
    }
    // The total goes in the slot just past the last channel, so the array needs room for one more
    // than the channel count.
    a.LineWtPercents(s.ChannelCount + 1, line) = a.TotalPercent;
    AnalyzeStoreLineTotals(line, a, r);
}

void Calculate(int line, bool& firstPass, AnalysisContext& context, SampleRecord& s, const SampleRecord& standard) {
    AnalysisRecord& a = context.Analysis;
    AnalysisLineResults& r = context.LineResults;
    const std::string number = Str(static_cast<int>(s.Number[line]));
    if (Flags.DebugMode) LogEntry(line, a, s);

    WeightPassIntensities w;
    // The oxygen amount is kept apart for the whole line, because the weight in the record is
    // overwritten by the matrix correction and has to be set again in every pass.
    const float excessOxygen = AnalyzeSpecifiedWeights(line, a, s, standard);
    a.MANIterations = 1;
    // The first pass needs a Z-bar for the MAN background before any composition exists; this
    // value only starts the iteration.
    a.Zbar = 10.8f;
    r.AnalysisLineNotConverged[line] = false;
    bool badZbarLogged = false;

    for (;;) {
        WeightPassOutcome outcome;
        // The pass runs under its own guard, so a failure in it is reported under
        // AnalyzeWeightCorrect and not under the calling procedure.
        RunTimeGuard(kCorrect, [&] { Correct(line, w, outcome, firstPass, context, s); });
        // Cleared once a pass has come through, which keeps the warnings about interference
        // standards from returning on later passes and, through the reference, on later lines.
        firstPass = false;
        // Stands between the count corrections and the matrix correction, so a change to Corrected
        // enters the composition and a change to Previous enters the next convergence test.
        if (WeightPassObserver) WeightPassObserver(static_cast<int>(a.MANIterations), w);
        // One such pass marks the line for good, even if later passes settle; the warning is
        // logged only once.
        if (outcome.BadZbar) {
            r.AnalysisLineNotConverged[line] = true;
            if (!badZbarLogged) IOWriteLog("WARNING in AnalyzeWeightCorrect- MAN Z-bar is bad on line " + number);
            badZbarLogged = true;
        }

        // Puts oxygen back to its starting amount before the matrix correction, so that what the
        // last pass left there is not carried into this one.
        if (const int o = s.OxygenChannel; o > 0) {
            if (Flags.DebugMode) {
                IOWriteLog("Nominal excess oxygen weight percent: " + Str(excessOxygen));
                IOWriteLog("Current oxygen weight percent: " + Str(a.WtPercents[o]));
            }
            if (s.EDSWeightPercentsUseFlags && s.EDSWeightPercentsElementFlag[o]) {
                if (s.OxideOrElementals == 1) a.WtPercents[o] = 0;
            } else {
                a.WtPercents[o] = excessOxygen;
            }
        }

        if (IterationAlphaFactors()) {
            std::int16_t badLine = 0;
            AFactorSmp(line, excessOxygen, Span1<const float>(w.Corrected), badLine, a, s);
        } else {
            bool insufficient = false;
            ZAFSmp(line, Span1<const float>(w.Corrected), insufficient, a, s, ZAF);
        }

        // Tested after the matrix correction, so the stored composition belongs to the very
        // intensities that were found to be settled.
        if (outcome.Converged) break;
        a.MANIterations += 1;
        // The count is raised before the test: after pass 100 it becomes 101 and the loop ends, so
        // exactly 100 passes run and the warning shows 101. The last composition is still stored,
        // with the line marked as not converged.
        if (a.MANIterations > kMaxWeightPasses) {
            r.AnalysisLineNotConverged[line] = true;
            IOWriteLog("");
            IOWriteLog("Warning in AnalyzeWeightCalculate- Too many MAN/Interf/APF/Vol iterations on line " + number +
                       ": " + Str(a.MANIterations));
            IOWriteLog("Convergence Difference Counts:");
            std::string symbols, values;
            for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
                symbols += WeightCell(s.Symbol[i]);
                values += MiscAutoFormat(r.AnalysisConvergenceDifferences[i]);
            }
            IOWriteLog(symbols);
            IOWriteLog(values);
            break;
        }
    }
    RunTimeGuard(kCalculate, [&] { StoreLine(line, w, context, s); });
}

}  // namespace

float AnalyzeSpecifiedWeights(int line, AnalysisRecord& a, const SampleRecord& s, const SampleRecord& standard) {
    float specifiedOxygen = 0;
    for (int i = 1; i <= s.ChannelCount; ++i) {
        a.WtPercents[i] = 0;
        // Analysed channels stay at 0, because their weights come from the first matrix
        // correction.
        if (i <= s.AnalyzedChannelCount) continue;
        // Specified channels are matched by symbol and not by position, as the two samples may
        // order their channels differently. A symbol missing from the standard leaves 0.
        const int e = IPOS1(standard.ChannelCount, s.Symbol[i], Span1<const std::string>(standard.Symbol));
        if (e > 0)
            a.WtPercents[i] =
                i == s.OxygenChannel && s.Types == 1 ? ConvertTotalToExcess(s, standard) : standard.ElmPercent[e];
        // Comes after the lookup, so an energy-dispersive value of this line replaces the percent
        // taken from the standard.
        if (s.EDSWeightPercentsUseFlags && s.EDSWeightPercentsElementFlag[i]) a.WtPercents[i] = s.WeightPercent(i, line);
        if (i == s.OxygenChannel) specifiedOxygen = a.WtPercents[i];
    }
    return specifiedOxygen;
}

void AnalyzeWeightCalculate(int line, bool& firstPass, AnalysisContext& context, SampleRecord& sample,
                            const SampleRecord& standard) {
    RunTimeGuard(kCalculate, [&] { Calculate(line, firstPass, context, sample, standard); });
}

// Runs a single pass for a caller that keeps its own state. The same intensities object has to be
// handed in for every pass of a line, since it carries the previous values for the convergence
// test and the flags for messages already given.
void AnalyzeWeightCorrect(int line, WeightPassIntensities& intensities, WeightPassOutcome& outcome, bool firstPass,
                          AnalysisContext& context, SampleRecord& sample) {
    RunTimeGuard(kCorrect, [&] { Correct(line, intensities, outcome, firstPass, context, sample); });
}

}  // namespace tarvelin
