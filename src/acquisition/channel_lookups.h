#pragma once
// Which channel of a sample a spectrometer or counter is working on, which
// counter a channel uses, the bookkeeping that lets a combined-conditions
// sample run group by group without resetting the column for every element,
// and the operator's confirmation before the beam meets the sample at a high
// current.
//
// Counters are numbered 1..F for the fixed spectrometers, then F + s for
// tunable spectrometer s (F = NumberOfFixedSpecs). A channel with Motor 0 is
// a fixed channel, matched to its counter by its symbol and the counter's
// label (trimmed, letter case ignored).

#include <cstdint>
#include <string>

#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

// The six conditions of a channel; "unset" is -1 for the numbers and "-1"
// for the condition string.
struct ChannelConditions {
    float TakeOff = -1;
    float KiloVolts = -1;
    float BeamCurrent = -1;
    float BeamSize = -1;
    std::int16_t ColumnConditionMethod = -1;
    std::string ColumnConditionString = "-1";
    friend bool operator==(const ChannelConditions&, const ChannelConditions&) = default;
};

struct CombinedConditionState {
    // What RealTimeConditionIsDifferent compares with (mode 0 sets zeros and
    // ""), and whether anything was sent since.
    ChannelConditions LastSent;
    bool NothingSent = true;
    // The condition in force and the channels done, for acquisition.
    ChannelConditions InForce;
    PerChannel<bool> Done{};
    // The channels the running activity will count: only these are waited
    // for. A reset names every analysed channel on a tunable spectrometer;
    // the activity then names its own (column_conditions.h).
    PerChannel<bool> Visits{};
    // The channels whose last check in Set Column had them wait.
    PerChannel<bool> Waiting{};
    // The same for the order editor's grouping.
    ChannelConditions InForce2;
    PerChannel<bool> Done2{};
};

inline CombinedConditionState CombinedConditions;

// The modes of the condition bookkeeping.
enum class ConditionMode : std::int16_t { Reset = 0, Check = 1, Finished = 2 };

// The first analysed channel on `spectrometer` with acquisition order
// `order`; 0 when none (the spectrometer has finished).
std::int16_t RealTimeGetChannelNumber(std::int16_t spectrometer, std::int16_t order, const SampleRecord& sample);
// The first analysed channel measured on counter `scaler`; 0 when none.
std::int16_t RealTimeGetChannelNumber2(std::int16_t scaler, const SampleRecord& sample);
// The analysed channel counter `scaler` counts where its spectrometer
// stands: of a tunable spectrometer's channels of the crystal in place
// (ChannelCrystalInPlace) the one whose on-peak position lies nearest its
// present position (the first of equals), of a fixed counter its element's
// channel; 0 when the counter has none.
std::int16_t RealTimeGetStandingChannel(std::int16_t scaler, const SampleRecord& sample);
// True when the tunable spectrometer of channel `chan` (1..MAXCHAN, else
// reported) holds the channel's crystal now; a fixed channel never does.
bool ChannelCrystalInPlace(std::int16_t chan, const SampleRecord& sample);
// The first fixed analysed channel whose symbol is the label of fixed counter
// `scaler` (1..F, else reported); 0 when none.
std::int16_t RealTimeGetFixedChannel(std::int16_t scaler, const SampleRecord& sample);
// The counter of analysed channel `chan`; an invalid spectrometer or a fixed
// symbol no counter carries is reported.
std::int16_t RealTimeGetScalerNumber(std::int16_t chan, const SampleRecord& sample);
// The highest acquisition order on `spectrometer`; 0 when it has no channel.
std::int16_t RealTimeGetLastElement(std::int16_t spectrometer, const SampleRecord& sample);

// The conditions of channel `chan`.
ChannelConditions ChannelConditionsOf(std::int16_t chan, const SampleRecord& sample);
// True when channels a and b have all six conditions equal.
bool RealTimeSameCondition(std::int16_t a, std::int16_t b, const SampleRecord& sample);
// Reset: forgets what was sent (zeros and ""), False. Check: True for the
// first channel after a reset, and when the channel's conditions differ from
// the last sent; they then become the last sent.
bool RealTimeConditionIsDifferent(ConditionMode mode, std::int16_t chan, const SampleRecord& sample);
// Reset: no channel done, no condition in force, every analysed channel on
// a tunable spectrometer to be counted. Check: with no condition in force,
// the channel opens its conditions unless a channel still to be counted has
// conditions ranked before them (RealTimeConditionRank); True when `chan` is
// not done and must wait. Finished: marks `chan` done and releases the
// condition once every channel to be counted that shares it is done.
bool RealTimeChangedCondition(ConditionMode mode, std::int16_t chan, const SampleRecord& sample);
// After a reset: the channels the activity will count, the only ones waited
// for.
void RealTimeConditionVisits(const PerChannel<bool>& visits);
// The rank of `chan`'s conditions in the one order every spectrometer takes
// them in: the first channel, in channel order, with the same conditions.
int RealTimeConditionRank(std::int16_t chan, const SampleRecord& sample);
// The channel after `chan` when the channels are taken one at a time,
// conditions in their shared order and channel order within them;
// AnalyzedChannelCount + 1 after the last.
std::int16_t RealTimeNextChannelByCondition(std::int16_t chan, const SampleRecord& sample);
// True when `chan`, not yet counted, must wait for other conditions than its
// own; asks without changing the bookkeeping.
bool RealTimeConditionHeld(std::int16_t chan, const SampleRecord& sample);
// True when `chan` waits in Set Column (its last check had it wait) and is
// still held there.
bool RealTimeConditionWaiting(std::int16_t chan, const SampleRecord& sample);
// The order editor's grouping on its own state; Finished looks only at the
// channels of `spectrometer`, and every channel is waited for.
bool RealTimeChangedCondition2(ConditionMode mode, std::int16_t chan, std::int16_t spectrometer,
                               const SampleRecord& sample);

// Asks before the cup comes out (or the beam is unblanked) when the run's
// default current or the current last sent to the column reaches the safe
// threshold; Cancel fails (Abort).
void RealTimeConfirmFaraday();

}  // namespace tarvelin
