#pragma once
// The input file of the companion quantitative program Mervix: one record
// per good data line of every unknown, the raw k-ratios of the run's own
// analysis with the sample's conditions and calculation options.

#include "analysis/analysis_context.h"
#include "analysis/analysis_driver.h"
#include "base/sample_record.h"
#include "reports/export_common.h"

namespace tarvelin {

// Refuses a run without unknowns or one not analysed by ZAF or phi-rho-z
// (a warning titled "OutputSaveMervixFormat" and a refusal), before anything is
// asked or written.
void OutputSaveMervixCheck();

// Writes the records of every unknown into `out`. An unknown counted at
// combined conditions, or one with no line that can be analysed, is not
// written (the log says so); those are returned.
LeftOutSamples OutputSaveMervixFormat(ExportTextFile& out, AnalysisContext& context, SampleRecord& sample,
                                      SampleRecord& standard);

// The menu command: checks the run, asks for the file, writes it and says
// where.
void TarvFormOutputSaveMervixFormat();

}  // namespace tarvelin
