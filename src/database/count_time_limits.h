#pragma once
// The single counts a standard or an unknown asks of the interface: each
// on- and off-peak time of a channel, times the unknown count factor where
// the acquisition applies it. The start of an acquisition refuses a count
// beyond what the interface counts before anything is measured, and every
// window that changes a time, a factor or the alternating option asks the
// same question of the samples that follow.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/sample_record.h"

namespace tarvelin {

// The boxes a counted time comes from, as the refusals name them.
enum CountedBox { CountedOnPeak, CountedHiPeak, CountedLoPeak };
inline constexpr std::array<std::string_view, 3> kCountedBoxCaptions = {"On-Peak count time", "Hi-Peak count time",
                                                                        "Lo-Peak count time"};
inline constexpr std::string_view kCountFactorCaption = "Unknown count factor";

// How a count is split into the intervals of a volatile calibration: not
// at all, the first count of each spectrometer of a self calibration, or
// every channel's on-peak count of an assigned calibration (which applies
// the unknown count factor on a fixed spectrometer too).
enum class CountSplit { Whole, SelfCalibration, AssignedCalibration };

// Who asks. `AsStarted` takes the sample as the start finds it: a MAN
// background counts no off-peaks, a volatile self calibration splits the
// first count of each spectrometer, and an assigned calibration
// (`AssignedCalibration`) counts every channel's on-peak time in intervals.
// Each step of an integrated scan counts the time an ordinary count would.
// Otherwise every channel's on- and off-peak times are taken as a later
// sample could count them, whatever the channel flags become, and in the
// intervals of the volatile calibration the special options now ask for.
// `Counted`, where given, holds the channels the activity counts (the start
// knows which); the others are not asked about.
struct CountLimitQuestion {
    std::int16_t Type = 2;  // 1 standard, 2 unknown
    bool Alternating = false;
    bool AsStarted = false;
    bool AssignedCalibration = false;
    const PerChannel<bool>* Counted = nullptr;
};

// A count outside what the interface counts, below its least (`Below`) or
// above its most.
struct CountBeyondLimit {
    int Channel = 0;
    CountedBox Box = CountedOnPeak;
    std::int16_t Type = 2;
    bool Fixed = false;
    float Time = 0;
    float Factor = 1;  // 1 when the acquisition applies none
    bool FactorApplied = false;
    float Counted = 0;
    bool Below = false;
    std::int16_t Intervals = 0;  // the intervals a volatile calibration splits it into; 0 when whole
};

// The intervals a volatile self calibration or acquisition splits a count into.
std::int16_t VolatileCountIntervals();

// How a standard or unknown acquisition, once started, splits the count of
// `box` on channel `c`: with the volatile self calibration chosen, an
// unknown's on-peak count of the first element of each spectrometer (a
// fixed spectrometer counts one element) in its intervals; every other count
// (its off-peaks, the later elements, a standard's) whole. The acquisition
// counts by it and its start checks by it.
CountSplit StartedSplit(const SampleRecord& sample, int c, CountedBox box);

// What one count of `box` on channel `c` asks of the interface: its time,
// times the unknown count factor where the acquisition applies it (every
// count of a fixed spectrometer, an unknown's counts on a tunable one unless
// they alternate), split into the intervals of a self calibration's first
// count, which on a fixed spectrometer leaves the factor out.
struct CountedTime {
    float Counted = 0;
    bool FactorApplied = false;
};
CountedTime CountOf(const SampleRecord& sample, int c, CountedBox box, bool unknown, bool alternating,
                    CountSplit split);
CountedTime CountOf(const SampleRecord& sample, int c, CountedBox box, bool unknown, bool alternating,
                    bool selfCalibration);

// Whether the interface counts `seconds` in one count: within its least and
// most count time (CountTimeRange), each end included.
bool InterfaceCounts(float seconds);
// How a refusal says which end a count outside them passes: "less than the
// interface counts (at least 0.1 s)" or "more than ... (at most 600 s)".
std::string InterfaceCountsLimitText(bool below);

// The first count of channels `first`..`last` (0, 0: every analysed
// channel) of `sample` outside the interface's limits; none when all fit.
std::optional<CountBeyondLimit> FirstCountBeyondLimit(const SampleRecord& sample, const CountLimitQuestion& question,
                                                      int first = 0, int last = 0);
// Names the channel, the box, the time, the factor, the intervals, what is
// counted and the limit it passes.
std::string CountBeyondLimitText(const SampleRecord& sample, const CountBeyondLimit& count);
// Refuses (titled `title`, an exclamation) the first count of channels
// `first`..`last` that the next start of a standard or of an unknown would
// refuse with alternating acquisition as `alternating` says.
void CheckNextStartCounts(std::string_view title, const SampleRecord& sample, bool alternating, int first = 0,
                          int last = 0);
// The same of every pending sample, multiple and file setup (the samples the
// next new ones are made from, RunOptions), and of every setup the Automate
// window assigned to a position sample (what the automation makes its new
// samples from), each as its setup holds it, naming the setup: "Sample setup
// Un 3 Glass: Fe ka ...", "Position sample Basalt, multiple setup Un 4 ...".
void CheckPendingSetupCounts(std::string_view title, bool alternating);

}  // namespace tarvelin
