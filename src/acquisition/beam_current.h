#pragma once
// The beam readings of the acquisition: the Faraday (beam) current of every
// data line, the absorbed current where the instrument has one, and the
// nominal beam current of the run, measured as an activity of its own that
// the position-and-count tick serves while NominalBeamInProgress is set.
//
// The readings are stored as rates (current / count time) in line
// DataRows + 1 of the sample being acquired; a reading with a zero count
// time stores nothing.

#include <cstdint>
#include <string_view>

#include "base/sample_record.h"

namespace tarvelin {

// Starts a Faraday reading for the sample (`channel` 0) or for the channel
// of a combined-conditions sample.
void AcquireStartFaraday(std::int16_t channel, const SampleRecord& sample);
// Polls the reading; once done stores the line's (or the channel's) beam.
void AcquireDoFaraday(std::int16_t channel, SampleRecord& sample);
void AcquireStartAbsorbed(std::int16_t channel, const SampleRecord& sample);
void AcquireDoAbsorbed(std::int16_t channel, SampleRecord& sample);

// Takes `nominal` as the run's nominal beam, in the program's current units;
// one the Count Times box could not hold is refused, titled `title`, naming
// `what` gave it and the range, and the nominal beam kept.
void AcquireTakeNominal(std::string_view title, std::string_view what, float nominal);
// Takes it and stores it with the run's options, as one save: a refusal
// leaves the nominal beam the file holds.
void AcquireSaveNominal(std::string_view title, std::string_view what, float nominal);

// Starts measuring the nominal beam current.
void AcquireStartNominal();
// One tick of it: when the reading is done, stores the nominal beam in the
// run and stops the activity.
void AcquireDoNominal();

}  // namespace tarvelin
