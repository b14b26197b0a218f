#pragma once
// The column's conditions through one activity: sample and volatile
// acquisition, peak centering and its pre-scan, wavescans and quickscans.
// When it starts, the activity names the channels it will count; as it goes
// it reports each channel it is done with, counted or given up. A
// combined-conditions sample then never has a spectrometer wait in Set
// Column for a channel that nobody will count (one left unselected, assigned
// to another standard, disabled, or given up), every activity takes the
// conditions in the one order shared by the spectrometers, and a wait that
// still cannot end is reported and stops the activity.

#include <cstdint>
#include <string>
#include <string_view>

#include "acquisition/sample_machine.h"
#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

// Whether the activity counts channel `chan` of `sample` when it comes to
// it. Each activity has one, which names its channels at the start and
// decides in its loop which channels it passes over.
using CountsChannel = bool (*)(std::int16_t chan, const SampleRecord& sample);

// How the activity comes to the channels: each tunable spectrometer through
// its channels in acquisition order (the first channel of order 1, 2, ...
// until an order has none), or every analysed channel one after another.
enum class ActivityVisits { SpectrometerOrder, EveryChannel };

// The channels an activity visiting `how` comes to and counts.
PerChannel<bool> ActivityChannels(const SampleRecord& sample, ActivityVisits how, const CountsChannel& counts);

// Starts the column for an activity on `sample`, the run's sample at `row`
// (0 none; messages then call it by its name). A combined-conditions sample is ordered so that every
// spectrometer takes the conditions in one shared order, then the
// bookkeeping forgets what was sent and done and waits only for the channels
// the activity counts; the conditions go to the column per channel in Set
// Column. Any other sample's own conditions are sent now.
void ActivityConditionsStart(SampleRecord& sample, ActivityVisits how, const CountsChannel& counts,
                             std::int16_t row);

// The activity is done with `chan`, whether it counted it, gave it up or
// passed it over: the channel holds its conditions no longer.
void ActivityChannelDone(std::int16_t chan, const SampleRecord& sample);

// Sends the column the conditions channel `chan` of `sample` is counted at:
// in a combined-conditions sample the channel's own, in any other the
// sample's.
void ActivityChannelConditionsSend(std::int16_t chan, const SampleRecord& sample);

// Where each tunable spectrometer is in an activity visiting it in
// acquisition order: the order number it has come to.
using SpectrometerOrders = Array1<std::int16_t, kMaxSpectrometers>;

// Fails (titled `title`, Abort) when a channel waits in Set Column for
// conditions that none of the spectrometers can be given: every spectrometer
// with a channel still to count waits there, or has left such a channel
// behind (given `orders`, a channel still to count whose order its
// spectrometer has passed, or on a spectrometer with nothing more to come to,
// is never counted). The message names the sample, each waiting channel with
// the conditions it waits for, each channel left behind with its conditions,
// and those the column holds, followed by `stopped` (what became of the
// activity).
void ActivityConditionsGuard(std::string_view title, const SampleRecord& sample, std::string_view stopped,
                             const SpectrometerOrders* orders = nullptr);

}  // namespace tarvelin
