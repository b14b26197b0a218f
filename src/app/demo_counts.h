#pragma once
// The intensities the simulated instrument counts: with no specimen to
// measure, each channel's peak and background intensity follow from a
// composition run through the run's own matrix correction, the standard's
// published composition for a standard, a random one for an unknown or a
// wavescan.

#include <cstdint>

#include "base/one_based.h"
#include "base/sample_record.h"
#include "instrument/demo/demo_intensities.h"

namespace tarvelin {

struct AnalysisRecord;

// `standardNumber` is the sample's number for a standard, 0 or less for an
// unknown or a wavescan; the analysis record and the standard sample are the
// caller's working records, overwritten in the slot used (48 for an unknown).
void TarvFormLoadDemoCounts(std::int16_t standardNumber, AnalysisRecord& analysis, SampleRecord& sample,
                            SampleRecord& standard);

// Gives the analysed channels random weight percents adding up to 100 (on an
// oxide basis, the element percents of random oxide percents), the specified
// channels 0.
void TarvFormGetDemoComposition(SampleRecord& sample);

}  // namespace tarvelin
