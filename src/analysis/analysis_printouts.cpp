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

}  // namespace tarvelin
