/*
 * Copies one line's standard intensities into the caller's array for all MAXCHAN channels, not
 * just the analysed ones.
 */
#include "analysis/line_results.h"

#include "shell/errors.h"

namespace tarvelin {

void AnalyzeGetStdCts(int line, PerChannel<float>& values, const AnalysisLineResults& results) {
    RunTimeGuard("AnalyzeGetStdCts", [&] {
        for (int chan = 1; chan <= MAXCHAN; ++chan) values[chan] = results.AnalysisStdCounts[chan][line];
    });
}

}  // namespace tarvelin
