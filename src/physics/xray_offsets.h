#pragma once
// The on-peak offsets of a sample's channels: the theoretical on-peak
// position of each tunable channel's line minus its stored OnPeak.

#include <cstdint>

#include "shell/sample_record.h"

namespace tarvelin {

// Mode 1 computes PeakOffset only; any other mode also writes the position
// warnings to the log. Channels on fixed spectrometers (Motor 0) keep their
// offset. Failures are shown titled "XrayGetOffsets" and throw Abort.
void XrayGetOffsets(std::int16_t mode, SampleRecord& sample);

}  // namespace tarvelin
