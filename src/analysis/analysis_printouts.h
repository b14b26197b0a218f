#pragma once
// The log printouts of an analysed sample: the header and the result tables
// of each basis (the statistics tables are in statistics_printouts.h). Rows are a 6-character label and
// 8-character right-aligned cells, in blocks of channels.
//
// So far the result tables hold the rows every printout has (heading, one
// row per good line with its total, averages and deviations); the detailed
// rows are still to come.

#include "analysis/statistics_printouts.h"
#include "base/analysis_record.h"
#include "base/sample_record.h"

namespace tarvelin {

// Mode 0 the header (the sample's conditions and description); modes 1..4
// the elemental, oxide, atomic and formula tables (modes 2..4 print
// AnalysisRecord.LineConvertedPercents, filled by ConvertWeight before).
void AnalyzeTypeResults(int mode, const AnalysisRecord& analysis, const SampleRecord& sample);


}  // namespace tarvelin
