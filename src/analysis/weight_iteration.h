#pragma once
// The outer iteration of one data line of an unknown (or a standard analysed
// as one): the corrections that depend on the composition still being found
// (volatile decay, MAN background, interferences, area-peak factors) are
// applied to the line's background-corrected intensities with the
// composition of the previous pass, then the matrix correction gives a new
// composition, until the corrected intensities settle.

#include <functional>

#include "analysis/analysis_context.h"
#include "base/sample_record.h"

namespace tarvelin {

inline constexpr int kMaxWeightPasses = 100;  // passes of the outer iteration of one line

// Iterates good data line `line` (1..DataRows) of `sample` and stores its
// results in the context's per-line arrays. `firstPass` is True only before
// the first pass of the sample's first good line; it is cleared here after
// that pass. `standard` holds the specified concentrations: the published
// composition for a standard, a copy of the sample for an unknown. A line
// that does not settle within kMaxWeightPasses, or whose MAN background
// cannot be formed, is marked in AnalysisLineNotConverged. Failures are shown
// titled with the procedure's name and raise a refusal.
void AnalyzeWeightCalculate(int line, bool& firstPass, AnalysisContext& context, SampleRecord& sample,
                            const SampleRecord& standard);

// The start composition of data line `line`: every channel 0 but the
// specified ones, which take their percent in `standard` (a standard's
// specified oxygen its excess oxygen), or the line's energy-dispersive weight
// percent where the sample uses those. Returns the specified oxygen (0
// without a specified oxygen channel).
float AnalyzeSpecifiedWeights(int line, AnalysisRecord& analysis, const SampleRecord& sample,
                              const SampleRecord& standard);

// The working intensities of one line, by channel, and what the line has
// already told the operator (each question or warning comes once per line).
struct WeightPassIntensities {
    PerChannel<float> Corrected{};  // handed to the matrix correction
    PerChannel<float> Previous{};   // of the pass before; 0 before the first
    bool InvalidFactorsAsked = false;
    bool ZeroFactorLogged = false;
};

// What one pass reports beyond the intensities.
struct WeightPassOutcome {
    bool Converged = false;
    bool BadZbar = false;  // the MAN background could not be formed: the pass ended early
};

// One pass of the count corrections of line `line` and the convergence test.
void AnalyzeWeightCorrect(int line, WeightPassIntensities& intensities, WeightPassOutcome& outcome, bool firstPass,
                          AnalysisContext& context, SampleRecord& sample);

// Called after every pass with the pass number and the intensities; empty in
// the program. Lets a test watch or disturb the iteration.
inline std::function<void(int pass, WeightPassIntensities&)> WeightPassObserver;

}  // namespace tarvelin
