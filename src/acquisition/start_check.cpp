/*
 * Refuses an activity at its start when its conditions cannot be sent, a count time lies outside
 * the limits or a scan would leave its spectrometer's travel, and has the column set for the
 * activity's first conditions. CountingOf ties each kind of activity to a visiting order and a
 * channel test; the check and StartColumnConditions both take them from there, so they agree on
 * which channels are concerned. Refusals go through Fail, so the first problem found ends the
 * check and later ones are not reported.
 */
#include "acquisition/start_check.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "acquisition/acquire_sample.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/column_conditions.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/peak_selection.h"
#include "acquisition/sample_machine.h"
#include "acquisition/volatile_acquisition.h"
#include "acquisition/wavescan.h"
#include "base/errors.h"
#include "base/hardware_lookups.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/count_time_limits.h"
#include "database/current_parameters.h"
#include "database/run_options.h"

namespace tarvelin {

namespace {

// PreScan shares the peaking caption because its time on each point is derived from the peaking
// count time, which is the value the message quotes.
std::string_view StartCheckCaption(StartCounts counts) {
    switch (counts) {
        case StartCounts::PeakCenter: return "Peaking count time";
        case StartCounts::PreScan: return "Peaking count time";
        case StartCounts::Wavescan: return "Wave Scan count time";
        case StartCounts::Quickscan: return "Quick Scan count time";
        case StartCounts::PHADistribution: return "PHA count time";
        default: return "Count time";
    }
}

// Counts every channel it is given: the PHA scan, of the one channel it
// scans, disabled or not.
bool EveryChannelCounted(std::int16_t, const SampleRecord&) { return true; }

// What an activity counts, as it names it to the column at its start and
// skips by in its loop.
struct ActivityCounting {
    ActivityVisits Visits;
    // Called as Counts(channel, sample), with channels numbered from 1.
    CountsChannel Counts;
    // The fixed spectrometers count alongside the tunable ones, under the
    // conditions the column holds for those.
    bool FixedCount = false;
};

// Gives the visiting order and channel test of an activity. A new kind of activity needs its own
// case here, since anything not listed falls through to the last return and counts every channel.
ActivityCounting CountingOf(StartCounts counts) {
    switch (counts) {
        // The one case that sets FixedCount; it brings fixed channels into Counted and turns on
        // the combined-conditions refusal in ActivityStartCheck.
        case StartCounts::SampleLines: return {ActivityVisits::SpectrometerOrder, SampleChannelCounted, true};
        case StartCounts::AssignedCalibration: return {ActivityVisits::EveryChannel, VolatileChannelCounted};
        case StartCounts::PeakCenter: return {ActivityVisits::SpectrometerOrder, PeakChannelCounted};
        case StartCounts::PreScan: return {ActivityVisits::SpectrometerOrder, PreScanChannelCounted};
        case StartCounts::Wavescan: return {ActivityVisits::SpectrometerOrder, WavescanChannelCounted};
        case StartCounts::Quickscan: return {ActivityVisits::SpectrometerOrder, QuickscanChannelCounted};
        case StartCounts::PHADistribution: break;
    }
    return {ActivityVisits::EveryChannel, EveryChannelCounted};
}

// The channels an activity sends its own conditions for (of a
// combined-conditions sample), and those it counts; `channel` > 0 keeps
// only that one.
struct StartChannels {
    PerChannel<bool> Sent{}, Counted{};
};

// Sent is worked out for the whole sample and then cut down to `channel`: with 5 channels and
// channel 3, entries 1, 2, 4 and 5 are cleared in Sent and stay false in Counted.
StartChannels ChannelsOf(const SampleRecord& sample, StartCounts counts, std::int16_t channel) {
    const ActivityCounting a = CountingOf(counts);
    StartChannels ch;
    ch.Sent = ActivityChannels(sample, a.Visits, a.Counts);
    for (int ci = 1; ci <= std::min<int>(sample.AnalyzedChannelCount, MAXCHAN); ++ci) {
        const auto c = static_cast<std::int16_t>(ci);
        if (channel > 0 && c != channel) {
            ch.Sent[c] = false;
            continue;
        }
        // Every channel sent is also counted, but not the reverse: in sample lines a channel with
        // Motor 0 that passes the test is counted even when no conditions are sent for it, so its
        // count time is still checked.
        ch.Counted[c] = ch.Sent[c] || (a.FixedCount && sample.Motor[c] == 0 && a.Counts(c, sample));
    }
    return ch;
}

// Must not return, which rests on Fail never returning; callers carry on as if the value had
// passed. An empty `named` falls back to the sample's own label.
[[noreturn]] void StartCheckRefuse(std::string_view title, const SampleRecord& sample, std::string_view named,
                                   const std::string& text) {
    Fail(title, "Sample " + (named.empty() ? AcquireSampleLabel(sample) : std::string(named)) + ": " + text,
         MsgBoxStyle::Exclamation);
}

}  // namespace

// Tests the time derived for each scan point, not the peaking time itself, so a peaking time
// within the limits can still be refused here.
bool PreScanCounts(float peakingTime) { return InterfaceCounts(PreScanCountTime(peakingTime)); }

// Quotes both times, because the limit applies to the derived one while the sample holds the
// peaking time. Meant for a time already found outside the limits: whatever is not above the
// maximum is then worded as too short.
std::string PreScanRefusalText(const SampleRecord& sample, int c, float peakingTime) {
    const float time = PreScanCountTime(peakingTime);
    return Trim(sample.Symbol[c] + " " + sample.Xray[c]) + " " + std::string(StartCheckCaption(StartCounts::PreScan)) +
           " " + StrPlain(peakingTime) + " s counts " + StrPlain(time) + " s on each point of the peak scan, " +
           InterfaceCountsLimitText(!(time > ProgramData.MaximumCountTime));
}

void PreScanCheckChannel(std::string_view title, const SampleRecord& sample, int c, std::string_view named) {
    if (!PreScanCounts(sample.LastPeakCountTime[c]))
        StartCheckRefuse(title, sample, named, PreScanRefusalText(sample, c, sample.LastPeakCountTime[c]));
}

// The time the interface is asked to count for one point of the activity. Sample lines and
// assigned calibrations give 0 here; ActivityStartCheck tests theirs through FirstCountBeyondLimit
// instead. The PHA time is one setting for all channels.
float ScanCountTime(const SampleRecord& sample, int c, StartCounts counts) {
    switch (counts) {
        case StartCounts::PeakCenter: return sample.LastPeakCountTime[c];
        case StartCounts::PreScan: return PreScanCountTime(sample.LastPeakCountTime[c]);
        case StartCounts::Wavescan: return sample.LastWaveCountTime[c];
        case StartCounts::Quickscan: return sample.LastQuickCountTime[c];
        case StartCounts::PHADistribution: return Settings.PHACountTime;
        default: return 0;
    }
}

// Returns only when nothing is refused. A `channel` of 0 or less checks the whole sample, a
// positive one that channel alone.
void ActivityStartCheck(std::string_view title, const SampleRecord& sample, StartCounts counts,
                        std::int16_t channel, std::string_view named) {
    // A fixed counter would count under whichever conditions the column
    // holds for the tunable channels.
    if (CountingOf(counts).FixedCount && CombinedFixedChannel(sample) > 0)
        Fail(title, std::string(kCombinedFixedRefusal), MsgBoxStyle::Exclamation);
    // A scan of one channel asks nothing of the others.
    if (channel <= 0) CurrentCheckRealTime(sample);
    const StartChannels channels = ChannelsOf(sample, counts, channel);
    AcquireCheckSendable(sample, title, channels.Sent, named);
    if (counts == StartCounts::SampleLines || counts == StartCounts::AssignedCalibration) {
        const bool assigned = counts == StartCounts::AssignedCalibration;
        // The question points into `channels`, which must therefore outlive it. It limits the
        // search to counted channels, so a disabled channel with an unusable time does not stop
        // the start.
        const CountLimitQuestion question{assigned ? std::int16_t{2} : sample.Types,
                                          RunOptions.UseAlternatingOnAndOffPeakAcquisition, true, assigned,
                                          &channels.Counted};
        if (const auto outside = FirstCountBeyondLimit(sample, question))
            StartCheckRefuse(title, sample, named, CountBeyondLimitText(sample, *outside));
        // These two have no scan range and no single count time for each channel, so the checks
        // below do not apply to them.
        return;
    }
    for (int ci = 1; ci <= std::min<int>(sample.AnalyzedChannelCount, MAXCHAN); ++ci) {
        const auto c = static_cast<std::int16_t>(ci);
        if (!channels.Counted[c]) continue;
        if (counts == StartCounts::Wavescan || counts == StartCounts::PreScan) {
            // The scan steps from one end of the channel's range to the other.
            const CurrentParameterArrays& cur = CurrentParameters;
            const bool wave = counts == StartCounts::Wavescan;
            const std::int16_t m = sample.Motor[c];
            const struct {
                const char* end;
                float position;
            } ends[] = {{"low end", wave ? cur.CurWaveScanLoPeak[c] : cur.CurPeakScanLoPeak[c]},
                        {"high end", wave ? cur.CurWaveScanHiPeak[c] : cur.CurPeakScanHiPeak[c]}};
            // A variable-step wavescan runs between the off-peaks instead.
            const bool variable = wave && sample.IntegratedIntensitiesUseIntegratedFlag[c];
            // The low end is tested first, so when both ends are out of travel the message names
            // the low one.
            for (const auto& e : ends)
                if (!variable && !MiscMotorInBounds(m, e.position))
                    StartCheckRefuse(title, sample, named,
                                     Trim(sample.Symbol[c] + " " + sample.Xray[c]) +
                                         (wave ? " wavescan " : " peak scan ") + e.end + " " + StrPlain(e.position) +
                                         " is outside the travel of spectrometer " + StrNoBlank(static_cast<int>(m)) +
                                         " (must be " + MiscMotorTravelText(m) + ")");
        }
        // Handled apart because its refusal must show the peaking time as well as the derived one;
        // the general message below would quote only the derived time.
        if (counts == StartCounts::PreScan) {
            PreScanCheckChannel(title, sample, c, named);
            continue;
        }
        const float time = ScanCountTime(sample, c, counts);
        if (InterfaceCounts(time)) continue;
        // Reached only for a refused time, so not above the maximum means too short. With a
        // maximum of 100 s, a refused 250 s gives false and a refused 0 s gives true.
        const bool below = !(time > ProgramData.MaximumCountTime);
        StartCheckRefuse(title, sample, named,
                         Trim(sample.Symbol[c] + " " + sample.Xray[c]) + " " + std::string(StartCheckCaption(counts)) +
                             " " + StrPlain(time) + " s, " + InterfaceCountsLimitText(below));
    }
}

// Uses the same order and channel test as ActivityStartCheck but does no checking itself, so the
// check belongs before it. FixedCount is not passed on, as fixed counters count under the tunable
// channels' conditions.
void StartColumnConditions(SampleRecord& sample, StartCounts counts, std::int16_t row) {
    const ActivityCounting a = CountingOf(counts);
    ActivityConditionsStart(sample, a.Visits, a.Counts, row);
}

}  // namespace tarvelin
