#pragma once
// Storing the off-peak positions and wavescan limits of a sample's channels
// after the operator changed them (on a wavescan graph).

#include "base/sample_record.h"

namespace tarvelin {

// Stores the current parameters of the sample's channels (CurHiPeak,
// CurLoPeak, CurWaveScanHiPeak, CurWaveScanLoPeak and the rest) as the
// run's parameters of those channels.
void GetPeakSave(const SampleRecord& sample);

}  // namespace tarvelin
