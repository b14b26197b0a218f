#pragma once
// The raw k-ratios of the sample analysed last, shown in the Analyze window's
// grids, and the results of a sample sent to the spreadsheet link. Both work
// on a copy of the analysis record, so that showing k-ratios never changes
// the results that are sent to the spreadsheet afterwards.

#include <cstdint>

#include "analysis/sample_data.h"

namespace tarvelin {

// "KRaws": the corrected intensities of the window's sample over the
// standard intensities of its last analysis, line by line, in the grids.
void AnalyzeGetKRaws(AnalyzeView& view, AnalyzeRecords& records);

// Sends results to the spreadsheet link, under the label of `sample`: mode 1
// every good line of the window's sample (`list` must have a selection); mode 0 the last
// data line of the run's last sample when it is good (after an acquisition).
// The values are weight percents (or the oxide, atomic or formula values
// exactly as the sample's analysis report printed them) with
// ExcelMethodOption 0, raw k-ratios with 1. A basis the sample's last
// analysis did not report is refused.
void AnalyzeGetExcel(std::int16_t mode, const SampleListBox* list, const AnalysisContext& context,
                     const SampleRecord& sample);

}  // namespace tarvelin
