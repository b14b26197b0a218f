/*
 * Runs the peak center: it finds the spectrometer position of highest intensity for each selected
 * element and saves it. AcquireStartPeak checks the request, copies the sample into the scratch
 * record PeakCenter.Sample, resets the per-spectrometer state and installs the tick steps. From
 * then on AcquireDoPeak advances each spectrometer by at most one search step per tick, so no step
 * may block; interval halving, a parabolic fit or the instrument's own search does the work. The
 * searches share PeakCenter, indexed by spectrometer for progress and by channel for results, and
 * keep intermediate counts in their own work records. When no spectrometer has a channel left,
 * FinishPeak shifts and saves the positions and stops the activity.
 */
#include "acquisition/peak_center.h"
#include "acquisition/peak_select.h"
#include "acquisition/peak_selection.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquire_sample.h"
#include "acquisition/start_check.h"
#include "acquisition/acquire_stop.h"
#include "acquisition/acquire_window.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/column_conditions.h"
#include "acquisition/crystal_positions.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/moves.h"
#include "acquisition/new_sample.h"
#include "acquisition/position_count_tick.h"
#include "acquisition/wavescan.h"
#include "analysis/standard_assignments.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/main_form.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_conditions.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "base/window_registry.h"
#include "database/automation_setups.h"
#include "database/current_parameters.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "instrument/backlash.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"
#include "physics/least_squares.h"
#include "physics/spectrometer_positions.h"
#include "setup/new_sample.h"
#include "database/transactions.h"
#include "setup/peak_save.h"

namespace tarvelin {

namespace {

constexpr std::string_view kPeakCenterStartTitle = "AcquireStartPeak";
constexpr std::string_view kIntervalTitle = "AcquireDoPeakInterval";
constexpr std::string_view kParabolicTitle = "AcquireDoPeakParabolic";
constexpr std::string_view kROMTitle = "AcquireDoPeakROM";

// The automation set the position sample's setups as the pending ones for
// the next new sample.
bool SetupsPending() {
    const RunOptionSet& o = RunOptions;
    return o.SetupNumber > 0 || !o.FileSetupName.empty() || o.MultipleSetupCount > 0;
}

// The sample the pending setups make, in the order a new sample applies
// them, with every analysed channel selected for peaking, or with assigned
// standard peaking only those of the standard being peaked. What a file
// setup wrote into the open run is undone when the sample cannot be made.
void SampleFromPendingSetups(SampleRecord& sample) {
    const RunOptionSet& o = RunOptions;
    // As the operator set it for this run: a file setup brings the other
    // run's options along.
    const bool assigned = Settings.PeakOnAssignedStandardsFlag;
    // Settles whatever earlier creations wrote, so that the undo below takes back just what the
    // three calls after it write. Without this a refused setup could also roll back an earlier
    // sample's setup.
    NewKeepFileSetup();
    try {
        // The sample setup comes first, then the file setup, then the multiple setups, which
        // combine into what is there already. Another order would give a different sample from the
        // one a new sample would get.
        if (o.SetupNumber > 0) NewSampleSetupLoad(2);
        if (!o.FileSetupName.empty()) NewFileSetupLoad(1);
        if (o.MultipleSetupCount > 0) NewSampleSetupLoad(3);
    } catch (const Abort&) {
        NewUndoFileSetup();
        throw;
    }
    NewLoadSample(sample);
    PeakSelection& s = PeakSelections;
    // Writes a flag for each analysed channel, true or false, so selections left from another
    // sample do not survive on these channels. With assigned peaking and standard 12 being peaked,
    // a channel assigned to standard 12 is selected and one assigned to 14 is not.
    for (int c = 1; c <= sample.AnalyzedChannelCount; ++c)
        s.PeakSelectFlags[c] = !assigned || sample.StdAssign[c] == s.AutomatePeakStandardNumber;
}

// The six states that open each method's list. A state number is the one-based place of its name,
// so these are states 1 to 6 and a method's own states begin at 7, the number PeakSearchStep tests
// for. Adding or removing a name here shifts the numbers used in all three searches.
#define TARVELIN_COMMON_PEAK_STATES \
    "Move Crystal Flip", "Wait Move Crystal Flip", "Flip Crystal", "Wait Flip Crystal", "Set PHA", "Set Column"

}  // namespace

// After the opening counts in states 7 to 18, states 19 to 22 form the loop of this method: move,
// wait, count, wait, then back to 19 until the step is small enough. The names must stay in step
// with the case numbers in AcquireDoPeakInterval, since the status line looks them up by number.
const PeakStateNames kPeakIntervalStates = {
    TARVELIN_COMMON_PEAK_STATES,
    "Move On Peak", "Wait Move On Peak", "Start On Counts", "Wait On Counts",
    "Move Hi Peak", "Wait Move Hi Peak", "Start Hi Counts", "Wait Hi Counts",
    "Move Lo Peak", "Wait Move Lo Peak", "Start Lo Counts", "Wait Lo Counts",
    "Move Motor",   "Wait Move Motor",   "Start Peak Counts", "Wait Peak Counts",
    "", "", "", "", "", "", "", "", "", "", "", ""};

// States 19 to 30 count at the middle, high and low points of the bracket, and 31 to 34 move to
// the fitted top and count there. A bracket without a clear top goes back from 30 to 19.
const PeakStateNames kPeakParabolicStates = {
    TARVELIN_COMMON_PEAK_STATES,
    "Move On Peak", "Wait Move On Peak", "Start On Counts", "Wait On Counts",
    "Move Hi Peak", "Wait Move Hi Peak", "Start Hi Counts", "Wait Hi Counts",
    "Move Lo Peak", "Wait Move Lo Peak", "Start Lo Counts", "Wait Lo Counts",
    "Move Middle",  "Wait Move Middle",  "Start Middle",    "Wait Middle",
    "Move High",    "Wait Move High",    "Start High",      "Wait High",
    "Move Low",     "Wait Move Low",     "Start Low",       "Wait Low",
    "Move New On",  "Wait Move New On",  "Start New Counts", "Wait New Counts"};

// The off-peak positions are counted before the peak here, unlike in the other two lists, so the
// spectrometer already stands on the stored peak when the instrument's search starts in state 19.
// States 23 to 26 repeat the search with the finer step.
const PeakStateNames kPeakROMStates = {
    TARVELIN_COMMON_PEAK_STATES,
    "Move Hi Peak", "Wait Move Hi Peak", "Start Hi Counts", "Wait Hi Counts",
    "Move Lo Peak", "Wait Move Lo Peak", "Start Lo Counts", "Wait Lo Counts",
    "Move On Peak", "Wait Move On Peak", "Start On Counts", "Wait On Counts",
    "Start ROM Peak", "Wait ROM Peak", "Move Centroid", "Wait Move Centroid",
    "Start (Final) ROM Peak", "Wait (Final) ROM Peak", "Move (Final) Centroid", "Wait Move (Final) Centroid",
    "Start Peak Counts", "Wait Peak Counts", "", "", "", ""};

#undef TARVELIN_COMMON_PEAK_STATES

// A method other than 1 or 2 gets the interval list, which is no approval of the method:
// AcquireStartPeak and AcquireDoPeak each refuse unknown numbers themselves.
const PeakStateNames& PeakStateList(int method) {
    if (method == 1) return kPeakParabolicStates;
    if (method == 2) return kPeakROMStates;
    return kPeakIntervalStates;
}

namespace {

// Capped at the array size, so a larger configured number cannot index past the per-spectrometer
// arrays.
int PeakCenterTunable() { return std::min<int>(Settings.NumberOfTunableSpecs, kMaxSpectrometers); }

[[noreturn]] void PeakCenterWarn(std::string_view title, const std::string& text) {
    Fail(title, text, MsgBoxStyle::Exclamation);
}

std::string Name(std::int16_t c, const SampleRecord& sample) { return sample.Symbol[c] + " " + sample.Xray[c]; }

// A number joined into a log text: one leading blank unless negative.
std::string PeakCenterNumberText(float v) { return Str(v); }

bool PeakCenterMotorDone(std::int16_t s) {
    bool done = false;
    RealTimeGetMotorStatus(s, done);
    return done;
}

void MoveTo(std::int16_t s, float target) { RealTimeMoveMotor(s, target); }

// Starts a count on scaler `n` for channel `c` with the sample's last on-peak count time, used for
// off-peak counts too, so that all intensities of one element compare directly. The range test
// protects just the display label; the count is started either way.
void PeakCenterStartCount(std::int16_t n, std::int16_t c, SampleRecord& sample) {
    if (n >= 1 && n <= MAXSPEC) Tables.SpecDisplayLabels[n] = sample.Symbol[c];
    RealTimeStartCounts(n, sample.LastPeakCountTime[c], ProgramData.DefaultMaxCount, c, sample);
}

// The intensity of a finished count; false while counting.
bool CountsDone(std::int16_t n, std::int16_t c, float& cps, float& time, std::string_view title = kIntervalTitle) {
    bool done = false;
    RealTimeGetCounts(n, c, done);
    if (!done) return false;
    // The time is read back from the scaler rather than taken from the requested count time, and
    // the rate is worked out from that. `cps` and `time` stay untouched while the count is
    // running.
    time = Counting.ScalerCountTimes[n];
    cps = static_cast<float>(CountRate(Counting.ScalerCounts[n], time, n, title));
    return true;
}

// The element is done (peaked or given up): the spectrometer's next one,
// and the element holds the column's conditions no longer.
void NextElement(std::int16_t s, std::int16_t c, const SampleRecord& sample) {
    // Moving the order on is what makes the next tick look up another channel for this
    // spectrometer. State 1 sends that channel through the crystal, PHA and column states again,
    // since it may need other settings.
    ++PeakCenter.PeakSpecOrder[s];
    PeakCenter.PeakSpecState[s] = 1;
    ActivityChannelDone(c, sample);
}

std::string Cps(float v) { return FormatA8(v, "######.0"); }
std::string PeakCenterRatio(float v) { return FormatA8(v, "#####.00"); }

std::string PositionLine(std::string_view head, std::int16_t s, std::int16_t c, const SampleRecord& sample, float pos,
                         float on, float hi, float lo, float pb) {
    return std::string(head) + Name(c, sample) + " on spectro" + PeakCenterNumberText(s) + " are " + MiscAutoFormat(pos) +
           Cps(on) + Cps(hi) + Cps(lo) + PeakCenterRatio(pb);
}

// Rejects a peak too weak to search; true when the element was given up.
bool WeakPeak(std::int16_t s, std::int16_t c, const SampleRecord& sample) {
    // Tests the start values in slot 1, which the caller must have stored before. A value equal to
    // its minimum passes: with a minimum of 50, 50 cps is searched and 49.9 is given up. The
    // intensity is tested first, so a peak failing both logs just the count message.
    const PeakCenterState& p = PeakCenter;
    const std::string what = " on Spectrometer " + PeakCenterNumberText(s) + " for " + Name(c, sample) + " " + sample.Crystal[c];
    if (p.PeakIntensities[c][1] < CurrentParameters.CurMinimumPeakCount[c]) {
        IOWriteLog("Insufficient Peak Counts" + what);
        return true;
    }
    if (p.PeakToBackgrounds[c][1] < CurrentParameters.CurMinimumPeakToBackground[c]) {
        IOWriteLog("Insufficient Peak To Background" + what);
        return true;
    }
    return false;
}

// One tick of a search on spectrometer `s`: the common crystal, PHA and
// column states first, then the method's own `step` from state 7, given a
// wait that stops the peak center when a motor, counter or search never
// reports done.
template <class Step>
void PeakSearchStep(std::string_view title, std::int16_t s, std::int16_t n, std::int16_t c, const PeakStateNames& list,
                    SampleRecord& sample, Step step) {
    PeakCenterState& p = PeakCenter;
    // With a motion flag above zero the spectrometers wait for one another. While
    // RealTimeSynchronous holds this one back, the tick leaves its state as it is and tries again
    // on the next tick.
    if (RunOptions.AcquisitionMotionFlag > 0 && !RealTimeSynchronous(s, p.PeakSpecState, p.PeakSpecOrder, sample))
        return;
    // References into PeakCenter, so a change made through NextElement or AcquireDoCrystalPHA
    // shows here at once.
    std::int16_t& state = p.PeakSpecState[s];
    std::int64_t& since = p.PeakSpecStateSinceMs[s];
    AcquireDoCrystalPHA(s, n, c, StateNameList(list), sample, state, since);
    if (state < 7) return;
    // Taken after the common states, which receive `since` themselves, so the comparison below
    // covers the method's own step alone. The timer restarts on each change of state, including
    // the return to 1 for the next element; each wait is therefore measured from its own start and
    // not from the start of the search.
    const std::int16_t before = state;
    const auto wait = [&](std::int64_t limitMs) {
        CheckStateWait(title, s, c, sample, StateNameList(list), state, since, limitMs);
    };
    RunTimeGuard(title, [&] { step(state, wait); });
    if (state != before) since = Clock().Milliseconds();
}

// States 7 to 18, which the interval and parabolic searches share: a count on
// the stored peak, then at the high and the low off-peak positions, ending in
// the start line of the log or, on a peak too weak to search, the next element.
template <class Wait>
void PeakOpeningStep(std::string_view title, std::int16_t s, std::int16_t n, std::int16_t c, SampleRecord& sample,
                     std::int16_t& state, const Wait& wait, std::int64_t countLimit, float& onCps, float& hiCps,
                     float& loCps, float& backgroundCps) {
    // The four rates go to references into the caller's work record, because the states are spread
    // over many ticks and nothing local to one call survives until state 18 needs it.
    PeakCenterState& p = PeakCenter;
    float cps = 0, time = 0;
    switch (state) {
        case 7: MoveTo(s, sample.OnPeak[c]); state = 8; break;
        case 8:
            if (!PeakCenterMotorDone(s)) return wait(kMoveTimeOutMs);
            // Backlash is taken up on the peak but not at the off-peak positions below: there the
            // background is nearly flat and a small error in position matters little, while on the
            // peak it would change the intensity.
            if (Settings.SpecBacklashFlag) RealTimeBacklash(s, sample.OnPeak[c]);
            state = 9;
            break;
        case 9:
            RecalbHoldElementPositions(s, sample, c);
            PeakCenterStartCount(n, c, sample);
            state = 10;
            break;
        case 10:
            if (!CountsDone(n, c, cps, time)) return wait(countLimit);
            onCps = cps;
            state = 11;
            break;
        case 11: MoveTo(s, sample.HiPeak[c]); state = 12; break;
        case 12:
            if (!PeakCenterMotorDone(s)) return wait(kMoveTimeOutMs);
            state = 13;
            break;
        case 13:
            PeakCenterStartCount(n, c, sample);
            state = 14;
            break;
        case 14:
            if (!CountsDone(n, c, cps, time)) return wait(countLimit);
            hiCps = cps;
            state = 15;
            break;
        case 15: MoveTo(s, sample.LoPeak[c]); state = 16; break;
        case 16:
            if (!PeakCenterMotorDone(s)) return wait(kMoveTimeOutMs);
            state = 17;
            break;
        case 17:
            PeakCenterStartCount(n, c, sample);
            state = 18;
            break;
        case 18: {
            if (!CountsDone(n, c, cps, time)) return wait(countLimit);
            loCps = cps;
            // The plain mean of the two sides: 110 cps high and 90 cps low give a background of
            // 100, so 1500 cps on the peak is a peak to background of 15.
            backgroundCps = (hiCps + loCps) / 2;
            // Must come before the division below. It does not return, and it ends the whole peak
            // center rather than giving up one element as WeakPeak does.
            if (backgroundCps == 0) PeakCenterWarn(title, "No background counts on spectrometer " + PeakCenterNumberText(s));
            // Slot 1 holds the values at the start and slot 2 those at the end; the results table
            // prints them side by side.
            p.PeakIntensities[c][1] = onCps;
            p.PeakToBackgrounds[c][1] = onCps / backgroundCps;
            if (WeakPeak(s, c, sample)) return NextElement(s, c, sample);
            IOWriteLog(PositionLine("Start pos, cps and P/B for ", s, c, sample, sample.OnPeak[c], onCps, hiCps, loCps,
                                    p.PeakToBackgrounds[c][1]));
            state = 19;
            break;
        }
        default: break;
    }
}

// Ends the element without setting its centred flag or changing its on-peak position, so the
// sample keeps the position the search started from. The other spectrometers go on with theirs.
void GiveUp(std::int16_t s, std::int16_t c, const SampleRecord& sample) {
    IOWriteLog("Unable to finish peak center for " + Name(c, sample) + " on spectrometer " + PeakCenterNumberText(s));
    NextElement(s, c, sample);
}

}  // namespace

void PeakInitPeakCenterArray(std::int16_t c) {
    PeakCenter.PeakPointCount[c] = 0;
    PeakCenter.PeakPointPositions[c] = {};
    PeakCenter.PeakPointCounts[c] = {};
}

void PeakAddNextPoint(std::int16_t c, float counts, float position) {
    PeakCenterState& p = PeakCenter;
    // A full list drops further points without an error, and the search itself goes on, since it
    // does not read its decisions from this list. Points are stored from index 1, because the
    // count is raised before it is used.
    if (p.PeakPointCount[c] >= kMaxPeakPoints) return;
    const std::int16_t i = ++p.PeakPointCount[c];
    p.PeakPointCounts[c][i] = counts;
    p.PeakPointPositions[c][i] = position;
}

// Interval halving: step along the spectrometer, keep the direction while the intensity holds, and
// turn back with half the step when it really drops. The search ends once the step is below the
// stop size. With a start size of 16 and a stop size of 3, the steps after successive drops are
// -8, 4 and -2, and the third drop ends it.
void AcquireDoPeakInterval(std::int16_t s, std::int16_t n, std::int16_t c, const PeakStateNames& list,
                           SampleRecord& sample) {
    PeakCenterState& p = PeakCenter;
    IntervalWorkState& w = IntervalWork;
    const std::int64_t countLimit = CountWaitLimitMs(sample.LastPeakCountTime[c]);
    PeakSearchStep(kIntervalTitle, s, n, c, list, sample, [&](std::int16_t& state, const auto& wait) {
        float cps = 0, time = 0;
        if (state <= 18)
            return PeakOpeningStep(kIntervalTitle, s, n, c, sample, state, wait, countLimit, w.LastCps[c], w.HiCps[c],
                                   w.LoCps[c], w.BackgroundCps[c]);
        switch (state) {
            case 19: {
                // Attempts start at 1 and rise after each counted point, so a maximum of 5 allows
                // five points and the sixth visit here gives up. A search that converges on its
                // fifth point still succeeds, because state 22 tests the step size before it
                // raises the count.
                if (p.PeakAttempts[c] > CurrentParameters.CurMaximumPeakAttempt[c]) return GiveUp(s, c, sample);
                float target = 0;
                // The first point lies one step above the stored peak. It is compared with the
                // count of state 10, already in LastCps, so the stored peak itself needs no second
                // count.
                if (p.PeakAttempts[c] == 1) {
                    w.LastPosition[c] = sample.OnPeak[c];
                    w.StepSize[c] = CurrentParameters.CurPeakingStartSize[c];
                    target = sample.OnPeak[c] + w.StepSize[c];
                    if (Flags.DebugMode)
                        IOWriteLog("Peak start/stop " + Name(c, sample) + ":" +
                                   PeakCenterNumberText(CurrentParameters.CurPeakingStartSize[c]) + " " +
                                   PeakCenterNumberText(CurrentParameters.CurPeakingStopSize[c]));
                } else {
                    // Measured from where the motor stands, so after a reversal the next point
                    // falls halfway back: from 116 with a step of 16, a drop makes the step -8 and
                    // the target 108.
                    target = Instrument.MotorPositions[s] + w.StepSize[c];
                }
                // A peak near the end of travel gives up its element, not the
                // whole peak center.
                if (!MiscMotorInBounds(s, target)) return GiveUp(s, c, sample);
                if (Flags.DebugMode)
                    IOWriteLog("Peaking:" + PeakCenterNumberText(p.PeakAttempts[c]) + " " + Name(c, sample) +
                               " position:" + MiscAutoFormat(target) + " stepsize:" + MiscAutoFormat(w.StepSize[c]));
                MoveTo(s, target);
                state = 20;
                break;
            }
            case 20:
                if (!PeakCenterMotorDone(s)) return wait(kMoveTimeOutMs);
                if (Settings.SpecBacklashFlag) RealTimeBacklash(s, Instrument.MotorPositions[s]);
                state = 21;
                break;
            case 21:
                PeakCenterStartCount(n, c, sample);
                state = 22;
                break;
            case 22: {
                if (!CountsDone(n, c, cps, time)) return wait(countLimit);
                const float here = Instrument.MotorPositions[s];
                // Stores the raw counts of the scaler, not the rate that the search compares.
                PeakAddNextPoint(c, static_cast<float>(Counting.ScalerCounts[n]), here);
                w.NewCps[c] = cps;
                p.PeakIntensities[c][2] = cps;
                p.PeakToBackgrounds[c][2] = cps / w.BackgroundCps[c];
                if (Flags.DebugMode)
                    IOWriteLog("Result:" + PeakCenterNumberText(p.PeakAttempts[c]) + " " + Name(c, sample) +
                               " oldcts:" + PeakCenterNumberText(w.LastCps[c]) + " newcts:" + PeakCenterNumberText(w.NewCps[c]));
                // Reverse and halve only on a drop beyond counting statistics.
                const double t = time;
                // The difference is tested in counts, not in rate, so longer counts resolve
                // smaller drops. From 1000 to 980 cps in 10 s the drop is 200 counts against a
                // limit of sqrt(980 * 10 / 2) = 70, and the search turns; from 1000 to 995 cps it
                // is 50 against about 70.5, and the search goes on in the same direction.
                if (w.NewCps[c] < w.LastCps[c] &&
                    std::fabs(static_cast<double>(w.NewCps[c]) - w.LastCps[c]) * t >
                        std::sqrt(std::max(0.0, w.NewCps[c] * t / 2)))
                    w.StepSize[c] = -w.StepSize[c] / 2;
                if (std::fabs(w.StepSize[c]) < CurrentParameters.CurPeakingStopSize[c]) {
                    p.PeakCenteredFlags[c] = true;
                    NextElement(s, c, sample);
                    // The peak is the point before the last drop, not the one just counted, and
                    // the results in slot 2 are replaced to match it. `c` is a copy, so these
                    // lines still write the finished element although NextElement has already
                    // moved the spectrometer on.
                    sample.OnPeak[c] = w.LastPosition[c];
                    p.PeakIntensities[c][2] = w.LastCps[c];
                    p.PeakToBackgrounds[c][2] = w.LastCps[c] / w.BackgroundCps[c];
                    IOWriteLog(PositionLine("Stop  pos, cps and P/B for ", s, c, sample, sample.OnPeak[c], w.LastCps[c],
                                            w.HiCps[c], w.LoCps[c], p.PeakToBackgrounds[c][2]));
                    return;
                }
                // Each point is compared with the one before it, not with the best so far, so both
                // values are replaced even when the intensity has just dropped.
                w.LastCps[c] = w.NewCps[c];
                w.LastPosition[c] = here;
                ++p.PeakAttempts[c];
                state = 19;
                break;
            }
            default: break;
        }
    });
}

// Fits a parabola c0 + c1 x + c2 x² through three points and returns its top. Positions 90, 100
// and 110 with intensities 600, 1000 and 800 give c1 = 10 and c2 = -3 about the middle, so the top
// is at 100 + 10 / 6 = 101.67. False means that `vertex` must not be used.
bool PeakParabolaVertex(const std::array<double, 3>& positions, const std::array<double, 3>& intensities,
                        double middle, double& vertex) {
    std::array<double, 3> x{};
    // The fit runs on offsets from the middle: the squares of large, nearly equal positions would
    // lose the small differences the curvature depends on. The middle is added back when the
    // vertex is formed.
    for (std::size_t i = 0; i < 3; ++i) x[i] = positions[i] - middle;
    std::array<double, 3> c{};
    if (!LeastSquares(2, 3, x, intensities, c)) return false;
    // A curve that opens upward or is flat has no maximum. Written as a negated test, so a NaN
    // coefficient is refused too.
    if (!(c[2] < 0)) return false;
    vertex = middle - c[1] / (2 * c[2]);
    if (Flags.DebugMode)
        IOWriteLog("Parabolic fit (relative to" + Str(middle) + ")" + Str(c[0]) + Str(c[1]) + Str(c[2]));
    return std::isfinite(vertex);
}

// Parabolic fit: count at a middle point and one start size to each side, shift the bracket until
// the middle is clearly the highest, then move to the top of the fitted parabola and count once
// more. The stop size plays no part here.
void AcquireDoPeakParabolic(std::int16_t s, std::int16_t n, std::int16_t c, const PeakStateNames& list,
                            SampleRecord& sample) {
    PeakCenterState& p = PeakCenter;
    ParabolicWorkState& w = ParabolicWork;
    const CurrentParameterArrays& cur = CurrentParameters;
    const std::int64_t countLimit = CountWaitLimitMs(sample.LastPeakCountTime[c]);
    PeakSearchStep(kParabolicTitle, s, n, c, list, sample, [&](std::int16_t& state, const auto& wait) {
        float cps = 0, time = 0;
        const auto backlashHere = [&] {
            if (Settings.SpecBacklashFlag) RealTimeBacklash(s, Instrument.MotorPositions[s]);
        };
        if (state <= 18)
            return PeakOpeningStep(kParabolicTitle, s, n, c, sample, state, wait, countLimit, w.OnCps[c], w.HiCps[c],
                                   w.LoCps[c], w.BackgroundCps[c]);
        switch (state) {
            case 21:
            case 25:
            case 29:
            case 33:
                PeakCenterStartCount(n, c, sample);
                ++state;
                break;
            case 19: {
                if (p.PeakAttempts[c] > cur.CurMaximumPeakAttempt[c]) return GiveUp(s, c, sample);
                // The first bracket is centred on the stored peak; later ones move half a step
                // toward the side that counted higher. With low 900, middle 1000 and high 980 cps
                // the middle moves up. Equal sides also move it up.
                if (p.PeakAttempts[c] == 1)
                    w.MiddlePosition[c] = sample.OnPeak[c];
                else if (w.LowCps[c] > w.HighCps[c])
                    w.MiddlePosition[c] -= 0.5f * cur.CurPeakingStartSize[c];
                else
                    w.MiddlePosition[c] += 0.5f * cur.CurPeakingStartSize[c];
                const float step = cur.CurPeakingStartSize[c];
                // A bracket reaching past the travel gives up the element.
                if (!MiscMotorInBounds(s, w.MiddlePosition[c] + step) || !MiscMotorInBounds(s, w.MiddlePosition[c] - step))
                    return GiveUp(s, c, sample);
                if (Flags.DebugMode)
                    IOWriteLog("Peaking:" + PeakCenterNumberText(p.PeakAttempts[c]) + " " + Name(c, sample) +
                               " position:" + PeakCenterNumberText(w.MiddlePosition[c]));
                MoveTo(s, w.MiddlePosition[c]);
                state = 20;
                break;
            }
            case 23:
                // High and low are measured from the middle target, not from the motor's reading,
                // so the bracket stays evenly spaced. State 19 has already checked both ends
                // against the travel.
                w.HighPosition[c] = w.MiddlePosition[c] + cur.CurPeakingStartSize[c];
                MoveTo(s, w.HighPosition[c]);
                state = 24;
                break;
            case 27:
                w.LowPosition[c] = w.MiddlePosition[c] - cur.CurPeakingStartSize[c];
                MoveTo(s, w.LowPosition[c]);
                state = 28;
                break;
            // Each of the four moves ends here: wait, take up the backlash, then go on to the
            // count state that follows. The wait states must therefore sit directly before their
            // count states.
            case 20:
            case 24:
            case 28:
            case 32:
                if (!PeakCenterMotorDone(s)) return wait(kMoveTimeOutMs);
                backlashHere();
                ++state;
                break;
            case 22:
                if (!CountsDone(n, c, cps, time)) return wait(countLimit);
                PeakAddNextPoint(c, static_cast<float>(Counting.ScalerCounts[n]), Instrument.MotorPositions[s]);
                w.MiddleCps[c] = cps;
                state = 23;
                break;
            case 26:
                if (!CountsDone(n, c, cps, time)) return wait(countLimit);
                PeakAddNextPoint(c, static_cast<float>(Counting.ScalerCounts[n]), Instrument.MotorPositions[s]);
                w.HighCps[c] = cps;
                state = 27;
                break;
            case 30: {
                if (!CountsDone(n, c, cps, time)) return wait(countLimit);
                PeakAddNextPoint(c, static_cast<float>(Counting.ScalerCounts[n]), Instrument.MotorPositions[s]);
                w.LowCps[c] = cps;
                if (Flags.DebugMode) {
                    const std::string head = "Result:" + PeakCenterNumberText(p.PeakAttempts[c]) + " " + Name(c, sample);
                    IOWriteLog(head + " pos1:" + PeakCenterNumberText(w.LowPosition[c]) +
                               " pos2:" + PeakCenterNumberText(w.MiddlePosition[c]) + " pos3:" + PeakCenterNumberText(w.HighPosition[c]));
                    IOWriteLog(head + " count1:" + PeakCenterNumberText(w.LowCps[c]) + " count2:" + PeakCenterNumberText(w.MiddleCps[c]) +
                               " count3:" + PeakCenterNumberText(w.HighCps[c]));
                }
                // Both sides must lie below the middle by at least the square root of its rate.
                // For 1000 cps that is about 31.6, so 950 and 960 pass, while 980 on one side
                // sends the bracket on to another attempt. The clamp keeps a negative rate out of
                // the root.
                const float need = std::sqrt(std::max(w.MiddleCps[c], 0.0f));
                if (w.MiddleCps[c] - w.HighCps[c] >= need && w.MiddleCps[c] - w.LowCps[c] >= need) {
                    state = 31;
                } else {
                    ++p.PeakAttempts[c];
                    state = 19;
                }
                break;
            }
            case 31: {
                double vertex = 0;
                // With an evenly spaced bracket and a middle above both sides, the top lies within
                // half a step of the middle, and so inside the range checked in state 19. A fit
                // without a maximum ends the whole peak center, unlike a failed bracket, which
                // costs one more attempt.
                if (!PeakParabolaVertex({w.LowPosition[c], w.MiddlePosition[c], w.HighPosition[c]},
                                        {w.LowCps[c], w.MiddleCps[c], w.HighCps[c]}, w.MiddlePosition[c], vertex))
                    Fail(kParabolicTitle, "The parabolic fit for " + Name(c, sample) + " on spectrometer " +
                                              PeakCenterNumberText(s) + " has no maximum");
                if (Flags.DebugMode) IOWriteLog("Centroid for " + sample.Symbol[c] + " " + Str(vertex));
                MoveTo(s, static_cast<float>(vertex));
                state = 32;
                break;
            }
            case 34:
                if (!CountsDone(n, c, cps, time)) return wait(countLimit);
                PeakAddNextPoint(c, static_cast<float>(Counting.ScalerCounts[n]), Instrument.MotorPositions[s]);
                w.FinalCps[c] = cps;
                p.PeakIntensities[c][2] = cps;
                p.PeakToBackgrounds[c][2] = cps / w.BackgroundCps[c];
                p.PeakCenteredFlags[c] = true;
                NextElement(s, c, sample);
                // Takes the position the motor reports after the final move, the one the last
                // count belongs to, rather than the calculated vertex.
                sample.OnPeak[c] = Instrument.MotorPositions[s];
                IOWriteLog(PositionLine("Stop  pos, cps and P/B for ", s, c, sample, sample.OnPeak[c], cps,
                                        w.HiCps[c], w.LoCps[c], p.PeakToBackgrounds[c][2]));
                break;
            default: break;
        }
    });
}

// ------------------------------------------------- the instrument's own search

namespace {

// Only this interface reports a centroid to move to; the others leave the
// spectrometer on the peak themselves.
bool CentroidInterface() { return Settings.InterfaceType == 4; }

// The instrument's search steps through its points counting at each; it may
// take up to one count time per point besides its moves.
std::int64_t SearchWaitLimitMs(float countTime) {
    // Sized for the longest search, kMaxPeakPoints counts, so that a slow but working search is
    // not taken for one that hangs.
    return kMoveTimeOutMs + CountWaitLimitMs(static_cast<float>(kMaxPeakPoints) * countTime);
}

// A finished search without a centroid gives up the element; true then.
bool NoCentroid(std::int16_t s, std::int16_t c, const SampleRecord& sample) {
    // On the other interfaces this is false whatever the stored position says, because they have
    // no centroid to judge by. On the centroid interface a position of zero or less means that
    // none was found.
    if (!CentroidInterface() || ROMPeakPositions[s] > 0) return false;
    IOWriteLog("No Centroid on Spectrometer " + PeakCenterNumberText(s) + " for " + Name(c, sample) + " " + sample.Crystal[c]);
    NextElement(s, c, sample);
    return true;
}

}  // namespace

// Replaces the element's points with those the instrument recorded during its own search. On an
// interface without a centroid it leaves the list as it is.
void PeakROMGetData(std::int16_t s, std::int16_t c) {
    RunTimeGuard("PeakROMGetData", [&] {
        if (!CentroidInterface()) return;
        std::vector<float> values, positions;
        RealTimeROMGetData(s, values, positions);
        PeakInitPeakCenterArray(c);
        // The shorter of the two lists counts, so that each value has its position. What exceeds
        // the list's capacity is dropped by PeakAddNextPoint.
        const std::size_t count = std::min(values.size(), positions.size());
        for (std::size_t i = 0; i < count; ++i) PeakAddNextPoint(c, values[i], positions[i]);
    });
}

// The instrument's own search: count the background and the stored peak, let the instrument search
// with the start size, and with a centroid interface move there and search again with the stop
// size, then take the final count. Attempts are not counted here; the wait limit alone bounds a
// search that does not end.
void AcquireDoPeakROM(std::int16_t s, std::int16_t n, std::int16_t c, const PeakStateNames& list,
                      SampleRecord& sample) {
    PeakCenterState& p = PeakCenter;
    RomWorkState& w = RomWork;
    const CurrentParameterArrays& cur = CurrentParameters;
    const std::int64_t countLimit = CountWaitLimitMs(sample.LastPeakCountTime[c]);
    const std::int64_t searchLimit = SearchWaitLimitMs(sample.LastPeakCountTime[c]);
    PeakSearchStep(kROMTitle, s, n, c, list, sample, [&](std::int16_t& state, const auto& wait) {
        float cps = 0, time = 0;
        bool done = false;
        switch (state) {
            case 7: MoveTo(s, sample.HiPeak[c]); state = 8; break;
            case 11: MoveTo(s, sample.LoPeak[c]); state = 12; break;
            case 15: MoveTo(s, sample.OnPeak[c]); state = 16; break;
            // Plain moves, without the backlash step the other two methods take, followed by the
            // state next in number.
            case 8:
            case 12:
            case 16:
            case 22:
            case 26:
                if (!PeakCenterMotorDone(s)) return wait(kMoveTimeOutMs);
                ++state;
                break;
            case 9:
            case 13:
            case 27:
                PeakCenterStartCount(n, c, sample);
                ++state;
                break;
            case 10:
                if (!CountsDone(n, c, cps, time, kROMTitle)) return wait(countLimit);
                w.HiCps[c] = cps;
                state = 11;
                break;
            case 14:
                if (!CountsDone(n, c, cps, time, kROMTitle)) return wait(countLimit);
                w.LoCps[c] = cps;
                state = 15;
                break;
            case 17:
                RecalbHoldElementPositions(s, sample, c);
                PeakCenterStartCount(n, c, sample);
                state = 18;
                break;
            case 18:
                if (!CountsDone(n, c, cps, time, kROMTitle)) return wait(countLimit);
                w.OnCps[c] = cps;
                w.BackgroundCps[c] = (w.HiCps[c] + w.LoCps[c]) / 2;
                if (w.BackgroundCps[c] == 0)
                    PeakCenterWarn(kROMTitle, "No background counts on spectrometer " + PeakCenterNumberText(s));
                p.PeakIntensities[c][1] = w.OnCps[c];
                p.PeakToBackgrounds[c][1] = w.OnCps[c] / w.BackgroundCps[c];
                if (WeakPeak(s, c, sample)) return NextElement(s, c, sample);
                IOWriteLog(PositionLine("Start pos, cps and P/B for ", s, c, sample, sample.OnPeak[c], w.OnCps[c],
                                        w.HiCps[c], w.LoCps[c], p.PeakToBackgrounds[c][1]));
                state = 19;
                break;
            case 19:
            case 23:
                // State 19 is the coarse search and 23 the fine one; they differ in the step size
                // alone. A spectrometer that was left on the peak by its instrument goes from 21
                // to 28 and does not reach the fine search.
                RealTimeROMStartPeak(s, state == 19 ? cur.CurPeakingStartSize[c] : cur.CurPeakingStopSize[c]);
                ++state;
                break;
            case 20:
            case 24:
                RealTimeROMWaitPeak(s, done);
                if (!done) return wait(searchLimit);
                // NextElement has set the state to 1 by then, so this must return at once; falling
                // through to the increment would start the next element in state 2 and skip its
                // first state.
                if (NoCentroid(s, c, sample)) return;
                ++state;
                break;
            case 21:
                if (!CentroidInterface()) {
                    // The instrument left the spectrometer on the peak: straight
                    // on to the final count.
                    PeakCenterStartCount(n, c, sample);
                    state = 28;
                    break;
                }
                [[fallthrough]];
            case 25:
                // Reached from state 21 by fallthrough and from 25 directly. The increment leads
                // to 22 or 26, each of which waits for its own move.
                MoveTo(s, ROMPeakPositions[s]);
                ++state;
                break;
            case 28:
                if (!CountsDone(n, c, cps, time, kROMTitle)) return wait(countLimit);
                w.FinalCps[c] = cps;
                p.PeakIntensities[c][2] = cps;
                p.PeakToBackgrounds[c][2] = cps / w.BackgroundCps[c];
                p.PeakCenteredFlags[c] = true;
                NextElement(s, c, sample);
                // Where the instrument moved the spectrometer itself, no move was ordered here, so
                // the position is asked for afresh before it is stored as the peak.
                RealTimeGetMotorPosition(s);
                sample.OnPeak[c] = Instrument.MotorPositions[s];
                IOWriteLog(PositionLine("Stop  pos, cps and P/B for ", s, c, sample, sample.OnPeak[c], cps,
                                        w.HiCps[c], w.LoCps[c], p.PeakToBackgrounds[c][2]));
                PeakROMGetData(s, c);
                break;
            default: break;
        }
    });
}

// Builds the log table, one row for each analysed channel that has a spectrometer. Elements that
// were not selected appear too, with whatever results are stored for them.
std::string PeakResultsTable(int method, const SampleRecord& sample) {
    const PeakCenterState& p = PeakCenter;
    const char* word = method == 1 ? "Parabolic" : method == 2 ? "ROM" : "Interval";
    std::string out = "\r\n" + std::string(word) + " Peak Center Results:\r\n";
    for (const char* h : {"Element", "Spectr", "Peaked", "OnPeak", "StartI", "StopI", "StartPB", "StopPB"})
        out += FormatText(h, FmtA8);
    out += "\r\n";
    for (int ci = 1; ci <= sample.AnalyzedChannelCount; ++ci) {
        const auto c = static_cast<std::int16_t>(ci);
        if (sample.Motor[c] <= 0) continue;
        out += FormatText(Name(c, sample), FmtA8);
        out += FormatText(StrNoBlank(static_cast<int>(sample.Motor[c])) + " " + sample.Crystal[c], FmtA8);
        out += FormatText(p.PeakCenteredFlags[c] ? "Yes  " : "No   ", FmtA8);
        out += MiscAutoFormat(sample.OnPeak[c]);
        out += Cps(p.PeakIntensities[c][1]) + Cps(p.PeakIntensities[c][2]);
        out += PeakCenterRatio(p.PeakToBackgrounds[c][1]) + PeakCenterRatio(p.PeakToBackgrounds[c][2]);
        out += "\r\n";
    }
    return out;
}

namespace {

// `v` shifted and brought back inside the motor's travel at the limit it
// crossed; `flag` set on a clamp.
float Shift(std::int16_t motor, float v, float delta, bool& flag) {
    // At a high limit of 200, a position of 195 shifted by 10 gives 205 and comes back as 200 with
    // the flag set. Out of bounds and not above the high limit means below the low one, so the
    // second limit needs no test. The flag is not cleared here, so one clamp of several calls is
    // enough to set it.
    const float moved = v + delta;
    if (MiscMotorInBounds(motor, moved)) return moved;
    flag = true;
    return moved > Tables.MotHiLimit[motor] ? Tables.MotHiLimit[motor] : Tables.MotLoLimit[motor];
}

}  // namespace

// Carries each selected element's new on-peak position into the current parameters and moves its
// off-peak positions by the same amount, so their distance from the peak is kept unless a limit
// intervenes. From a peak of 100 moved to 102, a high off-peak of 110 becomes 112.
void PeakShiftPositions(const SampleRecord& sample) {
    PeakCenterState& p = PeakCenter;
    CurrentParameterArrays& cur = CurrentParameters;
    for (int ci = 1; ci <= sample.AnalyzedChannelCount; ++ci) {
        const auto c = static_cast<std::int16_t>(ci);
        if (!PeakSelections.PeakSelectFlags[c] || sample.Motor[c] <= 0) continue;
        const std::int16_t m = sample.Motor[c];
        // Must be taken before the next line overwrites the old position; afterwards the
        // difference would be zero and nothing would shift. It can be negative.
        const float delta = sample.OnPeak[c] - cur.CurOnPeak[c];
        cur.CurOnPeak[c] = sample.OnPeak[c];
        cur.CurHiPeak[c] = Shift(m, sample.HiPeak[c], delta, p.PeakOffPeakLimitFlags[c]);
        cur.CurLoPeak[c] = Shift(m, sample.LoPeak[c], delta, p.PeakOffPeakLimitFlags[c]);
        // The scan ranges start from the current parameters, while the off-peak positions above
        // start from the sample. Without this option the ranges stay where they were, even when
        // the peak moves.
        if (Settings.UpdatePeakWaveScanPositions) {
            cur.CurPeakScanHiPeak[c] = Shift(m, cur.CurPeakScanHiPeak[c], delta, p.PeakScanLimitFlags[c]);
            cur.CurPeakScanLoPeak[c] = Shift(m, cur.CurPeakScanLoPeak[c], delta, p.PeakScanLimitFlags[c]);
            cur.CurWaveScanHiPeak[c] = Shift(m, cur.CurWaveScanHiPeak[c], delta, p.PeakWavescanLimitFlags[c]);
            cur.CurWaveScanLoPeak[c] = Shift(m, cur.CurWaveScanLoPeak[c], delta, p.PeakWavescanLimitFlags[c]);
        }
        p.PeakElementDescriptions[c] =
            Name(c, sample) + " on spectrometer " + StrNoBlank(static_cast<int>(m)) + " " + sample.Crystal[c];
    }
}

void PeakLogLimitWarnings() {
    PeakCenterState& p = PeakCenter;
    for (int c = 1; c <= MAXCHAN; ++c) {
        const std::string head = "Warning: " + p.PeakElementDescriptions[c];
        if (p.PeakOffPeakLimitFlags[c]) IOWriteLog(head + " off-peak position(s) was set to the spectrometer limit");
        if (p.PeakScanLimitFlags[c]) IOWriteLog(head + " peak scan position(s) was set to the spectrometer limit");
        if (p.PeakWavescanLimitFlags[c]) IOWriteLog(head + " wave scan position(s) was set to the spectrometer limit");
        // Cleared once logged, so a second call does not repeat the same warnings.
        p.PeakOffPeakLimitFlags[c] = p.PeakScanLimitFlags[c] = p.PeakWavescanLimitFlags[c] = false;
    }
}

void PeakLogNotCentered() {
    PeakCenterState& p = PeakCenter;
    for (int c = 1; c <= MAXCHAN; ++c) {
        // An element counts as failed when it was selected, is not centred and has a description,
        // which PeakShiftPositions gives it. It is deselected after the warning, so it is reported
        // once.
        if (!PeakSelections.PeakSelectFlags[c] || p.PeakCenteredFlags[c] || p.PeakElementDescriptions[c].empty()) continue;
        IOWriteLog("Warning: " + p.PeakElementDescriptions[c] + " could not be peak centered");
        PeakSelections.PeakSelectFlags[c] = false;
    }
}

namespace {

// Runs once, from the tick that finds no channel left. The results are logged before the save, so
// they are in the log even when the save is refused.
void FinishPeak(SampleRecord& sample) {
    PeakCenterState& p = PeakCenter;
    const int method = RunOptions.PeakCenterMethodFlag;
    IOWriteLog(PeakResultsTable(method, sample));
    DataCurrent(1, sample);
    try {
        // The centred positions become the program's with the save that
        // stores them: a refused save leaves the program's as the file
        // holds them.
        const SaveScope scope;
        SaveScopeHolds(sample);
        PeakShiftPositions(sample);
        GetPeakSave(sample);
    } catch (const Abort&) {
        // The peak center has ended either way.
        AcquireStop(AcquireStopMode::Peak);
        // The caller still learns of the refused save; the return to the peak and the beep below
        // are skipped.
        throw;
    }
    if (Flags.AutomateInProgress) {
        // Under automation a peak center may run on several standards in turn. Elements already
        // centred drop out of the selection, so the next start counts only those still open.
        for (int c = 1; c <= MAXCHAN; ++c)
            if (p.PeakCenteredFlags[c]) PeakSelections.PeakSelectFlags[c] = false;
        if (AutomationSetups.AutomatePeakPreScanFlag) RunOptions.PeakCenterPreScanFlag = true;
    }
    AcquireStop(AcquireStopMode::Peak);
    MoveReturntoPeak(sample);
    Operator().Beep();
}

}  // namespace

// One tick: each tunable spectrometer takes its channel at its present place in the order, and
// that channel's scaler, and advances its search by one step. The spectrometers work side by side,
// each at its own state and element.
void AcquireDoPeak(SampleRecord& sample) {
    PeakCenterState& p = PeakCenter;
    bool finished = true;
    RunTimeGuard("AcquireDoPeak", [&] {
        const int method = RunOptions.PeakCenterMethodFlag;
        const PeakStateNames& list = PeakStateList(method);
        std::string status;
        for (int si = 1; si <= PeakCenterTunable(); ++si) {
            const auto s = static_cast<std::int16_t>(si);
            const std::int16_t c = RealTimeGetChannelNumber(s, p.PeakSpecOrder[s], sample);
            if (c <= 0) continue;
            // Set as soon as one spectrometer still has a channel, even one that is skipped just
            // below. The finish therefore comes on a later tick, when each spectrometer has run
            // out of channels.
            finished = false;
            // A channel that is not counted is passed over, but it must still be reported as done,
            // as a finished one is, because the column's conditions are tracked by channel.
            if (!PeakChannelCounted(c, sample)) {
                ++p.PeakSpecOrder[s];
                ActivityChannelDone(c, sample);
                continue;
            }
            const std::int16_t n = RealTimeGetScalerNumber(c, sample);
            switch (method) {
                case 0: AcquireDoPeakInterval(s, n, c, list, sample); break;
                case 1: AcquireDoPeakParabolic(s, n, c, list, sample); break;
                case 2: AcquireDoPeakROM(s, n, c, list, sample); break;
                default:
                    Fail("AcquireDoPeak", "Peak center method " + PeakCenterNumberText(method) + " is not available");
            }
            status += Name(c, sample) + " " + std::string(StateName(StateNameList(list), p.PeakSpecState[s]));
            // The third method keeps no count of attempts, so the status shows it for the first
            // two alone.
            if (method == 0 || method == 1) status += " " + PeakCenterNumberText(p.PeakAttempts[c]);
            status += ", ";
        }
        if (finished) return;
        ActivityConditionsGuard("AcquireDoPeak", sample, "the peak center was stopped", &p.PeakSpecOrder);
        Operator().StatusAutoShow(status);
    });
    // Outside the guard and after the loop, since it stops the activity and so must not run while
    // spectrometers are still being stepped.
    if (finished) FinishPeak(sample);
}

namespace {

// The column for the peak center's pre-scan or search: only the channels it
// counts are waited for.
void PeakConditionsStart(SampleRecord& sample, bool preScan) {
    StartColumnConditions(sample, preScan ? StartCounts::PreScan : StartCounts::PeakCenter, PeakCenter.SampleRow);
}

// After the pre-scan: the operator picks the start positions, the search
// starts the column afresh with the channels still selected, and it times
// its waits from now.
void PeakHandOver(std::int16_t standard, SampleRecord& sample) {
    // Installed by AcquireStartPeak as the pre-scan's follow-up. The operator may take any length
    // of time to choose, so the state timers are set again afterwards; otherwise the first wait of
    // the search could count as overrun before it began.
    PeakSelectPeak(standard, sample);
    PeakConditionsStart(sample, false);
    const std::int64_t now = Clock().Milliseconds();
    for (int s = 1; s <= kMaxSpectrometers; ++s) PeakCenter.PeakSpecStateSinceMs[s] = now;
}

// The interfaces whose driver runs a peak search of its own.
bool OwnSearch() {
    const int t = Settings.InterfaceType;
    return Settings.ROMPeakingPresent && (t == 3 || t == 4 || t == 6 || t == 7);
}

}  // namespace

// Starts a peak center in two parts. The first checks the request and prepares the scratch record,
// and a refusal there leaves the run's samples as they were. The second touches the instrument and
// installs the tick steps, so a failure there has to stop the activity. The function returns once
// the ticks are installed, before the search has ended.
void AcquireStartPeak(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard) {
    PeakCenterState& p = PeakCenter;
    const bool automation = Flags.AutomateInProgress;
    // Under automation with sample, file or multiple setups as the basis, the
    // peak center works on the sample the setups make, not on the run's last
    // sample: that one may hold other elements altogether.
    const bool fromSetups = automation && RunOptions.AutomateNewSampleBasisFlag >= 2 && SetupsPending();
    if (!fromSetups && SampleIndex.NumberOfSamples <= 0)
        PeakCenterWarn(kPeakCenterStartTitle, "There are no samples in the run, please start a new sample");
    const int method = RunOptions.PeakCenterMethodFlag;
    if (method == 2 && !OwnSearch())
        PeakCenterWarn(kPeakCenterStartTitle,
                       "The ROM Based peak center needs an interface with its own peak search (ROMPeakingPresent); "
                       "please choose Interval Halving or Parabolic Fit");
    if (method < 0 || method > 2)
        PeakCenterWarn(kPeakCenterStartTitle, "Peak center method " + PeakCenterNumberText(method) +
                                                  " is not available; please choose Interval Halving or "
                                                  "Parabolic Fit");
    const bool preScan = RunOptions.PeakCenterPreScanFlag;

    // Carries the "nothing to peak" result out of the guarded lambda, whose own return would not
    // leave this function.
    bool nothing = false;
    // The last sample with the default standards assigned, for the run once
    // the start is not refused: a refused start leaves the run's samples as
    // they were.
    std::unique_ptr<SampleRecord> reassigned;
    const auto keep = [&] {
        if (reassigned) DataReplaceAddSample(1, SampleGetRowOfSample(*reassigned), *reassigned);
        if (fromSetups) NewKeepFileSetup();
    };
    // What a file setup wrote for a refused sample goes too; `keep` keeps it
    // for a start that goes on.
    struct UndoSetups {
        // Stays armed for the whole function and is not switched off after a good start. Once
        // `keep` has run there is nothing left to undo, so the destructor then has no effect; on
        // an exception before that it takes the setup's writes back.
        bool armed;
        ~UndoSetups() {
            if (armed) NewUndoFileSetup();
        }
    } undoSetups{fromSetups};
    RunTimeGuard(kPeakCenterStartTitle, [&] {
        if (fromSetups) {
            SampleFromPendingSetups(sample);
        } else {
            // The last unknown is preferred, then the last wavescan, then the last standard. An
            // earlier unknown is thus used even when a standard was made after it.
            const std::int16_t type = SampleIndex.NumberOfUnknowns > 0    ? 2
                                      : SampleIndex.NumberOfWavescans > 0 ? 3
                                                                          : 1;
            DataGetLastSample(type, sample);
        }
        if (automation && !fromSetups && Settings.PeakOnAssignedStandardsFlag) {
            GetElmLoadDefaultStds(sample, standard);
            // Copied before the default conditions below are applied, so the row written back by
            // `keep` gains the standard assignments but keeps the conditions it was acquired with.
            reassigned = std::make_unique<SampleRecord>(sample);
        }
        if (automation && RunOptions.AutomateNewSampleBasisFlag == 1) {
            sample.KiloVolts = Settings.DefaultKiloVolts;
            sample.TakeOffs = Settings.DefaultTakeOff;
            sample.BeamCurrents = Settings.DefaultBeamCurrent;
            sample.BeamSizes = Settings.DefaultBeamSize;
            sample.ColumnConditionMethods = Settings.ColumnConditionMethod;
            sample.ColumnConditionStrings = Settings.ColumnConditionString;
            // Comes after the sample's values are set, because it passes them on to the channels;
            // the other way round the channels would keep the old conditions.
            SampleConditionsToChannels(sample);
        }
        if (sample.AnalyzedChannelCount <= 0)
            PeakCenterWarn(kPeakCenterStartTitle, "No analyzed elements in last unknown sample to perform peak center");
        AcquireCheckSendable(sample, kPeakCenterStartTitle);
        bool any = false;
        // Looks at analysed channels alone, so a flag left set on a channel beyond them does not
        // count as a selection.
        for (int c = 1; c <= sample.AnalyzedChannelCount; ++c) any = any || PeakSelections.PeakSelectFlags[c];
        if (!any) {
            // Under automation an empty selection is an ordinary outcome, for instance when
            // earlier standards have centred all the elements, so it is logged and the start ends
            // quietly. Without automation it is refused with a message.
            if (automation) {
                IOWriteLog("WARNING: No elements to peak on sample " + AutomationSetups.AutomatePeakStandardName);
                keep();
                nothing = true;
                return;
            }
            PeakCenterWarn(
                kPeakCenterStartTitle,
                "There are no elements currently selected for peaking. First go to the Acquire! or Automate! "
                "window and click the Peaking button and select the elements to perform the peak center on.");
        }
        // The search counts on a scratch record: the working sample keeps its
        // type and lines for whatever writes it back later.
        p.Sample = sample;
        // The row comes from the original sample, and it is what the column start is given later.
        // The scratch record has its type changed below.
        p.SampleRow = SampleGetRowOfSample(sample);
        SampleRecord& work = p.Sample;
        DataCurrent(1, work);
        // No lines and type 3, a wavescan. The results go into this record's on-peak positions and
        // from there through FinishPeak into the save.
        work.DataRows = 0;
        work.Types = 3;
        CurrentUpdateSample(CurrentUpdateMode::Everything, work);
        {
            // Checked as the sample it peaks on, which the refusal names.
            SampleRecord checked = work;
            checked.Types = sample.Types;
            ActivityStartCheck(kPeakCenterStartTitle, checked, StartCounts::PeakCenter);
            // With a pre-scan two kinds of counting will run, and both are checked now, so the
            // search is not refused after the operator has already sat through the pre-scan.
            if (preScan) ActivityStartCheck(kPeakCenterStartTitle, checked, StartCounts::PreScan);
        }
        // The last refusal that leaves the run unchanged is behind, so the assignments and what
        // the setups wrote become permanent here. Placed earlier, a refused start would already
        // have changed the run.
        keep();
        for (int ci = 1; ci <= sample.AnalyzedChannelCount; ++ci) {
            const auto c = static_cast<std::int16_t>(ci);
            if (PeakSelections.PeakSelectFlags[c]) PeakInitPeakCenterArray(c);
            // Under automation the flags and results are kept, because they collect over the
            // standards peaked one after another. A start by the operator begins with none
            // centred, and the old results of selected elements are cleared.
            if (!automation) {
                p.PeakCenteredFlags[c] = false;
                if (PeakSelections.PeakSelectFlags[c]) {
                    p.PeakIntensities[c] = {};
                    p.PeakToBackgrounds[c] = {};
                }
            }
        }

        ResetSampleEngine();
        for (int s = 1; s <= kMaxSpectrometers; ++s) {
            // Order and state both count from 1: the first channel on the spectrometer, in its
            // first crystal state.
            p.PeakSpecOrder[s] = 1;
            p.PeakSpecState[s] = 1;
            p.PeakSpecStateSinceMs[s] = Clock().Milliseconds();
        }
        for (int c = 1; c <= MAXCHAN; ++c) {
            // Attempt 1 is what tells state 19 to begin at the stored peak. With 0 the interval
            // search would add a step left over from an earlier element.
            p.PeakAttempts[c] = 1;
            p.PeakOffPeakLimitFlags[c] = p.PeakScanLimitFlags[c] = p.PeakWavescanLimitFlags[c] = false;
        }
        // The search counts on a scratch record of another type: the sample
        // it peaks on decides what the simulated instrument gives it.
        if (Settings.InterfaceType == 0) AcquireLoadDemoCounts(analysis, work, standard, sample, p.SampleRow);
        XrayGetOffsets(0, work);
        // The pre-scan sweeps the peak-scan range of every selected element
        // on the same scratch record; its points stay in memory.
        if (preScan) WavescanResetEngine(kWavescanPurposePreScan, work, kPeakCenterStartTitle);
        if (!automation) {
            Operator().StatusAutoShow("");
            MiscDoEvents(1);
        }
    });
    if (nothing) return;

    // From here on the instrument may already be moving, so a failure must go through the
    // activity's stop and not just leave the function.
    try {
        RunTimeGuard(kPeakCenterStartTitle, [&] {
            PeakConditionsStart(p.Sample, preScan);
            RealTimeFaraday(2);
            MoveUpdateFaraday(BeamButtonWindow::Move);
            MoveUpdateFaraday(BeamButtonWindow::StageMap);
            // The tick works on PeakCenter.Sample, which outlives this call; the caller's sample
            // is not used by the ticks.
            SetTickStep(TickActivity::Peak, [](AcquireRecords&) { AcquireDoPeak(PeakCenter.Sample); });
            if (preScan) {
                // The hand-over is registered along with the pre-scan's tick step. With a pre-scan
                // both steps are installed, and the search step works on the same scratch record
                // once the operator has chosen.
                SetPeakSelectPeakProcedure(&PeakHandOver);
                SetTickStep(TickActivity::PeakPreScan, [](AcquireRecords&) { AcquireDoWavescan(PeakCenter.Sample); });
                WavescanWindow().Show();
            }
            // The pre-scan and the search have separate options for moving the stage, but share
            // one interval. It is multiplied by 1000 and rounded: 2.5 becomes 2500.
            if (preScan ? RunOptions.UseWavescanXIncrement : RunOptions.UsePeakingXIncrement)
                WavescanWindow().StartStageTimer(
                    static_cast<int>(std::lround(RunOptions.WavescanXIncrementInterval * 1000.0f)));
            // Set after the tick steps are installed and before the windows refresh, so that the
            // forms show the running state.
            Flags.PeakInProgress = true;
            TarvFormUpdateForm();
            AcquireUpdateForm();
            AutomateUpdateForm();
            MiscDoEvents(1);
            RealtimeProcessFlagsSet(2, 1);
        });
    } catch (const Abort&) {
        try {
            // A failure while stopping is swallowed on purpose: the `throw` after it passes on the
            // first failure, the one that explains why the start did not succeed.
            AcquireStop(AcquireStopMode::Peak);
        } catch (const Abort&) {
        }
        throw;
    }
}

}  // namespace tarvelin

// The acquisition window's button reaches this by name.
extern "C" const bool tarvelin_peak_center_installed =
    (tarvelin::RegisterWindow("AcquireStartPeak",
                              [] {
                                  // Without open records for the acquisition window the button
                                  // does nothing. The sample passed is the window's working
                                  // sample, which the start loads anew.
                                  if (auto* r = tarvelin::AcquireWindowRecords())
                                      tarvelin::AcquireStartPeak(r->Context.Analysis, r->WorkingSample,
                                                                 r->StandardSample);
                              }),
     true);
