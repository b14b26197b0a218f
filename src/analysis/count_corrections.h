#pragma once
// Corrections of the raw count rates of a loaded sample: counter dead time,
// beam drift to the run's nominal beam current, integrated-intensity scans
// reduced to areas, the off-peak background of each channel subtracted by its
// background model, and optionally duplicate channels summed. The results
// are SampleRecord.CorrectedCounts and SampleRecord.BackgroundCounts; the
// count rates themselves are corrected in place, so a record is corrected
// once: a second correction of the same record is refused, and a caller that
// needs the corrections again reloads the sample.
//
// Every procedure shows its failure titled with its own name and raises a refusal.

#include <cstdint>

#include "base/sample_record.h"

namespace tarvelin {

// Corrects every line and analysed channel of a freshly loaded sample.
// Mode 0 is the normal correction. Mode 1 subtracts no off-peak background:
// every analysed channel is given the MAN background (BackgroundType 1,
// AnyMANFlag set) for the analysis to subtract later.
void DataCorrectData(std::int16_t mode, SampleRecord& sample);

// One count rate corrected for the dead time `deadTime` (seconds) of its
// counter, by the run's dead-time correction type; DataCorrectDataDeadTime2
// undoes exactly that correction. Nothing happens with the correction off or
// a dead time of 0. A rate beyond what the counter can have counted (the
// correction's denominator 0 or below) fails.
void DataCorrectDataDeadTime(float& rate, float deadTime);
void DataCorrectDataDeadTime2(float& rate, float deadTime);

// One count rate normalised from the beam current `beam` to the run's nominal
// beam current, and back. Nothing happens with the correction off or either
// current 0.
void DataCorrectDataBeamDrift(float& rate, float beam);
void DataCorrectDataBeamDrift2(float& rate, float beam);

// Whether the correction of `sample` normalises a good line by set beam
// currents standing in for readings that were not taken.
bool DataCorrectDataUsesSetBeams(const SampleRecord& sample);

// Where the beam readings are count rates, to which no set beam current
// converts, lines read and lines not read cannot be normalised alike:
// refused, titled `title`, naming the sample and the unit, are a sample
// whose good lines mix them, and one read where the standards of a channel
// stood in set currents (`standardsSet`) or not read where they were read
// (`standardsRead`). Nothing is refused while nothing is normalised to the
// nominal beam.
void CheckBeamsNormalisedAlike(std::string_view title, const SampleRecord& sample,
                               const PerChannel<bool>& standardsSet = {}, const PerChannel<bool>& standardsRead = {});

// Says once in the log, for the analysis of `sample`, that set beam currents
// stood in for readings on the sample itself or on the standards of the
// channels marked in `standards`; nothing when none did.
void TypeSetBeamsStandIn(const SampleRecord& sample, const PerChannel<bool>& standards);

// Forms and subtracts the off-peak background of channel `chan` on data line
// `line` (both counted from 1).
void DataCorrectDataBackground(int line, int chan, SampleRecord& sample);

// Sums the intensities of every later analysed channel of the same element
// and x-ray line into the first such channel and clears the later ones.
void DataCorrectDataAggregate(SampleRecord& sample);

}  // namespace tarvelin
