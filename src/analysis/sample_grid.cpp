/*
 * Turns a sample's counts or calculated results into the text cells of one display table.
 * SampleGridBuild checks the request, sets row labels and headings, averages the chosen source
 * over the data lines, then writes the line cells and last the statistics, all in one column
 * layout. Two local functions, one that formats a number and one that fills the varying third
 * statistics row, keep the differences between tables out of those loops. SampleLoadGrid hands the
 * finished table to a view.
 */
#include "analysis/sample_grid.h"

#include <functional>

#include "analysis/analysis_printouts.h"
#include "analysis/sample_lists.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "physics/statistics.h"
#include "physics/type_helpers.h"

namespace tarvelin {

namespace {

constexpr std::string_view kGridTitle = "SampleLoadGrid";

bool ChannelDisabled(const SampleRecord& sample, int chan) {
    return sample.DisableQuantFlag[chan] == 1 || AcquisitionDisabled(sample, chan);
}

// Tables 1 to 4 use the oxide or element label alone; tables -1 and 0 join symbol and x-ray and,
// unless the sample is of type 3, add a suffix. An enabled channel "si", "ka" with BackgroundType
// 1 and its integrated flag off gives "si ka MAN".
std::string Heading(int table, const SampleRecord& sample, int chan) {
    const std::string disabled = ChannelDisabled(sample, chan) ? "-D" : "";
    if (table == GridTable::Oxide) return sample.OxideLabel[chan] + disabled;
    if (table >= GridTable::Elemental) return sample.ElementLabel[chan] + disabled;
    std::string heading = sample.Symbol[chan] + " " + sample.Xray[chan] + disabled;
    if (sample.Types != 3) {
        if (sample.IntegratedIntensitiesUseIntegratedFlag[chan]) heading += " Int";
        else if (sample.BackgroundType[chan] == 1) heading += " MAN";
        else heading += " Off";
    }
    return heading;
}

// The default case serves the formula table, as SampleGridBuild refuses numbers outside -1 to 4
// beforehand.
std::string Caption(int table, const SampleRecord& sample) {
    switch (table) {
    case GridTable::KRaws: return "Raw K-Ratios (Interference Corrected)";
    case GridTable::Intensities: return "Intensities in Counts Per Second";
    case GridTable::Elemental: return "Results in Elemental Weight Percent";
    case GridTable::Oxide: return "Results in Oxide Weight Percent";
    case GridTable::Atomic: return "Results in Atomic Percent";
    default: return "Results Based on " + Str(sample.FormulaRatios) + " Atoms of " + sample.FormulaElements;
    }
}

// The position of a standard in the run's standard list, or 0.
int SampleGridStandardPosition(int number) {
    for (int ip = 1; ip <= RunStandardList.NumberOfStandards; ++ip)
        if (RunStandardList.StandardNumbers[ip] == number) return ip;
    return 0;
}

}  // namespace

SampleGridTable SampleGridBuild(int table, const AnalysisRecord& analysis, const AnalysisLineResults& results,
                                const SampleRecord& sample) {
    if (table < GridTable::KRaws || table > GridTable::Formula) ThrowRunTimeError(kInvalidCall);
    const bool results1to4 = table >= GridTable::Elemental;
    // Only the elemental table of a type 1 sample is set against published values, so only then is
    // a list position needed; it later indexes StdPercents.
    const bool standardElemental = table == GridTable::Elemental && sample.Types == 1;
    const int ip = standardElemental ? SampleGridStandardPosition(sample.Numbers) : 0;
    if (standardElemental && ip == 0) Fail(kGridTitle, "Standard weight percent data was not found");

    return RunTimeGuard(kGridTitle, [&] {
        SampleGridTable t;
        // Each cell starts as an empty string, so a cell skipped below shows blank.
        t.Data.assign(kGridDataRows, std::vector<std::string>(kGridColumns));
        t.Stat.assign(kGridStatRows, std::vector<std::string>(kGridColumns));
        t.Description = TypeLoadDescription(sample);
        t.DataType = Caption(table, sample);

        SampleLoadLineStatus(t.Data, sample, &results.AnalysisLineUnselected);

        // Result tables cover ChannelCount channels, the measured tables only the analysed ones.
        // With n = 5 the beam or total stands in column 6 and m is 6; raw k-ratios have no extra
        // column, so m stays 5.
        const int n = results1to4 ? sample.ChannelCount : sample.AnalyzedChannelCount;
        for (int chan = 1; chan <= n; ++chan) t.Data[0][chan] = t.Stat[0][chan] = Heading(table, sample, chan);
        if (table == GridTable::Intensities) t.Data[0][n + 1] = t.Stat[0][n + 1] = "Beam";
        if (results1to4) t.Data[0][n + 1] = t.Stat[0][n + 1] = "Total";
        const int m = table == GridTable::KRaws ? n : n + 1;

        // The source is indexed by column, then line, the reverse of the cell grids, and its
        // column n + 1 has to hold the beam or the total.
        const Grid2<float>& source = table == GridTable::Intensities ? sample.CorrectedCounts
                                     : table == GridTable::Elemental ? analysis.LineWtPercents
                                                                     : analysis.LineConvertedPercents;
        AverageRecord average;
        MathArrayAverage(average, source, sample.DataRows, m, sample);
        if (!results1to4) TypeAdjustSquareRoots(1, average, sample);

        const bool automatic = results1to4 && RunOptions.UseAutomaticFormatForResultsFlag;
        const std::string_view fixed = table == GridTable::KRaws       ? Fmt8d5
                                       : table == GridTable::Intensities ? Fmt8d1
                                                                         : Fmt8d3;
        const std::string_view beam = ProgramData.FmtBeamCurrent;
        // The extra column: the beam of table 0, the total of tables 1 to 4.
        auto extra = [&](int col) { return col == n + 1; };
        // A result of data line `line` (0 for a statistic) in column `col`.
        auto value = [&](int line, int col, float v) -> std::string {
            if (table == GridTable::Intensities && extra(col)) return FormatA8(v, beam);
            if (!automatic) return FormatA8(v, fixed);
            const bool analysed = col <= sample.AnalyzedChannelCount && line > 0;
            return AnalyzeFormatAnalysisResult(analysed ? line : 0, analysed ? col : 0, v, analysis, results, sample,
                                               table != GridTable::Elemental);
        };

        for (int line = 1; line <= sample.DataRows; ++line) {
            // Deleted lines keep their row label but get no results here; tables -1 and 0 still
            // show their values.
            if (results1to4 && sample.Status[line] == 0) continue;
            for (int col = 1; col <= m; ++col) t.Data[line][col] = value(line, col, source(col, line));
        }

        // Row 3 of tables 1 to 4.
        std::string row3Label = "OneSigma:";
        // This default serves tables -1 and 0; the branches below replace it for the result
        // tables, hence a std::function.
        std::function<std::string(int)> row3 = [&](int col) {
            if (table == GridTable::Intensities && extra(col)) return std::string();
            return FormatA8(average.Sigmas[col], fixed);
        };
        // Declared outside the branches because the row function refers to them and runs only in
        // the last loop, after the branch that fills them has closed.
        ChannelByLine<float> factors{}, betas{}, stdCounts{};
        if (standardElemental) {
            row3Label = "Published: ";
            const float notAnalysed = ProgramData.NotAnalyzedValue;
            auto published = [&](float v) { return automatic ? value(0, 0, v) : FormatA8(v, Fmt8d3); };
            // The missing-value mark and the formatter are copied in, since both end with this
            // block while the function is called later.
            row3 = [&, notAnalysed, published](int col) {
                if (extra(col)) {
                    float total = 0;
                    for (int chan = 1; chan <= n; ++chan)
                        if (sample.DisableQuantFlag[chan] != 1) total += analysis.StdPercents[ip][chan];
                    return published(total);
                }
                const float v = analysis.StdPercents[ip][col];
                if (v == notAnalysed || sample.DisableQuantFlag[col] == 1) return std::string("   n.a. ");
                return published(v);
            };
        } else if (results1to4) {
            const int flag = RunOptions.CorrectionFlag;
            row3Label = flag == 0 ? "ZAF Corr: " : flag <= 3 ? "Beta Fac: " : "";
            AnalyzeGetCorrectionFactorsError(factors, betas, stdCounts, results);
            // One channel's factors are averaged over the data lines as a single column, so the
            // mean is read from Averages[1]. The total and columns beyond the analysed channels
            // stay blank.
            row3 = [&, flag](int col) {
                if (flag == 4 || col > sample.AnalyzedChannelCount) return std::string();
                AverageRecord lineAverage;
                MathAverage(lineAverage, Span1<const float>(flag == 0 ? factors[col] : betas[col]), sample.DataRows,
                            sample);
                return FormatA8(lineAverage.Averages[1], Fmt8d4);
            };
        }

        const char* labels[] = {"Average:", "Std Dev:", "", "Std Err:", "%Rel SD:", "Minimum:", "Maximum:"};
        t.Stat[0][0] = "Stat";
        for (int row = 1; row <= 7; ++row) t.Stat[row][0] = row == 3 ? row3Label : labels[row - 1];
        const bool beamBlank = table == GridTable::Intensities;
        for (int col = 1; col <= m; ++col) {
            const std::string_view rowFormat = results1to4 ? Fmt8d3 : fixed;
            t.Stat[1][col] = value(0, col, average.Averages[col]);
            t.Stat[2][col] = value(0, col, average.StdDevs[col]);
            t.Stat[3][col] = row3(col);
            if (!(beamBlank && extra(col))) {
                t.Stat[4][col] = FormatA8(average.StdErrs[col], rowFormat);
                // A deviation relative to an average that shows as zero
                // says nothing about it.
                const bool zero = t.Stat[1][col].find_first_of("123456789") == std::string::npos;
                // The test reads the average's text, not its value: one shown as 0.000 leaves this
                // cell blank. Otherwise a ratio of 0.025 becomes 2.5 percent.
                t.Stat[5][col] = zero ? std::string() : FormatA8(100 * average.RelStdDevs[col], Fmt8d1);
            }
            const bool beamColumn = beamBlank && extra(col);
            t.Stat[6][col] = FormatA8(average.Minimums[col], beamColumn ? beam : rowFormat);
            t.Stat[7][col] = FormatA8(average.Maximums[col], beamColumn ? beam : rowFormat);
        }
        return t;
    });
}

void SampleLoadGrid(int table, SampleGridView& view, const AnalysisRecord& analysis,
                    const AnalysisLineResults& results, const SampleRecord& sample) {
    // The table is complete before the view is called, so a refusal while building never reaches
    // it.
    view.ShowSampleGrid(SampleGridBuild(table, analysis, results, sample));
}

}  // namespace tarvelin
