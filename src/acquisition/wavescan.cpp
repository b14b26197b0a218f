/*
 * Runs two kinds of spectrometer scan as tick-driven state machines: step scans, which move, stop
 * and count at one point after another, and quickscans, which count back-to-back intervals while
 * the motor sweeps its range. A start function checks the sample, resets WavescanEngine and then
 * raises the activity flag; from then on a tick serves the spectrometers that still have a channel
 * left. Counted points go through StorePoint into the lines of the run, or into memory for the
 * pre-scan of a peak search, and into WavescanGraphs for drawing and export. Engine, graphs and
 * flags are shared globals, so the reset has to come before the first tick.
 */
#include "acquisition/wavescan.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <QSaveFile>
#include <QString>

#include "acquisition/acquire_sample.h"
#include "acquisition/start_check.h"
#include "acquisition/acquire_stop.h"
#include "acquisition/acquire_window.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/column_conditions.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/moves.h"
#include "acquisition/new_sample.h"
#include "acquisition/peak_selection.h"
#include "acquisition/position_count_tick.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/main_form.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "base/window_registry.h"
#include "database/automation_setups.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/special_acquisition.h"
#include "instrument/backlash.h"
#include "instrument/imaging.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"
#include "physics/spectrometer_positions.h"

namespace tarvelin {

namespace {

constexpr std::string_view kScanStartTitle = "AcquireStartWavescan";
constexpr std::string_view kQuickStartTitle = "AcquireStartQuickscan";
constexpr std::string_view kSpecTitle = "AcquireDoWavescanSpec";
constexpr std::string_view kQuickSpecTitle = "AcquireDoQuickscanSpec";
// A channel that has filled this many lines of one sample goes on in a continued sample, see
// NextSegment.
constexpr std::int16_t kLinesPerSample = MAXROW;

using SS = ScanState;

std::int16_t ScanStateCode(SS s) { return static_cast<std::int16_t>(s); }
std::int64_t ScanNowMs() { return Clock().Milliseconds(); }
// Capped so that a larger configured number cannot take the tick loops past the per-spectrometer
// arrays.
int ScanTunable() { return std::min<int>(Settings.NumberOfTunableSpecs, kMaxSpectrometers); }

// Behind an accessor rather than at namespace scope, so that an installation
// made before this file's static initialisers ran is never undone by them.
PeakSelectProcedure& PeakSelect() {
    static PeakSelectProcedure procedure;
    return procedure;
}

// Stands in while no real window is installed, so callers of WavescanWindow() never test for null.
// Both objects are constant-initialised and can therefore be used by static initialisers of other
// files.
class NoWindow : public WavescanWindowInterface {};
constinit NoWindow wavescanNoWindow;
constinit WavescanWindowInterface* scanWindow = &wavescanNoWindow;

[[noreturn]] void WavescanWarn(std::string_view title, const std::string& text) {
    Fail(title, text, MsgBoxStyle::Exclamation);
}

std::string ScanElement(std::int16_t c, const SampleRecord& sample) { return sample.Symbol[c] + " " + sample.Xray[c]; }

// Changes state and restarts the clock that ScanCheckWait measures against. Setting the state
// without this would charge the new wait with the time spent in the old one.
void WavescanEnter(std::int16_t& state, std::int64_t& since, std::int16_t next) {
    state = next;
    since = ScanNowMs();
}

// Scan direction: with a negative backlash setting the scan runs from the low end to the high end,
// otherwise from high to low. Target, end test and quickscan sweep all take the direction from
// here, so they must not decide it separately.
bool Up(std::int16_t s) { return Tables.MotorBacklash[s] < 0; }

bool ScanMotorDone(std::int16_t s) {
    bool done = false;
    RealTimeGetMotorStatus(s, done);
    return done;
}

void ScanCheckWait(std::string_view title, std::int16_t s, std::int16_t c, const SampleRecord& sample,
               StateNameList list, std::int16_t state, std::int64_t since, std::int64_t limitMs) {
    // Within the limit this returns and the caller tries again at the next tick; past it the scan
    // fails. The message rounds the limit up to whole seconds, so 1500 ms reads as (1500 + 999) /
    // 1000 = 2 seconds.
    if (ScanNowMs() - since <= limitMs) return;
    WavescanWarn(title, "Spectrometer " + StrNoBlank(static_cast<int>(s)) + " (" + ScanElement(c, sample) +
                            ") is not done after " + std::to_string(static_cast<long>((limitMs + 999) / 1000)) +
                            " seconds in state \"" + std::string(StateName(list, state)) + "\"; the scan was stopped");
}

std::string Title(std::int16_t c, const SampleRecord& sample) {
    std::string symbol = sample.Symbol[c];
    // The cast to unsigned char is required, since toupper is undefined for negative char values.
    // An empty symbol is left alone.
    if (!symbol.empty()) symbol[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol[0])));
    return symbol + " " + sample.Xray[c] + " " + sample.Crystal[c];
}

// Puts a blank where the sign of a negative number would stand, so 3 becomes " 3" and -3 stays
// "-3".
std::string WavescanNum(int v) { return (v < 0 ? "" : " ") + std::to_string(v); }

// The option is in seconds and the window's timer takes milliseconds: 0.5 becomes 500. Rounding
// rather than truncating keeps a float slightly below a whole millisecond from losing one.
int StageIntervalMs() { return static_cast<int>(std::lround(RunOptions.WavescanXIncrementInterval * 1000.0f)); }

// The channels a step scan of `purpose` counts.
CountsChannel StepScanCounts(std::int16_t purpose) {
    return purpose == kWavescanPurposePreScan ? PreScanChannelCounted : WavescanChannelCounted;
}

void ScanConditionsStart(SampleRecord& sample, bool quick) {
    StartColumnConditions(sample, quick ? StartCounts::Quickscan : StartCounts::Wavescan,
                          SampleGetRowOfSample(sample));
}

// Stored wavescans and pre-scans share one tick function, which tells them apart by
// WavescanEngine.Purpose. Both the engine reset and the instrument start call this; installing the
// steps twice does no harm, as the same steps are set again.
void WavescanInstallTickSteps() {
    SetTickStep(TickActivity::Wavescan, [](AcquireRecords& r) { AcquireDoWavescan(r.WorkingSample); });
    SetTickStep(TickActivity::PeakPreScan, [](AcquireRecords& r) { AcquireDoWavescan(r.WorkingSample); });
    SetTickStep(TickActivity::Quickscan, [](AcquireRecords& r) { AcquireDoQuickscan(r.WorkingSample); });
}

// The instrument part of both starts; a failure leaves the beam idle.
void StartInstrument(SampleRecord& sample, AcquireStopMode stopMode, std::string_view title, bool quick) {
    // The activity flag is raised near the end, after the conditions are set and the instrument
    // has been initialised, so a failure before that point leaves no scan marked as running by
    // this function.
    try {
        RunTimeGuard(title, [&] {
            ScanConditionsStart(sample, quick);
            // Applies to step scans started by automation with beam deflection in use. The
            // magnification is set before the deflection call, which is given the stage centre and
            // the wanted point, x and y of each.
            if (!quick && sample.Types != 1 && Flags.AutomateInProgress && RunOptions.UseBeamDeflection) {
                RealTimeSetMagnification(sample.Magnification);
                const auto& centre = AutomationSetups.AutomateStagePosition;
                const auto& point = AutomationPoint.AutomateBeamDeflectionPosition;
                RealTimeImageBeamDeflection(1, centre[1], centre[2], point[1], point[2]);
            }
            InitRealTime();
            RealTimeFaraday(2);
            MoveUpdateFaraday(BeamButtonWindow::Move);
            MoveUpdateFaraday(BeamButtonWindow::StageMap);
            if (!quick) RealTimeGetAllPositions();
            WavescanWindow().Show();
            if (quick && !Flags.AutomateInProgress) Operator().StatusAutoShow("");
            if (RunOptions.UseWavescanXIncrement) WavescanWindow().StartStageTimer(StageIntervalMs());
            WavescanInstallTickSteps();
            if (quick)
                Flags.QuickscanInProgress = true;
            else
                Flags.WavescanInProgress = true;
            TarvFormUpdateForm();
            AcquireUpdateForm();
            AutomateUpdateForm();
            MiscDoEvents(1);
            RealtimeProcessFlagsSet(2, 1);
        });
    } catch (const Abort&) {
        // The stop is itself allowed to fail: its Abort is swallowed so that the rethrow below
        // hands the caller the first error, the one that explains why the scan did not start.
        try {
            AcquireStop(stopMode);
        } catch (const Abort&) {
        }
        throw;
    }
}

// The sample a channel's next point goes to: past its 50th line, the next
// sample of this scan, created by the first channel that needs it.
void NextSegment(std::int16_t c) {
    // ScanSegment[c] is an index into ScanRows, where entry 0 is the sample the scan started with.
    // Say channel 1 is first to fill its lines: its segment becomes 1, ScanRows has one entry, and
    // a continued sample is created and appended. When channel 2 fills up later, its segment 1
    // already exists and is reused, so the channels of one scan share their continued samples.
    WavescanEngineState& e = WavescanEngine;
    const auto segment = static_cast<std::size_t>(++e.ScanSegment[c]);
    if (segment >= e.ScanRows.size()) {
        SampleRecord created;
        // The new sample continues the last one of the scan, not the one this channel was on. Its
        // row is read back from NumberOfSamples, so nothing may create another sample between this
        // call and the next line.
        NewMakeContinuedSample(e.ScanRows.back(), created);
        e.ScanRows.push_back(SampleIndex.NumberOfSamples);
    }
    e.ScanSampleRow[c] = e.ScanRows[segment];
    e.ScanLine[c] = 1;
}

// The count fields of line `L` of channel `c` hold one scan point.
void FillPoint(std::int16_t c, std::int16_t L, SampleRecord& sample, double rate, float time, float position) {
    // The background fields are borrowed for the position: OnCount holds the rate, HiCount the
    // spectrometer position and LoCount the same position converted by XrayConvertSpecAng. The
    // conversion is given the sample, so callers run XrayGetOffsets on the record first. Code that
    // reads these lines as ordinary peak and background counts would get nonsense.
    sample.OnCount[c][L] = static_cast<float>(rate);
    sample.HiCount[c][L] = position;
    sample.LoCount[c][L] = XrayConvertSpecAng(1, c, position, sample);
    sample.OnCountTime[c][L] = time;
    // The high and low times are zero because nothing was counted there; the fields above hold
    // positions.
    sample.HiCountTime[c][L] = 0;
    sample.LoCountTime[c][L] = 0;
    // These two arrays are indexed by line and then channel, the reverse of the count fields
    // above.
    sample.UnknownCountFactor[L][c] = 1;
    sample.UnknownMaxCount[L][c] = ProgramData.DefaultMaxCount;
}

// Stores the point of channel `c` just counted into its line of the run.
void StorePoint(std::int16_t s, std::int16_t c, SampleRecord& sample, double counts, float time, float position,
                std::string_view title) {
    WavescanEngineState& e = WavescanEngine;
    // The rate is what gets stored and plotted; the raw counts are kept below for the variable
    // step, which compares the first point with the latest.
    const double rate = CountRate(counts, time, RealTimeGetScalerNumber(c, sample), title);
    // Held per spectrometer, not per channel. That works because a spectrometer serves one channel
    // at a time and point 1 of the next channel overwrites the value.
    if (e.ScanPoint[c] == 1) e.ScanFirstCounts[s] = counts;
    e.ScanLastCounts[s] = counts;
    if (e.Purpose == kWavescanPurposePreScan) {
        // In memory only: the start-position selection reads the points from
        // the record's count fields, and no run line number is spent on them.
        e.PreScan[c].push_back({position, static_cast<float>(rate)});
        // A pre-scan may have more points than a sample has lines. Points past the last line still
        // go into PreScan and onto the graph but are not written to the record, whose arrays end
        // there.
        if (e.ScanLine[c] <= kLinesPerSample) {
            XrayGetOffsets(1, sample);
            FillPoint(c, e.ScanLine[c], sample, rate, time, position);
        }
        WavescanUpdateGraph(1, s, e.ScanPoint[c], position, static_cast<float>(rate), sample.PeakOffset[c]);
        ++e.ScanLine[c];
        ++e.ScanPoint[c];
        return;
    }
    // The test comes before storing, so a continued sample is created when a point really needs
    // it. A scan that ends exactly on the last line leaves no empty sample behind.
    if (e.ScanLine[c] > kLinesPerSample) NextSegment(c);
    const std::int16_t row = e.ScanSampleRow[c];
    // The scan goes on in the orders it started with (a combined sample is
    // re-ordered at the start), whatever order the stored row keeps.
    const auto order = sample.Order;
    DataGetMDBSampleOnly(row, sample);
    sample.Order = order;
    const std::int16_t L = e.ScanLine[c];
    // Recomputed after the reload, since the position conversion in FillPoint and the offset shown
    // with the graph both use the record just read.
    XrayGetOffsets(1, sample);
    FillPoint(c, L, sample, rate, time, position);
    WavescanUpdateGraph(1, s, e.ScanPoint[c], position, static_cast<float>(rate), sample.PeakOffset[c]);
    if (sample.DataRows < L) {
        // Taken before AcquireSaveData so that a failed insert can put the line number and row
        // counts back. Otherwise the run would count a line that was never stored.
        const std::int16_t lastLine = SampleIndex.LastLineNumber;
        const auto rows = sample.DataRows, good = sample.GoodDataRows;
        AcquireSaveData(s, sample);
        // The line goes in with this channel's point: a line stored without
        // it would read as a zero in the scan.
        try {
            DataAddMDBLineWithCounts(row, L, sample, c);
        } catch (const Abort&) {
            SampleIndex.LastLineNumber = lastLine;
            sample.DataRows = rows;
            sample.GoodDataRows = good;
            throw;
        }
        AcquireUpdateSample(row, sample);
    } else {
        DataAddMDBCounts(c, row, L, sample);
    }
    // Reached after the point has been stored, so a failure above leaves both counters on the
    // point that was lost. ScanLine restarts at 1 in a continued sample, while ScanPoint runs on
    // through the whole scan.
    ++e.ScanLine[c];
    ++e.ScanPoint[c];
}

// Returns false while the counter is still running and leaves the outputs untouched; they are
// valid after a true result. Results are read by counter number n, not by channel.
bool PollCounts(std::int16_t n, std::int16_t c, double& counts, float& time) {
    bool done = false;
    RealTimeGetCounts(n, c, done);
    if (!done) return false;
    counts = Counting.ScalerCounts[n];
    time = Counting.ScalerCountTimes[n];
    return true;
}

void FinishElement(std::int16_t s, std::int16_t c, SampleRecord& sample, std::int16_t& state, std::int64_t& since) {
    // Moves the spectrometer to its next channel and back to state 1, so that channel starts with
    // its own crystal and PHA steps and gets a fresh graph. When no channel is left, the channel
    // lookup of the next tick gives 0 or less and the spectrometer is passed over.
    ++SampleEngine.SpecAcquisitionOrder[s];
    WavescanEnter(state, since, 1);
    ActivityChannelDone(c, sample);
}

// Runs `serve` on the spectrometer's state, keeping every change of state
// even when a later step fails.
template <class F>
void WithState(std::int16_t s, F&& serve) {
    // The step works on local copies, and the destructor of Keep writes them back both on return
    // and when an Abort unwinds. Until then SampleEngine holds the old state, so code inside the
    // step must use the references it is given.
    SampleEngineState& e = SampleEngine;
    std::int16_t state = e.SpecAcquisitionState[s];
    std::int64_t since = e.SpecStateSinceMs[s];
    struct Keep {
        std::int16_t& state;
        std::int64_t& since;
        std::int16_t s;
        ~Keep() {
            SampleEngine.SpecAcquisitionState[s] = state;
            SampleEngine.SpecStateSinceMs[s] = since;
        }
    } keep{state, since, s};
    serve(state, since);
}

std::string DebugNumber(float v) { return Trim(MiscAutoFormat(v)); }

}  // namespace

const std::vector<std::string_view>& WavescanStateNames() {
    // The entries are looked up by state code, so their order has to follow ScanState. Inserting
    // or moving a name would mislabel the status text and the time-out messages.
    static const std::vector<std::string_view> names = {
        "Move Crystal Flip", "Wait Move Crystal Flip", "Flip Crystal", "Wait Flip Crystal", "Set PHA",
        "Set Column",        "Move Motor",             "Wait Move Motor", "Start Counts",   "Wait Counts"};
    return names;
}

const std::vector<std::string_view>& QuickscanStateNames() {
    static const std::vector<std::string_view> names = {
        "Move Crystal Flip", "Wait Move Crystal Flip", "Flip Crystal",    "Wait Flip Crystal", "Set PHA",
        "Set Column",        "Move Start",             "Wait Move Start", "Start On Counts",   "Wait On Counts"};
    return names;
}

WavescanTargetResult WavescanTarget(const WavescanTargetInput& in) {
    // Works out the next position from its input alone and touches neither engine nor instrument.
    // A fixed step target is computed from the scan end and the point number, so errors do not add
    // up; a variable one is computed from the present motor position.
    WavescanTargetResult r;
    if (in.PreScan || !in.Variable) {
        // Ends the scan after the last point. The test for fewer than 2 points also keeps the
        // division below from dividing by zero.
        if (in.Point > in.Points || in.Points < 2) {
            r.Finished = true;
            return r;
        }
        // From 10 to 14 with 5 points the step is 4 / 4 = 1. Point 2 is at 11 going up and at 13
        // going down, point 5 is at the far end, and point 6 ends the scan.
        r.Step = std::fabs(in.Hi - in.Lo) / static_cast<float>(in.Points - 1);
        const float along = static_cast<float>(in.Point - 1) * r.Step;
        r.Target = in.Up ? in.Lo + along : in.Hi - along;
        return r;
    }
    // The comparison is strict and looks at the position already counted, so a motor standing
    // exactly on the end takes one more step and the last point can lie beyond the end by up to
    // one step. Point 1 is exempt, as the motor may still stand anywhere.
    if (in.Point > 1 && (in.Up ? in.Present > in.Hi : in.Present < in.Lo)) {
        r.Finished = true;
        return r;
    }
    float step = in.InitialStep;
    // The step shrinks as the intensity rises: with an initial step of 4, first counts of 100 and
    // latest counts of 400 it becomes 4 * sqrt(0.25) = 2. If either count is zero the initial step
    // is used, which avoids a division by zero and a step of zero.
    if (in.FirstCounts != 0 && in.LastCounts != 0)
        step = static_cast<float>(step * std::sqrt(in.FirstCounts / in.LastCounts));
    // Where the intensity falls below the first point's, the step would grow
    // without bound; the initial step is the coarsest the operator asked for.
    step = std::min(step, in.InitialStep);
    // Applied last, so a minimum larger than the initial step wins over the cap above.
    if (step < in.MinimumStep) step = in.MinimumStep;
    r.Step = step;
    if (in.Point <= 1)
        r.Target = in.Up ? in.Lo : in.Hi;
    else
        r.Target = in.Up ? in.Present + step : in.Present - step;
    return r;
}

// Returns the procedure it replaces, so a caller can put it back later. An empty procedure is
// allowed; AcquireDoWavescan tests for it.
PeakSelectProcedure SetPeakSelectPeakProcedure(PeakSelectProcedure procedure) {
    return std::exchange(PeakSelect(), std::move(procedure));
}

// The checks come before anything is changed, so a refusal leaves the previous engine state as it
// was. Channels without a motor and channels this purpose does not count are not checked.
void WavescanResetEngine(std::int16_t purpose, const SampleRecord& sample, std::string_view title) {
    const CurrentParameterArrays& cur = CurrentParameters;
    for (int ci = 1; ci <= sample.AnalyzedChannelCount; ++ci) {
        const auto c = static_cast<std::int16_t>(ci);
        if (sample.Motor[c] <= 0 || !StepScanCounts(purpose)(c, sample)) continue;
        // A pre-scan always uses fixed steps, whatever the channel's integrated intensity setting;
        // AcquireDoWavescanSpec makes the same distinction.
        const bool variable = purpose == kWavescanPurposeStored && sample.IntegratedIntensitiesUseIntegratedFlag[c];
        const std::int16_t points = purpose == kWavescanPurposePreScan ? cur.CurPeakScanPoint[c]
                                                                       : cur.CurWaveScanPoint[c];
        if (!variable && points < 2)
            WavescanWarn(title, "The " + std::string(purpose == kWavescanPurposePreScan ? "peak scan" : "wavescan") +
                                    " of " + ScanElement(c, sample) + " on spectrometer " +
                                    StrNoBlank(static_cast<int>(sample.Motor[c])) + " has " +
                                    std::to_string(static_cast<int>(points)) +
                                    " points; a scan needs at least 2 points (see Peak/Scan Options)");
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // sizes.
        if (variable && !(sample.IntegratedIntensitiesInitialStepSize[c] > 0))
            WavescanWarn(title, "The initial step size of the variable step wavescan of " + ScanElement(c, sample) +
                                    " must be above 0 (see Peak/Scan Options)");
    }
    ResetSampleEngine();
    WavescanEngineState& e = WavescanEngine;
    e = {};
    e.Purpose = purpose;
    e.ScanRows = {SampleIndex.NumberOfSamples};
    for (int c = 1; c <= MAXCHAN; ++c) {
        e.ScanSampleRow[c] = SampleIndex.NumberOfSamples;
        e.ScanLine[c] = 1;
        e.ScanPoint[c] = 1;
        // Ranges, point counts and count times are copied into the engine, so editing the scan
        // options during a scan does not alter the one that is running.
        e.WaveLo[c] = cur.CurWaveScanLoPeak[c];
        e.WaveHi[c] = cur.CurWaveScanHiPeak[c];
        e.WavePoints[c] = cur.CurWaveScanPoint[c];
        e.PeakLo[c] = cur.CurPeakScanLoPeak[c];
        e.PeakHi[c] = cur.CurPeakScanHiPeak[c];
        e.PeakPoints[c] = cur.CurPeakScanPoint[c];
        e.WaveCountTime[c] = sample.LastWaveCountTime[c];
        e.PeakCountTime[c] = sample.LastPeakCountTime[c];
        e.QuickCountTime[c] = sample.LastQuickCountTime[c];
    }
    WavescanInstallTickSteps();
}

// Loads the newest sample and scans into it, so that sample must exist, be of type 3 and hold no
// data yet. The checks run before the engine is reset, and the instrument is touched last.
void AcquireStartWavescan(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard) {
    WavescanWindow().Unload();
    MiscDoEvents(1);
    if (SampleIndex.NumberOfSamples <= 0)
        WavescanWarn(kScanStartTitle, "There is no current sample, please create a new sample first");
    RunTimeGuard(kScanStartTitle, [&] {
        DataGetMDBSample(SampleIndex.NumberOfSamples, sample);
        if (sample.Types != 3)
            WavescanWarn(kScanStartTitle,
                         "The current sample is not a wavescan sample, please create a new wavescan sample");
        // Disabled channels are logged and do not refuse the start; the tick passes over them
        // later.
        for (int c = 1; c <= sample.AnalyzedChannelCount; ++c)
            if (AcquisitionDisabled(sample, c))
                IOWriteLog("WARNING- Acquisition is Disabled For " + sample.Symbol[c] + " " + sample.Xray[c]);
        if (sample.DataRows > 0)
            WavescanWarn(kScanStartTitle,
                         "The current wavescan sample already contains data, please create a new wavescan sample");
        AcquireCheckConditions(sample, kScanStartTitle);
        DataCurrent(1, sample);
        // Brings the count times into the sample ahead of the start check and of
        // WavescanResetEngine, which copies them into the engine.
        CurrentUpdateSample(CurrentUpdateMode::CountTimes, sample);
        ActivityStartCheck(kScanStartTitle, sample, StartCounts::Wavescan);
        WavescanResetEngine(kWavescanPurposeStored, sample, kScanStartTitle);
        if (Settings.InterfaceType == 0)
            AcquireLoadDemoCounts(analysis, sample, standard, sample, SampleIndex.NumberOfSamples);
        XrayGetOffsets(0, sample);
        if (!Flags.AutomateInProgress) Operator().StatusAutoShow("");
    });
    // Outside the guard above because StartInstrument has its own, along with the clean-up that a
    // failure after this point needs.
    StartInstrument(sample, AcquireStopMode::Wavescan, kScanStartTitle, false);
}

void AcquireDoWavescanSpec(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list,
                           SampleRecord& sample) {
    const SampleEngineState& se = SampleEngine;
    // In a synchronous motion mode a spectrometer that is not yet allowed to go on does nothing
    // this tick. This sits ahead of WithState, so its state and its wait clock are unchanged.
    if (RunOptions.AcquisitionMotionFlag > 0 &&
        !RealTimeSynchronous(s, se.SpecAcquisitionState, se.SpecAcquisitionOrder, sample))
        return;
    WithState(s, [&](std::int16_t& state, std::int64_t& since) {
        // Serves the states before Move. Once it has brought the state to Move, the scan's own
        // part can follow in the same call. From there a point takes Move, WaitMove, StartCounts
        // and WaitCounts, one state per call, and then returns to Move.
        AcquireDoCrystalPHA(s, n, c, list, sample, state, since);
        if (state < ScanStateCode(SS::Move)) return;
        RunTimeGuard(kSpecTitle, [&] {
            WavescanEngineState& e = WavescanEngine;
            const bool pre = e.Purpose == kWavescanPurposePreScan;
            const auto wait = [&](std::int64_t limit) { ScanCheckWait(kSpecTitle, s, c, sample, list, state, since, limit); };
            switch (static_cast<SS>(state)) {
                case SS::Move: {
                    WavescanTargetInput in;
                    in.PreScan = pre;
                    in.Up = Up(s);
                    in.Point = e.ScanPoint[c];
                    in.Lo = pre ? e.PeakLo[c] : e.WaveLo[c];
                    in.Hi = pre ? e.PeakHi[c] : e.WaveHi[c];
                    in.Points = pre ? e.PeakPoints[c] : e.WavePoints[c];
                    in.Variable = !pre && sample.IntegratedIntensitiesUseIntegratedFlag[c];
                    in.InitialStep = sample.IntegratedIntensitiesInitialStepSize[c];
                    in.MinimumStep = sample.IntegratedIntensitiesMinimumStepSize[c];
                    in.FirstCounts = e.ScanFirstCounts[s];
                    in.LastCounts = e.ScanLastCounts[s];
                    // The variable step continues from where the motor is now, not from the
                    // previous target.
                    in.Present = Instrument.MotorPositions[s];
                    const WavescanTargetResult r = WavescanTarget(in);
                    if (in.Variable && Flags.DebugMode) {
                        IOWriteLog("Variable wavescan stepsize (initial) for " + sample.Symbol[c] + ", Spec " +
                                   StrNoBlank(static_cast<int>(s)) + " is " + DebugNumber(in.InitialStep));
                        IOWriteLog("Variable wavescan stepsize (minimum) for " + sample.Symbol[c] + ", Spec " +
                                   StrNoBlank(static_cast<int>(s)) + " is " + DebugNumber(in.MinimumStep));
                        IOWriteLog("Variable wavescan stepsize (adjusted) for spectrometer " +
                                   StrNoBlank(static_cast<int>(s)) + " is " + DebugNumber(r.Step));
                    }
                    // After the last point the state is Move again, so the end of a channel is
                    // found here, before a motor is sent anywhere.
                    if (r.Finished) {
                        FinishElement(s, c, sample, state, since);
                        return;
                    }
                    float target = r.Target;
                    RealTimeMoveMotor(s, target);
                    WavescanEnter(state, since, ScanStateCode(SS::WaitMove));
                    break;
                }
                case SS::WaitMove:
                    // Not done yet: wait() returns quietly until the time limit is exceeded and
                    // then fails, so the state is tried again at the next tick.
                    if (!ScanMotorDone(s)) return wait(kMoveTimeOutMs);
                    // Backlash is taken out at the first point alone, because the points after it
                    // approach from the same direction.
                    if (e.ScanPoint[c] == 1 && Settings.SpecBacklashFlag)
                        RealTimeBacklash(s, Instrument.MotorPositions[s]);
                    WavescanEnter(state, since, ScanStateCode(SS::StartCounts));
                    break;
                case SS::StartCounts: {
                    if (n >= 1 && n <= MAXSPEC) Tables.SpecDisplayLabels[n] = sample.Symbol[c];
                    const float time = pre ? PreScanCountTime(e.PeakCountTime[c]) : e.WaveCountTime[c];
                    // Remembered so that WaitCounts can derive its time limit from the time
                    // actually asked for.
                    SampleEngine.SpecCountTime[s] = time;
                    RealTimeStartCounts(n, time, ProgramData.DefaultMaxCount, c, sample);
                    WavescanEnter(state, since, ScanStateCode(SS::WaitCounts));
                    break;
                }
                case SS::WaitCounts: {
                    double counts = 0;
                    float time = 0;
                    if (!PollCounts(n, c, counts, time)) return wait(CountWaitLimitMs(SampleEngine.SpecCountTime[s]));
                    // The state moves on first: a point that cannot be stored
                    // stops the scan rather than counting it twice.
                    WavescanEnter(state, since, ScanStateCode(SS::Move));
                    StorePoint(s, c, sample, counts, time, Instrument.MotorPositions[s], kSpecTitle);
                    break;
                }
            }
        });
    });
}

void AcquireDoWavescan(SampleRecord& sample) {
    WavescanEngineState& e = WavescanEngine;
    SampleEngineState& se = SampleEngine;
    const bool pre = e.Purpose == kWavescanPurposePreScan;
    const StateNameList list(WavescanStateNames());
    // Stays true only if no spectrometer has a channel left, which is what ends the scan. The work
    // of a tick is done inside the guard, and the finishing steps follow after it.
    bool finished = true;
    std::string status;
    RunTimeGuard("AcquireDoWavescan", [&] {
        for (int si = 1; si <= ScanTunable(); ++si) {
            const auto s = static_cast<std::int16_t>(si);
            // The order number says which of the spectrometer's channels is due; a result of 0 or
            // less means that they are all done, or that there were none.
            const std::int16_t c = RealTimeGetChannelNumber(s, se.SpecAcquisitionOrder[s], sample);
            if (c <= 0) continue;
            const bool counted = StepScanCounts(e.Purpose)(c, sample);
            // A channel passed over holds the column's conditions no longer.
            if (!counted) {
                // The order moves on here without the channel being acquired. Marking the tick
                // unfinished gives the next channel its turn at the following tick; without it a
                // scan whose last look met a skipped channel would end too early.
                ++se.SpecAcquisitionOrder[s];
                finished = false;
                ActivityChannelDone(c, sample);
            }
            // One not selected for peaking (or another standard's) is not
            // shown at all.
            if (!counted && !AcquisitionDisabled(sample, c)) continue;
            const std::int16_t points = pre ? e.PeakPoints[c] : e.WavePoints[c];
            // State 1 marks a channel that has not begun, so the graph is cleared before its first
            // point arrives. A disabled channel gets here too and shows an empty graph with its
            // title.
            if (se.SpecAcquisitionState[s] == 1)
                WavescanInitGraph(s, points, pre ? e.PeakLo[c] : e.WaveLo[c], pre ? e.PeakHi[c] : e.WaveHi[c],
                                  Title(c, sample));
            // A disabled element costs this tick and nothing else.
            if (!counted) return;
            const std::int16_t n = RealTimeGetScalerNumber(c, sample);
            AcquireDoWavescanSpec(s, n, c, list, sample);
            finished = false;
            // Built after the step, so it shows the state just entered and the number of the next
            // point to be stored. Spectrometer 2 waiting on point 3 of 41 gives "(2) 3/ 41 Wait
            // Counts" after the element and line.
            status += sample.Symbol[c] + " " + sample.Xray[c] + " (" + StrNoBlank(si) + ")" +
                      WavescanNum(e.ScanPoint[c]) + "/" + WavescanNum(points) + " " +
                      std::string(StateName(list, se.SpecAcquisitionState[s])) + ", ";
        }
        if (!finished)
            ActivityConditionsGuard("AcquireDoWavescan", sample,
                                    pre ? "the peak center was stopped" : "the wavescan was stopped",
                                    &se.SpecAcquisitionOrder);
    });
    e.StatusText = status;
    if (!finished) {
        Operator().StatusAutoShow(status);
        return;
    }
    // The acquisition is stopped before any motor goes back to its peak. During a peak search the
    // return is left out, as the search goes on to place the spectrometers itself.
    AcquireStop(AcquireStopMode::Wavescan);
    Operator().Beep();
    if (!Flags.PeakInProgress) MoveReturntoPeak(sample);
    if (!pre) return;
    // Hands the finished pre-scan to the installed selection procedure. With none installed the
    // pre-scan flag is dropped, so WavescanScanRunning no longer takes the rest of the peak search
    // for a scan.
    if (PeakSelect())
        PeakSelect()(PeakSelections.AutomatePeakStandardNumber, sample);
    else
        RunOptions.PeakCenterPreScanFlag = false;
    // The search that follows set the column afresh when it took over.
    if (Flags.PeakInProgress) {
        if (!Flags.AutomateInProgress) Operator().StatusAutoShow("");
        if (RunOptions.UsePeakingXIncrement) WavescanWindow().StartStageTimer(StageIntervalMs());
    }
}

// ---- Quickscans

float QuickscanLowEnd(std::int16_t s) {
    // The sweep ends are kept 1/500 of the travel inside the motor limits. For limits of 50 and
    // 250 that is 200 / 500 = 0.4, which gives a sweep between 50.4 and 249.6.
    const float lo = Tables.MotLoLimit[s], hi = Tables.MotHiLimit[s];
    return lo + std::fabs(hi - lo) / 500.0f;
}

float QuickscanHighEnd(std::int16_t s) {
    const float lo = Tables.MotLoLimit[s], hi = Tables.MotHiLimit[s];
    return hi - std::fabs(hi - lo) / 500.0f;
}

// Unlike a step scan, this makes its own sample from the run's last one. The checks are passed in
// as a callback and run on the sample being made, so a refusal keeps nothing.
void AcquireStartQuickscan(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard) {
    if (SampleIndex.NumberOfSamples <= 0)
        WavescanWarn(kQuickStartTitle, "There is no current sample, please start a new sample");
    WavescanWindow().Unload();
    // The scan's sample takes the conditions of the run's last one, which a
    // refusal names: the one it would make is not kept.
    const std::string basis = SampleGetString(SampleIndex.NumberOfSamples);
    NewMakeNewSample(3, 0, SpecialAcquisition.QuickWavescanSampleName, "", sample, [&](const SampleRecord& made) {
        for (int c = 1; c <= made.AnalyzedChannelCount; ++c)
            if (made.Motor[c] > 0 && !(made.LastQuickCountTime[c] > 0))
                WavescanWarn(kQuickStartTitle, "The quickscan count time of " + ScanElement(c, made) +
                                                   " must be above 0 (see Count Times)");
        ActivityStartCheck(kQuickStartTitle, made, StartCounts::Quickscan, 0, basis);
    });
    NewMadeForActivity(SampleIndex.NumberOfSamples);
    RunTimeGuard(kQuickStartTitle, [&] {
        DataGetMDBSample(SampleIndex.NumberOfSamples, sample);
        DataCurrent(1, sample);
        CurrentUpdateSample(CurrentUpdateMode::CountTimes, sample);
        if (Settings.InterfaceType == 0)
            AcquireLoadDemoCounts(analysis, sample, standard, sample, SampleIndex.NumberOfSamples);
        // The step-scan checks have no bearing on a sweep, so a blank record is passed in place of
        // the sample. The quick count times copied from that record are wrong for this scan, which
        // is why the next line replaces them.
        WavescanResetEngine(kWavescanPurposeStored, SampleRecord{}, kQuickStartTitle);
        for (int c = 1; c <= MAXCHAN; ++c) WavescanEngine.QuickCountTime[c] = sample.LastQuickCountTime[c];
        XrayGetOffsets(0, sample);
    });
    StartInstrument(sample, AcquireStopMode::Quickscan, kQuickStartTitle, true);
}

// The motor is sent to one end, then swept to the other while StartCounts and WaitCounts
// alternate. It goes through Move once per channel, not once per point, and the number of points
// follows from sweep speed and count time.
void AcquireDoQuickscanSpec(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list,
                            SampleRecord& sample) {
    WithState(s, [&](std::int16_t& state, std::int64_t& since) {
        AcquireDoCrystalPHA(s, n, c, list, sample, state, since);
        if (state < ScanStateCode(SS::Move)) return;
        RunTimeGuard(kQuickSpecTitle, [&] {
            WavescanEngineState& e = WavescanEngine;
            const auto wait = [&](std::int64_t limit) {
                ScanCheckWait(kQuickSpecTitle, s, c, sample, list, state, since, limit);
            };
            switch (static_cast<SS>(state)) {
                case SS::Move: {
                    float start = Up(s) ? QuickscanLowEnd(s) : QuickscanHighEnd(s);
                    RealTimeMoveMotor(s, start);
                    WavescanEnter(state, since, ScanStateCode(SS::WaitMove));
                    break;
                }
                case SS::WaitMove: {
                    if (!ScanMotorDone(s)) return wait(kMoveTimeOutMs);
                    // Order matters here: backlash is taken out at the starting end, then the
                    // speed is changed, and only then does the sweep begin, so that the sweep runs
                    // at the quickscan speed.
                    if (Settings.SpecBacklashFlag) RealTimeBacklash(s, Instrument.MotorPositions[s]);
                    // A speed that is not set above zero falls back to 50, so the sweep is not
                    // started with a speed of zero.
                    const float speed = SpecialAcquisition.QuickscanSpeed > 0 ? SpecialAcquisition.QuickscanSpeed : 50;
                    RealTimeChangeSpeed(s, speed);
                    float end = Up(s) ? QuickscanHighEnd(s) : QuickscanLowEnd(s);
                    RealTimeMoveMotor(s, end);
                    WavescanEnter(state, since, ScanStateCode(SS::StartCounts));
                    break;
                }
                case SS::StartCounts: {
                    // The sweep is over once the motor has arrived. The test is made before a new
                    // interval starts; an interval already running when the motor stops is still
                    // stored, and the next visit here ends the channel.
                    if (ScanMotorDone(s)) {
                        FinishElement(s, c, sample, state, since);
                        return;
                    }
                    // The motor is moving, so its position is read afresh at both ends of the
                    // interval rather than taken from the last known value.
                    RealTimeGetMotorPosition(s);
                    e.QuickscanStartPositions[s] = Instrument.MotorPositions[s];
                    SampleEngine.SpecCountTime[s] = e.QuickCountTime[c];
                    RealTimeStartCounts(n, e.QuickCountTime[c], ProgramData.DefaultMaxCount, c, sample);
                    WavescanEnter(state, since, ScanStateCode(SS::WaitCounts));
                    break;
                }
                case SS::WaitCounts: {
                    double counts = 0;
                    float time = 0;
                    if (!PollCounts(n, c, counts, time)) return wait(CountWaitLimitMs(SampleEngine.SpecCountTime[s]));
                    RealTimeGetMotorPosition(s);
                    e.QuickscanEndPositions[s] = Instrument.MotorPositions[s];
                    // As in the step scan, the state moves on before the point is stored, here
                    // straight back to StartCounts because the motor is already under way.
                    WavescanEnter(state, since, ScanStateCode(SS::StartCounts));
                    // The point is placed midway between the two readings: an interval from 100.0
                    // to 101.0 is stored at 100.5.
                    const float position = (e.QuickscanStartPositions[s] + e.QuickscanEndPositions[s]) / 2.0f;
                    StorePoint(s, c, sample, counts, time, position, kQuickSpecTitle);
                    break;
                }
            }
        });
    });
}

void AcquireDoQuickscan(SampleRecord& sample) {
    WavescanEngineState& e = WavescanEngine;
    SampleEngineState& se = SampleEngine;
    const StateNameList list(QuickscanStateNames());
    bool finished = true;
    std::string status;
    RunTimeGuard("AcquireDoQuickscan", [&] {
        // Each spectrometer sweeps at its own pace; there is no synchronous mode here, and a
        // channel is not tested for being disabled as it is in AcquireDoWavescan.
        for (int si = 1; si <= ScanTunable(); ++si) {
            const auto s = static_cast<std::int16_t>(si);
            const std::int16_t c = RealTimeGetChannelNumber(s, se.SpecAcquisitionOrder[s], sample);
            if (c <= 0) continue;
            // The number of points of a sweep is not known beforehand. The graph starts with 20,
            // and WavescanUpdateGraph enlarges it as more arrive.
            if (se.SpecAcquisitionState[s] == 1)
                WavescanInitGraph(s, 20, QuickscanLowEnd(s), QuickscanHighEnd(s), Title(c, sample));
            const std::int16_t n = RealTimeGetScalerNumber(c, sample);
            AcquireDoQuickscanSpec(s, n, c, list, sample);
            status += WavescanNum(si) + "/" + WavescanNum(e.ScanPoint[c]) + " " +
                      std::string(StateName(list, se.SpecAcquisitionState[s])) + ", ";
            finished = false;
        }
        if (!finished)
            ActivityConditionsGuard("AcquireDoQuickscan", sample, "the quickscan was stopped", &se.SpecAcquisitionOrder);
    });
    e.StatusText = status;
    if (!finished) {
        Operator().StatusAutoShow(status);
        return;
    }
    // Stopped first, so the quickscan is no longer the running activity when the spectrometers are
    // sent back to their peaks.
    AcquireStop(AcquireStopMode::Quickscan);
    MoveReturntoPeak(sample);
    Operator().Beep();
}

// ---- Graphs and export

WavescanWindowInterface& WavescanWindow() { return *scanWindow; }

// Passing null puts the do-nothing window back, and a null result means that one was in place. The
// pointer is not owned: the caller keeps its window alive until it has been replaced here.
WavescanWindowInterface* SetWavescanWindow(WavescanWindowInterface* w) {
    WavescanWindowInterface* old = scanWindow == &wavescanNoWindow ? nullptr : scanWindow;
    scanWindow = w ? w : &wavescanNoWindow;
    return old;
}

void WavescanInitGraph(std::int16_t s, std::int16_t points, float lo, float hi, const std::string& title) {
    // Graphs are numbered from 1 to 6; a spectrometer outside that range is simply not drawn, and
    // its data are stored all the same.
    if (s < 1 || s > 6) return;
    WavescanGraph& g = WavescanGraphs.Graphs[s];
    g = {};
    g.Initialized = true;
    g.Points = points;
    g.Lo = lo;
    g.Hi = hi;
    g.Title = title;
    // Slots are reserved for the planned points, none for a negative number. Since unmeasured
    // slots also hold zeros, Measured is what separates them from a real intensity of zero.
    g.X.assign(static_cast<std::size_t>(std::max<int>(points, 0)), 0.0f);
    g.Y = g.X;
    g.Measured.assign(g.X.size(), false);
    WavescanWindow().Redraw(s);
}

void WavescanUpdateGraph(std::int16_t redraw, std::int16_t s, std::int16_t point, float position, float intensity,
                         float offset) {
    if (s < 1 || s > 6 || point < 1) return;
    if (Flags.DebugMode)
        IOWriteLog("Wavescan Graph Data: Motor=" + StrNoBlank(static_cast<int>(s)) + ", XData=" +
                   DebugNumber(position) + ", YData=" + DebugNumber(intensity));
    WavescanGraph& g = WavescanGraphs.Graphs[s];
    const auto i = static_cast<std::size_t>(point - 1);
    // Points are numbered from 1. When point 21 arrives on a graph planned for 20, Points becomes
    // 21 and the three arrays grow together; any slots skipped in between stay marked as not
    // measured.
    if (point > g.Points) g.Points = point;
    if (g.X.size() <= i) {
        g.X.resize(i + 1, 0.0f);
        g.Y.resize(i + 1, 0.0f);
        g.Measured.resize(i + 1, false);
    }
    g.X[i] = position;
    g.Y[i] = intensity;
    g.Measured[i] = true;
    g.OffsetText = Trim(MiscAutoFormat(offset));
    if (redraw == 1) WavescanWindow().Redraw(s);
}

void WavescanUnLoadGraph() { WavescanGraphs = {}; }

bool WavescanScanRunning() {
    // A pre-scan has no flag of its own: it counts as a scan while a peak search is active with
    // the pre-scan option still set.
    return Flags.WavescanInProgress || Flags.QuickscanInProgress ||
           (Flags.PeakInProgress && RunOptions.PeakCenterPreScanFlag);
}

// Builds a text table with a position and a rate column for each spectrometer and a row for each
// point. It changes nothing and fails if none of the chosen graphs has a measured point.
std::string WavescanWriteData(const WavescanGraphSet& graphs, int specs) {
    specs = std::clamp(specs, 0, 6);
    // Planned points never measured are left out: a cancelled scan exports
    // what it measured.
    std::array<std::size_t, 7> measured{};
    std::size_t count = 0;
    for (int j = 1; j <= specs; ++j) {
        const WavescanGraph& g = graphs.Graphs[j];
        // Searches backwards for the last measured slot and keeps the number of slots up to it. A
        // scan planned for 41 points and cancelled after 12 gives 12; a gap before the last
        // measured point would still be written, with its zeros.
        for (std::size_t i = g.Measured.size(); i > 0; --i)
            if (g.Measured[i - 1]) {
                measured[static_cast<std::size_t>(j)] = i;
                break;
            }
        // The longest scan sets the number of rows. If one spectrometer measured 12 points and
        // another 30, the first gets zeros in rows 13 to 30 so that the columns stay aligned.
        count = std::max(count, measured[static_cast<std::size_t>(j)]);
    }
    if (count == 0) WavescanWarn("WavescanWriteData", "No graph data to write to disk");
    const auto right = [](const std::string& text) {
        return text.size() >= 8 ? text : std::string(8 - text.size(), ' ') + text;
    };
    std::string out;
    for (int j = 1; j <= specs; ++j) out += right(" " + std::to_string(j) + "Pos") + " " + right("Cps") + " ";
    out += "\r\n";
    for (std::size_t i = 0; i < count; ++i) {
        for (int j = 1; j <= specs; ++j) {
            const WavescanGraph& g = graphs.Graphs[j];
            const bool has = i < measured[static_cast<std::size_t>(j)];
            out += MiscAutoFormat(has ? g.X[i] : 0.0f) + " " + MiscAutoFormat(has ? g.Y[i] : 0.0f) + " ";
        }
        out += "\r\n";
    }
    return out;
}

void WavescanSaveData(const std::string& fileName) {
    constexpr std::string_view title = "WavescanSaveData";
    // The text is made before the file is opened, so an attempt to save an empty graph fails
    // without touching an existing file.
    const std::string text = WavescanWriteData(WavescanGraphs, Settings.NumberOfTunableSpecs);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed or short
    // write leaves an earlier file of that name as it was.
    QSaveFile out(QString::fromStdString(fileName));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !out.commit())
        Fail(title, "Cannot write the wavescan data file " + fileName + ": " + out.errorString().toStdString());
}

void WavescanStageIncrement() {
    // A tick that arrives while the program is busy, automation is paused or a position count tick
    // is running is dropped, not made up for later.
    if (Flags.BusyFlag || RunOptions.AutomatePaused || AcquirePositionCountTickRunning()) return;
    EntryPoint("TimerStageIncrement", [] {
        const std::int16_t x = Settings.XMotor;
        // Without a valid stage motor there is nothing to move, and a conversion factor of zero
        // would be divided by below.
        if (x < 1 || x > MAXMOTOR || Tables.MotUnitsToAngstromMicron[x] == 0) return;
        // A step that fails (past the stage limits, say) fails again at
        // every later tick: the steps end with the one box.
        try {
            // The increment is divided by the factor to get motor units: a size of 2 with a factor
            // of 1000 moves the stage by 0.002.
            MoveMotorIncrement(false, x, RunOptions.WavescanXIncrementSize / Tables.MotUnitsToAngstromMicron[x]);
        } catch (const Abort&) {
            WavescanStopStageTimer();
            throw;
        }
    });
}

void WavescanStopStageTimer() { WavescanWindow().StopStageTimer(); }

}  // namespace tarvelin

// The acquisition window's "Start Wavescan" reaches these by name.
extern "C" const bool tarvelin_wavescan_acquisition_installed =
    (tarvelin::RegisterWindow("AcquireStartWavescan",
                              [] {
                                  // The records are fetched when the command is used, not when it
                                  // is registered, because registration runs during static
                                  // initialisation. If there are none, the command does nothing.
                                  if (auto* r = tarvelin::AcquireWindowRecords())
                                      tarvelin::AcquireStartWavescan(r->Context.Analysis, r->WorkingSample,
                                                                     r->StandardSample);
                              }),
     tarvelin::RegisterWindow("AcquireStartQuickscan",
                              [] {
                                  if (auto* r = tarvelin::AcquireWindowRecords())
                                      tarvelin::AcquireStartQuickscan(r->Context.Analysis, r->WorkingSample,
                                                                      r->StandardSample);
                              }),
     true);
