/*
 * Takes the counts that interfering elements add to a channel's line off the assigned standard's
 * drift sets. Each contribution is the interference standard's intensity at the set's time, scaled
 * by the two standards' percents of the interferer and by their matrix corrections. The drift
 * arrays are changed in place, so they must be freshly loaded before each call, or the
 * contributions come off twice. The standards' percents and correction factors must already be in
 * the analysis record.
 */
#include "analysis/standard_interferences.h"

#include <string>

#include "analysis/drift_interpolation.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"

namespace tarvelin {

namespace {

constexpr std::string_view kInterferencesTitle = "UpdateStdInterferences";
constexpr std::string_view kInterferencesCrLf = "\r\n";

// Does not return: callers go on to use the value they have just tested as an index or divisor.
void InterferencesWarn(const std::string& text) { Fail(kInterferencesTitle, text); }

// The position in the run's standard list, 0 when absent; it is the standard's index into
// StdPercents, StdFactors and StdBetas.
int InterferenceStandardPosition(int number) {
    const auto& list = RunStandardList;
    return IPOS2(list.NumberOfStandards, static_cast<std::int16_t>(number), list.StandardNumbers);
}

// Searches the analysed channels only, so an interferer that is merely specified counts as not
// found. With duplicate channels of an element the first is taken.
int InterferenceChannelOfSymbol(const std::string& symbol, const SampleRecord& s) {
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
        if (MiscStringsAreSame(s.Symbol[i], symbol)) return i;
    return 0;
}

// The ratio of the interference standard's matrix correction of the channel
// to the assigned standard's; 0 under the calibration curve, which leaves
// the standards uncorrected.
float MatrixRatio(int c, int u, int g, const AnalysisRecord& a, const SampleRecord& s) {
    const int method = RunOptions.CorrectionFlag;
    if (method == 4) return 0;
    const float assigned = method == 0 ? a.StdFactors(c, g, 4) : a.StdBetas(c, g);
    const float interfering = method == 0 ? a.StdFactors(c, u, 4) : a.StdBetas(c, u);
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // factors before the division.
    if (!(assigned > 0)) InterferencesWarn("Invalid standard correction factors on " + s.Symbol[c] + " channel");
    return interfering / assigned;
}

void StdInterferences(AnalysisContext& context, const SampleRecord& s) {
    if (Flags.DebugMode) {
        IOWriteLog("");
        IOWriteLog("Entering UpdateStdInterferences...");
    }
    if (!RunOptions.UseInterfFlag) return;

    const AnalysisRecord& a = context.Analysis;
    StandardDriftArrays& d = context.Drift;
    const int setSlots = UpdateGetMaxInterf(s);
    const int intfSets = UpdateGetMaxSets(2, s, d);
    if (Flags.DebugMode)
        for (int k = 1; k <= setSlots; ++k) {
            IOWriteLog(DriftSlotOrdinal(k) + " Interference standard drift arrays counts (MAN corrected):");
            for (int j = 1; j <= intfSets; ++j) DriftLogRow(s, Fmt8d1, [&](int i) { return d.IntfDriftCounts[i][k][j]; });
        }

    // Kept for the debug listing only; sets that are skipped stay at zero there.
    ChannelBySlotBySet<float> contributions{};
    const std::string sampleText = Str(static_cast<int>(s.Numbers)) + " " + s.Names;
    for (int c = 1; c <= s.AnalyzedChannelCount; ++c) {
        // Looked up before the slots, so with the correction switched on, every analysed channel
        // needs its assigned standard in the run, even one without interferences.
        const int g = InterferenceStandardPosition(s.StdAssign[c]);
        if (g == 0) InterferencesWarn("Invalid assigned standard on " + s.Symbol[c] + " channel");
        for (int k = 1; k <= setSlots; ++k) {
            const int number = s.IntfStd[k][c];
            // Slots may have gaps: setSlots is the highest slot used on any channel, so this
            // channel may leave some of them empty.
            if (number <= 0) continue;
            const std::string& interferer = s.IntfElement[k][c];
            const int o = InterferenceChannelOfSymbol(interferer, s);
            if (o == 0) InterferencesWarn("Invalid interfering element on " + s.Symbol[c] + " channel");
            const int u = InterferenceStandardPosition(number);
            if (u == 0)
                InterferencesWarn("Standard number " + Str(number) + " is an invalid interference standard on " + s.Symbol[c] +
                     " channel");
            // Also keeps a zero or trace percent out of the divisor of the scaling below.
            if (a.StdPercents[u][o] <= 0.01f)
                InterferencesWarn("Insufficient weight percent of " + interferer + " in " + "interference standard " + Str(number) +
                     " for " + s.Symbol[c] + " for sample " + sampleText + "." + std::string(kInterferencesCrLf) +
                     std::string(kInterferencesCrLf) + "Although an interference of " + interferer + " on " + s.Symbol[c] +
                     " was assigned, there is an insufficient concentration of the interfering element " +
                     "present. Please change the interference standard used for the interference correction, or " +
                     "disable the interference correction, using the Standard Assignments button in the ANALYZE! "
                     "window.");
            // Comes after the assignment checks, so a wrong assignment is reported even when the
            // interference standard has no sets.
            if (d.IntfDriftSetCounts[c][k] == 0) continue;

            // The interference standard need not have been measured as often,
            // nor at the same times, as the assigned standard: its intensity is
            // taken at the time of each of the assigned standard's sets.
            for (int j = 1; j <= d.StdDriftSetCounts[c]; ++j) {
                const double t = d.StdDriftTimes[c][j];
                if (t == 0) continue;
                // The bracket is found from the set times and then applied to the counts, so both
                // arrays must share the same set order. IntfDriftCounts is never changed here, so
                // the order of the channels does not affect the result.
                const DriftBracket b =
                    DriftFindSets(d.IntfSetTimes(c, k), t, DriftEqualTime::Earlier, RunOptions.UseDriftFlag);
                const float intf = b.Value(d.IntfDriftCounts[c][k]);
                if (intf == 0)
                    InterferencesWarn("No standard counts on interference standard " + Str(number) + " for " + s.Symbol[c] +
                         " for sample " + sampleText + ".");
                // With 200 cps on the interference standard, 5 percent of the interferer in the
                // assigned standard and 50 in the interference standard, this gives 200 * 5 / 50 =
                // 20 cps. A matrix ratio of 1.2 makes it 24, and a set of 1000 cps drops to 976.
                float contribution = intf * a.StdPercents[g][o] / a.StdPercents[u][o];
                contribution *= MatrixRatio(c, u, g, a, s);
                contributions[c][k][j] = contribution;
                // A reference into the drift array, so the contributions of several slots add up
                // on the same set. The test after each subtraction stops at the first slot that
                // leaves nothing.
                float& counts = d.StdDriftCounts[c][j];
                counts -= contribution;
                if (counts <= 0)
                    InterferencesWarn("Standard number " + Str(static_cast<int>(s.StdAssign[c])) + " " + s.Symbol[c] +
                         " counts are zero or less " + "(" + Str(counts) + "). " +
                         "There may be an interference assigned that does not actually exist.");
            }
        }
    }

    if (Flags.DebugMode) {
        // Contributions are indexed by the assigned standard's sets, so the listing runs to that
        // count rather than to intfSets.
        const int stdSets = UpdateGetMaxSets(1, s, d);
        for (int k = 1; k <= setSlots; ++k) {
            IOWriteLog(DriftSlotOrdinal(k) + " Calculated interference counts from interference drift arrays:");
            for (int j = 1; j <= stdSets; ++j) DriftLogRow(s, Fmt8d1, [&](int i) { return contributions[i][k][j]; });
        }
        IOWriteLog("Standards Drift Array Counts (corrected for MAN/Interference):");
        for (int j = 1; j <= stdSets; ++j) DriftLogRow(s, Fmt8d1, [&](int i) { return d.StdDriftCounts[i][j]; });
    }
}

}  // namespace

void UpdateStdInterferences(AnalysisContext& context, const SampleRecord& sample) {
    RunTimeGuard(kInterferencesTitle, [&] { StdInterferences(context, sample); });
}

}  // namespace tarvelin
