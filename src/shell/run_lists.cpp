/*
 * Resets shared run tables by assigning newly constructed values, so each field returns to its
 * declared default and no earlier entry survives.
 */
#include "shell/run_lists.h"

#include "shell/errors.h"

namespace tarvelin {

void InitSampleIndex() {
    SampleIndex = SampleIndexTable{};
}

void InitStandard() {
    RunTimeGuard("InitStandard", [] { RunStandardList = RunStandardTable{}; });
}

void InitStandardIndex() {
    RunTimeGuard("InitStandardIndex", [] { StandardIndex = StandardIndexTable{}; });
}

void InitRealTime() {
    RunTimeGuard("InitRealTime", [] { Counting = CountingState{}; });
}

}  // namespace tarvelin
