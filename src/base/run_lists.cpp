/*
 * Empties the run-wide lists by assigning default tables; clearing the sample index or the run's
 * standards also clears RunListsReadFrom, which vouches for both lists together.
 */
#include "base/run_lists.h"

#include "base/errors.h"

namespace tarvelin {

void InitSampleIndex() {
    SampleIndex = SampleIndexTable{};
    RunListsReadFrom = {};
}

void InitStandard() {
    RunTimeGuard("InitStandard", [] {
        RunStandardList = RunStandardTable{};
        RunListsReadFrom = {};
        RunStandardListReadFrom = {};
    });
}

void InitStandardIndex() {
    RunTimeGuard("InitStandardIndex", [] { StandardIndex = StandardIndexTable{}; });
}

void InitRealTime() {
    RunTimeGuard("InitRealTime", [] { Counting = CountingState{}; });
}

}  // namespace tarvelin
