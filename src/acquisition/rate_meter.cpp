#include "acquisition/rate_meter.h"

#include <algorithm>
#include <cmath>

#include "acquisition/acquire_sample.h"
#include "acquisition/acquire_window.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/moves.h"
#include "acquisition/position_count_tick.h"
#include "base/activity_start.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/sample_rows.h"
#include "instrument/realtime.h"

namespace tarvelin {

namespace {

bool inRateTick = false;

// Integer rounding as the meter has always shown it: halves to even.
int RateMeterRoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

void RateMeterRefreshBeamButtons() {
    MoveUpdateFaraday(BeamButtonWindow::Move);
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
}

}  // namespace

int RateSmoothingDepth(float realTimeInterval) {
    if (!(realTimeInterval > 0)) return 1;
    return std::max(1, RateMeterRoundEven(0.5 / realTimeInterval));
}

RateDisplay RateMeterStep(float previousSmoothed, float previousPeak, bool checked, double counts, float countTime,
                          int depth) {
    RateDisplay d;
    double rate = countTime != 0 ? counts / countTime : 0;
    // A reading that is no number must not become a plausible rate.
    if (!std::isfinite(rate)) rate = 0;
    const double a = std::max(depth, 1);
    d.Smoothed = static_cast<float>(rate / (a + 1) + double{previousSmoothed} * a / (a + 1));
    d.Text = FormatText(FormatNumber(d.Smoothed, Fmt8d1), FmtA8);

    double reduced = d.Smoothed;
    while (reduced > 100) {
        reduced /= 10;
        ++d.Decades;
    }
    d.GaugeValue = std::clamp(RateMeterRoundEven(reduced), 0, 100);

    d.PeakHold = checked ? std::max(previousPeak, d.Smoothed) : d.Smoothed;
    const double fullScale = std::pow(10.0, d.Decades + 2);
    if (d.PeakHold > fullScale) {
        d.IndicatorAtEnd = true;
        d.IndicatorValue = 100;
    } else {
        double peak = d.PeakHold;
        while (peak > 100) peak /= 10;
        d.IndicatorValue = static_cast<float>(std::max(peak, 0.0));
    }
    return d;
}

int RateIndicatorLeft(const RateDisplay& d, int gaugeLeft, int gaugeWidth) {
    if (d.IndicatorAtEnd) return gaugeLeft + gaugeWidth;
    return gaugeLeft + RateMeterRoundEven(gaugeWidth / 100.0 * d.IndicatorValue);
}

int RateMeterScalers() {
    return std::clamp(Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs, 0, kRateMeterRows);
}

void RateLoad(const SampleRecord& sample) {
    // The cup comes out for the meter to count: the operator confirms first
    // when the beam may be strong, and a Cancel leaves it in.
    if (!Instrument.BeamOn) RealTimeConfirmFaraday();
    RealTimeFaraday(2);
    RateMeterRefreshBeamButtons();
    RateMeter.TimerIntervalMs = static_cast<int>(std::lround(double{Settings.RealTimeInterval} * 1000.0));
    RateMeter.Sample = sample;
    for (int i = 1; i <= kRateMeterRows; ++i) RateMeter.Rows[i] = RateMeterRow{};
}

void RateUpdate() {
    const int depth = RateSmoothingDepth(Settings.RealTimeInterval);
    for (int i = 1; i <= RateMeterScalers(); ++i) {
        RateMeterRow& row = RateMeter.Rows[i];
        const auto scaler = static_cast<std::int16_t>(i);
        double counts = 0;
        float countTime = 1;
        bool done = true;
        if (row.Checked) {
            // Each row counts its own spectrometer: the channel names what it
            // stands on (none, on a simulated instrument, counts nothing).
            if (!row.CountStarted) {
                row.Channel = RealTimeGetStandingChannel(scaler, RateMeter.Sample);
                RealTimeStartCounts(scaler, Settings.RealTimeInterval, ProgramData.DefaultMaxCount, row.Channel,
                                    RateMeter.Sample);
                row.CountStarted = true;
            }
            done = false;
            RealTimeGetCounts(scaler, row.Channel, done);
            counts = Counting.ScalerCounts[scaler];
            countTime = Counting.ScalerCountTimes[scaler];
        }
        // A count still running keeps its flag, so that the next tick polls
        // it rather than starting it over and never finishing one.
        if (!done) continue;
        row.Shown = RateMeterStep(row.SmoothedRate, row.PeakHold, row.Checked, counts, countTime, depth);
        row.SmoothedRate = row.Shown.Smoothed;
        row.PeakHold = row.Shown.PeakHold;
        row.CountStarted = false;
    }
}

bool RateMeterMayCount() {
    // Once the program is closing, nothing is counted.
    return !AnyTickActivity() && !Flags.BusyFlag && !RunOptions.AutomatePaused && !AcquirePositionCountTickRunning() &&
           !CloseEndsWhatRuns();
}

bool RateMeterTick() {
    if (inRateTick || !RateMeterMayCount()) return true;
    struct Running {
        Running() { inRateTick = true; }
        ~Running() { inRateTick = false; }
    } running;
    try {
        RateUpdate();
        return true;
    } catch (const Abort&) {
        return false;
    }
}

void RateUnload() {
    // An acquisition started meanwhile, here or in another running instance,
    // needs the beam it has.
    if (!AnyTickActivity() && !Motion.ProcessBusyFlag) RealTimeFaraday(1);
    RateMeterRefreshBeamButtons();
}

void RateMeterCommand() {
    AcquireRecords* records = AcquireWindowRecords();
    static AcquireRecords none;
    AcquireRecords& r = records ? *records : none;
    if (Settings.InterfaceType == 0 && r.WorkingSample.AnalyzedChannelCount > 0)
        AcquireLoadDemoCounts(r.Context.Analysis, r.WorkingSample, r.StandardSample, r.WorkingSample,
                              SampleGetRowOfSample(r.WorkingSample));
    RateLoad(r.WorkingSample);
}

}  // namespace tarvelin
