#pragma once
// Where the time of an analysis goes: while AnalysisPhaseRecord points at a
// record, the driver adds the wall time of each phase of every sample to it
// (the benchmarks read it; nothing else sets it, and unset it costs a test of
// one pointer).

#include <array>
#include <chrono>
#include <cstddef>

namespace tarvelin {

enum class AnalysisPhase : std::size_t {
    Loading,           // the sample, its standards and their drift arrays
    CountCorrections,  // dead time, beam drift, backgrounds
    Drift,             // the standard counts at each line's time, MAN fits
    SetUp,             // the matrix-correction set-up of the sample
    Iterations,        // the per-line iterations and the averages
    Printing,          // the printouts of the results
};
inline constexpr std::size_t kAnalysisPhaseCount = 6;

struct AnalysisPhaseTimes {
    std::array<double, kAnalysisPhaseCount> Seconds{};
};

inline AnalysisPhaseTimes* AnalysisPhaseRecord = nullptr;

// Adds the time from its construction to its end to one phase.
class AnalysisPhaseTimer {
public:
    explicit AnalysisPhaseTimer(AnalysisPhase phase) : phase_(phase) {
        if (AnalysisPhaseRecord) start_ = std::chrono::steady_clock::now();
    }
    ~AnalysisPhaseTimer() {
        if (!AnalysisPhaseRecord) return;
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start_;
        AnalysisPhaseRecord->Seconds[static_cast<std::size_t>(phase_)] += d.count();
    }
    AnalysisPhaseTimer(const AnalysisPhaseTimer&) = delete;
    AnalysisPhaseTimer& operator=(const AnalysisPhaseTimer&) = delete;

private:
    AnalysisPhase phase_;
    std::chrono::steady_clock::time_point start_{};
};

}  // namespace tarvelin
