#pragma once
// The per-line results of the sample calculated last, held beside its
// analysis record so that each owner of a calculation (the Analyze window,
// the automatic analysis after an acquisition) keeps its own.

#include "shell/sample_record.h"

namespace tarvelin {

struct AnalysisLineResults {
    // Drift-interpolated intensity of each channel's assigned standard at the
    // time of each line [channel][line]; kept when the results are cleared
    // for a new sample, so raw k-ratios can still be formed from them.
    ChannelByLine<float> AnalysisStdCounts{};
};

// The standard intensities of every channel for one line (1 to 50).
void AnalyzeGetStdCts(int line, PerChannel<float>& values, const AnalysisLineResults& results);

}  // namespace tarvelin
