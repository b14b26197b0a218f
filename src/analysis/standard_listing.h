#pragma once
// The standard intensity listing: every standardisation set behind a
// sample's analysis (backgrounds, background-corrected intensities, virtual
// standards, interference standards), printed to the log.

#include "base/sample_record.h"

namespace tarvelin {

// Rebuilds the standard arrays of `sample` on a scratch analysis of its own,
// so the results of the last analysis stay as they are, and prints them.
// Failures are shown titled with the procedure's name and raise a refusal.
void UpdateTypeIntensities(const SampleRecord& sample, const SampleRecord& standard);

}  // namespace tarvelin
