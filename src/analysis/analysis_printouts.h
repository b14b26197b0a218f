#pragma once
// The log printouts of an analysed sample: the header and the result tables
// of each basis, the detection-limit and homogeneity tables, the analytical
// sensitivity and the mineral end-members. Rows are a 6-character label and
// 8-character right-aligned cells, in blocks of channels.
//
// So far the result tables hold the rows every printout has (heading, one
// row per good line with its total, averages and deviations); the detailed
// rows are still to come.

#include "base/analysis_record.h"
#include "base/sample_record.h"

namespace tarvelin {

// Mode 0 the header (the sample's conditions and description); modes 1..4
// the elemental, oxide, atomic and formula tables (modes 2..4 print
// AnalysisRecord.LineConvertedPercents, filled by ConvertWeight before).
void AnalyzeTypeResults(int mode, const AnalysisRecord& analysis, const SampleRecord& sample);

// The table that ConvertDetectionLimits left in LineConvertedPercents:
// kind 0 one row per good line, kinds 1..5 one row per confidence level.
void TypeDetectionLimits(int kind, const AnalysisRecord& analysis, const SampleRecord& sample);

// The analytical sensitivity that ConvertAnalyticalSensitivity left, per good line.
void TypeAnalyticalSensitivity(const AnalysisRecord& analysis, const SampleRecord& sample);

// The end-members that ConvertMinerals left, per good line.
void TypeMinerals(const AnalysisRecord& analysis, const SampleRecord& sample);

}  // namespace tarvelin
