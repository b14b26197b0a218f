#pragma once
// The log printouts of an analysed sample: the header and the result tables
// of each basis (the statistics tables are in statistics_printouts.h), the
// warnings about the corrections in force and the sample's average totals.
// Rows are a 6-character label and 8-character right-aligned cells, in
// blocks of channels.

#include <string>

#include "analysis/statistics_printouts.h"
#include "base/analysis_record.h"
#include "base/sample_record.h"
#include "physics/line_results.h"

namespace tarvelin {

// Mode 0 the header (conditions and description, with the detailed printout
// the line counts and first and last line times, the warnings, the average
// totals and the calculation flags); modes 1..4 the elemental, oxide, atomic
// and formula tables (modes 2..4 print AnalysisRecord.LineConvertedPercents,
// filled by ConvertWeight before). A failure is shown titled
// "AnalyzeTypeResults" (or by the called printout) and raises a refusal; the
// lines written so far stay.
void AnalyzeTypeResults(int mode, const AnalysisRecord& analysis, const AnalysisLineResults& results,
                        const SampleRecord& sample);

// The specified (not analysed) channels of the table of `mode` 1..4, printed
// apart ahead of the analysed ones.
void AnalyzeTypeSpecified(int mode, const AnalysisRecord& analysis, const SampleRecord& sample);

// The text of one result cell with the automatic result format on: type 0
// the value in as many digits as fit; type 1, for a data line and analysed
// channel (both nonzero), only the digits the counting statistics support,
// "n.d." below the detection limit, "   -   " where no limit can be formed;
// line or channel 0 "####.000". `converted` tells that `value` is of
// LineConvertedPercents (modes 2..4), whose detection limit is put on that
// basis; an elemental value needs no conversion. 8 characters.
std::string AnalyzeFormatAnalysisResult(int line, int chan, float value, const AnalysisRecord& analysis,
                                        const AnalysisLineResults& results, const SampleRecord& sample,
                                        bool converted);

// One line per warning about the corrections in force for the sample.
void TypeWarnings(const SampleRecord& sample);

// The sample's average totals, Z-bar, atomic weight and, as they apply, the
// halogen oxygen, charge balance and (mode 1) iteration counts.
void TypeZbar(int mode, const AnalysisRecord& analysis);

}  // namespace tarvelin
