#pragma once
// The rate meter: for every spectrometer's scaler the present count rate,
// exponentially smoothed, on a bar gauge whose full scale follows the rate's
// decade, with a peak-hold indicator. It counts on its own timer while no
// activity of the acquisition tick runs; the window paints what RateMeter
// holds after each RateUpdate.

#include <cstdint>
#include <string>

#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

struct AnalysisRecord;

inline constexpr int kRateMeterRows = 9;

// What one row shows after a finished count, from its previous smoothed
// rate and peak hold: a pure function of its inputs.
struct RateDisplay {
    float Smoothed = 0;
    float PeakHold = 0;
    // The smoothed rate as "######.0", right-aligned in 8 characters.
    std::string Text;
    // The gauge shows GaugeValue (0..100) on a full scale of 100 x 10^Decades.
    int GaugeValue = 0;
    int Decades = 0;
    // The peak hold reduced by factors of 10 to at most 100, and whether it
    // is past the gauge's full scale (the indicator then sits at the end).
    float IndicatorValue = 0;
    bool IndicatorAtEnd = false;
};

// The smoothing depth a for a timer interval in seconds: 0.5 / interval
// rounded half to even, at least 1.
int RateSmoothingDepth(float realTimeInterval);

// One finished count of `counts` in `countTime` seconds (a count time of 0
// gives a rate of 0); `checked` is the row's box.
RateDisplay RateMeterStep(float previousSmoothed, float previousPeak, bool checked, double counts, float countTime,
                          int depth);

// The indicator's left edge over a gauge at `gaugeLeft` of `gaugeWidth`.
int RateIndicatorLeft(const RateDisplay& d, int gaugeLeft, int gaugeWidth);

struct RateMeterRow {
    bool Checked = true;
    // A count of this scaler is running.
    bool CountStarted = false;
    // The sample's channel the running count is for (0: none).
    std::int16_t Channel = 0;
    float SmoothedRate = 0;
    float PeakHold = 0;
    RateDisplay Shown;
};

struct RateMeterState {
    Array1<RateMeterRow, kRateMeterRows> Rows;
    // The sample handed to RateLoad, which the counters count for.
    SampleRecord Sample;
    int TimerIntervalMs = 200;
};

inline RateMeterState RateMeter;

// The scalers in use: fixed and tunable spectrometers, at most nine.
int RateMeterScalers();

// Prepares the meter for `sample`: asks before removing the Faraday cup (a
// Cancel stops here, the beam as it was) and removes it or unblanks, then
// resets every row checked.
void RateLoad(const SampleRecord& sample);

// One counting step of every scaler in use, each timer tick.
void RateUpdate();

// The meter's timer tick: RateUpdate when the meter may count and no earlier
// tick is still inside it. False when a count failed (it has shown why).
bool RateMeterTick();

// Whether the meter's timer may count now: not while an activity of the tick
// runs or a tick is inside a step, nor while a command holds the busy flag or
// the automation is paused.
bool RateMeterMayCount();

// Closing the meter: inserts the Faraday cup or blanks the beam, unless an
// activity started meanwhile and needs the beam.
void RateUnload();

// The acquisition window's "Rate Meter" command up to showing the window:
// the simulated intensities of the working sample when they apply
// (AcquireLoadDemoCounts), then RateLoad with the window's
// working sample.
void RateMeterCommand();

}  // namespace tarvelin
