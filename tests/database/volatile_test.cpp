/*
 * Exercises the counts recorded over time for volatile elements, and the checks that decide
 * whether a sample can serve as an assigned calibration. DataVolatileSendData stores one point at
 * a time under a sample row, line and channel, and DataVolatileGetData returns that series sorted
 * by point order. The assigned checks work on other tables: DataVolatileUpdateAcquisitionFlag
 * writes the sample's kind, DataVolatileCheckAssignedType reads it back, and
 * DataVolatileCheckAssignedData looks for a good line. Samples must therefore be added to the run
 * before those calls.
 */
#include "database/volatile.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "run_fixture.h"

namespace tarvelin {
namespace {

class VolatileTest : public test::RunTest {
protected:
    // Drops the times for tests that compare counts alone. It aborts on a series without points,
    // as DataVolatileGetData does.
    static std::vector<double> Counts(std::int16_t row, std::int16_t line, std::int16_t chan) {
        std::vector<double> times, counts;
        DataVolatileGetData(row, line, chan, times, counts);
        return counts;
    }
};

TEST_F(VolatileTest, APointOneStartsANewSeriesAndPointsLoadInOrder) {
    for (std::int16_t order : {1, 2, 3}) DataVolatileSendData(4, 2, 5, order, 100.0f * order, 1, 46000 + order);
    DataVolatileSendData(4, 2, 6, 1, 7, 1, 46000);  // another channel's series
    // Shares the row and line but not the channel, so it must outlive the restart of channel 5
    // below.
    DataVolatileSendData(4, 2, 5, 1, 55, 1, 46010);
    // Order 1 cleared the earlier 100, 200 and 300, leaving just the new 55.
    EXPECT_EQ(Counts(4, 2, 5), std::vector<double>{55});
    // Point 3 is sent before point 2, so the load has to sort by order, giving 55, 22, 33 and not
    // the order of arrival.
    DataVolatileSendData(4, 2, 5, 3, 33, 1, 46013);
    DataVolatileSendData(4, 2, 5, 2, 22, 1, 46012);
    std::vector<double> times, counts;
    EXPECT_EQ(DataVolatileGetData(4, 2, 5, times, counts), 3);
    EXPECT_EQ(counts, (std::vector<double>{55, 22, 33}));
    EXPECT_EQ(times, (std::vector<double>{46010, 46012, 46013}));
    EXPECT_EQ(Counts(4, 2, 6), std::vector<double>{7});
    EXPECT_TRUE(DataVolatileCheckSelfData(4, 2, 5));
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(VolatileTest, ASeriesWithoutPoints) {
    EXPECT_FALSE(DataVolatileCheckSelfData(1, 1, 1));
    EXPECT_TRUE(op().boxes.empty());
    // Filled beforehand to show that a failed load empties the vectors and leaves no old points
    // behind.
    std::vector<double> times{1}, counts{1};
    EXPECT_THROW(DataVolatileGetData(1, 2, 3, times, counts), Abort);
    EXPECT_EQ(LastBox().text, "No volatile self-calibration data for sample row  1, line  2, channel  3");
    EXPECT_EQ(LastBox().title, "DataVolatileGetData");
    EXPECT_TRUE(times.empty());
}

TEST_F(VolatileTest, APointOutOfRangeIsRefusedAndTheSeriesIsKept) {
    DataVolatileSendData(3, 1, 1, 1, 10, 1, 46000);
    struct Case {
        std::int16_t row, line, chan, order;
        std::string message;
    };
    // Each row breaks one limit and keeps the other values in range, so the message must name the
    // right one.
    const Case cases[] = {
        {2001, 1, 1, 1, "Volatile sample row is out of range"},
        {0, 1, 1, 1, "Volatile sample row is out of range"},
        {3, 0, 1, 1, "Volatile data row is out of range"},
        {3, 51, 1, 1, "Volatile data row is out of range"},
        {3, 1, 41, 1, "Volatile element channel is out of range"},
        {3, 1, 1, 51, "Volatile order is out of range"},
        {3, 1, 1, 0, "Volatile order is out of range"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(DataVolatileSendData(c.row, c.line, c.chan, c.order, 1, 1, 46001), Abort);
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(LastBox().title, "DataVolatileSendData");
    }
    // A first point the file refuses deletes nothing either.
    EXPECT_THROW(DataVolatileSendData(3, 1, 1, 1, std::numeric_limits<float>::infinity(), 1, 46001), Abort);
    EXPECT_EQ(LastBox().style, 16);
    // The failure must not leave a transaction open, since later writes would then become part of
    // it.
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    EXPECT_EQ(Counts(3, 1, 1), std::vector<double>{10});
}

TEST_F(VolatileTest, AnAssignedCalibrationIsOfKindTwoWithAGoodLine) {
    SampleRecord sample;
    InitSample(sample);
    sample.Numbers = 1;
    sample.Sets = 1;
    sample.Types = 2;
    sample.Names = "Glass";
    DataMakeNewSample(2, sample);
    DataReplaceAddSample(0, 1, sample);
    // The row exists but its kind is not yet 2; the update below is what turns the answer to true.
    EXPECT_FALSE(DataVolatileCheckAssignedType(1));
    sample.VolatileAcquisitionTypes = 2;
    DataVolatileUpdateAcquisitionFlag(sample);
    EXPECT_TRUE(DataVolatileCheckAssignedType(1));

    EXPECT_FALSE(DataVolatileCheckAssignedData(1));
    // LineToRow ties the line to sample row 1. Status 0 does not count as good, while the -1 added
    // further down does.
    AddRow("Line", {{"LineToRow", 1}, {"LineOrder", 1}, {"Number", 1}, {"Status", 0}});
    AddRow("Line", {{"LineToRow", 1}, {"LineOrder", 2}, {"Number", 2}});  // a Null status is not good
    EXPECT_FALSE(DataVolatileCheckAssignedData(1));
    // A status no status can be is refused, not taken for a good line.
    AlterFile("INSERT INTO Line (LineToRow, LineOrder, Number, Status) VALUES (1, 4, 4, 'nan')");
    EXPECT_THROW(DataVolatileCheckAssignedData(1), Abort);
    EXPECT_NE(LastBox().text.find("has Status \"nan\", which cannot be read"), std::string::npos) << LastBox().text;
    // The unreadable status has to go before the good line is tried, because the check aborts on
    // it.
    AlterFile("DELETE FROM Line WHERE LineOrder = 4");
    AddRow("Line", {{"LineToRow", 1}, {"LineOrder", 3}, {"Number", 3}, {"Status", -1}});
    EXPECT_TRUE(DataVolatileCheckAssignedData(1));

    EXPECT_THROW(DataVolatileCheckAssignedData(0), Abort);
    EXPECT_EQ(LastBox().text, "Sample row is zero");
    // Puts a sample in the index that has no row in the file, so the lookup fails by number and
    // name.
    SampleIndex.SampleNumbers[2] = 9;
    SampleIndex.SampleNames[2] = "Gone";
    EXPECT_THROW(DataVolatileCheckAssignedType(2), Abort);
    EXPECT_EQ(LastBox().text, "Sample  9 Gone was not found in " + Files.RunFileName);
    EXPECT_EQ(LastBox().title, "DataVolatileCheckAssignedType");

    // The file holds set 1 of this sample, so changing the set alone is enough for the update to
    // find no row.
    sample.Sets = 2;
    EXPECT_THROW(DataVolatileUpdateAcquisitionFlag(sample), Abort);
    EXPECT_EQ(LastBox().text, "Sample  1 Glass was not found in " + Files.RunFileName);
}

TEST_F(VolatileTest, RunsWithoutTheKindColumnReadKindZeroAndStoreNothing) {
    OpenRun(4.8f, "OLD.MDB");
    SampleRecord sample;
    InitSample(sample);
    sample.Names = "Glass";
    DataMakeNewSample(2, sample);
    DataReplaceAddSample(0, 1, sample);
    // Set after the sample was stored, so the update is the call that would have to write it. A
    // run of version 4.8 has no place for the kind: nothing is written, the check reads 0 and
    // answers false, and no box appears.
    sample.VolatileAcquisitionTypes = 2;
    DataVolatileUpdateAcquisitionFlag(sample);
    EXPECT_FALSE(DataVolatileCheckAssignedType(1));
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
