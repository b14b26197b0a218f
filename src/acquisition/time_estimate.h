#pragma once
// How long each spectrometer will be busy acquiring one data line of a
// sample (crystal changes, travel, counting, off-peak moves), and how long
// the spectrometers need afterwards to get back to their first on-peak
// positions. The operator plans a night's automation from it, so it is
// recomputed after every count-time edit and must stay cheap.

#include <cstdint>
#include <string>

#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

inline constexpr int kTimeEstimateGauges = 9;

struct TimeEstimate {
    // Counters shown: the fixed and tunable spectrometers, at most nine.
    int Scalers = 0;
    Array1<std::string, kTimeEstimateGauges> Labels{};
    // Seconds each counter is busy for one data line.
    Array1<double, kTimeEstimateGauges> Times{};
    // The longest of them, and the time to return to the first on-peaks.
    double T = 0;
    double R = 0;
    // Each shown gauge's share of T, 0..100; only set when T is above 0 (a
    // gauge keeps its previous value otherwise).
    bool GaugesSet = false;
    Array1<double, kTimeEstimateGauges> Percent{};
};

// The estimate for `sample` with the current wavescan points of its
// channels. A failed counter or channel lookup is reported by the lookup
// (Abort); a run-time error is shown titled "TimeUpdate".
TimeEstimate TimeUpdate(const SampleRecord& sample);

// " 26 secs": whole seconds, rounded down, as the plain number text.
std::string TimeUpdateSeconds(double seconds);

}  // namespace tarvelin
