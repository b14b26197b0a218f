/*
 * Adds up, per counter, the seconds one data line of a sample will take, and derives from that the
 * longest time, the return time and the gauge percentages. Fixed channels are entered first as
 * plain count times; tunable channels are then walked order by order, with the last crystal and
 * position on a counter carried along so that changes and travel can be charged. The totals are
 * indexed by counter number, fixed spectrometers before tunable ones. Nothing is kept between
 * calls.
 */
#include "acquisition/time_estimate.h"

#include <algorithm>
#include <cmath>

#include "acquisition/channel_lookups.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/hardware_lookups.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/current_parameters.h"

namespace tarvelin {

namespace {

// Seconds the estimate allows for each kind of work.
constexpr double kSettingConditions = 8;
constexpr double kCrystalChange = 30;
constexpr double kFullTravel = 25;
constexpr double kOffPeakMove = 3;
constexpr double kWavescanStep = 1;

// Time to travel from `from` to `to` on spectrometer `s`: a share of a
// full-travel move. A spectrometer without travel (equal limits) or a
// position outside its limits costs nothing rather than a division by zero.
double MoveTime(std::int16_t s, float from, float to) {
    // The limits test comes before the share is worked out: with limits 100 apart, a move of 20
    // costs 25 * 20 / 100 = 5 seconds.
    if (!MiscMotorInBounds(s, from, MotorBound::Read)) return 0;
    const double range = static_cast<double>(Tables.MotHiLimit[s]) - static_cast<double>(Tables.MotLoLimit[s]);
    if (!(range > 0)) return 0;
    const double m = kFullTravel * std::fabs(static_cast<double>(from) - static_cast<double>(to)) / range;
    return std::isfinite(m) ? m : 0;
}

}  // namespace

TimeEstimate TimeUpdate(const SampleRecord& sample) {
    return RunTimeGuard("TimeUpdate", [&] {
        TimeEstimate e;
        const int fixed = Settings.NumberOfFixedSpecs;
        const int tunable = Settings.NumberOfTunableSpecs;
        e.Scalers = std::clamp(fixed + tunable, 0, kTimeEstimateGauges);
        for (int k = 1; k <= e.Scalers; ++k) e.Labels[k] = Tables.ScalerLabels[k];

        // Position 0 and an empty crystal mean that the counter has no channel yet, so its first
        // channel is charged neither travel nor a crystal change.
        Array1<float, kTimeEstimateGauges> position{};
        Array1<std::string, kTimeEstimateGauges> crystal{};
        auto& times = e.Times;
        const auto scaler = [&](std::int16_t chan) {
            const std::int16_t k = RealTimeGetScalerNumber(chan, sample);
            // The number indexes the nine-entry arrays below, so one outside 1 to 9 is raised as a
            // run-time error first.
            if (k < 1 || k > kTimeEstimateGauges) ThrowRunTimeError(kSubscriptOutOfRange);
            return k;
        };

        if (Settings.ColumnConditionPresent || Settings.OperatingVoltagePresent)
            for (int s = 1; s <= tunable && fixed + s <= kTimeEstimateGauges; ++s) times[fixed + s] = kSettingConditions;

        const int n = sample.AnalyzedChannelCount;
        for (int c = 1; c <= n; ++c) {
            // Motor 0 marks a fixed channel; the tunable ones are charged in the order loop below.
            if (sample.Motor[c] != 0) continue;
            const std::int16_t k = scaler(static_cast<std::int16_t>(c));
            if (sample.Types == 1) times[k] = sample.LastOnCountTime[c];
            else if (sample.Types == 3) times[k] = 0;
            else times[k] = static_cast<double>(sample.LastOnCountTime[c]) * sample.LastCountFactor[c];
        }

        for (int o = 1; o <= MAXCHAN; ++o) {
            bool any = false;
            for (int s = 1; s <= tunable; ++s) {
                const std::int16_t c =
                    RealTimeGetChannelNumber(static_cast<std::int16_t>(s), static_cast<std::int16_t>(o), sample);
                // A spectrometer may have fewer channels than another; the walk ends at the first
                // order that no spectrometer has.
                if (c == 0) continue;
                any = true;
                const std::int16_t k = scaler(c);
                if (crystal[k].empty()) {
                    crystal[k] = sample.Crystal[c];
                } else if (!MiscStringsAreSame(crystal[k], sample.Crystal[c])) {
                    times[k] += kCrystalChange;
                    crystal[k] = sample.Crystal[c];
                }
                if (position[k] == 0) position[k] = sample.OnPeak[c];
                const double m = MoveTime(static_cast<std::int16_t>(s), position[k], sample.OnPeak[c]);
                position[k] = sample.OnPeak[c];
                const double factor = sample.Types == 1 ? 1.0 : sample.LastCountFactor[c];
                if (sample.Types == 3) {
                    // A scan line is charged per point: 100 points of 0.5 s cost 50 s of counting
                    // plus 100 s of stepping. The on-peak and off-peak terms below are skipped.
                    const double points = CurrentParameters.CurWaveScanPoint[c];
                    times[k] += static_cast<double>(sample.LastWaveCountTime[c]) * points;
                    times[k] += kWavescanStep * points;
                    continue;
                }
                times[k] += static_cast<double>(sample.LastOnCountTime[c]) * factor + m;
                // With type 0 both off-peak sides are counted: 10 s on peak and 5 s a side, with
                // factor 1 and no travel, give 10 + 8 + 8 = 26 s.
                if (sample.BackgroundType[c] == 0) {
                    times[k] += static_cast<double>(sample.LastHiCountTime[c]) * factor + kOffPeakMove;
                    times[k] += static_cast<double>(sample.LastLoCountTime[c]) * factor + kOffPeakMove;
                }
            }
            if (!any) break;
        }

        // The walk has left each position at the last channel visited, so this measures the way
        // back to the channel of order 1.
        for (int s = 1; s <= tunable; ++s) {
            const std::int16_t c = RealTimeGetChannelNumber(static_cast<std::int16_t>(s), 1, sample);
            if (c == 0) continue;
            const std::int16_t k = scaler(c);
            e.R = std::max(e.R, MoveTime(static_cast<std::int16_t>(s), position[k], sample.OnPeak[c]));
            if (!MiscStringsAreSame(crystal[k], sample.Crystal[c])) e.R += kCrystalChange;
        }

        // This also clears the conditions allowance given above; otherwise an idle counter could
        // set the longest time.
        for (int k = 1; k <= e.Scalers; ++k)
            if (RealTimeGetChannelNumber2(static_cast<std::int16_t>(k), sample) == 0) times[k] = 0;

        for (int k = 1; k <= e.Scalers; ++k) {
            // An infinite or undefined total would spoil the maximum and the percentages.
            if (!std::isfinite(times[k])) ThrowRunTimeError(kOverflow);
            e.T = std::max(e.T, times[k]);
        }
        // The test avoids dividing by zero; totals of 26 and 13 s give 100 and 50 percent.
        if (e.T > 0) {
            e.GaugesSet = true;
            for (int k = 1; k <= e.Scalers; ++k) e.Percent[k] = times[k] / e.T * 100.0;
        }
        return e;
    });
}

std::string TimeUpdateSeconds(double seconds) {
    return Str(static_cast<double>(std::floor(seconds))) + " secs";
}

}  // namespace tarvelin
