#pragma once
// A sample's conditions live in its header and in its analysed channels
// together: the header is the owner, the channels carry copies of it, except
// in a sample of combined conditions, whose channels keep their own.

#include <string>

#include "base/sample_record.h"

namespace tarvelin {

// Gives every analysed channel of a sample without combined conditions the
// sample's own conditions; a combined-conditions sample is left alone.
void SampleConditionsToChannels(SampleRecord& sample);

// The first analysed channel of a sample without combined conditions whose
// conditions differ from the sample's own, told as "channel 2 (Si ka) beam
// current 30, sample 25"; empty when they all agree (and always for a
// combined-conditions sample).
std::string SampleConditionsDisagreement(const SampleRecord& sample);

// A beam current has one unit wherever the program holds it: nanoamperes
// (counts per second on a counting interface whose factor is 1). The
// instrument reads, and the run file keeps, Faraday counts: the current times
// the counts-to-current factor. A reading becomes a current where the
// instrument layer takes it, and a stored value where a record is written or
// loaded, through these alone.

// The factor between the beam values the instrument reads (and the run
// stores) and nanoamperes, of the setting `setting`, or of the program's. A
// factor of 0 was never set and converts nothing, so no beam value is
// divided by it.
float BeamUnitFactor(float setting);
float BeamUnitFactor();

// The beam current of an instrument reading or stored value.
float BeamCurrentOfReading(float reading);

// The instrument reading, or stored value, of a beam current.
float BeamReadingOfCurrent(float current);

// The same two of the factor setting `setting` rather than the program's.
float BeamCurrentOfReading(float reading, float setting);
float BeamReadingOfCurrent(float current, float setting);

// The value to store for beam current `current` that was loaded from the
// stored value `stored`: `stored` itself, bit for bit, while `current` is
// still the current it gives, else the reading of `current`. Of the
// program's factor, or of the setting `setting`.
float BeamReadingToStore(float current, float stored);
float BeamReadingToStore(float current, float stored, float setting);

// Whether `beam` is a beam current reading: 0, negative or no number is none.
bool HasBeamReading(float beam);

// Whether a beam was read on data line `line` at all: the line's reading, or
// in a combined-conditions sample the reading of any counted channel's
// conditions.
bool SampleLineBeamRead(const SampleRecord& sample, int line);

// Whether the beam readings are count rates ("cps": the counting interface
// with a counts-to-current factor of 1), to which no set beam current in
// nanoamperes converts.
bool BeamReadingsAreCountRates();

// Of a sample's good lines: whether a beam was read on some (`Read`), and
// whether on some it was not (`NotRead`).
struct SampleBeamReadings {
    bool Read = false;
    bool NotRead = false;
};
SampleBeamReadings SampleBeamsRead(const SampleRecord& sample);

// Whether the set beam current of a line's conditions may stand in for the
// reading of a line where none was taken: it is in the readings' unit, or
// (readings being count rates) no good line of the sample was read, so that
// every line of it is normalised alike.
bool SampleSetBeamStandsIn(const SampleRecord& sample);

// The beam current the rates of channel `chan` on data line `line` (both
// counted from 1) are normalised by: the line's reading, or in a sample of
// combined conditions the reading made under the channel's own conditions.
// On a line where no beam was read at all (beam measurement off on sample
// acquisitions, or a line stored without one) the set beam current of the
// channel's conditions stands in for the reading, so that counts at
// different currents still compare per nanoampere, where it may
// (SampleSetBeamStandsIn). The reading (0) when there is no set current
// either, or when it may not stand in.
float SampleLineBeam(const SampleRecord& sample, int line, int chan);

// SampleLineBeam of channel `chan` averaged over the good lines (summed in
// single precision, in line order); 0 without a good line.
float SampleMeanLineBeam(const SampleRecord& sample, int chan);

// The first condition of a sample that the instrument cannot be set to, as
// "holds kilovolts 150 kV, which the instrument cannot be set to (must be
// between 1 and 100)"; empty when every one can be sent. A sample is sent
// its own conditions; a combined-conditions sample those of each channel in
// `sent`, the channels the activity comes to and counts, told with the
// channel ("channel 2 (Fe ka) holds ...").
std::string SampleConditionsUnsendable(const SampleRecord& sample, const PerChannel<bool>& sent);

}  // namespace tarvelin
