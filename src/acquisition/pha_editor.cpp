/*
 * Runs the PHA editor: a grid of every analysed channel's detector settings, a properties dialog
 * for one channel or the selected ones, and a scan of count rate against baseline level.
 * GetPHALoad copies the program's current parameters into PHAEditor.Current, and the dialog's OK
 * changes that copy and sends the values to the instrument. Only GetPHASave carries the copy into
 * CurrentParameters, the database and the scaler defaults. The dialog functions work on
 * PHAEditor.Channel, so it must be set before they run. The scan borrows the channel's scaler and
 * puts its settings back afterwards.
 */
#include "acquisition/pha_editor.h"

#include <cmath>
#include <memory>

#include "acquisition/acquire_sample.h"
#include "acquisition/start_check.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/column_conditions.h"
#include "acquisition/crystal_positions.h"
#include "acquisition/moves.h"
#include "analysis/element_editor.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "database/current_parameters.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"
#include "instrument/realtime_contract.h"
#include "setup/new_sample.h"

namespace tarvelin {
namespace {

// The dead time is stored in seconds and shown in microseconds.
constexpr float kPhaMicroseconds = 1000000.0f;

// Installed during static initialisation by the windows library.
PHAPlotHook& PlotHook() {
    // A static inside the function is built on first use, so a hook can be installed during static
    // initialisation whatever the order in which the source files are initialised.
    static PHAPlotHook hook;
    return hook;
}

void PhaRefresh() {
    if (PHAEditor.Refresh) PHAEditor.Refresh();
}

std::int16_t PhaEditorScaler(int chan) {
    return RealTimeGetScalerNumber(static_cast<std::int16_t>(chan), PHAEditor.Sample);
}

std::string Trimmed(const std::string& s) { return Trim(s); }

// The three instrument buttons as the dialog's load sets them.
void RestoreButtons() {
    SetPHAForm& f = PHAEditor.Form;
    f.CommandSetPHA = f.CommandGraphPHA = Settings.PHAHardwarePresent;
    f.CommandGetPHA = !Settings.WriteOnlyPHAHardware;
}

// Used while a move or scan holds the instrument, and for a dialog that edits several elements,
// where these buttons would have no single channel to act on.
void DisableButtons() {
    SetPHAForm& f = PHAEditor.Form;
    f.CommandSetPHA = f.CommandGetPHA = f.CommandGraphPHA = false;
}

// Runs a step of a restore: its failure has shown its own box and must not
// keep the later steps from running.
template <class F>
void Attempt(F&& step) {
    try {
        step();
    } catch (const Abort&) {
    }
}

std::vector<std::string> PhaEditorNames(const Array1<Array1<std::string, MAXDETECTOR>, MAXSPEC>& lists, int scaler,
                                        int count) {
    std::vector<std::string> names;
    // A channel without a scaler in range gets an empty list, and a count above MAXDETECTOR is cut
    // to the table's size.
    if (scaler < 1 || scaler > MAXSPEC) return names;
    for (int i = 1; i <= std::min(count, MAXDETECTOR); ++i) names.push_back(lists[scaler][i]);
    return names;
}

}  // namespace

PHAPlotHook SetPHAPlotHook(PHAPlotHook hook) {
    // The former hook is handed back, so a caller can put it in place again later.
    PHAPlotHook old = std::move(PlotHook());
    PlotHook() = std::move(hook);
    return old;
}

void GetPHALoad(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& sample2) {
    PHAEditorState& e = PHAEditor;
    InitSample(e.Sample);
    if (SampleIndex.NumberOfSamples > 0) DataGetMDBSample(SampleIndex.NumberOfSamples, e.Sample);
    if (e.Sample.AnalyzedChannelCount <= 0) Fail("GetPHALoad", "No analyzed elements in current sample");
    if (Settings.InterfaceType == 0) {
        AcquireLoadDemoCounts(analysis, sample, sample2, sample, SampleGetRowOfSample(sample));
        e.Sample = sample;
    }
    DataCurrent(1, e.Sample);
    // The dialogs edit this copy. Leaving the editor without a save therefore leaves
    // CurrentParameters alone, though values already sent stay in the instrument.
    e.Current = CurrentParameters;
    const int count = e.Sample.AnalyzedChannelCount;
    // Row 0 holds the headers, so a row's index is its channel number: five channels make six
    // rows. Selected has the same layout, with its slot 0 unused.
    e.Grid.assign(static_cast<std::size_t>(count) + 1, {});
    e.Grid[0] = {"Channel", "Element", "Spectro",  "Crystal",   "Baseline",  "Window",   "Inte/Diff",
                 "Gain",    "Bias",    "Deadtime", "Slit Size", "Slit Pos.", "Det. Mode"};
    e.Selected.assign(static_cast<std::size_t>(count) + 1, false);
    for (int i = 1; i <= count; ++i) {
        auto& row = e.Grid[static_cast<std::size_t>(i)];
        row[0] = std::to_string(i);
        row[1] = e.Sample.Symbol[i] + " " + e.Sample.Xray[i];
        row[2] = std::to_string(e.Sample.Motor[i]);
        row[3] = e.Sample.Crystal[i];
        // Fills columns 4 to 12 from e.Current, which is why the copy is made before this loop.
        GetPHAUpdate(i);
    }
}

void GetPHAUpdate(int row) {
    PHAEditorState& e = PHAEditor;
    // Row 0 is the header row and is never overwritten; a row beyond the grid is passed over as
    // well.
    if (row < 1 || static_cast<std::size_t>(row) >= e.Grid.size()) return;
    const CurrentParameterArrays& c = PHAEditor.Current;
    auto& r = e.Grid[static_cast<std::size_t>(row)];
    RunTimeGuard("GetPHAUpdate", [&] {
        r[4] = FormatNumber(c.CurBaseline[row], Fmt8d2);
        r[5] = FormatNumber(c.CurWindow[row], Fmt8d2);
        r[6] = c.CurInteDiffMode[row] != 0 ? "DIFF" : "INTE";
        r[7] = FormatNumber(c.CurGain[row], Fmt8d2);
        r[8] = FormatNumber(c.CurBias[row], Fmt8d0);
        // Seconds to microseconds: a stored 0.0000015 is shown as 1.50.
        r[9] = FormatNumber(c.CurDeadTime[row] * 1000000.0f, Fmt8d2);
        r[10] = Trimmed(c.CurDetectorSlitSize[row]);
        r[11] = Trimmed(c.CurDetectorSlitPosition[row]);
        r[12] = Trimmed(c.CurDetectorMode[row]);
    });
}

bool GetPHASetPHALoadElement(int row) {
    PHAEditorState& e = PHAEditor;
    e.Channel = row;
    if (row <= 0 || row > e.Sample.AnalyzedChannelCount) return false;
    const CurrentParameterArrays& c = PHAEditor.Current;
    // Read from the editor's copy and not from the sample, so a dialog opened again shows what its
    // last OK stored. The values are given by position and must follow the order of the fields in
    // PHAValues.
    GetPHASetPHALoad({c.CurBaseline[row], c.CurWindow[row], c.CurGain[row], c.CurBias[row], c.CurInteDiffMode[row],
                      c.CurDeadTime[row], c.CurDetectorSlitSize[row], c.CurDetectorSlitPosition[row],
                      c.CurDetectorMode[row]});
    return true;
}

void GetPHASetPHALoad(const PHAValues& v) {
    PHAEditorState& e = PHAEditor;
    const int chan = e.Channel;
    const SampleRecord& s = e.Sample;
    SetPHAForm& f = e.Form;
    // The whole form is reset below so that nothing of the previous channel stays in it; this one
    // option is the operator's and is carried over.
    const bool keepNoMove = f.CheckNoMoveOnPeak;
    f = {};
    f.CheckNoMoveOnPeak = keepNoMove;
    f.PHAFrameCaption = e.CheckUpdateSelectedElements ? "Enter PHA Properties For Selected Elements"
                                                      : "Enter PHA Properties For: " + s.Symbol[chan] + " " + s.Xray[chan];
    f.DetectorFrameCaption = "Enter Detector Parameters For";
    RunTimeGuard("GetPHASetPHALoad", [&] {
        f.TextBaseline = ShownBoxNumber(v.Baseline, Fmt8d2);
        f.TextWindow = ShownBoxNumber(v.Window, Fmt8d2);
        f.TextGain = ShownBoxNumber(v.Gain, Fmt8d2);
        f.TextBias = ShownBoxNumber(v.Bias, Fmt8d0);
        // The box keeps the full product next to its rounded text. A dead time of 0.000001234567
        // shows as 1.23, yet the box still holds 1.234567.
        f.TextDeadTime = ShownNumber::Of(static_cast<double>(v.DeadTime) * kPhaMicroseconds,
                                         BoxNumber(v.DeadTime * kPhaMicroseconds, Fmt8d2));
    });
    f.CheckInteDiffMode = v.InteDiffMode != 0;
    const int scaler = PhaEditorScaler(chan);
    // The scaler is tested before it indexes the count table; without one the count is 0 and the
    // list stays empty.
    f.SlitSizes = PhaEditorNames(Tables.SlitSizeStrings, scaler, scaler >= 1 ? Tables.NumberOfSlitSizes[scaler] : 0);
    f.SlitPositions =
        PhaEditorNames(Tables.SlitPositionStrings, scaler, scaler >= 1 ? Tables.NumberOfSlitPositions[scaler] : 0);
    f.DetectorModes =
        PhaEditorNames(Tables.DetectorModeStrings, scaler, scaler >= 1 ? Tables.NumberOfDetectorModes[scaler] : 0);
    f.ComboSlitSize = v.DetectorSlitSize;
    f.ComboSlitPosition = v.DetectorSlitPosition;
    f.ComboDetectorMode = v.DetectorMode;
    RestoreButtons();
    f.TextCountTimeEnabled = f.TextIntervalsEnabled = Settings.PHAHardwarePresent;
    f.TextCountTime = ShownNumber::Of(Settings.PHACountTime, Str(Settings.PHACountTime));
    f.TextIntervals = Str(static_cast<int>(Settings.PHAIntervals));
    // Comes after RestoreButtons, which would otherwise switch the three instrument buttons on
    // again.
    if (e.CheckUpdateSelectedElements) {
        DisableButtons();
        f.CommandMoveOnPeak = false;
    }
    // Motor 0 marks a channel that is on no tunable spectrometer, so there is nothing to move.
    if (s.Motor[chan] == 0) f.CommandMoveOnPeak = false;
    f.ComboSlitSizeEnabled = Settings.DetectorSlitSizePresent;
    f.ComboSlitPositionEnabled = Settings.DetectorSlitPositionPresent;
    f.ComboDetectorModeEnabled = Settings.DetectorModePresent;
}

std::string GetPHASetPHARow() {
    const int chan = PHAEditor.Channel;
    const SampleRecord& sample = PHAEditor.Sample;
    // A channel outside the sample gives an empty name, and the refusals then name the box alone.
    if (chan < 1 || chan > MAXCHAN || chan > sample.ChannelCount) return {};
    return Trim(sample.Symbol[chan] + " " + sample.Xray[chan]);
}

// Reads the dialog into a result without storing or sending anything. The first box that fails
// leaves by exception, so a caller that gets a result can use all of it.
PHADialogValues GetPHASetPHASaveElement() {
    constexpr std::string_view title = "GetPHASetPHASaveElement";
    const SetPHAForm& f = PHAEditor.Form;
    PHADialogValues out;
    PHAValues& v = out.Values;
    // Each box is read whole and refused, naming it and its range, unless
    // it holds a number within that range.
    // The ranges the instrument is sent them in, which every other editor of
    // these settings shares.
    // A setting of the channel names the element of its grid row; the
    // count time and intervals of the distribution belong to no row.
    const std::string row = GetPHASetPHARow();
    const std::string whose = row.empty() ? row : row + " ";
    const auto refusal = [](const QuantityRange& q, const std::string& caption, const ShownNumber& text) {
        return "Invalid " + caption + " (" + Trim(text.Text()) + " must be " + q.RangeText() + ")";
    };
    const auto typed = [&](std::string_view boxTitle, const QuantityRange& q, const std::string& caption,
                           const ShownNumber& text) {
        return CheckedShownSingle(boxTitle, q.Box(caption), text, refusal(q, caption, text));
    };
    using namespace quantity;
    v.Baseline = typed(title, kPHABaseline, whose + "PHA baseline", f.TextBaseline);
    v.Window = typed(title, kPHAWindow, whose + "PHA window", f.TextWindow);
    // Differential mode is stored as -1 and integral as 0; readers test for nonzero.
    v.InteDiffMode = f.CheckInteDiffMode ? std::int16_t{-1} : std::int16_t{0};
    v.Gain = typed(title, kPHAGain, whose + "PHA gain", f.TextGain);
    v.Bias = typed(title, kPHABias, whose + "PHA bias", f.TextBias);
    const std::string deadTime = whose + "Deadtime";
    // The text is in microseconds and the result in seconds, so 1.5 becomes 0.0000015. The scale
    // must be the one the load multiplied by.
    v.DeadTime = CheckedShownScaledSingle(title, kDeadTime.Box(deadTime), f.TextDeadTime, kPhaMicroseconds,
                                          refusal(kDeadTime, deadTime, f.TextDeadTime));
    // Each interval is one count of the interface: within what it counts.
    out.CountTime = typed("GetPHASetPHASave", WithinCountLimits(kPHACountTime), "PHA count time", f.TextCountTime);
    const double intervals =
        CheckedShownNumber("GetPHASetPHASave", kPHAIntervals.Box("PHA intervals"), f.TextIntervals,
                           refusal(kPHAIntervals, "PHA intervals", f.TextIntervals));
    // Narrowed to 16 bits only after the range check. In the default rounding mode nearbyint takes
    // a half to the even number, 20.5 to 20 and 21.5 to 22.
    out.Intervals = static_cast<std::int16_t>(std::nearbyint(intervals));
    const std::int16_t scaler = PhaEditorScaler(PHAEditor.Channel);
    // Hardware that is not present has its box disabled, so its text passes through without a
    // lookup. Otherwise the name must be in the scaler's list, and the table's own spelling is
    // what gets stored.
    const auto pick = [&](bool present, const std::string& text, auto index,
                          const Array1<Array1<std::string, MAXDETECTOR>, MAXSPEC>& lists, const std::string& caption) {
        if (!present) return Trim(text);
        const std::int16_t i = index(scaler, Trim(text));
        if (i <= 0)
            Fail(title, caption + " " + Trim(text) + " is not valid for this spectrometer, try a different " +
                            LCase(caption));
        return lists[scaler][i];
    };
    v.DetectorSlitSize = pick(Settings.DetectorSlitSizePresent, f.ComboSlitSize, MiscGetSlitSizeIndex,
                              Tables.SlitSizeStrings,
                              "Slit size");
    v.DetectorSlitPosition = pick(Settings.DetectorSlitPositionPresent, f.ComboSlitPosition, MiscGetSlitPositionIndex,
                                  Tables.SlitPositionStrings,
                                  "Slit position");
    v.DetectorMode = pick(Settings.DetectorModePresent, f.ComboDetectorMode, MiscGetDetectorModeIndex,
                          Tables.DetectorModeStrings,
                          "Detector mode");
    return out;
}

namespace {

// The scaler is looked up from the channel here, so callers pass a channel number and never a
// scaler number.
void PhaEditorSendPHA(int chan, const PHAValues& v) {
    const std::int16_t scaler = PhaEditorScaler(chan);
    RealTimeSetPHAParameters(scaler, v.Baseline, v.Window, v.Gain, v.Bias, v.InteDiffMode, v.DeadTime);
    RealTimeSetDetector(scaler, v.DetectorSlitSize, v.DetectorSlitPosition, v.DetectorMode);
}

// The braces fill PHAValues by position: a field added or moved there has to be changed here, in
// StoreCurrent and in the dialog's load together.
PHAValues ValuesOf(const CurrentParameterArrays& c, int chan) {
    return {c.CurBaseline[chan], c.CurWindow[chan], c.CurGain[chan], c.CurBias[chan], c.CurInteDiffMode[chan],
            c.CurDeadTime[chan], c.CurDetectorSlitSize[chan], c.CurDetectorSlitPosition[chan], c.CurDetectorMode[chan]};
}

void StoreCurrent(CurrentParameterArrays& c, int chan, const PHAValues& v) {
    c.CurBaseline[chan] = v.Baseline;
    c.CurWindow[chan] = v.Window;
    c.CurGain[chan] = v.Gain;
    c.CurBias[chan] = v.Bias;
    c.CurInteDiffMode[chan] = v.InteDiffMode;
    c.CurDeadTime[chan] = v.DeadTime;
    c.CurDetectorSlitSize[chan] = v.DetectorSlitSize;
    c.CurDetectorSlitPosition[chan] = v.DetectorSlitPosition;
    c.CurDetectorMode[chan] = v.DetectorMode;
}

// Count time and intervals are single values for all channels, so they go into Settings and not
// into the per-channel arrays.
void StoreRunWide(const PHADialogValues& d) {
    Settings.PHACountTime = d.CountTime;
    Settings.PHAIntervals = d.Intervals;
}

}  // namespace

// Checking comes first, so a refused box changes nothing. The send comes before the store: if the
// instrument refuses, the editor's copy keeps its former values, while the count time and
// intervals are already taken over.
void GetPHASetPHASave() {
    const PHADialogValues d = GetPHASetPHASaveElement();
    StoreRunWide(d);
    PhaEditorSendPHA(PHAEditor.Channel, d.Values);
    StoreCurrent(PHAEditor.Current, PHAEditor.Channel, d.Values);
}

void GetPHASetPHASaveAll() {
    PHAEditorState& e = PHAEditor;
    std::vector<int> rows;
    if (e.CheckUpdateSelectedElements) {
        for (int r = 1; r <= e.Sample.AnalyzedChannelCount; ++r)
            if (static_cast<std::size_t>(r) < e.Selected.size() && e.Selected[static_cast<std::size_t>(r)])
                rows.push_back(r);
    } else {
        rows.push_back(e.Channel);
    }
    // Every row is checked (its slit and mode names against its own
    // scaler) before any row is sent or stored.
    const int clicked = e.Channel;
    // Filled in step with rows, so checked[k] holds the values for channel rows[k]. The dialog's
    // numbers are the same for each row; the scaler, the slit and mode lists and the name in a
    // refusal differ.
    std::vector<PHADialogValues> checked;
    try {
        for (int r : rows) {
            // GetPHASetPHASaveElement finds its scaler and element name through e.Channel, so the
            // channel is switched for each row and set back when one is refused.
            e.Channel = r;
            checked.push_back(GetPHASetPHASaveElement());
        }
    } catch (const Abort&) {
        e.Channel = clicked;
        throw;
    }
    // Rows are finished one at a time. If the send for the third row fails, the first two are
    // already sent, stored and shown in the grid, and the later ones are untouched.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        e.Channel = rows[k];
        StoreRunWide(checked[k]);
        PhaEditorSendPHA(rows[k], checked[k].Values);
        StoreCurrent(e.Current, rows[k], checked[k].Values);
        GetPHAUpdate(rows[k]);
    }
}

// Tries the typed values on the instrument without storing them in the editor's copy; only the
// count time and intervals are kept.
void GetPHASetPHASetPHA() {
    const PHADialogValues d = GetPHASetPHASaveElement();
    StoreRunWide(d);
    PhaEditorSendPHA(PHAEditor.Channel, d.Values);
}

void GetPHASetPHAGetPHA() {
    PHAEditorState& e = PHAEditor;
    const int chan = e.Channel;
    const SampleRecord& s = e.Sample;
    // The sample's settings are the starting values of the structure that RealTimeGetPHA is given
    // to fill.
    PHASettings pha{s.BaseLine[chan], s.Window[chan], s.Gain[chan], s.Bias[chan], s.InteDiffMode[chan],
                    s.DeadTime[chan]};
    RealTimeGetPHA(PhaEditorScaler(chan), pha);
    // Reloading replaces whatever was typed in the boxes, with the slit and mode names taken from
    // the sample. Nothing reaches the editor's copy until the operator chooses OK.
    GetPHASetPHALoad({pha.baseline, pha.window, pha.gain, pha.bias, pha.mode, pha.deadTime, s.DetectorSlitSize[chan],
                      s.DetectorSlitPosition[chan], s.DetectorMode[chan]});
}

void GetPHAMoveOnPeak() {
    constexpr std::string_view title = "GetPHAMoveOnPeak";
    PHAEditorState& e = PHAEditor;
    const int chan = e.Channel;
    const SampleRecord& s = e.Sample;
    const std::int16_t motor = s.Motor[chan];
    MoveLoadCurrent();
    MoveLoadMotor(motor, s.OnPeak[chan]);
    MoveLoadCrystal(motor, s.Crystal[chan]);
    MoveStartMove(true);
    {
        Hourglass busy;
        // A destructor restores the buttons, so a move that fails or is stopped does not leave
        // them disabled. With several elements being edited they stay off, as the dialog's load
        // set them.
        struct Buttons {
            ~Buttons() {
                if (!PHAEditor.CheckUpdateSelectedElements) RestoreButtons();
                PhaRefresh();
            }
        } buttons;
        DisableButtons();
        PhaRefresh();
        MoveWaitForMove(title, "The move of " + Tables.MotorLabels[motor]);
    }
    // Reached only when the wait has returned normally, so a failed move records no position.
    RecalbUpdateElementXrayPositions(motor, s.Symbol[chan], s.Xray[chan], s.Crystal[chan]);
    RecalbAppendSampleToELMFile(s);
}

// Splits the range into windows of equal width. Type 1 takes the window as an upper level:
// baseline 1, window 5 and 4 intervals give levels 1 to 4 with settings 2 to 5. Other types take
// it as a width: baseline 1, window 4 and 4 intervals give the same levels, each with setting 1.
std::vector<PHAScanStep> PHADistributionSteps(float baseline, float window, int hardwareType, int intervals) {
    std::vector<PHAScanStep> steps;
    if (intervals <= 0) return steps;
    const double start = baseline;
    const double end = hardwareType == 1 ? window : static_cast<double>(baseline) + window;
    const double step = (end - start) / intervals;
    // The last window ends on `end` up to the rounding of the step.
    const double tolerance = std::fabs(step) * 1e-4;
    for (int i = 1; i <= intervals; ++i) {
        // Each level is worked out from the start rather than added to the last one, so rounding
        // does not build up over many intervals.
        const double level = start + (i - 1) * step;
        const double setting = hardwareType == 1 ? level + step : step;
        // For type 1 with a window below the baseline the steps run downwards: baseline 5, window
        // 1 and 4 intervals give a first setting of 4, above the end of 1, so the list comes back
        // empty.
        if (setting > end + tolerance) break;
        steps.push_back({static_cast<float>(level), static_cast<float>(setting)});
    }
    return steps;
}

// Counts at each level in turn and returns the rates. The start check and the channel's conditions
// come before the try block, so a refusal there has no scan to undo. Once the scan is under way,
// every way out passes through restore.
PHADistribution GetPHAGetPHADistribution() {
    constexpr std::string_view title = "GetPHAGetPHADistribution";
    PHAEditorState& e = PHAEditor;
    const int chan = e.Channel;
    SampleRecord& s = e.Sample;
    const CurrentParameterArrays& c = PHAEditor.Current;
    const int n = Settings.PHAIntervals;
    const float t = Settings.PHACountTime;
    const std::int16_t scaler = PhaEditorScaler(chan);
    ActivityStartCheck(title, s, StartCounts::PHADistribution, static_cast<std::int16_t>(chan));
    // A channel of a combined-conditions sample is scanned at its own.
    ActivityChannelConditionsSend(static_cast<std::int16_t>(chan), s);

    PHADistribution d;
    bool restored = false;
    // Puts the instrument back as it was found, on every way out.
    const auto restore = [&] {
        // A stop ends the scan, not the restore: the waits inside it would
        // end at once on the raised flag.
        const bool stopped = Flags.AbortFlag;
        // Lowered so that the steps below can wait as usual; the destructor of Raise puts it up
        // again if it was set before or was raised meanwhile.
        Flags.AbortFlag = false;
        struct Raise {
            bool stopped;
            ~Raise() { Flags.AbortFlag = Flags.AbortFlag || stopped; }
        } raise{stopped};
        if (!e.CheckUpdateSelectedElements) RestoreButtons();
        PhaRefresh();
        Attempt([] { RealTimeStopAllCounters(); });
        Attempt([] { RealTimeFaraday(1); });
        Attempt([] { MoveUpdateFaraday(BeamButtonWindow::Move); });
        Attempt([] { MoveUpdateFaraday(BeamButtonWindow::StageMap); });
        try {
            RealTimeSetPHAParameters(scaler, c.CurBaseline[chan], c.CurWindow[chan], c.CurGain[chan], c.CurBias[chan],
                                     c.CurInteDiffMode[chan], c.CurDeadTime[chan]);
            // Set only when the channel's own PHA values are back. Each step before it runs
            // through Attempt, so a failed counter stop or Faraday step does not prevent this one.
            restored = true;
        } catch (const Abort&) {
        }
    };
    // The hourglass and the status window live inside this block and are gone before restore runs,
    // on the normal way out and after an exception alike.
    try {
        Hourglass busy;
        RealTimeFaraday(2);
        MoveUpdateFaraday(BeamButtonWindow::Move);
        MoveUpdateFaraday(BeamButtonWindow::StageMap);
        DisableButtons();
        PhaRefresh();
        const float baseline = c.CurBaseline[chan], window = c.CurWindow[chan];
        const double end = Settings.PHAHardwareType == 1 ? window : static_cast<double>(baseline) + window;
        RealTimeTrace("");
        RealTimeTrace("Total range: " + Str(end - baseline) + ", differential: " + Str((end - baseline) / n) +
                      ", npts: " + Str(n));
        // Each level counts for the PHA count time, the whole scan often half
        // a minute: the operator sees how far it is, and may cancel it.
        StatusFormShown shown(ProgressWindow::Status);
        const std::vector<PHAScanStep> steps = PHADistributionSteps(baseline, window, Settings.PHAHardwareType, n);
        const std::string element = Trim(s.Symbol[chan] + " " + s.Xray[chan]);
        int level = 0;
        for (const PHAScanStep& step : steps) {
            StatusFormStep(ProgressWindow::Status, "PHA distribution of " + element + ": level " + StrNoBlank(++level) +
                                                       " of " + StrNoBlank(static_cast<int>(steps.size())) +
                                                       " (baseline " + StrPlain(step.Level) + " V)");
            RealTimeTrace("Baseline: " + Str(step.Level) + ", window: " + Str(step.Window));
            // The scan always counts in differential mode, -1, whatever the channel's own mode is;
            // restore sends that mode back. Gain, bias and dead time stay the channel's.
            RealTimeSetPHAParameters(scaler, step.Level, step.Window, c.CurGain[chan], c.CurBias[chan], -1,
                                     c.CurDeadTime[chan]);
            RealTimeStartCounts(scaler, t, ProgramData.DefaultMaxCount, static_cast<std::int16_t>(chan), s);
            WaitUntil(
                title, "The count at PHA level" + Str(step.Level), CountWaitLimitMs(t),
                [&] {
                    bool done = false;
                    RealTimeGetCounts(scaler, static_cast<std::int16_t>(chan), done);
                    return done;
                },
                [] {
                    MiscDelay(Settings.RealTimeInterval, Clock().Now());
                    // A cancel leaves as Abort through the handler below, so the instrument is
                    // restored and the levels counted so far are dropped.
                    if (StatusFormCancelled(ProgressWindow::Status)) throw Abort{};
                });
            const double time = Counting.ScalerCountTimes[scaler];
            // Rates make levels comparable when their actual times differ: 5000 counts in 2
            // seconds give 2500.
            const double rate = time > 0 ? Counting.ScalerCounts[scaler] / time : 0.0;
            // Written as a negated comparison so that a time that is not a number is refused along
            // with zero and negative ones.
            if (!(time > 0) || !std::isfinite(rate))
                Fail(title, "The count at PHA level" + Str(step.Level) + " has no count time: no count rate");
            d.Levels.push_back(step.Level);
            d.Rates.push_back(static_cast<float>(rate));
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // A complete scan is still given up when the settings could not be put back; the failed step
    // has already been reported, so Abort is raised without another message.
    if (!restored) throw Abort{};
    GetPHAPlotPHADistribution(d, chan, s);
    return d;
}

PHAPlotData GetPHAPlotData(const PHADistribution& d, int chan, const SampleRecord& sample) {
    const CurrentParameterArrays& c = PHAEditor.Current;
    PHAPlotData p;
    p.YTitle = sample.Symbol[chan] + " Counts";
    // Str puts a blank before a number that is not negative, so a gain of 16 reads " Gain 16"
    // without one in the text.
    p.GraphTitle = sample.Crystal[chan] + " Gain" + Str(c.CurGain[chan]) + " Bias" + Str(c.CurBias[chan]);
    p.X = d.Levels;
    p.Y = d.Rates;
    return p;
}

void GetPHAPlotPHADistribution(const PHADistribution& d, int chan, const SampleRecord& sample) {
    const PHAPlotData p = GetPHAPlotData(d, chan, sample);
    // Without a hook the distribution is still returned to the caller, just not drawn.
    if (PlotHook()) PlotHook()(p);
}

// Makes the editor's copy the program's settings. The sample is read afresh, the new parameters
// are written together with the sample if it has no data, and the scaler defaults follow only
// after that write. With no sample in the run there is nothing to save.
void GetPHASave() {
    PHAEditorState& e = PHAEditor;
    const std::int16_t last = SampleIndex.NumberOfSamples;
    if (last == 0) return;
    // The editor's settings become the program's with the save that stores
    // them; a refused save leaves the program's as the file holds them and
    // the window on the operator's edit and its sample.
    const SaveScope scope;
    SaveScopeHolds(e.Sample);
    SampleRecord& s = e.Sample;
    DataGetMDBSample(last, s);
    // Must come before the copying into the sample and the write below, since both take their
    // values from CurrentParameters.
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) StoreCurrent(CurrentParameters, i, ValuesOf(e.Current, i));
    const CurrentParameterArrays& c = CurrentParameters;
    // A measured sample keeps the settings it was measured with.
    const bool measured = s.DataRows > 0;
    std::vector<SampleReplacement> samples;
    if (!measured) {
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
            s.BaseLine[i] = c.CurBaseline[i];
            s.Window[i] = c.CurWindow[i];
            s.InteDiffMode[i] = c.CurInteDiffMode[i];
            s.Gain[i] = c.CurGain[i];
            s.Bias[i] = c.CurBias[i];
            s.DeadTime[i] = c.CurDeadTime[i];
            s.DetectorSlitSize[i] = c.CurDetectorSlitSize[i];
            s.DetectorSlitPosition[i] = c.CurDetectorSlitPosition[i];
            s.DetectorMode[i] = c.CurDetectorMode[i];
        }
        const std::int16_t row = SampleGetRowOfSample(s);
        // The entry points at e.Sample itself, which has to stay unchanged until the write is
        // done. For a measured sample the list stays empty and only the current parameters are
        // written.
        if (row > 0) samples.push_back({row, &s});
    }
    // Each channel's scaler is looked up before anything is written.
    std::vector<std::int16_t> scalers(static_cast<std::size_t>(s.AnalyzedChannelCount) + 1);
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) scalers[static_cast<std::size_t>(i)] = PhaEditorScaler(i);
    // The current parameters and the sample land together or not at all.
    DataReplaceSamples(samples, {DataCurrentWrite(s)});
    if (measured) {
        NewSample.CurrentParametersChangedFlag = true;
        IOWriteLog("GetPHASave: " + SampleGetString(last) + " has data; its PHA settings were kept");
        Operator().MsgBox("New parameters will take effect on the next new sample that is started",
                          MsgBoxStyle::Information, "GetPHASave");
    }
    // These defaults are held per scaler and not per channel. If channels 2 and 5 share scaler 3,
    // the values of channel 5 remain, as the later one.
    ConfigTables& t = Tables;
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        const std::int16_t k = scalers[static_cast<std::size_t>(i)];
        if (k < 1 || k > MAXSPEC) continue;
        t.ScalerBaselines[k] = c.CurBaseline[i];
        t.ScalerWindows[k] = c.CurWindow[i];
        t.ScalerGains[k] = c.CurGain[i];
        t.ScalerBiases[k] = c.CurBias[i];
        t.ScalerDeadTimes[k] = c.CurDeadTime[i];
        // A name the scaler's list does not hold gives no index, and the former default then
        // stays; the slit position and detector mode follow the same rule.
        if (const auto x = MiscGetSlitSizeIndex(k, c.CurDetectorSlitSize[i]); x > 0) t.DefaultSlitSizeIndexes[k] = x;
        if (const auto x = MiscGetSlitPositionIndex(k, c.CurDetectorSlitPosition[i]); x > 0)
            t.DefaultSlitPositionIndexes[k] = x;
        if (const auto x = MiscGetDetectorModeIndex(k, c.CurDetectorMode[i]); x > 0)
            t.DefaultDetectorModeIndexes[k] = x;
        // Any nonzero mode becomes -1, so the table holds only -1 or 0.
        t.ScalerInteDiffModes[k] = c.CurInteDiffMode[i] != 0 ? std::int16_t{-1} : std::int16_t{0};
    }
    // Runs last, when the sample, the database and the scaler defaults all carry the new settings.
    GetPHACheckPHA(s);
}

}  // namespace tarvelin
