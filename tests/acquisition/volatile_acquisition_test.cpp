// The assigned-calibration volatile acquisition: channels one after another,
// each on a fresh stage spot, interval t of every channel in line t.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "instrument/demo/demo.h"
#include "killed_runs.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

class VolatileAcquisition : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        SpecialAcquisition.AssignedCalibrationVolatileFlag = true;
        SpecialAcquisition.VolatileCountIntervals = 5;
        SpecialAcquisition.VolatileSampleName = "Volatile glass";
        SpecialAcquisition.VolatileXIncrement = 10;
        SpecialAcquisition.VolatileYIncrement = 5;
        Spectrometers.CurrentCrystals[2] = "LIF";
        // Fe ka (spectrometer 1), Si ka (fixed), Mn ka (spectrometer 2).
        SampleRecord s = Sample(2, "Glass");
        AddChannel(s, "Mn", 2, 1, "LIF");
        records.WorkingSample = Row(Add(s));
    }

    // The stage X and Y each time a channel has all its intervals.
    std::vector<std::pair<float, float>> Run() {
        std::vector<std::pair<float, float>> spots;
        int ticks = 0;
        while (Flags.VolatileInProgress && ticks++ < 20000) {
            const std::int16_t channel = VolatileEngine.VolatileChannel;
            Tick();
            if (VolatileEngine.VolatileChannel != channel)
                spots.emplace_back(Instrument.MotorPositions[3], Instrument.MotorPositions[4]);
        }
        return spots;
    }
};

TEST_F(VolatileAcquisition, FiveIntervalsOfThreeChannelsFillFiveLines) {
    AcquireButtonClick(AcquireButton::CommandStartSample);
    ASSERT_TRUE(Flags.VolatileInProgress);
    const std::int16_t row = SampleIndex.NumberOfSamples;
    EXPECT_EQ(SampleIndex.SampleNames[row], "Volatile glass");
    const auto spots = Run();
    EXPECT_FALSE(Flags.VolatileInProgress);
    // Each channel on its own spot, X then Y, the fixed channel too.
    const std::vector<std::pair<float, float>> expected = {{10, 5}, {20, 10}, {30, 15}};
    EXPECT_EQ(spots, expected);

    const SampleRecord s = Row(row);
    EXPECT_EQ(s.VolatileAcquisitionTypes, 2);
    ASSERT_EQ(s.DataRows, 5);
    EXPECT_EQ(Rows("Count"), 15);
    for (int t = 1; t <= 5; ++t) {
        SCOPED_TRACE(t);
        // The line's stage position is the first channel's spot.
        EXPECT_FLOAT_EQ(s.StagePositions[t][1], 10);
        EXPECT_FLOAT_EQ(s.StagePositions[t][2], 5);
        EXPECT_EQ(s.OnBeamCount[t], 0);
        for (int c = 1; c <= 3; ++c) {
            EXPECT_GT(s.OnCount[c][t], 0) << "channel " << c;
            EXPECT_NEAR(s.OnCountTime[c][t], 0.2, 1e-5) << "channel " << c;
            EXPECT_EQ(s.HiCount[c][t], 0);
            EXPECT_EQ(s.UnknownMaxCount[t][c], 100000000);
        }
    }
    EXPECT_EQ(op().beeps, 1);
}

// Run again as a child process by the test below, which kills it.
TEST_F(VolatileAcquisition, DISABLED_AcquisitionOfAKilledProgram) {
    const auto folder = test::KilledChildFolder();
    if (!folder) GTEST_SKIP();
    std::ofstream(*folder + "run") << Files.RunFileName;
    test::ArmStatementKill();
    AcquireButtonClick(AcquireButton::CommandStartSample);
    ASSERT_TRUE(Flags.VolatileInProgress);
    Run();
    ASSERT_FALSE(Flags.VolatileInProgress);
    test::WriteStatementCount();
}

TEST_F(VolatileAcquisition, AKillAtAnyMomentLeavesEveryStoredLineWithTheCountsOfEveryChannel) {
    // Five lines are made in the whole acquisition: more kills, to land in
    // the few moments that matter.
    test::ExpectEveryKilledRunHasCountsOnEachLine("VolatileAcquisition.DISABLED_AcquisitionOfAKilledProgram",
                                                  folder() + "kills/", 20, 3);
}

TEST_F(VolatileAcquisition, ASpotPastTheStageLimitStopsBeforeMoving) {
    AcquireButtonClick(AcquireButton::CommandStartSample);
    ASSERT_TRUE(Flags.VolatileInProgress);
    // Narrowed once the start has checked every spot against the travel.
    Tables.MotHiLimit[3] = 25;
    const auto spots = Run();
    EXPECT_FALSE(Flags.VolatileInProgress);
    const std::vector<std::pair<float, float>> expected = {{10, 5}, {20, 10}};
    EXPECT_EQ(spots, expected);
    // Neither axis moved for the third channel.
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[3], 20);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[4], 10);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "AcquireDoVolatileElement");
    op().boxes.clear();
    // No line has the third channel's counts, so none is stored, and the
    // run's line numbers go on where they were.
    EXPECT_EQ(Row(SampleIndex.NumberOfSamples).DataRows, 0);
    EXPECT_EQ(Rows("Line"), 0);
    EXPECT_EQ(Rows("Count"), 0);
    EXPECT_EQ(SampleIndex.LastLineNumber, 0);
}

// A travel that is not symmetric and ends on a fraction: the third spot on
// either end is taken, one just past it is refused at the start naming the
// axis's travel.
// The increments are whole microns; the stage starts off a whole position.
struct StageTravelCase {
    float start, increment, low, high;
    std::string refusal;  // empty: every spot is taken
};

class VolatileStageTravel : public VolatileAcquisition, public ::testing::WithParamInterface<StageTravelCase> {};

TEST_P(VolatileStageTravel, TheSpotsAreHeldToTheStageTravel) {
    const StageTravelCase& c = GetParam();
    Instrument.MotorPositions[3] = Demo.DemoTargetPositions[3] = c.start;
    Instrument.MotorPositions[4] = Demo.DemoTargetPositions[4] = 0;
    SpecialAcquisition.VolatileXIncrement = c.increment;
    Tables.MotLoLimit[3] = c.low;
    Tables.MotHiLimit[3] = c.high;
    if (!c.refusal.empty()) {
        // The last spot is checked at the start: nothing is made or moved.
        const std::int16_t samples = SampleIndex.NumberOfSamples;
        EXPECT_THROW(AcquireButtonClick(AcquireButton::CommandStartSample), Abort);
        EXPECT_FALSE(Flags.VolatileInProgress);
        EXPECT_EQ(SampleIndex.NumberOfSamples, samples);
        EXPECT_FLOAT_EQ(Instrument.MotorPositions[3], c.start);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "AcquireStartVolatile");
        const std::string& text = op().boxes[0].text;
        EXPECT_EQ(text.rfind(c.refusal.substr(0, c.refusal.find(" for ")) + " for the last volatile spot of sample ", 0),
                  0u)
            << text;
        EXPECT_NE(text.find("Volatile glass: " + c.refusal.substr(c.refusal.find("outside"))), std::string::npos)
            << text;
        op().boxes.clear();
        return;
    }
    AcquireButtonClick(AcquireButton::CommandStartSample);
    ASSERT_TRUE(Flags.VolatileInProgress);
    const auto spots = Run();
    EXPECT_FALSE(Flags.VolatileInProgress);
    ASSERT_EQ(spots.size(), 3u);
    EXPECT_FLOAT_EQ(spots.back().first, c.start + static_cast<float>(spots.size()) * c.increment);
    EXPECT_TRUE(op().boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EitherEnd, VolatileStageTravel,
    ::testing::Values(StageTravelCase{0.75f, 10, -12.5f, 30.75f, ""},
                      StageTravelCase{0.75f, 10, -12.5f, 30.74f,
                                      "Cannot move X (motor 3) to 30.75 for the next volatile spot: outside its "
                                      "limits (must be between -12.5 and 30.74)"},
                      StageTravelCase{-0.75f, -10, -30.75f, 12.5f, ""},
                      StageTravelCase{-0.75f, -10, -30.74f, 12.5f,
                                      "Cannot move X (motor 3) to -30.75 for the next volatile spot: outside its "
                                      "limits (must be between -30.74 and 12.5)"}));

TEST_F(VolatileAcquisition, ARunWithoutRoomForEveryIntervalIsRefusedBeforeTheSampleIsMade) {
    SampleIndex.LastLineNumber = 31996;
    const std::int16_t samples = SampleIndex.NumberOfSamples;
    EXPECT_THROW(AcquireButtonClick(AcquireButton::CommandStartSample), Abort);
    EXPECT_FALSE(Flags.VolatileInProgress);
    EXPECT_EQ(SampleIndex.NumberOfSamples, samples);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AcquireStartVolatile");
    EXPECT_EQ(op().boxes[0].text, "Too many data points in the current run. Please start another run.");
    op().boxes.clear();
}

}  // namespace
}  // namespace tarvelin
