#pragma once
// The standards' k-factors and matrix factors: each standard the sample
// needs (or every standard of the run) is built as a standard sample that
// carries the sample's channels and conditions, and corrected at its
// published composition by the run's matrix-correction method. Also
// completes a standard analysed as an unknown with its unmeasured elements.

#include "base/analysis_record.h"
#include "base/sample_record.h"

namespace tarvelin {

// Computes each standard the sample uses (assigned, interference and MAN
// standards) once, then checks every quantified channel's standard holds its
// element. Failures are shown titled "UpdateStdKfacs" and raise a refusal.
void UpdateStdKfacs(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard);

// Computes every standard of the run's standard list.
void UpdateAllStdKfacs(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard);

// Builds run standard `standardIndex` (number `standardNumber`) as a standard
// sample for `sample` and runs the matrix correction of the run's method on it.
// The correction uses a record of its own, so the sample's set-up of the
// shared correction record is never disturbed.
void UpdateCalculate(int standardIndex, int standardNumber, AnalysisRecord& analysis, const SampleRecord& sample,
                     SampleRecord& standard);

// Builds the standard sample of standard `standardNumber` for `sample`.
void UpdateCalculateUpdateStandard(int standardNumber, const SampleRecord& sample, SampleRecord& standard);

// Completes a standard sample analysed as an unknown with the elements of its
// composition it does not measure, and records its composition.
void UpdateStdElements(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard);

// Adds the oxygen channel an oxide result needs; reloads the element arrays
// when channels were added (here or by the caller, through `added`).
void UpdateAddCalculatedOxygen(bool& added, SampleRecord& sample);

}  // namespace tarvelin
