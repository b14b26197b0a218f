/*
 * Fills a window's sample list from the position database, shows one sample's labels and points,
 * and sends the stage to a point. PositionLoad prepares the file and picks a type option; a list
 * fill reads the Sample table, passes over faulty records and keeps the highest numbers in
 * PositionLists; PositionGetSampleData then displays one row. The window carries the shared state:
 * its sample row text names the sample shown, and GridChangeCount holds the database change count
 * the grid was read under, which is how a stale grid is recognised. Re-ordering swaps stored
 * numbers and fills the list again, because the list order comes from those numbers.
 */
#include "positions/position_lists.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "acquisition/activity_start.h"
#include "acquisition/moves.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/position_database.h"
#include "database/transactions.h"

namespace tarvelin {

namespace {

void PrepareFile() {
    // The error_code form of exists does not throw: a path that cannot be examined counts as
    // missing and goes to PositionOpenNewFile. The update step runs on every call, for a new file
    // as for an old one.
    std::error_code ec;
    if (!std::filesystem::exists(PositionDatabaseFileName(), ec)) PositionOpenNewFile();
    PositionUpdateMDBFile();
}

void ClearLabels(PositionView& view) {
    for (PositionLabel l : {PositionLabel::Conditions, PositionLabel::Setups, PositionLabel::FileSetups,
                            PositionLabel::MultipleSetups})
        view.SetLabel(l, "");
}

// Stops at the smaller of the count and the vector's size, so a count larger than the stored
// numbers cannot index past the end: a count of 3 with the numbers 4 and 7 gives "4, 7".
std::string JoinSetups(const PositionSampleRecord& s) {
    std::string text;
    for (int i = 0; i < s.MultipleSetupCount && static_cast<std::size_t>(i) < s.MultipleSetupNumbers.size(); ++i)
        text += (i ? ", " : "") + StrNoBlank(static_cast<int>(s.MultipleSetupNumbers[static_cast<std::size_t>(i)]));
    return text;
}

// The operator's "Go To" of a point: a move of its own.
void MoveStageTo(const PositionRecord& point) {
    OperatorStart("PositionGotoPosition", [&] {
        MoveLoadCurrent();
        // The axes occupy elements 1 to 4 in the order X, Y, Z, W; element 0 is left at zero.
        StageArray target{};
        target[1] = point.StageX;
        target[2] = point.StageY;
        target[3] = point.StageZ;
        target[4] = point.StageW;
        MoveLoadStage(target);
        MoveStartMove(false);
    });
}

}  // namespace

std::string PositionListText(const PositionSampleRecord& s) {
    // Str keeps a blank for the sign, so number 7 becomes " 7" and is padded to "   7", and
    // fiducial set 0 becomes " 0", which makes the double blank after "Fid". A type outside 1 to 3
    // gets an empty prefix.
    const char* prefix = s.Types == 1 ? "St" : s.Types == 2 ? "Un" : s.Types == 3 ? "Wa" : "";
    return std::string(prefix) + " " + FormatText(Str(static_cast<int>(s.Numbers)), "@@@@") + " Fid " +
           Str(static_cast<int>(s.FiducialSets)) + " " + s.Names;
}

// The column order is a contract with PositionGridPoint and with callers that read column 0 as the
// point number. X, Y and Z pass through MiscAutoFormatM, so the grid holds them only to the
// precision shown.
PositionGridRow PositionGridText(std::int16_t pointNumber, const PositionRecord& p) {
    return {Str(static_cast<int>(pointNumber)), MiscAutoFormatM(p.StageX), MiscAutoFormatM(p.StageY),
            MiscAutoFormatM(p.StageZ),          Str(p.StageW),              Str(static_cast<int>(p.GrainNumber)),
            p.AutoFocus ? "-1" : " 0"};
}

// Reads the columns PositionGridText wrote, except column 0: the record does not carry its point
// number. A nonzero last column means autofocus, so "-1" gives true and " 0" gives false.
PositionRecord PositionGridPoint(const PositionGridRow& row) {
    PositionRecord p;
    p.StageX = static_cast<float>(Val(row[1]));
    p.StageY = static_cast<float>(Val(row[2]));
    p.StageZ = static_cast<float>(Val(row[3]));
    p.StageW = static_cast<float>(Val(row[4]));
    p.GrainNumber = static_cast<std::int16_t>(std::lround(Val(row[5])));
    p.AutoFocus = std::lround(Val(row[6])) != 0;
    return p;
}

std::int16_t PositionShownRow(const PositionView& view) {
    const double row = Val(view.SampleRowText());
    // The range is tested before the cast because 40000 does not fit in 16 bits; it gives 0, the
    // value for no sample. A fraction is cut off, so 12.7 gives 12.
    return row >= 1 && row <= 32767 ? static_cast<std::int16_t>(row) : 0;
}

void PositionLoad(PositionView& view) {
    // The file has to be in place before PositionGetLastType looks for the newest sample's type.
    PrepareFile();
    view.GridClear();
    std::int16_t type = 0;
    PositionGetLastType(type);
    PositionUpdateOption(type, view);
    view.SetStageEnabled(Settings.StageBitMapCount > 0);
}

void PositionUpdateOption(std::int16_t type, PositionView& view) {
    ClearLabels(view);
    // Types outside 1 to 3 fall back to option 0, so a type of 5 clicks the same option as 0.
    view.ClickOption(type >= 1 && type <= 3 ? type : 0);
}

void PositionLoadType(std::int16_t type, PositionSampleRecord& sample, PositionView& view) {
    ClearLabels(view);
    PrepareFile();
    PositionLoadList(type, view);
    if (view.ListCount() > 0) {
        // The list is ordered by number within a type, so the last item is the highest-numbered
        // sample of the type.
        const int last = view.ListCount() - 1;
        view.SetListIndex(last);
        PositionGetSampleData(0, view.ListItem(last).Data, sample, view);
    } else {
        // With no sample to show, the points and row of the sample shown before would otherwise
        // stay on the window.
        view.GridClear();
        view.SetSampleRowText("");
    }
    // Re-ordering is offered for the same two types that PositionChangeOrder accepts.
    view.SetOrderEnabled(type == 2 || type == 3);
}

void PositionLoadList(std::int16_t type, PositionView& view) {
    static constexpr std::string_view title = "PositionLoadList";
    // Samples are gathered here and reach the window only after the guarded block has finished, so
    // a failed read leaves the previous list standing.
    std::vector<PositionSampleRecord> samples;
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(true);
        // Points no sample owns would otherwise vanish from every list.
        PositionReportUnownedPoints(db, title);
        // Collected once before the loop, so that each sample's fiducial set can be checked
        // without a query of its own.
        std::set<double> fiducialSets;
        for (Recordset sets = db.Select("SELECT DISTINCT FidSetNumber AS F FROM Fiducial"); !sets.Eof();
             sets.MoveNext())
            fiducialSets.insert(sets.Get("F").Number());
        // A record that is no position sample is passed over, and said once:
        // listed, it would send the automation to a wrong sample, set or
        // beam, or stop every list with an overflow.
        std::string firstRow, firstFault;
        int faults = 0;
        std::int16_t lastUnknown = 0, lastWavescan = 0;
        // Ordered by type and by number as numbers: a text order puts 1000
        // before 999, and the automation visits the list in this order.
        for (Recordset rs = db.Select("SELECT Sample.* FROM Sample ORDER BY Types, Numbers, RowOrder"); !rs.Eof();
             rs.MoveNext()) {
            if (std::string fault = PositionSampleRowFault(rs, fiducialSets); !fault.empty()) {
                // Only the first fault keeps its row and text, while the counter takes in the
                // rest: three faulty records give one report with the first one's details and a
                // count of 3.
                if (faults++ == 0) {
                    firstRow = StoredValueText(rs, "RowOrder");
                    firstFault = std::move(fault);
                }
                continue;
            }
            const PositionFields f(rs, db, "Sample");
            PositionSampleRecord s;
            s.RowOrder = f.Integer("RowOrder");
            s.Types = f.Integer("Types");
            s.Numbers = f.Integer("Numbers");
            s.FiducialSets = f.Integer("FiducialSets");
            s.Names = rs.Text("Names");
            // Taken before the type filter, so both highest numbers cover the whole database even
            // when the list shows one type: unknowns 3, 7 and 5 give 7 while only standards are
            // listed. Records passed over above do not count.
            if (s.Types == 2) lastUnknown = std::max(lastUnknown, s.Numbers);
            if (s.Types == 3) lastWavescan = std::max(lastWavescan, s.Numbers);
            if (type <= 0 || s.Types == type) samples.push_back(std::move(s));
        }
        PositionLists.LastPositionUnknownNumber = lastUnknown;
        PositionLists.LastPositionWavescanNumber = lastWavescan;
        PositionReportSkippedSamples(db, title, firstRow, firstFault, faults);
    });
    view.ListClear();
    // Each item carries its RowOrder as data; the other procedures find the sample by it, not by
    // the item's place in the list.
    for (const PositionSampleRecord& s : samples) view.ListAdd({PositionListText(s), s.RowOrder});
}

void PositionGetSampleData(std::int16_t mode, std::int16_t row, PositionSampleRecord& sample, PositionView& view) {
    // The count first: a write between it and the reading makes the grid
    // stale at once, never current with older points.
    const std::uint64_t count = PositionDatabaseChangeCount();
    // Read before the mode test, so the caller's record is refreshed even when the display is left
    // alone.
    PositionGetSample(row, sample);
    if (mode == 1 && PositionShownRow(view) == row && view.GridChangeCount == count) return;
    const PositionSampleRecord& s = sample;
    std::string conditions = "KiloVolts = " + StrNoBlank(s.KiloVolts) + "     Beam Current = " +
                             StrNoBlank(s.BeamCurrents) + "     Beam Size = " + StrNoBlank(s.BeamSizes);
    if (s.ColumnConditionMethods > 0) conditions += "\nColumn Condition String = " + s.ColumnConditionStrings;
    view.SetLabel(PositionLabel::Conditions, conditions);
    view.SetLabel(PositionLabel::Setups, "Sample Setup Number = " + StrNoBlank(static_cast<int>(s.SetupNumbers)));
    view.SetLabel(PositionLabel::FileSetups,
                  !s.FileSetupNames.empty() ? "File Setup = " + s.FileSetupNames + " (" +
                                                  StrNoBlank(static_cast<int>(s.FileSetupNumbers)) + ")"
                                            : " File Setup = NONE");
    view.SetLabel(PositionLabel::MultipleSetups, s.MultipleSetupCount <= 0 ? " Multiple Setups = NONE"
                                                                          : "Multiple Setups = " + JoinSetups(s));
    const auto points = PositionGetSamplePoints(row);
    view.GridClear();
    std::vector<PositionGridRow> rows;
    rows.reserve(points.size());
    for (const auto& [number, point] : points) rows.push_back(PositionGridText(number, point));
    view.GridAppendAll(rows);
    view.SetSampleRowText(StrNoBlank(static_cast<int>(row)));
    // BeamCenter counts its axes from 1 and the boxes from 0. The position updates read these
    // boxes back as a reference point.
    for (int a = 0; a < 4; ++a) view.SetBeamCenterText(a, ShownGeneral(s.BeamCenter[a + 1]));
    view.GridChangeCount = count;
}

bool PositionShowCurrent(PositionView& view) {
    const int index = view.ListIndex();
    const std::int16_t row =
        index >= 0 && index < view.ListCount() ? static_cast<std::int16_t>(view.ListItem(index).Data) : 0;
    // An index outside the list, such as -1 for no current item, has become row 0 and ends here.
    if (row <= 0) return false;
    const std::uint64_t count = PositionDatabaseChangeCount();
    if (row == PositionShownRow(view) && view.GridChangeCount == count) return false;
    PositionSampleRecord sample;
    try {
        PositionGetSampleData(0, row, sample, view);
    } catch (const Abort&) {
        // A sample the file no longer holds as listed is said once: the
        // empty grid is current for it until the file changes again.
        view.GridClear();
        view.SetSampleRowText(StrNoBlank(static_cast<int>(row)));
        view.GridChangeCount = count;
        // The refusal still reaches the caller. The next call finds the same row and count and
        // returns false without reading again.
        throw;
    }
    return true;
}

long PositionLoadNumberofPositions(std::int16_t type, PositionView& view) {
    long count = 0;
    RunTimeGuard("PositionLoadNumberofPositions", [&] {
        Database db = PositionOpenDatabase(true);
        // The inner join leaves out points whose sample does not exist, so the count covers only
        // points that belong to a sample.
        Recordset rs = type <= 0 ? db.Select("SELECT COUNT(*) AS N FROM Position INNER JOIN Sample ON "
                                             "Position.PosToRow = Sample.RowOrder WHERE Sample.Types > 0")
                                 : db.Select("SELECT COUNT(*) AS N FROM Position INNER JOIN Sample ON "
                                             "Position.PosToRow = Sample.RowOrder WHERE Sample.Types = ?",
                                             {type});
        count = rs.Long("N");
    });
    view.SetNumberOfPositions(count);
    return count;
}

void PositionChangeOrder(std::int16_t direction, PositionView& view) {
    const int type = view.OptionType();
    if (type != 2 && type != 3) return;
    const int count = view.ListCount();
    const int index = view.ListIndex();
    if (count == 0 || index < 0 || !view.ListSelected(index)) return;
    // Every direction other than 1 means the previous item. At either end there is no neighbour:
    // index 0 going back gives -1 and nothing happens.
    const int other = direction == 1 ? index + 1 : index - 1;
    if (other < 0 || other >= count) return;
    PositionChangeOrder2(view.ListItem(index).Data, view.ListItem(other).Data);
    PositionSampleRecord sample;
    PositionLoadList(static_cast<std::int16_t>(type), view);
    if (other < view.ListCount()) {
        // The moved sample now stands at its neighbour's place, so the selection follows it: with
        // numbers 4, 5 and 6, moving 5 down makes it 6, and it is selected at index 2.
        view.SetListIndex(other);
        PositionGetSampleData(0, view.ListItem(other).Data, sample, view);
    }
}

void PositionChangeOrder2(std::int16_t rowOne, std::int16_t rowTwo) {
    static constexpr std::string_view title = "PositionChangeOrder2";
    RunTimeGuard(title, [&] {
        Database db = PositionOpenDatabase(false);
        TransactionGuard transaction(title, db.Path());
        // Two recordsets on one table let each keep its own found row, so both can be read side by
        // side.
        Recordset one = db.OpenTable("Sample");
        one.Seek("Sample Rows", rowOne);
        if (one.NoMatch()) Fail(title, "Position sample one " + Str(static_cast<int>(rowOne)) + " not found");
        Recordset two = db.OpenTable("Sample");
        two.Seek("Sample Rows", rowTwo);
        if (two.NoMatch()) Fail(title, "Position sample two " + Str(static_cast<int>(rowTwo)) + " not found");
        const std::int16_t typeOne = one.Integer("Types"), typeTwo = two.Integer("Types");
        if ((typeOne != 2 && typeOne != 3) || (typeTwo != 2 && typeTwo != 3))
            Fail(title, "Samples must be unknowns or wavescans");
        if (typeOne != typeTwo) Fail(title, "Both samples must be the same type");
        // Both numbers are read before either is written; read after the first update, the second
        // sample would get its own number back.
        const std::int16_t numberOne = one.Integer("Numbers"), numberTwo = two.Integer("Numbers");
        db.Execute("UPDATE Sample SET Numbers = ? WHERE RowOrder = ?", {numberTwo, rowOne});
        db.Execute("UPDATE Sample SET Numbers = ? WHERE RowOrder = ?", {numberOne, rowTwo});
        transaction.Commit();
    });
}

void PositionGotoPosition(std::int16_t row, PositionRecord& point, PositionView& view) {
    if (view.GridPointRows() < 1) return;
    int gridRow = view.GridSelectedRow();
    if (gridRow < 1) gridRow = view.GridCurrentRow();
    if (gridRow < 1 || gridRow > view.GridPointRows()) gridRow = 1;
    // The stored point is found by the number in column 0, not by the grid row, and is read from
    // the database instead of being rebuilt from the rounded text. The caller's record receives it
    // too.
    const auto number = static_cast<std::int16_t>(std::lround(Val(view.GridRow(gridRow)[0])));
    PositionGetPosition(row, number, point);
    MoveStageTo(point);
}

void PositionGotoPosition2(PositionView& view) {
    if (view.GridPointRows() < 1) return;
    // Without a selected row this goes straight to the first point; the grid's current row is not
    // considered.
    int gridRow = view.GridSelectedRow();
    if (gridRow < 1) gridRow = 1;
    // The coordinates as the grid shows them, not as stored.
    MoveStageTo(PositionGridPoint(view.GridRow(gridRow)));
}

void DigitizeLoadPosition(const PositionRecord& point, PositionView& view) {
    const int rows = view.GridPointRows();
    // The number comes from the last row's text, not from the row count: a last row numbered 12
    // gives 13, and an empty grid starts at 1. Only the window changes here; nothing is stored.
    const auto number =
        rows < 1 ? std::int16_t{1} : static_cast<std::int16_t>(std::lround(Val(view.GridRow(rows)[0])) + 1);
    view.GridAppend(PositionGridText(number, point));
}

}  // namespace tarvelin
