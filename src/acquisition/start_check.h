#pragma once
// The one check every activity start passes before it makes a sample, moves
// a motor or sends anything to the instrument: the channels are ones the
// hardware measures, in travel (CurrentCheckRealTime); and of exactly the
// channels the activity counts, by the same predicate it names them to the
// column with, the conditions are ones the instrument can be set to
// (AcquireCheckSendable), every count it will ask of the interface is one it
// counts, and every scan stays within travel; a line of a
// combined-conditions sample counts nothing on a fixed spectrometer.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/sample_record.h"

namespace tarvelin {

// What an activity counts. Each stands for the activity's own counting
// predicate (SampleChannelCounted, VolatileChannelCounted,
// PeakChannelCounted, PreScanChannelCounted, WavescanChannelCounted,
// QuickscanChannelCounted), which decides which channels are checked.
enum class StartCounts {
    SampleLines,          // the on- and off-peak counts of a standard or unknown line
    AssignedCalibration,  // every channel's on-peak count, in the volatile intervals
    PeakCenter,           // the peaking count of each channel selected for peaking
    PreScan,              // the peak scan before a peak centre, on each selected channel
    Wavescan,             // each point of the wavescan of each channel not disabled
    Quickscan,            // each count of the quickscan of each tunable channel
    PHADistribution,      // each window of the PHA scan of one channel
};

// The peak scan looks only for where the peak lies: each of its points
// counts a quarter of the peaking time.
inline float PreScanCountTime(float peakingTime) { return peakingTime / 4.0f; }

// Whether the interface counts each point of the peak scan of a peaking time
// of `peakingTime`: the one test the pre-scan's start and the Count Times
// boxes share.
bool PreScanCounts(float peakingTime);
// How both refuse a peaking time the pre-scan cannot count, naming channel
// `c` of `sample`: "Fe ka Peaking count time 0.2 s counts 0.05 s on each
// point of the peak scan, less than the interface counts (at least 0.1 s)".
std::string PreScanRefusalText(const SampleRecord& sample, int c, float peakingTime);
// Refuses, titled `title` (an exclamation, Abort), channel `c` of `sample`
// when the pre-scan could not count its peaking time: the start's check of
// each channel it scans, and the Peak Center window's when the pre-scan is
// ticked. `named` as for ActivityStartCheck.
void PreScanCheckChannel(std::string_view title, const SampleRecord& sample, int c, std::string_view named = {});

// The time one count of channel `c` takes in a scan `counts` names (not the
// on- and off-peak counts of a line, which CountOf owns).
float ScanCountTime(const SampleRecord& sample, int c, StartCounts counts);

// Refuses, titled `title` (an exclamation, Abort), a start of `counts` on
// `sample` that could not run to its end, naming the sample, the channel,
// the quantity, its value and its range. `channel` limits the check to one
// channel (the PHA scan's), which leaves the others' hardware unchecked; 0
// checks every channel the activity counts. A sample the activity made and
// the run does not hold yet is named as `named`, the sample whose conditions
// and times it took.
void ActivityStartCheck(std::string_view title, const SampleRecord& sample, StartCounts counts,
                        std::int16_t channel = 0, std::string_view named = {});

// Names to the column's owner (ActivityConditionsStart) the channels the
// activity `counts` counts, as its start check saw them: the one place an
// activity's counting is paired with how it comes to its channels.
void StartColumnConditions(SampleRecord& sample, StartCounts counts, std::int16_t row);

}  // namespace tarvelin
