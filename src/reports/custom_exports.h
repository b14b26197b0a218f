#pragma once
// The custom analysis export formats of the Output menu. Each recalculates
// every sample it writes with the run's own analysis, then writes text files
// that spreadsheets and lab databases read; a sample with no line that can be
// analysed is left out, named in the log and in the closing box:
//  #1 one comma-separated file per file setup, weight percents per line;
//  #2 one tab-separated file per unknown with counts, errors and factors;
//  #3 one tab-separated file of the unknowns or the standards, per line,
//     with detection limits and raw k-ratios;
//  #4 one tab-separated file, one line per sample, of averages and
//     deviations with the sample-average detection limits and sensitivities.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "base/sample_record.h"

namespace tarvelin {

// Good lines format #1 writes in all before it refuses to go on.
inline constexpr int kCustom1MaximumLines = 32000;

// The format #4 options, kept while the program runs.
struct Custom4Options {
    std::int16_t Custom4SampleType = 0;    // 0 standards, 1 unknowns
    std::int16_t Custom4OutputType = 0;    // 0 averages, 1 deviations, 2 both
    bool Custom4SortFlag = false;          // elements by atomic number
    std::int16_t Custom4OutputFormat = 0;  // 0 automatic decimals, 1..4 decimals
};
inline Custom4Options Custom4;

// Writes format #1 into the user data folder; returns the files written.
std::vector<std::string> OutputSaveCustom1(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard);
std::string OutputSaveCustom1ColumnString(bool oxide, const SampleRecord& sample);
std::string OutputSaveCustom1DataString(bool oxide, int line, const AnalysisRecord& analysis,
                                        const SampleRecord& sample);

// Writes format #2 into the user data folder and offers the files to the
// spreadsheet link; returns the files written.
std::vector<std::string> OutputSaveCustom2(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard);

// Formats #3 and #4: asks for the file and writes it.
void OutputSaveCustom3(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard);
// outputType 1 averages, 2 deviations, 3 both; sampleType 1 standards, 2
// unknowns; format 0 automatic, 1..4 decimals.
void OutputSaveCustom4(int outputType, int sampleType, bool sortFlag, int format, AnalysisContext& context,
                       SampleRecord& sample, SampleRecord& standard);

// The menu commands: fresh working records, the status window around the work.
void TarvFormOutputSaveCustom1();
void TarvFormOutputSaveCustom2();
void TarvFormOutputSaveCustom3();
// Runs format #4 with the options the dialog left (after it was not cancelled).
void TarvFormOutputSaveCustom4Run();

}  // namespace tarvelin
