/*
 * Estimates the continuum background under a peak from standards assigned as MAN standards, by a
 * least-squares fit of their intensities against mean atomic number (Z-bar). UpdateGetMANStandards
 * gathers the measured sets into context.Drift.MAN, UpdateCalculateMANDrift reduces them to one
 * intensity per slot at a given time, UpdateFitMAN turns these into coefficients, and
 * MANBackground evaluates the curve. They must run in that order, since each step reads what the
 * one before it left in the shared context. UpdateStdMANBackgrounds runs the last three for the
 * stored sets of the standards and interference standards and subtracts the result from their
 * counts.
 */
#include "analysis/man_background.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "analysis/count_corrections.h"
#include "analysis/drift_interpolation.h"
#include "base/channel_search.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/least_squares.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "physics/element_checks.h"
#include "physics/statistics.h"

namespace tarvelin {

namespace {

constexpr std::string_view kManBackgroundCrLf = "\r\n";

std::string BackgroundLineText(int i, const SampleRecord& s) { return s.Symbol[i] + " " + s.Xray[i]; }

// Lets the row loop skip a standard before the costly load. Only slots of channels with background
// type 1 count, so a standard assigned solely to channels of another type is not loaded.
bool UsesMAN(int number, const SampleRecord& sample) {
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
        if (sample.BackgroundType[i] == 1)
            for (int j = 1; j <= MAXMAN; ++j)
                if (sample.MANStdAssign[j][i] == number) return true;
    return false;
}

// A set count of 0 is what marks a slot as having no data for the check and the fit. Counts and
// times are zeroed with it so that nothing of an earlier load is left behind.
void ClearMANSets(MANDriftArrays& man) {
    for (int i = 1; i <= MAXCHAN; ++i)
        for (int j = 1; j <= MAXMAN; ++j) {
            man.MANStdSetCounts(i, j) = 0;
            for (int k = 1; k <= MAXSET; ++k) {
                man.MANStdCounts(i, j, k) = 0;
                man.MANStdTimes(i, j, k) = 0;
            }
        }
}

// Adds the sets of one stored standard to every slot it fills. Sets beyond
// the 30 a slot holds are dropped; the operator hears of it once per standard.
void AddMANSets(const SampleRecord& sample, const SampleRecord& standard, MANDriftArrays& man,
                std::set<int>& warnedTooMany) {
    // The standard's lines are averaged once, and that average serves each slot the standard
    // fills.
    CountAverageRecord counts;
    MathCountAverage(counts, standard);
    const int number = standard.Numbers;
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
        for (int j = 1; j <= MAXMAN; ++j) {
            if (sample.MANStdAssign[j][i] != number) continue;
            // Channel numbers differ between samples, so m is the standard's channel matching
            // channel i, and m = 0 means it has none. From here on the sample is indexed by i and
            // the standard by m.
            const int m = IPOS5(false, i, sample, standard);
            if (m == 0 || standard.BackgroundType[m] == 0) continue;
            // The two channels' conditions are compared here only if one of the samples combines
            // several conditions. The match is exact, so a set taken at another voltage never
            // mixes into the slot.
            if ((sample.CombinedConditionsFlag || standard.CombinedConditionsFlag) &&
                (sample.TakeOffArray[i] != standard.TakeOffArray[m] ||
                 sample.KiloVoltsArray[i] != standard.KiloVoltsArray[m]))
                continue;
            if (sample.IntegratedIntensitiesUseIntegratedFlag[i] != standard.IntegratedIntensitiesUseIntegratedFlag[m])
                continue;
            if (AcquisitionDisabled(standard, m)) continue;
            if (man.MANStdSetCounts(i, j) >= MAXSET) {
                // The insert succeeds only the first time a standard number is seen, and the set
                // is shared by all rows of one load, so the box names only the first channel that
                // overflowed.
                if (warnedTooMany.insert(number).second)
                    Operator().MsgBox("WARNING- Too many MAN standardizations on standard " + Str(number) + " for " +
                                          BackgroundLineText(i, sample),
                                      MsgBoxStyle::Exclamation, "UpdateGetMANStandards");
                continue;
            }
            // The set count is raised first and then used as the index, so the first set lands at
            // 1 and later rows append behind it in index order.
            const int n = ++man.MANStdSetCounts(i, j);
            man.MANStdCounts(i, j, n) = counts.Averages[m];
            man.MANStdTimes(i, j, n) = counts.AverageDateTime;
        }
}

// Every assigned slot without data is reported; a channel whose slots with
// data cannot carry its fit (the stored order, lowered to what its assigned
// standards allow) stops the analysis, since an empty slot would otherwise
// enter the fit as an intensity of 0.
void CheckMANSets(const SampleRecord& s, const MANDriftArrays& man, bool requireFits) {
    // Holds the first channel that cannot carry its fit. The loop goes on after finding one, so
    // the operator sees the warnings for all the empty slots before the analysis is stopped.
    int failing = 0;
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        if (s.BackgroundType[i] != 1) continue;
        int assigned = 0, withData = 0;
        for (int j = 1; j <= MAXMAN; ++j) {
            if (s.MANStdAssign[j][i] <= 0) continue;
            ++assigned;
            if (man.MANStdSetCounts(i, j) > 0) {
                ++withData;
                continue;
            }
            Operator().MsgBox(
                "WARNING- No MAN standard data found for standard number " + Str(static_cast<int>(s.MANStdAssign[j][i])) +
                    " for " + BackgroundLineText(i, s) + " " + "on spectrometer " + Str(static_cast<int>(s.Motor[i])) +
                    " crystal " + s.Crystal[i] + " at " + Str(s.KiloVoltsArray[i]) +
                    " KeV for MAN assignments. Either acquire count data " +
                    "for the indicated element on the indicated standard at the indicated conditions or " +
                    "remove the MAN assignment by clicking on the Analytical | MAN Assignments menu items " +
                    "and remove the standard from the MAN assignments by first selecting the element from " +
                    "the Element grid, then use a <ctrl> click on the Current Standards list box and " +
                    "click the Update Fit button.",
                MsgBoxStyle::Exclamation, "UpdateGetMANStandards");
        }
        // A curve of order n needs n + 1 points, but no more than were assigned: order 2 with five
        // standards needs data on 3, with two standards on 2. A channel with no standards assigned
        // needs 0 and passes here; UpdateFitMAN refuses it later for having no points.
        const int needed = std::min(static_cast<int>(s.MANLinearFitOrder[i]) + 1, assigned);
        if (withData < needed && failing == 0) failing = i;
    }
    if (failing != 0 && requireFits)
        Fail("UpdateGetMANStandards",
             "Not enough MAN standard data for " + BackgroundLineText(failing, s) + ": the fit of order" +
                 Str(static_cast<int>(s.MANLinearFitOrder[failing])) + " needs data on at least" +
                 Str(std::min(static_cast<int>(s.MANLinearFitOrder[failing]) + 1, MAXMAN)) +
                 " of its MAN standards.");
}

// The slot and set limits are the highest in use over all channels, so a channel with fewer of
// them shows zeros in the remaining rows.
void LogMANSets(const SampleRecord& s, const MANDriftArrays& man, const StandardDriftArrays& drift) {
    const int setSlots = UpdateGetMaxMAN(s);
    IOWriteLog("MAN Standard drift array set numbers:");
    for (int j = 1; j <= setSlots; ++j) {
        DriftLogRow(s, FmtI8, [&](int i) { return static_cast<float>(s.MANStdAssign[j][i]); });
        DriftLogRow(s, FmtI8, [&](int i) { return static_cast<float>(man.MANStdSetCounts(i, j)); });
    }
    // Kind 3 asks for the number of MAN sets, as 1 and 2 ask for the standard and interference
    // sets in StdMANBackgrounds.
    for (int k = 1; k <= UpdateGetMaxSets(3, s, drift); ++k) {
        IOWriteLog("Set " + Str(k) + " MAN Standard Drift Arrays Counts:");
        for (int j = 1; j <= setSlots; ++j) {
            DriftLogRow(s, FmtI8, [&](int i) { return static_cast<float>(s.MANStdAssign[j][i]); });
            DriftLogRow(s, Fmt8d2, [&](int i) { return man.MANStdCounts(i, j, k); });
        }
    }
}

void GetMANStandards(int mode, const SampleRecord& sample, AnalysisContext& context, bool requireFits) {
    if (Flags.DebugMode) {
        IOWriteLog("");
        IOWriteLog("Entering UpdateGetMANStandards...");
    }
    // This only warns and returns ahead of the clearing below, so the drift arrays keep what they
    // held. A sample with only EDS elements passes the test.
    if (sample.AnalyzedChannelCount < 1 && ElementGetEDSElements(sample) < 1) {
        Operator().MsgBox("WARNING- No elements in this sample at " + Str(sample.TakeOffs) + " degrees  and " +
                              Str(sample.KiloVolts) + " KeV " + "for the MAN assignments. Click the Acquire | New Sample, buttons " +
                              "to add some analyzed elements to the run first or change the KeV field " +
                              "in the MAN Fits window and click Re-Load.",
                          MsgBoxStyle::Exclamation, "UpdateGetMANStandards");
        return;
    }
    MANDriftArrays& man = context.Drift.MAN;
    // AddMANSets appends to the slots, so a reload without this would store each set a second
    // time.
    ClearMANSets(man);

    std::set<int> warnedTooMany;
    auto standard = std::make_unique<SampleRecord>();
    const auto& ix = SampleIndex;
    for (int row = 1; row <= ix.NumberOfSamples; ++row) {
        // Only rows of sample type 1 that are not deleted take part. This and the assignment test
        // use the index and the sample alone, before anything is loaded.
        if (ix.SampleTypes[row] != 1 || ix.SampleDeletedFlags[row]) continue;
        if (!UsesMAN(ix.SampleNumbers[row], sample)) continue;
        if (mode == kMANLoadForAnalysis) {
            StatusFormStep(ProgressWindow::AnalysisStatus,
                           "Loading Count Data for MAN  " + SampleGetString(static_cast<std::int16_t>(row)));
        }
        // Off-peak acquired standards count with their gross on-peak intensity
        // when asked (every channel corrected as a MAN channel).
        const std::int16_t correction = RunOptions.UseOffPeakElementsForMANFlag ? 1 : 0;
        // One record is reused for each row, and a row that does not load is passed over. A slot
        // that gets no set for this reason is reported by CheckMANSets.
        if (!UpdateLoadStandardRow(row, correction, sample, *standard)) continue;
        AddMANSets(sample, *standard, man, warnedTooMany);
    }
    CheckMANSets(sample, man, requireFits);
    if (Flags.DebugMode && mode == kMANLoadForAnalysis) LogMANSets(sample, man, context.Drift);
}

// The absorption factor of run standard `f` for channel `i`: its ZAF
// absorption factor, or its beta factor under the alpha-factor methods.
float BackgroundStandardAbsorption(int i, int f, const AnalysisRecord& a) {
    return RunOptions.CorrectionFlag == 0 ? a.StdFactors(i, f, 1) : a.StdBetas(i, f);
}

// Both the run option and the channel's own flag must be on. The fit and MANBackground ask the
// same question, so a factor multiplied in before the fit is divided out again afterwards.
bool AbsorptionCorrected(int i, const SampleRecord& s) { return RunOptions.UseMANAbsFlag && s.MANAbsCorFlag[i]; }

}  // namespace

// After an Abort the partly filled sets are cleared before the exception goes on, so a later fit
// finds empty slots rather than an incomplete load.
void UpdateGetMANStandards(int mode, const SampleRecord& sample, AnalysisContext& context, bool requireFits) {
    try {
        RunTimeGuard("UpdateGetMANStandards", [&] { GetMANStandards(mode, sample, context, requireFits); });
    } catch (const Abort&) {
        ClearMANSets(context.Drift.MAN);
        throw;
    }
}

// Overwrites the channel's slot intensities in Analysis with their values at time t. It has to run
// again whenever the time changes, before UpdateFitMAN for the same channel.
void UpdateCalculateMANDrift(int chan, double t, AnalysisContext& context) {
    RunTimeGuard("UpdateCalculateMANDrift", [&] {
        const MANDriftArrays& man = context.Drift.MAN;
        for (int j = 1; j <= MAXMAN; ++j) {
            // As for the assigned standards, only the filled sets are searched.
            const int sets = man.MANStdSetCounts(chan, j);
            Array1<double, MAXSET> times{};
            Array1<float, MAXSET> counts{};
            for (int k = 1; k <= sets; ++k) {
                times[k] = man.MANStdTimes(chan, j, k);
                counts[k] = man.MANStdCounts(chan, j, k);
            }
            // The span ends at the last filled set. The unused entries hold time 0 and would
            // otherwise be searched as if they were real measurements.
            const DriftBracket b = DriftFindSets(Span1<const double>(times.data(), static_cast<std::size_t>(sets)), t,
                                                 DriftEqualTime::Earlier, RunOptions.UseDriftFlag);
            context.Analysis.MANStdCounts[j][chan] = b.Value(counts);
        }
    });
}

void UpdateFitMAN(int chan, AnalysisContext& context, const SampleRecord& sample) {
    RunTimeGuard("UpdateFitMAN", [&] {
        AnalysisRecord& a = context.Analysis;
        const MANDriftArrays& man = context.Drift.MAN;
        Array1<float, MAXMAN> x{}, y{}, absorption{}, corrected{};
        Array1<int, MAXMAN> numbers{};
        int n = 0;
        for (int j = 1; j <= MAXMAN; ++j) {
            const int number = sample.MANStdAssign[j][chan];
            if (number <= 0) continue;
            // Z-bars and absorption factors are indexed by the standard's position in the run
            // list, not by its number. An assigned standard absent from the run is refused, while
            // one that merely lacks data is left out of the fit.
            const int f = IPOS2(RunStandardList.NumberOfStandards, static_cast<std::int16_t>(number), RunStandardList.StandardNumbers);
            if (f == 0) Fail("UpdateFitMAN", "MAN standard number " + Str(number) + " is not in run");
            // A slot whose standard has no data would enter as an intensity of 0.
            if (man.MANStdSetCounts.Empty() || man.MANStdSetCounts(chan, j) == 0) continue;
            // Points are packed without gaps: if only slots 1 and 3 have data, they become points
            // 1 and 2.
            ++n;
            numbers[n] = number;
            x[n] = a.StdZbars[f];
            y[n] = a.MANStdCounts[j][chan];
            absorption[n] = BackgroundStandardAbsorption(chan, f, a);
            corrected[n] = y[n];
            // Multiplying by the factor removes the standard's absorption, so that the points
            // depend on Z-bar alone: 10 counts with a factor of 1.2 enter the fit as 12. A factor
            // of 0 leaves the count as measured.
            if (AbsorptionCorrected(chan, sample) && absorption[n] != 0) corrected[n] = y[n] * absorption[n];
        }
        if (n == 0) {
            const std::int16_t row = SampleGetRowOfSample(sample);
            Fail("UpdateFitMAN", "No MAN data to fit for " + BackgroundLineText(chan, sample) + " in sample " +
                                     (row > 0 ? SampleGetString(row) : sample.Names));
        }
        // Capped at 2 because only three coefficients are stored, enough for a parabola.
        std::int16_t order = static_cast<std::int16_t>(std::min<int>(sample.MANLinearFitOrder[chan], 2));
        if (Flags.DebugMode) {
            std::string list;
            for (int p = 1; p <= n; ++p) list += Str(numbers[p]);
            IOWriteLog(std::string(kManBackgroundCrLf) + "MAN fit data and coefficients for " + sample.Symbol[chan] +
                       list);
            IOWriteLog("Order " + Str(static_cast<int>(order)) + " npts " + Str(n));
            auto values = [&](std::string_view label, const Array1<float, MAXMAN>& v) {
                std::string line(label);
                for (int p = 1; p <= n; ++p) line += MiscAutoFormat(v[p]);
                IOWriteLog(line);
            };
            values("Z-bars: ", x);
            values("Counts: ", y);
            values("AbsCor: ", absorption);
            values("Counts: ", corrected);
        }
        Array1<float, 3> coefficients{};
        LeastSquares(order, n, x, corrected, coefficients);
        for (int c = 1; c <= 3; ++c) {
            // Tested before storing, so a value that is infinite or not a number raises an
            // overflow error instead of reaching a background.
            if (!std::isfinite(coefficients[c])) ThrowRunTimeError(kOverflow);
            a.MANCoefficients[c][chan] = coefficients[c];
        }
        if (Flags.DebugMode)
            IOWriteLog("Coeffs: " + MiscAutoFormat(coefficients[1]) + MiscAutoFormat(coefficients[2]) +
                       MiscAutoFormat(coefficients[3]));
    });
}

// Evaluates the parabola at the given Z-bar, then divides by the absorption factor of the material
// to return to the intensity as measured. With coefficients 1, 0.5 and 0.01, a Z-bar of 20 gives 1
// + 10 + 4 = 15, and a factor of 1.25 makes it 12. A factor of 0 or less skips the division.
float MANBackground(int chan, float zbar, float absorption, const AnalysisRecord& a, const SampleRecord& s) {
    const float b = a.MANCoefficients[1][chan] + a.MANCoefficients[2][chan] * zbar +
                    a.MANCoefficients[3][chan] * zbar * zbar;
    if (AbsorptionCorrected(chan, s) && absorption > 0) return b / absorption;
    return b;
}

// Returns the highest slot in use, not the number of filled slots: with slots 1 and 4 filled it
// gives 4, and with none 0. That makes it a valid upper bound for loops over slots with gaps.
int UpdateGetMaxMAN(const SampleRecord& sample) {
    int highest = 0;
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
        for (int j = 1; j <= MAXMAN; ++j)
            if (sample.MANStdAssign[j][i] > 0) highest = std::max(highest, j);
    return highest;
}

namespace {

// Subtracts in place from the drift arrays, so it must run once per filling of them; a second run
// would take the background off twice. The MAN sets, Z-bars and absorption factors must already be
// in the context.
void StdMANBackgrounds(AnalysisContext& context, const SampleRecord& s) {
    AnalysisRecord& a = context.Analysis;
    StandardDriftArrays& d = context.Drift;
    const int stdSets = UpdateGetMaxSets(1, s, d);
    auto logStd = [&](std::string_view title, const ChannelBySet<float>& values) {
        IOWriteLog(title);
        for (int l = 1; l <= stdSets; ++l) DriftLogRow(s, Fmt8d1, [&](int i) { return values[i][l]; });
    };
    if (Flags.DebugMode) {
        IOWriteLog("");
        IOWriteLog("Entering UpdateStdMANBackgrounds...");
        logStd("Standard drift arrays counts (uncorrected for MAN/Interference):", d.StdDriftCounts);
    }
    // The background of run standard `f` for channel `i` at time `t`.
    auto background = [&](int i, int f, double t) {
        // The fit is repeated for each set because the MAN intensities are taken at that set's own
        // time. The channel's coefficients in Analysis are therefore those of the last call.
        UpdateCalculateMANDrift(i, t, context);
        UpdateFitMAN(i, context, s);
        return MANBackground(i, a.StdZbars[f], BackgroundStandardAbsorption(i, f, a), a, s);
    };
    const auto& lists = RunStandardList;
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        const int number = s.StdAssign[i];
        const int k = IPOS2(lists.NumberOfStandards, static_cast<std::int16_t>(number), lists.StandardNumbers);
        // The lookup is made for each channel, whatever its background type, so a channel whose
        // standard is not in the run stops the calculation even if it has no MAN sets.
        if (k == 0) Fail("UpdateStdMANBackgrounds", "Standard number " + Str(number) + " is not in the run");
        for (int l = 1; l <= stdSets; ++l) {
            // The loop runs to the highest set count of all channels; a time of 0 marks a set this
            // channel does not have.
            if (d.StdDriftBackgroundTypes[i][l] != 1 || d.StdDriftTimes[i][l] <= 0) continue;
            const float b = background(i, k, d.StdDriftTimes[i][l]);
            d.StdDriftBackgrounds[i][l] = b;
            d.StdDriftCounts[i][l] -= b;
            // Exactly zero is refused too: 50 counts less a background of 48 leaves 2 and passes,
            // 48 less 48 stops.
            if (d.StdDriftCounts[i][l] <= 0)
                Fail("UpdateStdMANBackgrounds", "Standard number " + Str(number) + " " + s.Symbol[i] +
                                                    " MAN background corrected counts are zero or negative");
        }
    }
    if (Flags.DebugMode) {
        logStd("Standard MAN calculated background counts:", d.StdDriftBackgrounds);
        logStd("Standard drift arrays counts (MAN corrected):", d.StdDriftCounts);
    }

    const int intfSets = UpdateGetMaxSets(2, s, d);
    const int setSlots = UpdateGetMaxInterf(s);
    auto logIntf = [&](std::string_view title, auto value) {
        for (int h = 1; h <= setSlots; ++h) {
            IOWriteLog(DriftSlotOrdinal(h) + std::string(title));
            for (int l = 1; l <= intfSets; ++l) DriftLogRow(s, Fmt8d1, [&](int i) { return value(i, h, l); });
        }
    };
    if (Flags.DebugMode)
        logIntf(" Interference standard drift arrays counts (uncorrected for MAN):",
                [&](int i, int h, int l) { return d.IntfDriftCounts[i][h][l]; });
    // Kept only for the log below; unlike the standards' backgrounds, these are not stored in the
    // drift arrays.
    ChannelBySlotBySet<float> intfBackgrounds{};
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
        for (int h = 1; h <= setSlots; ++h) {
            const int number = s.IntfStd[h][i];
            if (number <= 0) continue;
            const int u = IPOS2(lists.NumberOfStandards, static_cast<std::int16_t>(number), lists.StandardNumbers);
            if (u == 0)
                Fail("UpdateStdMANBackgrounds", "Standard number " + Str(number) +
                                                    " is an invalid interference standard on " + s.Symbol[i] + " channel");
            for (int l = 1; l <= intfSets; ++l) {
                if (d.IntfDriftBackgroundTypes[i][h][l] != 1 || d.IntfDriftTimes[i][h][l] <= 0) continue;
                const float b = background(i, u, d.IntfDriftTimes[i][h][l]);
                intfBackgrounds[i][h][l] = b;
                float& counts = d.IntfDriftCounts[i][h][l];
                counts -= b;
                // An interference standard may hold next to nothing of the interfering line, so
                // scatter around zero is tolerated. With 5 counts, a background of 6.5 leaves
                // -1.5, which is kept and logged, while a background of 8 leaves -3 and stops.
                if (counts < -2)
                    Fail("UpdateStdMANBackgrounds",
                         "Interference standard number " + Str(number) + " " + s.Symbol[i] +
                             " MAN background corrected counts are very negative " + "(" + Str(counts) + "). " +
                             "There may be an interference assigned that does not actually exist.");
                if (counts <= 0)
                    IOWriteLog("Warning- Zero or less interference counts for " + s.Symbol[i] + " on standard " +
                               Str(number));
            }
        }
    if (Flags.DebugMode)
        logIntf(" Interference standard MAN calculated background counts:",
                [&](int i, int h, int l) { return intfBackgrounds[i][h][l]; });
}

}  // namespace

void UpdateStdMANBackgrounds(AnalysisContext& context, const SampleRecord& sample) {
    RunTimeGuard("UpdateStdMANBackgrounds", [&] { StdMANBackgrounds(context, sample); });
}

}  // namespace tarvelin
