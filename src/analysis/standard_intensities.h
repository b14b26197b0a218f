#pragma once
// The standard intensities behind the selected samples, printed to the log
// for the Analyze window's "List Report".

#include "analysis/analysis_driver.h"

namespace tarvelin {

// "Selected Samples...", then for each selected sample of the window's list,
// in list order, its label and, when its analysis setup differs from the
// sample before, the standard sets its analysis uses (with the analysis
// status window shown), pausing between samples as the window asks. A
// wavescan is skipped; alone, it is refused, as is a single sample without
// elements. Each sample is loaded into a record of its own, so the window's
// sample and results stay as they are. Of several samples, one the file
// cannot load or whose listing is refused is named in the log and in one box
// at the end, and the others are listed; only a Cancel ends the listing.
void SampleTypeIntensities(AnalyzeWindowControls& window);

}  // namespace tarvelin
