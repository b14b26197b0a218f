/*
 * Carries out list and grid commands on position samples: applying conditions, selecting
 * standards, showing, deleting, and working out plot ranges and outlines. The functions read the
 * selection from a PositionView, whose list entries carry the database row of their sample in
 * Data, and that row, not the list index, goes to the database calls. DigitizeCheckSample turns
 * the selection into one such row and stops the command when there is none. Both whole-sample
 * deletions collect their rows first and then share one path, which deletes the samples, offers to
 * delete fiducial sets left without references, and reloads the list.
 */
#include "positions/automate_lists.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/errors.h"
#include "base/files.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "database/position_fiducial.h"
#include "database/run_options.h"
#include "physics/graph_window.h"
#include "physics/xray_lines.h"
#include "positions/position_lists.h"
#include "positions/position_updates.h"
#include "setup/conditions.h"

namespace tarvelin {

namespace {

// Deletes the rows and reloads the list by the type of the last deleted.
void DeleteAndReload(const std::vector<std::int16_t>& rows, PositionView& view) {
    std::int16_t type = 0;
    PositionDeleteSamples(rows, type);
    // This has to follow the sample deletion, because a set becomes unreferenced only once the
    // samples using it are gone. Abort is caught here so that the list is still reloaded;
    // otherwise it would go on showing deleted samples.
    try {
        FiducialDeleteUnreferenced();
    } catch (const Abort&) {
        // Cancel keeps the remaining sets; the samples are gone either way.
    }
    PositionUpdateOption(rows.empty() ? 0 : type, view);
}

}  // namespace

void AutomateGetConditions(PositionView& view) {
    static constexpr std::string_view title = "AutomateGetConditions";
    // The edit object exists only while a run file is open. It is created before the window is
    // shown and stored after it returns, so without a run the new defaults stay in Settings alone.
    std::optional<RunOptionsEdit> edit;
    if (!Files.RunFileName.empty()) edit.emplace();
    // The window loads the run's defaults as it opens.
    ShowWindowOrStop("FormCOND", "default conditions window", title);
    if (edit) edit->Store();
    const ProgramSettings& s = Settings;
    std::string text = "Conditions (TKCS) " + Str(s.DefaultTakeOff) + ", " + Str(s.DefaultKiloVolts) + ", " +
                       Str(s.DefaultBeamCurrent) + ", " + Str(s.DefaultBeamSize) + ", loaded.\r\n";
    // The column condition is mentioned only when a method is set, but both column fields are
    // passed on below in either case.
    if (s.ColumnConditionMethod > 0)
        text += "Column Condition Method Specified (" + StrNoBlank(static_cast<int>(s.ColumnConditionMethod)) +
                "), Column Condition String = " + s.ColumnConditionString + ", loaded.\r\n\r\n";
    text += "Do you want to apply these conditions to the currently selected position sample(s)?\r\n\r\n"
            "Click No to only apply these conditions to the next position sample that is created.";
    // No is the default button, and any answer but Yes leaves the existing samples as they are.
    if (Operator().MsgBox(text, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title) !=
        MsgBoxAnswer::Yes)
        return;
    PositionSetupValues values;
    values.TakeOff = s.DefaultTakeOff;
    values.KiloVolts = s.DefaultKiloVolts;
    values.BeamCurrent = s.DefaultBeamCurrent;
    values.BeamSize = s.DefaultBeamSize;
    values.ColumnConditionMethod = s.ColumnConditionMethod;
    values.ColumnConditionString = s.ColumnConditionString;
    PositionUpdateSelectedSetups(1, values, view);
}

// Returns the database row of one selected sample. The current entry wins if it is itself
// selected; otherwise the first selected entry is taken. With entries 2 and 5 selected, a current
// entry of 5 gives the row of 5, while a current entry of 3 gives the row of 2. Fail does not
// return, so callers always get a row from a selected entry.
std::int16_t DigitizeCheckSample(const PositionView& view) {
    static constexpr std::string_view title = "DigitizeCheckSample";
    if (view.ListCount() == 0) {
        if (view.OptionType() == 1)
            Fail(title, "No position samples exist yet. Please click a standard from the standard list. If no "
                        "standards are listed, click the Standard | Add Standards To Run menu to add standards to "
                        "the run.");
        Fail(title, "No position samples exist yet. Please click the New Unknown or Wavescan button to create a new "
                    "unknown or wavescan sample.");
    }
    const int current = view.ListIndex();
    if (current >= 0 && current < view.ListCount() && view.ListSelected(current)) return view.ListItem(current).Data;
    for (int i = 0; i < view.ListCount(); ++i)
        if (view.ListSelected(i)) return view.ListItem(i).Data;
    Fail(title, "No position sample selected yet. Please select a sample to digitize or create a new standard, "
                "unknown or wavescan sample.");
}

// Replaces the selection with the listed standards that belong to the run. On return, sample holds
// the last entry read, whether or not it was selected.
void AutomateSelectStandards(PositionSampleRecord& sample, PositionView& view) {
    Hourglass busy;
    if (view.OptionType() != 1 && view.OptionType() != 0) view.ClickOption(1);
    // Checked after the option click, since that can change what is listed.
    if (view.ListCount() == 0) Fail("AutomateSelectStandards", "No position samples are listed");
    for (int i = 0; i < view.ListCount(); ++i) {
        view.ListSetSelected(i, false);
        PositionGetSample(view.ListItem(i).Data, sample);
        // Under option 0 the type is not assured by the list, so each sample's own type is tested.
        if (sample.Types != 1) continue;
        for (int s = 1; s <= RunStandardList.NumberOfStandards && s <= MAXSTD; ++s)
            if (RunStandardList.StandardNumbers[s] == sample.Numbers) view.ListSetSelected(i, true);
    }
}

// The grid is filled from the selected sample first; its row count then shows whether the sample
// has any points.
void AutomateDisplayData(PositionSampleRecord& sample, PositionView& view) {
    const std::int16_t row = DigitizeCheckSample(view);
    PositionGetSampleData(0, row, sample, view);
    if (view.GridPointRows() < 1) Fail("AutomateDisplayData", "No position data for this sample");
}

void AutomateDeleteSelected(PositionView& view) {
    static constexpr std::string_view title = "AutomateDeleteSelected";
    // Called only for its failure when nothing is selected; the row it returns is not needed.
    DigitizeCheckSample(view);
    std::vector<std::int16_t> rows;
    bool all = false;
    for (int i = 0; i < view.ListCount(); ++i) {
        if (!view.ListSelected(i)) continue;
        const PositionListEntry entry = view.ListItem(i);
        if (!all) {
            const std::int16_t answer = MiscMsgBoxAll(title, "Delete position sample " + entry.Text + "?");
            // Cancel ends the questions but does not undo earlier answers: after Yes, No, Cancel,
            // the first sample is still deleted.
            if (answer == MsgBoxAllAnswer::Cancel) break;
            if (answer == MsgBoxAllAnswer::No) continue;
            all = answer == MsgBoxAllAnswer::YesToAll;
        }
        // Rows are only collected here, so the list keeps its order and selection while the loop
        // walks it.
        rows.push_back(entry.Data);
    }
    if (rows.empty()) return;
    DeleteAndReload(rows, view);
}

void AutomateDeleteAll(PositionView& view) {
    static constexpr std::string_view title = "AutomateDeleteAll";
    if (view.ListCount() == 0) Fail(title, "No position samples are listed");
    if (Operator().MsgBox("Delete all position samples currently listed in position list from the position database?",
                          MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                          title) != MsgBoxAnswer::Yes)
        return;
    // Takes every listed entry, selected or not; samples hidden by the current list option are not
    // touched.
    std::vector<std::int16_t> rows;
    for (int i = 0; i < view.ListCount(); ++i) rows.push_back(view.ListItem(i).Data);
    DeleteAndReload(rows, view);
}

void AutomateDeletePositions(PositionSampleRecord& sample, const std::vector<int>& gridRows, PositionView& view) {
    static constexpr std::string_view title = "AutomateDeletePositions";
    const std::int16_t row = DigitizeCheckSample(view);
    // The counts alone cannot tell another sample's grid of as many points
    // from the selected sample's: its numbers would delete the wrong points.
    if (PositionShownRow(view) != row || PositionGetNumberOfRows(row) != view.GridPointRows())
        Fail(title,
             "The number of position rows is the selected position sample from the position list does not match the "
             "number of rows in the digitize grid. To be sure that the correct position data is deleted, double "
             "click the position sample in the list to display the data.");
    // The point numbers come from column 0 of the grid, not from the row positions. Rows outside
    // the grid are ignored: with 5 point rows, a request for 0, 2 and 9 reads row 2 only. All
    // numbers are read before anything is deleted, while the grid still matches the database.
    std::vector<std::int16_t> numbers;
    for (const int r : gridRows)
        if (r >= 1 && r <= view.GridPointRows())
            numbers.push_back(static_cast<std::int16_t>(std::lround(Val(view.GridRow(r)[0]))));
    std::erase_if(numbers, [](std::int16_t n) { return n <= 0; });
    if (!numbers.empty()) PositionDeleteSamplePoints(row, numbers);
    for (PositionLabel l : {PositionLabel::Conditions, PositionLabel::Setups, PositionLabel::FileSetups,
                            PositionLabel::MultipleSetups})
        view.SetLabel(l, "");
    // Reloads the grid even if nothing was deleted, so that the next deletion starts from the
    // stored point numbers.
    PositionGetSampleData(0, row, sample, view);
}

// Asks about each unreferenced set in turn. Cancel leaves by throwing Abort, which the caller must
// handle; sets already confirmed stay deleted.
void FiducialDeleteUnreferenced() {
    static constexpr std::string_view title = "FiducialDeleteUnreferenced";
    for (const PositionListEntry& set : PositionFiducialSets()) {
        if (set.Data <= 0 || PositionFiducialReferenced(set.Data)) continue;
        const MsgBoxAnswer answer = Operator().MsgBox(
            "Fiducial set " + Str(static_cast<int>(set.Data)) +
                " is not referenced by any position samples in the position database. Do you want to delete this "
                "fiducial set?",
            MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title);
        if (answer == MsgBoxAnswer::Cancel) throw Abort{};
        if (answer == MsgBoxAnswer::Yes) PositionFiducialDelete(set.Data);
    }
}

// Widens the shorter axis evenly on both sides so that both ranges have the same length and the
// plot keeps its proportions. For x from 0 to 10 and y from 2 to 6, the spans are 10 and 4, so y
// grows by 3 each way to -1 to 9. If either list is empty, the default ranges are returned.
PlotRanges AutomatePlotRanges(const std::vector<float>& x, const std::vector<float>& y) {
    PlotRanges r;
    if (x.empty() || y.empty()) return r;
    const auto [xmin, xmax] = std::minmax_element(x.begin(), x.end());
    const auto [ymin, ymax] = std::minmax_element(y.begin(), y.end());
    r = {*xmin, *xmax, *ymin, *ymax};
    const float dx = r.XMax - r.XMin, dy = r.YMax - r.YMin;
    if (dx > dy) {
        r.YMin -= (dx - dy) / 2;
        r.YMax += (dx - dy) / 2;
    } else {
        r.XMin -= (dy - dx) / 2;
        r.XMax += (dy - dx) / 2;
    }
    return r;
}

void AutomatePlotBoundary(GraphControl& graph, const PositionPointArrays& b, int count, bool monochrome) {
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    if (n < 1 || b.X.size() < n || b.Y.size() < n) return;
    GraphWindowControls controls;
    controls.Graph1 = &graph;
    const int colour = monochrome ? 0 : 4;
    for (std::size_t i = 0; i < n; ++i) {
        // With 4 points the lines run 0-1, 1-2, 2-3 and 3-0.
        const std::size_t j = (i + 1) % n;  // the last point closes on the first
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // The points are converted to the graph's coordinates first, because the line call takes
        // absolute positions.
        XrayPlotConvert(controls, b.X[i], b.Y[i], x1, y1);
        XrayPlotConvert(controls, b.X[j], b.Y[j], x2, y2);
        graph.GSLineAbs(x1, y1, x2, y2, colour);
    }
}

}  // namespace tarvelin
