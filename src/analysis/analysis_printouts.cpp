#include "analysis/analysis_printouts.h"

#include <cmath>
#include <functional>
#include <string>

#include "base/errors.h"
#include "base/format_strings.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "physics/statistics.h"
#include "physics/type_helpers.h"

namespace tarvelin {

namespace {

std::string Cell(float v, std::string_view format) { return FormatText(FormatNumber(v, format), FmtA8); }
std::string LineLabel(const SampleRecord& s, int j) {
    return FormatText(FormatNumber(static_cast<float>(s.Number[j]), FmtI5), FmtA6);
}

// One row: the label, then a cell per channel first..last.
void Row(std::string_view label, int first, int last, const std::function<std::string(int)>& cell,
         std::string_view tail = {}) {
    std::string text(label);
    for (int i = first; i <= last; ++i) text += cell(i);
    IOWriteLog(text + std::string(tail));
}

// Calls `block` for each block of analysed channels (kind 1) or all channels (kind 2).
void ForEachBlock(int kind, const SampleRecord& s, const std::function<void(int, int)>& block) {
    const int end = kind == 1 ? s.AnalyzedChannelCount : s.ChannelCount;
    for (int b = 1;; ++b) {
        std::int16_t first = 0, last = 0;
        TypeGetRange(kind, b, first, last, s);
        if (first > end || first > last) return;
        block(first, last);
    }
}

// One row per good line of a per-line table, then its average, deviation
// and standard error.
void LineRows(int first, int last, const Grid2<float>& table, const AverageRecord& average, std::string_view format,
              const SampleRecord& s) {
    for (int j = 1; j <= s.DataRows; ++j)
        if (s.Status[j]) Row(LineLabel(s, j), first, last, [&](int i) { return Cell(table(i, j), format); });
    IOWriteLog("");
    Row("AVER: ", first, last, [&](int i) { return Cell(average.Averages[i], format); });
    Row("SDEV: ", first, last, [&](int i) { return Cell(average.StdDevs[i], format); });
    Row("SERR: ", first, last, [&](int i) { return Cell(average.StdErrs[i], format); });
}

const char* const kResultTitles[] = {"", "Results in Elemental Weight Percents", "Results in Oxide Weight Percents",
                                     "Results in Atomic Percents"};

void ResultTable(int mode, const AnalysisRecord& a, const SampleRecord& s) {
    if (mode == 1 && !RunOptions.UseDetailedFlag && s.Types == 2 && s.DisplayAsOxideFlags) return;
    const Grid2<float>& table = mode == 1 ? a.LineWtPercents : a.LineConvertedPercents;
    IOWriteLog("");
    IOWriteLog(mode == 4 ? "Results Based on " + StrNoBlank(s.FormulaRatios) + " Atoms of " + s.FormulaElements
                         : std::string(kResultTitles[mode]));
    AverageRecord average;
    MathArrayAverage(average, table, s.DataRows, s.ChannelCount + 1, s);
    const int total = s.ChannelCount + 1;
    ForEachBlock(2, s, [&](int first, int last) {
        IOWriteLog("");
        Row("ELEM: ", first, last,
            [&](int i) {
                std::string label = mode == 2 ? s.OxideLabel[i] : s.ElementLabel[i];
                if (s.DisableQuantFlag[i] == 1) label += "-D";
                return FormatText(label, FmtA8);
            },
            "   SUM  ");
        for (int j = 1; j <= s.DataRows; ++j) {
            if (!s.Status[j]) continue;
            Row(LineLabel(s, j), first, last, [&](int i) { return Cell(table(i, j), Fmt8d3); },
                Cell(table(total, j), Fmt8d3));
        }
        IOWriteLog("");
        Row("AVER: ", first, last, [&](int i) { return Cell(average.Averages[i], Fmt8d3); },
            Cell(average.Averages[total], Fmt8d3));
        Row("SDEV: ", first, last, [&](int i) { return Cell(average.StdDevs[i], Fmt8d3); });
    });
}

}  // namespace

void AnalyzeTypeResults(int mode, const AnalysisRecord& analysis, const SampleRecord& sample) {
    RunTimeGuard("AnalyzeTypeResults", [&] {
        if (mode == 0) {
            IOWriteLog("");
            IOWriteLog(TypeLoadDescription(sample));
            return;
        }
        if (mode >= 1 && mode <= 4) ResultTable(mode, analysis, sample);
    });
}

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
        MathArrayAverage(percents, analysis.LineWtPercents, s.DataRows, s.AnalyzedChannelCount, s);
        MathArrayAverage(times, s.OnCountTime, s.DataRows, s.AnalyzedChannelCount, s);
        AverageRecord average;
        MathArrayAverage(average, table, s.DataRows, s.AnalyzedChannelCount, s);
        IOWriteLog("");
        IOWriteLog(titles[kind]);
        ForEachBlock(1, s, [&](int first, int last) {
            IOWriteLog("");
            Row("ELEM: ", first, last, [&](int i) { return FormatText(s.ElementLabel[i], FmtA8); });
            if (kind == 0) return LineRows(first, last, table, average, Fmt8d3, s);
            for (int l = 1; l <= 5; ++l)
                Row(FormatText(levels[l - 1], FmtA6), first, last, [&](int i) -> std::string {
                    const float v = table(i, l);
                    const float w = percents.Averages[i];
                    if (kind == 2) {
                        const int answer = static_cast<int>(v);
                        return FormatText(answer >= 0 && answer <= 2 ? answers[answer] : "", FmtA8);
                    }
                    if (kind == 3) return Cell(v, Fmt8d1);
                    if ((kind == 1 && w == 0) || (kind == 4 && w > 1) || (kind == 5 && w == 0))
                        return FormatText("---", FmtA8);
                    return Cell(v, Fmt8d3);
                });
            if (kind != 4) return;
            IOWriteLog("");
            IOWriteLog("Projected Detection Limits (99% CI) in Elemental Weight Percent (Average of Sample):");
            IOWriteLog("");
            Row("ELEM: ", first, last, [&](int i) { return FormatText(s.ElementLabel[i], FmtA8); });
            for (int m = -6; m <= 6; ++m) {
                const float f = std::pow(2.0f, static_cast<float>(m));
                Row("TIME: ", first, last, [&](int i) { return Cell(times.Averages[i] * f, Fmt8d2); });
                Row("PROJ: ", first, last, [&](int i) {
                    if (percents.Averages[i] > 1) return FormatText("---", FmtA8);
                    return Cell(table(i, 5) / std::sqrt(f), Fmt8d3);
                });
            }
        });
    });
}

void TypeAnalyticalSensitivity(const AnalysisRecord& analysis, const SampleRecord& sample) {
    RunTimeGuard("TypeAnalyticalSensitivity", [&] {
        const SampleRecord& s = sample;
        const Grid2<float>& table = analysis.LineConvertedPercents;
        AverageRecord average;
        MathArrayAverage(average, table, s.DataRows, s.AnalyzedChannelCount, s);
        IOWriteLog("");
        IOWriteLog("Percent Analytical Error (Single Line):");
        ForEachBlock(1, s, [&](int first, int last) {
            IOWriteLog("");
            Row("ELEM: ", first, last, [&](int i) { return FormatText(s.ElementLabel[i], FmtA8); });
            LineRows(first, last, table, average, Fmt8d1, s);
        });
    });
}

void TypeMinerals(const AnalysisRecord& analysis, const SampleRecord& sample) {
    struct Group {
        const char* title;
        std::vector<const char*> members;
    };
    static const Group groups[] = {
        {"Olivine Mineral End-Member Calculations", {"Fo", "Fa"}},
        {"Feldspar Mineral End-Member Calculations", {"Ab", "An", "Or"}},
        {"Pyroxene Mineral End-Member Calculations", {"Wo", "En", "Fs"}},
        {"Garnet Mineral End-Member Calculations (Ca, Mg, Fe, Mn)", {"Gro", "Pyr", "Alm", "Sp"}},
        {"Garnet Mineral End-Member Calculations (Al, Fe, Cr)", {"Gro", "And", "Uva"}},
    };
    RunTimeGuard("TypeMinerals", [&] {
        const SampleRecord& s = sample;
        if (s.MineralFlags < 1 || s.MineralFlags > 5) return;
        const Group& g = groups[s.MineralFlags - 1];
        const int n = static_cast<int>(g.members.size());
        const Grid2<float>& table = analysis.LineConvertedPercents;
        IOWriteLog("");
        IOWriteLog(g.title);
        IOWriteLog("");
        Row(Spaces6, 1, n, [&](int i) { return FormatText(g.members[static_cast<std::size_t>(i - 1)], FmtA8); });
        for (int j = 1; j <= s.DataRows; ++j)
            if (s.Status[j]) Row(LineLabel(s, j), 1, n, [&](int i) { return Cell(table(i, j), Fmt8d1); });
        AverageRecord average;
        MathArrayAverage(average, table, s.DataRows, n, s);
        IOWriteLog("");
        Row("AVER: ", 1, n, [&](int i) { return Cell(average.Averages[i], Fmt8d1); });
        Row("SDEV: ", 1, n, [&](int i) { return Cell(average.StdDevs[i], Fmt8d1); });
    });
}

}  // namespace tarvelin
