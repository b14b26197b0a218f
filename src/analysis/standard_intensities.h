#pragma once
// The standard intensities behind the selected samples, printed to the log
// for the Analyze window's "List Report".

#include "analysis/sample_lists.h"

namespace tarvelin {

// For each selected sample of `list` that is not a wavescan, in list order:
// the listing of the standard sets its analysis uses. Each sample is loaded
// into a record of its own, so the window's sample and results stay as they
// are. Stops at the first failure (Abort).
void SampleTypeIntensities(const SampleListBox& list);

}  // namespace tarvelin
