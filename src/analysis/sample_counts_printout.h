#pragma once
// The log printouts of a sample's count data: the stored counts of a
// standard or unknown in one of five print modes, with the header about the
// sample that mode 0 writes first, and the corrected counts of a sample just
// acquired or changed. The record is only read: the volatile fits the header
// shows run on a copy.

#include "base/sample_record.h"

namespace tarvelin {

// Mode 0 the header sections and the corrected on-peak counts with the
// Faraday current, 1 the calculated off-peak counts with the absorbed
// current, 2 the raw on-peak counts, 3 and 4 the raw high and low off-peak
// counts. A failure is shown (titled "TypeCounts" unless a called procedure
// shows its own) and raises a refusal; the lines written so far stay.
void TypeCounts(int mode, const SampleRecord& sample);

// The description, setup and conditions of the sample and its corrected
// on-peak counts with their statistics.
void TypeNewCounts(const SampleRecord& sample);

// The three warnings about count corrections switched off (dead time, beam
// drift, a nominal beam of zero), one line each.
void TypeCorrectionWarnings();

}  // namespace tarvelin
