#pragma once
// The counts printout of a wavescan and the per-channel conditions of a
// sample that keeps take-off, voltage, current, size and column condition
// per channel.

#include "base/sample_record.h"

namespace tarvelin {

// A wavescan's description, first stage position, conditions and, per block
// of four channels, spectrometers, crystals, count times and one row per scan
// point: mode 1 the spectrometer positions, mode 2 the angstroms, each with
// its corrected count, and the beam.
void TypeWaveCounts(int mode, const SampleRecord& sample);

// The per-channel conditions; mode 0 heads the channels with symbol and
// x-ray line, any other mode with the element label. Prints only with the
// detailed printout or the analysed and specified channels on one line.
void TypeCombined(int mode, const SampleRecord& sample);

// The same for a wavescan, each value after an empty position field.
void TypeCombinedWave(const SampleRecord& sample);

}  // namespace tarvelin
