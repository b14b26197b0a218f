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

// The first condition of a sample that the instrument cannot be set to, as
// "holds kilovolts 150 kV, which the instrument cannot be set to (must be
// between 1 and 100)"; empty when every one can be sent. A sample is sent
// its own conditions; a combined-conditions sample those of each analysed
// channel that a tunable spectrometer acquires, told with the channel
// ("channel 2 (Fe ka) holds ...").
std::string SampleConditionsUnsendable(const SampleRecord& sample);

}  // namespace tarvelin
