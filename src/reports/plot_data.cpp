/*
 * Drives the plot window without drawing anything itself: it keeps the offered choices consistent,
 * fills the sample and axis lists, and turns a selection into columns of points. A click handler
 * changes the controls and ends by notifying the window; a change of samples reloads the axis
 * lists from one combined sample. PlotOutput then picks a gatherer, which reads the chosen items
 * line by line and hands the columns to the installed graph procedure or to PlotDoFile. List
 * filling and output share the sample buffers of the session, so one must not run inside the
 * other.
 */
#include "reports/plot_data.h"

#include <cmath>
#include <optional>
#include <utility>

#include "analysis/analysis_driver.h"
#include "analysis/count_corrections.h"
#include "analysis/detection_limits.h"
#include "base/channel_search.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/operator.h"
#include "base/plot_globals.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/progress.h"
#include "base/progress_pace.h"
#include "base/run_walk.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "database/run_lists_kept.h"
#include "database/current_parameters.h"
#include "database/digitized_points.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "physics/conversions.h"
#include "physics/element_checks.h"
#include "physics/line_results.h"
#include "physics/type_helpers.h"
#include "reports/plot_files.h"

namespace tarvelin {

namespace {

// The graph window installs its procedure from a static initialiser of the
// windows library, which may run before this file's own: a function-local
// static is built on first use, so that installation is never undone.
PlotGraphProcedure& GraphProcedure() {
    static PlotGraphProcedure procedure;
    return procedure;
}
// A plain pointer set to null at compile time: a setter called from another file's static
// initialiser cannot be undone by a later initialisation here.
constinit PlotScalerProcedure scalerProcedure = nullptr;
constinit PlotPeakSaveProcedure peakSaveProcedure = nullptr;

constexpr float kMissing = kNotAnalyzedValue;

bool SameKey(const std::string& a, const std::string& b) { return MiscStringsAreSame(a, b); }

// One-letter labels get a trailing blank, so "C" becomes "C " and lines up with "Si"; longer
// labels are left as they are.
std::string Padded(std::string s) {
    while (s.size() < 2) s += ' ';
    return s;
}

// Compared as a float because the marker is one: a double that differs from it only beyond float
// precision still counts as missing. NaN and infinity count as missing too.
bool IsMissing(double v) { return static_cast<float>(v) == kMissing || !std::isfinite(v); }

}  // namespace

PlotGraphProcedure SetPlotGraphProcedure(PlotGraphProcedure procedure) {
    // The former procedure is handed back, so that a caller can install its own for a while and
    // then restore what was there.
    return std::exchange(GraphProcedure(), std::move(procedure));
}
PlotScalerProcedure SetPlotScalerProcedure(PlotScalerProcedure procedure) {
    return std::exchange(scalerProcedure, procedure);
}
PlotPeakSaveProcedure SetPlotPeakSaveProcedure(PlotPeakSaveProcedure procedure) {
    return std::exchange(peakSaveProcedure, procedure);
}

// ---------------------------------------------------------------- lists

void PlotAxisList::Clear() {
    // Items and Selected run in parallel, one flag per item. Clear and Add change both together;
    // code that changed one alone would make the index loops below read the wrong flags.
    Items.clear();
    Selected.clear();
}

void PlotAxisList::Add(const PlotItem& item) {
    Items.push_back(item);
    Selected.push_back(false);
}

void PlotAxisList::SelectOnly(int index) {
    // An index that matches no item, such as -1, leaves nothing selected.
    for (std::size_t i = 0; i < Selected.size(); ++i) Selected[i] = static_cast<int>(i) == index;
}

// The X and middle axes take one item each, so the lowest selected index wins there even if
// several are marked; -1 tells the caller that nothing was chosen.
int PlotAxisList::FirstSelected() const {
    for (std::size_t i = 0; i < Selected.size(); ++i)
        if (Selected[i]) return static_cast<int>(i);
    return -1;
}

std::vector<int> PlotAxisList::SelectedIndexes() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < Selected.size(); ++i)
        if (Selected[i]) out.push_back(static_cast<int>(i));
    return out;
}

// A control nobody has switched yet counts as enabled, so the map needs entries just for those
// that were set at some time.
bool PlotControls::IsEnabled(const std::string& name) const {
    const auto it = Enabled.find(name);
    return it == Enabled.end() || it->second;
}

// ---------------------------------------------------------------- window actions

namespace {

// The controls PlotLoad turns on when the window opens and turns off again when the run holds no
// samples. A control missing from this list keeps its former state in both cases.
const char* const kLoadControls[] = {
    "OptionStandard", "OptionUnknown", "OptionWavescan", "OptionDigitized", "ListPlot", "CommandOutput",
    "CheckIncludeDeletedPoints", "CheckDataPointLabels", "CheckASCIIFileColumnLabels", "CheckRunInfo",
    "CheckSampleNames", "CheckSurferBASFile", "OptionSendDataToPlot", "OptionSendDataToFile",
    "OptionSendDataToPrinter", "CheckAnalyzedOnly", "CheckAverageOnly", "CheckMinimumTotal", "TextMinimumTotal",
    "CheckErrorBars"};

// The handlers end here. The rule that digitized points do not go to a printer is applied once
// more before the window is told, since PlotTargetClick may just have chosen the printer while the
// sample type is 4.
void PlotDataChanged(PlotSession& s) {
    if (s.Controls.SampleType == 4 && s.Controls.Target == PlotTarget::Printer) s.Controls.Target = PlotTarget::File;
    if (s.Changed) s.Changed();
}

// Digitized samples are found by reading their points, and that routine fills the axis lists as
// well, hence the early return. For the other types the sample list has to be filled first,
// because the axis items come from the samples selected in it.
void FillSampleList(PlotSession& s) {
    PlotControls& c = s.Controls;
    if (c.SampleType == 4) {
        PlotDigitizedUpdateList(s);
        return;
    }
    SampleTypeOptions options;
    options.OptionStandard = c.SampleType == 1;
    options.OptionUnknown = c.SampleType == 2;
    options.OptionWavescan = c.SampleType == 3;
    AnalyzeUpdateList(0, options, c.ListPlot);
    PlotLoadListAll(s);
}

}  // namespace

void PlotLoad(PlotSession& s) {
    RunTimeGuard("PlotLoad", [&] {
        PlotControls& c = s.Controls;
        for (const char* name : kLoadControls) c.Enable(name, true);
        // A negative graph type means that none was chosen yet, so the configured one is taken.
        // The control's copy is held to 0 through 3, the range that kPlotGraphCodes is indexed
        // with.
        if (PlotSetup.GraphType < 0) PlotSetup.GraphType = Settings.GraphType;
        c.GraphType = std::clamp(PlotSetup.GraphType, 0, 3);
        // A stored total of 0 counts as not set and becomes 98. The text is made from the stored
        // number, so that the box and the value agree when the window opens.
        if (PlotSetup.PlotMinimumTotal == 0) PlotSetup.PlotMinimumTotal = 98;
        c.TextMinimumTotal = ShownNumber::Of(PlotSetup.PlotMinimumTotal, Str(PlotSetup.PlotMinimumTotal));
        PlotGraphTypeClick(s, c.GraphType);
        // The run's samples as the file holds them now.
        DataRunListsCurrent();
        // Without samples there is nothing to choose: the controls go off, the type becomes 0 and
        // the lists are emptied, so that items of a run opened earlier cannot be picked. The
        // window is still notified.
        if (SampleIndex.NumberOfSamples <= 0) {
            for (const char* name : kLoadControls) c.Enable(name, false);
            c.SampleType = 0;
            c.ListPlot.Clear();
            for (PlotAxisList* l : {&c.ListXAxis, &c.ListZAxis, &c.ListYAxis}) l->Clear();
            PlotDataChanged(s);
            return;
        }
        // The last sample of the run decides which type the window opens with; a type outside 1 to
        // 3 falls back to 2, the unknowns.
        const int type = SampleIndex.SampleTypes[SampleIndex.NumberOfSamples];
        c.Target = PlotTarget::Plot;
        // Set before PlotTypeClick fills the lists, since PlotCombineSamples reads it to decide
        // which channels are offered.
        c.CheckAnalyzedOnly = true;
        c.ErrorBarSpacing = PlotSetup.PlotErrorBarNth ? 1 : 0;
        PlotTargetClick(s, PlotTarget::Plot);
        PlotTypeClick(s, type >= 1 && type <= 3 ? type : 2);
    });
}

void PlotTypeClick(PlotSession& s, int type) {
    PlotControls& c = s.Controls;
    c.SampleType = type;
    const bool plain = type == 1 || type == 2;
    c.Enable("OptionSendDataToPlot", true);
    c.Enable("OptionSendDataToFile", true);
    c.Enable("OptionSendDataToPrinter", type != 4);
    c.Enable("CheckOffPeakMarkerLabel", type == 3 && c.Target != PlotTarget::File);
    c.Enable("CheckAnalyzedOnly", plain);
    // Averaging the lines of a wavescan or of digitized points is not offered, so a tick left over
    // from another sample type is removed and not just greyed.
    if (!plain) c.CheckAverageOnly = false;
    c.Enable("CheckAverageOnly", plain);
    c.Enable("CheckMinimumTotal", plain);
    c.Enable("TextMinimumTotal", plain);
    if (type == 4) {
        c.Enable("CheckErrorBars", false);
        c.Enable("OptionErrorBarSpacing", false);
        // The printer cannot take digitized points: the output goes to a file
        // rather than silently elsewhere.
        if (c.Target == PlotTarget::Printer) c.Target = PlotTarget::File;
    } else {
        // The target stays the same, but several switches in PlotTargetClick also depend on the
        // sample type, which has just changed, so they have to be worked out again.
        PlotTargetClick(s, c.Target);
    }
    // Comes after the type is stored, because the type decides which samples are listed and which
    // families of axis items are built from them.
    FillSampleList(s);
    PlotDataChanged(s);
}

void PlotTargetClick(PlotSession& s, PlotTarget target) {
    PlotControls& c = s.Controls;
    c.Target = target;
    const bool file = target == PlotTarget::File;
    const bool digitized = c.SampleType == 4;
    c.Enable("CheckDataPointLabels", !file);
    c.Enable("CheckForceBlackandWhite", !file);
    // Error bars need a graph to be drawn on, measured lines and a graph type other than 3.
    // PlotGetData checks this switch as well as the tick, so a tick left on a disabled box has no
    // effect.
    c.Enable("CheckErrorBars", !file && !digitized && c.GraphType != 3);
    c.Enable("OptionErrorBarSpacing", !file && !digitized);
    c.Enable("CheckASCIIFileColumnLabels", file);
    c.Enable("CheckRunInfo", file);
    c.Enable("CheckSampleNames", file);
    c.Enable("CheckSurferBASFile", file && c.SampleType != 3);
    c.Enable("CheckOffPeakMarkerLabel", !file && c.SampleType == 3);
    PlotDataChanged(s);
}

void PlotGraphTypeClick(PlotSession& s, int index) {
    PlotControls& c = s.Controls;
    c.GraphType = index;
    PlotSetup.GraphType = index;
    // Graph type 3 has three axes and swaps the meaning of two lists: ListYAxis, which takes
    // several items, becomes the Z axis, and ListZAxis becomes the Y axis. Code that goes by the
    // list names alone would exchange the two; the refusals in PlotGetData use these labels for
    // that reason.
    if (index == 3) {
        c.LabelYAxis = "Z-Axis (multi-select)";
        c.LabelZAxis = "Y-Axis";
        c.ListZAxis.Enabled = true;
        c.CheckErrorBars = false;
        c.Enable("CheckErrorBars", false);
    } else {
        c.LabelYAxis = "Y-Axis (multi-select)";
        c.LabelZAxis.clear();
        c.ListZAxis.Enabled = false;
        c.Enable("CheckErrorBars", c.Target != PlotTarget::File && c.SampleType != 4);
    }
    c.Enable("LabelZAxis", index == 3);
    PlotDataChanged(s);
}

void PlotFileOptionClick(PlotSession& s) {
    // The counterpart of SetXYStageIndex, which clears the three label options: here the Surfer
    // tick gives way instead.
    s.Controls.CheckSurferBASFile = false;
    PlotDataChanged(s);
}

void SetXYStageIndex(PlotSession& s) {
    RunTimeGuard("SetXYStageIndex", [&] {
        PlotControls& c = s.Controls;
        // The indexes were recorded when PlotLoadLists added the stage items, and a negative one
        // means that it has not done so. One index serves any of the three lists because they hold
        // the same items. Y goes into ListZAxis, which is the Y axis of graph type 3, the type
        // chosen below.
        if (PlotSetup.PlotXStageIndex >= 0) c.ListXAxis.SelectOnly(PlotSetup.PlotXStageIndex);
        if (PlotSetup.PlotYStageIndex >= 0) c.ListZAxis.SelectOnly(PlotSetup.PlotYStageIndex);
        c.CheckASCIIFileColumnLabels = c.CheckRunInfo = c.CheckSampleNames = false;
        PlotGraphTypeClick(s, 3);
    });
}

void PlotSelectAll(PlotSession& s) {
    SampleListBox& l = s.Controls.ListPlot;
    // The elements offered depend on which samples are selected, so the axis lists are loaded
    // again after the flags change.
    for (std::size_t i = 0; i < l.Selected.size(); ++i) l.Selected[i] = true;
    if (l.ListCount() > 0) l.ListIndex = static_cast<int>(l.ListCount()) - 1;
    PlotLoadListAll(s);
    PlotDataChanged(s);
}

void PlotOutput(PlotSession& s) {
    PlotControls& c = s.Controls;
    // Turns the position of the option into the graph code; the gatherers compare that code with
    // 21 to know that a middle axis is wanted.
    const int code = kPlotGraphCodes[std::clamp(c.GraphType, 0, 3)];
    PlotGlobals.ForceBlackAndWhite = c.CheckForceBlackandWhite;
    PlotGlobals.OffPeakMarkerLabels = c.CheckOffPeakMarkerLabel;
    const RunWalkScope walk;
    Flags.AnalyzeInProgress = true;
    Flags.BusyFlag = true;
    s.OutputRunning = true;
    // Ends the busy state on every way out, refusals and cancels included; a flag left set would
    // make the program look busy after a failed output. The flags are cleared before events are
    // handled, so that whatever those events start sees the output as finished.
    struct Done {
        PlotSession& s;
        ~Done() {
            Flags.BusyFlag = false;
            Flags.AnalyzeInProgress = false;
            s.OutputRunning = false;
            StatusFormHide(ProgressWindow::AnalysisStatus);
            MiscDoEvents(1);
        }
    } done{s};
    // Digitized points have a gatherer of their own and are tested first. The printer has a
    // separate path, which calls PlotGetData once per group of samples.
    if (c.SampleType == 4) PlotGetDigitizedData(code, s);
    else if (c.Target == PlotTarget::Printer) PlotGetPrintError(code, s);
    else PlotGetData(0, code, s);
}

// ---------------------------------------------------------------- items

int PlotCompositeSet(int chan, const SampleRecord& sample) {
    constexpr const char* title = "PlotCompositeSet";
    const std::string xray = Trim(sample.Xray[chan]);
    // A channel without an x-ray line is coded by its own number, so channel 7 gives 7.
    // PlotCompositeGet tells such codes by their size.
    if (xray.empty()) return chan;
    const int line = IPOS1(6, xray, Span1<const std::string>(Vocabularies.XrayNames));
    // Without an installed procedure the scaler is 0 and the channel is refused, so the procedure
    // has to be set before samples with x-ray lines can fill the axis lists.
    const std::int16_t scaler = scalerProcedure ? scalerProcedure(static_cast<std::int16_t>(chan), sample) : 0;
    if (scaler < 1)
        Fail(title, "Bad scaler number for channel " + Str(chan) + " in sample " + SampleGetString2(sample), 16);
    const int crystal = MiscGetCrystalIndex(scaler, sample.Crystal[chan]);
    // A code of 40 or less is read back as a channel number: a channel whose
    // line or crystal is unknown here cannot be given one.
    if (line == 0 || crystal == 0)
        Fail(title, "Channel " + Str(chan) + " (" + sample.Symbol[chan] + " " + xray + " on spectrometer" +
                        Str(static_cast<int>(sample.Motor[chan])) + ", crystal " + sample.Crystal[chan] +
                        ") of sample " + SampleGetString2(sample) +
                        " has an x-ray line or crystal that this microprobe setup does not list, so it cannot be "
                        "plotted");
    return line + 16 * sample.Motor[chan] + 256 * crystal;
}

void PlotCompositeGet(int code, int& line, int& spectrometer, int& crystalIndex) {
    // A plain channel number carries no line, spectrometer or crystal, so the three come back as
    // 0.
    if (code <= MAXCHAN) {
        line = spectrometer = crystalIndex = 0;
        return;
    }
    // Undoes the packing in PlotCompositeSet: 801 leaves 1 as the line, 801 / 16 = 50 leaves 2 as
    // the spectrometer, and 801 / 256 gives crystal 3.
    line = code % 16;
    spectrometer = (code / 16) % 16;
    crystalIndex = code / 256;
}

int PlotResultKind(PlotQuantity q) {
    // The numbers steer the gathering: 0 needs no analysis, 1 and above need one, 2 to 5 need
    // ConvertWeight before a value is read, 4 also needs a formula basis, and 6 and 7 need the
    // error tables. PlotGetData compares them by size, so a new kind has to fit this order.
    switch (q) {
        case PlotQuantity::ElementalPercents:
        case PlotQuantity::ElementalTotals: return 1;
        case PlotQuantity::OxidePercents:
        case PlotQuantity::OxideTotals: return 2;
        case PlotQuantity::AtomicPercents:
        case PlotQuantity::AtomicTotals: return 3;
        case PlotQuantity::FormulaAtoms:
        case PlotQuantity::FormulaTotals: return 4;
        case PlotQuantity::RawKRatios: return 5;
        case PlotQuantity::DetectionLimits: return 6;
        case PlotQuantity::PercentErrors: return 7;
        default: return 0;
    }
}

int PlotGetSelectedType(const PlotControls& c, int index, std::string& text) {
    // An index outside the list gives kind 0 and no text. The X list is read even when the index
    // comes from the middle axis, which works because PlotAddItems gives the lists the same items
    // in the same order.
    if (index < 0 || index >= static_cast<int>(c.ListXAxis.Items.size())) {
        text.clear();
        return 0;
    }
    const PlotItem& item = c.ListXAxis.Items[static_cast<std::size_t>(index)];
    text = item.Text;
    return PlotResultKind(item.Quantity);
}

void PlotAddItems(PlotControls& c, const PlotItem& item) {
    // Each item goes into all three lists at once, so an index found in one names the same item in
    // the others. PlotGetSelectedType and the recorded stage indexes rely on that.
    c.ListXAxis.Add(item);
    c.ListYAxis.Add(item);
    c.ListZAxis.Add(item);
}

void PlotCombineSamples(const PlotControls& c, const SampleRecord& s, SampleRecord& p) {
    // With "analysed only" off, the channels beyond the analysed ones are offered too. They then
    // count as analysed in the combined record, whose two counts are kept equal.
    const int n = c.CheckAnalyzedOnly ? s.AnalyzedChannelCount : s.ChannelCount;
    p.Types = s.Types;
    for (int i = 1; i <= n; ++i) {
        // A channel is new when its element, line, spectrometer or crystal differs from those
        // gathered so far. Fe on spectrometer 1 in two samples gives one entry; Fe on
        // spectrometers 1 and 4 gives two.
        int found = 0;
        for (int k = 1; k <= p.AnalyzedChannelCount && !found; ++k)
            if (SameKey(p.Symbol[k], s.Symbol[i]) && SameKey(p.Xray[k], s.Xray[i]) && p.Motor[k] == s.Motor[i] &&
                SameKey(p.Crystal[k], s.Crystal[i]))
                found = k;
        if (found) continue;
        if (p.AnalyzedChannelCount >= MAXCHAN) {
            // The count is completed before the refusal, so that the partly combined record is
            // consistent for whoever still reads it.
            p.ChannelCount = p.AnalyzedChannelCount;
            Fail("PlotCombineSamples", "Too many elements to combine into a single sample");
        }
        // Just the key and the labels are copied. The combined record names what can be plotted
        // and holds no data lines of these samples.
        const int k = ++p.AnalyzedChannelCount;
        p.Symbol[k] = s.Symbol[i];
        p.Xray[k] = s.Xray[i];
        p.Motor[k] = s.Motor[i];
        p.Crystal[k] = s.Crystal[i];
        p.ElementLabel[k] = s.ElementLabel[i];
        p.OxideLabel[k] = s.OxideLabel[i];
    }
    p.ChannelCount = p.AnalyzedChannelCount;
}

void PlotLoadListAll(PlotSession& s) {
    PlotControls& c = s.Controls;
    // With the list disabled or empty the axis lists stay as they were; a caller that wants them
    // emptied clears them itself, as PlotLoad does.
    if (!c.IsEnabled("ListPlot") || c.ListPlot.ListCount() == 0) return;
    // Digitized points have no elements: a count of 0 gives the row number and the stage
    // coordinates alone.
    if (c.SampleType == 4) {
        PlotLoadLists(s, 0, s.PlotSample);
        return;
    }
    // Emptied first, since PlotCombineSamples adds to what the record already holds and elements
    // of an earlier selection would stay on offer.
    InitSample(s.PlotSample);
    // A sample the file cannot load, or whose x-ray lines are refused,
    // offers none of its elements; the others are offered, and the box says
    // which is missing.
    LeftOutSamples left;
    const std::vector<std::int16_t> rows = c.ListPlot.SelectedRows();
    {
        // Thousands of selected samples take seconds to load: the walk shows
        // its progress and a Cancel ends it, the lists then offering what the
        // samples loaded so far hold.
        const RunWalkScope walk;
        s.ListsLoading = true;
        // The status window is shown for more than one sample. Being declared inside this block,
        // it is gone before the lists are filled and the box about missing samples appears.
        std::optional<StatusFormShown> shown;
        if (rows.size() > 1) shown.emplace(ProgressWindow::AnalysisStatus);
        PacedStatusSteps steps(ProgressWindow::AnalysisStatus);
        try {
            for (const std::int16_t row : rows) {
                if (shown) steps.Step([&] { return "Loading data for " + SampleGetString(row); });
                SampleRecord& scratch = s.PlotScratchSample;
                // The element data is looked up only once the load has succeeded. A failure of
                // either step is kept in `left`, and the sample adds nothing to the combined
                // record.
                if (!left.Load(row, scratch) || !left.Run(TypeLoadString(scratch), [&] { ElementGetData(scratch); }))
                    continue;
                PlotCombineSamples(c, s.PlotScratchSample, s.PlotSample);
            }
        } catch (...) {
            // Cleared here as well as after the loop, because the exception goes on to the caller.
            // After a cancel the lists are first filled from what was combined so far; after
            // another failure they keep their former items.
            s.ListsLoading = false;
            if (StatusFormCancelled(ProgressWindow::AnalysisStatus))
                PlotLoadLists(s, s.PlotSample.ChannelCount, s.PlotSample);
            throw;
        }
        s.ListsLoading = false;
    }
    PlotLoadLists(s, s.PlotSample.ChannelCount, s.PlotSample);
    left.Tell("PlotLoadListAll");
}

void PlotLoadLists(PlotSession& s, int count, const SampleRecord& p) {
    PlotControls& c = s.Controls;
    RunTimeGuard("PlotLoadLists", [&] {
        // Clearing drops the selections too, so the defaults set below replace whatever the
        // operator had picked before the samples changed.
        for (PlotAxisList* l : {&c.ListXAxis, &c.ListZAxis, &c.ListYAxis}) l->Clear();
        const bool wavescans = c.SampleType == 3, digitized = c.SampleType == 4, plain = !wavescans && !digitized;
        const auto plainItem = [&](std::string text, PlotQuantity q) {
            PlotItem item;
            item.Text = std::move(text);
            item.Quantity = q;
            PlotAddItems(c, item);
            // Gives back the position of the item just added, which is the same in each of the
            // lists, so that callers can preselect or record it.
            return static_cast<int>(c.ListXAxis.Items.size()) - 1;
        };
        const auto channelItem = [&](int i, std::string text, PlotQuantity q) {
            PlotItem item;
            item.Text = std::move(text);
            item.Quantity = q;
            item.Code = PlotCompositeSet(i, p);
            item.ChannelItem = true;
            item.Symbol = p.Symbol[i];
            item.Xray = p.Xray[i];
            item.Motor = p.Motor[i];
            item.Crystal = p.Crystal[i];
            PlotAddItems(c, item);
            return static_cast<int>(c.ListXAxis.Items.size()) - 1;
        };
        // Samples combined may hold one element on two channels (another
        // line, spectrometer or crystal): their items name what keys them,
        // the element with its line, spectrometer and crystal, in every
        // family alike (an oxide's items too: an oxide has no line, and the
        // channel's oxide may differ between the samples combined).
        const auto keyed = [&](int i, const std::string& label) {
            // A label stays short unless another channel holds the same element. For label fe,
            // line ka, spectrometer 4 and crystal LIF the long form is "fe ka (spec 4 LIF)". Parts
            // that are blank, and a spectrometer of 0, are left out.
            bool shared = false;
            for (int k = 1; k <= p.ChannelCount && !shared; ++k)
                shared = k != i && SameKey(p.Symbol[k], p.Symbol[i]);
            if (!shared) return Padded(label);
            std::string key = Trim(p.ElementLabel[i]);
            if (!Trim(p.Xray[i]).empty()) key += " " + Trim(p.Xray[i]);
            if (p.Motor[i] > 0) key += " (spec " + StrNoBlank(static_cast<int>(p.Motor[i])) + " " + Trim(p.Crystal[i]) + ")";
            return key;
        };
        const auto lbl = [&](int i) { return keyed(i, p.ElementLabel[i]); };
        const auto stageItems = [&] {
            // Recorded on each fill because the position moves with the number of channels. With 3
            // channels in a standard or unknown, 12 element items, 4 totals and 6 line, beam and
            // time items come first, so X lands at index 22 and Y at 23.
            PlotSetup.PlotXStageIndex = plainItem("X Stage Coordinates", PlotQuantity::StageX);
            PlotSetup.PlotYStageIndex = plainItem("Y Stage Coordinates", PlotQuantity::StageY);
            plainItem("Z Stage Coordinates", PlotQuantity::StageZ);
            plainItem("W Stage Coordinates", PlotQuantity::StageW);
        };
        if (plain) {
            for (int i = 1; i <= count; ++i) {
                const int at = channelItem(i, lbl(i) + " Elemental Percents", PlotQuantity::ElementalPercents);
                // The first channel is preselected for the Y axis, so that a plot can be made
                // without any further choice.
                if (i == 1) c.ListYAxis.Selected[static_cast<std::size_t>(at)] = true;
            }
            for (int i = 1; i <= count; ++i)
                channelItem(i, keyed(i, p.OxideLabel[i]) + " Oxide Percents", PlotQuantity::OxidePercents);
            for (int i = 1; i <= count; ++i) channelItem(i, lbl(i) + " Atomic Percents", PlotQuantity::AtomicPercents);
            for (int i = 1; i <= count; ++i) channelItem(i, lbl(i) + " Formula Atoms", PlotQuantity::FormulaAtoms);
            plainItem("Elemental Totals", PlotQuantity::ElementalTotals);
            plainItem("Oxide Totals", PlotQuantity::OxideTotals);
            plainItem("Atomic Totals", PlotQuantity::AtomicTotals);
            plainItem("Formula Totals", PlotQuantity::FormulaTotals);
        }
        if (!digitized) {
            const int at = plainItem("Line Numbers", PlotQuantity::LineNumbers);
            // Line numbers are the usual X axis; a wavescan gets its spectrometer position
            // instead, further down.
            if (p.Types != 3) c.ListXAxis.SelectOnly(at);
            plainItem("Line Numbers (relative)", PlotQuantity::LineNumbersRelative);
            // The unit changes the text alone: both wordings carry the same quantity, and the
            // value is read from the same field.
            const bool current = ProgramData.FaradayCurrentUnits == "nA";
            plainItem(current ? "On Beam Current" : "On Beam Counts", PlotQuantity::OnBeam);
            plainItem(current ? "Ab Beam Current" : "Ab Beam Counts", PlotQuantity::AbBeam);
            plainItem("DateTime", PlotQuantity::DateTime);
            plainItem("Elapsed Hours", PlotQuantity::ElapsedHours);
            stageItems();
            plainItem("Relative Microns", PlotQuantity::RelativeMicrons);
        }
        if (plain) {
            const std::pair<const char*, PlotQuantity> families[] = {
                {" Detection Limits", PlotQuantity::DetectionLimits}, {" Percent Errors", PlotQuantity::PercentErrors},
                {" Raw K-Ratios", PlotQuantity::RawKRatios},         {" On Peak Counts", PlotQuantity::OnPeakCounts},
                {" Hi Peak Counts", PlotQuantity::HiPeakCounts},     {" Lo Peak Counts", PlotQuantity::LoPeakCounts},
                {" On Counts", PlotQuantity::OnCounts},              {" Off Counts", PlotQuantity::OffCounts}};
            for (const auto& [suffix, q] : families)
                for (int i = 1; i <= p.AnalyzedChannelCount; ++i) channelItem(i, lbl(i) + suffix, q);
        }
        if (wavescans) {
            // A scan's items carry the spectrometer number whether or not the element appears
            // twice.
            const auto spc = [&](int i) { return lbl(i) + " (" + StrNoBlank(static_cast<int>(p.Motor[i])) + ")"; };
            for (int i = 1; i <= p.AnalyzedChannelCount; ++i) {
                const int at = channelItem(i, spc(i) + " Wavescan Counts", PlotQuantity::WavescanCounts);
                if (i == 1) c.ListYAxis.Selected[static_cast<std::size_t>(at)] = true;
            }
            for (int i = 1; i <= p.AnalyzedChannelCount; ++i) {
                const int at = channelItem(i, spc(i) + " Spectrometer", PlotQuantity::Spectrometer);
                if (i == 1) c.ListXAxis.SelectOnly(at);
            }
            for (int i = 1; i <= p.AnalyzedChannelCount; ++i)
                channelItem(i, spc(i) + " Angstroms", PlotQuantity::Angstroms);
        }
        if (digitized) {
            plainItem("Row Number", PlotQuantity::RowNumber);
            stageItems();
            // Digitized points open as a map, X stage against Y stage. Both positions were
            // recorded by the stageItems call just above, so this has to follow it.
            c.ListXAxis.SelectOnly(PlotSetup.PlotXStageIndex);
            c.ListYAxis.Selected[static_cast<std::size_t>(PlotSetup.PlotYStageIndex)] = true;
        }
    });
}

// ---------------------------------------------------------------- values

int PlotItemChannel(const PlotItem& item, const SampleRecord& sample) {
    // 0 stands both for an item that belongs to no channel and for an element the sample does not
    // have; callers tell the two apart by ChannelItem.
    if (!item.ChannelItem) return 0;
    // By the channel's whole key, so that the same element on another
    // spectrometer, or a sample whose channels come in another order, never
    // gives another channel's values.
    for (int k = 1; k <= sample.ChannelCount; ++k)
        if (SameKey(sample.Symbol[k], item.Symbol) && SameKey(sample.Xray[k], item.Xray) &&
            sample.Motor[k] == item.Motor && SameKey(sample.Crystal[k], item.Crystal))
            return k;
    return 0;
}

double PlotGetSelectedData(const PlotItem& item, int t, const PlotRunningState& state, const AnalysisRecord& a,
                           const PlotErrorTables& tables, const SampleRecord& s) {
    return RunTimeGuard("PlotGetSelectedData", [&]() -> double {
        const int c = PlotItemChannel(item, s);
        // Combined samples need not share their elements: for a sample without this one the point
        // is missing, and channel 0 is never used as an index.
        if (item.ChannelItem && c == 0) return kMissing;
        // The tables keep the total of a line in the place after the last channel: with 8 channels
        // it is at 9.
        const int total = s.ChannelCount + 1;
        const auto positive = [](float v) -> double { return v > 0 ? v : kMissing; };
        double v = kMissing;
        switch (item.Quantity) {
            case PlotQuantity::ElementalPercents: v = a.LineWtPercents(c, t); break;
            case PlotQuantity::OxidePercents:
            case PlotQuantity::AtomicPercents:
            case PlotQuantity::FormulaAtoms:
            // One table serves these four bases in turn. It holds whichever was converted last, so
            // the caller has to run ConvertWeight for this kind and line just before; otherwise
            // the value would belong to another basis.
            case PlotQuantity::RawKRatios: v = a.LineConvertedPercents(c, t); break;
            case PlotQuantity::ElementalTotals: v = a.LineWtPercents(total, t); break;
            case PlotQuantity::OxideTotals:
            case PlotQuantity::AtomicTotals:
            case PlotQuantity::FormulaTotals: v = a.LineConvertedPercents(total, t); break;
            case PlotQuantity::LineNumbers: v = s.Number[t]; break;
            case PlotQuantity::LineNumbersRelative: v = s.Number[t] - s.Number[1] + 1; break;
            case PlotQuantity::OnBeam: v = s.OnBeamCount[t]; break;
            case PlotQuantity::AbBeam: v = s.HiBeamCount[t]; break;
            case PlotQuantity::DateTime: v = s.DateTime[t]; break;
            // The running hours, like the distance below, are worked out by the caller, who has to
            // advance them to this line before asking for the value.
            case PlotQuantity::ElapsedHours: v = state.Hours; break;
            case PlotQuantity::StageX: v = s.StagePositions[t][1]; break;
            case PlotQuantity::StageY: v = s.StagePositions[t][2]; break;
            case PlotQuantity::StageZ: v = s.StagePositions[t][3]; break;
            case PlotQuantity::StageW: v = s.StagePositions[t][4]; break;
            case PlotQuantity::RelativeMicrons: v = state.Distance; break;
            case PlotQuantity::OnPeakCounts: v = s.OnCount[c][t]; break;
            case PlotQuantity::HiPeakCounts: v = s.HiCount[c][t]; break;
            case PlotQuantity::LoPeakCounts: v = s.LoCount[c][t]; break;
            case PlotQuantity::OnCounts: v = s.CorrectedCounts(c, t); break;
            case PlotQuantity::OffCounts: v = s.BackgroundCounts(c, t); break;
            case PlotQuantity::WavescanCounts: v = positive(s.CorrectedCounts(c, t)); break;
            // In a wavescan the high-side field holds the spectrometer position and the low-side
            // field the wavelength. Zero or less cannot be a position on either axis and is
            // treated as missing.
            case PlotQuantity::Spectrometer: v = positive(s.HiCount[c][t]); break;
            case PlotQuantity::Angstroms: v = positive(s.LoCount[c][t]); break;
            case PlotQuantity::DetectionLimits: v = tables.DetectionLimits(c, t); break;
            case PlotQuantity::PercentErrors: v = tables.AnalyticalSensitivities(c, t); break;
            default: break;
        }
        // Whatever the source, a NaN or an infinity leaves here as the missing marker, so one test
        // is enough for the later steps.
        return std::isfinite(v) ? v : kMissing;
    });
}

double PlotGetErrorData(const PlotItem& item, int t, const AnalysisContext& context, const SampleRecord& s) {
    constexpr const char* title = "PlotGetErrorData";
    const int c = PlotItemChannel(item, s);
    const bool analysed = c > 0 && c <= s.AnalyzedChannelCount;
    const auto notAvailable = [&] {
        Fail(title, "Error bar data is not available for this data type. Please uncheck the Error Bars check box "
                    "and try again.");
    };
    switch (item.Quantity) {
        case PlotQuantity::ElementalPercents:
        case PlotQuantity::OxidePercents: {
            // An element this sample does not have gets no bar; it is no reason to refuse the
            // whole plot.
            if (c == 0) return 0;
            if (RunOptions.CorrectionFlag != 0) Fail(title, "Error calculations require ZAF or Phi-Rho-z methods");
            float rate = 0, kratio = 0, corrected = 0;
            ConvertSigmaIntensityKratio2(rate, kratio, corrected, c, t, context, s);
            // The sigma comes back as a weight fraction, hence the 100: 0.002 gives a bar of 0.2
            // percent. For an oxide the fraction is first converted from element to oxide with the
            // channel's cation and oxygen numbers.
            const double e = item.Quantity == PlotQuantity::ElementalPercents
                                 ? 100.0 * corrected
                                 : 100.0 * ConvertElmToOxd(corrected, s.Symbol[c], s.NumCat[c], s.NumOxd[c]);
            return std::isfinite(e) ? e : 0;
        }
        case PlotQuantity::OnCounts: {
            if (!analysed) return 0;
            float rate = 0, kratio = 0, corrected = 0;
            ConvertSigmaIntensityKratio2(rate, kratio, corrected, c, t, context, s);
            return std::isfinite(rate) ? rate : 0;
        }
        case PlotQuantity::DetectionLimits:
        // These two are error figures themselves, so they are drawn without a bar and without a
        // refusal.
        case PlotQuantity::PercentErrors: return 0;
        case PlotQuantity::AtomicPercents:
        case PlotQuantity::FormulaAtoms:
            // Refused only where the sample has the element: a combined selection is not stopped
            // by a sample that would plot nothing for this item.
            if (c > 0) notAvailable();
            return 0;
        case PlotQuantity::RawKRatios:
        case PlotQuantity::OnPeakCounts:
        case PlotQuantity::HiPeakCounts:
        case PlotQuantity::LoPeakCounts:
        case PlotQuantity::OffCounts:
            if (analysed) notAvailable();
            return 0;
        default:
            // Scan items simply get no bar. Totals, line numbers, stage positions and the like
            // have no error to show, so asking for one is refused with the message above.
            if (item.ChannelItem) return 0;
            notAvailable();
    }
    return 0;
}

void PlotGetRelativeHours(int line, double& lastTime, double& step, float& hours, const SampleRecord& sample) {
    // 0 means that no line came before: the first line only sets the starting time and the hours
    // stay as they are. PlotGetData keeps this state from one sample to the next, so the hours run
    // on through the whole selection.
    if (lastTime != 0) {
        step = sample.DateTime[line] - lastTime;
        // Dates count in days, so a step of 0.25 adds 6 hours.
        hours += static_cast<float>(step * 24);
    }
    lastTime = sample.DateTime[line];
}

// ---------------------------------------------------------------- gathering

namespace {

// One value of a point, summed over lines under "Average Only".
struct PlotCell {
    double sum = 0;
    int count = 0;
    double value = kMissing;
    // Without averaging the cell takes its one value as it is, missing or not. With averaging,
    // missing values are passed over: 10, missing and 20 give 15, and a cell with nothing but
    // missing values stays missing.
    void Add(double v, bool average) {
        if (!average) {
            value = v;
            return;
        }
        if (IsMissing(v)) return;
        sum += v;
        ++count;
    }
    double Final(bool average) const {
        if (!average) return value;
        return count > 0 ? sum / count : kMissing;
    }
};

struct PlotErrorCell {
    // Counts the lines whose Y value was present, so that the mean bar is taken over the same
    // lines as the mean value.
    double sum = 0;
    int count = 0;
};

// True when the sample has both the option and an element to normalise to; without them a formula
// value is reported as missing and not calculated.
bool NeedsFormula(const SampleRecord& s) { return s.FormulaElementFlags && !Trim(s.FormulaElements).empty(); }

// The minimum total as typed: where the filter is on, a text it cannot take
// is refused before anything is gathered; where it is off, only a value it
// could take is kept for next time.
float ReadMinimumTotal(PlotControls& c) {
    const QuantityRange& range = quantity::kPlotMinimumTotal;
    if (c.CheckMinimumTotal) {
        PlotSetup.PlotMinimumTotal = CheckedShownSingle("PlotGetData", range.Box(range.Name), c.TextMinimumTotal);
    } else if (const std::optional<double> v = ShownValue(c.TextMinimumTotal); v && range.HoldsSingle(*v)) {
        PlotSetup.PlotMinimumTotal = static_cast<float>(*v);
    }
    return PlotSetup.PlotMinimumTotal;
}

}  // namespace

void PlotGetData(int mode, int code, PlotSession& session) {
    constexpr const char* title = "PlotGetData";
    // Gathers one point per line, or per sample when averaging, for an X item, an optional middle
    // item and any number of Y items. Mode 0 takes the selection in the list; mode 1 takes the
    // positions PlotGetPrintError marked in PlotPrintSelection. The choices are checked first,
    // then the samples are loaded and analysed one by one, and last the columns go to the file
    // writer or the graph procedure. The session's sample ends up holding the last one loaded,
    // which the wavescan part at the end relies on.
    PlotControls& c = session.Controls;
    SampleRecord& sample = session.PlotSample;
    AnalysisContext& context = session.Context;
    const auto refuse = [&](const std::string& text) {
        StatusFormHide(ProgressWindow::AnalysisStatus);
        Fail(title, text);
    };

    const float minimumTotal = ReadMinimumTotal(c);
    DataRun(1);
    PlotSetup.PlotErrorBarNth = c.ErrorBarSpacing == 1;

    // The samples selected among those the run holds now; a printing of
    // the selection made (mode 1) walks the list as it was.
    if (mode == 0) SampleListKeepCurrent(c.ListPlot);
    const SampleListBox& list = c.ListPlot;
    std::int16_t firstRow = 0;
    int n = 0;
    if (mode == 0) {
        n = SampleCheckSampleList(list, firstRow);
        // A normal output forgets any marks of an earlier printing; the vector keeps one flag per
        // list position.
        PlotSetup.PlotPrintSelection.assign(list.ListCount(), false);
    }
    std::vector<std::size_t> rows;  // list positions to gather
    for (std::size_t i = 0; i < list.ListCount(); ++i) {
        const bool take = mode == 0 ? list.Selected[i]
                                    : i < PlotSetup.PlotPrintSelection.size() && PlotSetup.PlotPrintSelection[i];
        if (take) rows.push_back(i);
    }
    if (mode == 1) n = static_cast<int>(rows.size());

    std::string graphTitle;
    if (!rows.empty()) {
        // A title makes sense for one measurement: a single sample, or a sample followed just by
        // its "continued" parts. A mixed selection gets an empty title, except in a printing,
        // where the group has already been formed around its first sample.
        const std::string first = SampleIndex.SampleNames[list.ItemData[rows[0]]];
        bool continued = true;
        for (std::size_t k = 1; k < rows.size(); ++k)
            if (SampleIndex.SampleNames[list.ItemData[rows[k]]] != "continued") continued = false;
        if (mode == 1 || rows.size() == 1 || continued) graphTitle = first;
    }

    const int xIndex = c.ListXAxis.FirstSelected();
    if (xIndex < 0) refuse("No X Axis Data Selected");
    std::string xText, middleText;
    const int xKind = PlotGetSelectedType(c, xIndex, xText);
    const PlotItem& xItem = c.ListXAxis.Items[static_cast<std::size_t>(xIndex)];
    int middleIndex = -1, middleKind = 0;
    if (code == 21) {
        middleIndex = c.ListZAxis.FirstSelected();
        if (middleIndex < 0) refuse("No " + c.LabelZAxis + " Data Selected");
        middleKind = PlotGetSelectedType(c, middleIndex, middleText);
    }
    if (c.IsEnabled("CheckSurferBASFile") && c.CheckSurferBASFile && c.Target == PlotTarget::File) {
        // A Surfer grid needs the stage position as its two base axes. The middle item is compared
        // with the Y coordinate because ListZAxis plays the Y axis in the three-axis graph.
        if (code != 21) refuse("3D plot must be used for output of the Surfer BAS File option");
        if (xText != "X Stage Coordinates")
            refuse("X Stage Coordinates data was not selected in the X-Axis list for output of the Surfer BAS File "
                   "option");
        if (middleText != "Y Stage Coordinates")
            refuse("Y Stage Coordinates data was not selected in the Y-Axis list for output of the Surfer BAS File "
                   "option");
    }
    const std::vector<int> yIndexes = c.ListYAxis.SelectedIndexes();
    const int j = static_cast<int>(yIndexes.size());
    if (j == 0) refuse("No " + c.LabelYAxis + " Data Selected");
    // Counted before any sample is loaded, so a selection too large is
    // refused at once, naming what the plot window takes.
    if (const long values = static_cast<long>(n) * MAXROW * j; c.Target == PlotTarget::Plot && values > kPlotWindowValues)
        refuse("Too many data points in selected samples to plot: " + StrNoBlank(n) + " samples of up to " +
               StrNoBlank(MAXROW) + " lines times " + StrNoBlank(j) + " Y items make " +
               StrNoBlank(static_cast<double>(values)) + " values, and the plot window takes at most " +
               StrNoBlank(static_cast<int>(kPlotWindowValues)) +
               ". Select fewer samples or Y items, or send the data to a file.");

    std::vector<const PlotItem*> yItems;
    std::vector<int> yKinds;
    PlotGraphData data;
    data.j = j;
    for (int idx : yIndexes) {
        // Pointers into the axis lists: the lists must keep their items until the gathering is
        // over, because PlotLoadLists would leave these dangling.
        yItems.push_back(&c.ListYAxis.Items[static_cast<std::size_t>(idx)]);
        yKinds.push_back(PlotResultKind(yItems.back()->Quantity));
        data.YTexts.push_back(yItems.back()->Text);
    }
    const PlotItem* middleItem = middleIndex >= 0 ? &c.ListZAxis.Items[static_cast<std::size_t>(middleIndex)] : nullptr;

    const bool average = c.CheckAverageOnly && c.IsEnabled("CheckAverageOnly");
    const bool minimum = c.CheckMinimumTotal && c.IsEnabled("CheckMinimumTotal");
    const bool errorBars = c.SampleType != 3 && c.SampleType != 4 && c.CheckErrorBars && c.IsEnabled("CheckErrorBars");
    const bool labels = c.Target != PlotTarget::File;
    // The highest kind decides how much work each sample needs. Line numbers (0) against detection
    // limits (6) call for an analysis and the error tables; line numbers against stage positions
    // call for neither, unless the minimum total is on.
    int kindMax = std::max(xKind, middleKind);
    for (int k : yKinds) kindMax = std::max(kindMax, k);
    // The total filter needs this sample's own totals, whatever is plotted.
    const bool needsAnalysis = kindMax >= 1 || minimum;
    const bool needsErrors = kindMax >= 6;

    // These grow and shrink together, one entry per point, along with pointLabels. The index of a
    // point is its position in each of them.
    std::vector<PlotCell> xs, mids;
    std::vector<std::vector<PlotCell>> ys(static_cast<std::size_t>(j));
    std::vector<std::vector<PlotErrorCell>> errs(static_cast<std::size_t>(j));
    std::vector<std::string> pointLabels;
    std::vector<PlotSampleRow> table;
    auto tables = std::make_unique<PlotErrorTables>();
    PlotRunningState state;
    bool formulaAsked = false;
    LeftOutSamples left;

    StatusFormStart(ProgressWindow::AnalysisStatus);
    MiscDoEvents(1);
    PacedStatusSteps steps(ProgressWindow::AnalysisStatus);
    for (const std::size_t at : rows) {
        const std::int16_t row = list.ItemData[at];
        steps.Step([&] { return "Loading data for " + list.Items[at]; });
        if (!left.Load(row, sample)) {
            // What follows a sample left out does not continue it.
            state.LastPoint = {};
            state.Distance = state.DistanceStep = 0;
            continue;
        }
        const std::string label = SampleGetString(row);
        // A single sample without lines is refused by name; among several, such a sample is just
        // skipped.
        if (n == 1 && sample.DataRows == 0) refuse("No valid data for sample " + label);
        // The distance starts again at 0 with each new sample, but runs on into a "continued" one,
        // which is taken as the same traverse.
        if (sample.Names != "continued") {
            state.LastPoint = {};
            state.Distance = state.DistanceStep = 0;
        }
        if (sample.DataRows == 0) continue;
        // Deleted lines count when the operator includes them, so a sample with nothing else is
        // left out just when that option is off.
        if (sample.GoodDataRows == 0 && !c.CheckIncludeDeletedPoints) {
            left.EveryLineDeleted(sample);
            continue;
        }
        const std::size_t pointsBefore = xs.size();

        if (needsAnalysis && !formulaAsked && sample.FormulaElementFlags && Trim(sample.FormulaElements).empty()) {
            // Asked once for the whole output, and only when an axis wants formula atoms. Yes
            // carries on with missing values for such samples; any other answer ends the output.
            bool formula = xKind == 4 || middleKind == 4;
            for (int k : yKinds) formula = formula || k == 4;
            if (formula) {
                const MsgBoxAnswer a = Operator().MsgBox(
                    "No formula basis was specified for sample " + label + ". " +
                        "Do you want to continue anyway and just skip the formula calculations for those samples "
                        "where there is none assigned?",
                    MsgBoxStyle::YesNo + MsgBoxStyle::Question, title);
                if (a != MsgBoxAnswer::Yes) {
                    StatusFormHide(ProgressWindow::AnalysisStatus);
                    throw Abort{};
                }
                formulaAsked = true;
            }
        }
        if (needsAnalysis) {
            sample.MineralFlags = 0;
            sample.DetectionLimitsFlags = false;
            // The scratch sample serves as the buffer for the standards here, so its former
            // contents are gone after this call.
            if (!left.Analyze(context, sample, session.PlotScratchSample)) continue;
            if (needsErrors) {
                AnalyzeGetCorrectionFactorsError(tables->TotalCorrections, tables->StdBetas, tables->StdIntensities,
                                                 context.LineResults);
                // Correction settings 1 to 3 use the standards' beta factors; the others use the
                // total correction.
                const bool betas = RunOptions.CorrectionFlag >= 1 && RunOptions.CorrectionFlag <= 3;
                ConvertDetectionLimits(0, betas ? tables->StdBetas : tables->TotalCorrections, tables->StdIntensities,
                                       context.Analysis, sample);
                // Both conversions write into the same table, so each result is copied out before
                // the next one, or a later ConvertWeight, replaces it.
                tables->DetectionLimits = context.Analysis.LineConvertedPercents;
                ConvertAnalyticalSensitivity(context.Analysis, sample);
                tables->AnalyticalSensitivities = context.Analysis.LineConvertedPercents;
            }
        } else {
            bool noAnalysableLine = false;
            const bool done = left.Run(TypeLoadString(sample), [&] {
                // Noted before the correction, which may take lines out. A sample that had good
                // lines and lost them all is thereby told apart from one that had none to begin
                // with.
                const bool hadGoodLines = sample.GoodDataRows > 0;
                DataCorrectData(RunOptions.UseMANOnOffPeakElementsFlag ? 1 : 0, sample);
                noAnalysableLine = hadGoodLines && sample.GoodDataRows <= 0 && !c.CheckIncludeDeletedPoints;
                if (!noAnalysableLine) ElementGetData(sample);
            });
            if (!done) continue;
            // Counts the corrections refused on every line are left out as an
            // analysis leaves them out.
            if (noAnalysableLine) {
                left.NoAnalysableLine(sample);
                continue;
            }
        }

        if (average) {
            // When averaging, the sample's one point is made before its lines are read and is
            // labelled with the sample number; otherwise each accepted line adds its own point
            // below.
            xs.emplace_back();
            mids.emplace_back();
            for (int l = 0; l < j; ++l) {
                ys[static_cast<std::size_t>(l)].emplace_back();
                errs[static_cast<std::size_t>(l)].emplace_back();
            }
            pointLabels.push_back(StrNoBlank(static_cast<int>(sample.Numbers)));
        }
        int linesTaken = 0;
        const auto value = [&](const PlotItem& item, int kind, int line) -> double {
            if (kind == 4 && !NeedsFormula(sample)) return kMissing;
            // The conversion is repeated for each item because the axes share one table: with
            // oxide on X and atomic on Y, the second conversion overwrites the first, whose value
            // has been read by then.
            if (kind >= 2 && kind <= 5) ConvertWeight(kind, line, context.Analysis, sample, context.LineResults);
            return PlotGetSelectedData(item, line, state, context.Analysis, *tables, sample);
        };
        for (int line = 1; line <= sample.DataRows; ++line) {
            if (sample.Status[line] == 0 && !c.CheckIncludeDeletedPoints) continue;
            // The total is the sample's own elemental total for that line. With a minimum of 98 a
            // line at 97.9 is dropped and one at exactly 98 is kept.
            if (minimum && minimumTotal > context.Analysis.LineWtPercents(sample.ChannelCount + 1, line)) continue;
            if (!average) {
                xs.emplace_back();
                mids.emplace_back();
                for (int l = 0; l < j; ++l) {
                    ys[static_cast<std::size_t>(l)].emplace_back();
                    errs[static_cast<std::size_t>(l)].emplace_back();
                }
                pointLabels.push_back(StrNoBlank(static_cast<int>(sample.Number[line])));
            }
            if (xs.size() > kPlotMaximumPoints)
                refuse("Too many data points in selected samples to plot: more than " +
                       StrNoBlank(static_cast<double>(kPlotMaximumPoints)) + " points");
            ++linesTaken;
            // Advanced before any value of the line is read, and just for lines that passed the
            // filters: a skipped line adds no step of its own, and the next step runs straight
            // from the last accepted point.
            PlotGetRelativeMicrons(line, state.LastPoint, state.DistanceStep, state.Distance, sample);
            PlotGetRelativeHours(line, state.LastTime, state.TimeStep, state.Hours, sample);
            xs.back().Add(value(xItem, xKind, line), average);
            if (middleItem) mids.back().Add(value(*middleItem, middleKind, line), average);
            for (int l = 0; l < j; ++l) {
                const double v = value(*yItems[static_cast<std::size_t>(l)], yKinds[static_cast<std::size_t>(l)], line);
                ys[static_cast<std::size_t>(l)].back().Add(v, average);
                // A missing value gets no error, so the sum and the count cover plotted values
                // alone.
                if (errorBars && !IsMissing(v)) {
                    PlotErrorCell& e = errs[static_cast<std::size_t>(l)].back();
                    e.sum += PlotGetErrorData(*yItems[static_cast<std::size_t>(l)], line, context, sample);
                    ++e.count;
                }
            }
        }
        if (average && linesTaken == 0) {
            // No line passed the filters: no point, and no label line.
            xs.pop_back();
            mids.pop_back();
            for (int l = 0; l < j; ++l) {
                ys[static_cast<std::size_t>(l)].pop_back();
                errs[static_cast<std::size_t>(l)].pop_back();
            }
            pointLabels.pop_back();
        }
        // Records where the sample's points begin, counted from 1: with 12 points gathered before
        // it, the sample starts at 13. A sample that gave no point gets no entry.
        if (xs.size() > pointsBefore) table.push_back({label, static_cast<int>(pointsBefore) + 1});
    }
    StatusFormHide(ProgressWindow::AnalysisStatus);
    MiscDoEvents(1);
    const int m = static_cast<int>(xs.size());
    // A selection whose every sample was left out draws nothing: the one box
    // says so and names them.
    if (m == 0)
        Fail(title, "No data points to plot or output" + (left.Empty() ? "" : "\r\n\r\n" + left.BoxText()));
    // Told once the gathering is over and a point exists, so that the operator gets one box for
    // all samples left out.
    left.Tell(title);
    int missingX = 0, missingMiddle = 0, missingY = 0;
    data.m = m;
    data.XText = xText;
    data.MiddleText = middleText;
    data.Title = graphTitle;
    data.NthBars = PlotSetup.PlotErrorBarNth;
    data.PointLabels = std::move(pointLabels);
    std::vector<double> middle(static_cast<std::size_t>(m), kMissing);
    data.Y.assign(static_cast<std::size_t>(j), std::vector<double>(static_cast<std::size_t>(m), kMissing));
    data.Errors.assign(static_cast<std::size_t>(j), std::vector<double>(static_cast<std::size_t>(m), 0));
    for (int p = 0; p < m; ++p) {
        const auto pi = static_cast<std::size_t>(p);
        const double x = xs[pi].Final(average);
        data.X.push_back(x);
        if (IsMissing(x)) ++missingX;
        if (code == 21) {
            middle[pi] = mids[pi].Final(average);
            if (IsMissing(middle[pi])) ++missingMiddle;
        }
        for (int l = 0; l < j; ++l) {
            const auto li = static_cast<std::size_t>(l);
            const double y = ys[li][pi].Final(average);
            data.Y[li][pi] = y;
            if (IsMissing(y)) ++missingY;
            const PlotErrorCell& e = errs[li][pi];
            // The mean of the lines' errors, not the error of the mean: bars of 2 and 4 give 3.
            // Without averaging the cell holds the error of its single line.
            if (e.count > 0) data.Errors[li][pi] = average ? e.sum / e.count : e.sum;
        }
    }
    // The graph wants a middle column for each Y item, so the same column is repeated j times; the
    // file takes it once.
    if (code == 21) data.Middle.assign(static_cast<std::size_t>(j), middle);
    // A few missing values are passed on as they are. The output is refused when an axis has none
    // left: for 50 points and 3 Y items that takes 150 missing Y values.
    if (missingX == m) Fail(title, "All X data points are flagged as missing data");
    if (missingY == m * j) Fail(title, "All " + c.LabelYAxis + " data points are flagged as missing data");
    if (code == 21 && missingMiddle == m)
        Fail(title, "All " + c.LabelZAxis + " data points are flagged as missing data");

    if (c.Target == PlotTarget::File) {
        PlotFileData file;
        file.Code = code;
        file.SampleNames = c.CheckSampleNames;
        file.ColumnLabels = c.CheckASCIIFileColumnLabels;
        file.RunInfo = c.CheckRunInfo;
        file.Surfer = c.CheckSurferBASFile && c.IsEnabled("CheckSurferBASFile");
        file.Data = std::move(data);
        if (code == 21) file.Data.Middle.assign(1, middle);
        file.Samples = std::move(table);
        file.BoundaryRows = list.SelectedRows();
        PlotDoFile(file);
        return;
    }

    const bool wavescan = c.SampleType == 3;
    int channel = 0, xAxisKind = 0;
    PlotOffPeaks offPeaks;
    if (wavescan) {
        // The channel is looked up in the last sample loaded, and DataCurrent then brings in that
        // sample's current parameters, from which the off-peak positions shown on the graph are
        // taken.
        channel = PlotItemChannel(xItem, sample);
        xAxisKind = xItem.Quantity == PlotQuantity::Spectrometer ? 1 : xItem.Quantity == PlotQuantity::Angstroms ? 2 : 0;
        DataCurrent(1, sample);
        if (channel > 0) {
            offPeaks.HiPeak = CurrentParameters.CurHiPeak[channel];
            offPeaks.LoPeak = CurrentParameters.CurLoPeak[channel];
            offPeaks.WaveScanHiPeak = CurrentParameters.CurWaveScanHiPeak[channel];
            offPeaks.WaveScanLoPeak = CurrentParameters.CurWaveScanLoPeak[channel];
        }
    }
    if (!GraphProcedure()) Fail(title, "The graph window is not available");
    bool changed = false;
    const bool cancelled =
        GraphProcedure()(changed, code, c.CheckDataPointLabels && labels, wavescan, channel, xAxisKind, errorBars, data,
                       sample, offPeaks);
    // Nothing is stored unless the graph was accepted, a marker was moved and the X item belongs
    // to a channel, as channel 0 has no off-peak positions.
    if (!cancelled && changed && channel > 0) {
        // The off-peaks the operator moved on the graph are the program's
        // only once stored: a refusal puts the current parameters back.
        const SaveScope scope;
        CurrentParameters.CurHiPeak[channel] = offPeaks.HiPeak;
        CurrentParameters.CurLoPeak[channel] = offPeaks.LoPeak;
        CurrentParameters.CurWaveScanHiPeak[channel] = offPeaks.WaveScanHiPeak;
        CurrentParameters.CurWaveScanLoPeak[channel] = offPeaks.WaveScanLoPeak;
        // An installed procedure takes over the saving; without one the current parameters are
        // stored directly for this sample.
        if (peakSaveProcedure) peakSaveProcedure(sample);
        else DataCurrent(2, sample);
    }
    PlotUpdateAfterGraph(cancelled);
}

void PlotGetPrintError(int code, PlotSession& session) {
    constexpr const char* title = "PlotGetPrintError";
    const SampleListBox& list = session.Controls.ListPlot;
    if (list.ListCount() == 0) Fail(title, "No samples to print");
    const auto named = [&](std::size_t i) { return SampleIndex.SampleNames[list.ItemData[i]]; };
    // Prints one graph per measurement. With A, "continued" and B in the list and A and B
    // selected, PlotGetData runs twice: for A with its continuation, then for B.
    PlotSetup.PlotPrintSelection.assign(list.ListCount(), false);
    for (std::size_t a = 0; a < list.ListCount(); ++a) {
        // A "continued" sample does not start a graph: it is printed along with the sample it
        // follows, whether or not it is selected itself.
        if (!list.Selected[a] || named(a) == "continued") continue;
        PlotSetup.PlotPrintSelection[a] = true;
        for (std::size_t b = a + 1; b < list.ListCount() && named(b) == "continued"; ++b)
            PlotSetup.PlotPrintSelection[b] = true;
        PlotGlobals.PlotPrintMode = true;
        // Turns print mode off at the end of each pass and also when PlotGetData raises, so that
        // the next ordinary plot is not taken for a printing.
        struct Reset {
            ~Reset() { PlotGlobals.PlotPrintMode = false; }
        } reset;
        PlotGetData(1, code, session);
        // The marks of this group are removed before the next one is formed; otherwise each graph
        // would also contain the samples printed before it.
        for (std::size_t b = a; b < list.ListCount(); ++b) PlotSetup.PlotPrintSelection[b] = false;
    }
}

// ---------------------------------------------------------------- digitized

void PlotDigitizedUpdateList(PlotSession& s) {
    RunTimeGuard("PlotDigitizedUpdateList", [&] {
        SampleListBox& l = s.Controls.ListPlot;
        l.Clear();
        DigitizedPoints points;
        for (int row = 1; row <= SampleIndex.NumberOfSamples; ++row) {
            // Emptied before each read, so that points of the previous sample cannot be counted
            // for this one.
            points = {};
            DataDigitized(1, static_cast<std::int16_t>(row), points);
            if (points.Count > 0) l.AddItem(SampleGetString(static_cast<std::int16_t>(row)), static_cast<std::int16_t>(row));
        }
        // The last sample with points is preselected, and the axis lists are filled even when no
        // sample has points.
        if (l.ListCount() > 0) {
            l.ListIndex = static_cast<int>(l.ListCount()) - 1;
            l.Selected.back() = true;
        }
        PlotLoadLists(s, 0, s.PlotSample);
    });
}

double PlotGetSelectedDigitizedData(const PlotItem& item, int point, float x, float y, float z, float w) {
    // Digitized points have a row number and four coordinates and nothing else, so another
    // quantity gives the missing marker.
    switch (item.Quantity) {
        case PlotQuantity::RowNumber: return point;
        case PlotQuantity::StageX: return x;
        case PlotQuantity::StageY: return y;
        case PlotQuantity::StageZ: return z;
        case PlotQuantity::StageW: return w;
        default: return kMissing;
    }
}

void PlotGetDigitizedData(int code, PlotSession& session) {
    constexpr const char* title = "PlotGetDigitizedData";
    PlotControls& c = session.Controls;
    const auto refuse = [&](const std::string& text) {
        StatusFormHide(ProgressWindow::AnalysisStatus);
        Fail(title, text);
    };
    std::int16_t firstRow = 0;
    const int n = SampleCheckSampleList(c.ListPlot, firstRow);
    // The graph is titled when a single sample is selected; several share an empty title.
    const std::string graphTitle = n == 1 ? SampleIndex.SampleNames[firstRow] : std::string();
    const int xIndex = c.ListXAxis.FirstSelected();
    if (xIndex < 0) refuse("No X Axis Data Selected");
    const int middleIndex = code == 21 ? c.ListZAxis.FirstSelected() : -1;
    if (code == 21 && middleIndex < 0) refuse("No Z Axis Data Selected");
    const std::vector<int> yIndexes = c.ListYAxis.SelectedIndexes();
    if (yIndexes.empty()) refuse("No Y Axis Data Selected");
    const int j = static_cast<int>(yIndexes.size());

    const std::vector<std::int16_t> rows = c.ListPlot.SelectedRows();
    StatusFormStart(ProgressWindow::AnalysisStatus);
    // The points are read twice: this pass just counts them, so that a selection too large is
    // refused before any column is built.
    long total = 0;
    DigitizedPoints points;
    PacedStatusSteps steps(ProgressWindow::AnalysisStatus);
    for (const std::int16_t row : rows) {
        steps.Step([&] { return "Loading data for digitized sample " + Str(static_cast<int>(row)); });
        points = {};
        DataDigitized(1, row, points);
        total += points.Count;
    }
    if (total > kPlotWindowValues)
        refuse("Too many data points in selected samples to plot: " + StrNoBlank(static_cast<double>(total)) +
               " points, and the plot window takes at most " + StrNoBlank(static_cast<double>(kPlotWindowValues)));

    const PlotItem& xItem = c.ListXAxis.Items[static_cast<std::size_t>(xIndex)];
    const PlotItem* middleItem = middleIndex >= 0 ? &c.ListZAxis.Items[static_cast<std::size_t>(middleIndex)] : nullptr;
    PlotGraphData data;
    data.j = j;
    data.XText = xItem.Text;
    if (middleItem) data.MiddleText = middleItem->Text;
    data.Title = graphTitle;
    data.Y.assign(static_cast<std::size_t>(j), {});
    data.Errors.assign(static_cast<std::size_t>(j), {});
    for (int idx : yIndexes) data.YTexts.push_back(c.ListYAxis.Items[static_cast<std::size_t>(idx)].Text);
    std::vector<double> middle;
    std::vector<PlotSampleRow> table;
    for (const std::int16_t row : rows) {
        points = {};
        DataDigitized(1, row, points);
        // One more than the points gathered so far, as in PlotGetData: after a sample of 20 points
        // the next one starts at 21.
        table.push_back({SampleIndex.SampleNames[row], static_cast<int>(data.X.size()) + 1});
        for (int p = 1; p <= points.Count; ++p) {
            const auto pi = static_cast<std::size_t>(p - 1);
            const float x = points.X[pi], y = points.Y[pi], z = points.Z[pi], w = points.W[pi];
            data.X.push_back(PlotGetSelectedDigitizedData(xItem, p, x, y, z, w));
            if (middleItem) middle.push_back(PlotGetSelectedDigitizedData(*middleItem, p, x, y, z, w));
            for (int l = 0; l < j; ++l) {
                const PlotItem& item = c.ListYAxis.Items[static_cast<std::size_t>(yIndexes[static_cast<std::size_t>(l)])];
                data.Y[static_cast<std::size_t>(l)].push_back(PlotGetSelectedDigitizedData(item, p, x, y, z, w));
                // There is no error for a digitized point, but the column is kept as long as the
                // values so that both can be read by the same index.
                data.Errors[static_cast<std::size_t>(l)].push_back(0);
            }
            data.PointLabels.push_back(Str(p));
        }
    }
    StatusFormHide(ProgressWindow::AnalysisStatus);
    MiscDoEvents(1);
    data.m = static_cast<int>(data.X.size());
    if (data.m == 0) Fail(title, "No Data Points to Plot or Output");
    // Whatever is not meant for the screen goes to a file; PlotDataChanged has already turned a
    // printer target into a file for this sample type.
    if (c.Target == PlotTarget::Plot) {
        if (code == 21) data.Middle.assign(static_cast<std::size_t>(j), middle);
        if (!GraphProcedure()) Fail(title, "The graph window is not available");
        bool changed = false;
        PlotOffPeaks offPeaks;
        // The sample is passed along just to complete the call: no scan, no channel and no error
        // bars are announced, and the off-peak positions are not read afterwards.
        GraphProcedure()(changed, code, c.CheckDataPointLabels, false, 0, 0, false, data, session.PlotSample, offPeaks);
        return;
    }
    PlotFileData file;
    file.Code = code;
    file.SampleNames = c.CheckSampleNames;
    file.ColumnLabels = c.CheckASCIIFileColumnLabels;
    file.RunInfo = c.CheckRunInfo;
    file.Surfer = c.CheckSurferBASFile && c.IsEnabled("CheckSurferBASFile");
    file.Data = std::move(data);
    // As in PlotGetData, a file takes the middle column once, while the graph above gets a copy
    // per Y item.
    if (code == 21) file.Data.Middle.assign(1, middle);
    file.Samples = std::move(table);
    file.BoundaryRows = rows;
    PlotDoFile(file);
}

}  // namespace tarvelin
