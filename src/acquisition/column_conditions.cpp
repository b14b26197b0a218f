#include "acquisition/column_conditions.h"

#include <algorithm>
#include <array>

#include "acquisition/acquisition_order.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/sample_machine.h"
#include "base/errors.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/sample_rows.h"
#include "instrument/realtime_beam.h"

namespace tarvelin {

namespace {

// The run's row of the sample of the activity running now, and its name.
struct RunningSample {
    std::int16_t Row = 0;
    std::string Name;
};
RunningSample& Running() {
    static RunningSample running;
    return running;
}

std::string ConditionsElement(std::int16_t c, const SampleRecord& sample) { return sample.Symbol[c] + " " + sample.Xray[c]; }

std::string ColumnConditionsConditionsText(const ChannelConditions& c) {
    return StrNoBlank(c.KiloVolts) + " kV, " + StrNoBlank(c.BeamCurrent) + " nA, " + StrNoBlank(c.BeamSize) +
           " um, take-off " + StrNoBlank(c.TakeOff);
}

}  // namespace

PerChannel<bool> ActivityChannels(const SampleRecord& sample, ActivityVisits how, const CountsChannel& counts) {
    PerChannel<bool> visits{};
    const int analysed = std::min<int>(sample.AnalyzedChannelCount, MAXCHAN);
    if (how == ActivityVisits::EveryChannel) {
        for (int c = 1; c <= analysed; ++c) visits[c] = counts(static_cast<std::int16_t>(c), sample);
        return visits;
    }
    for (int s = 1; s <= std::min<int>(Settings.NumberOfTunableSpecs, kMaxSpectrometers); ++s) {
        const auto spectrometer = static_cast<std::int16_t>(s);
        // Orders past the channel count cannot all be filled: the walk ends.
        for (int order = 1; order <= analysed; ++order) {
            const std::int16_t c = RealTimeGetChannelNumber(spectrometer, static_cast<std::int16_t>(order), sample);
            if (c <= 0) break;
            visits[c] = counts(c, sample);
        }
    }
    return visits;
}

void ActivityConditionsStart(SampleRecord& sample, ActivityVisits how, const CountsChannel& counts,
                             std::int16_t row) {
    Running() = {row, sample.Names};
    if (!sample.CombinedConditionsFlag) {
        RealTimeSetConditions(sample.TakeOffs, sample.KiloVolts, sample.BeamCurrents, sample.BeamSizes,
                              sample.ColumnConditionMethods, sample.ColumnConditionStrings);
        return;
    }
    // An order stored before every spectrometer took the conditions in one
    // shared order could have two of them wait for each other.
    GetOptOrder2(sample);
    RealTimeChangedCondition(ConditionMode::Reset, 0, sample);
    RealTimeConditionVisits(ActivityChannels(sample, how, counts));
    RealTimeConditionIsDifferent(ConditionMode::Reset, 0, sample);
}

void ActivityChannelDone(std::int16_t chan, const SampleRecord& sample) {
    if (sample.CombinedConditionsFlag) RealTimeChangedCondition(ConditionMode::Finished, chan, sample);
}

void ActivityChannelConditionsSend(std::int16_t chan, const SampleRecord& sample) {
    if (!sample.CombinedConditionsFlag) {
        RealTimeSetConditions(sample.TakeOffs, sample.KiloVolts, sample.BeamCurrents, sample.BeamSizes,
                              sample.ColumnConditionMethods, sample.ColumnConditionStrings);
        return;
    }
    const ChannelConditions c = ChannelConditionsOf(chan, sample);
    RealTimeSetConditions(c.TakeOff, c.KiloVolts, c.BeamCurrent, c.BeamSize, c.ColumnConditionMethod,
                          c.ColumnConditionString);
}

void ActivityConditionsGuard(std::string_view title, const SampleRecord& sample, std::string_view stopped,
                             const SpectrometerOrders* orders) {
    if (!sample.CombinedConditionsFlag) return;
    const CombinedConditionState& b = CombinedConditions;
    // A channel still to count that its spectrometer will not come to again.
    const auto leftBehind = [&](std::int16_t c) {
        const std::int16_t s = sample.Motor[c];
        if (!orders || s < 1 || s > kMaxSpectrometers) return false;
        const std::int16_t at = (*orders)[s];
        return sample.Order[c] < at || RealTimeGetChannelNumber(s, at, sample) <= 0;
    };
    // Per spectrometer (0 the fixed counters): one of its channels waiting in
    // Set Column, and a channel still to count that it may yet come to.
    std::array<bool, MAXCHAN + 1> waiting{}, ahead{};
    std::string text;
    for (int i = 1; i <= std::min<int>(sample.AnalyzedChannelCount, MAXCHAN); ++i) {
        const auto c = static_cast<std::int16_t>(i);
        if (!b.Visits[c] || b.Done[c]) continue;
        const auto s = static_cast<std::size_t>(std::clamp<int>(sample.Motor[c], 0, MAXCHAN));
        std::string what;
        if (leftBehind(c)) {
            what = ", which it will not come to again, is still to count at ";
        } else if (RealTimeConditionWaiting(c, sample)) {
            what = " waits for ";
            waiting[s] = true;
        } else {
            ahead[s] = true;
            continue;
        }
        if (!text.empty()) text += "; ";
        text += ConditionsElement(c, sample) + " on spectrometer " + StrNoBlank(static_cast<int>(s)) + what +
                ColumnConditionsConditionsText(ChannelConditionsOf(c, sample));
    }
    // A spectrometer that does not wait and has a channel ahead may still
    // release the column.
    bool any = false;
    for (std::size_t s = 0; s < waiting.size(); ++s) {
        if (ahead[s] && !waiting[s]) return;
        any = any || waiting[s];
    }
    if (!any) return;
    if (!(b.InForce == ChannelConditions{}))
        text += "; the column holds " + StrNoBlank(b.InForce.KiloVolts) + " kV, " + StrNoBlank(b.InForce.BeamCurrent) +
                " nA";
    // Labelled as the run lists the sample now.
    const std::string label = Running().Row > 0 ? SampleGetString(Running().Row) : Running().Name;
    Fail(title,
         "The spectrometers of sample " + label + " wait for column conditions that none of them can be given (" +
             text + "); " + std::string(stopped),
         MsgBoxStyle::Exclamation);
}

}  // namespace tarvelin
