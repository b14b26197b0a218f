/*
 * Counts the channels of a volatile sample one at a time, splitting a channel's on-peak count into
 * successive intervals that become the lines of the sample. AcquireStartVolatile makes and checks
 * the sample, resets VolatileEngine and registers AcquireDoVolatile as the tick step, which hands
 * the current channel to AcquireDoVolatileElement. States up to 6 are run by AcquireDoCrystalPHA,
 * the later ones by the switch here. VolatileEngine carries channel, interval, state and collected
 * lines from tick to tick. Once its channel matches no analyzed channel, the tick reloads and
 * prints the sample and stops the acquisition.
 */
#include "acquisition/volatile_acquisition.h"

#include <cmath>
#include <memory>
#include <string>

#include "acquisition/acquire_sample.h"
#include "acquisition/acquire_stop.h"
#include "acquisition/acquire_window.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/column_conditions.h"
#include "acquisition/crystal_positions.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/moves.h"
#include "acquisition/new_sample.h"
#include "acquisition/position_count_tick.h"
#include "acquisition/start_check.h"
#include "analysis/count_corrections.h"
#include "analysis/sample_counts_printout.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/main_form.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "database/count_time_limits.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/special_acquisition.h"
#include "database/volatile.h"
#include "instrument/backlash.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"

namespace tarvelin {

namespace {

constexpr std::string_view kVolatileAcquisitionStartTitle = "AcquireStartVolatile";
constexpr std::string_view kElementTitle = "AcquireDoVolatileElement";

// Numbering starts at 7 because states 1 to 6 belong to AcquireDoCrystalPHA; the values also pick
// the state's name from the list, so they must stay in step with kVolatileStateNames.
enum VolatileStep : std::int16_t { MoveOnPeak = 7, WaitMoveOnPeak, StartOnCounts, WaitOnCounts };

std::int16_t VolatileIntervals() { return VolatileCountIntervals(); }

void VolatileEnter(std::int16_t state) {
    // State and entry time are set together because CheckWait measures its limit from
    // StateSinceMs; changing the state alone would charge the new state with the time spent in the
    // old one.
    VolatileEngine.VolatileState = state;
    VolatileEngine.StateSinceMs = Clock().Milliseconds();
}

void CheckWait(std::int16_t s, std::int16_t c, const SampleRecord& sample, StateNameList list,
               std::int64_t limitMs) {
    const VolatileEngineState& v = VolatileEngine;
    // Within the limit, the end included, this returns and leaves the state as it is, so the next
    // tick polls again.
    if (Clock().Milliseconds() - v.StateSinceMs <= limitMs) return;
    // The limit is shown in whole seconds rounded up: 2500 ms reads as 3 seconds.
    Fail(kElementTitle,
         "Spectrometer " + StrNoBlank(static_cast<int>(s)) + " (" + sample.Symbol[c] + " " + sample.Xray[c] +
             ") is not done after " + std::to_string(static_cast<long>((limitMs + 999) / 1000)) +
             " seconds in state \"" + std::string(StateName(list, v.VolatileState)) +
             "\"; the acquisition was stopped",
         MsgBoxStyle::Exclamation);
}

// The stage step of an axis in motor units.
float StepUnits(std::int16_t motor, float microns) {
    // The table gives microns per motor unit, so 10 microns at 1000 microns a unit is a step of
    // 0.01. A zero entry would divide by zero; the step is then taken as being in motor units
    // already.
    const float units = Tables.MotUnitsToAngstromMicron[motor];
    return units != 0 ? microns / units : microns;
}

// The channel measured after `c`, past the last one after every channel.
// One channel at a time: a combined-conditions sample takes its conditions
// in their shared order, so no channel waits for conditions a later one
// holds.
std::int16_t NextVolatileChannel(std::int16_t c, const SampleRecord& sample) {
    // A result above AnalyzedChannelCount means that no channel is left: with 5 channels in plain
    // order, 5 gives 6, which stores the lines and then ends the run.
    return sample.CombinedConditionsFlag ? RealTimeNextChannelByCondition(c, sample) : static_cast<std::int16_t>(c + 1);
}

// Refuses, titled `title`, a spot `steps` steps on from where the axis was
// last read that would leave the axis's limits.
void CheckSpot(std::string_view title, std::int16_t motor, float microns, int steps, std::string_view which) {
    // The position is the last one read, so a caller that needs the present one must read the
    // motor first. Five steps of 10 microns at 1000 microns a unit lie 0.05 units away.
    const float target = Instrument.MotorPositions[motor] + static_cast<float>(steps) * StepUnits(motor, microns);
    if (!MiscMotorTravel(motor).Holds(target))
        Fail(title,
             "Cannot move " + Tables.MotorLabels[motor] + " (motor " + StrNoBlank(static_cast<int>(motor)) + ") to " +
                 StrNoBlank(target) + " for " + std::string(which) + ": outside its limits (must be " +
                 MiscMotorTravelText(motor) + ")",
             MsgBoxStyle::Exclamation);
}

// X and Y must stay declared ahead of HasX and HasY, whose initializers read them. An axis counts
// as present when the stage has enough motors and its number is within 1 to MAXMOTOR, so it can
// index the motor tables.
struct VolatileAcquisitionStageAxes {
    std::int16_t X = Settings.XMotor, Y = Settings.YMotor;
    bool HasX = Settings.NumberOfStageMotors >= 1 && X >= 1 && X <= MAXMOTOR;
    bool HasY = Settings.NumberOfStageMotors >= 2 && Y >= 1 && Y <= MAXMOTOR;
};

// Each channel is measured on a fresh spot, X then Y; refused, before any
// axis moves, when it would leave the axis's limits.
void MoveToFreshSpot() {
    const auto& special = SpecialAcquisition;
    const VolatileAcquisitionStageAxes a;
    // CheckSpot works from the stored positions, so they are refreshed before it is called.
    if (a.HasX) RealTimeGetMotorPosition(a.X);
    if (a.HasY) RealTimeGetMotorPosition(a.Y);
    if (a.HasX) CheckSpot(kElementTitle, a.X, special.VolatileXIncrement, 1, "the next volatile spot");
    if (a.HasY) CheckSpot(kElementTitle, a.Y, special.VolatileYIncrement, 1, "the next volatile spot");
    // Both axes have passed their checks by now, so a refusal for Y cannot leave X already moved.
    if (a.HasX) MoveMotorIncrement(true, a.X, StepUnits(a.X, special.VolatileXIncrement));
    if (a.HasY) MoveMotorIncrement(true, a.Y, StepUnits(a.Y, special.VolatileYIncrement));
}

// The start: the last spot, one step a channel from where the stage was
// last read, stays within the stage's travel.
void CheckSpots(const SampleRecord& sample) {
    const auto& special = SpecialAcquisition;
    const VolatileAcquisitionStageAxes a;
    const std::string which = "the last volatile spot of sample " + AcquireSampleLabel(sample);
    // The spots lie on a straight line with equal steps, so if the start and the last spot are
    // within travel, those between are too. The step count is the number of channels, since the
    // stage also moves before the first one.
    if (a.HasX)
        CheckSpot(kVolatileAcquisitionStartTitle, a.X, special.VolatileXIncrement, sample.AnalyzedChannelCount, which);
    if (a.HasY)
        CheckSpot(kVolatileAcquisitionStartTitle, a.Y, special.VolatileYIncrement, sample.AnalyzedChannelCount, which);
}

}  // namespace

void AcquireStartVolatile(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard) {
    if (SampleIndex.NumberOfSamples <= 0)
        Fail(kVolatileAcquisitionStartTitle, "There is no current sample, please create a new sample first",
             MsgBoxStyle::Exclamation);
    if (sample.AnalyzedChannelCount <= 0)
        Fail(kVolatileAcquisitionStartTitle,
             "There are no analyzed elements in the current sample. First go to the Acquire! window "
             "and click the Elements/Cations button and add at least one analyzed element to the sample.",
             MsgBoxStyle::Exclamation);
    // Every interval becomes a line: all of them must fit in the run.
    if (SampleIndex.LastLineNumber + VolatileIntervals() > MAXLINENUMBER)
        Fail(kVolatileAcquisitionStartTitle, "Too many data points in the current run. Please start another run.",
             MsgBoxStyle::Exclamation);
    // An interval is one row of the sample's count arrays, so their number is bounded by MAXROW as
    // well as by the lines left in the run.
    if (VolatileIntervals() > MAXROW)
        Fail(kVolatileAcquisitionStartTitle,
             "Too many data points on sample " + SpecialAcquisition.VolatileSampleName +
                 ". Please start another sample.",
             MsgBoxStyle::Exclamation);
    // The checks are passed in as a callback so that they judge the sample as made, with the
    // conditions and times it will be counted with.
    NewMakeNewSample(2, 0, SpecialAcquisition.VolatileSampleName, "", sample, [](const SampleRecord& made) {
        ActivityStartCheck(kVolatileAcquisitionStartTitle, made, StartCounts::AssignedCalibration);
        CheckSpots(made);
    });
    NewMadeForActivity(SampleIndex.NumberOfSamples);
    RunTimeGuard(kVolatileAcquisitionStartTitle, [&] {
        if (Settings.InterfaceType == 0)
            AcquireLoadDemoCounts(analysis, sample, standard, sample, SampleIndex.NumberOfSamples);
        // A reset is needed for each run: LinesLoaded left set from an earlier one would make the
        // new counts go into that run's lines.
        VolatileEngine = {};
        VolatileEnter(1);
        // During automation the status text is left alone.
        if (!Flags.AutomateInProgress) {
            Operator().StatusAutoShow("");
            MiscDoEvents(1);
        }
    });
    // From here on a failure has to undo a partly started activity, so it goes through AcquireStop
    // before it is passed on.
    try {
        RunTimeGuard(kVolatileAcquisitionStartTitle, [&] {
            StartColumnConditions(sample, StartCounts::AssignedCalibration, SampleGetRowOfSample(sample));
            InitRealTime();
            // The step is registered before VolatileInProgress is set. It works on the tick's
            // WorkingSample, not on the `sample` given here.
            SetTickStep(TickActivity::Volatile, [](AcquireRecords& r) { AcquireDoVolatile(r.WorkingSample); });
            Flags.VolatileInProgress = true;
            if (sample.Types == 2) {
                // The sample is marked as the run marks it.
                const auto marked = std::make_unique<SampleRecord>(sample);
                // The mark goes on a copy and is written to the database first; if that write
                // fails, `sample` stays unmarked.
                marked->VolatileAcquisitionTypes = 2;
                DataVolatileUpdateAcquisitionFlag(*marked);
                sample.VolatileAcquisitionTypes = 2;
            }
            TarvFormUpdateForm();
            AcquireUpdateForm();
            AutomateUpdateForm();
            MiscDoEvents(1);
            RealTimeFaraday(2);
            MoveUpdateFaraday(BeamButtonWindow::Move);
            MoveUpdateFaraday(BeamButtonWindow::StageMap);
            RealtimeProcessFlagsSet(2, 1);
        });
    } catch (const Abort&) {
        // A second failure while stopping is dropped, so that the caller gets the one that caused
        // the stop.
        try {
            AcquireStop(AcquireStopMode::Volatile);
        } catch (const Abort&) {
        }
        throw;
    }
}

void AcquireDoVolatile(SampleRecord& sample) {
    std::string status;
    // Stays false when the engine's channel has moved past the last analyzed one, which is how the
    // end of the acquisition is recognized.
    bool matched = false;
    RunTimeGuard("AcquireDoVolatile", [&] {
        const StateNameList list(kVolatileStateNames);
        for (int ci = 1; ci <= sample.AnalyzedChannelCount; ++ci) {
            const auto c = static_cast<std::int16_t>(ci);
            if (c != VolatileEngine.VolatileChannel) continue;
            matched = true;
            // A channel without a motor is passed on as spectrometer 0, which the element step
            // takes as fixed.
            const std::int16_t s = sample.Motor[c] > 0 ? sample.Motor[c] : std::int16_t{0};
            const std::int16_t n = RealTimeGetScalerNumber(c, sample);
            AcquireDoVolatileElement(s, n, c, list, sample);
            // Built after the step, so the text shows the state the step has just entered.
            status += sample.Symbol[c] + " " + sample.Xray[c] + " " +
                      std::string(StateName(list, VolatileEngine.VolatileState)) + ", ";
            ActivityConditionsGuard("AcquireDoVolatile", sample, "the volatile acquisition was stopped");
            // The step may have advanced VolatileChannel; without leaving the loop, the next
            // channel could match and be stepped in the same tick.
            break;
        }
    });
    if (matched) {
        Operator().StatusAutoShow(status);
        return;
    }
    RunTimeGuard("AcquireDoVolatile", [&] {
        const std::int16_t row = SampleGetRowOfSample(sample);
        if (row > 0) {
            // The stored sample is read back before correction and printing, so the printout shows
            // what the database holds. A row of 0 means there is no sample to read, and the stop
            // below still follows.
            DataGetMDBSample(row, sample);
            DataCorrectData(0, sample);
            TypeNewCounts(sample);
        }
    });
    AcquireStop(AcquireStopMode::Volatile);
    MoveReturntoPeak(sample);
    Operator().Beep();
}

void AcquireDoVolatileElement(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list,
                              SampleRecord& sample) {
    VolatileEngineState& v = VolatileEngine;
    // A fixed spectrometer skips states 1 to 4 and joins AcquireDoCrystalPHA at 5.
    if (s == 0 && v.VolatileState == 1) VolatileEnter(5);
    std::int16_t state = v.VolatileState;
    std::int64_t since = v.StateSinceMs;
    const bool pha = state <= 6;
    if (pha) {
        try {
            AcquireDoCrystalPHA(s, n, c, list, sample, state, since);
        } catch (const Abort&) {
            // The state reached is copied back on failure too, so the engine agrees with how far
            // the step got.
            v.VolatileState = state;
            v.StateSinceMs = since;
            throw;
        }
        v.VolatileState = state;
        v.StateSinceMs = since;
        // When the last of these states hands over at 7, control falls through and the peak move
        // starts in the same tick.
        if (state < MoveOnPeak) return;
    }
    RunTimeGuard(kElementTitle, [&] {
        switch (v.VolatileState) {
            case MoveOnPeak:
                if (s > 0) {
                    // The move gets a copy, so the sample's on-peak position cannot be changed
                    // through the argument.
                    float target = sample.OnPeak[c];
                    RealTimeMoveMotor(s, target);
                }
                VolatileEnter(WaitMoveOnPeak);
                break;
            case WaitMoveOnPeak:
                if (s > 0) {
                    bool done = false;
                    RealTimeGetMotorStatus(s, done);
                    // The state stays as it is while the motor is still moving, so the next tick
                    // asks again until the time limit.
                    if (!done) return CheckWait(s, c, sample, list, kMoveTimeOutMs);
                    if (Settings.SpecBacklashFlag) RealTimeBacklash(s, sample.OnPeak[c]);
                    RecalbHoldElementPositions(s, sample, c);
                }
                // Done once per channel: later intervals re-enter at StartOnCounts, so they are
                // counted on the same spot. Fixed channels get a fresh spot too.
                MoveToFreshSpot();
                VolatileEnter(StartOnCounts);
                break;
            case StartOnCounts: {
                if (n >= 1 && n <= MAXSPEC) Tables.SpecDisplayLabels[n] = sample.Symbol[c];
                const float time =
                    CountOf(sample, c, CountedOnPeak, true, false, CountSplit::AssignedCalibration).Counted;
                // Kept for WaitOnCounts, whose time limit depends on how long this count should
                // take.
                v.CountTime = time;
                RealTimeStartCounts(n, time, ProgramData.DefaultMaxCount, c, sample);
                VolatileEnter(WaitOnCounts);
                break;
            }
            case WaitOnCounts: {
                bool done = false;
                RealTimeGetCounts(n, c, done);
                if (!done) return CheckWait(s, c, sample, list, CountWaitLimitMs(v.CountTime));
                const double counts = Counting.ScalerCounts[n];
                const float time = Counting.ScalerCountTimes[n];
                const double rate = CountRate(counts, time, n, kElementTitle);
                const std::int16_t t = v.VolatileInterval;
                const std::int16_t row = SampleIndex.NumberOfSamples;
                // The lines are loaded once and then collected in the engine. An interval is
                // written to the database only when its last channel is counted, so until then
                // this record holds the earlier channels' counts.
                if (!v.LinesLoaded) {
                    DataGetMDBSample(row, v.Lines);
                    v.LinesLoaded = true;
                }
                SampleRecord& lines = v.Lines;
                // The interval number is the row: interval t of channel c goes into line t, so one
                // line holds the same interval of the different channels, though they are counted
                // one after another.
                lines.OnCount[c][t] = static_cast<float>(rate);
                lines.OnCountTime[c][t] = time;
                // No off-peak counts are made here; the zeros keep values from an earlier use of
                // the row out of the line.
                lines.HiCount[c][t] = lines.LoCount[c][t] = 0;
                lines.HiCountTime[c][t] = lines.LoCountTime[c][t] = 0;
                lines.UnknownCountFactor[t][c] = lines.LastCountFactor[c];
                lines.UnknownMaxCount[t][c] = ProgramData.DefaultMaxCount;
                if (lines.DataRows < t) {
                    // The first channel's spot and time stamp the line; its
                    // number is taken only when it is stored, so that a line
                    // never stored leaves no gap in the run's numbering.
                    lines.OnBeamCount[t] = 0;
                    const std::int16_t lastLine = SampleIndex.LastLineNumber;
                    AcquireSaveData(s, lines);
                    SampleIndex.LastLineNumber = lastLine;
                }
                if (NextVolatileChannel(c, lines) > lines.AnalyzedChannelCount) {
                    const std::int16_t lastLine = SampleIndex.LastLineNumber;
                    lines.Number[t] = ++SampleIndex.LastLineNumber;
                    try {
                        DataAddMDBLineWithCounts(row, t, lines);
                    } catch (const Abort&) {
                        // The number is given back when the line could not be stored, so the
                        // numbering keeps no gap.
                        SampleIndex.LastLineNumber = lastLine;
                        throw;
                    }
                }
                // The working sample takes over the collected lines, so the display and the
                // channel choice below see the new count.
                sample = lines;
                AcquireUpdateSample(row, sample);
                if (t < VolatileIntervals()) {
                    v.VolatileInterval = static_cast<std::int16_t>(t + 1);
                    // The next interval goes straight back to counting, without a new peak move or
                    // a new spot.
                    VolatileEnter(StartOnCounts);
                } else {
                    v.VolatileInterval = 1;
                    // The channel advances after its last interval, and state 1 begins the next
                    // one from the start. If none is left, the next tick finds no match and
                    // finishes.
                    v.VolatileChannel = NextVolatileChannel(c, sample);
                    VolatileEnter(1);
                    ActivityChannelDone(c, sample);
                }
                break;
            }
            default: break;
        }
    });
}

}  // namespace tarvelin
