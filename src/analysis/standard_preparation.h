#pragma once
// Preparing the standard side of an analysis: the standards' k-factors for
// every sample, the standard, MAN and interference arrays only when the
// sample's set-up differs from the last one (or a rebuild is asked for), and
// for every data line the standard intensities at its time.

#include <optional>

#include "analysis/analysis_context.h"
#include "base/sample_record.h"

namespace tarvelin {

// Prepares the standard side of the analysis of `sample`. The standards are
// corrected before the sample's set-up of the correction record, which they
// would otherwise leave stale. Failures raise a refusal and a Cancel a bare Abort, leaving
// AnalysisRecord.ReloadFlag set so that the next call rebuilds.
void UpdateAnalyze(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard);

// Whether the standard arrays `context` holds must be built for `sample`:
// its set-up differs from the last one (UpdateChangedSample, which records
// it), its analysis record asks for a rebuild, or what the arrays were built
// from is not what it is now (the run file written since, by this program
// or another, the standards database, an option). Gives the inputs now,
// which a complete build records in context.Setup.BuiltFrom; none when the
// arrays held are current.
std::optional<StandardArrayInputs> StandardArraysToBuild(AnalysisContext& context, const SampleRecord& sample);

// True when the sample's analysis set-up differs from `cache`; the cache
// always takes the sample's set-up.
bool UpdateChangedSample(const SampleRecord& sample, AnalysisSetupCache& cache);

// The standard intensities of every analysed channel at the time of data
// line `line` (1..DataRows) into the analysis record.
void UpdateCalculateDrift(int line, AnalysisContext& context, const SampleRecord& sample);

}  // namespace tarvelin
