#pragma once
// The statistics tables of the log: the counting one sigma of a mean count
// rate, the specified concentrations and EDS weight percents of a sample,
// and, after an analysis, the detection limits, homogeneity, analytical
// sensitivity and mineral end-members.

#include "base/analysis_record.h"
#include "base/sample_record.h"
#include "physics/statistics.h"

namespace tarvelin {

// Turns the Sigmas row of channels first..last (the square root of each mean
// rate) into the counting one sigma of that mean rate: the mean rate times
// the mean count time of kind `kind` (1 on-peak, 2 high off-peak, 3 low
// off-peak) gives counts, which are taken back to uncorrected counts through
// the beam-drift and dead-time factors, rooted, corrected again and divided
// by the time. A channel without a count time keeps the root of its counts.
void TypeCalculateOneSigma(int kind, int first, int last, AverageRecord& average, const SampleRecord& sample);

// The specified (fixed) concentrations and the EDS weight percents.
void TypeSpecified(const SampleRecord& sample);

// The table that ConvertDetectionLimits left in LineConvertedPercents:
// kind 0 one row per good line, kinds 1..5 one row per confidence level.
void TypeDetectionLimits(int kind, const AnalysisRecord& analysis, const SampleRecord& sample);

// The analytical sensitivity that ConvertAnalyticalSensitivity left, per good line.
void TypeAnalyticalSensitivity(const AnalysisRecord& analysis, const SampleRecord& sample);

// The end-members that ConvertMinerals left, per good line.
void TypeMinerals(const AnalysisRecord& analysis, const SampleRecord& sample);

}  // namespace tarvelin
