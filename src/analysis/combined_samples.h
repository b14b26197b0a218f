#pragma once
// Combined-sample analysis: several samples measured on the same points,
// each with its own elements and conditions, merged into one sample in
// memory whose channels keep the conditions of the sample they came from and
// whose data line j holds line j of every contributing sample. The combined
// sample is analysed like an unknown and is never stored.

#include <cstdint>
#include <vector>

#include "base/sample_record.h"

namespace tarvelin {

struct AnalysisContext;
struct AnalyzeWindowControls;
class LeftOutSamples;

// Mode 1 takes over the analysed channels of `sample` with their counts and
// conditions into `combined` (an element already there is reported and
// skipped); mode 2 its specified channels and calculation settings. Both end
// by clearing the assignments that name elements the combined sample lacks.
// More than 40 channels fail with a warning titled "AnalyzeCombineSamples".
void AnalyzeCombineSamples(int mode, const SampleRecord& sample, SampleRecord& combined);

// Builds the combined sample of the run rows `rows` (in list order; wavescans
// and samples without data lines are passed over), loading each into
// `working`. A sample the file cannot load, or whose every line is deleted,
// is left out in `left`, by name. The result is an unknown marked as
// combined, with per-channel conditions on.
void AnalyzeBuildCombined(const std::vector<std::int16_t>& rows, SampleRecord& combined, SampleRecord& working,
                          LeftOutSamples& left);

// "Analyze Selected Samples (Combined)": only for the ZAF and phi-rho-z
// methods and two selected samples or more; builds the combined sample of
// the selected samples of the window's list and analyses it; the samples it
// was built without are named in one box at the end, and a selection of
// which no sample has a good line is refused. Its per-channel
// conditions are switched off again afterwards, whatever the outcome.
void AnalyzeCombined(AnalysisContext& context, SampleRecord& combined, SampleRecord& working,
                     AnalyzeWindowControls& window);

}  // namespace tarvelin
