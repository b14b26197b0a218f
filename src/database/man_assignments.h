#pragma once
// The mean-atomic-number (MAN) background assignments of the run: for each
// channel identity (element, x-ray line, spectrometer, crystal) up to 16
// standards whose continuum the background is fitted from, one row per
// standard in table MAN, shared by every sample measuring that channel.

#include <cstdint>

#include "base/sample_record.h"
#include "database/run_file_write.h"

namespace tarvelin {

// Mode 1 loads the assignments of the sample's analysed channels (standards,
// fit order, absorption flag); mode 2 replaces the stored rows of each
// analysed channel's identity by the channel's standards, so a channel left
// without standards has none stored. Failures are shown titled "DataMAN" and
// raise a refusal; a load that fails changes nothing.
void DataMAN(std::int16_t mode, SampleRecord& sample);
// DataMAN's mode 2 as one write of a save of several tables; `sample` must
// outlive the save.
RunFileWrite DataMANWrite(const SampleRecord& sample);

// Rebuilds `sample` from every distinct channel of the run's standards and
// unknowns acquired at the given take-off angle and voltage (with `allChannels`
// 0 only those with a MAN background) and loads their assignments. Every
// collected channel has a MAN background. Failures are shown titled
// "DataLoadAllMAN" and raise a refusal; the channels collected before a refused
// row stay, without assignments.
void DataLoadAllMAN(std::int16_t allChannels, float takeOff, float kiloVolts, SampleRecord& sample);

// After the operator's confirmation removes every MAN assignment of the run;
// a No changes nothing and is no failure.
void DataMANClear();

}  // namespace tarvelin
