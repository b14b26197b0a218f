// The run's standard list as the "Add Standards to Run" window edits it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "base/errors.h"
#include "database/add_standards.h"
#include "database/run_tables.h"
#include "plain_sqlite.h"
#include "run_fixture.h"

namespace tarvelin {
namespace {

// Works on a standard database of 52 standards, more than the 48 a run takes, so a full run still
// leaves known standards to refuse. The helpers stand in for the window: StartWith stores the
// run's list, Select marks available standards and Focus picks one of the current ones.
class AddStandardsTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        std::vector<test::TestStandard> standards;
        for (int n = 1; n <= 52; ++n) standards.push_back({n, "Std" + std::to_string(n), {{"si", 100}}});
        test::MakeStandardDatabase(folder() + "STANDARD.MDB", standards);
        ProgramData.StandardDatabaseFile = folder() + "STANDARD.MDB";
        StandardGetMDBIndex();
    }

    static std::vector<int> RunList() {
        std::vector<int> numbers;
        for (int i = 1; i <= RunStandardList.NumberOfStandards; ++i) numbers.push_back(RunStandardList.StandardNumbers[i]);
        return numbers;
    }
    // Replaces the whole earlier selection. A number that is not in the available list is passed
    // over in silence.
    static void Select(const std::vector<int>& numbers) {
        AddStd.AvailableSelected.assign(AddStd.Available.size(), false);
        for (std::size_t i = 0; i < AddStd.Available.size(); ++i)
            for (int n : numbers) AddStd.AvailableSelected[i] = AddStd.AvailableSelected[i] || AddStd.Available[i].Number == n;
    }
    // Leaves the index at -1 when the number is not in the current list.
    static void Focus(int number) {
        AddStd.CurrentIndex = -1;
        for (std::size_t i = 0; i < AddStd.Current.size(); ++i)
            if (AddStd.Current[i].Number == number) AddStd.CurrentIndex = static_cast<int>(i);
    }
    // Stores each standard in the run first and loads the window's state last, so that the state
    // starts from the full list.
    static void StartWith(const std::vector<int>& numbers) {
        for (int n : numbers) AddStdSaveStd(static_cast<std::int16_t>(n));
        AddStdLoad();
    }

    test::Restore<AddStdState> state_{AddStd};
    test::Restore<StandardIndexTable> index_{StandardIndex};
};

TEST_F(AddStandardsTest, TheLimitCountsTheRunAndTheStandardsStillPending) {
    std::vector<int> first;
    for (int n = 1; n <= 47; ++n) first.push_back(n);
    StartWith(first);
    Select({48, 49, 50});
    // 47 in the run and one pending make 48, so 48 is taken and 49 throws before 50 is looked at.
    // The pending 48 outlives the Abort, and the save below stores it.
    EXPECT_THROW(AddStdAdd(), Abort);
    EXPECT_EQ(LastBox().text, "Too many standards are already in the run");
    AddStdSave();
    EXPECT_EQ(RunStandardList.NumberOfStandards, 48);
    EXPECT_EQ(RunStandardList.StandardNumbers[48], 48);
    EXPECT_EQ(RunStandardList.StandardNames[48], "Std48");

    // Added and removed again: the emptied entry no longer counts.
    RunStandardList = {};
    first.pop_back();
    StartWith(first);  // 46
    Select({48, 49});
    AddStdAdd();
    Focus(49);
    AddStdRemove();
    Select({50});
    // 46 stored and 48 still pending make 47, so 50 is the 48th and fits. Were the emptied entry
    // of 49 counted, this call would throw.
    AddStdAdd();
    AddStdSave();
    EXPECT_EQ(RunStandardList.NumberOfStandards, 48);
    EXPECT_EQ(RunStandardList.StandardNumbers[47], 48);
    EXPECT_EQ(RunStandardList.StandardNumbers[48], 50);
}

TEST_F(AddStandardsTest, ADuplicateStopsTheLaterSelections) {
    StartWith({3});
    Select({2, 3, 4});
    // The selections are taken in list order: 2 becomes pending, 3 stops the call and 4 is not
    // reached. The save then puts 2 behind the stored 3.
    EXPECT_THROW(AddStdAdd(), Abort);
    EXPECT_EQ(LastBox().text, "Standard number  3 is already in the run");
    EXPECT_EQ(LastBox().title, "AddStdCheck");
    AddStdSave();
    EXPECT_EQ(RunList(), (std::vector<int>{3, 2}));
}

TEST_F(AddStandardsTest, AddingThenRemovingBeforeOkLeavesTheListAsItWas) {
    StartWith({1, 2});
    Select({5});
    AddStdAdd();
    Focus(5);
    AddStdRemove();
    // The count includes the entry that the removal emptied, so it does not tell how many
    // standards a save will add; here it adds none.
    EXPECT_EQ(AddStd.AddStdPendingCount, 1);
    EXPECT_TRUE(op().boxes.empty());
    AddStdSave();
    EXPECT_EQ(RunList(), (std::vector<int>{1, 2}));
}

TEST_F(AddStandardsTest, CancelPutsARemovedStandardBackInItsPlace) {
    StartWith({4, 7, 9});
    Focus(7);
    AddStdRemove();
    EXPECT_EQ(LastBox().style, MsgBoxStyle::Information);
    // A stored standard leaves the run's list at once, not at OK, which is why a cancel has to put
    // it back between 4 and 9.
    EXPECT_EQ(RunList(), (std::vector<int>{4, 9}));
    Select({11});
    AddStdAdd();
    AddStdCancel();
    EXPECT_EQ(RunList(), (std::vector<int>{4, 7, 9}));
}

TEST_F(AddStandardsTest, AStandardMeasuredInSetOneStays) {
    StartWith({4, 7});
    test::FillSampleIndex({{7, 1, "Std7"}});
    Focus(7);
    EXPECT_THROW(AddStdRemove(), Abort);
    EXPECT_EQ(LastBox().text,
              "Standard  7 cannot be removed from the standard list because it is already referenced in the current "
              "Tarvelin database");
    EXPECT_EQ(RunList(), (std::vector<int>{4, 7}));
}

TEST_F(AddStandardsTest, AStandardGoneFromTheDatabaseSurvivesRemovalsAndCancel) {
    // Standard 60 was in the run's list before it left the database.
    StartWith({4});
    // Written into the table by hand, since AddStdSaveStd refuses a number that the database does
    // not hold.
    RunStandardList.StandardNumbers[2] = 60;
    RunStandardList.StandardNames[2] = "Old glass";
    RunStandardList.NumberOfStandards = 2;
    AddStdSaveStd(9);
    AddStdLoad();
    Focus(4);
    AddStdRemove();
    EXPECT_EQ(RunList(), (std::vector<int>{60, 9}));
    // The name can only come from the list itself: the database has no standard 60 to look it up
    // in.
    EXPECT_EQ(RunStandardList.StandardNames[1], "Old glass");
    AddStdCancel();
    EXPECT_EQ(RunList(), (std::vector<int>{4, 60, 9}));
    EXPECT_EQ(RunStandardList.StandardNames[2], "Old glass");
}

TEST_F(AddStandardsTest, TheListIsInTheRunAfterOk) {
    StartWith({2});
    Select({5, 6});
    AddStdAdd();
    AddStdSave();
    // Emptied so that the list compared below is the one DataStandard(1) reads from the file, not
    // what the save left in memory.
    RunStandardList = {};
    DataStandard(1);
    EXPECT_EQ(RunList(), (std::vector<int>{2, 5, 6}));
    EXPECT_EQ(RunStandardList.StandardNames[3], "Std6");
}

TEST_F(AddStandardsTest, ARefusedOkLeavesTheListAsTheFileHoldsItAndTheAdditionsPending) {
    StartWith({2, 7});
    DataStandard(3);
    const RunStandardTable stored = RunStandardList;
    Select({5, 6});
    AddStdAdd();
    // The trigger makes the insert itself fail, so the save is refused by the file and not by a
    // check made before it.
    test::PlainSqlite(Files.RunFileName)
        .Exec("CREATE TRIGGER refuse BEFORE INSERT ON Standard BEGIN SELECT RAISE(ABORT, 'locked'); END");
    EXPECT_THROW(AddStdSave(), Abort);
    EXPECT_EQ(RunStandardList, stored) << "the program's list is the file's";
    EXPECT_EQ(AddStd.AddStdPendingCount, 2) << "the additions wait for the next OK";
    test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuse");
    AddStdSave();
    RunStandardList = {};
    DataStandard(1);
    EXPECT_EQ(RunList(), (std::vector<int>{2, 7, 5, 6}));
}

TEST_F(AddStandardsTest, SavingOneStandardRefusesUnknownNumbersAndAFullList) {
    EXPECT_THROW(AddStdSaveStd(99), Abort);
    EXPECT_EQ(LastBox().text, "Standard number  99 was not found in " + folder() + "STANDARD.MDB");
    for (int n = 1; n <= 48; ++n) AddStdSaveStd(static_cast<std::int16_t>(n));
    // 49 is in the database, so the limit alone refuses it, whereas 99 above was unknown.
    EXPECT_THROW(AddStdSaveStd(49), Abort);
    EXPECT_EQ(LastBox().text, "Too many standards are already in the run");
    EXPECT_EQ(RunStandardList.NumberOfStandards, 48);
}

}  // namespace
}  // namespace tarvelin
