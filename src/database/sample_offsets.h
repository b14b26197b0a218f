#pragma once
// A sample's peak offsets (each channel's theoretical position less its
// on-peak position) come from the X-ray data, which lie in a layer above the
// database. Loading and making a sample call the calculation through this
// slot; the spectrometer position code fills it before the program starts.

namespace tarvelin {

struct SampleRecord;

using SampleOffsetsProcedure = void (*)(int mode, SampleRecord& sample);

// Installs the calculation; returns the one it replaces.
SampleOffsetsProcedure SetSampleOffsetsProcedure(SampleOffsetsProcedure procedure);

// Runs the installed calculation (XrayGetOffsets) on `sample`.
void SampleGetOffsets(int mode, SampleRecord& sample);

}  // namespace tarvelin
