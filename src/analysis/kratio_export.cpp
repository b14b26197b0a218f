/*
 * Turns the results of the last analysis into raw k-ratios for the grids, and sends a sample's
 * results to the spreadsheet. Both paths read the same analysis context and convert into a local
 * record, so the context keeps its results. The spreadsheet path first settles on one table of
 * values, then writes one row per chosen line from it, so the sample has to be analysed before its
 * values can go out.
 */
#include "analysis/kratio_export.h"

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/excel_link.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "database/sample_rows.h"
#include "physics/conversions.h"
#include "physics/line_results.h"

namespace tarvelin {

void AnalyzeGetKRaws(AnalyzeView& view, AnalyzeRecords& records) {
    // The k-ratios are formed on a copy: the results of the last analysis
    // stay for the spreadsheet.
    AnalysisContext& context = records.Context;
    AnalysisRecord scratch = context.Analysis;
    AnalysisLineResults scratchResults = context.LineResults;
    AnalyzeInitAnalysis(scratch, scratchResults);
    ZAFCalZbarLoadText(view, scratch);
    std::int16_t first = 0;
    SampleCheckSampleList(view.AnalyzeList(), first);
    if (records.Sample.DataRows == 0)
        Fail("AnalyzeGetKRaws", "No x-ray intensity data for sample " + SampleGetString(first));
    ConvertWeight(ConvertMode::KRaw, 0, scratch, records.Sample, scratchResults);
    SampleLoadGrid(GridTable::KRaws, view, scratch, scratchResults, records.Sample);
}

void AnalyzeGetExcel(std::int16_t mode, const SampleListBox* list, const AnalysisContext& context,
                     const SampleRecord& sample) {
    constexpr std::string_view title = "AnalyzeGetExcel";
    std::int16_t row = SampleIndex.NumberOfSamples;
    if (mode == 1) {
        if (list == nullptr) return;
        SampleCheckSampleList(*list, row);
    }
    // The block is labelled with the sample whose values it holds, whichever
    // sample of the list was selected first.
    const std::string label = SampleGetString2(sample);
    if (sample.DataRows == 0) Fail(title, "No x-ray intensity data for sample " + label);

    const bool kRatios = RunOptions.ExcelMethodOption == 1;
    // A formula flag without a formula element counts as no formula, and the next basis in the
    // order below is taken.
    const bool formula = sample.FormulaElementFlags && !sample.FormulaElements.empty();
    // The results go out as the log printed them in the sample's basis: the
    // analysis record's converted table has since been reused by later
    // steps (minerals, detection limits).
    AnalysisRecord kRaws;
    const Grid2<float>* converted = nullptr;
    if (kRatios) {
        kRaws = context.Analysis;
        ConvertWeight(ConvertMode::KRaw, 0, kRaws, sample, context.LineResults);
        converted = &kRaws.LineConvertedPercents;
    } else {
        // The first flag that applies wins: a sample with both the atomic and the oxide flag set
        // goes out as atomic percents.
        const int basis = formula                      ? ConvertMode::Formula
                          : sample.AtomicPercentFlags  ? ConvertMode::Atomic
                          : sample.DisplayAsOxideFlags ? ConvertMode::Oxide
                                                       : ConvertMode::Elemental;
        // A null table means the weight percents of the analysis record are used instead; a table
        // that exists but is empty is refused.
        converted = ReportedBasisTable(basis, context.LineResults);
        if (converted && converted->Empty())
            Fail(title, "No results were calculated for sample " + label + "; please analyze it first");
    }
    const Grid2<float>& values = converted ? *converted : context.Analysis.LineWtPercents;

    const int n = sample.ChannelCount;
    std::vector<std::string> labels{"Line"};
    std::vector<int> lines;
    for (int line = 1; line <= sample.DataRows; ++line)
        if (sample.Status[line] != 0 && (mode == 1 || line == sample.DataRows)) lines.push_back(line);

    bool labelsSent = false;
    for (int line : lines) {
        std::vector<double> cells{static_cast<double>(sample.Number[line])};
        // Keeps the "Line" heading and drops the channel labels of the line before, so labels and
        // cells stay equal in number: three channels give five of each.
        labels.resize(1);
        const bool oxideLabel = !kRatios && sample.DisplayAsOxideFlags && !sample.AtomicPercentFlags && !formula;
        for (int chan = 1; chan <= n; ++chan) {
            labels.push_back(oxideLabel ? sample.OxideLabel[chan] : sample.ElementLabel[chan]);
            cells.push_back(values(chan, line));
        }
        labels.push_back(formula ? "Sum" : "Total");
        // The column after the last channel holds the total, or the sum of the formula.
        cells.push_back(values(n + 1, line));
        const auto columns = static_cast<std::int16_t>(cells.size());
        // The headings go out once, before the first data row; without a good line neither is
        // sent.
        if (!labelsSent) ExcelSendLabelToSpreadsheet(mode, columns, label, labels);
        labelsSent = true;
        ExcelSendDataToSpreadsheet(columns, cells);
    }
}

}  // namespace tarvelin
