/*
 * Checks how position samples travel between the position database and comma-separated text files,
 * and how a fixed-column format is converted to that text. A test fills the database or writes an
 * input file in the fixture's folder, queues the answers to message boxes in op().answers, runs
 * the export, import or conversion, and then compares file text, stored rows and the last box
 * shown. Refusals and cancels arrive as Abort, so those tests also check that the old file or
 * database content is unchanged. Settings, Files, Flags, PositionLists and the onPump hook are
 * shared with the code under test, so they have to be set before the call that reads them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/position_count_tick.h"
#include "base/operator.h"
#include "base/window_registry.h"
#include "instrument/demo/demo.h"
#include "positions/fiducial_sets.h"
#include "base/settings.h"
#include "database/position_fiducial.h"
#include "positions/position_files.h"
#include "positions/positions_fixture.h"
#include "support/killed_child.h"

namespace tarvelin {
namespace {

class PositionFilesTest : public test::PositionsTest {
protected:
    // The base set-up runs first, then the values the tests count on are put in place. Layout 1 is
    // the starting layout, and a test of layout 2 has to set it itself. The emptied PositionLists
    // drops the last unknown number an earlier test may have left, which would shift the numbers
    // given to imported samples.
    void SetUp() override {
        PositionsTest::SetUp();
        UseSimulator();
        Settings.PositionImportExportFileType = 1;
        PositionLists = {};
    }

    // Joins without adding a separator, so folder() has to end in one. A name that itself ends in
    // a slash, such as "kills/", gives a subfolder that can be prefixed in the same way.
    std::string Path(const std::string& name) const { return folder() + name; }

    // Lists every stored sample and selects those of `rows`.
    void ListAndSelect(const std::vector<std::int16_t>& rows) {
        // Option 0 fills the list. The selection is then cleared and set again by each item's
        // Data, which holds the row number, so the order of the list does not matter to the
        // caller.
        view.ClickOption(0);
        for (int i = 0; i < view.ListCount(); ++i) view.ListSetSelected(i, false);
        for (int i = 0; i < view.ListCount(); ++i)
            for (const std::int16_t row : rows)
                if (view.ListItem(i).Data == row) view.ListSetSelected(i, true);
    }

    // Imports `content` as a file, answering the fiducial question No first.
    void Import(const std::string& content, std::deque<MsgBoxAnswer> answers = {}) {
        // The name is the same for each import, so the expected messages can be built from
        // Path("IN.POS"), and a second import in a test replaces the first file.
        WriteFile("IN.POS", content);
        // Put in front of the caller's answers, which then serve the boxes that follow, such as
        // the question whether to overwrite a standard.
        answers.push_front(MsgBoxAnswer::No);
        op().answers = answers;
        PositionSampleRecord sample;
        PositionRecord point;
        AutomateImportPositions(Path("IN.POS"), sample, point, view);
    }

    // "type number name" and the points of every stored sample, in row order.
    static std::vector<std::string> Stored() { return StoredIn(Files.PositionDatabaseFile); }
    // Reads through a connection of its own, so it sees what is really in the file. A row looks
    // like "2 5 A:10.0/5.0 30.0/9.0". The inner select puts the points in PosOrder before they are
    // joined, and COALESCE is needed because a sample without points would give NULL and turn the
    // whole row into NULL.
    static std::vector<std::string> StoredIn(const std::string& file) {
        return test::PlainSqlite(file).Rows(
            "SELECT Sample.Types || ' ' || Sample.Numbers || ' ' || Sample.Names || ':' || "
            "COALESCE((SELECT GROUP_CONCAT(StageX || '/' || StageY, ' ') FROM (SELECT StageX, StageY FROM "
            "Position WHERE Position.PosToRow = Sample.RowOrder ORDER BY PosOrder)), '') FROM Sample "
            "ORDER BY RowOrder");
    }

    const std::string zeros = "0,0,0,0\r\n0,0,0,0\r\n0,0,0,0\r\n";
    test::FakePositionView view;
};

TEST_F(PositionFilesTest, LinesAreWrittenInTheListFormOfEachLayout) {
    PositionFileLine l;
    l.Type = 2;
    l.Number = 7;
    // Holds both characters that matter to a quoted field: the comma may stay inside the quotes,
    // while the double quotes have to become single ones or they would end the field early.
    l.Name = "Quartz, \"rim\"";
    l.X = .5f;
    l.Y = -.25f;
    l.Z = 1.5E-05f;
    l.W = 12;
    l.Grain = 3;
    l.AutoFocus = -1;
    l.SetupNumber = 4;
    l.FileSetupName = "RUN1.MDB";
    // Layout 1 stops after the grain number; layout 2 carries on with the autofocus flag, the
    // setup number and the quoted setup file. Values below one are written without their leading
    // zero, as .5 and -.25, and very small ones with an exponent.
    EXPECT_EQ(PositionFileLineText(l, 1), "2,7,\"Quartz, 'rim'\",.5,-.25,1.5E-05,12,3\r\n");
    EXPECT_EQ(PositionFileLineText(l, 2), "2,7,\"Quartz, 'rim'\",.5,-.25,1.5E-05,12,3,-1,4,\"RUN1.MDB\"\r\n");
}

TEST_F(PositionFilesTest, ExportWritesTheSelectedSamplesUnderTheirSetAndReadsBack) {
    FiducialPoints set{};
    // Indexed by point and then axis, both from 1. Each point becomes one line of four columns, so
    // set[1] with 100 and .5 is written as "100,.5,0,0".
    set[1][1] = 100, set[1][2] = .5f, set[2][1] = -.25f, set[3][2] = 2000;
    std::string description = "Mount";
    PositionFiducial(2, 1, description, set);
    // The second point focuses and lies on another grain, so that neither
    // column can pass for the other or for its default.
    PositionRecord focused = Point(.5f, 1.5E-05f);
    focused.GrainNumber = 2;
    focused.AutoFocus = true;
    AddSample(1, 2, 1, "Basalt \"A\"", {Point(10.5f, -20), focused}, 1);
    AddSample(2, 2, 2, "Skipped", {Point(1, 1)}, 1);
    AddSample(3, 1, 12, "Olivine", {Point(300, 400)}, 1);
    // Row 2 is left out on purpose: it shares type and fiducial set with row 1, so only the
    // selection can keep it out of the file.
    ListAndSelect({1, 3});

    struct Case {
        std::int16_t layout;
        std::string lines;
    };
    // The standard comes first although it was stored last, as row 3. Layout 2 writes the set
    // autofocus flag as -1, while layout 1 has no column for it.
    const Case cases[] = {
        {1, "1,12,\"Olivine\",300,400,0,0,1\r\n2,1,\"Basalt 'A'\",10.5,-20,0,0,1\r\n"
            "2,1,\"Basalt 'A'\",.5,1.5E-05,0,0,2\r\n"},
        {2, "1,12,\"Olivine\",300,400,0,0,1,0,0,\"\"\r\n2,1,\"Basalt 'A'\",10.5,-20,0,0,1,0,0,\"\"\r\n"
            "2,1,\"Basalt 'A'\",.5,1.5E-05,0,0,2,-1,0,\"\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        Settings.PositionImportExportFileType = c.layout;
        PositionSampleRecord sample;
        PositionRecord point;
        AutomateExportPositions(Path("OUT.POS"), sample, point, view);
        EXPECT_EQ(ReadFile("OUT.POS"), "100,.5,0,0\r\n-.25,0,0,0\r\n0,2000,0,0\r\n" + c.lines);
        EXPECT_EQ(op().boxes.back().text, "Position coordinate data exported to " + Path("OUT.POS"));
        EXPECT_FALSE(op().statusAuto.visible);
    }

    // Round trip: the points come back as they left, under the changed name.
    const std::string file = ReadFile("OUT.POS");
    view.ClickOption(0);
    Import(file, {MsgBoxAnswer::Yes});  // overwrite standard 12
    const auto rows = Stored();
    // Two untouched samples, the replaced Olivine and a second Basalt. Olivine was deleted from
    // row 3 and takes it again, so the Basalt lands in row 4. Its number is 3, the next after the
    // stored unknowns 1 and 2, not the 1 in the file.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2], "1 12 Olivine:300.0/400.0");
    // The long decimal is 1.5E-05 held in single precision and shown by SQLite as a double, so it
    // is the expected value and not a loss on the way through the file.
    EXPECT_EQ(rows[3], "2 3 Basalt 'A':10.5/-20.0 0.5/1.49999996210681e-05");
    PositionRecord back;
    // Row 4 is the imported Basalt, and the second argument is the point's number within the
    // sample, counted from 1.
    PositionGetPosition(4, 1, back);
    EXPECT_FALSE(back.AutoFocus);
    EXPECT_EQ(back.GrainNumber, 1);
    PositionGetPosition(4, 2, back);
    EXPECT_TRUE(back.AutoFocus) << "the autofocus flag survives the round trip";
    EXPECT_EQ(back.GrainNumber, 2);
}

TEST_F(PositionFilesTest, ExportRefusalsLeaveAnEarlierFileAsItWas) {
    AddSample(1, 2, 1, "First", {Point(1, 2)}, 1);
    AddSample(2, 2, 2, "Second", {Point(3, 4)}, 2);
    FiducialPoints set{};
    set[1][1] = 1;
    std::string d = "One";
    PositionFiducial(2, 1, d, set);
    d = "Two";
    PositionFiducial(2, 2, d, set);
    struct Case {
        // Only whether listed is empty counts, because ListAndSelect lists all stored samples. The
        // first case skips that call and so leaves the cleared list as it is.
        std::vector<std::int16_t> listed, selected;
        std::string message;
    };
    const Case cases[] = {
        {{}, {}, "No position samples are listed"},
        {{1, 2}, {}, "No position samples were selected for export to ASCII file"},
        {{1, 2}, {1, 2},
         "The selected position samples belong to different fiducial sets (1, 2). Please export the samples of "
         "each fiducial set to a file of its own."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Written anew for each case, so that an export which opened its target before checking
        // the selection would be caught by the lost content.
        WriteFile("OLD.POS", "kept");
        view.ListClear();
        if (!c.listed.empty()) ListAndSelect(c.selected);
        PositionSampleRecord sample;
        PositionRecord point;
        EXPECT_THROW(AutomateExportPositions(Path("OLD.POS"), sample, point, view), Abort);
        EXPECT_EQ(op().boxes.back().text, c.message);
        EXPECT_EQ(op().boxes.back().title, "AutomateExportPositions");
        EXPECT_EQ(ReadFile("OLD.POS"), "kept");
    }
}

TEST_F(PositionFilesTest, ExportCancelledInTheStatusBoxLeavesTheFile) {
    AddSample(1, 2, 1, "First", {Point(1, 2)});
    ListAndSelect({1});
    WriteFile("OLD.POS", "kept");
    op().onProgressLabel = nullptr;
    // The flag is raised from the pump hook, so the cancel arrives while the export is already
    // under way and not before it starts.
    onPump = [] { Flags.AbortFlag = true; };
    PositionSampleRecord sample;
    PositionRecord point;
    EXPECT_THROW(AutomateExportPositions(Path("OLD.POS"), sample, point, view), Abort);
    EXPECT_EQ(ReadFile("OLD.POS"), "kept");
    EXPECT_FALSE(op().statusAuto.visible);
}

TEST_F(PositionFilesTest, ImportStartsASampleAtEachChangeOfName) {
    PositionLists.LastPositionUnknownNumber = 4;
    // The last unknown number is 4, so the three samples get 5, 6 and 7, and the 9 and 1 in the
    // file are not used. The final "A" becomes a sample of its own because "B" stands between it
    // and the first "A": only neighbouring lines are joined.
    Import(zeros + "2,9,\"A\",10,5,0,0,1\r\n2,9,\"A\",30,9,0,0,1\r\n2,9,\"B\",1,1,0,0,1\r\n2,1,\"A\",4,4,0,0,2\r\n");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"2 5 A:10.0/5.0 30.0/9.0", "2 6 B:1.0/1.0", "2 7 A:4.0/4.0"}));
    // The beam centre is the middle of the points' extent.
    PositionSampleRecord first;
    PositionGetSample(1, first);
    // X runs from 10 to 30 and Y from 5 to 9, which gives (10 + 30) / 2 = 20 and (5 + 9) / 2 = 7.
    EXPECT_FLOAT_EQ(first.BeamCenter[1], 20);
    EXPECT_FLOAT_EQ(first.BeamCenter[2], 7);
    // The figure counts points, not samples: four lines made three samples.
    EXPECT_EQ(op().boxes.back().text, "Sample positions imported from " + Path("IN.POS") + ":  4");
    EXPECT_EQ(view.option, 2);
}

TEST_F(PositionFilesTest, ImportReadsNumbersWithOrWithoutLeadingZeroAndExponents) {
    // Both lines carry the same name and make one sample of two points. 1.2E+03 has to come back
    // as 1200, and the forms with and without a leading zero are mixed within each line.
    Import(zeros + "3,1,\"W\",0.5,-.25,1.5E-05,0,1\r\n3,1,\"W\",1.2E+03,-0.75,.5,0,1\r\n");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"3 1 W:0.5/-0.25 1200.0/-0.75"}));
}

// One table of hostile .POS files: each is refused naming its line, and the
// position database is not touched.
TEST_F(PositionFilesTest, ABadLineIsRefusedByNumberAndNothingIsStored) {
    AddSample(1, 1, 12, "Olivine", {Point(1, 1)});
    struct Case {
        std::int16_t layout;
        std::string line;
        // Three fiducial lines and one good position line come first, which makes the bad line the
        // fifth unless a case says otherwise.
        int number = 5;  // the line the message names
    };
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // Nine characters up to the closing quote and ten after it make 19.
    const std::string nul("2,1,\"A\0B\",1,1,0,0,1", 19);
    // The first group breaks one column at a time: a type above 3, a number and a grain of 0,
    // missing columns, a letter in a coordinate. In layout 2 the flag 1 is refused, as true is
    // written -1, and so are setup files with ".." in the path, another extension, or too long a
    // name; the shorter of the two long ones has 125 + 4 = 129 characters.
    const Case cases[] = {
        {1, "4,1,\"A\",1,1,0,0,1"},
        {1, "2,0,\"A\",1,1,0,0,1"},
        {1, "2,1,\"A\",1,1,0,0,0"},
        {1, "2,1,\"A\",1,1"},
        {1, "2,1,\"A\",x,1,0,0,1"},
        {2, "2,1,\"A\",1,1,0,0,1,1,0,\"\""},
        {2, "2,1,\"A\",1,1,0,0,1,0,0,\"../../etc/passwd\""},
        {2, "2,1,\"A\",1,1,0,0,1,0,0,\"/data/user/../../RUN7.MDB\""},
        {2, "2,1,\"A\",1,1,0,0,1,0,0,\"RUN7.TXT\""},
        {2, "2,1,\"A\",1,1,0,0,1,0,0,\"" + std::string(100 * 1024, 'x') + ".MDB\""},
        {2, "2,1,\"A\",1,1,0,0,1,0,0,\"" + std::string(125, 'x') + ".MDB\""},
        // Names the sample cannot store whole, as text.
        {1, nul},
        {1, "2,1,\"A\x1B[2J\",1,1,0,0,1"},
        {1, "2,1,\"A\xFF\",1,1,0,0,1"},
        {1, "2,1,\"" + std::string(1024 * 1024, 'N') + "\",1,1,0,0,1"},
        {1, "2,1,\"" + std::string(65, 'N') + "\",1,1,0,0,1"},
        // A column more than the layout has.
        {1, "2,1,\"A\",1,1,0,0,1,0"},
        {1, "2,1,\"A\",1,1,0,0,1,\"B\""},
        {2, "2,1,\"A\",1,1,0,0,1,0,0,\"\",7"},
        {1, "0,0,0,0,9", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        Settings.PositionImportExportFileType = c.layout;
        const std::string before = Dump();
        // Names standard 12, which is already stored, with other coordinates. If lines were stored
        // as they are read, this one would change the dump before the bad line was reached.
        const std::string good = c.layout == 2 ? "1,12,\"Olivine\",5,5,0,0,1,0,0,\"\"\r\n" : "1,12,\"Olivine\",5,5,0,0,1\r\n";
        const std::string content = c.number == 2 ? "0,0,0,0\r\n" + c.line + "\r\n0,0,0,0\r\n" + good
                                                  : zeros + good + c.line + "\r\n";
        EXPECT_THROW(Import(content), Abort);
        EXPECT_EQ(op().boxes.back().text, "Invalid position data on line  " + std::to_string(c.number) + " in " +
                                              Path("IN.POS"));
        EXPECT_EQ(Dump(), before);
    }

    // The longest name a sample stores goes in whole.
    Settings.PositionImportExportFileType = 1;
    // One character fewer than the 65 refused in the table, so the two together pin the limit at
    // 64.
    const std::string longest(64, 'N');
    Import(zeros + "2,1,\"" + longest + "\",1,1,0,0,1\r\n");
    EXPECT_EQ(Stored().back(), "2 1 " + longest + ":1.0/1.0");
}

TEST_F(PositionFilesTest, AStandardAlreadyStoredIsReplacedSkippedOrStopsTheImport) {
    // Two lines for standard 12 and one for 13. The answer about 12 has to hold for both of its
    // lines, and 13, which is not stored, has to go in without a question unless the import is
    // stopped.
    const std::string file = zeros + "1,12,\"Olivine\",5,5,0,0,1\r\n1,12,\"Olivine\",6,6,0,0,1\r\n"
                                     "1,13,\"Spinel\",7,7,0,0,1\r\n";
    struct Case {
        MsgBoxAnswer answer;
        bool stops;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {MsgBoxAnswer::Yes, false, {"1 13 Spinel:7.0/7.0", "1 12 Olivine:5.0/5.0 6.0/6.0"}},
        {MsgBoxAnswer::No, false, {"1 12 Olivine:1.0/1.0", "1 13 Spinel:7.0/7.0"}},
        {MsgBoxAnswer::Cancel, true, {"1 12 Olivine:1.0/1.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        std::int16_t type = 0;
        // Removes what the previous case left, so that each answer meets a database holding only
        // standard 12 at 1/1.
        for (const std::string& row : Rows("SELECT RowOrder FROM Sample")) PositionDeleteSample(std::stoi(row), type);
        AddSample(1, 1, 12, "Olivine", {Point(1, 1)});
        if (c.stops) {
            EXPECT_THROW(Import(file, {c.answer}), Abort);
        } else {
            Import(file, {c.answer});
        }
        // A finished import shows its count after the question, which makes the question the last
        // box but one. After Cancel the question itself is the last.
        EXPECT_EQ(op().boxes[op().boxes.size() - (c.stops ? 1 : 2)].text,
                  "Standard number  12 is already in the position database. Do you want to overwrite the already "
                  "digitized positions?");
        auto stored = Stored();
        // Sorted on both sides, because the check is about which samples and points are stored,
        // not about the rows they were given.
        std::sort(stored.begin(), stored.end());
        auto expected = c.stored;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(stored, expected);
    }
}

TEST_F(PositionFilesTest, AFailedImportLeavesTheDatabaseAsItWas) {
    // Yes deletes standard 12, then a point past the stage limits fails.
    AddSample(1, 1, 12, "Olivine", {Point(1, 1)});
    const std::string before = Dump();
    PositionLists.LastPositionUnknownNumber = 7;
    EXPECT_THROW(Import(zeros + "1,12,\"Olivine\",5,5,0,0,1\r\n2,1,\"Far\",50000,5,0,0,1\r\n", {MsgBoxAnswer::Yes}),
                 Abort);
    // The refusal names the line and the file it came from.
    const std::string& text = op().boxes.back().text;
    // rfind from position 0 is a test for a prefix. The text goes on with the motor, which is left
    // open here, and the end of the message is checked separately.
    EXPECT_EQ(text.rfind("Position  50000 is out of bounds for motor ", 0), 0u) << text;
    const std::string where = " on line  5 in " + Path("IN.POS");
    // The smaller of the two sizes is taken off so that a text shorter than the expected ending is
    // compared whole; a plain subtraction would wrap round and make substr throw.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), where.size())), where) << text;
    EXPECT_EQ(Dump(), before);
    // The unknown number the failed import gave out is given out again.
    EXPECT_EQ(PositionLists.LastPositionUnknownNumber, 7);

    // Cancel in the status box, likewise.
    onPump = [] { Flags.AbortFlag = true; };
    EXPECT_THROW(Import(zeros + "2,1,\"A\",5,5,0,0,1\r\n"), Abort);
    EXPECT_EQ(Dump(), before);
}

TEST_F(PositionFilesTest, ASampleOfMorePointsThanItCanNumberIsRefusedAndNothingIsStored) {
    // Point numbers are 16-bit: the 32768th point of a sample would wrap onto its first.
    AddSample(1, 1, 12, "Olivine", {Point(1, 1)});
    const std::string before = Dump();
    std::string content = zeros;
    // The remainder keeps X between 0 and 99, so that the number of points is the only thing that
    // can be refused. The one name throughout makes all lines a single sample.
    for (int i = 1; i <= 32767; ++i) content += "2,1,\"Traverse\"," + std::to_string(i % 100) + ",5,0,0,1\r\n";
    EXPECT_THROW(Import(content + "2,1,\"Traverse\",6,6,0,0,1\r\n"), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "AutomateImportPositions");
    EXPECT_EQ(op().boxes.back().text, "Sample Traverse in " + Path("IN.POS") +
                                          " has more than 32767 points, more than a position sample can number");
    EXPECT_EQ(Dump(), before);

    // The largest sample a position sample can number goes in whole.
    Import(content);
    // The new sample is row 2, after Olivine. A count equal to the highest PosOrder shows that the
    // numbering reached 32767 without wrapping.
    EXPECT_EQ(test::PlainSqlite(Files.PositionDatabaseFile)
                  .Rows("SELECT COUNT(*) || ' ' || MAX(PosOrder) FROM Position WHERE PosToRow = 2"),
              std::vector<std::string>{"32767 32767"});
    op().boxes.clear();
}

TEST_F(PositionFilesTest, AnImportWithoutAPositionFileMakesNone) {
    std::filesystem::remove(Files.PositionDatabaseFile);
    EXPECT_THROW(Import(zeros + "2,1,\"A\",5,5,0,0,1\r\n"), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "AutomateImportPositions");
    EXPECT_EQ(op().boxes.back().text, "Could not find file " + Files.PositionDatabaseFile + ".");
    // Searches within the names, so that a working copy or side file with something added to
    // POSITION.MDB is found as well as the file itself.
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename().string().find("POSITION.MDB"), std::string::npos) << entry.path();
    op().boxes.clear();
}

TEST_F(PositionFilesTest, AnotherProgramCannotWriteThePositionFileWhileAnImportRuns) {
    AddSample(1, 2, 1, "Basalt", {Point(1, 1)});
    const std::string file = Files.PositionDatabaseFile;
    int refused = 0, written = 0;
    // Each pump during the import opens a second connection and tries to write. Exec tells whether
    // the statement went through, and the conditional picks which of the two counters goes up.
    onPump = [&] {
        test::PlainSqlite other(file);
        ++(other.Exec("UPDATE Position SET StageX = 99") ? written : refused);
    };
    Import(zeros + "2,1,\"A\",5,5,0,0,1\r\n2,1,\"A\",6,6,0,0,1\r\n");
    // The hook refers to local variables of this test, so it is taken out as soon as the import is
    // over.
    onPump = nullptr;
    // Without this the check for no writes would also pass if the hook had never run.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"2 1 Basalt:1.0/1.0", "2 1 A:5.0/5.0 6.0/6.0"}));
}

// Run again as a child process by the test below, which kills it: an import
// of 3,000 points in 30 samples into a file that holds two samples.
TEST_F(PositionFilesTest, DISABLED_ImportOfAKilledProgram) {
    // The DISABLED_ prefix keeps this out of ordinary runs. If it is started by hand without the
    // parent there is no folder, and it skips before it touches anything.
    const auto folder = test::KilledChildFolder();
    if (!folder) GTEST_SKIP();
    Files.PositionDatabaseFile = *folder + "POSITION.MDB";
    PositionOpenNewFile();
    AddSample(1, 1, 12, "Olivine", {Point(1, 1), Point(2, 2)});
    AddSample(2, 2, 1, "Basalt", {Point(3, 4)});
    // Taken before the import starts: the parent compares a killed child's file with this copy to
    // tell that nothing of the import went in.
    std::filesystem::copy_file(Files.PositionDatabaseFile, *folder + "POSITION.OLD");
    std::ofstream pos(*folder + "IN.POS", std::ios::binary);
    pos << zeros;
    // k / 100 gives the names "Grain 0" to "Grain 29" and k % 100 the points within each. For k =
    // 257 the line holds "Grain 2", X 57 and Y -2.
    for (int k = 0; k < 3000; ++k)
        pos << "2,1,\"Grain " << k / 100 << "\"," << k % 100 << "," << -(k / 100) << ",0,0,1\r\n";
    // Closed before the import so that the buffered lines are on disk when the file is read.
    pos.close();
    op().answers = {MsgBoxAnswer::No};
    PositionSampleRecord sample;
    PositionRecord point;
    // Armed only after the database and both files are ready, so that the statements of the set-up
    // are not among those that can be hit.
    test::ArmStatementKill();
    EXPECT_EQ(AutomateImportPositions(*folder + "IN.POS", sample, point, view), 3000);
    // Reached only by a child whose import ran to its end; a killed one never gets here.
    test::WriteStatementCount();
}

TEST_F(PositionFilesTest, AKilledImportLeavesTheOldFileOrTheWholeImport) {
    const std::string folder = Path("kills/");
    int old = 0, whole = 0;
    test::RunKilledChildren("PositionFilesTest.DISABLED_ImportOfAKilledProgram", folder, 6, 68,
                            [&](const std::string& child, long) {
                                const std::string file = child + "POSITION.MDB";
                                // The untouched file has to match its copy in the full dump. A
                                // finished import is compared by samples and points with that of
                                // the child that ran through, and whatever matches neither counts
                                // as half an import.
                                if (test::PlainSqlite(file).Dump() == test::PlainSqlite(child + "POSITION.OLD").Dump())
                                    ++old;
                                else if (StoredIn(file) == StoredIn(folder + "whole/POSITION.MDB"))
                                    ++whole;
                                else
                                    ADD_FAILURE() << "half an import: " << StoredIn(file).size() << " samples";
                            });
    // At least one kill must have struck before the import took effect. The number that struck
    // after it is left open, since it depends on where the kills fall.
    EXPECT_GT(old, 0);
    // The two samples stored beforehand and the 30 imported ones.
    EXPECT_EQ(StoredIn(folder + "whole/POSITION.MDB").size(), 32u);
    EXPECT_EQ(old + whole, 6);

    // The copy a killed import left is removed by the next import.
    Files.PositionDatabaseFile = folder + "kill1/POSITION.MDB";
    Import(zeros + "2,1,\"A\",5,5,0,0,1\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(folder + "kill1/"))
        EXPECT_EQ(entry.path().string().find(".scratch"), std::string::npos) << entry.path();
}

TEST_F(PositionFilesTest, Layout2LinesCarryAutofocusAndSetups) {
    Settings.PositionImportExportFileType = 2;
    // The value expected for a line whose setup number is 0. Below, "A" brings its own 3 and keeps
    // it, while "B" has 0 and gets 9.
    RunOptions.SetupNumber = 9;
    Import(zeros + "2,1,\"A\",5,5,0,0,1,-1,3,\"RUN7.MDB\"\r\n2,1,\"B\",6,6,0,0,1,0,0,\"\"\r\n");
    PositionSampleRecord a, b;
    PositionGetSample(1, a);
    PositionGetSample(2, b);
    EXPECT_EQ(a.SetupNumbers, 3);
    EXPECT_EQ(a.FileSetupNames, "RUN7.MDB");
    EXPECT_EQ(b.SetupNumbers, 9);
    PositionRecord p;
    PositionGetPosition(1, 1, p);
    EXPECT_TRUE(p.AutoFocus);
    PositionGetPosition(2, 1, p);
    EXPECT_FALSE(p.AutoFocus);
}

TEST_F(PositionFilesTest, AnImportReLocatedOnTheStageMovesEveryPointWithItsMount) {
    // The mount now sits 50 to the right and 20 up: the operator centres the
    // stage on each mark there.
    onPump = [] { AcquirePositionCountTick(); };
    // Plays the operator in the confirmation window: the values loaded are saved unchanged, and
    // the cleared cancel flag lets the import go on.
    RegisterWindow("FormFIDUCONF", [] {
        FiducialSaveConfirm(FiducialConfirmLoad(FiducialWork.ConfirmMode));
        Flags.CancelFlag = false;
    });
    // For each mark the stage is shifted by 50 on motor 3 and 20 on motor 4 from where it stands,
    // so the first mark at 100/100 is found at 150/120. Position and target are set together so
    // that the two agree.
    op().onBox = [](const test::ShownBox& b) {
        if (b.title != "FiducialVerifyFiducial") return;
        for (const int m : {3, 4}) {
            const float v = Instrument.MotorPositions[m] + (m == 3 ? 50.0f : 20.0f);
            Instrument.MotorPositions[m] = v;
            Demo.DemoTargetPositions[m] = v;
        }
    };
    WriteFile("IN.POS", "100,100,0,0\r\n1100,100,0,0\r\n100,1100,0,0\r\n2,1,\"A\",600,600,0,0,1\r\n");
    // Yes to the fiducial question asks for the re-location. The Import helper answers No, which
    // is why the import is called directly here.
    op().answers = {MsgBoxAnswer::Yes};
    PositionSampleRecord sample;
    PositionRecord point;
    AutomateImportPositions(Path("IN.POS"), sample, point, view);
    RegisterWindow("FormFIDUCONF", {});
    op().onBox = nullptr;

    PositionSampleRecord stored;
    PositionGetSample(1, stored);
    EXPECT_EQ(stored.FiducialSets, 1);
    PositionGetPosition(1, 1, point);
    // 600 + 50 and 600 + 20. The tolerance leaves room for rounding, as the point is computed from
    // the three marks.
    EXPECT_NEAR(point.StageX, 650, 0.05);
    EXPECT_NEAR(point.StageY, 620, 0.05);
    FiducialPoints set{};
    std::string description;
    PositionFiducial(1, 1, description, set);
    EXPECT_EQ(description, Path("IN.POS"));
    // The stored set holds the marks where they were found, not as the file gave them: X of the
    // second is 1100 + 50 and Y of the third is 1100 + 20.
    EXPECT_NEAR(set[2][1], 1150, 0.05);
    EXPECT_NEAR(set[3][2], 1120, 0.05);
}

// ---------------------------------------------------------------- custom format #1

std::string Lep(const std::string& first9, int x, int y, int z, const std::string& name, int focus) {
    char line[128];
    std::snprintf(line, sizeof line, "%9s%8d%8d%8d%22s%-22s %2d", first9.c_str(), x, y, z, "", name.c_str(), focus);
    return std::string(line) + "\r\n";
}

// A position line with the coordinate columns as given, for bad values.
std::string LepText(const std::string& x, const std::string& y, const std::string& z) {
    char line[128];
    std::snprintf(line, sizeof line, "%9s%8s%8s%8s%22s%-22s %2d", "RUN1", x.c_str(), y.c_str(), z.c_str(), "", "Q1", 0);
    return std::string(line) + "\r\n";
}

// The label and its three blanks fill columns 1 to 9, so the coordinates stand in the same columns
// as on a position line.
std::string LepRef(int n, int x, int y, int z) {
    char line[128];
    std::snprintf(line, sizeof line, "REF #%d   %8d%8d%8d%33s%-12s %d", n, x, y, z, "", "Mount", 1);
    return std::string(line) + "\r\n";
}

TEST_F(PositionFilesTest, ACustomFormatFileBecomesUnknownLines) {
    Settings.UserDataDirectory = "/data/user";
    // X and Y are in tenths and Z in hundredths of the units written out: 12345 becomes 1234.5,
    // while 250 in Z becomes 2.5 and 5 becomes .05. The two "Q1" lines share number 1 and "Q2"
    // gets 2. The blanks ahead of RUN2 must not end up in the file name RUN2.MDB.
    const std::string lep = LepRef(1, 12345, 10, 250) + LepRef(2, 0, 20, 0) + LepRef(3, 30, 0, 0) +
                            Lep("RUN1", 12345, -50, 250, "Q1", 1) + Lep("RUN1", 100, 200, 0, "Q1", 0) +
                            Lep("  RUN2", 5, 5, 5, "Q2", 0);
    ASSERT_EQ(lep.find("REF #1"), 0u);
    WriteFile("IN.LEP", lep);
    struct Case {
        std::int16_t layout;
        std::string expected;
    };
    const std::string fiducials = "1234.5,1,2.5,0\r\n0,2,0,0\r\n3,0,0,0\r\n";
    const Case cases[] = {
        {1, fiducials + "2,1,\"Q1\",1234.5,-5,2.5,0,1\r\n2,1,\"Q1\",10,20,0,0,1\r\n2,2,\"Q2\",.5,.5,.05,0,1\r\n"},
        {2, fiducials + "2,1,\"Q1\",1234.5,-5,2.5,0,1,-1,0,\"/data/user/RUN1.MDB\"\r\n"
                        "2,1,\"Q1\",10,20,0,0,1,0,0,\"/data/user/RUN1.MDB\"\r\n"
                        "2,2,\"Q2\",.5,.5,.05,0,1,0,0,\"/data/user/RUN2.MDB\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        Settings.PositionImportExportFileType = c.layout;
        AutomateCustomFormat1Input(Path("IN.LEP"), Path("OUT.POS"));
        EXPECT_EQ(ReadFile("OUT.POS"), c.expected);
        EXPECT_EQ(op().boxes.back().text,
                  "Position coordinate data loaded from " + Path("IN.LEP") + " and saved to " + Path("OUT.POS"));
    }
}

// A position line as its columns stand, for names and flags that do not
// fit the printf forms above: columns 1 to 55 of a good line, then `tail`
// from column 56 on.
std::string LepTail(const std::string& tail) {
    // An empty name leaves blanks up to column 55 and beyond, so cutting there keeps the run and
    // coordinates of a good line and makes the tail the only thing a case can get wrong.
    const std::string line = Lep("RUN1", 1, 1, 1, "", 0);
    return line.substr(0, 55) + tail + "\r\n";
}

// One table of hostile .LEP files: each is refused naming its line and
// field, the .POS file keeps what it held and the position database is not
// touched.
TEST_F(PositionFilesTest, ACustomFormatFileIsRefusedWithoutTouchingThePositionFile) {
    AddSample(1, 2, 1, "Kept", {Point(1, 2)});
    // Three fiducials that span the mount: X, Y and Z all differ.
    const std::string refs = LepRef(1, 0, 0, 0) + LepRef(2, 1000, 20, 0) + LepRef(3, 30, 900, 5);
    const std::string in = Path("IN.LEP");
    // Builds the message for a bad coordinate, with the value shown without its padding: "12" set
    // to the left of its field is reported as 12.
    auto invalid = [&](const char* axis, const std::string& value, int line, const char* columns) {
        return std::string("Invalid ") + axis + " value \"" + value + "\" on line  " + std::to_string(line) + " in " +
               in + " (" + columns + " must hold a whole number, right-aligned)";
    };
    struct Case {
        std::string lep;
        std::string message;
    };
    const Case cases[] = {
        {Lep("RUN1", 1, 1, 1, "Q1", 0), "File " + in + " is not a custom format #1 position file type"},
        {refs + Lep("..\\x", 1, 1, 1, "Q1", 0),
         "Invalid run database name \"..\\x\" on line  4 in " + in + ": a plain file name is expected"},
        {refs + Lep("a/b", 1, 1, 1, "Q1", 0),
         "Invalid run database name \"a/b\" on line  4 in " + in + ": a plain file name is expected"},
        {refs + Lep("R\x1BUN", 1, 1, 1, "Q1", 0),
         "Invalid run database name \"R\x1BUN\" on line  4 in " + in + ": a plain file name is expected"},
        {refs + Lep("RUN1", 1, 1, 1, "Q1", 0) + LepText("abc", "1", "1"), invalid("X", "abc", 5, "columns 10 to 17")},
        {refs + LepText("1", "NaN", "1"), invalid("Y", "NaN", 4, "columns 18 to 25")},
        {refs + LepText("1", "1", "1E39"), invalid("Z", "1E39", 4, "columns 26 to 33")},
        {refs + LepText("12abc", "1", "1"), invalid("X", "12abc", 4, "columns 10 to 17")},
        {refs + LepText("1.5", "1", "1"), invalid("X", "1.5", 4, "columns 10 to 17")},
        {refs + LepText("1", "", "1"), invalid("Y", "", 4, "columns 18 to 25")},
        // Blanks inside a value, or a value not against the field's right
        // edge, are not read as its leading digits.
        {refs + LepText("1 2", "1", "1"), invalid("X", "1 2", 4, "columns 10 to 17")},
        {refs + LepText("12      ", "1", "1"), invalid("X", "12", 4, "columns 10 to 17")},
        // A value wider than its columns runs into the next field: refused,
        // not read as X -999999.9 and Y 92.
        {refs + "     RUN1-99999999      92       0" + std::string(22, ' ') + "Q1" + std::string(20, ' ') + "  0\r\n",
         "The X value on line  4 in " + in + " is wider than columns 10 to 17"},
        {refs + "     RUN1       1123456789       0" + std::string(22, ' ') + "Q1" + std::string(20, ' ') + "  0\r\n",
         "The Y value on line  4 in " + in + " is wider than columns 18 to 25"},
        {refs + "     RUN1       1       1123456789" + std::string(21, ' ') + "Q1" + std::string(20, ' ') + "  0\r\n",
         "The Z value on line  4 in " + in + " is wider than columns 26 to 33"},
        {refs + "     RUN1     123     456\r\n", "No sample name on line  4 in " + in + " (columns 56 to 77)"},
        {refs + LepTail("Q\x1B" "1" + std::string(19, ' ') + "  0"),
         "Invalid sample name on line  4 in " + in + " (columns 56 to 77): it holds a control character"},
        {refs + LepTail(std::string(23, 'Q') + "  0"),
         "The sample name on line  4 in " + in + " is wider than columns 56 to 77"},
        // The focus flag: the digit 0 or 1 in column 80, nothing else.
        {refs + LepTail("Q1" + std::string(20, ' ') + " zz"),
         "Invalid autofocus flag \"zz\" on line  4 in " + in + " (column 80 must hold 0 or 1)"},
        {refs + LepTail("Q1" + std::string(20, ' ') + "  2"),
         "Invalid autofocus flag \"2\" on line  4 in " + in + " (column 80 must hold 0 or 1)"},
        {refs + LepTail("Q1" + std::string(20, ' ')),
         "Invalid autofocus flag \"\" on line  4 in " + in + " (column 80 must hold 0 or 1)"},
        {refs + LepTail("Q1" + std::string(20, ' ') + "  10"),
         "Invalid autofocus flag \"10\" on line  4 in " + in + " (column 80 must hold 0 or 1)"},
        // Every reference line carries its label; a position line in its
        // place is no fiducial 2 or 3.
        {LepRef(1, 0, 0, 0) + Lep("RUN1", 1000, 20, 0, "Q1", 0) + LepRef(3, 30, 900, 5),
         "Line 2 in " + in + " is not reference line \"REF #2\" (columns 1 to 6, blanks in columns 7 to 9)"},
        {LepRef(1, 0, 0, 0) + LepRef(2, 1000, 20, 0) + LepRef(2, 30, 900, 5),
         "Line 3 in " + in + " is not reference line \"REF #3\" (columns 1 to 6, blanks in columns 7 to 9)"},
        {LepRef(1, 0, 0, 0) + "REF #2        NaN       0       0\r\n" + LepRef(3, 0, 0, 0),
         invalid("X", "NaN", 2, "columns 10 to 17")},
        {LepRef(1, 0, 0, 0) + LepRef(2, 0, 0, 0), "Reference line 3 is missing in " + in},
        // Fiducials that cannot fix a mount: the same point twice, or three
        // points on one line (the third at twice the second's offset).
        {LepRef(1, 10, 20, 30) + LepRef(2, 1000, 20, 0) + LepRef(3, 10, 20, 30),
         "Reference lines 1 and 3 in " + in +
             " hold the same point (columns 10 to 33): three different fiducials are needed"},
        {LepRef(1, 10, 20, 30) + LepRef(2, 1010, -480, 130) + LepRef(3, 2010, -980, 230),
         "The reference points of lines 1 to 3 in " + in +
             " lie on one line (columns 10 to 33): they cannot fix the position of the mount"},
    };
    // One dump serves all cases, since none of them may change the database.
    const std::string before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        WriteFile("IN.LEP", c.lep);
        // Put back for each case, so that a conversion that emptied its output before finding the
        // fault would show.
        WriteFile("OUT.POS", "kept");
        EXPECT_THROW(AutomateCustomFormat1Input(in, Path("OUT.POS")), Abort);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().title, "AutomateCustomFormat1Input");
        EXPECT_EQ(op().boxes.back().text, c.message);
        EXPECT_EQ(ReadFile("OUT.POS"), "kept");
        EXPECT_EQ(Dump(), before);
    }

    // The good file the hostile ones were made from converts.
    WriteFile("IN.LEP", refs + Lep("RUN1", 1, 1, 1, "Q1", 1));
    AutomateCustomFormat1Input(in, Path("OUT.POS"));
    // Shows that the cases above fail by their one change and not by what they share. The focus
    // flag of 1 does not appear because layout 1, set in SetUp, has no column for it.
    EXPECT_EQ(ReadFile("OUT.POS"), "0,0,0,0\r\n100,2,0,0\r\n3,90,.05,0\r\n2,1,\"Q1\",.1,.1,.01,0,1\r\n");
}

}  // namespace
}  // namespace tarvelin
