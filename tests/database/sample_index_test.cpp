/*
 * Tests the lists kept in memory for an open run: the sample index, the run's standard list and
 * the empirical values. A test writes rows to the run file, through the fixture or through a
 * separate SQLite connection that plays another program, then has the lists read and checks the
 * globals SampleIndex, RunStandardList and EmpValues. DataGetMDBIndex reads the file it is given,
 * while DataRunListsCurrent reads again only when the file or the lists call for it. Failures show
 * as a thrown Abort, usually with a message box recorded in op().boxes. As the lists are global,
 * several tests spoil or empty them first to show what a read replaces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "base/errors.h"
#include "base/empirical_values.h"
#include "base/log.h"
#include "database/add_standards.h"
#include "database/run_lists_kept.h"
#include "database/run_tables.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "plain_sqlite.h"
#include "support/kept_checks.h"
#include "run_fixture.h"
#include "sample_builder.h"

namespace tarvelin {
namespace {

// Adds Sample and Line rows directly to the run's tables and not through the program's own save,
// so a test can set up gaps, stray row numbers and samples without lines. The helpers do not touch
// the lists in memory; a test has to have them read afterwards.
class SampleIndexTest : public test::RunTest {
protected:
    // Adds Sample rows 1..count by SQL: unknowns numbered as their rows.
    static void AddUnknowns(int count) {
        // One statement makes all rows: the recursion starts at 1 and adds rows while i is below
        // `count`. The starting row does not depend on `count`, so at least one row is inserted.
        OpenFile(false).Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
            ") INSERT INTO Sample (RowOrder, Numbers, Sets, Types, Names, Descriptions) "
            "SELECT i, i, 1, 2, 'Unknown ' || i, '' FROM n");
    }
    // The description is stored with a blank at each end, so that tests expecting "about Diopside"
    // also show that the index holds it trimmed.
    static void AddSample(int row, int number, int set, int type, const std::string& name) {
        AddRow("Sample", {{"RowOrder", row}, {"Numbers", number}, {"Sets", set}, {"Types", type}, {"Names", name},
                          {"Descriptions", " about " + name + " "}});
    }
    // `row` is the RowOrder of the sample the line belongs to. LineOrder is 1 for every line added
    // here, even when a sample gets several.
    static void AddLine(int row, int number, int status) {
        AddRow("Line", {{"LineToRow", row}, {"LineOrder", 1}, {"Number", number}, {"Status", status}});
    }
};

TEST_F(SampleIndexTest, ARunWithoutSamplesGivesAnEmptyIndex) {
    // Leftover values from an earlier run: the read has to clear them even though the table gives
    // it no row to work from.
    SampleIndex.NumberOfSamples = 5;
    SampleIndex.LastLineNumber = 9;
    RunStandardList.NumberOfStandards = 2;
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_EQ(SampleIndex.NumberOfSamples, 0);
    EXPECT_EQ(SampleIndex.LastLineNumber, 0);
    EXPECT_EQ(RunStandardList.NumberOfStandards, 0);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(SampleIndexTest, RowsCountsAndStandardsComeFromTheSampleTable) {
    // Row 2 is added before row 1, so the checks on SampleNames[1] and SampleNumbers[2] show that
    // RowOrder decides the position and not the order of insertion.
    AddSample(2, 12, 1, 1, "Olivine");
    AddSample(1, 3, 1, 1, "Diopside");
    AddSample(3, 1, 1, 2, "Unknown A");
    AddSample(4, 12, 2, 1, "Olivine");
    AddSample(5, 1, 1, 3, "Scan");
    AddSample(6, 12, 3, 1, "Olivine");
    AddSample(7, 2, 1, 2, "Unknown B");
    DataGetMDBIndex(Files.RunFileName);
    const auto& ix = SampleIndex;
    EXPECT_EQ(ix.NumberOfSamples, 7);
    // Types 2 and 3 are counted apart: rows 3 and 7 are the unknowns and row 5 the wavescan. The
    // four rows of type 1 go to the standard list.
    EXPECT_EQ(ix.NumberOfUnknowns, 2);
    EXPECT_EQ(ix.NumberOfWavescans, 1);
    EXPECT_EQ(ix.SampleNumbers[2], 12);
    EXPECT_EQ(ix.SampleNames[1], "Diopside");
    EXPECT_EQ(ix.SampleDescriptions[1], "about Diopside");
    EXPECT_EQ(ix.SampleSets[6], 3);
    EXPECT_EQ(ix.SampleTypes[5], 3);
    // A standard measured in three sets is listed once, in table order.
    const auto& stds = RunStandardList;
    ASSERT_EQ(stds.NumberOfStandards, 2);
    // 12 comes ahead of 3 although its first row is 2, because its sample was inserted first.
    EXPECT_EQ(stds.StandardNumbers[1], 12);
    EXPECT_EQ(stds.StandardNames[1], "Olivine");
    EXPECT_EQ(stds.StandardNumbers[2], 3);
    EXPECT_EQ(stds.StandardDescriptions[2], "about Diopside");
}

TEST_F(SampleIndexTest, ASampleIsDeletedUntilOneOfItsLinesIsGood) {
    // The statuses of one sample's lines, and whether the sample should then be flagged as
    // deleted.
    struct Case {
        std::vector<int> statuses;
        bool deleted;
    };
    // Only -1 makes a line good. A status of 1 does not, so the last sample is deleted as much as
    // the one without lines.
    const Case cases[] = {{{}, true}, {{0, 0}, true}, {{-1}, false}, {{0, -1}, false}, {{1, 0}, true}};
    int row = 0, number = 0;
    for (const Case& c : cases) {
        ++row;
        AddSample(row, row, 1, 2, "S");
        // Line numbers run on across the samples, so no two lines share one.
        for (int status : c.statuses) AddLine(row, ++number, status);
    }
    DataGetMDBIndex(Files.RunFileName);
    for (int r = 1; r <= row; ++r) EXPECT_EQ(SampleIndex.SampleDeletedFlags[r], cases[r - 1].deleted) << "row " << r;
    // A position past the last sample is flagged as deleted too.
    EXPECT_TRUE(SampleIndex.SampleDeletedFlags[row + 1]);
}

TEST_F(SampleIndexTest, ARunWithAGapInItsRowsOpensAndNamesTheMissingRowsInTheLog) {
    for (int row : {1, 2, 4, 5, 8}) AddSample(row, row, 1, row == 5 ? 3 : 2, "S" + std::to_string(row));
    // The only line in the run, on the last row, shows that lines still find their sample after a
    // gap.
    AddLine(8, 3, -1);
    // Emptied so that the search below sees only what this read logs.
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    DataGetMDBIndex(Files.RunFileName);
    const auto& ix = SampleIndex;
    // The count is the highest row, 8, and not the five rows present. Loops up to NumberOfSamples
    // therefore meet gaps and need HoldsSample to tell them apart.
    EXPECT_EQ(ix.NumberOfSamples, 8);
    EXPECT_EQ(ix.NumberOfUnknowns, 4);
    EXPECT_EQ(ix.NumberOfWavescans, 1);
    for (int row = 1; row <= 8; ++row) EXPECT_EQ(ix.HoldsSample(row), row != 3 && row != 6 && row != 7) << row;
    EXPECT_EQ(ix.SampleNames[8], "S8");
    EXPECT_FALSE(ix.SampleDeletedFlags[8]);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_NE(Log.LogBuffer.find("Table Sample in " + Files.RunFileName + " has no sample at rows 3, 6 and 7"),
              std::string::npos)
        << Log.LogBuffer;

    // Dense rows say nothing.
    OpenRun(ProgramData.ProgramVersion, "DENSE.MDB");
    AddSample(1, 1, 1, 2, "S");
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_EQ(Log.LogBuffer, "");
}

// Another program's writes to the open run, one after another, each of
// another kind: after each, the lists the program keeps are those a fresh
// read of the file gives.
TEST_F(SampleIndexTest, TheKeptListsFollowAnotherProgramsWritesAsAFreshReadSeesThem) {
    AddSample(1, 1, 1, 2, "Garnet");
    AddSample(2, 2, 1, 2, "Basalt");
    AddSample(3, 1, 1, 3, "Scan");
    // The first read, which the writes below make out of date one by one.
    DataRunListsCurrent();
    const std::string sample = "INSERT INTO Sample (RowOrder, Numbers, Sets, Types, Names, Descriptions) VALUES ";
    const std::string emp = "INSERT INTO Empirical (EmpType, EmpEmitter, EmpXray, EmpAbsorber, EmpValue, EmpString) VALUES ";
    // One write and the state expected after it. `samples` is the highest row in use, so it also
    // gives the position of `lastName`.
    struct Step {
        const char* what;
        std::string sql;
        int samples, unknowns;
        std::string lastName;
        float mac, apf;  // the first entry of each kind
    };
    // The steps build on each other, so their order matters. Removing row 2 lowers the unknowns
    // from 3 to 2 but leaves the count at 4; only removing row 4 brings it down to 3, where "Scan"
    // is the last sample.
    const Step steps[] = {
        {"a sample added", sample + "(4, 3, 1, 2, 'Stainless steel', '')", 4, 3, "Stainless steel", 0, 0},
        {"a MAC added", emp + "(1, 12, 1, 26, 9.122, 'Mg ka in Fe')", 4, 3, "Stainless steel", 9.122f, 0},
        {"a sample below the last removed", "DELETE FROM Sample WHERE RowOrder = 2", 4, 2, "Stainless steel", 9.122f, 0},
        {"the MAC changed", "UPDATE Empirical SET EmpValue = 8.997 WHERE EmpType = 1", 4, 2, "Stainless steel",
         8.997f, 0},
        {"an APF added", emp + "(2, 14, 1, 8, 1.05, '')", 4, 2, "Stainless steel", 8.997f, 1.05f},
        {"a line added", "INSERT INTO Line (LineToRow, LineOrder, Number, Status) VALUES (4, 1, 40, -1)", 4, 2,
         "Stainless steel", 8.997f, 1.05f},
        {"a name changed", "UPDATE Sample SET Names = 'Steel' WHERE RowOrder = 4", 4, 2, "Steel", 8.997f, 1.05f},
        {"the last sample removed", "DELETE FROM Sample WHERE RowOrder = 4", 3, 1, "Scan", 8.997f, 1.05f},
        {"the empirical values removed", "DELETE FROM Empirical", 3, 1, "Scan", 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        {
            // The block closes the other connection before the program looks at the file.
            test::PlainSqlite other(Files.RunFileName);
            ASSERT_TRUE(other.Exec(step.sql)) << other.error;
        }
        DataRunListsCurrent();
        // Copies, because the globals are emptied below to make room for the fresh read.
        const SampleIndexTable index = SampleIndex;
        const RunStandardTable standards = RunStandardList;
        const EmpiricalValueLists empirical = EmpValues;
        EXPECT_EQ(index.NumberOfSamples, step.samples);
        EXPECT_EQ(index.NumberOfUnknowns, step.unknowns);
        EXPECT_EQ(index.SampleNames[step.samples], step.lastName);
        // Once the values have been removed the first entry must be back at 0, so a list that only
        // lowered its count would fail here.
        EXPECT_EQ(empirical.EmpMACValues[1], step.mac);
        EXPECT_EQ(empirical.EmpAPFValues[1], step.apf);
        // A fresh read, as an open makes it.
        InitSampleIndex();
        InitStandard();
        // With the lists emptied, the next call cannot keep them and has to read the file.
        EmpValues = {};
        DataRunListsCurrent();
        // Whole lists are compared, which also catches leftovers in places the checks above do not
        // look at.
        EXPECT_TRUE(index == SampleIndex);
        EXPECT_TRUE(standards == RunStandardList);
        EXPECT_TRUE(empirical == EmpValues);
    }
    EXPECT_TRUE(op().boxes.empty());
}

// While the file is as it was read, the lists are kept as they are: the
// check under test compares them with the file and names what differs.
TEST_F(SampleIndexTest, KeptListsAreComparedWithTheFileWhileItIsUnchanged) {
    AddSample(1, 1, 1, 2, "Garnet");
    DataRunListsCurrent();
    // Changed in memory only, so the file still counts as unchanged and no new read is due.
    SampleIndex.SampleNames[1] = "Changed behind the file";
    std::vector<std::string> differences;
    {
        // The differences are copied out before the block ends, as `caught` does not outlive it.
        const test::KeptDifferencesCaught caught;
        DataRunListsCurrent();
        differences = caught.Differences();
    }
    // The check reports the difference but does not repair the list.
    EXPECT_EQ(SampleIndex.SampleNames[1], "Changed behind the file");
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_NE(differences[0].find("SampleIndex.SampleNames[1]"), std::string::npos) << differences[0];

    // Emptied lists are no longer those that were read: read again.
    InitSampleIndex();
    DataRunListsCurrent();
    EXPECT_EQ(SampleIndex.SampleNames[1], "Garnet");
}

// The run's standard list read as an open reads it, the program's own
// list, its sources and the file put back afterwards as they were.
RunStandardTable FreshOpenList() {
    // All three are saved before the read overwrites them and put back together: a list restored
    // without its sources would no longer match what the program knows of where it came from.
    const RunStandardTable own = RunStandardList;
    const RunStandardListSource ownFrom = RunStandardListReadFrom;
    const RunListsSource from = RunListsReadFrom;
    DataReadRunLists();
    const RunStandardTable fresh = RunStandardList;
    RunStandardList = own;
    RunStandardListReadFrom = ownFrom;
    RunListsReadFrom = from;
    return fresh;
}

// Gives each standard as "number name / description", such as "12 Olivine / Olivine", so a failed
// comparison prints readable lists. Entries past NumberOfStandards are left out.
std::vector<std::string> Listed(const RunStandardTable& list) {
    std::vector<std::string> out;
    for (int i = 1; i <= list.NumberOfStandards; ++i)
        out.push_back(std::to_string(list.StandardNumbers[i]) + " " + list.StandardNames[i] + " / " +
                      list.StandardDescriptions[i]);
    return out;
}

// Starts with one standard from each source: 12 is named by a sample and 160 by the stored
// Standard table. The standards database also has 7, 33 and 52 for the tests to add, while 999 is
// in neither place.
class RunStandardListTest : public SampleIndexTest {
protected:
    void SetUp() override {
        // Comes first because the lines below use the fixture's folder and its run.
        SampleIndexTest::SetUp();
        // Named otherwise in the standards database than in the run: a
        // list named from the run shows.
        test::MakeStandardDatabase(folder() + "STANDARD.MDB", {{7, "Rutile", {}},
                                                                {12, "Olivine", {}},
                                                                {33, "Quartz", {}},
                                                                {52, "Albite", {}},
                                                                {160, "Diopside", {}}});
        // Set before the lists are read, since the read takes the standards' names from this
        // database.
        ProgramData.StandardDatabaseFile = folder() + "STANDARD.MDB";
        AddSample(1, 12, 1, 1, "Olivine as run");
        AddRow("Standard", {{"StandardNumber", 160}, {"StandardName", "Diopside as run"}});
        DataReadRunLists();
    }
    // Reads the stored list over a connection of its own, as "number|name", so it shows what is in
    // the file and not what the program holds.
    static std::vector<std::string> Stored() {
        return test::PlainSqlite(Files.RunFileName).Rows("SELECT StandardNumber, StandardName FROM Standard");
    }
};

// Another program's edits of the run's standard list and samples, one after
// another, while the program holds a standard it added and has not saved:
// after each, the list is the one a fresh open of the file gives with the
// program's addition after it.
TEST_F(RunStandardListTest, TheListFollowsAnotherProgramsEditsAndKeepsTheProgramsUnsavedAddition) {
    // A sample's standard comes before those of the stored list, and both carry the names of the
    // standards database, not those written in the run.
    ASSERT_EQ(Listed(RunStandardList), (std::vector<std::string>{"12 Olivine / Olivine", "160 Diopside / Diopside"}));
    AddStdSaveStd(7);  // the program's own, stored with the run's next save
    struct Step {
        const char* what;
        std::string sql;
        std::vector<std::string> list;
    };
    // Standards named by samples come first, then the stored list, then the program's own
    // addition. So 52, arriving with a sample, goes ahead of 33, which was there before it. In the
    // last step 7 is in the file as well and must not be listed twice.
    const Step steps[] = {
        {"a standard added to the stored list", "INSERT INTO Standard (StandardNumber, StandardName) VALUES (33, 'Q')",
         {"12 Olivine / Olivine", "160 Diopside / Diopside", "33 Quartz / Quartz", "7 Rutile / Rutile"}},
        {"a standard removed from the stored list", "DELETE FROM Standard WHERE StandardNumber = 160",
         {"12 Olivine / Olivine", "33 Quartz / Quartz", "7 Rutile / Rutile"}},
        {"a standard sample added",
         "INSERT INTO Sample (RowOrder, Numbers, Sets, Types, Names, Descriptions) VALUES (2, 52, 1, 1, 'Ab', '')",
         {"12 Olivine / Olivine", "52 Albite / Albite", "33 Quartz / Quartz", "7 Rutile / Rutile"}},
        {"the stored list emptied", "DELETE FROM Standard",
         {"12 Olivine / Olivine", "52 Albite / Albite", "7 Rutile / Rutile"}},
        {"the program's addition stored by the other program too",
         "INSERT INTO Standard (StandardNumber, StandardName) VALUES (7, 'R')",
         {"12 Olivine / Olivine", "52 Albite / Albite", "7 Rutile / Rutile"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        {
            test::PlainSqlite other(Files.RunFileName);
            ASSERT_TRUE(other.Exec(step.sql)) << other.error;
        }
        DataRunListsCurrent();
        EXPECT_EQ(Listed(RunStandardList), step.list);
        // A fresh read knows only the file, so the program's addition is appended by hand. IPOS2
        // gives 0 when 7 is not in the list; in the last step the file has it and nothing is
        // appended.
        RunStandardTable expected = FreshOpenList();
        if (IPOS2(expected.NumberOfStandards, std::int16_t{7}, expected.StandardNumbers) == 0) {
            const int n = ++expected.NumberOfStandards;
            expected.StandardNumbers[n] = 7;
            expected.StandardNames[n] = "Rutile";
            expected.StandardDescriptions[n] = "Rutile";
        }
        EXPECT_TRUE(RunStandardList == expected) << ::testing::PrintToString(Listed(expected));
        // Unchanged since: kept, and as the check under test finds it.
        const RunStandardTable kept = RunStandardList;
        // Nothing was written since the last call, so this one must leave the list alone.
        DataRunListsCurrent();
        EXPECT_TRUE(RunStandardList == kept);
    }
    EXPECT_TRUE(op().boxes.empty());
}

// A standard another program removes from the stored list while the
// program removed another in memory: both stay removed, and one the
// program added and the other program removed again is gone.
TEST_F(RunStandardListTest, RemovalsOnEitherSideAreKept) {
    AddRow("Standard", {{"StandardNumber", 33}, {"StandardName", "Q"}});
    AddRow("Standard", {{"StandardNumber", 52}, {"StandardName", "A"}});
    DataRunListsCurrent();
    // 12 from the sample, then 160, 33 and 52 from the stored list.
    ASSERT_EQ(RunStandardList.NumberOfStandards, 4);
    // The program drops 33 from its own list (as the Add Standards window does).
    AddStdLoad();
    AddStd.CurrentIndex = 2;
    // Checks the position before removing anything: 33 is third in the run's list but second in
    // this one.
    ASSERT_EQ(AddStd.Current[2].Number, 33);
    // The answer has to be waiting before AddStdRemove asks its question.
    op().answers = {MsgBoxAnswer::Ok};
    AddStdRemove();
    test::PlainSqlite(Files.RunFileName).Exec("DELETE FROM Standard WHERE StandardNumber = 52");
    DataRunListsCurrent();
    // 33 is still stored in the file but stays out, because the program removed it; 52 is gone
    // because the file no longer has it.
    EXPECT_EQ(Listed(RunStandardList), (std::vector<std::string>{"12 Olivine / Olivine", "160 Diopside / Diopside"}));
    // A standard its samples name stays, as an open lists it.
    test::PlainSqlite(Files.RunFileName).Exec("DELETE FROM Standard");
    DataRunListsCurrent();
    EXPECT_EQ(Listed(RunStandardList), (std::vector<std::string>{"12 Olivine / Olivine"}));
}

// The program's addition is stored by its next save; a refused save stores
// nothing and leaves the program's list as it was, still its own to store.
TEST_F(RunStandardListTest, TheProgramsAdditionIsStoredByItsNextSaveAndARefusalKeepsIt) {
    // 7 is held in memory only, until the save further down.
    AddStdSaveStd(7);
    test::PlainSqlite(Files.RunFileName).Exec("INSERT INTO Standard (StandardNumber, StandardName) VALUES (33, 'Q')");
    DataRunListsCurrent();
    const RunStandardTable held = RunStandardList;
    ASSERT_EQ(held.NumberOfStandards, 4);

    // From here on, each insert into the Standard table fails, which makes the save fail partway.
    test::PlainSqlite(Files.RunFileName)
        .Exec("CREATE TRIGGER refuse BEFORE INSERT ON Standard BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // Taken after the trigger is in place, so the later comparison of the whole file differs only
    // if the save left something behind.
    const std::string refused = test::PlainSqlite(Files.RunFileName).Dump();
    op().answers = {MsgBoxAnswer::Yes};  // keep the standards not yet acquired
    // No samples are passed, so the standard list is the only thing this save has to write.
    EXPECT_THROW(DataReplaceSamples({}, {DataStandardWrite()}), Abort);
    EXPECT_EQ(LastBox().title, "DataStandard");
    EXPECT_EQ(test::PlainSqlite(Files.RunFileName).Dump(), refused);
    // A flag left set would mean the failed save had not ended its transaction.
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    EXPECT_TRUE(RunStandardList == held);
    // A further look at the file must not drop the addition either.
    DataRunListsCurrent();
    EXPECT_TRUE(RunStandardList == held);

    test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuse");
    // The first answer was used up by the refused save, and this one asks again.
    op().answers = {MsgBoxAnswer::Yes};
    DataReplaceSamples({}, {DataStandardWrite()});
    // The save writes the program's list with its names: 33 is now "Quartz" where the other
    // program had put "Q", and 12, so far known only from its sample, is stored too.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"12|Olivine", "160|Diopside", "33|Quartz", "7|Rutile"}));
    DataRunListsCurrent();
    EXPECT_TRUE(RunStandardList == held);
    // The file alone now gives the full list, 7 included, without help from the program's memory.
    EXPECT_TRUE(FreshOpenList() == held);
}

// A standard new to the program that the standards database lacks is
// listed as the run names it; a read again that fails leaves every list as
// it was, and reads again at the next use.
TEST_F(RunStandardListTest, AFailedReadAgainLeavesTheListsAsTheyWere) {
    AddStdSaveStd(7);
    test::PlainSqlite(Files.RunFileName).Exec("INSERT INTO Standard (StandardNumber, StandardName) VALUES (999, 'X')");
    DataRunListsCurrent();
    // 999 keeps the run's name "X" and has an empty description. It comes before 7 because
    // standards from the file precede the program's own addition.
    EXPECT_EQ(Listed(RunStandardList), (std::vector<std::string>{"12 Olivine / Olivine", "160 Diopside / Diopside",
                                                                 "999 X / ", "7 Rutile / Rutile"}));
    const RunStandardTable held = RunStandardList;
    const SampleIndexTable index = SampleIndex;
    const RunStandardListSource from = RunStandardListReadFrom;
    // One valid change and one that makes the read fail, a sample of type 7. Standard 33 must not
    // show up until the whole read succeeds.
    test::PlainSqlite(Files.RunFileName)
        .Exec("INSERT INTO Standard (StandardNumber, StandardName) VALUES (33, 'Q');"
              "INSERT INTO Sample (RowOrder, Numbers, Sets, Types, Names, Descriptions) "
              "VALUES (2, 1, 1, 7, 'Bad', '')");
    EXPECT_THROW(DataRunListsCurrent(), Abort);
    EXPECT_EQ(LastBox().title, "DataGetMDBIndex");
    // The lists and the record of their source are checked together; if only the source had moved
    // on, the next call would take the old lists for current ones.
    EXPECT_TRUE(RunStandardList == held);
    EXPECT_TRUE(SampleIndex == index);
    EXPECT_TRUE(RunStandardListReadFrom == from);
    test::PlainSqlite(Files.RunFileName).Exec("DELETE FROM Sample WHERE RowOrder = 2");
    // Only the bad sample was removed, yet 33 appears now, so the failed read had not been taken
    // as done.
    DataRunListsCurrent();
    EXPECT_EQ(Listed(RunStandardList),
              (std::vector<std::string>{"12 Olivine / Olivine", "160 Diopside / Diopside", "999 X / ",
                                        "33 Quartz / Quartz", "7 Rutile / Rutile"}));
}

// While the file is unchanged, the check under test compares the standard
// list, and how the file gave it, with a fresh read merged the same way.
TEST_F(RunStandardListTest, TheKeptStandardListIsComparedWithTheFile) {
    // The text to look for among the differences, and a function that spoils that field in memory.
    // The lambdas capture nothing, which lets them convert to plain function pointers.
    const struct {
        const char* field;
        void (*spoil)();
    } cases[] = {
        {"RunStandardListReadFrom.List.NumberOfStandards", [] { RunStandardListReadFrom.List.NumberOfStandards = 1; }},
        {"RunStandardList.StandardNumbers", [] { RunStandardList.StandardNumbers[1] = 7; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Each case begins with a new read, which undoes what the one before it spoiled.
        DataReadRunLists();
        c.spoil();
        std::vector<std::string> differences;
        {
            const test::KeptDifferencesCaught caught;
            DataRunListsCurrent();
            differences = caught.Differences();
        }
        std::string all;
        // Joined into one text because a spoiled field may give more than one difference, and the
        // test asks only that the named one is among them.
        for (const std::string& d : differences) all += d + "\n";
        EXPECT_NE(all.find(c.field), std::string::npos) << all;
    }
}

TEST_F(SampleIndexTest, TheLastLineNumberIsTheHighestOtherThanZero) {
    AddSample(1, 1, 1, 2, "S");
    // The highest number is neither on the first line nor on the last, so taking either of those
    // would give 0 or 17.
    AddLine(1, 0, -1);
    AddLine(1, 31999, -1);
    AddLine(1, 17, 0);
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_EQ(SampleIndex.LastLineNumber, 31999);
}

TEST_F(SampleIndexTest, TwoThousandSamplesFitAndOneMoreIsRefused) {
    AddUnknowns(2000);
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_EQ(SampleIndex.NumberOfSamples, 2000);
    EXPECT_EQ(SampleIndex.NumberOfUnknowns, 2000);
    EXPECT_EQ(SampleIndex.SampleNames[2000], "Unknown 2000");
    EXPECT_TRUE(op().boxes.empty());

    OpenRun(ProgramData.ProgramVersion, "BIG.MDB");
    // A new run file is used, so the 2001 rows do not clash with the 2000 already added to the
    // first.
    AddUnknowns(2001);
    EXPECT_THROW(DataGetMDBIndex(Files.RunFileName), Abort);
    EXPECT_EQ(LastBox().text, "Too many samples in " + Files.RunFileName);
    EXPECT_EQ(LastBox().title, "DataGetMDBIndex");
    EXPECT_EQ(LastBox().style, 48);
    // The count must not pass 2000 even though the table has one more row.
    EXPECT_EQ(SampleIndex.NumberOfSamples, 2000);
    // The busy cursor has to be released although the read ended in an exception.
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(SampleIndexTest, FortyEightStandardsFitAndAFortyNinthIsRefused) {
    // All have the same name and differ only in number, so it is the number that tells standards
    // apart.
    for (int n = 1; n <= 48; ++n) AddSample(n, 100 + n, 1, 1, "Standard");
    DataGetMDBIndex(Files.RunFileName);
    EXPECT_EQ(RunStandardList.NumberOfStandards, 48);

    AddSample(49, 149, 1, 1, "One too many");
    // The message names the open run even while another file is indexed.
    const std::string other = Files.RunFileName;
    Files.RunFileName = "/runs/open.MDB";
    // The file to read comes from the argument; the changed RunFileName serves the message.
    EXPECT_THROW(DataGetMDBIndex(other), Abort);
    EXPECT_EQ(LastBox().text, "Too many standards in /runs/open.MDB");
    EXPECT_EQ(RunStandardList.NumberOfStandards, 48);
}

TEST_F(SampleIndexTest, AFileOfAnotherKindLeavesTheIndexEmpty) {
    SampleIndex.NumberOfSamples = 3;
    const std::string setup = folder() + "SETUP.MDB";
    {
        // The block closes the new database before the index tries to read it.
        Database db = Database::Create(setup);
        FileInfoAddTable(db, DatabaseKind::Setup, 6.0f);
    }
    EXPECT_THROW(DataGetMDBIndex(setup), Abort);
    EXPECT_EQ(LastBox().text, "File " + setup + " is not a TARVELIN database");
    // The leftover 3 is cleared although the read failed. DataRunListsCurrent differs here: when
    // it fails, it keeps the lists it had.
    EXPECT_EQ(SampleIndex.NumberOfSamples, 0);
}

TEST_F(SampleIndexTest, ARowOrderOutsideTheIndexIsAnError) {
    // One past the highest row the index can hold. There is only one sample, so the position is
    // refused and not the number of samples.
    AddSample(2001, 1, 1, 2, "Stray");
    EXPECT_THROW(DataGetMDBIndex(Files.RunFileName), Abort);
    EXPECT_EQ(LastBox().style, 16);
    EXPECT_EQ(LastBox().title, "DataGetMDBIndex");
}

TEST_F(SampleIndexTest, TheLastSampleOfATypeIsLoaded) {
    // The types of rows 1 to 5, in that order.
    const std::int16_t types[] = {2, 1, 3, 2, 3};
    std::int16_t row = 0;
    for (std::int16_t type : types) {
        // One analysed channel and no data lines are enough, as only the name is checked after
        // loading.
        SampleRecord s = test::FullSample(1, 1, 0);
        s.Types = type;
        s.Numbers = ++row;
        s.Names = "Row " + std::to_string(row);
        DataReplaceAddSample(0, row, s);
    }
    // DataGetLastSample finds its row through SampleIndex, so the index has to be read after the
    // samples are stored.
    DataGetMDBIndex(Files.RunFileName);
    struct Case {
        std::int16_t type;
        std::string name;
    };
    // Type 0 stands for no single type, yet gives row 4 and not row 5, which is a wavescan. Types
    // 1, 2 and 3 give the highest row of their own type.
    for (const Case& c : {Case{0, "Row 4"}, Case{1, "Row 2"}, Case{2, "Row 4"}, Case{3, "Row 5"}}) {
        SampleRecord loaded;
        DataGetLastSample(c.type, loaded);
        EXPECT_EQ(loaded.Names, c.name) << c.type;
    }
    op().boxes.clear();
    // The values just outside the accepted range of 0 to 3.
    for (std::int16_t type : {-1, 4}) {
        SampleRecord loaded;
        EXPECT_THROW(DataGetLastSample(type, loaded), Abort) << type;
    }
    // With an empty index there is no last sample, so even type 0 has to throw.
    SampleIndex = {};
    SampleRecord loaded;
    EXPECT_THROW(DataGetLastSample(0, loaded), Abort);
    // These refusals throw Abort without showing a message; the boxes were cleared before the
    // first of them.
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
