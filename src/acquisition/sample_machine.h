#pragma once
// The per-spectrometer machine of standard and unknown acquisition. Each tick
// every tunable spectrometer takes at most one step through its list of
// states (plus the continuations that share a tick), starting instrument
// commands and polling them on later ticks; fixed counters count their one
// element in place; the beam and absorbed currents and the EDS spectrum are
// read alongside. The tick that finds every reading complete finishes the
// line (acquire_sample.h).
//
// Every wait has a time-out: moves and crystal changes that of the motion
// code, counts their count time plus five minutes, so a counter or motor
// that never reports done stops the acquisition naming what it waited for.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/one_based.h"
#include "base/sample_record.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

struct AcquireRecords;

// The states of a tunable spectrometer, numbered as the status display
// counts them.
enum class SampleState : std::int16_t {
    MoveCrystalFlip = 1,
    WaitMoveCrystalFlip,
    FlipCrystal,
    WaitFlipCrystal,
    SetPHA,
    SetColumn,
    StartFaraday,
    GetFaraday,
    MoveOnPeak,
    WaitMoveOnPeak,
    MoveToBacklash,
    WaitToBacklash,
    MoveFromBacklash,
    WaitFromBacklash,
    StartOnCounts,
    WaitOnCounts,
    MoveHiPeak,
    WaitMoveHiPeak,
    StartHiCounts,
    WaitHiCounts,
    MoveLoPeak,
    WaitMoveLoPeak,
    StartLoCounts,
    WaitLoCounts,
};
inline constexpr int kSampleStateCount = 24;

// The names shown in the status window; entry i - 1 names state i.
inline constexpr std::array<std::string_view, kSampleStateCount> kSampleStateNames = {
    "Move Crystal Flip", "Wait Move Crystal Flip", "Flip Crystal",      "Wait Flip Crystal",
    "Set PHA",           "Set Column",             "Start Faraday",     "Get Faraday",
    "Move On Peak",      "Wait Move On Peak",      "Move To Backlash",  "Wait To BackLash",
    "Move From Backlash", "Wait From BackLash",    "Start On Counts",   "Wait On Counts",
    "Move Hi Peak",      "Wait Move Hi Peak",      "Start Hi Counts",   "Wait Hi Counts",
    "Move Lo Peak",      "Wait Move Lo Peak",      "Start Lo Counts",   "Wait Lo Counts",
};

// A machine's list of state names (the sample, volatile, peak and scan
// machines each have their own; the first six names are common).
using StateNameList = std::span<const std::string_view>;

// The name of state `index` (1-based) in `list`, "" outside it.
std::string_view StateName(StateNameList list, std::int16_t index);

inline constexpr int kMaxSpectrometers = 9;

// Whether a standard or unknown acquisition counts channel `chan`: every
// channel whose acquisition is not disabled.
bool SampleChannelCounted(std::int16_t chan, const SampleRecord& sample);

// The channel fixed counter `f` counts in a line of `sample`: the first fixed
// channel of the counter's element, 0 when it counts none (no such channel,
// or its acquisition disabled).
std::int16_t SampleFixedChannel(std::int16_t f, const SampleRecord& sample);

// The first channel a fixed counter would count in a line of a
// combined-conditions sample, 0 when none: the column is set to each tunable
// element's conditions in turn, so a fixed counter would count under
// whichever it found. The start refuses such a sample before anything moves,
// and the fixed counter before it counts, both in these words.
std::int16_t CombinedFixedChannel(const SampleRecord& sample);
inline constexpr std::string_view kCombinedFixedRefusal =
    "Combined condition samples cannot include fixed spectrometer elements";

// The engine's state for the sample being acquired; reset by the start.
struct SampleEngineState {
    Array1<std::int16_t, kMaxSpectrometers> SpecAcquisitionOrder{};
    Array1<std::int16_t, kMaxSpectrometers> SpecAcquisitionState{};
    // When each spectrometer entered its state (for the wait time-outs).
    Array1<std::int64_t, kMaxSpectrometers> SpecStateSinceMs{};
    Array1<bool, kMaxSpectrometers> FixedStartPending{};
    Array1<bool, kMaxSpectrometers> FixedCountsDone{};
    Array1<std::int64_t, kMaxSpectrometers> FixedStartMs{};
    Array1<float, kMaxSpectrometers> FixedCountTime{};
    // The count time each tunable spectrometer's counter was started with.
    Array1<float, kMaxSpectrometers> SpecCountTime{};

    // Alternating on- and off-peak cycles of unknowns.
    PerChannel<std::int16_t> AltCycleCount{};
    PerChannel<double> AltOnCounts{}, AltOnTime{}, AltHiCounts{}, AltHiTime{}, AltLoCounts{}, AltLoTime{};
    // Volatile self-calibration intervals.
    PerChannel<std::int16_t> VolIntervalCount{};
    PerChannel<double> VolAccCounts{}, VolAccTime{};

    bool SampleBeamUnblanked = false;
    bool SampleStartFaradayPending = false;
    // The channel whose column conditions the last beam reading was started
    // under (combined-conditions samples); 0 before the first.
    std::int16_t ConditionBeamChannel = 0;
    // The absorbed current of those conditions is still to be started.
    bool ConditionAbsorbedPending = false;
    bool SampleAbsorbedComplete = true;
    bool SampleFaradayComplete = true;
    // The status text of the last tick.
    std::string StatusText;
};

inline SampleEngineState SampleEngine;

// How long past its count time a count may take before it is given up.

// Fails, titled `title`, naming spectrometer `s`, its element `c` and the
// name of `state` in `list`, once a wait entered at `sinceMs` has lasted past
// `limitMs`; the other machines share the sample machine's time-outs.
void CheckStateWait(std::string_view title, std::int16_t s, std::int16_t c, const SampleRecord& sample,
                    StateNameList list, std::int16_t state, std::int64_t sinceMs, std::int64_t limitMs);

// Clears the engine for a new acquisition: every spectrometer at order 1,
// state 1, every fixed counter to be started, no cycles or intervals.
void ResetSampleEngine();

// One tick of the acquisition of the window's working sample.
void AcquireDoSample(AcquireRecords& records);

// One step of tunable spectrometer `s` on its counter `n` and channel `c`.
void AcquireDoSampleTunable(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list,
                            SampleRecord& sample);

// The six common first states. `state` is the spectrometer's state index,
// updated; `since` its entry time, updated on every change. Returns true when
// the caller should serve the next state in the same call (state 6 just
// advanced to 7).
bool AcquireDoCrystalPHA(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list,
                         SampleRecord& sample, std::int16_t& state, std::int64_t& since);

// One step of fixed counter `f` on channel `c`; `done` is set once its
// counts are in the line.
void AcquireDoSampleFixed(bool& done, std::int16_t f, std::int16_t c, SampleRecord& sample);

// A machine's state index or acquisition order number, one for each spectrometer.
using SpectrometerSteps = Array1<std::int16_t, kMaxSpectrometers>;

// Whether spectrometer `s` may take its step in synchronous motion mode,
// given the machine's `states` and `orders`: no other spectrometer with an
// element left is behind it, a spectrometer waiting in Set Column for its
// conditions aside.
bool RealTimeSynchronous(std::int16_t s, const SpectrometerSteps& states, const SpectrometerSteps& orders,
                         const SampleRecord& sample);

// Fails, naming the counter, when a count reported done with no time (its
// rate would be infinite).
double CountRate(double counts, float time, std::int16_t counter, std::string_view title);

}  // namespace tarvelin
