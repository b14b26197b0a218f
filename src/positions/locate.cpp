/*
 * Fills a sample list by type, shows the chosen sample's stage coordinates and fiducials, drives
 * the stage back to one of its lines and turns the selected samples into position file text. State
 * passes through the caller's LocateControls: the current list entry gives a run row, and the
 * sample is read again from that row when it is shown, moved to or exported. The double-click move
 * is the exception and works from the grid's text. The list must be filled before the other steps
 * can find a sample. An export is composed in memory first, so a refusal or stop on the way writes
 * no file.
 */
#include "positions/locate.h"

#include <utility>

#include <cmath>

#include "acquisition/moves.h"
#include "analysis/analysis_driver.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "base/text.h"
#include "base/waits.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "positions/position_files.h"

namespace tarvelin {

namespace {

// Column 0 tells whether a row holds a data line; columns 1 to 4 hold X, Y, Z and W, so an axis
// number is also its column index.
constexpr int kLocateColumns = 5;

// Type 0 sets none of the three flags, which is how the list of all samples is asked for.
SampleTypeOptions Options(int type) {
    SampleTypeOptions o;
    o.OptionStandard = type == 1;
    o.OptionUnknown = type == 2;
    o.OptionWavescan = type == 3;
    return o;
}

// Also drops the current row and its selection, so that a row picked for one sample is not taken
// by TarvFormLocateGo as a line of the next.
void BlankGrid(LocateControls& c) {
    c.GridLocate.assign(kLocateGridLines + 1, std::vector<std::string>(kLocateColumns));
    c.GridRow = 0;
    c.GridRowSelected = false;
    c.FrameCaption = "Fiducial Positions For Fiducial Set ";
    c.TextDescription.clear();
    for (auto& point : c.FiducialTexts) point.fill("");
}

// The current list entry's run row, 0 when the list is empty or has none.
std::int16_t CurrentRow(const LocateControls& c) {
    // ListIndex is written by the window and may be -1 or past the end, so both ends are checked
    // before it indexes ItemData.
    const SampleListBox& l = c.ListLocate;
    if (l.ListCount() == 0 || l.ListIndex < 0 || l.ListIndex >= static_cast<int>(l.ListCount())) return 0;
    return l.ItemData[static_cast<std::size_t>(l.ListIndex)];
}

std::string Coordinate(float v) { return Trim(StrNoBlank(v)); }

}  // namespace

void TarvFormLocateLoad(LocateControls& c) {
    if (SampleIndex.NumberOfSamples == 0)
        Fail("TarvFormLocateLoad", "No samples acquired yet to locate");
    // The full list is the fallback: a last sample whose type is not 1 to 3 keeps it, otherwise
    // the list is filled again for that type.
    TarvFormLocateOption(0, c);
    const std::int16_t last = SampleIndex.SampleTypes[SampleIndex.NumberOfSamples];
    if (last >= 1 && last <= 3) TarvFormLocateOption(last, c);
    BlankGrid(c);
}

// Refills the list but not the grid, which shows the earlier sample until TarvFormLocateLoadGrid
// runs.
void TarvFormLocateOption(int type, LocateControls& c) {
    c.OptionType = type;
    AnalyzeUpdateList(0, Options(type), c.ListLocate);
}

void TarvFormLocateLoadGrid(LocateControls& shown) {
    static constexpr std::string_view title = "TarvFormLocateLoadGrid";
    // A sample without a current entry or without data leaves the grid the
    // operator was reading as it was.
    const std::int16_t row = CurrentRow(shown);
    if (row == 0) return;
    SampleRecord sample;
    DataGetMDBSample(row, sample);
    if (sample.DataRows < 1) Fail(title, "No data for this sample");
    // The work is done on a copy, so an exception halfway leaves the window with the complete
    // earlier sample instead of a half-filled grid.
    LocateControls filled = shown;
    LocateControls& c = filled;
    BlankGrid(c);
    c.GridLocate[0][1] = Tables.MotorLabels[Settings.XMotor];
    c.GridLocate[0][2] = Tables.MotorLabels[Settings.YMotor];
    c.GridLocate[0][3] = Tables.MotorLabels[Settings.ZMotor];
    c.GridLocate[0][4] = Tables.MotorLabels[Settings.WMotor];
    SampleLoadLineStatus(c.GridLocate, sample);
    for (int i = 1; i <= sample.DataRows; ++i) {
        if (static_cast<int>(c.GridLocate.size()) <= i) c.GridLocate.emplace_back(kLocateColumns);
        auto& cells = c.GridLocate[static_cast<std::size_t>(i)];
        cells.resize(kLocateColumns);
        for (int a = 1; a <= 4; ++a) cells[static_cast<std::size_t>(a)] = MiscAutoFormat(sample.StagePositions[i][a]);
    }
    c.FrameCaption = "Fiducial Positions For Fiducial Set " + Str(static_cast<int>(sample.FiducialSetNumbers));
    c.TextDescription = sample.FidDescription;
    // The record counts points and axes from 1, the texts from 0: FidPositions[2][4] goes to
    // FiducialTexts[1][3].
    for (int p = 1; p <= 3; ++p)
        for (int a = 1; a <= 4; ++a)
            c.FiducialTexts[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(a - 1)] =
                Coordinate(sample.FidPositions[p][a]);
    shown = std::move(filled);
}

// Takes the coordinates from the stored sample, not from the grid's formatted text, so the move
// does not depend on how the grid rounds them.
void TarvFormLocateGo(LocateControls& c) {
    static constexpr std::string_view title = "TarvFormLocateGo";
    const std::int16_t row = CurrentRow(c);
    if (row == 0) return;
    SampleRecord sample;
    DataGetMDBSample(row, sample);
    if (sample.DataRows < 1) Fail(title, "No data for this sample");
    int line = 0;
    // A line the operator selected is used even when its status is 0; the search for a good line
    // runs only without a usable selection.
    if (c.GridRow >= 1 && c.GridRow <= sample.DataRows && c.GridRowSelected) {
        line = c.GridRow;
    } else {
        for (int i = 1; i <= sample.DataRows && line == 0; ++i)
            if (sample.Status[i] != 0) line = i;
    }
    if (line == 0) Fail(title, "No undeleted data for this sample");
    MoveLoadCurrent();
    StageArray target{};
    for (int a = 1; a <= 4; ++a) target[a] = sample.StagePositions[line][a];
    MoveLoadStage(target);
    MoveStartMove(false);
}

// Unlike TarvFormLocateGo, this needs no selected flag and reads no sample. The heading row, a row
// past the end and a row with a blank first cell are ignored without a message.
void TarvFormLocateGotoGridRow(const LocateControls& c) {
    const auto r = static_cast<std::size_t>(c.GridRow);
    if (c.GridRow < 1 || r >= c.GridLocate.size() || Trim(c.GridLocate[r][0]).empty()) return;
    MoveLoadCurrent();
    StageArray target{};
    for (std::size_t a = 1; a <= 4; ++a) target[static_cast<int>(a)] = static_cast<float>(Val(c.GridLocate[r][a]));
    MoveLoadStage(target);
    MoveStartMove(false);
}

std::string TarvFormLocateCopyGrid(const LocateControls& c) {
    // A selection of the same shape with nothing marked is passed, so the row the operator has
    // selected does not affect the copied text.
    std::vector<std::vector<bool>> selected;
    for (const auto& row : c.GridLocate) selected.emplace_back(row.size(), false);
    return MiscCopyGridText(1, c.GridLocate, selected);
}

void TarvFormLocateOutput(int mode, LocateControls& c) {
    static constexpr std::string_view title = "TarvFormLocateOutput";
    if (c.ListLocate.ListCount() == 0) Fail(title, "No samples are listed");
    if (c.ListLocate.SelectedRows().empty()) Fail(title, "No position samples were selected for export to ASCII file");
    std::string fileName;
    // The slot may be empty, so it is tested before each call. The true call must be matched by a
    // false one on both ways out of the file dialog, hence the catch that rethrows.
    if (StdPosWindowSlot()) StdPosWindowSlot()(true);
    try {
        IOGetFileName(FileDialogMode::SaveNew, "POS", fileName);
    } catch (...) {
        if (StdPosWindowSlot()) StdPosWindowSlot()(false);
        throw;
    }
    if (StdPosWindowSlot()) StdPosWindowSlot()(false);
    SampleRecord sample;
    std::string content;
    LeftOutSamples left;
    {
        // Cleared here and again when the export is stopped, so a stop request does not carry over
        // into or out of this export.
        Flags.AbortFlag = false;
        Operator().StatusAutoShow("");
        // The destructor hides the status text on a normal end and on an exception alike, and the
        // enclosing block ends it before the closing message box appears.
        struct Hide {
            ~Hide() { Operator().StatusAutoHide(); }
        } hide;
        content = TarvFormLocateOutputPositions(mode, sample, c, left);
    }
    // Written beside the chosen file and put in its place only when complete.
    RunTimeGuard(title, [&] { WriteTableFile(fileName, content); });
    Operator().MsgBox("Position coordinate data exported to " + fileName +
                          (left.Empty() ? "" : "\r\n\r\n" + left.BoxText()),
                      MsgBoxStyle::Information, title);
}

std::string TarvFormLocateOutputPositions(int mode, SampleRecord& sample, const LocateControls& c,
                                          LeftOutSamples& left) {
    // Read once, so that the lines of one file share one layout even though events are pumped
    // between samples.
    const std::int16_t layout = PositionFileLayout();
    std::string content;
    bool first = true;
    std::int16_t firstSet = 0;
    for (const std::int16_t row : c.ListLocate.SelectedRows()) {
        Operator().StatusAutoShow("Exporting positions for sample " + SampleGetString(row) + "...");
        PumpEvents();
        if (WaitStopped()) {
            Flags.AbortFlag = false;
            throw Abort{};
        }
        // A sample left out does not count as the first, so the fiducial lines come from the first
        // sample that loads.
        if (!left.Load(row, sample)) continue;
        // A position file carries one mount's fiducials: lines of another
        // set under them would be re-referenced wrongly on import.
        if (!first && sample.FiducialSetNumbers != firstSet)
            Fail("TarvFormLocateOutputPositions",
                 "The selected samples belong to different fiducial sets (" + StrNoBlank(static_cast<int>(firstSet)) +
                     ", " + StrNoBlank(static_cast<int>(sample.FiducialSetNumbers)) +
                     "). Please export the samples of each fiducial set to a file of its own.");
        if (first) {
            firstSet = sample.FiducialSetNumbers;
            // Set 0 means no fiducial set: nothing is logged, and the file still gets its fiducial
            // lines, with zero points.
            if (sample.FiducialSetNumbers > 0) {
                std::string log = "\r\nSample Coordinates Referenced to Fiducial Set " +
                                  Str(static_cast<int>(sample.FiducialSetNumbers)) + " " + sample.FidDescription +
                                  "\r\n";
                for (int i = 1; i <= 3; ++i) {
                    log += Str(i) + " " + MiscAutoFormat(sample.FidPositions[i][1]) +
                           MiscAutoFormat(sample.FidPositions[i][2]);
                    if (Settings.NumberOfStageMotors > 2) log += MiscAutoFormat(sample.FidPositions[i][3]);
                    if (Settings.NumberOfStageMotors > 3) log += MiscAutoFormat(sample.FidPositions[i][4]);
                    log += "\r\n";
                }
                IOWriteLog(log);
            }
            FiducialPoints points{};
            if (sample.FiducialSetNumbers > 0) points = sample.FidPositions;
            content += PositionFileFiducialLines(points);
            first = false;
        }
        for (int i = 1; i <= sample.DataRows; ++i) {
            // Status 0 marks a deleted line; mode 0 exports it along with the good ones.
            if (mode == 1 && sample.Status[i] == 0) continue;
            PositionFileLine line;
            line.Type = sample.Types;
            line.Number = sample.Numbers;
            line.Name = sample.Names;
            line.X = sample.StagePositions[i][1];
            line.Y = sample.StagePositions[i][2];
            line.Z = sample.StagePositions[i][3];
            line.W = sample.StagePositions[i][4];
            line.Grain = 1;
            content += PositionFileLineText(line, layout);
        }
    }
    return content;
}

}  // namespace tarvelin
