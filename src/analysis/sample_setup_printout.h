#pragma once
// The acquisition setup and the calculation options of a sample as the log
// shows them, and the tests over one per-channel array that decide which
// setup and condition rows print.

#include <cstdint>

#include "base/analysis_record.h"
#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

// The setup table: peak positions, then spectrometers, crystals, count
// times, and for unknowns the count factors, maximum counts and volatile
// assignments when they differ between channels (or in debug mode), and the
// specified area-peak factors. Nothing without analysed channels or with
// the detailed printout off.
void TypeSampleSetup(const SampleRecord& sample);

// The sample's option sentences: oxygen by stoichiometry, elements by
// difference, by stoichiometry or relative to another element.
void TypeSampleFlags(const AnalysisRecord& analysis, const SampleRecord& sample);

// Over elements 1..n of one per-channel array. The "is different" tests are
// true when an element differs from element 1, and also for exactly one
// element (a single channel always shows its row); "all one" and "all zero"
// are true for n = 0.
bool TypeSampleSetupIsDifferent(const PerChannel<std::int16_t>& values, int n);
bool TypeSampleSetupIsDifferent2(const PerChannel<std::int32_t>& values, int n);
bool TypeSampleSetupIsDifferent3(const PerChannel<float>& values, int n);
bool TypeSampleSetupAllOne(const PerChannel<float>& values, int n);
bool TypeSampleSetupAllZero(const PerChannel<std::int16_t>& values, int n);

}  // namespace tarvelin
