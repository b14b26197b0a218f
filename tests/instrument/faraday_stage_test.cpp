// The Faraday cup on the stage: its window's load, save, update and
// measurement, and the stage move that waits for every axis.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "instrument/faraday_stage.h"
#include "instrument_fixture.h"

namespace tarvelin {
namespace {

using test::RecordingDriver;

// Positions are indexed from 1 to 6 in the settings but from 0 to 5 in the form's boxes, so box k
// shows position k + 1. The form is a global, so it is reset on both sides of a test.
class FaradayStageTest : public test::InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        FaradayStageForm = {};
        Settings.FaradayStagePositions = {};
        // A position equal to its own axis number lets a test tell an untouched axis from a stored
        // one: axis 3 still reads 3.
        for (int k = 1; k <= 6; ++k) Settings.FaradayStagePositions[k] = static_cast<float>(k);
    }
    void TearDown() override {
        FaradayStageForm = {};
        InstrumentTest::TearDown();
    }
    static void Type(const std::array<const char*, 6>& texts) {
        for (std::size_t k = 0; k < 6; ++k) FaradayStageForm.TextPosition[k] = texts[k];
    }
};

TEST_F(FaradayStageTest, AStageWithoutAxesHasNoCupPosition) {
    Settings.NumberOfStageMotors = 0;
    EXPECT_THROW(FaradayStageLoad(), Abort);
    EXPECT_EQ(LastBox().text, "No stage motors");
    EXPECT_EQ(LastBox().title, "FaradayStageLoad");
}

TEST_F(FaradayStageTest, LoadShowsTheCupPositionAndDisablesAxesTheStageLacks) {
    Settings.NumberOfStageMotors = 2;
    FaradayStageLoad();
    EXPECT_EQ(Trim(FaradayStageForm.TextPosition[0].Text()), "1.00000");
    EXPECT_EQ(Trim(FaradayStageForm.TextPosition[5].Text()), "6.00000");
    // Two motors leave X and Y open and close Z and W. The T and R boxes stay open, as they are
    // not counted among the stage motors.
    EXPECT_EQ(FaradayStageForm.Enabled, (std::array<bool, 6>{true, true, false, false, true, true}));
}

// In the rows where T or R is wrong, X and Y already hold valid new values, 100 and 200. A save
// that stored a box as soon as it was checked would leave those behind, and the comparison with
// the copy taken first would fail.
TEST_F(FaradayStageTest, SaveChecksEveryBoxBeforeItKeepsAny) {
    struct Case {
        std::array<const char*, 6> texts;
        std::string message;
    };
    // Each refusal names the axis, the text typed and the range.
    const Case cases[] = {
        {{"20000", "0", "0", "1", "0", "0"}, "X Axis 20000 is out of range (must be between -10000 and 10000)"},
        {{"0", "0", "0", "9", "0", "0"}, "W Axis 9 is out of range (must be between 0 and 6)"},
        {{"100", "200", "0", "1", "95", "0"}, "T Axis 95 is out of range (must be between 0 and 90)"},
        {{"100", "200", "0", "1", "45", "361"}, "R Axis 361 is out of range (must be between 0 and 360)"},
        {{"100", "12abc", "0", "1", "45", "0"}, "Y Axis 12abc is not a number (must be between -10000 and 10000)"},
        {{"100", "200", "0", "1", "45", ""}, "R Axis is blank (must be between 0 and 360)"},
    };
    const StagePosition6 before = Settings.FaradayStagePositions;
    for (const Case& c : cases) {
        Type(c.texts);
        EXPECT_THROW(FaradayStageSave(), Abort);
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(LastBox().title, "FaradayStageSave");
        EXPECT_EQ(Settings.FaradayStagePositions, before) << c.message;
    }
    // 360 is R's upper limit and is accepted, so that range includes its end.
    Type({"100", "200", "-300", "2", "45", "360"});
    FaradayStageSave();
    EXPECT_FLOAT_EQ(Settings.FaradayStagePositions[1], 100);
    EXPECT_FLOAT_EQ(Settings.FaradayStagePositions[3], -300);
    EXPECT_FLOAT_EQ(Settings.FaradayStagePositions[6], 360);
}

// Boxes left as the load showed them keep the cup position as it was, not
// as its shown decimals; a box typed into takes what was typed.
TEST_F(FaradayStageTest, BoxesLeftAloneKeepThePositionsAsTheyWere) {
    Settings.NumberOfStageMotors = 4;
    // The factor has more digits than the five decimals shown, so a value read back from the box
    // would be a different float: 1.23457 is not 1.2345678. That is why the comparison after the
    // save is exact.
    for (int k = 1; k <= 6; ++k) Settings.FaradayStagePositions[k] = 1.2345678f * static_cast<float>(k);
    const StagePosition6 before = Settings.FaradayStagePositions;
    FaradayStageLoad();
    EXPECT_EQ(Trim(FaradayStageForm.TextPosition[0].Text()), "1.23457");
    FaradayStageSave();
    EXPECT_EQ(Settings.FaradayStagePositions, before);
    FaradayStageForm.TextPosition[1] = "2.5";
    FaradayStageSave();
    EXPECT_EQ(Settings.FaradayStagePositions[2], 2.5f);
    // Typing into one box must not make the save read its untouched neighbours from their shown
    // text.
    EXPECT_EQ(Settings.FaradayStagePositions[1], before[1]);
}

TEST_F(FaradayStageTest, AxesTheStageLacksAreNeitherCheckedNorStored) {
    Settings.NumberOfStageMotors = 2;
    // With four motors 99999 and 99 would be refused, as Z ends at 10000 and W at 6. With two they
    // are skipped, and positions 3 and 4 keep the values from SetUp.
    Type({"100", "200", "99999", "99", "0", "0"});
    FaradayStageSave();
    EXPECT_FLOAT_EQ(Settings.FaradayStagePositions[2], 200);
    EXPECT_FLOAT_EQ(Settings.FaradayStagePositions[3], 3);
    EXPECT_FLOAT_EQ(Settings.FaradayStagePositions[4], 4);
}

TEST_F(FaradayStageTest, TheMoveWaitsForEveryAxisItMoved) {
    // The recorder reports a motor as finished at the first poll, so the wait does not hold up the
    // test.
    RecordingDriver& driver = UseRecorder(0);
    StagePosition6 to{};
    to[4] = 2;
    FaradayStageMove(to);
    const auto names = driver.Names();
    // Motors 3 to 6 are X, Y, Z and W in the fixture. The search asks that a poll was made for
    // each of them, in whatever order.
    for (const char* poll : {"GetMotorStatus 3", "GetMotorStatus 4", "GetMotorStatus 5", "GetMotorStatus 6"})
        EXPECT_NE(std::find(names.begin(), names.end(), poll), names.end()) << poll;
}

TEST_F(FaradayStageTest, TheMeasurementIsShownAsInformationAndKeptOutOfTheErrorFile) {
    UseSimulator();
    Settings.FaradayStagePresent = true;
    Settings.FaradayStagePositions = {};
    // UseSimulator has turned the noise off, so the reading can be compared as exact text.
    Settings.DefaultBeamCurrent = 20;
    ProgramData.FaradayCurrentUnits = "nA";
    FaradayStageMeasure();
    EXPECT_EQ(LastBox().title, "FaradayStageMeasure");
    EXPECT_EQ(LastBox().text, "Faraday (stage) measurement:  20 nA");
    EXPECT_EQ(MsgBoxStyle::Icon(LastBox().style), MsgBoxStyle::Information);
    EXPECT_EQ(ReadFile("TARVELIN.ERR"), "");
}

}  // namespace
}  // namespace tarvelin
