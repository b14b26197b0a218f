/*
 * Exercises taking a sample setup, standards and their list entries out of another run's database
 * while a run stays open. SetUp builds that second run in OTHER.MDB by pointing the run globals at
 * it, then points them back, so each fixture test starts with the first run open. The copy routine
 * makes the same switch on its way, and ExpectCurrentRunRestored checks, after successful loads
 * and after thrown Aborts, that the globals came back and the source file kept its bytes. Results
 * are read from the globals SampleIndex and RunStandardList and from the open run's tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/errors.h"
#include "base/files.h"
#include "base/run_lists.h"
#include "channel_keys.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/file_setups.h"
#include "database/run_lists_kept.h"
#include "database/samples.h"
#include "plain_sqlite.h"
#include "run_fixture.h"
#include "sample_builder.h"

namespace tarvelin {
namespace {

// Another run with, by row: standard 12 at 15 kV, standard 14 at 20 kV, an
// unknown, and a second, newer set of standard 12 at 15 kV.
// Reads every standard as it is, as a walk that leaves none out.
bool ReadEvery(const std::string&, std::string_view, const std::function<void()>& work) {
    // An exception from the work passes straight through to the caller of the load, which the test
    // of a failure half way relies on; true tells the walk that the standard was dealt with.
    work();
    return true;
}

// Holds two runs: the open one, empty of samples, and OTHER.MDB with four. A test that edits
// OTHER.MDB on purpose must read otherBytes_ again afterwards, or the check for an untouched
// source fails.
class FileSetupsTest : public test::RunTest {
protected:
    // The base set-up comes first because the name and version it leaves in the globals are saved
    // here as the run to return to. OpenRun then replaces both with those of the other run.
    void SetUp() override {
        RunTest::SetUp();
        current_ = Files.RunFileName;
        currentVersion_ = FileInfo.RunFileVersion;
        OpenRun(4.5f, "OTHER.MDB");
        other_ = Files.RunFileName;
        struct Row {
            std::int16_t type, number, set;
            float kilovolts;
        } rows[] = {{1, 12, 1, 15}, {1, 14, 1, 20}, {2, 1, 1, 15}, {1, 12, 2, 15}};
        // Counts from 0 while the sample is built and is raised before the save, so the text "Row
        // 1" and the stored row number 1 agree. The last argument of FullSample becomes 1, 4, 7
        // and 10 for the four rows.
        std::int16_t row = 0;
        for (const Row& r : rows) {
            SampleRecord s = test::FullSample(2, 2, 3, 1 + 3 * row);
            s.Types = r.type;
            s.Numbers = r.number;
            s.Sets = r.set;
            s.KiloVolts = r.kilovolts;
            s.CombinedConditionsFlag = false;
            s.Names = "Row " + std::to_string(row + 1);
            ++row;
            DataReplaceAddSample(0, row, s);
        }
        {
            // OpenFile opens the file the global names, still the other run at this point. The
            // block closes it before its bytes are read below.
            Database db = OpenFile(false);
            db.Execute("UPDATE File SET User = 'Jo', Title = 'Old run'");
        }
        // Name, version and index go back together: saving the four samples worked on the other
        // run, and a later copy would otherwise start from an index that does not belong to the
        // open file.
        Files.RunFileName = current_;
        FileInfo.RunFileVersion = currentVersion_;
        DataGetMDBIndex(current_);
        otherBytes_ = ReadFile("OTHER.MDB");
    }

    // The version is checked beside the name because it decides which columns a run is taken to
    // have; a wrong one would misread the right file. The byte comparison catches a write to the
    // source run that leaves its row counts alone.
    void ExpectCurrentRunRestored() {
        EXPECT_EQ(Files.RunFileName, current_);
        EXPECT_EQ(FileInfo.RunFileVersion, currentVersion_);
        EXPECT_EQ(ReadFile("OTHER.MDB"), otherBytes_);
    }

    // Gives one analysed channel, so the kilovolts decide which standards of the other run fit: 15
    // fits rows 1 and 4, 10 fits none of them.
    static SampleRecord NewSample(float kilovolts) {
        SampleRecord s = test::SampleOfChannels(1, {{"si", "KA", 0, "TAP1"}});
        s.KiloVolts = kilovolts;
        return s;
    }

    std::string current_, other_, otherBytes_;
    float currentVersion_ = 0;
};

TEST_F(FileSetupsTest, ATemplateIsTheLastUnknownWithoutDataAndTheOpenRunIsKept) {
    std::string user, title;
    // Row 0 asks for the last unknown, and the routine writes the row it chose back into this
    // variable, here 3, although row 4 comes later as a standard.
    std::int16_t row = 0;
    SampleRecord s;
    DataFileSetupLoad(other_, user, title, row, s);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(user, "Jo");
    EXPECT_EQ(title, "Old run");
    EXPECT_EQ(s.Names, "Row 3");
    EXPECT_EQ(s.ChannelCount, 2);
    // The setup comes across, with its two channels and the standard assignment 102, but the data
    // counts are set to 0, as is the volatile correction assignment, which refers to samples of
    // the other run.
    EXPECT_EQ(s.DataRows, 0);
    EXPECT_EQ(s.GoodDataRows, 0);
    EXPECT_EQ(s.VolatileCorrectionUnks[1], 0);
    EXPECT_EQ(s.StdAssign[2], 102);
    ExpectCurrentRunRestored();

    // The list counts from 0 and rows count from 1, so the unknown in row 3 is item 2. Starting at
    // -1 shows that the call sets the value.
    int lastUnknown = -1;
    const auto items = DataFileSetupLoadSampleList(other_, lastUnknown);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].Text, "St   12 Set   1  Row 1");
    EXPECT_EQ(items[2].Text, "Un    1  Row 3");
    EXPECT_EQ(lastUnknown, 2);
}

TEST_F(FileSetupsTest, AFailedReadOfTheOtherRunPutsTheOpenRunBack) {
    {
        // This file is a valid database of another kind, so it opens and is refused only when its
        // version is asked for. The block closes it before the load opens it again.
        Database db = Database::Create(folder() + "SETUP.MDB");
        FileInfoAddTable(db, DatabaseKind::Setup, ProgramData.ProgramVersion);
    }
    // Each case stops at a different depth: the file does not open, the file is no run, or the run
    // opens and lacks the row. The expected box title tells which routine refused, so a case
    // cannot pass by failing too early.
    struct Case {
        const char* name;
        std::string file;
        std::int16_t row;
        std::string title;
    } cases[] = {
        {"row not in the other run", other_, 9, "DataGetMDBSampleOnly"},
        {"missing file", folder() + "NONE.MDB", 0, "DataFileSetupLoad"},
        {"not a run", folder() + "SETUP.MDB", 0, "FileInfoGetVersion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string user, title;
        // The load takes the row by reference and may change it, so it gets a copy of the case's
        // value.
        std::int16_t row = c.row;
        SampleRecord s;
        EXPECT_THROW(DataFileSetupLoad(c.file, user, title, row, s), Abort);
        if (!c.title.empty()) {
            EXPECT_EQ(LastBox().title, c.title);
        }
        ExpectCurrentRunRestored();
    }
}

TEST_F(FileSetupsTest, TheNewestMatchingStandardIsCopiedOnceWithNewLinesAndSets) {
    bool loaded = false;
    // Rows 4 and 1 are both standard 12 at 15 kV. The walk goes from the last row back, so row 4,
    // set 2, is copied and row 1 is then passed over as already present; row 2 is at 20 kV and
    // does not fit.
    DataFileSetupLoadData(loaded, current_, other_, 5, NewSample(15), ReadEvery);
    EXPECT_TRUE(loaded);
    ExpectCurrentRunRestored();
    ASSERT_EQ(SampleIndex.NumberOfSamples, 1);
    EXPECT_EQ(SampleIndex.SampleNumbers[1], 12);
    // Set 2 in the other run becomes set 1 here, since the open run had no set of standard 12
    // before.
    EXPECT_EQ(SampleIndex.SampleSets[1], 1);
    EXPECT_EQ(RunStandardList.NumberOfStandards, 1);

    SampleRecord copy;
    DataGetMDBSample(1, copy);
    EXPECT_EQ(copy.Names, "Row 4");
    EXPECT_EQ(copy.FileSetupNames, other_);
    EXPECT_EQ(copy.FileSetupNumbers, 5);
    // Line numbers are given afresh from the open run's own count, so the three lines of the copy
    // are 1 to 3 whatever they were in the source.
    EXPECT_EQ(copy.Number[1], 1);
    EXPECT_EQ(copy.Number[3], 3);
    EXPECT_NEAR(copy.DateTime[2], clock().Now(), 1e-6);

    // Everything is in the open run now: a second pass copies nothing.
    DataFileSetupLoadData(loaded, current_, other_, 5, NewSample(15), ReadEvery);
    // The flag was still true from the first pass, so this also shows that the call clears it when
    // nothing is copied.
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Rows("Sample"), 1);
}

// The caller names the open run by its file-name global, which the copy
// points at the other run on the way; the standards a file setup added to
// the list before stay in it beside the copied one.
TEST_F(FileSetupsTest, TheOpenRunNamedByItsGlobalGetsTheCopyAndKeepsItsListedStandards) {
    // Standard 14 is listed without a stored sample. The copy must merge with this list in memory,
    // because rebuilding it from the samples alone would lose the entry.
    RunStandardList.NumberOfStandards = 1;
    RunStandardList.StandardNumbers[1] = 14;
    RunStandardList.StandardNames[1] = "Listed";
    bool loaded = false;
    DataFileSetupLoadData(loaded, Files.RunFileName, other_, 5, NewSample(15), ReadEvery);
    EXPECT_TRUE(loaded);
    ExpectCurrentRunRestored();
    EXPECT_EQ(Rows("Sample"), 1);
    ASSERT_EQ(RunStandardList.NumberOfStandards, 2);
    // The copied 12 goes in front by its number and pushes 14 from place 1 to place 2, where its
    // name must follow it.
    EXPECT_EQ(RunStandardList.StandardNumbers[1], 12);
    EXPECT_EQ(RunStandardList.StandardNumbers[2], 14);
    EXPECT_EQ(RunStandardList.StandardNames[2], "Listed");
}

// The copy takes the other run's samples last first; the run's standard list
// reads in number order after it, the standards it held among the copied ones.
TEST_F(FileSetupsTest, TheStandardListKeepsNumberOrderAfterACopy) {
    {
        // OpenFile works on the file the global names, hence the short switch. With row 2 at 15 kV
        // and row 4 renumbered, the rows that fit are 16 (row 4), 14 (row 2) and 12 (row 1), so
        // three are copied.
        Files.RunFileName = other_;
        Database db = OpenFile(false);
        db.Execute("UPDATE Sample SET KiloVolts = 15 WHERE RowOrder = 2");
        db.Execute("UPDATE Sample SET Numbers = 16 WHERE RowOrder = 4");
        Files.RunFileName = current_;
        otherBytes_ = ReadFile("OTHER.MDB");
    }
    // One listed number lies below the copied ones and one above, so the merge has to insert
    // between them instead of adding at an end.
    RunStandardList.NumberOfStandards = 2;
    RunStandardList.StandardNumbers[1] = 3;
    RunStandardList.StandardNames[1] = "Listed low";
    RunStandardList.StandardNumbers[2] = 20;
    RunStandardList.StandardNames[2] = "Listed high";
    bool loaded = false;
    DataFileSetupLoadData(loaded, current_, other_, 5, NewSample(15), ReadEvery);
    EXPECT_TRUE(loaded);
    ExpectCurrentRunRestored();
    EXPECT_EQ(Rows("Sample"), 3);
    const std::int16_t expected[] = {3, 12, 14, 16, 20};
    ASSERT_EQ(RunStandardList.NumberOfStandards, 5);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(RunStandardList.StandardNumbers[i], expected[i - 1]) << i;
    EXPECT_EQ(RunStandardList.StandardNames[1], "Listed low");
    EXPECT_EQ(RunStandardList.StandardNames[5], "Listed high");
    // Read again at the next command, also after another program added a
    // stored standard: the order holds, the new one placed after the one it
    // follows in the file (the copy stored 12 last).
    test::PlainSqlite(current_).Exec("INSERT INTO Standard (StandardNumber, StandardName) VALUES (9, 'Stored')");
    DataRunListsCurrent();
    // The samples were stored as 16, 14, 12, so the new 9 follows 12 in the file and stands after
    // it here, not at its numeric place.
    const std::int16_t again[] = {3, 12, 9, 14, 16, 20};
    ASSERT_EQ(RunStandardList.NumberOfStandards, 6);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(RunStandardList.StandardNumbers[i], again[i - 1]) << i;
    EXPECT_EQ(RunStandardList.StandardNames[1], "Listed low");
}

// Each copied standard is a save of its own: one the open run refuses is
// left out, named by the walk, and takes neither an index row nor line
// numbers; the others are copied whole.
TEST_F(FileSetupsTest, ARefusedCopyIsLeftOutAndTheOthersAreCopiedWhole) {
    {
        Files.RunFileName = other_;
        Database db = OpenFile(false);
        db.Execute("UPDATE Sample SET KiloVolts = 15 WHERE RowOrder = 2");
        db.Execute("UPDATE Sample SET Numbers = 16 WHERE RowOrder = 4");
        Files.RunFileName = current_;
        otherBytes_ = ReadFile("OTHER.MDB");
    }
    // The trigger makes SQLite reject a Sample row numbered 14 and lets the others in, so the
    // refusal falls on the second of three copies, with one copy before it and one after.
    test::PlainSqlite(current_).Exec(
        "CREATE TRIGGER refuseFourteen BEFORE INSERT ON Sample WHEN NEW.Numbers = 14 BEGIN SELECT RAISE(ABORT, "
        "'locked'); END");
    // A copy of the list taken before the load; its count of 0, checked at the end, proves that
    // both later entries come from the copy.
    const RunStandardTable listBefore = RunStandardList;
    std::vector<std::string> left;
    // Plays the part of a walk that carries on after a refusal: false reports the standard as left
    // out, and the label and reason are kept for the comparison below. Exceptions other than
    // Refusal still end the load.
    const auto leaveOutRefused = [&](const std::string& label, std::string_view why,
                                     const std::function<void()>& work) {
        try {
            work();
            return true;
        } catch (const Refusal&) {
            left.push_back(label + ", " + std::string(why));
            return false;
        }
    };
    bool loaded = false;
    op().boxes.clear();
    DataFileSetupLoadData(loaded, current_, other_, 5, NewSample(15), leaveOutRefused);
    EXPECT_TRUE(loaded);
    ExpectCurrentRunRestored();
    EXPECT_EQ(left, std::vector<std::string>{"St   14 Set   1 Row 2 of " + other_ +
                                             ", its standard intensity data cannot be copied into the run"});
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "locked in " + current_);
    // The index is the file's: the two copies in rows 1 and 2, their lines
    // numbered on without a gap where the refused copy took none.
    EXPECT_EQ(Rows("Sample"), 2);
    ASSERT_EQ(SampleIndex.NumberOfSamples, 2);
    // The walk stores 16 from row 4 first and 12 from row 1 last, so the index has them in that
    // order while the standard list has them by number.
    EXPECT_EQ(SampleIndex.SampleNumbers[1], 16);
    EXPECT_EQ(SampleIndex.SampleNumbers[2], 12);
    EXPECT_EQ(test::PlainSqlite(current_).Rows("SELECT Number FROM Line ORDER BY Number"),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(SampleIndex.LastLineNumber, 6);
    ASSERT_EQ(RunStandardList.NumberOfStandards, 2);
    EXPECT_EQ(RunStandardList.StandardNumbers[1], 12);
    EXPECT_EQ(RunStandardList.StandardNumbers[2], 16);
    EXPECT_EQ(listBefore.NumberOfStandards, 0);
}

TEST_F(FileSetupsTest, StandardsOfOtherConditionsOrChannelsAreNotCopied) {
    // Starts true so that the first check fails if the call leaves the flag alone.
    bool loaded = true;
    DataFileSetupLoadData(loaded, current_, other_, 5, NewSample(10), ReadEvery);
    EXPECT_FALSE(loaded);
    // Here the 15 kV fits rows 1 and 4, so it is the channel alone that rules them out.
    SampleRecord elsewhere = test::SampleOfChannels(1, {{"Fe", "ka", 0, "LIF"}});
    elsewhere.KiloVolts = 15;
    DataFileSetupLoadData(loaded, current_, other_, 5, elsewhere, ReadEvery);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Rows("Sample"), 0);
    ExpectCurrentRunRestored();
}

TEST_F(FileSetupsTest, AFailureHalfWayPutsBackTheOpenRunAndItsIndex) {
    {
        Files.RunFileName = other_;
        // The temporary database closes at the end of this statement, before the bytes are read
        // again. Row 1 is the last row the walk reaches, so the copy of row 4 is finished by then.
        OpenFile(false).Execute("UPDATE Line SET LineOrder = 51 WHERE LineToRow = 1");
        Files.RunFileName = current_;
        otherBytes_ = ReadFile("OTHER.MDB");
    }
    bool loaded = false;
    // Row 4 is copied first; reading row 1 then fails while the other run is open.
    EXPECT_THROW(DataFileSetupLoadData(loaded, current_, other_, 5, NewSample(15), ReadEvery), Abort);
    ExpectCurrentRunRestored();
    // The finished copy is kept, not undone, and the index in memory must agree with the table at
    // one sample.
    EXPECT_EQ(SampleIndex.NumberOfSamples, 1);
    EXPECT_EQ(Rows("Sample"), 1);
}

TEST_F(FileSetupsTest, TheOtherRunsStandardsJoinTheList) {
    CopyShippedFile("STANDARD.MDB");
    DataFileSetupLoadStds(other_);
    // Standard 12 is in rows 1 and 4 of the other run and joins the list once. Kilovolts play no
    // part here, so 14 at 20 kV joins too.
    ASSERT_EQ(RunStandardList.NumberOfStandards, 2);
    EXPECT_EQ(RunStandardList.StandardNumbers[1], 12);
    EXPECT_EQ(RunStandardList.StandardNumbers[2], 14);
    EXPECT_EQ(RunStandardList.StandardNames[2], "Silicon");
    ExpectCurrentRunRestored();

    // Fills the list with numbers from 101 up, none of them 12 or 14, so the first standard of the
    // other run needs a new place and finds none.
    RunStandardList.NumberOfStandards = MAXSTD;
    for (int i = 1; i <= MAXSTD; ++i) RunStandardList.StandardNumbers[i] = static_cast<std::int16_t>(100 + i);
    EXPECT_THROW(DataFileSetupLoadStds(other_), Abort);
    EXPECT_EQ(LastBox().text, "Too many standards in " + other_);
}

TEST_F(FileSetupsTest, TheKindOfADatabaseIsTold) {
    EXPECT_TRUE(DataFileSetupCheckType(other_, "TARVELIN"));
    EXPECT_FALSE(DataFileSetupCheckType(other_, "SETUP"));
    // A name of spaces counts as blank and stops with a message, rather than answering false like
    // a file of another kind.
    EXPECT_THROW(DataFileSetupCheckType(" ", "SETUP"), Abort);
    EXPECT_EQ(LastBox().text, "Database file name is blank");
}

TEST(FileSetupChannelsTest, ACandidateIsUsedWhenOneAnalysedChannelMatches) {
    // The first argument is how many of the channels are analysed; those after it, here Fe, are
    // only specified.
    const SampleRecord target = test::SampleOfChannels(1, {{"Si", "ka", 1, "TAP"}, {"Fe", "ka", 2, "LIF"}});
    // Al matches nothing, but one fitting channel is enough: " si KA tap" equals "Si ka TAP" once
    // outer spaces and letter case are ignored.
    EXPECT_TRUE(DataFileSetupCheckElementUsed(target, test::SampleOfChannels(2, {{"Al", "ka", 1, "TAP"}, {" si", "KA", 1, "tap"}})));
    // Fe is only specified in the target.
    EXPECT_FALSE(DataFileSetupCheckElementUsed(target, test::SampleOfChannels(1, {{"Fe", "ka", 2, "LIF"}})));
    EXPECT_FALSE(DataFileSetupCheckElementUsed(target, test::SampleOfChannels(1, {{"Si", "kb", 1, "TAP"}})));
}

}  // namespace
}  // namespace tarvelin
