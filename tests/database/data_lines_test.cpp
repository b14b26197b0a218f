/*
 * Checks how data lines get into a run and how they are deleted and undeleted. A line is first
 * made in memory with the next number of the global SampleIndex, then stored by DataAddMDBLine,
 * and only then can DataAddMDBCounts add its rows to Count, EDS and Inte; DataGetMDBSample reads
 * the result back. Requests are checked against the index and the record, and then against the
 * file. The tests therefore compare messages and row counts, and also the index's deleted flags,
 * which must follow the line statuses.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "base/globals.h"
#include "base/text.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "plain_sqlite.h"
#include "run_fixture.h"
#include "sample_builder.h"

namespace tarvelin {
namespace {

class DataLinesTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        RunOptions.AcquireEDSWeightPercentsFlag = true;
        // The acquisition's working sample: 10 analysed and 2 specified
        // channels, made and stored before its first line.
        sample_ = test::FullSample(10, 12, 0);
        sample_.Names = "Garnet";
        // Reserves a row in the sample index; the next call stores the sample in the file under
        // it. Counts are refused for a row that has only been reserved.
        DataMakeNewSample(2, sample_);
        DataReplaceAddSample(0, SampleIndex.NumberOfSamples, sample_);
        row_ = SampleIndex.NumberOfSamples;
    }

    // Appends the next data line to the working sample as the acquisition does.
    std::int16_t AppendLine(SampleRecord& s) {
        // A sample with one line, whose values are copied into line `l`, so every appended line
        // carries the same counts.
        const SampleRecord data = test::FullSample(12, 12, 1);
        const std::int16_t l = ++s.DataRows;
        // `l` counts within the sample, while the number runs through the whole run. The index has
        // to move on with it, as DataAddMDBLine refuses a number past the last one.
        s.Number[l] = ++SampleIndex.LastLineNumber;
        // -1 marks a good line and 0 a deleted one.
        s.Status[l] = -1;
        s.DateTime[l] = 46001.25 + l;
        s.OnBeamCount[l] = 15;  // nA
        // The arrays are sized only where the sample does not have them yet, since it may already
        // carry earlier lines.
        if (s.WeightPercent.Empty()) s.WeightPercent.Redim(MAXCHAN, MAXROW);
        if (s.InteIncrements.Empty()) s.InteIncrements.Redim(MAXCHAN, MAXROW);
        // 7 is the largest number of points a channel has in the built sample, so the copy below
        // stays within the first dimension.
        if (s.IntePositions.Extent1() < 7) {
            s.IntePositions.Redim(7, MAXCHAN, MAXROW);
            s.InteIntensities.Redim(7, MAXCHAN, MAXROW);
            s.InteCountTimes.Redim(7, MAXCHAN, MAXROW);
        }
        for (int c = 1; c <= s.ChannelCount; ++c) {
            s.OnCount[c][l] = data.OnCount[c][1];
            // Line first and channel second, the other way round from OnCount.
            s.OnBeamCountsArray[l][c] = 15.5f;
            s.WeightPercent(c, l) = data.WeightPercent(c, 1);
            s.InteIncrements(c, l) = data.InteIncrements(c, 1);
            // The number of points differs by channel and may be 0, in which case nothing is
            // copied.
            for (int p = 1; p <= data.InteIncrements(c, 1); ++p) {
                s.IntePositions(p, c, l) = data.IntePositions(p, c, 1);
                s.InteIntensities(p, c, l) = data.InteIntensities(p, c, 1);
                s.InteCountTimes(p, c, l) = data.InteCountTimes(p, c, 1);
            }
        }
        return l;
    }

    // Stores the line and its counts, and reloads the sample.
    void Store(std::int16_t l) {
        // The line goes first, since the counts are refused without it. The reload at the end
        // makes later checks on sample_ see what the file holds, not what AppendLine put there.
        DataAddMDBLine(l, sample_);
        DataAddMDBCounts(0, row_, l, sample_);
        DataGetMDBSample(row_, sample_);
    }

    SampleRecord sample_;
    std::int16_t row_ = 0;
};

TEST_F(DataLinesTest, ANewLineIsStoredWithItsCountsAndTheSampleIsNoLongerDeleted) {
    // With this factor 15 nA is stored as 15 * 100 = 1500 and the 15.5 of each channel as 1550;
    // the reload divides again.
    Settings.FaradayCountsToCurrentFactor = 100;
    // A sample without lines counts as deleted, so the first good line has to clear the flag.
    EXPECT_TRUE(SampleIndex.SampleDeletedFlags[row_]);
    const std::int16_t l = AppendLine(sample_);
    Store(l);
    EXPECT_FALSE(SampleIndex.SampleDeletedFlags[row_]);
    EXPECT_EQ(Rows("Line"), 1);
    // Count gets a row for each of the 10 analysed channels and EDS one for all 12. Inte gets one
    // for each point: 3 for one channel and 7 for another.
    EXPECT_EQ(Rows("Count"), 10);
    EXPECT_EQ(Rows("EDS"), 12);
    EXPECT_EQ(Rows("Inte"), 3 + 7);
    // The record holds nA, the file Faraday counts, as every version kept them.
    EXPECT_EQ(OpenFile().OpenTable("Line").Single("OnBeamCount"), 1500);
    EXPECT_EQ(OpenFile().OpenTable("Count").Single("OnBeamCountsArray"), 1550);
    EXPECT_EQ(sample_.OnBeamCount[1], 15);
    EXPECT_EQ(sample_.OnBeamCountsArray[1][4], 15.5f);
    EXPECT_EQ(sample_.DataRows, 1);
    EXPECT_EQ(sample_.Number[1], 1);
    EXPECT_EQ(sample_.OnCount[4][1], test::FullSample(12, 12, 1).OnCount[4][1]);
    EXPECT_EQ(sample_.InteIncrements(5, 1), 7);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(DataLinesTest, ALineNumberAlreadyInTheRunIsRefused) {
    Store(AppendLine(sample_));
    SampleRecord copy = sample_;
    // Number 1 is in range for the index and passes there; it is the file that already has the
    // line.
    EXPECT_THROW(DataAddMDBLine(1, copy), Abort);
    EXPECT_EQ(LastBox().text, "Line  1 already exists in " + Files.RunFileName);
    EXPECT_EQ(LastBox().title, "DataAddMDBLine");
    EXPECT_EQ(Rows("Line"), 1);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
}

TEST_F(DataLinesTest, CountsNeedTheirLineFirst) {
    const std::int16_t l = AppendLine(sample_);
    EXPECT_THROW(DataAddMDBCounts(0, row_, l, sample_), Abort);
    EXPECT_EQ(LastBox().text, "Line number  1 does not exist in " + Files.RunFileName);
    EXPECT_EQ(Rows("Count") + Rows("EDS") + Rows("Inte"), 0);
}

TEST_F(DataLinesTest, ALineIsCheckedAgainstTheIndexBeforeTheFileIsOpened) {
    const std::int16_t l = AppendLine(sample_);
    struct Case {
        std::string what;
        void (*change)(SampleRecord&);
        std::int16_t line;
        std::string message;
    };
    // One line was appended, so the last number is 1 and a line numbered 2 is already past it. A
    // row of 0 or 51 fails before any number is looked at.
    const Case cases[] = {
        {"unknown sample", [](SampleRecord& s) { s.Sets = 2; }, l,
         "Sample row for sample Garnet does not exist in the sample arrays"},
        {"line 0", [](SampleRecord&) {}, 0, "Sample line row for sample Garnet is out of range"},
        {"line 51", [](SampleRecord&) {}, 51, "Sample line row for sample Garnet is out of range"},
        {"number 0", [](SampleRecord& s) { s.Number[1] = 0; }, l,
         "Sample line for sample Garnet does not exist in the sample arrays"},
        {"number past the last", [](SampleRecord& s) { s.Number[1] = 2; }, l,
         "Sample line for sample Garnet does not exist in the sample arrays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so that one case's change does not reach the next.
        SampleRecord s = sample_;
        c.change(s);
        EXPECT_THROW(DataAddMDBLine(c.line, s), Abort);
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(LastBox().style, 48);
    }
    const std::string run = Files.RunFileName;
    Files.RunFileName.clear();
    EXPECT_THROW(DataAddMDBLine(l, sample_), Abort);
    EXPECT_EQ(LastBox().text, "Tarvelin database file name is blank");
    // Put back before the rows are counted, which needs the run's file.
    Files.RunFileName = run;
    EXPECT_EQ(Rows("Line"), 0);
}

TEST_F(DataLinesTest, LineNumbersStayWithinTheRunsLimit) {
    // The next line becomes 32000, the highest number that is accepted.
    SampleIndex.LastLineNumber = 31999;
    Store(AppendLine(sample_));
    EXPECT_EQ(sample_.Number[1], 32000);
    // An index past the limit does not let a number through.
    SampleIndex.LastLineNumber = 32001;
    // Set by hand, because AppendLine would move the index on as well. The number equals the
    // index's last one, so only the fixed limit is left to refuse it.
    sample_.Number[2] = 32001;
    sample_.DataRows = 2;
    EXPECT_THROW(DataAddMDBLine(2, sample_), Abort);
    EXPECT_EQ(LastBox().text, "Sample line for sample Garnet does not exist in the sample arrays");
    EXPECT_EQ(Rows("Line"), 1);
}

TEST_F(DataLinesTest, CountsAreCheckedAgainstTheIndexAndTheRecord) {
    const std::int16_t l = AppendLine(sample_);
    // The line is stored, so each refusal below comes from the one argument that is wrong.
    DataAddMDBLine(l, sample_);
    struct Case {
        std::string what;
        std::int16_t chan, row, line;
        std::string message;
    };
    const Case cases[] = {
        {"row 0", 0, 0, l, "Sample row for sample Garnet does not exist in the sample arrays"},
        {"row past the index", 0, 2, l, "Sample row for sample Garnet does not exist in the sample arrays"},
        {"line past the data", 0, row_, 2, "Sample line row  2 for sample Garnet is out of range"},
        {"one channel of a line", 1, row_, l,
         "Channel number  1 for sample Garnet does not exist in the sample arrays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(DataAddMDBCounts(c.chan, c.row, c.line, sample_), Abort);
        EXPECT_EQ(LastBox().text, c.message);
    }
    // A row the index has reserved but the file does not hold yet.
    SampleRecord reserved = test::FullSample(1, 1, 0);
    DataMakeNewSample(2, reserved);
    // Row 2 was refused above as unknown to the index. Now the index has it, so the call gets as
    // far as the file and the message differs.
    EXPECT_THROW(DataAddMDBCounts(0, 2, l, sample_), Abort);
    EXPECT_EQ(LastBox().text, "Sample row  2 does not exist in " + Files.RunFileName);
    EXPECT_EQ(Rows("Count"), 0);
}

TEST_F(DataLinesTest, ScansAndVolatileAcquisitionsStoreOneChannelAtATime) {
    struct Case {
        bool volatileAcquisition;
        std::int16_t type;
        std::int16_t chan;
        bool accepted;
    };
    // Type 2 stores all channels at once with channel 0, unless a volatile acquisition is in
    // progress; then, as for type 3, a single channel must be named. Only the 10 analysed ones
    // count: 10 is accepted, 11 is a specified element and refused.
    const Case cases[] = {
        {false, 2, 0, true},  {false, 2, 3, false}, {true, 2, 0, false}, {true, 2, 3, true},
        {true, 2, 11, false}, {false, 3, 0, false}, {false, 3, 10, true}, {false, 3, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.volatileAcquisition) + " " + std::to_string(c.type) + " " +
                     std::to_string(c.chan));
        Flags.VolatileInProgress = c.volatileAcquisition;
        SampleRecord s = sample_;
        s.Types = c.type;
        // The stored working sample is of another type, so a type 3 case needs a row of its own;
        // the type 2 cases share the stored one.
        if (c.type == 3) {
            DataMakeNewSample(3, s);
            DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
        }
        const std::int16_t row = SampleGetRowOfSample(s);
        // Each copy starts without lines and so gets line row 1 every time, but the numbers come
        // from the index and do not repeat in the file.
        const std::int16_t l = AppendLine(s);
        DataAddMDBLine(l, s);
        // Counts pile up over the cases, so only the growth is compared.
        const long counts = Rows("Count");
        if (c.accepted) {
            DataAddMDBCounts(c.chan, row, l, s);
            EXPECT_EQ(Rows("Count") - counts, c.chan == 0 ? 10 : 1);
        } else {
            EXPECT_THROW(DataAddMDBCounts(c.chan, row, l, s), Abort);
            EXPECT_EQ(LastBox().text, "Channel number " + Str(c.chan) +
                                          " for sample Garnet does not exist in the sample arrays");
        }
    }
    // A channel at a time stores no integrated-intensity points.
    EXPECT_EQ(Rows("Inte"), 3 + 7);
}

TEST_F(DataLinesTest, DeletingAndUndeletingLinesAndSamples) {
    for (int i = 0; i < 3; ++i) Store(AppendLine(sample_));
    const auto statuses = [&] {
        std::vector<int> list;
        Database db = OpenFile();
        for (Recordset rs = db.Select("SELECT Status FROM Line ORDER BY Number"); !rs.Eof(); rs.MoveNext())
            list.push_back(rs.Integer("Status"));
        return list;
    };
    struct Step {
        std::int16_t mode, number;
        std::vector<int> statuses;
        bool deleted;
    };
    const Step steps[] = {
        {1, 2, {-1, 0, -1}, false}, {1, 1, {0, 0, -1}, false}, {1, 3, {0, 0, 0}, true},
        {2, 3, {0, 0, -1}, false},  {3, row_, {0, 0, 0}, true}, {4, row_, {-1, -1, -1}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.mode) + " " + std::to_string(step.number));
        DataChangeStatus(step.mode, step.number);
        EXPECT_EQ(statuses(), step.statuses);
        EXPECT_EQ(SampleIndex.SampleDeletedFlags[row_], step.deleted);
    }
    EXPECT_THROW(DataChangeStatus(1, 999), Abort);
    EXPECT_EQ(LastBox().text, " Line 999 not found in " + Files.RunFileName);
    EXPECT_EQ(LastBox().title, "DataChangeStatus");
    EXPECT_THROW(DataChangeStatus(3, 5), Abort);
    EXPECT_EQ(LastBox().text, " Sample 5 not found in " + Files.RunFileName);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    // A reloaded sample sees its statuses.
    DataChangeStatus(1, 1);
    DataGetMDBSample(row_, sample_);
    EXPECT_EQ(sample_.GoodDataRows, 2);
}

// Several lines change status together or not at all: a line the run does
// not have, or a refused write, leaves every line and the sample's deleted
// flag as they were, with one box shown once the write has rolled back.
TEST_F(DataLinesTest, SeveralLinesChangeStatusInOneTransaction) {
    for (int i = 0; i < 3; ++i) Store(AppendLine(sample_));
    const auto statuses = [&] {
        // Read from the file over a connection of the test's own; each row comes as its columns
        // joined by "|".
        return test::PlainSqlite(Files.RunFileName).Rows("SELECT Number, Status FROM Line ORDER BY Number");
    };
    const std::vector<std::string> before = statuses();
    ASSERT_EQ(before, (std::vector<std::string>{"1|-1", "2|-1", "3|-1"}));
    struct Case {
        const char* name;
        std::vector<std::int16_t> numbers;
        bool refused;  // the Line table refuses every update
        std::string box;
    };
    const Case cases[] = {
        {"a line the run does not have", {1, 999, 3}, false, " Line 999 not found in " + Files.RunFileName},
        {"the Line table refused", {1, 2, 3}, true, "locked in " + Files.RunFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused)
            test::PlainSqlite(Files.RunFileName)
                .Exec("CREATE TRIGGER refuseLine BEFORE UPDATE ON Line BEGIN SELECT RAISE(ABORT, 'locked'); END");
        op().boxes.clear();
        bool pendingUnderBox = false;
        // Runs while a box is shown and notes whether a transaction is still open at that moment.
        op().onBox = [&](const test::ShownBox&) { pendingUnderBox |= Transactions.TransactionPendingFlag != 0; };
        EXPECT_THROW(
            [&] {
                // Lives inside the lambda so that the Abort ends the scope before the checks below
                // run.
                const SaveScope scope;
                DataChangeStatuses(1, c.numbers);
            }(),
            Abort);
        // The hook refers to a variable of this pass of the loop and must not outlive it.
        op().onBox = nullptr;
        EXPECT_FALSE(pendingUnderBox) << "the box waits for the rollback";
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text, c.box);
        EXPECT_EQ(statuses(), before);
        EXPECT_FALSE(SampleIndex.SampleDeletedFlags[row_]);
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
        // Left in place, the trigger would also refuse the changes after the loop.
        if (c.refused) test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuseLine");
    }
    // Without a refusal all of them land, and the sample has no good line left.
    DataChangeStatuses(1, {1, 2, 3});
    EXPECT_EQ(statuses(), (std::vector<std::string>{"1|0", "2|0", "3|0"}));
    EXPECT_TRUE(SampleIndex.SampleDeletedFlags[row_]);
    DataChangeStatuses(2, {3, 1});
    EXPECT_EQ(statuses(), (std::vector<std::string>{"1|-1", "2|0", "3|-1"}));
    EXPECT_FALSE(SampleIndex.SampleDeletedFlags[row_]);
}

TEST_F(DataLinesTest, SampleListsAreRefreshedWhenALineIsStoredOutsideAnAnalysis) {
    int refreshed = 0;
    const int id = SubscribeSampleListRefresh([&] { ++refreshed; });
    Store(AppendLine(sample_));
    // Store writes a line and then its counts, yet the lists are refreshed once.
    EXPECT_EQ(refreshed, 1);
    Flags.AnalyzeInProgress = true;
    Store(AppendLine(sample_));
    EXPECT_EQ(refreshed, 1);
    Flags.AnalyzeInProgress = false;
    // The callback refers to a local variable, so it has to be taken off before the test ends.
    UnsubscribeSampleListRefresh(id);
    Store(AppendLine(sample_));
    EXPECT_EQ(refreshed, 1);

    // A list that fails to refresh fails the call; the line is stored.
    const int failing = SubscribeSampleListRefresh([] { throw Abort{}; });
    // The refresh comes after the line is in the file, so an Abort from it does not mean that the
    // line was refused; adding the line again would fail as a duplicate.
    EXPECT_THROW(DataAddMDBLine(AppendLine(sample_), sample_), Abort);
    UnsubscribeSampleListRefresh(failing);
    // Three stored lines and the one whose refresh failed.
    EXPECT_EQ(Rows("Line"), 4);
}

}  // namespace
}  // namespace tarvelin
