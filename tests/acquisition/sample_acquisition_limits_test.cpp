// What keeps an acquisition from losing a line or leaving the beam on: the
// line limits checked before anything is measured, one transaction for the
// line and its counts, and the failures that stop the acquisition.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/engine.h"
#include "database/plain_sqlite.h"
#include "database/special_acquisition.h"
#include "database/sample_rows.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

class AcquisitionLimits : public test::SampleAcquisitionTest {
protected:
    // A sample already holding `lines` good lines, numbered on from the run's last.
    std::int16_t AddWithLines(const std::string& name, int lines) {
        SampleRecord s = Sample(2, name);
        DataMakeNewSample(s.Types, s);
        s.DataRows = s.GoodDataRows = static_cast<std::int16_t>(lines);
        for (int j = 1; j <= lines; ++j) {
            s.Number[j] = static_cast<std::int16_t>(SampleIndex.LastLineNumber + j);
            s.Status[j] = -1;
            s.DateTime[j] = 46000;
            for (int c = 1; c <= 2; ++c) {
                s.OnCount[c][j] = 100;
                s.OnCountTime[c][j] = 1;
            }
        }
        DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
        CurrentUpdateCurrent(s);
        DataGetMDBIndex(Files.RunFileName);
        return SampleIndex.NumberOfSamples;
    }
    void Acquire() {
        Settle();
        Start();
        RunToEnd();
    }
    // The one box shown since the last look, taken away.
    test::ShownBox TakeBox() {
        EXPECT_EQ(op().boxes.size(), 1u);
        test::ShownBox box = op().boxes.empty() ? test::ShownBox{} : op().boxes.back();
        op().boxes.clear();
        return box;
    }
};

TEST_F(AcquisitionLimits, TheFiftiethLineIsAcceptedTheFiftyFirstRefusedBeforeCounting) {
    const std::int16_t row = AddWithLines("Forty-nine", 49);
    Acquire();
    EXPECT_EQ(Row(row).DataRows, 50);
    const long lines = Rows("Line");
    Settle();
    EXPECT_THROW(Start(), Abort);
    const test::ShownBox box = TakeBox();
    EXPECT_EQ(box.title, "AcquireStartSample");
    EXPECT_EQ(box.text, "Too many data points on sample " + SampleGetString(row) + ". Please start another sample.");
    EXPECT_FALSE(Flags.SampleInProgress);
    EXPECT_EQ(Rows("Line"), lines);
}

TEST_F(AcquisitionLimits, TheRunTakesLine32000AndNoMore) {
    // The run's last line so far, stored on an earlier sample.
    const std::int16_t earlier = Add(Sample(2, "Earlier"));
    OpenFile(false).Execute("INSERT INTO Line (LineToRow, LineOrder, Number, Status) VALUES (?, 1, 31999, -1)",
                            {Value(earlier)});
    const std::int16_t row = Add(Sample(2, "Last lines"));
    Acquire();
    const SampleRecord stored = Row(row);
    ASSERT_EQ(stored.DataRows, 1);
    EXPECT_EQ(stored.Number[1], 32000);
    EXPECT_EQ(SampleIndex.LastLineNumber, 32000);
    Add(Sample(2, "One too many"));
    Settle();
    EXPECT_THROW(Start(), Abort);
    const test::ShownBox box = TakeBox();
    EXPECT_EQ(box.title, "AcquireStartSample");
    EXPECT_EQ(box.text, "Too many data points in the current run. Please start another run.");
    EXPECT_EQ(SampleIndex.LastLineNumber, 32000);
}

TEST_F(AcquisitionLimits, AFailedStoreLeavesNoRowAndTheCountersAsTheyWere) {
    // The beam's idle state, as a stored line leaves it.
    Add(Sample(2, "Stored"));
    Acquire();
    const bool idle = Instrument.BeamOn;
    const long lines = Rows("Line");
    Settle();
    const std::int16_t row = Add(Sample(2, "Store fails"));
    const std::int16_t lastLine = SampleIndex.LastLineNumber;
    const int beeps = op().beeps;
    Start();
    Tick(3);
    {
        Database db = OpenFile(false);
        db.Execute("DROP TABLE Count");
    }
    RunToEnd();
    EXPECT_FALSE(Flags.SampleInProgress);
    EXPECT_EQ(Rows("Line"), lines);
    EXPECT_EQ(SampleIndex.LastLineNumber, lastLine);
    EXPECT_EQ(records.WorkingSample.DataRows, 0);
    EXPECT_EQ(records.WorkingSample.GoodDataRows, 0);
    EXPECT_EQ(op().beeps, beeps);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.front().title, "DataAddMDBLineWithCounts");
    op().boxes.clear();
    EXPECT_EQ(Instrument.BeamOn, idle);
    EXPECT_EQ(row, SampleIndex.NumberOfSamples);
}

// The first line of a self-calibrated unknown makes it calibrated on itself
// and marks it so, as one save after the line's own: refused, the line
// stays, and neither the assignments nor the mark reach the file or the
// acquisition's sample; allowed, both land.
TEST_F(AcquisitionLimits, ARefusedSelfCalibrationKeepsTheLineAndMarksNothing) {
    const test::Restore<SpecialAcquisitionOptions> special{SpecialAcquisition};
    SpecialAcquisition.SelfCalibrationVolatileFlag = true;
    SpecialAcquisition.VolatileCountIntervals = 2;
    // The assignments' column, the mark's column, or neither refused.
    for (const std::string refusedAt : {"VolatileCorrectionUnks ON Element", "VolatileAcquisitionTypes ON Sample", ""}) {
        SCOPED_TRACE(refusedAt);
        const bool refused = !refusedAt.empty();
        const std::int16_t row = Add(Sample(2, refused ? "Refused" : "Allowed"));
        if (refused)
            test::PlainSqlite(Files.RunFileName)
                .Exec("CREATE TRIGGER refuseEdit BEFORE UPDATE OF " + refusedAt +
                      " BEGIN SELECT RAISE(ABORT, 'locked'); END");
        op().boxes.clear();
        Acquire();
        EXPECT_FALSE(Flags.SampleInProgress);
        const SampleRecord stored = Row(row);
        EXPECT_EQ(stored.DataRows, 1) << "the line is a save of its own";
        EXPECT_EQ(stored.VolatileAcquisitionTypes, refused ? 0 : 1);
        EXPECT_EQ(records.WorkingSample.VolatileAcquisitionTypes, refused ? 0 : 1);
        EXPECT_EQ(stored.VolatileCorrectionUnks[1], refused ? 0 : stored.Numbers);
        std::vector<std::string> shown;
        for (const test::ShownBox& b : op().boxes) shown.push_back(b.title + ": " + b.text);
        ASSERT_EQ(shown.size(), refused ? 1u : 0u) << ::testing::PrintToString(shown);
        if (refused) {
            EXPECT_NE(shown[0].find(": locked in " + Files.RunFileName), std::string::npos) << shown[0];
        }
        if (refused) test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuseEdit");
    }
}

TEST_F(AcquisitionLimits, ASampleNoLongerInTheRunIsReportedWithoutABeep) {
    const std::int16_t row = Add(Sample(2, "Vanished"));
    const std::int16_t lastLine = SampleIndex.LastLineNumber;
    const int beeps = op().beeps;
    Start();
    Tick(3);
    // Removed by another program while it is counted.
    OpenFile(false).Execute("DELETE FROM Sample WHERE RowOrder = ?", {Value(row)});
    RunToEnd();
    EXPECT_FALSE(Flags.SampleInProgress);
    const test::ShownBox box = TakeBox();
    EXPECT_EQ(box.title, "AcquireDoSample");
    EXPECT_NE(box.text.find("Vanished"), std::string::npos);
    EXPECT_EQ(op().beeps, beeps);
    EXPECT_EQ(SampleIndex.LastLineNumber, lastLine);
    EXPECT_EQ(Rows("Line"), 0);
}

TEST_F(AcquisitionLimits, ACountDoneWithNoTimeStoresNoRate) {
    Add(Sample(2, "No time"));
    Start();
    Tick();
    // The counter reports done with no time on its next poll.
    Demo.DemoCountTimes[1] = 0;
    RunToEnd();
    EXPECT_FALSE(Flags.SampleInProgress);
    const test::ShownBox box = TakeBox();
    EXPECT_EQ(box.title, "RealTimeGetCounts");
    EXPECT_EQ(box.text, "Zero count time returned from interface on scaler  1");
    EXPECT_EQ(Rows("Line"), 0);
}

TEST_F(AcquisitionLimits, AMoveThatNeverEndsStopsTheAcquisitionNamingItsState) {
    SampleRecord s = Sample(2, "Stuck");
    s.AnalyzedChannelCount = s.ChannelCount = 1;
    Add(s);
    Recorder().motorDone = false;
    RunOptions.StdUnkMeasureFaradayFlag = false;
    Start();
    const int ticks = RunToEnd(5000);
    RestoreDriver();
    EXPECT_FALSE(Flags.SampleInProgress);
    // Five minutes of 0.2 s ticks.
    EXPECT_GE(ticks, 1500);
    EXPECT_LT(ticks, 1600);
    const test::ShownBox box = TakeBox();
    EXPECT_EQ(box.title, "AcquireDoSampleTunable");
    EXPECT_EQ(box.text,
              "Spectrometer 1 (Fe ka) is not done after 300 seconds in state \"Wait Move On Peak\"; the acquisition "
              "was stopped");
    EXPECT_EQ(Rows("Line"), 0);
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

TEST_F(AcquisitionLimits, AStartThatFailsAfterTheBeamWentOnStopsThroughTheSampleStop) {
    Add(Sample(2, "Half started"));
    test::RecordingDriver& recorder = Recorder();
    // The positions cannot be read: the start fails after the cup came out.
    recorder.failWhen = "GetMotorPosition";
    EXPECT_THROW(Start(), Abort);
    const auto names = recorder.Names();
    RestoreDriver();
    op().boxes.clear();
    EXPECT_FALSE(Flags.SampleInProgress);
    const auto at = [&](const std::string& what) {
        return std::find(names.begin(), names.end(), what) - names.begin();
    };
    ASSERT_LT(at("Faraday 2"), static_cast<long>(names.size()));
    // The stop came after: counters stopped, the beam put back to its idle state.
    EXPECT_GT(at("StopAllCounters"), at("Faraday 2"));
    EXPECT_LT(at("StopAllCounters"), static_cast<long>(names.size()));
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

TEST_F(AcquisitionLimits, ACountThatNeverEndsIsGivenUpAfterItsTimeAndFiveMinutes) {
    SampleRecord s = Sample(2, "Silent counter");
    s.AnalyzedChannelCount = s.ChannelCount = 1;
    Add(s);
    RunOptions.StdUnkMeasureFaradayFlag = false;
    Start();
    while (Flags.SampleInProgress && SampleEngine.SpecAcquisitionState[1] != 16) Tick();
    // The counter goes silent: it never reaches its preset.
    Demo.DemoCountTimes[2] = 1.0e9f;
    const int ticks = RunToEnd(5000);
    EXPECT_FALSE(Flags.SampleInProgress);
    // One second of counting and five minutes more, in 0.2 s ticks.
    EXPECT_GE(ticks, 1500);
    EXPECT_LT(ticks, 1520);
    const test::ShownBox box = TakeBox();
    EXPECT_EQ(box.title, "AcquireDoSampleTunable");
    EXPECT_EQ(box.text,
              "Spectrometer 1 (Fe ka) is not done after 301 seconds in state \"Wait On Counts\"; the acquisition "
              "was stopped");
    EXPECT_EQ(Rows("Line"), 0);
}

}  // namespace
}  // namespace tarvelin
