/*
 * Gathers the counts of the run's standards into time-ordered sets for each channel of a sample,
 * and derives from them the standard values that apply at a given time. UpdateGetStandards walks
 * the run's standard rows, loads and corrects the needed ones, adds a set for each matching
 * channel and interference slot, sorts the sets by time and refuses if an assignment has no data.
 * UpdateCalculateStdDrift then brackets a time between sets and stores the result for the
 * analysis, so it needs arrays filled for the same sample. The other public functions are helpers
 * for loading, logging and counting sets.
 */
#include "analysis/standard_drift.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "analysis/count_corrections.h"
#include "analysis/drift_interpolation.h"
#include "base/channel_search.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/sample_conditions.h"
#include "base/text.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "physics/element_checks.h"
#include "physics/statistics.h"
#include "physics/type_helpers.h"

namespace tarvelin {

namespace {

constexpr std::string_view kStandardDriftTitle = "UpdateGetStandards";
constexpr std::string_view kStandardDriftCrLf = "\r\n";

// Covers all MAXCHAN channels, not just the analysed ones, so no set of an earlier sample
// survives; the MAN arrays are left alone. The zeros also serve LogDriftArrays, where a channel
// with fewer sets than another shows 0 in the later rows.
void ClearStandardSets(StandardDriftArrays& d) {
    d.StdDriftSetCounts.fill(0);
    d.StdDriftSetBeams.fill(false);
    d.StdDriftReadBeams.fill(false);
    for (int c = 1; c <= MAXCHAN; ++c) {
        for (auto* a : {&d.StdDriftCounts[c], &d.StdDriftBackgrounds[c], &d.StdDriftCountTimes[c], &d.StdDriftBeams[c]})
            a->fill(0);
        d.StdDriftTimes[c].fill(0);
        d.StdDriftBackgroundTypes[c].fill(0);
        d.StdDriftRows[c].fill(0);
        d.IntfDriftSetCounts[c].fill(0);
        for (int k = 1; k <= MAXINTF; ++k) {
            d.IntfDriftCounts[c][k].fill(0);
            d.IntfDriftTimes[c][k].fill(0);
            d.IntfDriftBackgroundTypes[c][k].fill(0);
        }
    }
}

// The order of sets 1..n by time, equal times keeping their run order.
std::vector<int> TimeOrder(const Array1<double, MAXSET>& times, int n) {
    // For times 30, 10 and 20 the result is 2, 3, 1: the first place takes set 2. With no sets the
    // order is empty and Reorder changes nothing.
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return times[a] < times[b]; });
    return order;
}

// Works from a full copy, since writing in place would overwrite sets that have yet to move. The
// places in `order` count from 0 but the set numbers it holds count from 1, hence the k + 1.
// Entries beyond the sets in use stay as they are.
template <class T>
void Reorder(Array1<T, MAXSET>& a, const std::vector<int>& order) {
    const Array1<T, MAXSET> old = a;
    for (std::size_t k = 0; k < order.size(); ++k) a[static_cast<int>(k) + 1] = old[order[k]];
}

// Sets are found in run-row order; the interpolation picks neighbours by
// index, so they are put in time order, or rows acquired out of order would
// interpolate between the wrong sets.
void SortSetsByTime(const SampleRecord& sample, StandardDriftArrays& d) {
    for (int c = 1; c <= sample.AnalyzedChannelCount; ++c) {
        // The order is worked out once, before anything moves, and applied to each array of the
        // channel, so that set n means the same run row in all of them. A new per-set array has to
        // be reordered here as well.
        const std::vector<int> order = TimeOrder(d.StdDriftTimes[c], d.StdDriftSetCounts[c]);
        Reorder(d.StdDriftCounts[c], order);
        Reorder(d.StdDriftBackgrounds[c], order);
        Reorder(d.StdDriftCountTimes[c], order);
        Reorder(d.StdDriftBeams[c], order);
        Reorder(d.StdDriftBackgroundTypes[c], order);
        Reorder(d.StdDriftRows[c], order);
        Reorder(d.StdDriftTimes[c], order);
        for (int k = 1; k <= MAXINTF; ++k) {
            // Each interference slot can have its own standard, and so has its own number of sets,
            // times and order.
            const std::vector<int> intf = TimeOrder(d.IntfDriftTimes[c][k], d.IntfDriftSetCounts[c][k]);
            Reorder(d.IntfDriftCounts[c][k], intf);
            Reorder(d.IntfDriftBackgroundTypes[c][k], intf);
            Reorder(d.IntfDriftTimes[c][k], intf);
        }
    }
}

// Whether run row `row`'s standard is assigned to, or interferes on, an
// analysed channel of the sample.
bool RowIsNeeded(int number, const SampleRecord& sample) {
    // Needs only the standard number from the sample index, so GetStandards can pass over other
    // standards without loading their data.
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
        if (sample.StdAssign[i] == number) return true;
        for (int k = 1; k <= MAXINTF; ++k)
            if (sample.IntfStd[k][i] == number) return true;
    }
    return false;
}

// The standard's channel that measured channel i of the sample under the
// same conditions, or 0.
int MatchingChannel(int i, const SampleRecord& sample, const SampleRecord& standard) {
    const int m = IPOS5(false, i, sample, standard);
    if (m == 0) return 0;
    // Take-off and kilovolts are compared by channel as soon as either sample has combined
    // conditions; for two plain samples UpdateLoadStandardRow has already compared the
    // whole-sample values. A channel at 20 kilovolts thus finds no match in one counted at 15.
    if ((sample.CombinedConditionsFlag || standard.CombinedConditionsFlag) &&
        (sample.TakeOffArray[i] != standard.TakeOffArray[m] || sample.KiloVoltsArray[i] != standard.KiloVoltsArray[m]))
        return 0;
    // Integrated intensities and plain counts are different quantities, so a channel measured one
    // way cannot serve as standard for the other.
    if (sample.IntegratedIntensitiesUseIntegratedFlag[i] != standard.IntegratedIntensitiesUseIntegratedFlag[m]) return 0;
    if (AcquisitionDisabled(standard, m)) return 0;
    return m;
}

// Ends with the bare kilovolt value; the callers add the unit to their message.
std::string ConditionsText(int i, const SampleRecord& s) {
    return " for " + s.Symbol[i] + " " + s.Xray[i] + " " + "on spectrometer " + Str(static_cast<int>(s.Motor[i])) +
           " crystal " + s.Crystal[i] + " at " + Str(s.KiloVoltsArray[i]);
}

// Callers count on this not returning: AddSets raises its set number right after the call and
// would otherwise step past MAXSET.
void StandardDriftWarn(const std::string& text) { Fail(kStandardDriftTitle, text, MsgBoxStyle::Exclamation); }

// The averages of the row are taken once and handed to each channel that uses this standard,
// giving at most one new set per channel and one per interference slot. The same row can serve in
// both roles.
void AddSets(int row, const SampleRecord& sample, const SampleRecord& standard, StandardDriftArrays& d) {
    CountAverageRecord counts;
    MathCountAverage(counts, standard);
    AverageRecord backgrounds;
    MathArrayAverage(backgrounds, standard.BackgroundCounts, standard.DataRows, standard.AnalyzedChannelCount + 1,
                     standard);
    const int number = standard.Numbers;
    const bool setBeams = DataCorrectDataUsesSetBeams(standard);
    const bool readBeams = SampleBeamsRead(standard).Read;
    CheckBeamsNormalisedAlike(kStandardDriftTitle, standard);

    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
        if (sample.StdAssign[i] != number) continue;
        const int m = MatchingChannel(i, sample, standard);
        if (m == 0) continue;
        // These flags go only from false to true, so after the last row they say that at least one
        // set of the channel had such beams. Both can be true for one channel.
        if (setBeams) d.StdDriftSetBeams[i] = true;
        if (readBeams) d.StdDriftReadBeams[i] = true;
        // The number of sets may reach MAXSET but not pass it: with MAXSET sets stored, the next
        // matching row is refused before anything is written.
        if (d.StdDriftSetCounts[i] > MAXSET - 1)
            StandardDriftWarn("Too many assigned standard data sets for standard number " + Str(number) + ". " +
                              "Delete some standard sets for this standard number and try again.");
        const int n = ++d.StdDriftSetCounts[i];
        d.StdDriftCounts[i][n] = counts.Averages[m];
        d.StdDriftCountTimes[i][n] = standard.LastOnCountTime[m];
        d.StdDriftBeams[i][n] = counts.AverageBeamCurrent;
        d.StdDriftTimes[i][n] = counts.AverageDateTime;
        d.StdDriftBackgroundTypes[i][n] = standard.BackgroundType[m];
        d.StdDriftRows[i][n] = static_cast<std::int16_t>(row);
        d.StdDriftBackgrounds[i][n] = backgrounds.Averages[m];
    }

    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
        for (int k = 1; k <= MAXINTF; ++k) {
            // The match is still made for channel i itself, so the counts kept are those of the
            // channel's own line on the interference standard, which is what the interfering
            // element adds there. The beam, count time and background are not kept for these sets.
            if (sample.IntfStd[k][i] != number) continue;
            const int m = MatchingChannel(i, sample, standard);
            if (m == 0) continue;
            if (setBeams) d.StdDriftSetBeams[i] = true;
            if (readBeams) d.StdDriftReadBeams[i] = true;
            if (d.IntfDriftSetCounts[i][k] > MAXSET - 1)
                StandardDriftWarn("Too many assigned standard interference data sets for standard number " +
                                  Str(number) + ". " +
                                  "Delete some standard interference sets for this standard number and try again.");
            const int n = ++d.IntfDriftSetCounts[i][k];
            d.IntfDriftCounts[i][k][n] = counts.Averages[m];
            d.IntfDriftTimes[i][k][n] = counts.AverageDateTime;
            d.IntfDriftBackgroundTypes[i][k][n] = standard.BackgroundType[m];
        }
}

// True when no line of a combined-conditions sample is brought to the
// nominal beam: nothing is normalised, or no channel has a beam, read or set.
bool CombinedLinesNotNormalised(const SampleRecord& s) {
    // A nominal beam of 0 leaves nothing to normalise to, even with the correction turned on.
    if (!RunOptions.UseBeamDriftCorrectionFlag || ProgramData.NominalBeam == 0) return true;
    for (int j = 1; j <= s.DataRows; ++j) {
        // Lines with status 0 do not count. A single beam above 0, on one enabled channel of one
        // remaining line, is enough for the answer to be false.
        if (s.Status[j] == 0) continue;
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
            if (!AcquisitionDisabled(s, i) && SampleLineBeam(s, j, i) > 0) return false;
    }
    return true;
}

// The channels of a combined-conditions sample counted at another beam
// current than a standard set assigned to them.
void MarkOtherBeam(const SampleRecord& sample, const SampleRecord& standard, PerChannel<bool>& other) {
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
        if (sample.StdAssign[i] != standard.Numbers || AcquisitionDisabled(sample, i)) continue;
        const int m = MatchingChannel(i, sample, standard);
        if (m == 0) continue;
        // A combined-conditions standard has a beam current for each channel, a plain one a single
        // value for all. The comparison is exact, so 10 and 10.1 nA differ, and a mark is not
        // taken back when a later set does agree.
        const float beam = standard.CombinedConditionsFlag ? standard.BeamCurrentArray[m] : standard.BeamCurrents;
        if (beam != sample.BeamCurrentArray[i]) other[i] = true;
    }
}

// With nothing normalised to the nominal beam, counts at another beam current
// than the standard's cannot be compared: said once for the sample, naming
// the channels, rather than left to numbers that cannot be right.
void WarnOtherBeam(const SampleRecord& s, const PerChannel<bool>& other) {
    std::string channels;
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
        if (other[i]) channels += (channels.empty() ? "" : ", ") + s.Symbol[i] + " " + s.Xray[i] + " at " +
                                  StrNoBlank(s.BeamCurrentArray[i]) + " nA";
    if (channels.empty()) return;
    // Only written to the log, unlike the refusals of StandardDriftWarn, so the analysis goes on.
    IOWriteLog("WARNING- The counts of " + TypeLoadString(s) + " are not normalised to the nominal beam current, and "
               "its channels " + channels +
               " are counted at another beam current than their standards: their concentrations are not on the "
               "standards' footing and cannot be right. Turn on the beam drift correction with a nominal beam "
               "current, or acquire the standards at the same beam currents.");
}

// Can only run after the last row, because until then a later row may still supply a missing set.
void CheckComplete(const SampleRecord& s, const StandardDriftArrays& d) {
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        // A nonzero StdAssignsFlag marks a virtual standard, which has no measured counts to find.
        // Other channels without sets pass only if StandardDataExcused lets them.
        if (s.StdAssignsFlag[i] == 0 && d.StdDriftSetCounts[i] == 0) {
            if (!StandardDataExcused(i, s))
                StandardDriftWarn(
                    "No standard data found for standard number " + Str(static_cast<int>(s.StdAssign[i])) +
                    ConditionsText(i, s) + " KeV for standard assignments. Either acquire count data " +
                    "for the indicated element on the indicated standard at the indicated conditions or " +
                    "change the standard assignment by clicking on the Analyze! | Standard Assignments buttons." +
                    std::string(kStandardDriftCrLf) + std::string(kStandardDriftCrLf) +
                    "Also, make sure that the Use Automatic Analysis flag in the Acquisition Options window is not "
                    "checked, at " +
                    "least until all standards have been acquired.");
        }
        // An unused slot holds 0 and is passed over; a slot with a standard needs at least one
        // set.
        for (int k = 1; k <= MAXINTF; ++k)
            if (s.IntfStd[k][i] > 0 && d.IntfDriftSetCounts[i][k] == 0)
                StandardDriftWarn(
                    "No interference standard data found for standard number " +
                    Str(static_cast<int>(s.IntfStd[k][i])) + ConditionsText(i, s) +
                    " KeV for standard interference assignments. Either acquire count data " +
                    "for the indicated element on the indicated standard at the indicated conditions or " +
                    "change the standard assignment by clicking on the Analyze! | Standard Assignments buttons.");
    }
}

void LogDriftArrays(const SampleRecord& s, const StandardDriftArrays& d) {
    // Standard numbers and set counts are turned into floats because DriftLogRow takes float
    // values for its columns.
    auto assigned = [&](int i) { return static_cast<float>(s.StdAssign[i]); };
    IOWriteLog(std::string(kStandardDriftCrLf) + "Standard drift array set numbers:");
    DriftLogRow(s, FmtI8, assigned);
    DriftLogRow(s, FmtI8, [&](int i) { return static_cast<float>(d.StdDriftSetCounts[i]); });

    IOWriteLog("Standard Drift Arrays Counts:");
    DriftLogRow(s, FmtI8, assigned);
    for (int n = 1; n <= UpdateGetMaxSets(1, s, d); ++n) DriftLogRow(s, Fmt8d2, [&](int i) { return d.StdDriftCounts[i][n]; });

    // The highest slot in use, not how many are used, so an empty slot between two used ones is
    // printed as zeros.
    const int setSlots = UpdateGetMaxInterf(s);
    IOWriteLog(std::string(kStandardDriftCrLf) + "Interference Standard Drift Array Set Numbers:");
    for (int k = 1; k <= setSlots; ++k) {
        DriftLogRow(s, FmtI8, [&](int i) { return static_cast<float>(s.IntfStd[k][i]); });
        DriftLogRow(s, FmtI8, [&](int i) { return static_cast<float>(d.IntfDriftSetCounts[i][k]); });
    }
    for (int n = 1; n <= UpdateGetMaxSets(2, s, d); ++n) {
        IOWriteLog("Set " + Str(n) + " Interference Standard Drift Arrays Counts:");
        for (int k = 1; k <= setSlots; ++k) {
            DriftLogRow(s, FmtI8, [&](int i) { return static_cast<float>(s.IntfStd[k][i]); });
            DriftLogRow(s, Fmt8d2, [&](int i) { return d.IntfDriftCounts[i][k][n]; });
        }
    }
}

void GetStandards(const SampleRecord& sample, StandardDriftArrays& drift) {
    if (Flags.DebugMode) {
        IOWriteLog("");
        IOWriteLog("Entering UpdateGetStandards...");
    }
    // A sample with EDS elements but no analysed channels is let through; the loops over its
    // channels then have nothing to do.
    if (sample.AnalyzedChannelCount < 1 && ElementGetEDSElements(sample) < 1)
        StandardDriftWarn("No analyzed elements in sample " + Str(static_cast<int>(sample.Numbers)) + " " +
                          sample.Names + ". Either click the " +
                          "Acquire! | New Sample, or the Acquire! | Elements/Cations buttons " +
                          "to add some analyzed elements to the run first.");
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
        if (sample.StdAssign[i] == 0)
            StandardDriftWarn("Element " + sample.Symbol[i] + " has not been assigned a standard. " +
                              "Click the Analyze! | Standard Assignments buttons " +
                              "to assign standards to the analyzed elements first and try again.");
    // AddSets appends to the set counts it finds, so without this a second call would add the same
    // rows again.
    ClearStandardSets(drift);

    // One record is reused and overwritten for each row, so whatever is needed from a standard has
    // to be copied out before the next one loads.
    auto standard = std::make_unique<SampleRecord>();
    // Depends on the sample alone, so it is settled once before the loop. Comparing beam currents
    // matters only when the counts are not brought to a common beam.
    const bool footing = sample.CombinedConditionsFlag && CombinedLinesNotNormalised(sample);
    PerChannel<bool> otherBeam{};
    const auto& ix = SampleIndex;
    for (int row = 1; row <= ix.NumberOfSamples; ++row) {
        // Rows of type 1 are the standards. These tests use only the index and come first, which
        // spares loading and correcting rows that would be dropped anyway.
        if (ix.SampleTypes[row] != 1 || ix.SampleDeletedFlags[row]) continue;
        if (!RowIsNeeded(ix.SampleNumbers[row], sample)) continue;

        StatusFormStep(ProgressWindow::AnalysisStatus,
                       "Loading Count Data for " + SampleGetString(static_cast<std::int16_t>(row)));

        // A row that does not fit is no failure, since another row of the same standard may do;
        // CheckComplete refuses later if none did.
        if (!UpdateLoadStandardRow(row, 0, sample, *standard)) continue;
        AddSets(row, sample, *standard, drift);
        if (footing) MarkOtherBeam(sample, *standard, otherBeam);
    }
    // Has to wait until all rows are in, and must be done before UpdateCalculateStdDrift uses the
    // sets.
    SortSetsByTime(sample, drift);
    if (footing) WarnOtherBeam(sample, otherBeam);

    CheckComplete(sample, drift);
    if (Flags.DebugMode) LogDriftArrays(sample, drift);
}

}  // namespace

// Gives the MAN arrays their full size up front; UpdateGetMaxSets tests whether they are empty
// before it reads them.
StandardDriftArrays::StandardDriftArrays() {
    MAN.MANStdCounts.Redim(MAXCHAN, MAXMAN, MAXSET);
    MAN.MANStdTimes.Redim(MAXCHAN, MAXMAN, MAXSET);
    MAN.MANStdSetCounts.Redim(MAXCHAN, MAXMAN);
}

void UpdateGetStandards(const SampleRecord& sample, StandardDriftArrays& drift) {
    try {
        RunTimeGuard(kStandardDriftTitle, [&] { GetStandards(sample, drift); });
    } catch (const Abort&) {
        // Half-built arrays would give some channels sets and others none:
        // after a failure there are none.
        ClearStandardSets(drift);
        // Passed on so that the caller stops too; clearing the arrays does not settle the failure.
        throw;
    }
}

// The record `standard` is overwritten even when the answer is false, so its contents are of use
// only after true. The counts come back corrected in the given mode; UpdateGetStandards passes 0.
bool UpdateLoadStandardRow(int row, std::int16_t correctionMode, const SampleRecord& sample, SampleRecord& standard) {
    DataGetMDBSample(static_cast<std::int16_t>(row), standard);
    DataCorrectData(correctionMode, standard);
    const SampleRecord& s = standard;
    // A row without data lines, or with none of them good, has nothing to average.
    if (s.DataRows == 0 || s.GoodDataRows == 0) return false;
    if (s.IntegratedIntensitiesUseFlags != sample.IntegratedIntensitiesUseFlags) return false;
    // Whole-sample conditions have to agree only when neither sample is combined. Otherwise the
    // row is accepted here and MatchingChannel decides channel by channel.
    return sample.CombinedConditionsFlag || s.CombinedConditionsFlag ||
           (s.TakeOffs == sample.TakeOffs && s.KiloVolts == sample.KiloVolts);
}

std::string DriftSlotOrdinal(int k) {
    switch (k) {
        case 1: return "1st";
        case 2: return "2nd";
        case 3: return "3rd";
        default: return Str(k) + "th";
    }
}

// Calls `value` with each channel number from 1 and lays the results out with the same column
// format, so rows logged one after another line up by channel.
void DriftLogRow(const SampleRecord& s, std::string_view format, const std::function<float(int)>& value) {
    std::string row;
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) row += FormatText(FormatNumber(value(i), format), FmtA8);
    IOWriteLog(row);
}

// Two cases excuse a channel without standard counts: aggregate intensities are in use and IPOS8
// finds a position for its element and line, or quantification is disabled for the channel.
bool StandardDataExcused(int chan, const SampleRecord& s) {
    return (RunOptions.UseAggregateIntensitiesFlag && IPOS8(chan, s.Symbol[chan], s.Xray[chan], s) > 0) ||
           s.DisableQuantFlag[chan] != 0;
}

// Mode 1 looks at the assigned standards, 2 at the interference standards and 3 at the MAN
// standards; another mode gives 0. The result is the largest number of sets in one channel or
// slot, not a total, so it serves as the upper bound of a loop over sets.
int UpdateGetMaxSets(int mode, const SampleRecord& sample, const StandardDriftArrays& drift) {
    int most = 0;
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i) {
        if (mode == 1) most = std::max<int>(most, drift.StdDriftSetCounts[i]);
        if (mode == 2)
            for (int k = 1; k <= MAXINTF; ++k) most = std::max<int>(most, drift.IntfDriftSetCounts[i][k]);
        // MAN arrays that have not been sized count as having no sets.
        if (mode == 3 && !drift.MAN.MANStdSetCounts.Empty())
            for (int j = 1; j <= MAXMAN; ++j) most = std::max<int>(most, drift.MAN.MANStdSetCounts(i, j));
    }
    return most;
}

// Returns the highest slot number in use on some channel, not a count: with slots 1 and 3 filled
// the answer is 3, so a loop from 1 to the result reaches both.
int UpdateGetMaxInterf(const SampleRecord& sample) {
    int highest = 0;
    for (int i = 1; i <= sample.AnalyzedChannelCount; ++i)
        for (int k = 1; k <= MAXINTF; ++k)
            if (sample.IntfStd[k][i] > 0) highest = std::max(highest, k);
    return highest;
}

// Fills the standard values of one channel for time t, normally the time of the sample being
// analysed. The sets must already be in time order, as UpdateGetStandards leaves them, because
// neighbours are picked by index. The drift option is handed to DriftFindSets, which chooses the
// sets.
void UpdateCalculateStdDrift(int chan, double t, AnalysisRecord& analysis, const StandardDriftArrays& drift) {
    RunTimeGuard("UpdateCalculateStdDrift", [&] {
        const auto& d = drift;
        const bool useDrift = RunOptions.UseDriftFlag;
        const DriftBracket b = DriftFindSets(d.StdSetTimes(chan), t, DriftEqualTime::Earlier, useDrift);
        analysis.StdCounts[chan] = b.Value(d.StdDriftCounts[chan]);
        analysis.StdCountTimes[chan] = b.Value(d.StdDriftCountTimes[chan]);
        analysis.StdBeamCurrents[chan] = b.Value(d.StdDriftBeams[chan]);
        // A row number cannot be interpolated, so the row of the earlier set stands for the pair.
        analysis.StdSampleRows[chan] = d.StdDriftRows[chan][b.Earlier];

        for (int k = 1; k <= MAXINTF; ++k) {
            // Each slot gets its own bracket, since an interference standard is measured at other
            // times than the assigned one and may have a different number of sets.
            const DriftBracket f = DriftFindSets(d.IntfSetTimes(chan, k), t, DriftEqualTime::Earlier, useDrift);
            analysis.StdIntfCounts[k][chan] = f.Value(d.IntfDriftCounts[chan][k]);
        }
    });
}

}  // namespace tarvelin
