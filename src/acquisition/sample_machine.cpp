/*
 * Acquires one data line of a sample in small polled steps, so that several spectrometers can
 * count side by side. AcquireDoSample is the tick: it serves the fixed counters, then the tunable
 * spectrometers, whose elements pass through the crystal, detector and column steps before the
 * peak moves and counts of ServeTunable. What must outlive a tick (states, element orders, start
 * times, accumulated counts) is kept in the global SampleEngine, and finished counts are picked up
 * from the global Counting. Rates go to row DataRows + 1 of the working sample. ResetSampleEngine
 * has to run before a line starts; once counters, EDS and beam readings are done, the tick hands
 * over to AcquireFinishLine.
 */
#include "acquisition/sample_machine.h"

#include <cmath>
#include <string>

#include "acquisition/acquire_sample.h"
#include "acquisition/acquire_window.h"
#include "acquisition/beam_current.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/column_conditions.h"
#include "acquisition/crystal_positions.h"
#include "acquisition/moves.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/count_time_limits.h"
#include "database/sample_rows.h"
#include "database/special_acquisition.h"
#include "database/volatile.h"
#include "instrument/backlash.h"
#include "instrument/eds.h"
#include "instrument/integrated.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"

namespace tarvelin {

namespace {

// These titles name the step that failed in the messages of Fail and of the wait checks.
constexpr std::string_view kTunableTitle = "AcquireDoSampleTunable";
constexpr std::string_view kFixedTitle = "AcquireDoSampleFixed";
constexpr std::string_view kCrystalTitle = "AcquireDoCrystalPHA";


std::int16_t SampleStateCode(SampleState s) { return static_cast<std::int16_t>(s); }

std::int64_t SampleMachineNowMs() { return Clock().Milliseconds(); }

// The configured number is capped at kMaxSpectrometers, the highest entry that ResetSampleEngine
// prepares, so the loops below never use a state or order that was not set up.
int SampleMachineTunable() { return std::min<int>(Settings.NumberOfTunableSpecs, kMaxSpectrometers); }
int SampleMachineFixed() { return std::min<int>(Settings.NumberOfFixedSpecs, kMaxSpectrometers); }

std::int16_t Intervals() { return VolatileCountIntervals(); }

std::string SampleMachineElement(std::int16_t c, const SampleRecord& sample) {
    return sample.Symbol[c] + " " + sample.Xray[c];
}

// Changing state and restarting its clock belong together: the wait checks measure from `since`,
// so a state set without it would inherit the time already spent in the one before and could be
// stopped too early.
void MachineEnter(std::int16_t& state, std::int64_t& since, SampleState next) {
    state = SampleStateCode(next);
    since = SampleMachineNowMs();
}

void MachineCheckWait(std::string_view title, std::int16_t s, std::int16_t c, const SampleRecord& sample, StateNameList list,
               std::int16_t state, std::int64_t since, std::int64_t limitMs) {
    CheckStateWait(title, s, c, sample, list, state, since, limitMs);
}

std::int64_t CountLimitMs(float countTime) { return CountWaitLimitMs(countTime); }

// Type 2 is the only one that gets alternating cycles and, on a tunable spectrometer, the
// channel's own maximum count on the peak; other types count there up to
// ProgramData.DefaultMaxCount.
bool Unknown(const SampleRecord& sample) { return sample.Types == 2; }

// The channel whose on-peak count a volatile self calibration splits.
bool SelfCalibrationElement(std::int16_t c, const SampleRecord& sample) {
    // Asked about the on-peak box only, since the off-peak counts are never divided into intervals
    // here.
    return StartedSplit(sample, c, CountedOnPeak) == CountSplit::SelfCalibration;
}

// What the acquisition counts for `box` of channel `c`.
float StartedCount(std::int16_t c, CountedBox box, const SampleRecord& sample) {
    // The one place that asks for a count time, used by fixed and tunable counters and by both
    // off-peaks, so that a split or alternating count is divided by the same rule wherever it is
    // started.
    return CountOf(sample, c, box, Unknown(sample), RunOptions.UseAlternatingOnAndOffPeakAcquisition,
                   StartedSplit(sample, c, box))
        .Counted;
}

// Self calibration takes precedence over alternation: such a channel repeats its on-peak count in
// place, interval by interval, and then counts each off-peak once.
bool Alternating(std::int16_t c, const SampleRecord& sample) {
    return Unknown(sample) && RunOptions.UseAlternatingOnAndOffPeakAcquisition && !SelfCalibrationElement(c, sample);
}

// Whether the count of `box` of channel `c` is an integrated-intensity scan:
// only the on-peak count scans across the peak; the off-peaks of such a
// channel are counts at their own positions.
bool Scanned(std::int16_t c, CountedBox box, const SampleRecord& sample) {
    // StartCount, MachinePollCounts and CountWaitMs must agree on this answer, or a count started
    // as a scan would be polled as a plain one. A channel without a motor cannot scan.
    return box == CountedOnPeak && sample.Motor[c] > 0 && sample.IntegratedIntensitiesUseIntegratedFlag[c];
}

// How long the count of `box` of channel `c` started on spectrometer `s` may
// take: an integrated scan moves to and counts each of its points for the time.
std::int64_t CountWaitMs(std::int16_t s, std::int16_t c, CountedBox box, const SampleRecord& sample) {
    // Uses the time StartCount noted for this spectrometer. If one point may take 20 s and the
    // scan has at most 50 points, the whole count may take 1000 s.
    const std::int64_t one = CountLimitMs(SampleEngine.SpecCountTime[s]);
    return Scanned(c, box, sample) ? one * RealTimeIntegratedMostPoints(sample, c) : one;
}

void Move(std::int16_t s, float target) { RealTimeMoveMotor(s, target); }

bool MotorDone(std::int16_t s) {
    bool done = false;
    RealTimeGetMotorStatus(s, done);
    return done;
}

// The row being acquired is the one after the stored rows: with DataRows 4 the results go to row
// 5. DataRows itself is not advanced here, so the row stays the same through all the ticks of the
// line.
std::int16_t SampleMachineLine(const SampleRecord& sample) { return static_cast<std::int16_t>(sample.DataRows + 1); }

// Keeps the row from SampleMachineLine within 1 to MAXROW before anything is written: DataRows may
// be at most MAXROW - 1. Both the fixed and the tunable path call it ahead of their first store.
void SampleMachineCheckLine(const SampleRecord& sample) {
    if (sample.DataRows < 0 || sample.DataRows >= MAXROW)
        Fail(kTunableTitle, "Too many data points on sample " + sample.Names + ". Please start another sample.");
}

// Polls the count of `box` of channel `c`; true with its counts and time once done.
bool MachinePollCounts(std::int16_t s, std::int16_t n, std::int16_t c, CountedBox box, SampleRecord& sample,
                       double& counts, float& time) {
    // While the count runs, `counts` and `time` are left untouched, so the caller must not use
    // them after a false.
    bool done = false;
    if (Scanned(c, box, sample)) {
        RealTimeDoIntegratedCount(n, s, c, done);
        if (!done) return false;
        // The finished scan is handed to the sample's current row first; its total counts and time
        // are then read from Counting just like those of a plain count.
        RealTimeReturnIntegrated(SampleMachineLine(sample), c, s, sample);
    } else {
        RealTimeGetCounts(n, c, done);
        if (!done) return false;
    }
    counts = Counting.ScalerCounts[n];
    time = Counting.ScalerCountTimes[n];
    return true;
}

void StartCount(std::int16_t s, std::int16_t n, std::int16_t c, CountedBox box, float time, std::int32_t maximum,
                SampleRecord& sample) {
    // Remembered before the start because the polls of later ticks derive their time limit from
    // it.
    SampleEngine.SpecCountTime[s] = time;
    if (Scanned(c, box, sample))
        RealTimeStartIntegratedCounts(s, time, maximum, c, sample);
    else
        RealTimeStartCounts(n, time, maximum, c, sample);
}

// After state 24, or 16 of a MAN background: another alternating cycle, or
// the spectrometer's next element.
void MachineFinishElement(std::int16_t s, std::int16_t c, SampleRecord& sample, std::int16_t& state, std::int64_t& since,
                   std::int16_t n) {
    // The alternating totals are gathered over the cycles by the wait states and only turned into
    // rates here, in the last cycle.
    SampleEngineState& e = SampleEngine;
    const std::int16_t L = SampleMachineLine(sample);
    if (Alternating(c, sample)) {
        // Compared as reals: a factor of 2.5 takes a third cycle.
        if (static_cast<double>(e.AltCycleCount[c]) < static_cast<double>(sample.LastCountFactor[c])) {
            // Back to the on-peak move, not to the crystal steps: crystal, detector and column
            // conditions are still those of this element.
            MachineEnter(state, since, SampleState::MoveOnPeak);
            return;
        }
        // Replaces the rate of the last cycle by total counts over total time. Two cycles of 500
        // and 520 counts in 10 s each give 1020 / 20 = 51 per second, with 20 s stored as the
        // count time.
        sample.OnCount[c][L] = static_cast<float>(CountRate(e.AltOnCounts[c], static_cast<float>(e.AltOnTime[c]), n,
                                                            kTunableTitle));
        sample.OnCountTime[c][L] = static_cast<float>(e.AltOnTime[c]);
        // Background type 1 has no off-peak counts, so its totals have no time; CountRate would
        // refuse them and stop the acquisition.
        if (sample.BackgroundType[c] != 1) {
            sample.HiCount[c][L] = static_cast<float>(
                CountRate(e.AltHiCounts[c], static_cast<float>(e.AltHiTime[c]), n, kTunableTitle));
            sample.HiCountTime[c][L] = static_cast<float>(e.AltHiTime[c]);
            sample.LoCount[c][L] = static_cast<float>(
                CountRate(e.AltLoCounts[c], static_cast<float>(e.AltLoTime[c]), n, kTunableTitle));
            sample.LoCountTime[c][L] = static_cast<float>(e.AltLoTime[c]);
        }
    }
    // Order and state move on together: the next tick looks up the channel of the new order and
    // starts it at the crystal step. After the last element the lookup finds no channel, and that
    // is how AcquireDoSample sees that this spectrometer has finished.
    ++e.SpecAcquisitionOrder[s];
    MachineEnter(state, since, SampleState::MoveCrystalFlip);
    ActivityChannelDone(c, sample);
}

// The absorbed reading is made only together with the beam reading: without
// StdUnkMeasureFaradayFlag it is left out, even when its own flag is set.
bool AbsorbedMeasured() {
    return Settings.AbsorbedCurrentPresent && RunOptions.AbsorbedCurrentMeasureFlag &&
           RunOptions.StdUnkMeasureFaradayFlag;
}

// Every channel counted under the column conditions now in force takes the
// beam (and absorbed) reading made when they were set, whichever channel set
// them and whichever poll saw the reading end; a channel whose conditions
// have no reading keeps none, which the analysis refuses rather than leave it
// unnormalised.
void TakeConditionBeam(std::int16_t c, SampleRecord& sample) {
    // The channel that started the present reading, noted in the StartFaraday state; below 1 means
    // that no reading has been made for conditions on this line.
    const std::int16_t from = SampleEngine.ConditionBeamChannel;
    const int line = SampleMachineLine(sample);
    if (line < 1 || line > MAXROW || c < 1 || c > MAXCHAN) return;
    // Cleared before the checks, so that a channel that leaves early shows 0, which means no
    // reading, and not a value from an earlier use of the row.
    sample.OnBeamCountsArray[line][c] = 0;
    sample.HiBeamCountsArray[line][c] = 0;
    // With no beam measured on sample acquisitions the standards carry none
    // either: a reading here would normalise these channels alone.
    if (!RunOptions.StdUnkMeasureFaradayFlag) return;
    // A reading belongs to the conditions it was made under, so it is shared only with channels
    // whose conditions equal those of the channel that made it.
    if (from < 1 || !RealTimeSameCondition(from, c, sample)) return;
    // Stored per second of reading: a sum of 60 over 2 s becomes 30. A reading not done or without
    // time leaves the 0 in place.
    if (Counting.FaradayDone && Counting.FaradayTime != 0)
        sample.OnBeamCountsArray[line][c] = Counting.FaradayCurrent / Counting.FaradayTime;
    // In spite of its name, HiBeamCountsArray receives the absorbed reading here and has nothing
    // to do with the high off-peak.
    if (AbsorbedMeasured() && Counting.AbsorbedDone && Counting.AbsorbedTime != 0)
        sample.HiBeamCountsArray[line][c] = Counting.AbsorbedCurrent / Counting.AbsorbedTime;
}

// Off-peak counts are limited by the channel's LastMaxCount for every sample type, unlike the
// on-peak count, which uses the program's default for types other than 2.
void OffPeakStart(std::int16_t s, std::int16_t n, std::int16_t c, CountedBox box, SampleRecord& sample) {
    StartCount(s, n, c, box, StartedCount(c, box, sample), sample.LastMaxCount[c], sample);
}

// States 7 to 24.
void ServeTunable(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list, SampleRecord& sample,
                  std::int16_t& state, std::int64_t& since) {
    // One call serves one state and then returns. A wait state whose hardware is not ready leaves
    // the state as it is and only checks the time limit, so the next tick polls it again.
    SampleEngineState& e = SampleEngine;
    const std::int16_t L = SampleMachineLine(sample);
    const auto wait = [&](std::int64_t limit) { MachineCheckWait(kTunableTitle, s, c, sample, list, state, since, limit); };
    switch (static_cast<SampleState>(state)) {
        case SampleState::StartFaraday:
            // The flag is set when SetColumn sends new conditions. That call runs on into this
            // state, so the channel that sent them is also the one that takes the flag and becomes
            // ConditionBeamChannel; later channels of the same conditions find it cleared and
            // start no second reading.
            if (e.SampleStartFaradayPending) {
                e.ConditionBeamChannel = c;
                e.ConditionAbsorbedPending = AbsorbedMeasured();
                AcquireStartFaraday(c, sample);
                e.SampleStartFaradayPending = false;
            }
            MachineEnter(state, since, SampleState::GetFaraday);
            break;
        case SampleState::GetFaraday:
            // Only combined conditions make the reading before the counts. Otherwise this state
            // passes straight through, and AcquireDoSample takes the reading at line level.
            if (sample.CombinedConditionsFlag) {
                // Whichever spectrometer gets here while the reading runs helps to poll it. An
                // idle reading was never started, so there is nothing to wait for.
                if (!Counting.FaradayIdle && !Counting.FaradayDone) {
                    AcquireDoFaraday(c, sample);
                    if (!Counting.FaradayDone) return wait(kMoveTimeOutMs);
                }
                if (AbsorbedMeasured()) {
                    // Read off the specimen once the beam reading is done
                    // (and its cup out), by the channel that set the
                    // conditions; the others of these conditions wait for it.
                    if (e.ConditionAbsorbedPending) {
                        // Waiting here keeps the other channels from counting or taking the beam
                        // values before the absorbed reading has even begun.
                        if (c != e.ConditionBeamChannel) return wait(kMoveTimeOutMs);
                        AcquireStartAbsorbed(c, sample);
                        e.ConditionAbsorbedPending = false;
                    }
                    if (!Counting.AbsorbedIdle && !Counting.AbsorbedDone) {
                        AcquireDoAbsorbed(c, sample);
                        if (!Counting.AbsorbedDone) return wait(kMoveTimeOutMs);
                    }
                }
                TakeConditionBeam(c, sample);
            }
            MachineEnter(state, since, SampleState::MoveOnPeak);
            break;
        case SampleState::MoveOnPeak:
            Move(s, sample.OnPeak[c]);
            MachineEnter(state, since, SampleState::WaitMoveOnPeak);
            break;
        case SampleState::WaitMoveOnPeak:
            if (!MotorDone(s)) return wait(kMoveTimeOutMs);
            // Without backlash handling the four backlash states are skipped. With it, the motor
            // is sent off and back in two moves, each waited for, so the count starts only when
            // the second has ended.
            MachineEnter(state, since,
                         Settings.SpecBacklashFlag ? SampleState::MoveToBacklash : SampleState::StartOnCounts);
            break;
        case SampleState::MoveToBacklash:
            RealTimeBacklashMode(1, s, sample.OnPeak[c]);
            MachineEnter(state, since, SampleState::WaitToBacklash);
            break;
        case SampleState::WaitToBacklash:
            if (!MotorDone(s)) return wait(kMoveTimeOutMs);
            MachineEnter(state, since, SampleState::MoveFromBacklash);
            break;
        case SampleState::MoveFromBacklash:
            RealTimeBacklashMode(2, s, sample.OnPeak[c]);
            MachineEnter(state, since, SampleState::WaitFromBacklash);
            break;
        case SampleState::WaitFromBacklash:
            if (!MotorDone(s)) return wait(kMoveTimeOutMs);
            MachineEnter(state, since, SampleState::StartOnCounts);
            break;
        case SampleState::StartOnCounts: {
            // Done once the motor has come to rest and before the count starts; it is repeated for
            // each interval or cycle, since those pass through this state again.
            RecalbHoldElementPositions(s, sample, c);
            if (n >= 1 && n <= MAXSPEC) Tables.SpecDisplayLabels[n] = sample.Symbol[c];
            const float time = StartedCount(c, CountedOnPeak, sample);
            std::int32_t maximum = ProgramData.DefaultMaxCount;
            // The interval or cycle number goes up at the start of its count, so the first count
            // is number 1 and the wait state compares the number of counts made with the number
            // wanted.
            if (Unknown(sample)) {
                maximum = sample.LastMaxCount[c];
                if (SelfCalibrationElement(c, sample))
                    ++e.VolIntervalCount[c];
                else if (RunOptions.UseAlternatingOnAndOffPeakAcquisition)
                    ++e.AltCycleCount[c];
            }
            // With acquisition motion the cup or blanking is lifted just before the first on-peak
            // count. The flag is shared by the spectrometers, so only the first to get here does
            // it.
            if (RunOptions.AcquisitionMotionFlag > 0 && !e.SampleBeamUnblanked) {
                RealTimeFaraday(2);
                e.SampleBeamUnblanked = true;
            }
            StartCount(s, n, c, CountedOnPeak, time, maximum, sample);
            MachineEnter(state, since, SampleState::WaitOnCounts);
            break;
        }
        case SampleState::WaitOnCounts: {
            double counts = 0;
            float time = 0;
            if (!MachinePollCounts(s, n, c, CountedOnPeak, sample, counts, time))
                return wait(CountWaitMs(s, c, CountedOnPeak, sample));
            const double rate = CountRate(counts, time, n, kTunableTitle);
            // For an ordinary channel this is the final value. For self calibration and
            // alternation it is provisional and is overwritten from the totals once the last
            // interval or cycle is in.
            sample.OnCount[c][L] = static_cast<float>(rate);
            sample.OnCountTime[c][L] = time;
            sample.UnknownCountFactor[L][c] = sample.LastCountFactor[c];
            sample.UnknownMaxCount[L][c] = sample.LastMaxCount[c];
            if (SelfCalibrationElement(c, sample)) {
                // Each interval is also passed on by itself, with its number and the present time,
                // because the total stored in the row no longer shows how the rate changed between
                // intervals.
                DataVolatileSendData(SampleIndex.NumberOfSamples, L, c, e.VolIntervalCount[c], static_cast<float>(rate),
                                     time, Clock().Now());
                e.VolAccCounts[c] += counts;
                e.VolAccTime[c] += time;
                // With 3 intervals, the counts numbered 1 and 2 go back to StartOnCounts without
                // moving the motor, and number 3 falls through to store the total.
                if (e.VolIntervalCount[c] < Intervals()) {
                    MachineEnter(state, since, SampleState::StartOnCounts);
                    return;
                }
                // Total counts over total time: intervals of 100, 110 and 90 counts in 10 s each
                // give 300 / 30 = 10 per second.
                sample.OnCount[c][L] =
                    static_cast<float>(CountRate(e.VolAccCounts[c], static_cast<float>(e.VolAccTime[c]), n,
                                                 kTunableTitle));
                sample.OnCountTime[c][L] = static_cast<float>(e.VolAccTime[c]);
            } else if (Alternating(c, sample)) {
                e.AltOnCounts[c] += counts;
                e.AltOnTime[c] += time;
            }
            MachineEnter(state, since, SampleState::MoveHiPeak);
            // Type 1 needs no off-peak positions. MachineFinishElement replaces the MoveHiPeak
            // state just entered, either by another on-peak cycle or by the next element.
            if (sample.BackgroundType[c] == 1) {
                sample.HiCount[c][L] = 0;
                sample.LoCount[c][L] = 0;
                MachineFinishElement(s, c, sample, state, since, n);
            }
            break;
        }
        case SampleState::MoveHiPeak:
            Move(s, sample.HiPeak[c]);
            MachineEnter(state, since, SampleState::WaitMoveHiPeak);
            break;
        case SampleState::WaitMoveHiPeak:
            if (!MotorDone(s)) return wait(kMoveTimeOutMs);
            MachineEnter(state, since, SampleState::StartHiCounts);
            break;
        case SampleState::StartHiCounts:
            OffPeakStart(s, n, c, CountedHiPeak, sample);
            MachineEnter(state, since, SampleState::WaitHiCounts);
            break;
        case SampleState::WaitHiCounts: {
            double counts = 0;
            float time = 0;
            if (!MachinePollCounts(s, n, c, CountedHiPeak, sample, counts, time))
                return wait(CountWaitMs(s, c, CountedHiPeak, sample));
            // For an alternating channel each cycle overwrites this rate; the totals kept below
            // are what MachineFinishElement finally stores.
            sample.HiCount[c][L] = static_cast<float>(CountRate(counts, time, n, kTunableTitle));
            sample.HiCountTime[c][L] = time;
            if (Alternating(c, sample)) {
                e.AltHiCounts[c] += counts;
                e.AltHiTime[c] += time;
            }
            MachineEnter(state, since, SampleState::MoveLoPeak);
            break;
        }
        case SampleState::MoveLoPeak:
            Move(s, sample.LoPeak[c]);
            MachineEnter(state, since, SampleState::WaitMoveLoPeak);
            break;
        case SampleState::WaitMoveLoPeak:
            if (!MotorDone(s)) return wait(kMoveTimeOutMs);
            MachineEnter(state, since, SampleState::StartLoCounts);
            break;
        case SampleState::StartLoCounts:
            OffPeakStart(s, n, c, CountedLoPeak, sample);
            MachineEnter(state, since, SampleState::WaitLoCounts);
            break;
        case SampleState::WaitLoCounts: {
            double counts = 0;
            float time = 0;
            if (!MachinePollCounts(s, n, c, CountedLoPeak, sample, counts, time))
                return wait(CountWaitMs(s, c, CountedLoPeak, sample));
            sample.LoCount[c][L] = static_cast<float>(CountRate(counts, time, n, kTunableTitle));
            sample.LoCountTime[c][L] = time;
            if (Alternating(c, sample)) {
                e.AltLoCounts[c] += counts;
                e.AltLoTime[c] += time;
            }
            // The low off-peak is the last count of a cycle, so the decision between another cycle
            // and the next element is made here.
            MachineFinishElement(s, c, sample, state, since, n);
            break;
        }
        default: break;
    }
}

}  // namespace

// Does nothing while the state is within its limit, the limit itself included. Beyond it the
// acquisition stops with a message naming spectrometer, element and state, so that a motor or
// counter that never reports done cannot hold the line forever.
void CheckStateWait(std::string_view title, std::int16_t s, std::int16_t c, const SampleRecord& sample,
                    StateNameList list, std::int16_t state, std::int64_t sinceMs, std::int64_t limitMs) {
    if (SampleMachineNowMs() - sinceMs <= limitMs) return;
    // Rounded up to whole seconds: a limit of 10500 ms is reported as 11 seconds.
    const long seconds = static_cast<long>((limitMs + 999) / 1000);
    Fail(title,
         "Spectrometer " + StrNoBlank(static_cast<int>(s)) + " (" + SampleMachineElement(c, sample) +
             ") is not done after " + std::to_string(seconds) + " seconds in state \"" +
             std::string(StateName(list, state)) + "\"; the acquisition was stopped",
         MsgBoxStyle::Exclamation);
}

bool SampleChannelCounted(std::int16_t chan, const SampleRecord& sample) { return !AcquisitionDisabled(sample, chan); }

// Gives 0 both when the counter has no channel and when its channel is disabled, so callers need
// only one test to skip it.
std::int16_t SampleFixedChannel(std::int16_t f, const SampleRecord& sample) {
    const std::int16_t c = RealTimeGetFixedChannel(f, sample);
    return c > 0 && SampleChannelCounted(c, sample) ? c : std::int16_t{0};
}

// Finds the first counted channel on a fixed counter when the sample uses combined conditions, a
// pairing that AcquireDoSampleFixed refuses. 0 means there is no such conflict.
std::int16_t CombinedFixedChannel(const SampleRecord& sample) {
    if (!sample.CombinedConditionsFlag) return 0;
    for (int f = 1; f <= SampleMachineFixed(); ++f)
        if (const std::int16_t c = SampleFixedChannel(static_cast<std::int16_t>(f), sample); c > 0) return c;
    return 0;
}

// State numbers start at 1 while the list starts at 0. A number outside the list gives an empty
// name, so a message can still be built.
std::string_view StateName(StateNameList list, std::int16_t index) {
    if (index < 1 || index > static_cast<std::int16_t>(list.size())) return {};
    return list[static_cast<std::size_t>(index - 1)];
}

// Counts per second. The test is written as !(time > 0) so that a time that is not a number is
// refused along with zero and negative ones; otherwise an infinite or meaningless rate would be
// stored as a measurement.
double CountRate(double counts, float time, std::int16_t counter, std::string_view title) {
    if (!(time > 0) || !std::isfinite(time) || !std::isfinite(counts)) {
        const std::string label =
            counter >= 1 && counter <= MAXSPEC ? Tables.ScalerLabels[counter] : std::string("counter");
        Fail(title,
             "The count of counter " + StrNoBlank(static_cast<int>(counter)) + " (" + label +
                 ") was reported done with no count time; its count rate cannot be stored",
             MsgBoxStyle::Exclamation);
    }
    return counts / time;
}

// Needed before each line: the element orders only ever go up and a finished fixed counter stays
// finished, so without a reset the next line would look complete at once. Clearing the whole
// record also empties the interval and cycle totals, which would otherwise run on into the new
// line.
void ResetSampleEngine() {
    SampleEngineState& e = SampleEngine;
    e = {};
    for (int s = 1; s <= kMaxSpectrometers; ++s) {
        e.SpecAcquisitionOrder[s] = 1;
        e.SpecAcquisitionState[s] = 1;
        e.SpecStateSinceMs[s] = SampleMachineNowMs();
        e.FixedStartPending[s] = true;
        e.FixedCountsDone[s] = false;
    }
}

// Tells whether spectrometer s may take its next step, by holding back whoever is ahead. On order
// 2 it waits for one still on order 1; on the same order, state 15 waits for a counted neighbour
// in state 12. Equal steps do not block each other, and the one furthest behind is held by nobody,
// so the group keeps moving.
bool RealTimeSynchronous(std::int16_t s, const SpectrometerSteps& states, const SpectrometerSteps& orders,
                         const SampleRecord& sample) {
    bool allowed = true;
    RunTimeGuard("RealTimeSynchronous", [&] {
        for (int i = 1; i <= SampleMachineTunable(); ++i) {
            if (i == s) continue;
            const auto si = static_cast<std::int16_t>(i);
            const std::int16_t ci = RealTimeGetChannelNumber(si, orders[i], sample);
            // A spectrometer with no channel at its present order has finished, or never had one,
            // and must not hold the others.
            if (ci == 0) continue;
            // A spectrometer waiting for its conditions waits for the others
            // to finish theirs: it holds none of them back.
            if (sample.CombinedConditionsFlag && RealTimeConditionWaiting(ci, sample)) continue;
            if (orders[i] < orders[s]) allowed = false;
            if (orders[i] == orders[s] && states[i] < states[s]) allowed = false;
        }
    });
    return allowed;
}

bool AcquireDoCrystalPHA(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list,
                         SampleRecord& sample, std::int16_t& state, std::int64_t& since) {
    // Past SetColumn there is nothing left to do for this element, so the call from each later
    // tick returns at once.
    if (state > SampleStateCode(SampleState::SetColumn)) return false;
    bool continueNow = false;
    RunTimeGuard(kCrystalTitle, [&] {
        const std::int16_t flip = n >= 1 && n <= MAXSPEC ? Tables.ScalerCrystalFlipFlags[n] : std::int16_t{0};
        if (s > 0) {
            // Checked before the switch: when the crystal is already in place, the first state is
            // replaced by SetPHA, which then runs in this same call. A wrong crystal that cannot
            // be flipped stops the acquisition before any motor moves.
            const bool same = ChannelCrystalInPlace(c, sample);
            if (!same && flip == 0)
                Fail(kCrystalTitle,
                     "Crystal flipping is not available for " + SampleMachineElement(c, sample) + " on spectrometer " +
                         StrNoBlank(static_cast<int>(s)) + " " +
                         "Please flip the crystal manually, update the current crystal positions and try again.",
                     MsgBoxStyle::Exclamation);
            if (same && state == SampleStateCode(SampleState::MoveCrystalFlip))
                MachineEnter(state, since, SampleState::SetPHA);
        }
        const auto wait = [&] { MachineCheckWait(kCrystalTitle, s, c, sample, list, state, since, kMoveTimeOutMs); };
        switch (static_cast<SampleState>(state)) {
            case SampleState::MoveCrystalFlip: {
                // The flip flag decides where the crystal is flipped. 1 flips where the motor
                // stands, 2 goes to the flip position, 3 goes there only from below and 4 only
                // from above. With a flip position of 100 and flag 3, a motor at 80 is sent to 100
                // and one at 120 stays at 120.
                const float here = Instrument.MotorPositions[s];
                const float at = Tables.ScalerFlipPositions[n];
                float target = here;
                if (flip == 2 || (flip == 3 && here < at) || (flip == 4 && here > at)) target = at;
                // Raised before the move and lowered in SetPHA, so these flags cover the move and
                // the flip together. A path that left these states without passing SetPHA would
                // leave them raised.
                Instrument.MotorMovingFlags[s] = true;
                if (Settings.NoMotorPositionLimitsChecking) Instrument.MotorNoLimitFlags[s] = true;
                if (flip > 1) Move(s, target);
                MachineEnter(state, since, SampleState::WaitMoveCrystalFlip);
                break;
            }
            case SampleState::WaitMoveCrystalFlip:
                if (flip > 1 && !MotorDone(s)) return wait();
                MachineEnter(state, since, SampleState::FlipCrystal);
                break;
            case SampleState::FlipCrystal:
                RealTimeChangeCrystal(s, sample.Crystal[c]);
                MachineEnter(state, since, SampleState::WaitFlipCrystal);
                break;
            case SampleState::WaitFlipCrystal: {
                bool done = false;
                RealTimeGetCrystalStatus(s, done);
                if (!done) return wait();
                MachineEnter(state, since, SampleState::SetPHA);
                break;
            }
            case SampleState::SetPHA:
                // The pulse settings and the detector belong to the element, not the counter, so
                // they are sent for each element even when the crystal did not have to change.
                RealTimeSetPHAParameters(n, sample.BaseLine[c], sample.Window[c], sample.Gain[c], sample.Bias[c],
                                         sample.InteDiffMode[c], sample.DeadTime[c]);
                RealTimeSetDetector(n, sample.DetectorSlitSize[c], sample.DetectorSlitPosition[c],
                                    sample.DetectorMode[c]);
                if (s > 0) {
                    Instrument.MotorMovingFlags[s] = false;
                    Instrument.MotorNoLimitFlags[s] = false;
                }
                MachineEnter(state, since, SampleState::SetColumn);
                break;
            case SampleState::SetColumn:
                if (sample.CombinedConditionsFlag) {
                    // Leaving without a change of state repeats this check on the next tick. No
                    // time limit is applied, because the wait is for other spectrometers to finish
                    // under the present conditions, and their own states are timed.
                    if (RealTimeChangedCondition(ConditionMode::Check, c, sample)) return;
                    // The first channel to get here sends the conditions; a later one that finds
                    // them already in force goes straight on, and no second beam reading is
                    // requested.
                    if (RealTimeConditionIsDifferent(ConditionMode::Check, c, sample)) {
                        RealTimeLoadPositionCount();
                        ActivityChannelConditionsSend(c, sample);
                        SampleEngine.SampleStartFaradayPending = RunOptions.StdUnkMeasureFaradayFlag;
                    }
                }
                MachineEnter(state, since, SampleState::StartFaraday);
                continueNow = true;
                break;
            default: break;
        }
    });
    return continueNow;
}

void AcquireDoSampleTunable(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list,
                            SampleRecord& sample) {
    SampleEngineState& e = SampleEngine;
    // A spectrometer that is held back leaves before any hardware is touched and keeps its state,
    // to be asked again on the next tick.
    if (RunOptions.AcquisitionMotionFlag > 0 &&
        !RealTimeSynchronous(s, e.SpecAcquisitionState, e.SpecAcquisitionOrder, sample))
        return;
    std::int16_t state = e.SpecAcquisitionState[s];
    std::int64_t since = e.SpecStateSinceMs[s];
    // Every change of state is kept even when a later step of the call fails.
    struct Keep {
        std::int16_t& state;
        std::int64_t& since;
        std::int16_t s;
        ~Keep() {
            SampleEngine.SpecAcquisitionState[s] = state;
            SampleEngine.SpecStateSinceMs[s] = since;
        }
    } keep{state, since, s};
    // Works on the same state and start time, so when it gets as far as StartFaraday, ServeTunable
    // goes on with that state in this call.
    AcquireDoCrystalPHA(s, n, c, list, sample, state, since);
    if (state < SampleStateCode(SampleState::StartFaraday)) return;
    RunTimeGuard(kTunableTitle, [&] {
        SampleMachineCheckLine(sample);
        ServeTunable(s, n, c, list, sample, state, since);
    });
}

void AcquireDoSampleFixed(bool& done, std::int16_t f, std::int16_t c, SampleRecord& sample) {
    done = false;
    RunTimeGuard(kFixedTitle, [&] {
        SampleEngineState& e = SampleEngine;
        // A finished counter reports done on each later tick of the line without being read again,
        // since other counters or spectrometers may still be running.
        if (e.FixedCountsDone[f]) {
            done = true;
            return;
        }
        SampleMachineCheckLine(sample);
        const std::int16_t L = SampleMachineLine(sample);
        const bool selfCalibration = SelfCalibrationElement(c, sample);
        // Start and first poll share one call. The flag is cleared only after the count has
        // started, and raised again when another self calibration interval is wanted.
        if (e.FixedStartPending[f]) {
            // Refused before the counter is touched (the start refuses it
            // first).
            if (CombinedFixedChannel(sample) > 0) Fail(kFixedTitle, std::string(kCombinedFixedRefusal), MsgBoxStyle::Stop);
            RealTimeSetPHAParameters(f, sample.BaseLine[c], sample.Window[c], sample.Gain[c], sample.Bias[c],
                                     sample.InteDiffMode[c], sample.DeadTime[c]);
            RealTimeSetDetector(f, sample.DetectorSlitSize[c], sample.DetectorSlitPosition[c],
                                sample.DetectorMode[c]);
            // The fixed counter number f serves as the scaler number too. Time and start are noted
            // because the fixed path has no state machine and checks its own limit below.
            const float time = StartedCount(c, CountedOnPeak, sample);
            if (selfCalibration) ++e.VolIntervalCount[c];
            RealTimeStartCounts(f, time, sample.LastMaxCount[c], c, sample);
            e.FixedStartPending[f] = false;
            e.FixedStartMs[f] = SampleMachineNowMs();
            e.FixedCountTime[f] = time;
        }
        bool finished = false;
        RealTimeGetCounts(f, c, finished);
        if (!finished) {
            if (SampleMachineNowMs() - e.FixedStartMs[f] > CountLimitMs(e.FixedCountTime[f]))
                Fail(kFixedTitle,
                     "Fixed counter " + StrNoBlank(static_cast<int>(f)) + " (" + SampleMachineElement(c, sample) +
                         ") is not done after " +
                         std::to_string(static_cast<long>((CountLimitMs(e.FixedCountTime[f]) + 999) / 1000)) +
                         " seconds in state \"Wait On Counts\"; the acquisition was stopped",
                     MsgBoxStyle::Exclamation);
            return;
        }
        const double counts = Counting.ScalerCounts[f];
        const float time = Counting.ScalerCountTimes[f];
        const double rate = CountRate(counts, time, f, kFixedTitle);
        if (selfCalibration) {
            DataVolatileSendData(SampleIndex.NumberOfSamples, L, c, e.VolIntervalCount[c], static_cast<float>(rate),
                                 time, Clock().Now());
            e.VolAccCounts[c] += counts;
            e.VolAccTime[c] += time;
            // A further interval is started by the next tick. The detector settings are sent again
            // then, as they belong to the start branch.
            if (e.VolIntervalCount[c] < Intervals()) {
                e.FixedStartPending[f] = true;
                return;
            }
            sample.OnCount[c][L] =
                static_cast<float>(CountRate(e.VolAccCounts[c], static_cast<float>(e.VolAccTime[c]), f, kFixedTitle));
            sample.OnCountTime[c][L] = static_cast<float>(e.VolAccTime[c]);
        } else {
            sample.OnCount[c][L] = static_cast<float>(rate);
            sample.OnCountTime[c][L] = time;
        }
        // A fixed counter has no motor to reach off-peak positions, so zeros are stored explicitly
        // in place of whatever the row held before.
        sample.HiCount[c][L] = 0;
        sample.LoCount[c][L] = 0;
        sample.HiCountTime[c][L] = 0;
        sample.LoCountTime[c][L] = 0;
        e.FixedCountsDone[f] = true;
        done = true;
    });
}

void AcquireDoSample(AcquireRecords& records) {
    SampleRecord& sample = records.WorkingSample;
    SampleEngineState& e = SampleEngine;
    bool finish = false;
    RunTimeGuard("AcquireDoSample", [&] {
        const StateNameList list(kSampleStateNames);
        // Each part is assumed done until something shows otherwise, so a sample without fixed
        // counters, tunable spectrometers or EDS is not held up by what it does not use.
        bool fixedDone = true, tunableDone = true, edsDone = true;
        e.SampleAbsorbedComplete = true;
        e.SampleFaradayComplete = true;
        std::string status;

        for (int fi = 1; fi <= SampleMachineFixed(); ++fi) {
            const auto f = static_cast<std::int16_t>(fi);
            const std::int16_t c = SampleFixedChannel(f, sample);
            if (c <= 0) continue;
            bool done = false;
            AcquireDoSampleFixed(done, f, c, sample);
            if (!done) fixedDone = false;
        }

        for (int si = 1; si <= SampleMachineTunable(); ++si) {
            const auto s = static_cast<std::int16_t>(si);
            // The element order is the place in this spectrometer's sequence; no channel at that
            // place means its sequence has ended.
            const std::int16_t c = RealTimeGetChannelNumber(s, e.SpecAcquisitionOrder[s], sample);
            if (c <= 0) continue;
            if (!SampleChannelCounted(c, sample)) {
                // A disabled element costs this tick and nothing else, and
                // holds the column's conditions no longer.
                ++e.SpecAcquisitionOrder[s];
                ActivityChannelDone(c, sample);
                // Leaves the whole tick with `finish` still false, so the line cannot be closed on
                // the strength of parts that were not looked at.
                return;
            }
            const std::int16_t n = RealTimeGetScalerNumber(c, sample);
            AcquireDoSampleTunable(s, n, c, list, sample);
            // Cleared for any spectrometer that still had an element at the start of the tick,
            // even if that element has just finished. The line therefore ends at the earliest one
            // tick later, when no sequence has an element left.
            tunableDone = false;
            status += sample.Symbol[c] + " " + sample.Xray[c] + " " +
                      std::string(StateName(list, e.SpecAcquisitionState[s])) + ", ";
        }

        if (!tunableDone)
            ActivityConditionsGuard(kTunableTitle, sample, "the acquisition was stopped and the line is not stored",
                                    &e.SpecAcquisitionOrder);

        const bool cup = Settings.FaradayCupPresent;
        // A reading already done, for instance by the condition steps of ServeTunable, is not made
        // again here. One that is still open holds the line for this tick even if it finishes in
        // the call below; the next tick sees it done.
        if (Settings.AbsorbedCurrentPresent && RunOptions.AbsorbedCurrentMeasureFlag &&
            RunOptions.StdUnkMeasureFaradayFlag && !Counting.AbsorbedDone) {
            // With a cup the reading takes the cup in, so it waits for the counting.
            if (!cup || (fixedDone && tunableDone)) {
                if (Counting.AbsorbedIdle) AcquireStartAbsorbed(0, sample);
                AcquireDoAbsorbed(0, sample);
            }
            e.SampleAbsorbedComplete = false;
        }

        if (sample.EDSWeightPercentsFlags) {
            // Polled on each tick alongside the counters; the operator is told about it only when
            // nothing else is left to wait for.
            RealTimeEDSGet(edsDone, sample);
            if (fixedDone && tunableDone && !edsDone) Operator().StatusAutoShow("Waiting for EDS acquisition...");
        }

        if (RunOptions.StdUnkMeasureFaradayFlag && !Counting.FaradayDone) {
            // The beam reading comes after the absorbed one in both cases. With a cup it also
            // waits for counters, spectrometers and EDS, because the cup would cut off the beam
            // they need; without one it may run while they count.
            const bool ready = cup ? fixedDone && tunableDone && edsDone && e.SampleAbsorbedComplete
                                   : e.SampleAbsorbedComplete;
            if (ready) {
                if (Counting.FaradayIdle) AcquireStartFaraday(0, sample);
                AcquireDoFaraday(0, sample);
            }
            e.SampleFaradayComplete = false;
        }

        // Kept even when it is empty, so the text does not go on showing the states of
        // spectrometers that have finished.
        e.StatusText = status;
        if (fixedDone && tunableDone && edsDone && e.SampleFaradayComplete && e.SampleAbsorbedComplete)
            finish = true;
        else if (!fixedDone || !tunableDone)
            Operator().StatusAutoShow(status);
    });
    // Called after the guarded block, and only when a full pass found each part complete.
    if (finish) AcquireFinishLine(records);
}

}  // namespace tarvelin
