#pragma once
// Storing a sample's peak positions, scan limits and peaking parameters:
// after the peak and scan editor's OK, after peak centering, and after the
// operator changed them on a wavescan graph.

#include "base/sample_record.h"

namespace tarvelin {

// Stores the current parameters of the sample's channels (CurOnPeak,
// CurHiPeak, CurLoPeak, the scan limits and the rest) as the run's
// parameters of those channels. While the run's last sample has no data it
// takes the on-peak and off-peak positions too; once it has data the next
// new sample takes them (NewSample.CurrentParametersChangedFlag), which the
// operator is told outside automation.
void GetPeakSave(const SampleRecord& sample);

}  // namespace tarvelin
