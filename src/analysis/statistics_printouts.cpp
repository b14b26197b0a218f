/*
 * Prints the statistical tables of an analysis to the log and works out the one-sigma counting
 * error of averaged intensities. Apart from that error, which goes back into the caller's
 * AverageRecord, the routines change none of the records they are given. The detection limit,
 * sensitivity and mineral tables all read AnalysisRecord.LineConvertedPercents, one grid whose
 * meaning depends on the calculation that last filled it, so the matching calculation must run
 * just before each printout. Channel tables are split into blocks of columns by LogForEachBlock,
 * and lines with a zero Status get no row.
 */
#include "analysis/statistics_printouts.h"

#include <cmath>
#include <string>
#include <vector>

#include "analysis/count_corrections.h"
#include "analysis/log_tables.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/program_data.h"
#include "base/sample_conditions.h"

namespace tarvelin {

namespace {

// The label of a good line in the statistics tables: its number in six.
std::string NumberLabel(const SampleRecord& s, int line) {
    return FormatText(FormatNumber(static_cast<float>(s.Number[line]), FmtI5), FmtA6);
}

// One row per good line of a per-line table, then its average, deviation
// and standard error.
void StatisticsPrintoutsLineRows(int first, int last, const Grid2<float>& table, const AverageRecord& average,
                                 std::string_view format, const SampleRecord& s) {
    // `table` is indexed channel first and data line second, so this serves only grids with one
    // value per line, not those holding confidence levels.
    for (int j = 1; j <= s.DataRows; ++j)
        if (s.Status[j]) LogRow(NumberLabel(s, j), first, last, [&](int i) { return LogCell(table(i, j), format); });
    IOWriteLog("");
    LogRow("AVER: ", first, last, [&](int i) { return LogCell(average.Averages[i], format); });
    LogRow("SDEV: ", first, last, [&](int i) { return LogCell(average.StdDevs[i], format); });
    LogRow("SERR: ", first, last, [&](int i) { return LogCell(average.StdErrs[i], format); });
}

}  // namespace

// Sets average.Sigmas for channels `first` to `last` from the averages already in `average`. Kind
// 2 takes the times of HiCountTime, kind 3 those of LoCountTime, and any other value those of
// OnCountTime.
void TypeCalculateOneSigma(int kind, int first, int last, AverageRecord& average, const SampleRecord& sample) {
    RunTimeGuard("TypeCalculateOneSigma", [&] {
        const SampleRecord& s = sample;
        const ChannelByLine<float>& t = kind == 2 ? s.HiCountTime : kind == 3 ? s.LoCountTime : s.OnCountTime;
        AverageRecord times;
        MathArrayAverage(times, t, s.DataRows, s.AnalyzedChannelCount, s);
        for (int chan = first; chan <= last; ++chan) {
            const float time = times.Averages[chan];
            // The averages are rates, so the mean count time turns them into counts.
            double counts = static_cast<double>(average.Averages[chan]) * time;
            const float beam = SampleMeanLineBeam(s, chan);
            // Each correction changes its argument in place, so starting from 1 leaves the factor
            // itself.
            float b = 1, d = 1;
            DataCorrectDataBeamDrift(b, beam);
            DataCorrectDataDeadTime(d, s.DeadTime[chan]);
            const double factor = static_cast<double>(b) * d;
            // The square root holds for counts as detected, so the corrections are taken out
            // before it and put back after it. With an average of 100, a time of 20 and a factor
            // of 1.25, 2000 becomes 1600, its root 40 becomes 50, and sigma is 2.5. Zero or
            // negative counts give a sigma of 0.
            if (factor > 0) counts /= factor;
            counts = counts > 0 ? std::sqrt(counts) : 0;
            counts *= factor;
            // A zero time has already made the counts 0, so sigma is 0 here instead of a division
            // by zero.
            const double sigma = time != 0 ? counts / time : counts;
            // An infinite or NaN result stops the loop as an overflow error; channels before this
            // one already have their new sigma.
            if (!std::isfinite(sigma)) ThrowRunTimeError(kOverflow);
            average.Sigmas[chan] = static_cast<float>(sigma);
        }
    });
}

void TypeSpecified(const SampleRecord& sample) {
    RunTimeGuard("TypeSpecified", [&] {
        const SampleRecord& s = sample;
        // Specified elements sit after the analysed channels, so equal counts mean there are none
        // and the table is left out.
        if (s.ChannelCount > s.AnalyzedChannelCount) {
            IOWriteLog("");
            IOWriteLog("Specified (Fixed) Concentrations:");
            LogForEachBlock(3, s, [&](int first, int last) {
                IOWriteLog("");
                LogRow("ELEM: ", first, last, [&](int i) { return LogField(s.Symbol[i]); });
                LogRow("ELWT: ", first, last, [&](int i) { return LogCell(s.ElmPercent[i], Fmt8d3); });
            });
        }
        // The EDS table does not depend on the one above: either, both or neither may be printed.
        if (!s.EDSWeightPercentsFlags) return;
        IOWriteLog("");
        IOWriteLog("EDS Elemental Weight Percent Data:");
        AverageRecord average;
        // Averaged up to ChannelCount rather than AnalyzedChannelCount, so that the channels after
        // the analysed ones have an average too.
        MathArrayAverage(average, s.WeightPercent, s.DataRows, s.ChannelCount, s);
        LogForEachBlock(3, s, [&](int first, int last) {
            IOWriteLog("");
            LogRow("ELEM: ", first, last, [&](int i) { return LogField(s.Symbol[i]); });
            LogRow("EDS:  ", first, last,
                   [&](int i) { return LogField(s.EDSWeightPercentsElementFlag[i] ? "Yes" : "No"); });
            for (int j = 1; j <= s.DataRows; ++j)
                if (s.Status[j] != 0)
                    LogRow(NumberLabel(s, j), first, last,
                           [&](int i) { return LogCell(s.WeightPercent(i, j), Fmt8d3); });
            IOWriteLog("");
            LogRow("AVER: ", first, last, [&](int i) { return LogCell(average.Averages[i], Fmt8d3); });
            LogRow("SDEV: ", first, last, [&](int i) { return LogCell(average.StdDevs[i], Fmt8d3); });
        });
    });
}

// `kind` picks the title and also how LineConvertedPercents is read. For kind 0 the second index
// is the data line; for kinds 1 to 5 it is the confidence level, 1 for 60 % up to 5 for 99 %. A
// kind outside 0 to 5 prints nothing.
void TypeDetectionLimits(int kind, const AnalysisRecord& analysis, const SampleRecord& sample) {
    static const char* const titles[] = {
        "Detection limit at 99 % Confidence in Elemental Weight Percent (Single Line):",
        "Range of Homogeneity in +/- Elemental Weight Percent (Average of Sample):",
        "Test of Homogeneity at 1.0 % Precision (Average of Sample):",
        "Level of Homogeneity in +/- Percent (Average of Sample):",
        "Detection Limit in Elemental Weight Percent (Average of Sample):",
        "Analytical Sensitivity in Elemental Weight Percent (Average of Sample):",
    };
    static const char* const levels[] = {"60ci", "80ci", "90ci", "95ci", "99ci"};
    static const char* const answers[] = {"no", "yes", "---"};
    RunTimeGuard("TypeDetectionLimits", [&] {
        if (kind < 0 || kind > 5) return;
        const SampleRecord& s = sample;
        const Grid2<float>& table = analysis.LineConvertedPercents;
        AverageRecord percents, times;
        // The mean weight percents are not printed; they decide which cells show dashes instead of
        // a number.
        MathArrayAverage(percents, analysis.LineWtPercents, s.DataRows, s.AnalyzedChannelCount, s);
        MathArrayAverage(times, s.OnCountTime, s.DataRows, s.AnalyzedChannelCount, s);
        AverageRecord average;
        // Only kind 0 prints these averages, since its rows are data lines.
        MathArrayAverage(average, table, s.DataRows, s.AnalyzedChannelCount, s);
        IOWriteLog("");
        IOWriteLog(titles[kind]);
        LogForEachBlock(1, s, [&](int first, int last) {
            IOWriteLog("");
            LogRow("ELEM: ", first, last, [&](int i) { return FormatText(s.ElementLabel[i], FmtA8); });
            // This returns from the block's lambda only, so the remaining blocks of channels are
            // still printed.
            if (kind == 0) return StatisticsPrintoutsLineRows(first, last, table, average, Fmt8d3, s);
            for (int l = 1; l <= 5; ++l)
                LogRow(FormatText(levels[l - 1], FmtA6), first, last, [&](int i) -> std::string {
                    const float v = table(i, l);
                    const float w = percents.Averages[i];
                    if (kind == 2) {
                        // Kind 2 holds a coded answer rather than a quantity: 0 prints no, 1 yes
                        // and 2 dashes, and any other code leaves the field blank.
                        const int answer = static_cast<int>(v);
                        return FormatText(answer >= 0 && answer <= 2 ? answers[answer] : "", FmtA8);
                    }
                    if (kind == 3) return LogCell(v, Fmt8d1);
                    // Kinds 1 and 5 show dashes for a mean of exactly zero, kind 4 for a mean
                    // above 1 weight percent. For kind 4, a channel averaging 0.5 shows its limit
                    // and one averaging 1.2 shows dashes.
                    if ((kind == 1 && w == 0) || (kind == 4 && w > 1) || (kind == 5 && w == 0))
                        return FormatText("---", FmtA8);
                    return LogCell(v, Fmt8d3);
                });
            if (kind != 4) return;
            IOWriteLog("");
            IOWriteLog("Projected Detection Limits (99% CI) in Elemental Weight Percent (Average of Sample):");
            IOWriteLog("");
            LogRow("ELEM: ", first, last, [&](int i) { return FormatText(s.ElementLabel[i], FmtA8); });
            // Projects the 99 % limit to count times from 1/64 to 64 times the present mean,
            // doubling at each step. The limit falls with the square root of the time: at m = 2
            // the factor is 4, so a time of 20 becomes 80 and a limit of 0.040 becomes 0.020.
            for (int m = -6; m <= 6; ++m) {
                const float f = std::pow(2.0f, static_cast<float>(m));
                LogRow("TIME: ", first, last, [&](int i) { return LogCell(times.Averages[i] * f, Fmt8d2); });
                LogRow("PROJ: ", first, last, [&](int i) {
                    // The same 1 weight percent bound as in the kind 4 table, so a channel dashed
                    // there is dashed in every projection.
                    if (percents.Averages[i] > 1) return FormatText("---", FmtA8);
                    return LogCell(table(i, 5) / std::sqrt(f), Fmt8d3);
                });
            }
        });
    });
}

// Needs one value per data line in LineConvertedPercents, as kind 0 of TypeDetectionLimits does,
// and shares its row layout with one decimal fewer.
void TypeAnalyticalSensitivity(const AnalysisRecord& analysis, const SampleRecord& sample) {
    RunTimeGuard("TypeAnalyticalSensitivity", [&] {
        const SampleRecord& s = sample;
        const Grid2<float>& table = analysis.LineConvertedPercents;
        AverageRecord average;
        MathArrayAverage(average, table, s.DataRows, s.AnalyzedChannelCount, s);
        IOWriteLog("");
        IOWriteLog("Percent Analytical Error (Single Line):");
        LogForEachBlock(1, s, [&](int first, int last) {
            IOWriteLog("");
            LogRow("ELEM: ", first, last, [&](int i) { return FormatText(s.ElementLabel[i], FmtA8); });
            StatisticsPrintoutsLineRows(first, last, table, average, Fmt8d1, s);
        });
    });
}

void TypeMinerals(const AnalysisRecord& analysis, const SampleRecord& sample) {
    struct Group {
        const char* title;
        std::vector<const char*> members;
    };
    // The order matters twice: MineralFlags less one selects the group, and the members name
    // columns 1 to n of LineConvertedPercents. A flag of 2 gives feldspar, with Ab, An and Or over
    // columns 1, 2 and 3.
    static const Group groups[] = {
        {"Olivine Mineral End-Member Calculations", {"Fo", "Fa"}},
        {"Feldspar Mineral End-Member Calculations", {"Ab", "An", "Or"}},
        {"Pyroxene Mineral End-Member Calculations", {"Wo", "En", "Fs"}},
        {"Garnet Mineral End-Member Calculations (Ca, Mg, Fe, Mn)", {"Gro", "Pyr", "Alm", "Sp"}},
        {"Garnet Mineral End-Member Calculations (Al, Fe, Cr)", {"Gro", "And", "Uva"}},
    };
    RunTimeGuard("TypeMinerals", [&] {
        const SampleRecord& s = sample;
        // Any value outside 1 to 5 prints nothing and keeps the index into `groups` within bounds.
        if (s.MineralFlags < 1 || s.MineralFlags > 5) return;
        const Group& g = groups[s.MineralFlags - 1];
        const int n = static_cast<int>(g.members.size());
        const Grid2<float>& table = analysis.LineConvertedPercents;
        IOWriteLog("");
        IOWriteLog(g.title);
        IOWriteLog("");
        // The columns are end-members, not channels, so they are written directly from 1 to n
        // without LogForEachBlock.
        LogRow(Spaces6, 1, n, [&](int i) { return FormatText(g.members[static_cast<std::size_t>(i - 1)], FmtA8); });
        for (int j = 1; j <= s.DataRows; ++j)
            if (s.Status[j]) LogRow(NumberLabel(s, j), 1, n, [&](int i) { return LogCell(table(i, j), Fmt8d1); });
        AverageRecord average;
        // `n` stands where the other tables pass a channel count, so just the end-member columns
        // are averaged.
        MathArrayAverage(average, table, s.DataRows, n, s);
        IOWriteLog("");
        LogRow("AVER: ", 1, n, [&](int i) { return LogCell(average.Averages[i], Fmt8d1); });
        LogRow("SDEV: ", 1, n, [&](int i) { return LogCell(average.StdDevs[i], Fmt8d1); });
    });
}

}  // namespace tarvelin
