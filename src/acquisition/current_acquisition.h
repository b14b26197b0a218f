#pragma once
// Moves acquisition parameters between the run's current parameters
// (database/current_parameters.h) and a sample, fills missing positions and
// peaking parameters with computed defaults, and checks a sample against the
// configured instrument before any acquisition starts, so that nothing starts
// with a channel the hardware cannot measure.

#include <cstdint>

#include "base/sample_record.h"

namespace tarvelin {

// What CurrentUpdateSample copies into the sample.
enum class CurrentUpdateMode : std::int16_t {
    Everything = 0,  // a new sample takes every parameter
    CountTimes = 1,  // an acquisition starts: count times, count factor, maximum count
};

// Loads the current parameters of the sample's channels, fills defaults,
// copies the sample's acquisition settings into them and saves them.
void CurrentUpdateCurrent(SampleRecord& sample);
// The same in the program only, for a save that stores them with the sample
// (DataCurrentWrite) inside its SaveScope.
void CurrentTakeSample(SampleRecord& sample);
// Copies the current parameters (as loaded) into channels 1..ChannelCount.
void CurrentUpdateSample(CurrentUpdateMode mode, SampleRecord& sample);
// Fills the sample's on-peak positions and the current positions, scan
// limits and peaking parameters that are 0 on tunable channels.
void CurrentGetDefaults(SampleRecord& sample);
// Checks every element of the sample against the instrument; the first
// failure is shown titled "CurrentCheckRealTime" and raises a refusal.
void CurrentCheckRealTime(const SampleRecord& sample);

}  // namespace tarvelin
