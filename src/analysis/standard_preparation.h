#pragma once
// Preparing the standard side of an analysis: the standards' k-factors for
// every sample, the standard, MAN and interference arrays only when the
// sample's set-up differs from the last one (or a rebuild is asked for), and
// for every data line the standard intensities at its time.

#include "analysis/analysis_context.h"
#include "base/sample_record.h"

namespace tarvelin {

// Prepares the standard side of the analysis of `sample`. The standards are
// corrected before the sample's set-up of the correction record, which they
// would otherwise leave stale. Failures raise a refusal and a Cancel a bare Abort, leaving
// AnalysisRecord.ReloadFlag set so that the next call rebuilds.
void UpdateAnalyze(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard);

// True when the sample's analysis set-up differs from `cache`; the cache
// always takes the sample's set-up.
bool UpdateChangedSample(const SampleRecord& sample, AnalysisSetupCache& cache);

// The standard intensities of every analysed channel at the time of data
// line `line` (1..DataRows) into the analysis record.
void UpdateCalculateDrift(int line, AnalysisContext& context, const SampleRecord& sample);

}  // namespace tarvelin
