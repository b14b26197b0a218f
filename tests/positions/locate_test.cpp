/*
 * Tests the Locate window's functions by calling them on a plain controls structure instead of a
 * drawn window. The usual order is to add samples to the run through the fixture, load the
 * controls so that the sample list is filled, select entries, and only then fill the grid, move
 * the stage or export. A refusal arrives as an Abort, and its message is read from the last box
 * the test operator recorded. That operator also supplies the export file's name, and the file is
 * read back and compared as text.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "base/files.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "database/sample_rows.h"
#include "positions/locate_fixture.h"

namespace tarvelin {
namespace {

// Stands in for the operator's clicks in the sample list. Entries are found through ItemData,
// which holds the run row, so a test names samples by the order it added them even when the list
// leaves out those of another type.
class LocateTest : public test::LocateRunTest {
protected:
    // Selects the list entries of these run rows, the last one current.
    void Select(const std::vector<std::int16_t>& runRows) {
        SampleListBox& l = controls.ListLocate;
        // Rebuilds the flags at the list's present length, which drops any earlier selection; the
        // list must therefore be loaded before Select is called.
        l.Selected.assign(l.ListCount(), false);
        for (std::size_t i = 0; i < l.ListCount(); ++i)
            for (const std::int16_t r : runRows)
                if (l.ItemData[i] == r) {
                    l.Selected[i] = true;
                    // The outer loop follows the list, so the current entry is the match furthest
                    // down, whatever the order of runRows. Without a match the old ListIndex
                    // stays.
                    l.ListIndex = static_cast<int>(i);
                }
    }
};

// SetUp leaves a run file with its tables but no sample, so the load must refuse. The box title
// carries the name of the function that refused.
TEST_F(LocateTest, ARunWithoutSamplesHasNothingToLocate) {
    EXPECT_THROW(TarvFormLocateLoad(controls), Abort);
    EXPECT_EQ(op().boxes.back().text, "No samples acquired yet to locate");
    EXPECT_EQ(op().boxes.back().title, "TarvFormLocateLoad");
}

// The last sample has type 2, so the list holds run rows 2 and 3 and leaves out the type 1 sample
// in row 1. The current entry is the last one, index 1.
TEST_F(LocateTest, PreparesOnTheTypeOfTheLastSampleAndShowsItsLines) {
    AddRunSample(1, 12, "Olivine", {{1, 2}});
    AddRunSample(2, 1, "Basalt", {{10.5f, -20}, {30, 40, false}}, 3);
    AddRunSample(2, 2, "Glass", {{5, 6}});
    TarvFormLocateLoad(controls);
    EXPECT_EQ(controls.OptionType, 2);
    ASSERT_EQ(controls.ListLocate.ListCount(), 2u);
    EXPECT_EQ(controls.ListLocate.ListIndex, 1);

    Select({2});
    TarvFormLocateLoadGrid(controls);
    const GridCells& g = controls.GridLocate;
    EXPECT_EQ(g[0], (std::vector<std::string>{"Line", "X", "Y", "Z", "W"}));
    // Line numbers run on through the whole run: Olivine took 1, so Basalt's lines are 2 and 3.
    // The letter tells a good line (G) from a deleted one (B).
    EXPECT_EQ(g[1][0], " 2 G");
    EXPECT_EQ(g[2][0], " 3 B");
    EXPECT_EQ(g[1][1], MiscAutoFormat(10.5f));
    EXPECT_EQ(g[2][2], MiscAutoFormat(40));
    EXPECT_EQ(g[3][0], "");
    EXPECT_EQ(controls.FrameCaption, "Fiducial Positions For Fiducial Set  3");
    EXPECT_EQ(controls.TextDescription, "Mount 3");
    EXPECT_EQ(controls.FiducialTexts[1], (std::array<std::string, 4>{"5", "6", "7", "8"}));

    // The copy: the heading row and the rows with a line, tab after each cell.
    EXPECT_EQ(TarvFormLocateCopyGrid(controls),
              "Line\tX\tY\tZ\tW\t\r\n 2 G\t" + MiscAutoFormat(10.5f) + "\t" + MiscAutoFormat(-20) + "\t" +
                  MiscAutoFormat(0) + "\t" + MiscAutoFormat(0) + "\t\r\n 3 B\t" + MiscAutoFormat(30) + "\t" +
                  MiscAutoFormat(40) + "\t" + MiscAutoFormat(0) + "\t" + MiscAutoFormat(0) + "\t\r\n");
}

TEST_F(LocateTest, GoMovesTheStageToTheChosenOrFirstGoodLine) {
    AddRunSample(2, 1, "Basalt", {{100, 200, false}, {300, 400}, {500, 600}});
    AddRunSample(2, 2, "Gone", {{7, 8, false}});
    TarvFormLocateLoad(controls);
    struct Case {
        std::int16_t runRow;
        int gridRow;
        bool selected;
        float x, y;
        std::string refusal;
    };
    // Consecutive cases expect different positions, so a call that left the stage where the case
    // before put it would fail. The fourth, for example, must bring it back from 100, 200 to 300,
    // 400.
    const Case cases[] = {
        {1, 0, false, 300, 400, ""},   // no grid row: the first good line
        {1, 3, true, 500, 600, ""},    // the selected row
        {1, 1, true, 100, 200, ""},    // also a deleted one, when chosen
        {1, 3, false, 300, 400, ""},   // current but not selected
        {2, 0, false, 0, 0, "No undeleted data for this sample"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gridRow);
        Select({c.runRow});
        controls.GridRow = c.gridRow;
        controls.GridRowSelected = c.selected;
        if (!c.refusal.empty()) {
            EXPECT_THROW(TarvFormLocateGo(controls), Abort);
            EXPECT_EQ(op().boxes.back().text, c.refusal);
            EXPECT_EQ(op().boxes.back().title, "TarvFormLocateGo");
            continue;
        }
        TarvFormLocateGo(controls);
        // The move is still under way when Go returns and ends while events are pumped. The limit
        // of 1000 rounds turns a move that never ends into a failure on the next line instead of a
        // hang.
        for (int i = 0; i < 1000 && Flags.MoveInProgress; ++i) PumpEvents();
        EXPECT_FALSE(Flags.MoveInProgress);
        EXPECT_NEAR(Instrument.MotorPositions[3], c.x, 0.01);
        EXPECT_NEAR(Instrument.MotorPositions[4], c.y, 0.01);
    }
}

TEST_F(LocateTest, ExportWritesTheSelectedSamplesLines) {
    AddRunSample(2, 1, "Basalt \"B\"", {{10.5f, -20}, {30, 40, false}});
    AddRunSample(2, 2, "Gone", {{7, 8, false}});
    AddRunSample(2, 3, "Glass", {{.5f, .25f}});
    TarvFormLocateLoad(controls);
    const std::string zeros = "0,0,0,0\r\n0,0,0,0\r\n0,0,0,0\r\n";
    struct Case {
        int mode;
        std::int16_t layout;
        std::vector<std::int16_t> rows;
        std::string expected;
    };
    // Mode 0 writes all lines of the selected samples, mode 1 only the good ones, so row 2 with
    // its single deleted line leaves just the three fiducial lines, zero for samples without a
    // set. Layout 2 adds three more fields to a line. Double quotes inside a name become single
    // ones, since the name itself is written between double quotes.
    const Case cases[] = {
        {0, 1, {1, 3},
         zeros + "2,1,\"Basalt 'B'\",10.5,-20,0,0,1\r\n2,1,\"Basalt 'B'\",30,40,0,0,1\r\n2,3,\"Glass\",.5,.25,0,0,1\r\n"},
        {1, 1, {1, 3}, zeros + "2,1,\"Basalt 'B'\",10.5,-20,0,0,1\r\n2,3,\"Glass\",.5,.25,0,0,1\r\n"},
        {1, 1, {2}, zeros},
        {1, 2, {3}, zeros + "2,3,\"Glass\",.5,.25,0,0,1,0,0,\"\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Settings.PositionImportExportFileType = c.layout;
        Select(c.rows);
        op().fileAnswers = {folder() + "OUT.POS"};
        TarvFormLocateOutput(c.mode, controls);
        EXPECT_EQ(ReadFile("OUT.POS"), c.expected);
        EXPECT_EQ(op().boxes.back().text, "Position coordinate data exported to " + folder() + "OUT.POS");
        // The last status text names the last selected sample even when mode 1 wrote none of its
        // lines, as for row 2.
        EXPECT_EQ(op().statusAuto.labels.back(), "Exporting positions for sample " + SampleGetString(c.rows.back()) + "...");
    }
}

// A selected sample the file cannot load is left out and named in the
// closing box; the samples before and after it are written.
TEST_F(LocateTest, ExportNamesASampleTheFileCannotLoadAndWritesTheOthers) {
    AddRunSample(2, 1, "Basalt", {{10.5f, -20}});
    AddRunSample(2, 2, "Damaged", {{7, 8}});
    AddRunSample(2, 3, "Glass", {{.5f, .25f}});
    {
        // Changes the run file through a connection of its own, closed at the end of this block
        // before the window loads. Line number 0 is what makes the second sample unreadable.
        SQLite::Database raw(Files.RunFileName, SQLite::OPEN_READWRITE);
        raw.exec("UPDATE Line SET Number = 0 WHERE LineToRow = 2");
    }
    TarvFormLocateLoad(controls);
    Select({1, 2, 3});
    op().fileAnswers = {folder() + "OUT.POS"};
    TarvFormLocateOutput(0, controls);
    EXPECT_EQ(ReadFile("OUT.POS"), "0,0,0,0\r\n0,0,0,0\r\n0,0,0,0\r\n2,1,\"Basalt\",10.5,-20,0,0,1\r\n"
                                   "2,3,\"Glass\",.5,.25,0,0,1\r\n");
    // One box reports both the export and the sample left out; a separate box for the failed
    // sample would break this count.
    ASSERT_EQ(op().boxes.size(), 1u);
    const std::string& text = op().boxes[0].text;
    // rfind with position 0 matches only at the start, so this checks how the text begins and
    // leaves open what follows.
    EXPECT_EQ(text.rfind("Position coordinate data exported to " + folder() + "OUT.POS\r\n\r\n"
                         "Left out, its data cannot be read from the file:\r\nUn    2 Damaged: Sample  2 Damaged has an "
                         "invalid line number",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.find("Basalt"), std::string::npos) << text;
    EXPECT_EQ(text.find("Glass"), std::string::npos) << text;
}

TEST_F(LocateTest, ExportLogsTheFirstSamplesSetAndRefusesMixedSets) {
    AddRunSample(2, 1, "Basalt", {{10, 20}}, 3);
    AddRunSample(2, 2, "Glass", {{1, 2}}, 3);
    AddRunSample(2, 3, "Other", {{1, 2}}, 4);
    TarvFormLocateLoad(controls);
    Select({1, 2});
    op().fileAnswers = {folder() + "OUT.POS"};
    TarvFormLocateOutput(0, controls);
    EXPECT_EQ(ReadFile("OUT.POS"), "1,2,3,4\r\n5,6,7,8\r\n9,10,11,12\r\n2,1,\"Basalt\",10,20,0,0,1\r\n"
                                   "2,2,\"Glass\",1,2,0,0,1\r\n");
    // The logged line may still be waiting in a buffer, so the window text and both buffers are
    // searched together.
    const std::string logged = op().logWindow + Log.WindowPending + Log.LogBuffer;
    EXPECT_NE(logged.find("Sample Coordinates Referenced to Fiducial Set  3 Mount 3"), std::string::npos) << logged;

    Select({1, 3});
    op().fileAnswers = {folder() + "OUT.POS"};
    EXPECT_THROW(TarvFormLocateOutput(0, controls), Abort);
    EXPECT_EQ(op().boxes.back().text, "The selected samples belong to different fiducial sets (3, 4). Please export "
                                      "the samples of each fiducial set to a file of its own.");
    // The refused export leaves the earlier file in place; had it been emptied or begun anew with
    // other points, its first fiducial point would no longer be here.
    EXPECT_EQ(ReadFile("OUT.POS").substr(0, 7), "1,2,3,4");

    // A list with nothing selected and an empty list are refused with different messages, so the
    // flags are cleared first and the list itself afterwards.
    controls.ListLocate.Selected.assign(controls.ListLocate.ListCount(), false);
    EXPECT_THROW(TarvFormLocateOutput(0, controls), Abort);
    EXPECT_EQ(op().boxes.back().text, "No position samples were selected for export to ASCII file");
    controls.ListLocate.Clear();
    EXPECT_THROW(TarvFormLocateOutput(0, controls), Abort);
    EXPECT_EQ(op().boxes.back().text, "No samples are listed");
}

}  // namespace
}  // namespace tarvelin
