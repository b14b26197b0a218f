/*
 * Drives the EDAX stage functions against a simulated stage that records the calls it gets, and
 * checks the exact commands sent, the positions read back and the messages shown. A test usually
 * opens the stage, sends a move, compares the recorded calls, then advances the test clock until
 * the move is finished and reads the result. The global Settings, Tables and EdaxStage hold the
 * state shared with the driver, so a test sets factors there before the calls that use them.
 * Refusals are expected as an Abort together with a message box.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/log.h"
#include "library_fixture.h"

namespace tarvelin::test {
namespace {

// The EDAX stage of type 8: X, Y and Z at 10 steps per stage unit.
class EdaxStageTest : public LibraryDriverTest {
protected:
    void SetUp() override {
        LibraryDriverTest::SetUp();
        Settings.InterfaceType = 8;
        Settings.EdaxStagePresent = true;
        Configure(1, {"PET", "LIF"});
        // Motors 2, 3 and 4 are X, Y and Z. With a factor of 10, a target of 50 units becomes 500
        // steps.
        for (int m = 2; m <= 4; ++m) Tables.MotUnitsToAngstromMicron[m] = 10;
    }
    // Clearing the recorded calls last means a test sees only what was sent after opening. A
    // failed ASSERT returns from this helper alone, so the test body would still go on.
    void Open() {
        EdaxStageOpen();
        ASSERT_TRUE(EdaxStage.EdaxStageInitialized);
        stage_->calls.clear();
    }
    void ExpectBox(const std::string& title, const std::string& text) {
        // The check for an empty list must come first, because back() on an empty container is
        // undefined. Only the newest box is compared.
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().title, title);
        EXPECT_EQ(op().boxes.back().text, text);
    }
};

TEST_F(EdaxStageTest, AnAxisMoveKeepsTheOtherAxisWhereItIsOrWhereItGoes) {
    stage_->position = {1000, 2000, 300, 0, 0};
    // Target equals position, so the stage starts at rest and X and Z have a known place that the
    // Y move must carry along unchanged.
    stage_->target = stage_->position;
    Open();
    EdaxStageMoveMotor(3, 50);
    EXPECT_EQ(stage_->CallsOf("MoveStageLoca"), std::vector<std::string>{"MoveStageLoca 0 mode 2 1000 500 300 0 0"});
    clock().AdvanceSeconds(3);
    EXPECT_TRUE(EdaxStageGetMotorStatus(3));
    EXPECT_FLOAT_EQ(EdaxStageGetMotorPosition(3), 50);

    // X is still on its way when Y is sent: X goes on to its target.
    stage_->calls.clear();
    EdaxStageMoveMotor(2, 200);
    // One second leaves X on its way. The Y command must then carry X's target of 2000; carrying
    // the place reached so far would cut the X move short.
    clock().AdvanceSeconds(1);
    EdaxStageMoveMotor(3, -20);
    EXPECT_EQ(stage_->CallsOf("MoveStageLoca"), (std::vector<std::string>{"MoveStageLoca 0 mode 2 2000 500 300 0 0",
                                                                          "MoveStageLoca 0 mode 2 2000 -200 300 0 0"}));
    clock().AdvanceSeconds(3);
    EXPECT_FLOAT_EQ(EdaxStageGetMotorPosition(2), 200);
    EXPECT_FLOAT_EQ(EdaxStageGetMotorPosition(3), -20);

    // Z alone goes in a Z move.
    stage_->calls.clear();
    EdaxStageMoveMotor(4, 7.25f);
    // Only the text up to the mode number is compared, which is 22 characters long. The rounded
    // step count is checked below through the position read back.
    EXPECT_EQ(stage_->CallsOf("MoveStageLoca").at(0).substr(0, 22), "MoveStageLoca 0 mode 3");
    EXPECT_FALSE(EdaxStageGetMotorStatus(4));
    clock().AdvanceSeconds(3);
    // 7.25 units are 72.5 steps. The half step goes up to 73, which reads back as 7.3.
    EXPECT_FLOAT_EQ(EdaxStageGetMotorPosition(4), 7.3f);
}

TEST_F(EdaxStageTest, ACombinedMoveDrivesZInAMoveOfItsOwn) {
    Open();
    // The first command already carries the Z target of 30 but goes in mode 2, the mode used for X
    // and Y; the mode 3 command after it is the one for Z.
    EdaxStageMoveStageMotors(1, 2, 3);
    EXPECT_EQ(stage_->CallsOf("MoveStageLoca"), (std::vector<std::string>{"MoveStageLoca 0 mode 2 10 20 30 0 0",
                                                                          "MoveStageLoca 0 mode 3 10 20 30 0 0"}));
    EXPECT_FALSE(EdaxStageGetMotorStatus(4));
    clock().AdvanceSeconds(3);
    EXPECT_TRUE(EdaxStageGetMotorStatus(4));
    float x = 0, y = 0, z = 0;
    EdaxStageGetStageMotorPositions(x, y, z);
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 2);
    EXPECT_FLOAT_EQ(z, 3);
}

TEST_F(EdaxStageTest, StopAndFreeReachTheStageByModel) {
    // The models cover stopping without freeing, freeing without stopping, and neither, so one
    // ability cannot be inferred from the other.
    struct Case {
        std::int32_t model;
        bool stops, frees;
    } cases[] = {{1, false, true}, {9207, true, false}, {5, true, false}, {42, false, false}};
    for (const Case& c : cases) {
        stage_->modelNumber = c.model;
        Open();
        EdaxStageMoveMotor(2, 100);
        stage_->calls.clear();
        EdaxStageStopAllMotors();
        EdaxStageFreeAllMotors();
        EXPECT_EQ(stage_->CallsOf("StopStage").size(), c.stops ? 1u : 0u) << c.model;
        EXPECT_EQ(stage_->CallsOf("ResetStage").size(), c.frees ? 1u : 0u) << c.model;
        EXPECT_EQ(stage_->Moving(0), !c.stops) << c.model;
        // A stage that cannot stop says so in the log.
        if (!c.stops) {
            // The log text is joined from its three places, so the message is found whether or not
            // it has reached the window yet.
            EXPECT_NE((op().logWindow + Log.WindowPending + Log.LogBuffer).find("Edax stage model " + std::to_string(c.model) + " has no stop command"),
                      std::string::npos);
        }
        clock().AdvanceSeconds(3);
    }
    // A missing stop command is only logged; it must not raise a message box.
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(EdaxStageTest, ResultsOfOneAndBelowZeroAreReportedAndSendNothingMore) {
    struct Case {
        std::string routine;
        std::int32_t result;
        std::function<void()> call;
        std::string title, message;
    } cases[] = {
        {"OpenStage", 1, [] { EdaxStageOpen(); }, "EdaxStageOpen",
         "This function is not available from Edax stage interface (OpenStage)"},
        {"OpenStage", -3, [] { EdaxStageOpen(); }, "EdaxStageOpen",
         "Error returned from Edax stage interface (OpenStage), -3"},
        {"GetStgDef", -2, [] { EdaxStageOpen(); }, "EdaxStageOpen",
         "Error returned from Edax stage interface (GetStgDef), -2"},
        {"ReadStageLoca", 1, [] { EdaxStageGetMotorPosition(2); }, "EdaxStageGetMotorPosition",
         "This function is not available from Edax stage interface"},
        {"ReadStageError", -5, [] { EdaxStageGetMotorStatus(2); }, "EdaxStageGetMotorStatus",
         "Error returned from Edax stage interface, -5"},
        {"MoveStageLoca", 1, [] { EdaxStageSetTiltRotation(10, 20); }, "EdaxStageSetTiltRotation",
         "This function is not available from Edax stage interface"},
    };
    for (const Case& c : cases) {
        // The stage is opened normally before the result is planted, so the failure belongs to the
        // call under test. The OpenStage and GetStgDef cases open it a second time, which calls
        // the library again.
        Open();
        stage_->results.clear();
        stage_->results[c.routine] = {c.result};
        op().boxes.clear();
        EXPECT_THROW(c.call(), Abort) << c.routine;
        ExpectBox(c.title, c.message);
        if (c.routine == "MoveStageLoca") {
            // Setting tilt and rotation normally takes two moves. When the first is refused, the
            // second must not follow.
            EXPECT_EQ(stage_->CallsOf("MoveStageLoca").size(), 1u);
        }
    }
    // An open that failed leaves the stage closed.
    stage_->results["OpenStage"] = {-1};
    // The earlier cases left the stage marked as open, so the state is reset here; otherwise the
    // check after the failed open would prove nothing.
    EdaxStage = {};
    EXPECT_THROW(EdaxStageOpen(), Abort);
    EXPECT_FALSE(EdaxStage.EdaxStageInitialized);
    EXPECT_THROW(EdaxStageMoveMotor(2, 1), Abort);
    ExpectBox("EdaxStageMoveMotor", "Edax interface is not initialized");
    EXPECT_THROW(EdaxStageGetTiltRotationStatus(), Abort);
    ExpectBox("EdaxStageGetTiltRotationStatus", "Edax stage interface is not initalized");
}

TEST_F(EdaxStageTest, TiltAndRotationGoInTenthsOfADegree) {
    Open();
    // The last two numbers of a command are rotation, then tilt, the reverse of the argument
    // order. Rotation goes first in mode 4, and the mode 5 command repeats it beside the tilt.
    // 12.34 degrees become 123 tenths and 45.67 become 457, hence 12.3 and 45.7 when read back.
    EdaxStageSetTiltRotation(12.34f, 45.67f);
    EXPECT_EQ(stage_->CallsOf("MoveStageLoca"), (std::vector<std::string>{"MoveStageLoca 0 mode 4 0 0 0 457 0",
                                                                          "MoveStageLoca 0 mode 5 0 0 0 457 123"}));
    EXPECT_FALSE(EdaxStageGetTiltRotationStatus());
    clock().AdvanceSeconds(3);
    EXPECT_TRUE(EdaxStageGetTiltRotationStatus());
    float tilt = 0, rotation = 0;
    EdaxStageGetTiltRotation(tilt, rotation);
    EXPECT_FLOAT_EQ(tilt, 12.3f);
    EXPECT_FLOAT_EQ(rotation, 45.7f);
}

TEST_F(EdaxStageTest, AnAxisWithoutAStepFactorOrAWrongMotorMovesNothing) {
    Open();
    Tables.MotUnitsToAngstromMicron[3] = 0;
    EXPECT_THROW(EdaxStageMoveMotor(3, 5), Abort);
    ExpectBox("EdaxStageMoveMotor",
              "MotUnitsToAngstromMicron of stage motor Y is 0, so its positions cannot be converted to stage steps");
    // Only Y lacks a factor, yet the whole combined move is refused: the check at the end shows
    // that X was not sent either.
    EXPECT_THROW(EdaxStageMoveStageMotors(1, 2, 3), Abort);
    // Motor 1 is not a stage axis, so it is refused by its number.
    EXPECT_THROW(EdaxStageMoveMotor(1, 5), Abort);
    ExpectBox("EdaxStageMoveMotor", "Invalid motor number,  1");
    EXPECT_TRUE(stage_->CallsOf("MoveStageLoca").empty());
}

TEST_F(EdaxStageTest, WithoutTheLibraryTheStageRefusesToOpen) {
    SetEdaxStageLibrary(nullptr);
    // Calls the driver directly, because the Open helper expects success.
    EXPECT_THROW(EdaxStageOpen(), Abort);
    ExpectBox("EdaxStageOpen",
              "The EDAX stage library stgctl32.dll is not available on this computer, so the Edax stage cannot be opened");
    EXPECT_FALSE(EdaxStage.EdaxStageInitialized);
}

// Each axis converts between stage units and the stage's steps by its own
// steps per unit (X 4, Y 0.5, Z 25): a position read is the steps divided
// by the axis's factor, a target goes as the whole steps nearest to it
// times the factor.
TEST_F(EdaxStageTest, EachAxisConvertsByItsOwnStepsPerUnit) {
    // Three different factors make a mix-up of axes visible. For Y, 2000 steps / 0.5 read as 4000
    // units, and a target of -30 units goes out as -15 steps.
    Tables.MotUnitsToAngstromMicron[2] = 4;
    Tables.MotUnitsToAngstromMicron[3] = 0.5f;
    Tables.MotUnitsToAngstromMicron[4] = 25;
    struct Case {
        const char* axis;
        std::int16_t motor;
        float read;  // the steps 1000, 2000, 300 in stage units
        float target;
        std::string sent;
    };
    const Case cases[] = {
        {"X", 2, 250, 12.5f, "MoveStageLoca 0 mode 2 50 2000 300 0 0"},
        {"Y", 3, 4000, -30, "MoveStageLoca 0 mode 2 1000 -15 300 0 0"},
        {"Z", 4, 12, 2.2f, "MoveStageLoca 0 mode 3 1000 2000 55 0 0"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        // Placed anew for each axis, so the previous axis's move does not show in the next
        // command. This happens after opening, so the driver has to ask the stage for its place
        // instead of relying on one read at open.
        stage_->position = {1000, 2000, 300, 0, 0};
        stage_->target = stage_->position;
        stage_->calls.clear();
        EXPECT_FLOAT_EQ(EdaxStageGetMotorPosition(c.motor), c.read);
        EdaxStageMoveMotor(c.motor, c.target);
        EXPECT_EQ(stage_->CallsOf("MoveStageLoca"), std::vector<std::string>{c.sent});
        clock().AdvanceSeconds(3);
        // Each target here is a whole number of steps, such as 2.2 * 25 = 55, so it reads back
        // without a rounding difference.
        EXPECT_FLOAT_EQ(EdaxStageGetMotorPosition(c.motor), c.target);
    }

    stage_->position = {1000, 2000, 300, 0, 0};
    stage_->target = stage_->position;
    float x = 0, y = 0, z = 0;
    EdaxStageGetStageMotorPositions(x, y, z);
    EXPECT_FLOAT_EQ(x, 250);
    EXPECT_FLOAT_EQ(y, 4000);
    EXPECT_FLOAT_EQ(z, 12);
    stage_->calls.clear();
    EdaxStageMoveStageMotors(12.5f, -30, 2.2f);
    EXPECT_EQ(stage_->CallsOf("MoveStageLoca"), (std::vector<std::string>{"MoveStageLoca 0 mode 2 50 -15 55 0 0",
                                                                          "MoveStageLoca 0 mode 3 50 -15 55 0 0"}));
}

}  // namespace
}  // namespace tarvelin::test
