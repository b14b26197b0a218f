#pragma once
// The standards of the run computed for one sample: each standard's
// composition from the standards database shaped like the sample, and its
// k-factors (or, for alpha factors, beta factors) at the sample's lines and
// conditions.

#include <cstdint>

namespace tarvelin {

struct AnalysisRecord;
struct SampleRecord;

// Reads standard `standardNumber` and shapes it like `sample`: its first
// channels are the sample's analysed channels (the sample's element, line,
// spectrometer, crystal and conditions, the standard's percent or 0 when the
// standard lacks the element), then the standard's other elements as
// specified channels, up to 40.
void UpdateCalculateUpdateStandard(std::int16_t standardNumber, const SampleRecord& sample, SampleRecord& standard);

// Computes the k-factors of every standard of the run for `sample` into
// `analysis`, writing its progress to the log.
void UpdateAllStdKfacs(AnalysisRecord& analysis, const SampleRecord& sample, SampleRecord& standard);

}  // namespace tarvelin
