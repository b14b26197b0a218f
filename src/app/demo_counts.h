#pragma once
// The intensities the simulated instrument counts: with no specimen to
// measure, each channel's peak and background intensity follow from a
// composition run through the run's own matrix correction, the standard's
// published composition for a standard, a random one for an unknown or a
// wavescan.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/one_based.h"
#include "base/sample_record.h"
#include "instrument/demo/demo_intensities.h"

namespace tarvelin {

struct AnalysisRecord;

// `standardNumber` is the sample's number for a standard, 0 or less for an
// unknown or a wavescan, which counts `composition` (element weight percents
// by symbol) when one is given and a drawn one otherwise, left in the
// sample's percents; the analysis record and the standard sample are the
// caller's working records, overwritten in the slot used (48 for an unknown).
// Which composition an activity counts is decided by AcquireLoadDemoCounts.
void TarvFormLoadDemoCounts(std::int16_t standardNumber, AnalysisRecord& analysis, SampleRecord& sample,
                            SampleRecord& standard, const DemoComposition* composition = nullptr);

// Gives the analysed channels random weight percents adding up to 100 (on an
// oxide basis, the element percents of random oxide percents), the specified
// channels 0.
void TarvFormGetDemoComposition(SampleRecord& sample);

// An unknown of known make-up: while set, the simulator gives the analysed
// channels of each unknown these element weight percents by symbol (0 for a
// symbol not listed) instead of random ones. An empty list goes back to
// random compositions.
void SetDemoUnknownComposition(DemoComposition composition);

// The simulated instrument's sensitivity, 1 as built: every intensity of a
// sample made after it changed is multiplied by it, as a slow drift of beam
// or detector would.
void SetDemoSensitivity(float factor);

}  // namespace tarvelin
