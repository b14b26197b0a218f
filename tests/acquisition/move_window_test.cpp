// What the motion windows' boxes mean: the move requests of the Move window
// and the redefinition of the confirmation window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "acquisition/crystal_positions.h"
#include "acquisition/move_window.h"
#include "acquisition/moves.h"
#include "acquisition_fixture.h"
#include "base/text.h"
#include "instrument/process_flags.h"
#include "support/typed_inputs.h"

namespace tarvelin {
namespace {

// Checks how texts typed into the motion windows become move requests, redefined positions and
// step sizes. A test normally copies `shown`, the boxes as filled from the present positions,
// edits a box or two and hands the copy to the function under test. The outcome is then read from
// shared globals such as Motion, Instrument and Spectrometers, or from the last message box. SetUp
// therefore resets Motion and fixes limits and positions before it takes `shown`, because a box
// that differs from the present position counts as an input.
class MoveWindowTest : public test::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Motion = {};
        Flags.RealTimeMode = true;
        // Four stage axes: X, Y, Z and the whole-numbered W.
        Settings.NumberOfStageMotors = 4;
        Tables.MotorLabels[5] = "Z";
        Tables.MotLoLimit[5] = -100;
        Tables.MotHiLimit[5] = 100;
        Tables.MotorLabels[6] = "W";
        Tables.MotLoLimit[6] = 0;
        Tables.MotHiLimit[6] = 6;
        UseSimulator();
        for (int m = 1; m <= 2; ++m) Instrument.MotorPositions[m] = 50000;
        for (int m = 3; m <= 6; ++m) Instrument.MotorPositions[m] = 1;
        shown = Present();
    }
    void TearDown() override {
        // The dialog hook outlives the test object, so it is taken out after each test, including
        // those that never set one.
        SetMoveConfirmDialog(nullptr);
        AcquisitionTest::TearDown();
    }

    // The boxes as the windows fill them.
    static MoveBoxes Present() {
        const MovePositionTexts t = MovePresentPositions();
        MoveBoxes b;
        b.TextStageTargetPos = t.TextStageTargetPos;
        b.TextSpecTargetPos = t.TextSpecTargetPos;
        return b;
    }

    // The unedited baseline. MoveSave also receives it, to tell an edited box from one left alone.
    MoveBoxes shown;
    // Carries the boxes from the `type` callback to the `ok` callback, which run as separate
    // steps.
    MoveBoxes typed;
};

TEST_F(MoveWindowTest, BoxesBecomeRequestsOnlyWhereTheyDiffer) {
    struct Case {
        const char* name;
        int box;  // 0..1 spectrometer, 10..13 stage axis
        const char* text;
        const char* crystal;  // chosen in spectrometer 1's list
        bool allStage;
        std::vector<int> requested;
        int motor;  // whose target is checked
        float target;
    };
    // The tolerance is relative: 50000.4 is 0.8e-5 away from 50000 and makes no request, while
    // 50001 is 2e-5 away and does. The target is stored in both cases. "pet" matches the mounted
    // crystal whatever its case.
    const Case cases[] = {
        {"within 1e-5 of where it is", 0, "50000.4", "", false, {}, 1, 50000.4f},
        {"a spectrometer target", 0, "50001", "", false, {1}, 1, 50001},
        {"W goes to a whole position", 13, "2.6", "", false, {6}, 6, 3},
        {"Y alone", 11, "5", "", false, {4}, 4, 5},
        {"Y implies X with all-axes hardware", 11, "5", "", true, {3, 4}, 4, 5},
        {"a crystal alone", 0, "50000", "LIF", false, {1}, 1, 50000},
        {"the crystal in place is no request", 0, "50000", "pet", false, {}, 1, 50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings.MoveAllStageMotorsHardwarePresent = c.allStage;
        // Starting from the baseline leaves one box and the crystal list as the only possible
        // differences, so a further motor in `requested` can come only from the all-axes setting.
        MoveBoxes b = shown;
        // Stage boxes are numbered from 10, so box 13 is index 3, the W axis, which is motor 6.
        if (c.box < 10) b.TextSpecTargetPos[c.box] = c.text;
        else b.TextStageTargetPos[c.box - 10] = c.text;
        b.ComboSpecCrystalPos[0] = c.crystal;
        MoveGetMotorCrystalText(b);
        std::vector<int> requested;
        for (int m = 1; m <= 6; ++m)
            if (Motion.Requests[m].MoveRequested) requested.push_back(m);
        EXPECT_EQ(requested, c.requested);
        EXPECT_FLOAT_EQ(Motion.Requests[c.motor].MoveTargetPosition, c.target);
        // An empty crystal means nothing was chosen, so there is no target crystal to compare.
        if (*c.crystal) {
            EXPECT_EQ(Motion.Requests[1].MoveTargetCrystal, c.crystal);
        }
    }
}

// A box that holds no number, or a number beyond its motor's travel, moves
// nothing and says which motor, the text typed and what range.
TEST_F(MoveWindowTest, ABoxThatIsNotANumberMovesNothing) {
    const std::string range =
        "between " + StrNoBlank(Tables.MotLoLimit[1]) + " and " + StrNoBlank(Tables.MotHiLimit[1]);
    // Takes the request flag and target of all six motors, so that a refused box for motor 1 which
    // disturbed another motor would show as well.
    const auto stored = [] {
        std::string text;
        for (int m = 1; m <= 6; ++m)
            text += std::to_string(Motion.Requests[m].MoveRequested) + StrPlain(Motion.Requests[m].MoveTargetPosition) +
                    " ";
        return text;
    };
    test::ExpectTypedInputs(op(),
                            {.name = "Spec1 (motor 1)",
                             .range = range,
                             .low = Tables.MotLoLimit[1],
                             .high = Tables.MotHiLimit[1]},
                            {.type =
                                 [this](const std::string& text) {
                                     // Motor 2 gets a request that contradicts its own box, 40000
                                     // against 50000. Had the function stored any box before
                                     // refusing the first one, this request would be overwritten
                                     // and the snapshot would change.
                                     Motion.Requests[2].MoveRequested = true;
                                     Motion.Requests[2].MoveTargetPosition = 40000;
                                     MoveBoxes b = shown;
                                     b.TextSpecTargetPos[0] = text;
                                     typed = b;
                                 },
                             .ok = [this] { MoveGetMotorCrystalText(typed); },
                             .stored = stored,
                             .value = [] { return Motion.Requests[1].MoveTargetPosition; }});
    EXPECT_EQ(LastBox().title, "MoveGetMotorCrystalText");

    // A step is at most the travel of the stage axes.
    const float travel = std::max(std::fabs(Tables.MotHiLimit[Settings.XMotor] - Tables.MotLoLimit[Settings.XMotor]),
                                  std::fabs(Tables.MotHiLimit[Settings.YMotor] - Tables.MotLoLimit[Settings.YMotor]));
    float increment = 0;
    // The low end is minus the travel because a step may go in either direction. `increment` is
    // assigned only once MoveReadIncrement returns, so a call that throws leaves the earlier
    // value.
    test::ExpectTypedInputs(op(),
                            {.name = "The increment",
                             .range = "between " + StrNoBlank(-travel) + " and " + StrNoBlank(travel),
                             .low = -travel,
                             .high = travel},
                            {.type = [this](const std::string& text) { typed.TextSpecTargetPos[0] = text; },
                             .ok = [&] { increment = MoveReadIncrement(typed.TextSpecTargetPos[0]); },
                             .stored = [&] { return StrPlain(increment); },
                             .value = [&] { return increment; }});
    // Blanks around the number are accepted.
    EXPECT_FLOAT_EQ(MoveReadIncrement(" 2.5 "), 2.5f);
}

TEST_F(MoveWindowTest, TheConfirmationChecksEveryBoxFirstAndKeepsUntouchedPositions) {
    Instrument.MotorPositions[1] = 50000.123f;  // shown rounded
    Instrument.MotorPositions[2] = 61234.567f;
    shown = Present();
    // Guards the test itself: if the box showed the full value, reading it back would lose nothing
    // and the check for untouched positions could not fail.
    ASSERT_NE(shown.TextSpecTargetPos[0], "50000.123");

    // A refused box, after one that would be accepted, redefines nothing.
    MoveBoxes b = shown;
    b.TextSpecTargetPos[0] = "40000";
    // The margin past X's limit of 10000 is 0.5 (10000 times 0.00005), so 99999 is refused while
    // the 40000 for motor 1 would pass.
    b.TextStageTargetPos[0] = "99999";
    EXPECT_THROW(MoveSave(b, shown), Abort);
    // Where the stage may read: its travel and a reading's error (its landing
    // error, 0.005 % of its larger end) past each end.
    EXPECT_EQ(LastBox().text, "Motor position 99999 is out of range for motor X (must be between -10000.5 and 10000.5)");
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 50000.123f);
    b.TextStageTargetPos[0] = "x";
    EXPECT_THROW(MoveSave(b, shown), Abort);

    b = shown;
    b.TextSpecTargetPos[1] = "60000";
    b.ComboSpecCrystalPos[0] = "LIF";
    MoveSave(b, shown);
    // Compared exactly, since a position read back from its rounded box would differ. Choosing a
    // new crystal for spectrometer 1 must not touch its position either.
    EXPECT_EQ(Instrument.MotorPositions[1], 50000.123f);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[2], 60000);
    EXPECT_EQ(Spectrometers.CurrentCrystals[1], "LIF");
    EXPECT_NE(ReadFile("TARVELIN.COR").find("\"LIF\""), std::string::npos);
}

TEST_F(MoveWindowTest, TheStartUpConfirmationIsShownWhereThePositionsAreNotReadAndCancelFails) {
    // Static so that the dialog lambda can use them without a capture. They keep their values
    // between rows, hence the reset in the loop.
    static int shownCount = 0;
    static bool answer = true;
    SetMoveConfirmDialog([] {
        ++shownCount;
        return answer;
    });
    struct Case {
        std::int16_t type;
        bool answer;
        int shown;
        bool fails;
    };
    // Only type 0 asks here, and there a false answer aborts. Types 2 and 7 succeed with the
    // answer set to false because the dialog is not shown.
    const Case cases[] = {{0, true, 1, false}, {0, false, 1, true}, {2, false, 0, false}, {7, false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        shownCount = 0;
        answer = c.answer;
        Settings.InterfaceType = c.type;
        if (c.fails) {
            EXPECT_THROW(RecalbConfirmCrystalMotorPositions(), Abort);
        } else {
            EXPECT_NO_THROW(RecalbConfirmCrystalMotorPositions());
        }
        EXPECT_EQ(shownCount, c.shown);
        Settings.InterfaceType = 0;
    }
}

TEST_F(MoveWindowTest, FreeClearResetsTheSharedFlagsAndTheIncrementStartsFromTheTravel) {
    // Both flags are raised first, so that finding them at 0 afterwards shows MoveFreeClear
    // lowered them.
    RealtimeProcessFlagsSet(1, 1);
    RealtimeProcessFlagsSet(2, 1);
    MoveFreeClear();
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 0));
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    EXPECT_FALSE(Flags.AbortFlag);

    // A zero increment is what makes MoveInitIncrement derive one from the travel. A value already
    // set, such as the 3 below, is kept.
    MoveWindow = {};
    MoveInitIncrement();
    EXPECT_FLOAT_EQ(MoveWindow.Increment, 10);  // 20000 / 2000
    EXPECT_EQ(MoveIncrementText(MoveWindow.Increment * 1.1f), "11.00000");
    MoveWindow.Increment = 3;
    MoveInitIncrement();
    EXPECT_FLOAT_EQ(MoveWindow.Increment, 3);
}

}  // namespace
}  // namespace tarvelin
