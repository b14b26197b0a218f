#pragma once
// Everything one calculation works on, owned by whoever runs it (the Analyze
// window, the automatic analysis after an acquisition, a menu command), so
// that two calculations never share their results or standard arrays.

#include "analysis/line_results.h"
#include "analysis/standard_drift.h"
#include "shell/analysis_record.h"

namespace tarvelin {

struct AnalysisContext {
    AnalysisContext() { InitStandards(Analysis); }

    AnalysisRecord Analysis;
    AnalysisLineResults LineResults;
    StandardDriftArrays Drift;
};

}  // namespace tarvelin
