/*
 * Translates between a sample's channels and the spectrometers and scalers that count them, and
 * decides when channels with different column conditions may be counted. The lookups scan the
 * analysed channels in channel order and mostly answer 0 when nothing matches, while an invalid
 * channel number is refused. The condition procedures share the CombinedConditions record: a Reset
 * comes first, a Check asks whether a channel must wait, and a Finished lets the next group open
 * once the present one is complete. The order editor runs the same cycle on its own pair of
 * fields, so it leaves the state of a running activity alone.
 */
#include "acquisition/channel_lookups.h"
#include "reports/plot_data.h"

#include <cmath>
#include <string>

#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// Scalers are numbered with the fixed spectrometers first and the tunable ones after them. With 2
// fixed and 4 tunable, scalers 1 and 2 are fixed, and tunable spectrometer 3 is scaler 2 + 3 = 5.
int ChannelLookupsFixed() { return Settings.NumberOfFixedSpecs; }
int ChannelLookupsTunable() { return Settings.NumberOfTunableSpecs; }

// Motor 0 marks a channel on a fixed spectrometer; such a channel is tied to its scaler by its
// element symbol rather than by number.
bool IsFixedChannel(const SampleRecord& s, int chan) { return s.Motor[chan] == 0; }

// The bounds are tested before ScalerLabels is indexed, so a scaler out of range simply matches
// nothing.
bool SymbolIsLabel(const SampleRecord& s, int chan, int scaler) {
    return scaler >= 1 && scaler <= MAXSPEC && MiscStringsAreSame(s.Symbol[chan], Tables.ScalerLabels[scaler]);
}

// Capped at MAXCHAN so that a loop up to this count stays inside the per-channel arrays.
int Analyzed(const SampleRecord& s) { return s.AnalyzedChannelCount < MAXCHAN ? s.AnalyzedChannelCount : MAXCHAN; }

bool Differs(const ChannelConditions& inForce, const ChannelConditions& c) {
    return !(inForce == c);
}

// Each unset value of the condition in force takes the channel's.
void FillUnset(ChannelConditions& inForce, const ChannelConditions& c) {
    // The value -1 means unset. When nothing is in force, the channel's conditions are taken whole
    // and it opens the group; values already set are kept. If 15 kV is in force and a channel
    // wants 20, KiloVolts stays 15 and the following Differs reports the mismatch.
    if (inForce.TakeOff == -1) inForce.TakeOff = c.TakeOff;
    if (inForce.KiloVolts == -1) inForce.KiloVolts = c.KiloVolts;
    if (inForce.BeamCurrent == -1) inForce.BeamCurrent = c.BeamCurrent;
    if (inForce.BeamSize == -1) inForce.BeamSize = c.BeamSize;
    if (inForce.ColumnConditionMethod == -1) inForce.ColumnConditionMethod = c.ColumnConditionMethod;
    if (inForce.ColumnConditionString == "-1") inForce.ColumnConditionString = c.ColumnConditionString;
}

// The rank of a channel's conditions in the order every spectrometer takes
// them: the first channel (in channel order) with those conditions. One
// order shared by all spectrometers is what keeps two of them from each
// waiting for the conditions the other holds.
int GroupRank(const SampleRecord& s, std::int16_t chan) {
    // Four channels at 15, 20, 15 and 20 kV, otherwise alike, get ranks 1, 2, 1 and 2. Equal ranks
    // therefore mean equal conditions, and the lower rank is served first.
    const ChannelConditions c = ChannelConditionsOf(chan, s);
    for (int i = 1; i <= Analyzed(s); ++i)
        if (ChannelConditionsOf(static_cast<std::int16_t>(i), s) == c) return i;
    // Reached when the channel lies beyond the analysed ones and shares its conditions with none
    // of them.
    return chan;
}

// The condition in force is released once every channel `waitedFor` that
// shares `chan`'s conditions is done. A channel done under other conditions
// (one passed over) releases nothing.
template <class WaitedFor>
void ReleaseWhenDone(ChannelConditions& inForce, const PerChannel<bool>& done, std::int16_t chan,
                     const SampleRecord& sample, WaitedFor waitedFor) {
    // The caller must mark the channel done before this call; otherwise the loop below would find
    // that very channel unfinished and keep the condition in force.
    if (Differs(inForce, ChannelConditionsOf(chan, sample))) return;
    for (int i = 1; i <= Analyzed(sample); ++i)
        if (waitedFor(i) && !done[i] && RealTimeSameCondition(static_cast<std::int16_t>(i), chan, sample)) return;
    // Back to the unset state, which lets the next Check open another group.
    inForce = ChannelConditions{};
}

// True when a channel still to be counted has conditions ranked before
// `chan`'s: those are set first.
bool EarlierGroupPending(const CombinedConditionState& b, std::int16_t chan, const SampleRecord& s) {
    const int rank = GroupRank(s, chan);
    for (int i = 1; i <= Analyzed(s); ++i) {
        // Channels already done, or not to be counted in this activity, must not hold others back:
        // waiting for one that is never counted would never end.
        if (b.Done[i] || !b.Visits[i]) continue;
        if (GroupRank(s, static_cast<std::int16_t>(i)) < rank) return true;
    }
    return false;
}

// The bookkeeping of a running activity: the conditions open in their shared
// order, and only the channels it will count are waited for.
bool ChangedCondition(CombinedConditionState& b, ConditionMode mode, std::int16_t chan, const SampleRecord& sample) {
    switch (mode) {
        case ConditionMode::Reset:
            b.Done.fill(false);
            b.Waiting.fill(false);
            b.Visits.fill(false);
            // The default is to wait for each tunable channel; fixed channels are left out.
            // RealTimeConditionVisits can replace this set afterwards.
            for (int i = 1; i <= Analyzed(sample); ++i) b.Visits[i] = sample.Motor[i] > 0;
            b.InForce = ChannelConditions{};
            return false;
        case ConditionMode::Check: {
            const ChannelConditions c = ChannelConditionsOf(chan, sample);
            // Rank matters only while no condition is in force. Take channels 1, 2 and 3 at 15, 20
            // and 15 kV on three spectrometers. If channel 2 asks first it waits, because channel
            // 1 ranks before it. Channel 1 then opens 15 kV, which stays in force until channel 3
            // is finished too, and only then can channel 2 open 20 kV.
            bool wait = !b.Done[chan] && b.InForce == ChannelConditions{} && EarlierGroupPending(b, chan, sample);
            if (!wait) {
                // Skipped for a channel that has to wait for an earlier group, since filling the
                // values here would open its own group out of turn.
                FillUnset(b.InForce, c);
                wait = !b.Done[chan] && Differs(b.InForce, c);
            }
            b.Waiting[chan] = wait;
            return wait;
        }
        case ConditionMode::Finished: {
            b.Done[chan] = true;
            b.Waiting[chan] = false;
            ReleaseWhenDone(b.InForce, b.Done, chan, sample, [&](int i) { return b.Visits[i]; });
            return false;
        }
    }
    return false;
}

// The order editor's grouping on one spectrometer: every channel is waited
// for, and the groups open in the order the channels ask.
bool ChangedCondition2(ChannelConditions& inForce, PerChannel<bool>& done, ConditionMode mode, std::int16_t chan,
                       std::int16_t spectrometer, const SampleRecord& sample) {
    switch (mode) {
        case ConditionMode::Reset:
            done.fill(false);
            inForce = ChannelConditions{};
            return false;
        case ConditionMode::Check:
            // Unlike the running activity's check, this one ignores rank: whichever channel asks
            // first while nothing is in force opens its group.
            FillUnset(inForce, ChannelConditionsOf(chan, sample));
            return !done[chan] && Differs(inForce, ChannelConditionsOf(chan, sample));
        case ConditionMode::Finished: {
            done[chan] = true;
            // Only channels of the given spectrometer keep the group open, so GetOptOrder2 can
            // finish one spectrometer before it turns to the next. For its channels 1, 2 and 3 at
            // 15, 20 and 15 kV, the first pass places 1 and 3, which releases 15 kV, and the
            // second pass places 2. A spectrometer of 0 or less waits for all analysed channels.
            ReleaseWhenDone(inForce, done, chan, sample,
                            [&](int i) { return spectrometer <= 0 || sample.Motor[i] == spectrometer; });
            return false;
        }
    }
    return false;
}

void ChannelLookupsCheckChannel(std::string_view title, std::int16_t chan) {
    if (chan < 1 || chan > MAXCHAN) Fail(title, "Invalid channel number " + StrNoBlank(static_cast<int>(chan)));
}

}  // namespace

std::int16_t RealTimeGetChannelNumber(std::int16_t spectrometer, std::int16_t order, const SampleRecord& sample) {
    for (int i = 1; i <= Analyzed(sample); ++i)
        if (sample.Motor[i] == spectrometer && sample.Order[i] == order) return static_cast<std::int16_t>(i);
    return 0;
}

// Takes the first match in channel order, whatever the spectrometer's position or crystal;
// RealTimeGetStandingChannel is the lookup that considers both.
std::int16_t RealTimeGetChannelNumber2(std::int16_t scaler, const SampleRecord& sample) {
    for (int i = 1; i <= Analyzed(sample); ++i) {
        if (!IsFixedChannel(sample, i) && ChannelLookupsFixed() + sample.Motor[i] == scaler)
            return static_cast<std::int16_t>(i);
        if (IsFixedChannel(sample, i) && SymbolIsLabel(sample, i, scaler)) return static_cast<std::int16_t>(i);
    }
    return 0;
}

std::int16_t RealTimeGetStandingChannel(std::int16_t scaler, const SampleRecord& sample) {
    // Out-of-range scalers get 0 here, before RealTimeGetFixedChannel, which would refuse them
    // with an error.
    if (scaler < 1 || scaler > ChannelLookupsFixed() + ChannelLookupsTunable() || scaler > MAXSPEC) return 0;
    if (scaler <= ChannelLookupsFixed()) return RealTimeGetFixedChannel(scaler, sample);
    const int spectrometer = scaler - ChannelLookupsFixed();
    if (spectrometer > MAXMOTOR) return 0;
    const double here = Instrument.MotorPositions[spectrometer];
    std::int16_t nearest = 0;
    double distance = 0;
    // Two crystals of one spectrometer may put two lines close together:
    // only a channel of the crystal in place is what the counter sees.
    for (int i = 1; i <= Analyzed(sample); ++i) {
        if (IsFixedChannel(sample, i) || sample.Motor[i] != spectrometer) continue;
        if (!ChannelCrystalInPlace(static_cast<std::int16_t>(i), sample)) continue;
        const double d = std::fabs(double{sample.OnPeak[i]} - here);
        // With the spectrometer at 120, peaks at 118.5 and 121 lie 1.5 and 1 away, so the second
        // is chosen. At equal distances the earlier channel stays.
        if (nearest != 0 && !(d < distance)) continue;
        nearest = static_cast<std::int16_t>(i);
        distance = d;
    }
    return nearest;
}

bool ChannelCrystalInPlace(std::int16_t chan, const SampleRecord& sample) {
    ChannelLookupsCheckChannel("ChannelCrystalInPlace", chan);
    const int spectrometer = sample.Motor[chan];
    // A fixed channel has Motor 0 and so gets false here, before the crystal table is indexed.
    if (spectrometer < 1 || spectrometer > MAXSPEC) return false;
    return MiscStringsAreSame(Spectrometers.CurrentCrystals[spectrometer], sample.Crystal[chan]);
}

std::int16_t RealTimeGetFixedChannel(std::int16_t scaler, const SampleRecord& sample) {
    if (scaler < 1 || scaler > ChannelLookupsFixed())
        Fail("RealTimeGetFixedChannel", "Invalid fixed spectrometer scaler number", MsgBoxStyle::Exclamation);
    // The first fixed channel of the symbol: a tunable channel of the same
    // element before it must not hide the fixed counter's element.
    for (int i = 1; i <= Analyzed(sample); ++i)
        if (IsFixedChannel(sample, i) && SymbolIsLabel(sample, i, scaler)) return static_cast<std::int16_t>(i);
    return 0;
}

// Goes from channel to scaler: by arithmetic for a tunable channel, by matching the symbol against
// the scaler labels for a fixed one. It never answers 0; a channel without a scaler ends in Fail,
// which does not return.
std::int16_t RealTimeGetScalerNumber(std::int16_t chan, const SampleRecord& sample) {
    constexpr std::string_view title = "RealTimeGetScalerNumber";
    ChannelLookupsCheckChannel(title, chan);
    if (!IsFixedChannel(sample, chan)) {
        const int scaler = ChannelLookupsFixed() + sample.Motor[chan];
        if (sample.Motor[chan] < 1 || scaler > ChannelLookupsFixed() + ChannelLookupsTunable() || scaler > MAXSPEC)
            Fail(title, "Invalid tunable spectrometer number", MsgBoxStyle::Exclamation);
        return static_cast<std::int16_t>(scaler);
    }
    for (int k = 1; k <= ChannelLookupsFixed() + ChannelLookupsTunable() && k <= MAXSPEC; ++k)
        if (SymbolIsLabel(sample, chan, k)) return static_cast<std::int16_t>(k);
    Fail(title, "Invalid fixed spectrometer element symbol for this microprobe setup", MsgBoxStyle::Exclamation);
}

// Gives the highest order number in use on the spectrometer, or 0 when no analysed channel uses
// it.
std::int16_t RealTimeGetLastElement(std::int16_t spectrometer, const SampleRecord& sample) {
    std::int16_t last = 0;
    for (int i = 1; i <= Analyzed(sample); ++i)
        if (sample.Motor[i] == spectrometer && sample.Order[i] > last) last = sample.Order[i];
    return last;
}

ChannelConditions ChannelConditionsOf(std::int16_t chan, const SampleRecord& sample) {
    ChannelLookupsCheckChannel("ChannelConditionsOf", chan);
    // The values are matched to the fields of ChannelConditions by position, so the two orders
    // must be changed together.
    return {sample.TakeOffArray[chan],           sample.KiloVoltsArray[chan],
            sample.BeamCurrentArray[chan],       sample.BeamSizeArray[chan],
            sample.ColumnConditionMethodArray[chan], sample.ColumnConditionStringArray[chan]};
}

bool RealTimeSameCondition(std::int16_t a, std::int16_t b, const SampleRecord& sample) {
    return ChannelConditionsOf(a, sample) == ChannelConditionsOf(b, sample);
}

// A call that returns true also records the channel's conditions as the last sent, so asking again
// for the same channel gives false. The caller should ask once and act on the answer.
bool RealTimeConditionIsDifferent(ConditionMode mode, std::int16_t chan, const SampleRecord& sample) {
    ChannelConditions& last = CombinedConditions.LastSent;
    if (mode == ConditionMode::Reset) {
        last = {0, 0, 0, 0, 0, ""};
        CombinedConditions.NothingSent = true;
        return false;
    }
    const ChannelConditions c = ChannelConditionsOf(chan, sample);
    // NothingSent makes the first channel after a Reset count as different even if its conditions
    // happen to equal the zeros and empty string stored by the Reset.
    if (c == last && !CombinedConditions.NothingSent) return false;
    last = c;
    CombinedConditions.NothingSent = false;
    return true;
}

bool RealTimeChangedCondition(ConditionMode mode, std::int16_t chan, const SampleRecord& sample) {
    if (mode != ConditionMode::Reset) ChannelLookupsCheckChannel("RealTimeChangedCondition", chan);
    return ChangedCondition(CombinedConditions, mode, chan, sample);
}

// Call this after a Reset, which overwrites the set with its own default.
void RealTimeConditionVisits(const PerChannel<bool>& visits) { CombinedConditions.Visits = visits; }

int RealTimeConditionRank(std::int16_t chan, const SampleRecord& sample) {
    ChannelLookupsCheckChannel("RealTimeConditionRank", chan);
    return GroupRank(sample, chan);
}

// Walks the channels by rank and, within a rank, by channel number. For 15, 20, 15 and 20 kV the
// walk from channel 1 goes to 3, 2 and 4, and then returns 5, one past the last analysed channel,
// as the end mark.
std::int16_t RealTimeNextChannelByCondition(std::int16_t chan, const SampleRecord& sample) {
    ChannelLookupsCheckChannel("RealTimeNextChannelByCondition", chan);
    const int rank = GroupRank(sample, chan);
    int next = 0, nextRank = 0;
    for (int i = 1; i <= Analyzed(sample); ++i) {
        const int r = GroupRank(sample, static_cast<std::int16_t>(i));
        // Passes over what the walk has already covered: groups ranked earlier, and channels of
        // the same group up to and including this one.
        if (r < rank || (r == rank && i <= chan)) continue;
        if (next == 0 || r < nextRank) {
            next = i;
            nextRank = r;
        }
    }
    return static_cast<std::int16_t>(next > 0 ? next : Analyzed(sample) + 1);
}

// Answers as a Check would for an unfinished channel, but changes nothing: no condition is put in
// force and Waiting stays as it is.
bool RealTimeConditionHeld(std::int16_t chan, const SampleRecord& sample) {
    ChannelLookupsCheckChannel("RealTimeConditionHeld", chan);
    const CombinedConditionState& b = CombinedConditions;
    if (b.Done[chan]) return false;
    if (b.InForce == ChannelConditions{}) return EarlierGroupPending(b, chan, sample);
    return Differs(b.InForce, ChannelConditionsOf(chan, sample));
}

bool RealTimeConditionWaiting(std::int16_t chan, const SampleRecord& sample) {
    ChannelLookupsCheckChannel("RealTimeConditionWaiting", chan);
    // Waiting holds the answer of the last Check and can be out of date once the group in force
    // has been released, so the present state is tested as well.
    return CombinedConditions.Waiting[chan] && RealTimeConditionHeld(chan, sample);
}

bool RealTimeChangedCondition2(ConditionMode mode, std::int16_t chan, std::int16_t spectrometer,
                               const SampleRecord& sample) {
    if (mode != ConditionMode::Reset) ChannelLookupsCheckChannel("RealTimeChangedCondition2", chan);
    // The spectrometer is used only by Finished, so the other modes pass 0.
    return ChangedCondition2(CombinedConditions.InForce2, CombinedConditions.Done2, mode, chan,
                             mode == ConditionMode::Finished ? spectrometer : std::int16_t{0}, sample);
}

void RealTimeConfirmFaraday() {
    const float threshold = Settings.FaradayBeamCurrentSafeThreshold;
    // Both the default and the last sent current must lie below the threshold to skip the
    // question. With a threshold of 100, a default of 20 and a last sent current of 150 still ask.
    if (Settings.DefaultBeamCurrent < threshold && Instrument.LastSentBeamCurrent < threshold) return;
    const MsgBoxAnswer answer = Operator().MsgBox(
        "Beam current may be greater than " + Str(threshold) + " nA, are you sure it is OK to remove the faraday cup?",
        MsgBoxStyle::OkCancel + MsgBoxStyle::Question, "RealTimeConfirmFaraday");
    // Cancel unwinds the caller through Abort, so code after this call runs only when removing the
    // cup was accepted or needed no question.
    if (answer == MsgBoxAnswer::Cancel) throw Abort{};
}

}  // namespace tarvelin

// The plot items' codes need each channel's counter; the core library's link
// options keep this symbol.
extern "C" const bool tarvelin_plot_scaler_installed =
    (tarvelin::SetPlotScalerProcedure(&tarvelin::RealTimeGetScalerNumber), true);
