/*
 * Runs the position lists against a real position database file and judges the result by what the
 * fake view holds: list texts, grid rows, labels and the shown sample row. Tests store samples
 * with AddSample or PositionAddSample, then call PositionLoad, PositionLoadList or
 * PositionGetSampleData to bring them into the view. Operator messages collect in op().boxes and
 * refusals arrive as Abort. Where a test needs a value or a change the program did not write,
 * test::PlainSqlite puts it into the file directly. Dump() taken before and after a call shows
 * whether that call altered the file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/text.h"
#include "database/plain_sqlite.h"
#include "database/position_fiducial.h"
#include "instrument/demo/demo.h"
#include "positions/positions_fixture.h"

namespace tarvelin {
namespace {

// Googletest builds a new fixture object for each test, so the list, selection and grid of one
// test are not carried into the next.
class PositionListsTest : public test::PositionsTest {
protected:
    test::FakePositionView view;
};

TEST_F(PositionListsTest, ANewFileOpensOnAllSamplesWithHeadingsOnly) {
    // With no file at the path PositionLoad has to create one, and it says so in a message box
    // before it shows the empty list.
    std::filesystem::remove(Files.PositionDatabaseFile);
    PositionLoad(view);
    // An assertion that ends the test is needed here, because front() on an empty container is
    // undefined.
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.front().text, "Creating a new Position database: " + Files.PositionDatabaseFile);
    // Option 0 is All Samples; options 1 to 3 list the samples of that type, as the tests below
    // use them.
    EXPECT_EQ(view.option, 0);
    EXPECT_EQ(view.ListCount(), 0);
    EXPECT_EQ(view.GridPointRows(), 0);
    EXPECT_FALSE(view.orderEnabled);
    EXPECT_EQ(view.numberOfPositions, 0);
}

TEST_F(PositionListsTest, TheListRunsByTypeThenNumberAsNumbersKeepingTheTexts) {
    std::string description = "Mount";
    // The set has to be in the file before the list is loaded: sample 5 refers to set 3, and a
    // sample that names a set the file does not hold is left out of the list.
    FiducialPoints set{};
    set[1][1] = 1, set[2][2] = 1, set[3][3] = 1;
    PositionFiducial(2, 3, description, set);
    // The rows are added out of type and number order, so a list left in row order fails. The
    // unknowns 7, 999, 1000 and 1001 differ in their count of digits, which separates sorting by
    // value from sorting by text.
    AddSample(1, 2, 1001, "D");
    AddSample(2, 2, 7, "A");
    AddSample(3, 3, 5, "W");
    AddSample(4, 2, 1000, "C");
    AddSample(5, 1, 12, "S", {}, 3);
    AddSample(6, 2, 999, "B");
    PositionLoadList(0, view);
    // Sorting the shown texts would give another order: numbers are padded to three digits, so "Un
    // 1000" and "Un  999" first differ at '1' against '9', and 1000 would come before 999.
    EXPECT_EQ(view.Texts(), (std::vector<std::string>{"St   12 Fid  3 S", "Un    7 Fid  0 A", "Un  999 Fid  0 B",
                                                       "Un  1000 Fid  0 C", "Un  1001 Fid  0 D", "Wa    5 Fid  0 W"}));
    // An item's Data is the sample's row in the file, not its place in the list: item 1 is unknown
    // 7, which was added as row 2.
    EXPECT_EQ(view.ListItem(1).Data, 2);
    EXPECT_EQ(PositionLists.LastPositionUnknownNumber, 1001);
    EXPECT_EQ(PositionLists.LastPositionWavescanNumber, 5);
    // Option 2 leaves out the standard and the wavescan, so four of the six samples remain.
    PositionLoadList(2, view);
    EXPECT_EQ(view.ListCount(), 4);
}

TEST_F(PositionListsTest, OpensOnTheNewestTypeShowingItsLastSample) {
    AddSample(1, 1, 12, "Std", {Point(1, 2)});
    AddSample(2, 2, 3, "Three", {Point(10, 20), Point(11, 21)});
    AddSample(3, 2, 4, "Four", {Point(30, 40)});
    // Row 3 was added last and is an unknown, so the list opens with option 2. It holds rows 2 and
    // 3 in that order, and the selection at index 1 is row 3, whose single point fills the grid.
    PositionLoad(view);
    EXPECT_EQ(view.option, 2);
    ASSERT_EQ(view.ListCount(), 2);
    EXPECT_EQ(view.ListIndex(), 1);
    EXPECT_EQ(view.sampleRow, "3");
    ASSERT_EQ(view.GridPointRows(), 1);
    // The cells are the point's number, X, Y, Z, W, grain number and autofocus flag. Coordinates
    // go through MiscAutoFormatM, so the expected texts are built with the same function.
    EXPECT_EQ(view.grid[0], (PositionGridRow{" 1", MiscAutoFormatM(30), MiscAutoFormatM(40), MiscAutoFormatM(0), " 0",
                                             " 1", " 0"}));
    EXPECT_TRUE(view.orderEnabled);
    // Two points of row 2 and one of row 3 make 3; the standard's point is in the file but not in
    // the count.
    EXPECT_EQ(view.numberOfPositions, 3) << "the points of the unknowns";
    EXPECT_EQ(view.Label(PositionLabel::Conditions), "KiloVolts = 15     Beam Current = 20     Beam Size = 1");
    EXPECT_EQ(view.Label(PositionLabel::Setups), "Sample Setup Number = 0");
    // The two NONE texts begin with a blank, while the filled forms checked in the next test do
    // not.
    EXPECT_EQ(view.Label(PositionLabel::FileSetups), " File Setup = NONE");
    EXPECT_EQ(view.Label(PositionLabel::MultipleSetups), " Multiple Setups = NONE");
}

TEST_F(PositionListsTest, LabelsShowColumnStringsFileAndMultipleSetups) {
    PositionSampleRecord s;
    s.Types = 2;
    s.Numbers = 1;
    s.Names = "Setups";
    s.KiloVolts = 20;
    s.BeamCurrents = 10.5f;
    s.BeamSizes = 0;
    // Method 1 adds a second line with the column string to the conditions label; voltage, current
    // and size stay on the first line.
    s.ColumnConditionMethods = 1;
    s.ColumnConditionStrings = "HV20";
    // The sample's setup number and the file setup's number differ, 4 and 9, so a label that took
    // the wrong field would show it.
    s.SetupNumbers = 4;
    s.FileSetupNames = "old.MDB";
    s.FileSetupNumbers = 9;
    s.MultipleSetupCount = 2;
    s.MultipleSetupNumbers = {3, 7};
    // The record counts the axes from 1 and the view's boxes from 0, so BeamCenter[1] is expected
    // in beamCenter[0].
    s.BeamCenter[1] = 5;
    s.BeamCenter[2] = -6.5f;
    PositionAddSample(1, s);
    PositionSampleRecord read;
    // Mode 0 reads row 1 and fills the labels and beam centre boxes along with the record.
    PositionGetSampleData(0, 1, read, view);
    EXPECT_EQ(view.Label(PositionLabel::Conditions),
              "KiloVolts = 20     Beam Current = 10.5     Beam Size = 0\nColumn Condition String = HV20");
    EXPECT_EQ(view.Label(PositionLabel::Setups), "Sample Setup Number = 4");
    EXPECT_EQ(view.Label(PositionLabel::FileSetups), "File Setup = old.MDB (9)");
    EXPECT_EQ(view.Label(PositionLabel::MultipleSetups), "Multiple Setups = 3, 7");
    EXPECT_EQ(view.beamCenter[0], "5");
    EXPECT_EQ(view.beamCenter[1], "-6.5");

    // Mode 1 for the row shown refreshes the record and leaves the display.
    view.SetLabel(PositionLabel::Setups, "kept");
    // A second, untouched record is used, so the setup number 4 found in it must come from this
    // read and not from the first one.
    PositionSampleRecord again;
    PositionGetSampleData(1, 1, again, view);
    EXPECT_EQ(again.SetupNumbers, 4);
    EXPECT_EQ(view.Label(PositionLabel::Setups), "kept");
}

TEST_F(PositionListsTest, ChangingTheOrderSwapsNumbersOfNeighboursOnly) {
    struct Case {
        const char* what;
        int option;
        int selected;
        // 1 moves the selected item down the list, 0 moves it up.
        std::int16_t direction;
        std::vector<std::string> texts;  // after the change
        // The selection follows the moved sample: "Three" goes from index 0 to index 1 in the
        // first case.
        int index;
    };
    // A move exchanges the numbers of two neighbours and leaves the set of numbers as it was.
    // Moving "Three" down gives it 4 and gives "Four" 3, so the list still runs 3, 4, 5 with the
    // names changed over. At either end there is no neighbour on that side, and nothing wraps
    // round.
    const std::vector<Case> cases = {
        {"down", 2, 0, 1, {"Un    3 Fid  0 Four", "Un    4 Fid  0 Three", "Un    5 Fid  0 Five"}, 1},
        {"up", 2, 1, 0, {"Un    3 Fid  0 Four", "Un    4 Fid  0 Three", "Un    5 Fid  0 Five"}, 0},
        {"down at the last item", 2, 2, 1, {"Un    3 Fid  0 Three", "Un    4 Fid  0 Four", "Un    5 Fid  0 Five"}, 2},
        {"up at the first item", 2, 0, 0, {"Un    3 Fid  0 Three", "Un    4 Fid  0 Four", "Un    5 Fid  0 Five"}, 0},
        {"with All Samples on", 0, 0, 1, {"Un    3 Fid  0 Three", "Un    4 Fid  0 Four", "Un    5 Fid  0 Five"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A change of order is stored in the file, so each case starts from a new one.
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        AddSample(1, 2, 3, "Three", {Point(1, 1)});
        AddSample(2, 2, 4, "Four", {Point(2, 2)});
        AddSample(3, 2, 5, "Five", {Point(3, 3)});
        // The list is loaded with the unknowns in all cases, while the view's option varies. In
        // the last case the items are therefore the same as in the first, and the option alone is
        // what stops the swap.
        view.option = c.option;
        PositionLoadList(2, view);
        view.SetListIndex(c.selected);
        PositionChangeOrder(c.direction, view);
        // The texts are read without loading the list again, so PositionChangeOrder itself must
        // have refreshed it.
        EXPECT_EQ(view.Texts(), c.texts);
        EXPECT_EQ(view.ListIndex(), c.index);
    }
}

TEST_F(PositionListsTest, OnlyTwoUnknownsOrTwoWavescansSwapNumbers) {
    AddSample(1, 1, 12, "Std");
    AddSample(2, 2, 3, "Unk");
    AddSample(3, 3, 4, "Wav");
    struct Case {
        // These are sample rows, not sample numbers: row 1 is standard 12 and row 2 is unknown 3.
        std::int16_t one, two;
        std::string message;
    };
    // Rows 1 and 2 fail because a standard takes no part in swaps. Rows 2 and 3 are both of a
    // permitted type but not of the same one. Row 9 does not exist, and the message tells which of
    // the two arguments named it.
    const std::vector<Case> cases = {
        {1, 2, "Samples must be unknowns or wavescans"},
        {2, 3, "Both samples must be the same type"},
        {9, 2, "Position sample one  9 not found"},
        {2, 9, "Position sample two  9 not found"},
    };
    for (const Case& c : cases) {
        const std::string before = Dump();
        op().boxes.clear();
        EXPECT_THROW(PositionChangeOrder2(c.one, c.two), Abort);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().text, c.message);
        EXPECT_EQ(op().boxes.back().title, "PositionChangeOrder2");
        EXPECT_EQ(Dump(), before);
        // Besides leaving the file as it was, a refusal must leave no pending change that a later
        // write could carry along.
        EXPECT_FALSE(Workspace::Pending());
    }
}

TEST_F(PositionListsTest, GoMovesToTheStoredPointAndADoubleClickToTheShownOne) {
    UseSimulator();
    // More digits than the grid shows.
    AddSample(1, 2, 1, "Fine", {Point(1.123456789f, 2), Point(1234.56789f, -987.654321f)});
    PositionSampleRecord s;
    // This fills the grid, whose text is the double-click's source for its target.
    PositionGetSampleData(0, 1, s, view);
    const float shownX = static_cast<float>(Val(view.grid[1][1]));
    // If the text gave back the stored number exactly, the Go and double-click cases would expect
    // the same target and could not be told apart.
    ASSERT_NE(shownX, 1234.56789f) << "the example needs a rounded grid text";

    struct Case {
        const char* what;
        // Grid rows count from 1 and 0 means none, so 2 stands for grid[1], the sample's second
        // point.
        int selected, current;
        bool doubleClick;
        float x, y;
    };
    // Go prefers the selected row, then the current row, then the first point, and it moves to the
    // coordinates as stored. The double-click case expects the numbers parsed from the same row's
    // text.
    const std::vector<Case> cases = {
        {"Go on the selected row", 2, 0, false, 1234.56789f, -987.654321f},
        {"Go without a selection takes the current row", 0, 2, false, 1234.56789f, -987.654321f},
        {"Go without either takes the first point", 0, 0, false, 1.123456789f, 2},
        {"double-click", 2, 0, true, shownX, static_cast<float>(Val(view.grid[1][2]))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Requests left by the case before would satisfy the checks below even if this call asked
        // for no move.
        Motion = {};
        view.gridSelected = c.selected;
        view.gridCurrent = c.current;
        PositionRecord point;
        if (c.doubleClick)
            PositionGotoPosition2(view);
        else
            PositionGotoPosition(1, point, view);
        EXPECT_TRUE(Flags.MoveInProgress);
        // Motors 3 and 4 are the stage's X and Y.
        EXPECT_TRUE(Motion.Requests[3].MoveRequested);
        EXPECT_FLOAT_EQ(Motion.Requests[3].MoveTargetPosition, c.x);
        EXPECT_FLOAT_EQ(Motion.Requests[4].MoveTargetPosition, c.y);
        MoveStop();
    }
}

TEST_F(PositionListsTest, DigitizedPointsNumberOnFromTheGridsLastRow) {
    // No sample has been added, so the numbering can rest on the grid's rows alone: the empty grid
    // gives 1 and the next point gets 2.
    DigitizeLoadPosition(Point(1, 2), view);
    PositionRecord p = Point(3, 4, 0, 2);
    p.AutoFocus = true;
    p.GrainNumber = 5;
    DigitizeLoadPosition(p, view);
    ASSERT_EQ(view.GridPointRows(), 2);
    EXPECT_EQ(view.grid[0][0], " 1");
    // W 2 and grain 5 differ so that exchanged columns would be noticed; a set autofocus flag is
    // shown as -1.
    EXPECT_EQ(view.grid[1], (PositionGridRow{" 2", MiscAutoFormatM(3), MiscAutoFormatM(4), MiscAutoFormatM(0), " 2",
                                             " 5", "-1"}));
}

// A value of the position database that is no value of its column is
// refused naming the field, the value, the table, the record and the file;
// nothing is changed by the read.
TEST_F(PositionListsTest, DamagedValuesAreNamedByFileTableRecordAndValue) {
    AddSample(1, 2, 1, "One", {Point(1, 2), Point(3, 4)});
    // The four lists are X, Y, Z and W of three boundary points.
    PositionPointArrays outline{{1, 2, 3}, {1, 2, 1}, {0, 0, 0}, {0, 0, 0}};
    int three = 3;
    // Mode 2 stores the boundary of sample row 1; the last case below reads it back with mode 1,
    // where the count is an output.
    PositionDigitize(2, 1, three, outline);
    const std::string file = Files.PositionDatabaseFile;
    struct Case {
        const char* damage;
        // Puts the valid value back so that the next case meets a single fault. Where the damage
        // is in PosOrder itself, the repair finds the record by rowid, since PosOrder no longer
        // matches.
        const char* repair;
        std::function<void()> read;
        // The title is the name of the reading function, so the same kind of fault is tied to the
        // call that met it.
        std::string title, text;
    };
    const std::vector<Case> cases = {
        {"UPDATE Position SET StageX = 'abc' WHERE PosOrder = 2", "UPDATE Position SET StageX = 3 WHERE PosOrder = 2",
         [] { PositionGetSamplePoints(1); }, "PositionGetSamplePoints",
         "Position sample row 1, point 2 has StageX \"abc\" in " + file +
             " (table Position, record 2), which cannot be read: Data type conversion error in field StageX"},
        // A key names itself: the record it would name the point by is the one refused.
        {"UPDATE Position SET PosOrder = 9e39 WHERE PosOrder = 2", "UPDATE Position SET PosOrder = 2 WHERE rowid = 2",
         [] { PositionGetSamplePoints(1); }, "PositionGetSamplePoints",
         "Record 2 of table Position in " + file +
             " has PosOrder 9E+39, which cannot be read: Overflow reading field PosOrder"},
        {"UPDATE Position SET PosOrder = NULL WHERE PosOrder = 1", "UPDATE Position SET PosOrder = 1 WHERE rowid = 1",
         [] {
             int count = 0;
             PositionPointArrays points;
             std::vector<std::int16_t> numbers;
             PositionGetSampleDataOnly(1, count, points, numbers);
         },
         "PositionGetSampleDataOnly",
         "Record 1 of table Position in " + file +
             " has PosOrder Null, which cannot be read: Invalid use of Null in field PosOrder"},
        {"UPDATE Position SET GrainNumber = 99999 WHERE PosOrder = 1",
         "UPDATE Position SET GrainNumber = 1 WHERE PosOrder = 1",
         [] {
             // SQLite accepts 99999 when it is written, so the overflow comes to light at the
             // read.
             PositionRecord p;
             PositionGetPosition(1, 1, p);
         },
         "PositionGetPosition",
         "Position sample row 1, point 1 has GrainNumber 99999 in " + file +
             " (table Position, record 1), which cannot be read: Overflow reading field GrainNumber"},
        {"UPDATE Position SET StageY = 'NaN' WHERE PosOrder = 1", "UPDATE Position SET StageY = 2 WHERE PosOrder = 1",
         [] {
             // Common number parsers such as strtod accept the text NaN. This case holds the read
             // to refusing it, so that no coordinate becomes a value that compares unequal to
             // itself.
             int count = 0;
             PositionPointArrays points;
             std::vector<std::int16_t> numbers;
             PositionGetSampleDataOnly(1, count, points, numbers);
         },
         "PositionGetSampleDataOnly",
         "Position sample row 1, point 1 has StageY \"NaN\" in " + file +
             " (table Position, record 1), which cannot be read: Data type conversion error in field StageY"},
        {"UPDATE Sample SET BeamCenterX = 'x' WHERE RowOrder = 1", "UPDATE Sample SET BeamCenterX = 0 WHERE RowOrder = 1",
         [] {
             // The fault is in the sample's own record, so the message names a sample row and no
             // point.
             PositionSampleRecord s;
             PositionGetSample(1, s);
         },
         "PositionGetSample",
         "Position sample row 1 has BeamCenterX \"x\" in " + file +
             " (table Sample, record 1), which cannot be read: Data type conversion error in field BeamCenterX"},
        {"UPDATE Digitize SET StageZ = '' WHERE DigitizeOrder = 3", "UPDATE Digitize SET StageZ = 0 WHERE DigitizeOrder = 3",
         [] {
             // The third of the three stored points is damaged, and the message counts it as a
             // boundary point, apart from the sample's ordinary points.
             int count = 0;
             PositionPointArrays points;
             PositionDigitize(1, 1, count, points);
         },
         "PositionDigitize",
         "Position sample row 1, boundary point 3 has StageZ \"\" in " + file +
             " (table Digitize, record 3), which cannot be read: Data type conversion error in field StageZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        ASSERT_TRUE(test::PlainSqlite(file).Exec(c.damage));
        op().boxes.clear();
        // Taken after the damage is written, so the comparison below covers what the read did and
        // nothing else.
        const std::string before = Dump();
        EXPECT_THROW(c.read(), Abort);
        // One fault gives one message, even though the read also ends with Abort.
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, c.title);
        EXPECT_EQ(op().boxes[0].text, c.text);
        EXPECT_EQ(Dump(), before);
        ASSERT_TRUE(test::PlainSqlite(file).Exec(c.repair));
    }
}

// One table of hostile values in the Sample table: the record is passed
// over and said once, naming the file, the table, the row, the field and the
// value; the good samples are listed and the file is not touched.
TEST_F(PositionListsTest, ASampleRecordOutOfRangeIsSkippedAndNamedOnce) {
    std::string description = "Mount";
    FiducialPoints set{};
    set[1][1] = 1, set[2][2] = 1, set[3][3] = 1;
    // "Good" belongs to set 4, so the set must exist or that sample would be skipped as well.
    PositionFiducial(2, 4, description, set);
    AddSample(1, 2, 3, "Good", {Point(1, 2)}, 4);
    AddSample(2, 2, 9, "Hostile", {Point(5, 6)});
    AddSample(3, 3, 2, "Scan");
    const std::string file = Files.PositionDatabaseFile;
    struct Case {
        std::string damage;   // applied to row 2
        std::string shown;    // "field value, fault"
    };
    // Each damage is the SET part of an UPDATE, so SQLite's char() and hex literals build the
    // awkward bytes. They are shown as hex in angle brackets: char(27) becomes <1B>. Types 2.7 is
    // refused and not rounded to 3, which would make it a wavescan. The long name is cut after 63
    // shown characters: 3 for "Hos", 4 for <1B> and 56 of the 80 zeros.
    const std::vector<Case> cases = {
        {"BeamCurrents = -5", "BeamCurrents -5, out of range (must be between 0 and 10000)"},
        {"Names = 'Hos' || char(0) || 'tile'", "Names \"Hos<00>tile\", which cannot be taken as text: it holds a "
                                               "control character"},
        {"Names = CAST(x'486FFF' AS TEXT)", "Names \"Ho<FF>\", which cannot be taken as text: it is not UTF-8 text"},
        {"Names = 'Hos' || char(27) || '[2J'", "Names \"Hos<1B>[2J\", which cannot be taken as text: it holds a "
                                               "control character"},
        {"FiducialSets = 99", "FiducialSets 99, a fiducial set the file does not hold"},
        {"ColumnConditionMethods = 7", "ColumnConditionMethods 7, out of range (must be between 0 and 1)"},
        {"Types = 2.7", "Types 2.7, which is no whole number"},
        {"Types = 0", "Types 0, out of range (must be between 1 and 3)"},
        {"Numbers = 70000", "Numbers 70000, out of range (must be between 1 and 32767)"},
        {"KiloVolts = 'abc'", "KiloVolts \"abc\", which is no number"},
        // A long value is cut where the message shows it, its escapes counted.
        {"Names = 'Hos' || char(27) || substr(hex(zeroblob(40)), 1, 80)",
         "Names \"Hos<1B>" + std::string(56, '0') + "..., which cannot be taken as text: it holds a control character"},
        {"ColumnConditionStrings = 'SETU' || char(13) || char(10) || 'BEAM'",
         "ColumnConditionStrings \"SETU<0D><0A>BEAM\", which cannot be taken as text: it holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        ASSERT_TRUE(test::PlainSqlite(file).Exec("UPDATE Sample SET " + c.damage + " WHERE RowOrder = 2"));
        const std::string before = Dump();
        op().boxes.clear();
        // Two loads with different options meet the same bad record, and the single box expected
        // below shows that the second load does not repeat the message.
        PositionLoadList(0, view);
        PositionLoadList(2, view);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "PositionLoadList");
        EXPECT_EQ(op().boxes[0].text,
                  "Row 2 of table Sample in " + file + " has " + c.shown + ": the position sample is not listed");
        EXPECT_EQ(view.Texts(), std::vector<std::string>{"Un    3 Fid  4 Good"});
        // The next unknown takes its number after the samples listed.
        EXPECT_EQ(PositionLists.LastPositionUnknownNumber, 3);
        // The wavescan number is still held after a load that lists unknowns alone.
        EXPECT_EQ(PositionLists.LastPositionWavescanNumber, 2);
        EXPECT_EQ(Dump(), before);
        // Restores each column that a case above damages. A case that damages another column needs
        // it added here, or its fault stays in the file for the following cases.
        ASSERT_TRUE(test::PlainSqlite(file).Exec(
            "UPDATE Sample SET Types = 2, Numbers = 9, Names = 'Hostile', FiducialSets = 0, BeamCurrents = 20, "
            "ColumnConditionMethods = 0, KiloVolts = 15, ColumnConditionStrings = '' WHERE RowOrder = 2"));
    }

    // Two records at fault: the first is named, with the count.
    ASSERT_TRUE(test::PlainSqlite(file).Exec("UPDATE Sample SET BeamSizes = -1 WHERE RowOrder <> 1"));
    op().boxes.clear();
    PositionLoadList(0, view);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Row 2 of table Sample in " + file +
                                      " has BeamSizes -1, out of range (must be between 0 and 500): the position "
                                      "sample is not listed (2 position samples of the file are not listed)");
    EXPECT_EQ(view.ListCount(), 1);
}

// Points whose sample row is text belong to no sample: the list says so
// once, naming the file, the table, the row and the value, and still lists
// every sample.
TEST_F(PositionListsTest, PointsOfNoSampleAreReportedOnce) {
    AddSample(1, 2, 1, "One", {Point(1, 2)});
    // The two points of "Two" are records 2 and 3 of the Position table, after the one of "One".
    // The message names the first of them, record 2, and counts both.
    AddSample(2, 2, 2, "Two", {Point(5, 6), Point(7, 8)});
    const std::string file = Files.PositionDatabaseFile;
    ASSERT_TRUE(test::PlainSqlite(file).Exec("UPDATE Position SET PosToRow = 'abc' WHERE PosToRow = 2"));
    op().boxes.clear();
    PositionLoadList(2, view);
    PositionLoadList(2, view);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "PositionLoadList");
    EXPECT_EQ(op().boxes[0].text, "Row 2 of table Position in " + file +
                                      " has PosToRow \"abc\", which is no position sample row: its point belongs to "
                                      "no sample (2 points of the file belong to no sample)");
    // "Two" stays in the list although none of its points can be tied to it any longer.
    EXPECT_EQ(view.ListCount(), 2);

    // A value the operator cannot see is shown as the other position
    // messages show it: escaped, and cut.
    ASSERT_TRUE(test::PlainSqlite(file).Exec(
        "UPDATE Position SET PosToRow = char(27) || '[2J' || substr(hex(zeroblob(40)), 1, 80) "
        "WHERE PosToRow = 'abc'"));
    op().boxes.clear();
    PositionLoadList(2, view);
    ASSERT_EQ(op().boxes.size(), 1u);
    // The changed value is reported afresh. Its escape counts as four characters and "[2J" as
    // three, which leaves room for 56 of the 80 zeros before the cut.
    EXPECT_EQ(op().boxes[0].text, "Row 2 of table Position in " + file + " has PosToRow \"<1B>[2J" +
                                      std::string(56, '0') +
                                      "..., which is no position sample row: its point belongs to no sample (2 "
                                      "points of the file belong to no sample)");
}

// The grid's points as the position database holds them now for `row`.
std::vector<PositionGridRow> FreshGrid(std::int16_t row) {
    std::vector<PositionGridRow> rows;
    // Uses PositionGridText for the cells, so a comparison with the view's grid covers the texts
    // and the order of the points too.
    for (const auto& [number, point] : PositionGetSamplePoints(row)) rows.push_back(PositionGridText(number, point));
    return rows;
}

// The grid is a view of the list's current sample as the file holds it,
// whoever wrote the file: after a transform of its fiducial set, another
// program's write and a restart it equals a fresh read, with no flag set by
// the writer; with nothing changed it is not read again.
TEST_F(PositionListsTest, TheGridShowsTheCurrentSamplesPointsAsTheFileHoldsThem) {
    FiducialPoints mount{};
    mount[2][1] = 1000;
    mount[3][2] = 1000;
    std::string description = "Mount";
    PositionFiducial(2, 3, description, mount);
    // Basalt belongs to set 3 and Gabbro to none, so transforming set 3 concerns the sample that
    // will be on show.
    AddSample(1, 2, 1, "Basalt", {Point(100, 200), Point(300, 400, 5)}, 3);
    AddSample(2, 2, 2, "Gabbro", {Point(-7, 8)}, 0);
    PositionLoad(view);
    ASSERT_EQ(view.ListCount(), 2);
    ASSERT_EQ(view.sampleRow, "2");
    view.SetListIndex(0);  // the operator selects Basalt
    // The call returns true when it had to fill the grid again. Here the list's current item is
    // row 1 while the grid still holds row 2.
    EXPECT_TRUE(PositionShowCurrent(view));
    EXPECT_EQ(view.sampleRow, "1");
    EXPECT_EQ(view.grid, FreshGrid(1));
    EXPECT_FALSE(PositionShowCurrent(view)) << "nothing changed";

    // "Update Positions" through the fiducial transform: shifted by (10, -20).
    Trans3dVector shift{};
    shift[1] = 10;
    shift[2] = -20;
    // The identity matrix leaves the shift as the whole change: Basalt's first point goes from
    // (100, 200) to (110, 180).
    Trans3dMatrix same{};
    for (int i = 1; i <= 3; ++i) same[i][i] = 1;
    PositionFiducialTransform(3, shift, same);
    const auto shifted = FreshGrid(1);
    // The transform writes to the file and leaves the view alone. Were the grid already equal
    // here, the refresh below would prove nothing.
    ASSERT_NE(view.grid, shifted);
    // The list's own refresh of the shown sample reads it again too.
    PositionSampleRecord sample;
    // Mode 1 for the row already shown leaves the labels alone, yet it has to read the grid again
    // because the points have changed.
    PositionGetSampleData(1, 1, sample, view);
    EXPECT_EQ(view.grid, shifted);
    // The refresh just made counts as the latest reading, so nothing is left to show.
    EXPECT_FALSE(PositionShowCurrent(view));

    // Another program moves a point.
    ASSERT_TRUE(test::PlainSqlite(Files.PositionDatabaseFile)
                    .Exec("UPDATE Position SET StageX = 123.5 WHERE PosToRow = 1 AND PosOrder = 2"));
    // The write went past the program's own functions, so the change has to be noticed from the
    // file itself.
    EXPECT_TRUE(PositionShowCurrent(view));
    EXPECT_EQ(view.grid, FreshGrid(1));
    EXPECT_NE(view.grid, shifted);

    // A restart opens on the newest sample; selecting Basalt shows Basalt's.
    test::FakePositionView restarted;
    PositionLoad(restarted);
    restarted.SetListIndex(0);
    EXPECT_TRUE(PositionShowCurrent(restarted));
    EXPECT_EQ(restarted.sampleRow, "1");
    EXPECT_EQ(restarted.grid, FreshGrid(1));
}

}  // namespace
}  // namespace tarvelin
