/*
 * Chooses, checks and edits the standard, the interference standards and the volatile calibration
 * that each analysed channel of a sample uses. Defaults and checks rest on the same test: the
 * weight percent the standards database gives for an element, held against MinimumStandardPercent.
 * Editing goes through two shared globals, AssignmentForm and the working sample in ElementEditor.
 * GetElmSetStdLoad must fill both first; the dialog functions then change the form or compute
 * fits, and GetElmSetStdSave writes the form back into the edited channel. List selections in the
 * form count from 0, while channels, run standards and interference slots count from 1.
 */
#include "analysis/standard_assignments.h"

#include <memory>

#include "analysis/element_editor.h"
#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/globals.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "database/sample_rows.h"
#include "database/standards.h"
#include "physics/interference.h"

namespace tarvelin {

namespace {

// The weight percent of `symbol` in the standard read into `w`; 0 when absent.
float PercentIn(const SampleRecord& w, const std::string& symbol) {
    // Positions count from 1, so 0 can only mean absent. The search covers ChannelCount, not just
    // the analysed channels.
    const int at = IPOS1(w.ChannelCount, symbol, w.Symbol);
    return at > 0 ? w.ElmPercent[at] : 0.0f;
}

// Gives the position in the run list, counted from 1, or 0 when the standard is not in this run.
// GetElmCheckStdAssigns uses it both as that test and to look up the standard's name.
int StandardAssignmentsRunStandardPosition(std::int16_t number) {
    const auto& l = RunStandardList;
    for (int j = 1; j <= l.NumberOfStandards; ++j)
        if (l.StandardNumbers[j] == number) return j;
    return 0;
}

// Here j is a position in the run list, not a standard number.
std::string StandardItemText(int j) {
    return FormatText(std::to_string(RunStandardList.StandardNumbers[j]), "@@@@") + " " +
           RunStandardList.StandardNames[j];
}

const std::string kAddStandard =
    "Change the standard assignment or use the Add Standards to Run menu under the Standard main menu to add the "
    "standard to the run and acquire data for it.";

// For each of `channels` of `s`, the run standard richest in its element
// (ties: the one listed first) when it holds at least MinimumStandardPercent,
// else 0. Each run standard is read once into `scratch`.
std::vector<std::int16_t> RichestStandards(const SampleRecord& s, const std::vector<int>& channels,
                                           SampleRecord& scratch) {
    const int n = RunStandardList.NumberOfStandards;
    // One row per channel and one column per run standard; column 0 stays unused so that j indexes
    // the run list and the row alike.
    std::vector<std::vector<float>> c(channels.size(), std::vector<float>(static_cast<std::size_t>(n) + 1, 0.0f));
    for (int j = 1; j <= n; ++j) {
        StandardGetMDBStandard(RunStandardList.StandardNumbers[j], scratch);
        RunTimeGuard("GetElmLoadDefaultStds", [&] {
            for (std::size_t k = 0; k < channels.size(); ++k)
                c[k][static_cast<std::size_t>(j)] = PercentIn(scratch, s.Symbol[channels[k]]);
        });
    }
    std::vector<std::int16_t> richest(channels.size(), 0);
    for (std::size_t k = 0; k < channels.size(); ++k) {
        // The first standard is taken as it comes, and a later one must be strictly richer to
        // replace it. With 12, 40 and 40 percent, best ends as 2.
        int best = 0;
        for (int j = 1; j <= n; ++j)
            if (best == 0 || c[k][static_cast<std::size_t>(j)] > c[k][static_cast<std::size_t>(best)]) best = j;
        // Testing the richest alone is enough: if it falls short of the minimum, so do the others.
        // The channel then keeps 0, which callers read as no standard found.
        if (best > 0 && c[k][static_cast<std::size_t>(best)] >= ProgramData.MinimumStandardPercent)
            richest[k] = RunStandardList.StandardNumbers[best];
    }
    return richest;
}

void TellDefaultsLoaded() {
    const std::string text =
        "Default standard assignments were loaded for the sample(s) based on the highest concentration of the "
        "element in the standards. It may be necessary to modify these default standard assignments for best "
        "results.";
    if (Flags.AutomateInProgress) MiscMsgBoxTim("GetElmLoadDefaultStds", text, 10.0f);
    else Operator().MsgBox(text, MsgBoxStyle::Information, "GetElmLoadDefaultStds");
}

}  // namespace

// Only channels whose StdAssign is 0 are looked at, so assignments already made stay as they are.
// A channel for which no standard is rich enough keeps 0, which GetElmCheckStdAssigns refuses.
void GetElmLoadDefaultStds(SampleRecord& sample, SampleRecord& scratch) {
    std::vector<int> missing;
    for (int k = 1; k <= sample.AnalyzedChannelCount; ++k)
        if (sample.StdAssign[k] == 0) missing.push_back(k);
    // Returning before the run list is looked at lets a fully assigned sample pass even in a run
    // without standards.
    if (missing.empty()) return;
    if (RunStandardList.NumberOfStandards == 0)
        Fail("GetElmLoadDefaultStds",
             "No standards in this run. To add standards, click the Standard | Add Standards to Run menu in the main "
             "window and try again.");
    const std::vector<std::int16_t> richest = RichestStandards(sample, missing, scratch);
    bool assigned = false;
    // The two lists run in parallel: richest[k] belongs to channel missing[k], not to channel k.
    // If channels 2 and 5 lack a standard, richest[1] is for channel 5.
    for (std::size_t k = 0; k < missing.size(); ++k) {
        if (richest[k] == 0) continue;
        sample.StdAssign[missing[k]] = richest[k];
        assigned = true;
    }
    if (assigned) TellDefaultsLoaded();
}

// Clears what was chosen for the old element in any type of sample, then looks for a new standard
// where one is needed. Unlike GetElmLoadDefaultStds, it does not fail when the run has no
// standards; that case ends in the same message as a run where none holds the element.
void GetElmChangedElement(SampleRecord& sample, int chan, SampleRecord& scratch, std::string_view title) {
    SampleRecord& s = sample;
    s.StdAssign[chan] = 0;
    s.StdAssignsFlag[chan] = 0;
    // These arrays take the slot first and the channel second, so the loops empty all slots of
    // this channel and leave the other channels alone.
    for (int k = 1; k <= MAXINTF; ++k) {
        s.IntfElement[k][chan].clear();
        s.IntfStd[k][chan] = 0;
    }
    for (int k = 1; k <= MAXMAN; ++k) s.MANStdAssign[k][chan] = 0;
    s.VolatileCorrectionUnks[chan] = 0;
    s.VolatileFitSlope[chan] = 0;
    s.VolatileFitDeviation[chan] = 0;
    // A concentration given for the old element is none of the new one's.
    s.ElmPercent[chan] = 0;
    // A channel without an x-ray line is not analysed, and sample types other than 1 and 2 take no
    // default standard here, so for them the clearing was all there is to do.
    if (Trim(s.Xray[chan]).empty() || (s.Types != 1 && s.Types != 2)) return;
    // The list holds just this channel, so front() is its answer. A result of 0 covers both an
    // empty run list and a run with no standard rich enough.
    const std::int16_t richest =
        RunStandardList.NumberOfStandards > 0 ? RichestStandards(s, {chan}, scratch).front() : std::int16_t{0};
    if (richest != 0) {
        s.StdAssign[chan] = richest;
        TellDefaultsLoaded();
        return;
    }
    const std::string element = Trim(s.Symbol[chan]);
    Operator().MsgBox("No standard of this run holds " + element + ": channel " + std::to_string(chan) + " (" +
                          element + " " + Trim(s.Xray[chan]) +
                          ") has no standard assigned. Add a standard holding it with the Add Standards to Run menu "
                          "under the Standard main menu, or assign one with the Standard Assignments button in the "
                          "ANALYZE! window.",
                      MsgBoxStyle::Information, title);
}

// Overwrites ElementWorkSample with each standard it looks up, so GetElmSetStdLoad has to run
// again before the dialog functions use the working sample.
void GetElmCheckStdAssigns() {
    const SampleRecord& s = ElementEditor.ElementEditorSample;
    SampleRecord& w = ElementEditor.ElementWorkSample;
    constexpr std::string_view title = "GetElmCheckStdAssigns";
    const std::string sampleText = Str(static_cast<int>(s.Numbers)) + " " + s.Names;
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        const std::string chan = s.Symbol[i] + " " + s.Xray[i];
        const std::int16_t std = s.StdAssign[i];
        int j = StandardAssignmentsRunStandardPosition(std);
        // Membership of the run is tested before the database is read, and from here on j is a
        // valid position for the name used in the next message.
        if (std == 0 || j == 0)
            Fail(title, "Standard number " + Str(static_cast<int>(std)) + ", the assigned standard for " + chan +
                            ", does not exist in this run. " + kAddStandard);
        StandardGetMDBStandard(std, w);
        const float p = PercentIn(w, s.Symbol[i]);
        // Exactly 0 is worded as absent, anything else below the minimum as insufficient: with a
        // minimum of 1, a standard holding 0.4 percent is "Insufficient".
        if (p < ProgramData.MinimumStandardPercent)
            Fail(title, std::string(p == 0 ? "No " : "Insufficient ") + s.Symbol[i] + " found in standard " +
                            Str(static_cast<int>(std)) + " " + RunStandardList.StandardNames[j] +
                            ". Try assigning a different standard to sample " + sampleText +
                            " for the analysis of " + s.Symbol[i] +
                            " using the Standard Assigments button in the ANALYZE! window.");
        for (int k = 1; k <= MAXINTF; ++k) {
            const std::int16_t istd = s.IntfStd[k][i];
            // Slots may be empty in the middle, so an unused one is skipped rather than ending the
            // loop.
            if (istd <= 0) continue;
            const std::string& ie = s.IntfElement[k][i];
            j = StandardAssignmentsRunStandardPosition(istd);
            if (j == 0)
                Fail(title, "Standard number " + Str(static_cast<int>(istd)) +
                                ", the assigned interference standard for " + chan + ", does not exist in this run. " +
                                kAddStandard);
            StandardGetMDBStandard(istd, w);
            if (MiscStringsAreSame(ie, s.Symbol[i]))
                Fail(title, "The element " + ie + " was assigned as an interfering element for " + chan +
                                ". You cannot assign an interference to the same element. Make sure that the "
                                "interference was correctly assigned, and try again.");
            // The percentage that matters here is that of the interfering element, because the
            // interference standard has to show what that element adds to the channel's line.
            const float q = PercentIn(w, ie);
            if (q < ProgramData.MinimumStandardPercent)
                Fail(title, std::string(q == 0 ? "No " : "Insufficient ") + ie + " found in interference standard " +
                                Str(static_cast<int>(istd)) + " " + RunStandardList.StandardNames[j] +
                                ". Try assigning a different interference standard to sample " + sampleText +
                                " for the analysis of " + s.Symbol[i] + " interfered by " + ie +
                                " using the Standard Assigments button in the ANALYZE! window.");
        }
    }
}

void GetElmSetStdLoad(int chan, const SampleRecord& sample) {
    auto& ed = ElementEditor;
    // Everything below reads this copy, and the volatile fit and GetElmSetStdSave later write to
    // it.
    ed.ElementWorkSample = sample;
    ed.ElementEditChannel = chan;
    const SampleRecord& s = ed.ElementWorkSample;
    StandardAssignmentForm f;
    f.Element = s.Symbol[chan];
    f.Xray = s.Xray[chan];
    f.FrameCaption = "Enter Standard Assignments For: " + f.Element + " " + f.Xray;
    for (int j = 1; j <= RunStandardList.NumberOfStandards; ++j) {
        f.Standards.push_back({StandardItemText(j), RunStandardList.StandardNumbers[j]});
        // The run list counts from 1 and the form's list from 0. An assigned standard that is not
        // in the run leaves the selection at -1, and saving the form then stores 0.
        if (RunStandardList.StandardNumbers[j] == s.StdAssign[chan]) f.SelectedStandard = j - 1;
    }
    // The channel's own element is listed too; choosing it is refused by GetElmCheckStdAssigns,
    // not here.
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) f.InterferingElements.push_back(s.Symbol[i]);
    for (int k = 1; k <= MAXINTF; ++k) {
        if (Trim(s.IntfElement[k][chan]).empty()) continue;
        const int at = IPOS1(s.AnalyzedChannelCount, s.IntfElement[k][chan], s.Symbol);
        // An interfering element that is not among the analysed ones stays at -1, and
        // GetElmSetStdSave then empties the slot.
        if (at > 0) f.SelectedInterferingElement[static_cast<std::size_t>(k - 1)] = at - 1;
        for (std::size_t j = 0; j < f.Standards.size(); ++j)
            if (f.Standards[j].Number == s.IntfStd[k][chan])
                f.SelectedInterferenceStd[static_cast<std::size_t>(k - 1)] = static_cast<int>(j);
    }
    for (int row = 1; row <= SampleIndex.NumberOfSamples; ++row)
        if (SampleIndex.SampleTypes[row] == 2)
            f.Unknowns.push_back({SampleGetString(static_cast<std::int16_t>(row)), SampleIndex.SampleNumbers[row]});
    f.VolatileEnabled = s.Order[chan] == 1 && s.Types == 2;
    f.VirtualStandard = s.StdAssignsFlag[chan] >= 1;
    f.VirtualStandardEnabled = FileInfo.RunFileVersion >= 5.37f;
    // The form must be in the global before an unknown is selected, because
    // GetElmSetStdPlotVolatileFit reads AssignmentForm.
    AssignmentForm = std::move(f);
    for (std::size_t u = 0; u < AssignmentForm.Unknowns.size(); ++u)
        if (AssignmentForm.Unknowns[u].Number == s.VolatileCorrectionUnks[chan])
            AssignmentForm.SelectedUnknown = static_cast<int>(u);
    if (AssignmentForm.SelectedUnknown >= 0) GetElmSetStdPlotVolatileFit(1);
}

namespace {

// Runs the fit of the selected unknown on the working channel.
void RunVolatileFit(StandardAssignmentForm& f, SampleRecord& s, int chan, std::int16_t number) {
    // A calibrating unknown with the working sample's own number means that the sample calibrates
    // itself, which fills SelfFits instead of Fit. The one to be filled is emptied first, so no
    // points of an earlier fit stay in it.
    if (number == s.Numbers) {
        f.SelfFits = {};
        VolatileCalculateFitSelfAll(f.SelfFits, chan, s);
    } else {
        f.Fit = {};
        VolatileCalculateFit(number, f.Fit, chan, s);
    }
}

}  // namespace

bool GetElmSetStdPlotVolatileFit(int /*mode*/) {
    auto& f = AssignmentForm;
    auto& s = ElementEditor.ElementWorkSample;
    const int chan = ElementEditor.ElementEditChannel;
    // Set before anything can go wrong, so with no unknown selected, or a fit that fails, the
    // label does not claim a correction.
    f.LabelVolatile = "No Volatile Correction";
    if (f.SelectedUnknown < 0 || f.SelectedUnknown >= static_cast<int>(f.Unknowns.size())) return false;
    const std::int16_t number = f.Unknowns[static_cast<std::size_t>(f.SelectedUnknown)].Number;
    RunVolatileFit(f, s, chan, number);
    const bool self = number == s.Numbers;
    f.LabelFitCoefficients = (self ? "Average Slope of Log Counts = " : "Slope of Log Counts = ") +
                             StrNoBlank(s.VolatileFitSlope[chan]);
    f.LabelVolatile = self ? "Using (Self) Calibration Volatile Correction"
                           : "Using (Assigned) Calibration Volatile Correction";
    return true;
}

// Changes the form only; the channel keeps its calibration until GetElmSetStdSave stores 0 for it.
void GetElmSetStdRemoveFit() {
    AssignmentForm.SelectedUnknown = -1;
    AssignmentForm.LabelVolatile = "No Volatile Correction";
}

void GetElmSetStdRemoveInterf(int row) {
    // Rows count from 0, so row 2 stands for slot 3 of the sample. Rows out of range are ignored.
    if (row < 0 || row >= MAXINTF) return;
    AssignmentForm.SelectedInterferingElement[static_cast<std::size_t>(row)] = -1;
    AssignmentForm.SelectedInterferenceStd[static_cast<std::size_t>(row)] = -1;
}

// The report is built from the working sample, which holds the form's choices only after
// GetElmSetStdSave.
void GetElmSetStdLoadInterference() {
    AssignmentForm.Interference =
        Interf2LoadElement(0, ElementEditor.ElementEditChannel, ElementEditor.ElementWorkSample);
}

void GetElmSetStdSave() {
    auto& f = AssignmentForm;
    auto& s = ElementEditor.ElementWorkSample;
    const int c = ElementEditor.ElementEditChannel;
    // The volatile fit may fail: run it first, so a refusal stores nothing.
    std::int16_t volatileNumber = 0;
    if (f.SelectedUnknown >= 0 && f.SelectedUnknown < static_cast<int>(f.Unknowns.size())) {
        volatileNumber = f.Unknowns[static_cast<std::size_t>(f.SelectedUnknown)].Number;
        RunVolatileFit(f, s, c, volatileNumber);
    }
    // Turns a list selection into a standard number; -1 or a position past the end gives 0,
    // meaning none assigned.
    auto numberOf = [&](int index) {
        return index >= 0 && index < static_cast<int>(f.Standards.size())
                   ? f.Standards[static_cast<std::size_t>(index)].Number
                   : std::int16_t{0};
    };
    s.StdAssign[c] = numberOf(f.SelectedStandard);
    // Each slot is emptied and refilled only when both an element and a standard are selected.
    // Rows keep their places: filling rows 0 and 2 gives slots 1 and 3 and leaves slot 2 empty.
    for (int k = 1; k <= MAXINTF; ++k) {
        s.IntfElement[k][c].clear();
        s.IntfStd[k][c] = 0;
        const int e = f.SelectedInterferingElement[static_cast<std::size_t>(k - 1)];
        const int st = f.SelectedInterferenceStd[static_cast<std::size_t>(k - 1)];
        if (e >= 0 && e < static_cast<int>(f.InterferingElements.size()) && st >= 0 &&
            st < static_cast<int>(f.Standards.size())) {
            s.IntfElement[k][c] = f.InterferingElements[static_cast<std::size_t>(e)];
            s.IntfStd[k][c] = numberOf(st);
            // One stored interference turns the correction on in the run options. Removing
            // interferences does not turn it off here, as the option is not tied to this channel.
            RunOptions.UseInterfFlag = true;
        }
    }
    s.VolatileCorrectionUnks[c] = volatileNumber;
    if (volatileNumber != 0) RunOptions.UseVolElFlag = true;
    s.StdAssignsFlag[c] = f.VirtualStandard ? 1 : 0;
    // Comes last so that the redrawn grid row shows the values just stored.
    GetElmUpdate(c);
}

}  // namespace tarvelin
