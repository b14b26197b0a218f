// Backlash moves: the backlash position, the synchronous and the two-step
// move, and the jog of a group of motors.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/config_tables.h"
#include "base/globals.h"
#include "instrument/backlash.h"
#include "instrument_fixture.h"

namespace tarvelin {
namespace {

using test::RecordingDriver;

// Spectrometer 1 gets round numbers so that the expected moves can be worked out by hand. The
// travel divided by the signed factor gives the signed backlash distance, here (10000 - 0) / 100 =
// +100, so its backlash position lies above the target and the final approach runs downwards.
class BacklashTest : public test::InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        // Spectrometer 1: factor +100 over 0..10000, a backlash distance of 100.
        Tables.MotLoLimit[1] = 0;
        Tables.MotHiLimit[1] = 10000;
        Tables.MotorBacklash[1] = 100;
    }
    // Keeps only the motion commands, in the order they were sent, by matching the two prefixes at
    // position 0. Status and position queries drop out, so an expected list does not depend on how
    // often a motor is polled.
    static std::vector<std::string> Moves(const RecordingDriver& d) {
        std::vector<std::string> moves;
        for (const auto& n : d.Names())
            if (n.rfind("MoveMotor", 0) == 0 || n.rfind("MoveStageMotors", 0) == 0) moves.push_back(n);
        return moves;
    }
};

TEST_F(BacklashTest, TheBacklashPositionLiesOnTheApproachSideWithinTheLimits) {
    struct Case {
        std::int16_t motor;
        // For motor 1, 9950 + 100 = 10050 is cut to the high limit 10000. For motor 3 the distance
        // is 20000 / -100 = -200, so -9900 - 200 = -10100 is cut to the low limit -10000.
        float target, expected;
    };
    // Stage axes have factor -100 over -10000..10000: 200 below.
    for (const Case c : {Case{1, 5000, 5100}, Case{1, 9950, 10000}, Case{3, 0, -200}, Case{3, -9900, -10000}})
        EXPECT_FLOAT_EQ(RealTimeBacklashPosition(c.motor, c.target), c.expected) << c.motor << " " << c.target;
}

TEST_F(BacklashTest, TheCheckSetsDoneOnlyForALongEnoughApproachFromTheBacklashSide) {
    struct Case {
        float from, to;
        // The flag is preset as well as checked, so that setting it, clearing it and leaving it
        // alone can be told apart.
        bool before, after;
    };
    // Near 5000 neighbouring floats are about 0.0005 apart, so 5000.0005f is a single step above
    // 5000: a rounding difference, which must neither set nor clear the flag although it points
    // upwards.
    const Case cases[] = {
        {5000, 4800, false, true},    // downwards over 200
        {5000, 4900.1f, false, true}, // 99.9 is close enough to 100
        {5000, 4901, false, false},   // 99 is not
        {4800, 5000, true, false},    // upwards clears it
        {5000, 5000.0005f, true, true},  // the same place keeps it
        {5000, 5000.0005f, false, false},
    };
    for (const Case& c : cases) {
        // The check takes the start of the move from the stored position, so no driver is needed
        // here.
        Instrument.MotorPositions[1] = c.from;
        Instrument.MotorBacklashDoneFlags[1] = c.before;
        RealTimeCheckBacklash(1, c.to);
        EXPECT_EQ(Instrument.MotorBacklashDoneFlags[1], c.after) << c.from << " -> " << c.to;
    }
}

TEST_F(BacklashTest, ABacklashMoveGoesBeyondAndBackOnceThenNoMore) {
    struct Case {
        float from, target, beyond;
    };
    // The second case is cut short by the high limit: that approach is the
    // longest the travel allows and counts as done too.
    for (const Case c : {Case{4800, 5000, 5100}, Case{9000, 9950, 10000}}) {
        RecordingDriver& driver = UseRecorder(0);
        Instrument.MotorPositions[1] = c.from;
        Instrument.MotorBacklashDoneFlags[1] = false;
        // The position readings for the two legs, first beyond the target and then on it.
        driver.positions = {c.beyond, c.target};
        RealTimeBacklash(1, c.target);
        // The recorder names carry whole numbers, hence the cast: to_string of the float itself
        // would append decimals and never match.
        EXPECT_EQ(Moves(driver), (std::vector<std::string>{"MoveMotor 1 " + std::to_string(int(c.beyond)),
                                                           "MoveMotor 1 " + std::to_string(int(c.target))}));
        EXPECT_TRUE(Instrument.MotorBacklashDoneFlags[1]) << c.target;
        driver.calls.clear();
        // The flag left by the first call makes the same request a no-op, even for 9950, whose
        // approach from 10000 was only 50 of the usual 100.
        RealTimeBacklash(1, c.target);
        EXPECT_TRUE(Moves(driver).empty()) << c.target;
    }
}

TEST_F(BacklashTest, MotorsWithoutProgramBacklashAreLeftAlone) {
    RecordingDriver& driver = UseRecorder(0);
    struct Case {
        // The two settings are independent: 1 leaves backlash to the program and 2 to the
        // instrument, each for its own group of motors. The last two rows show that one group
        // still moves when only the other is set to 2.
        std::int16_t motor, specType, stageType;
        bool moves;
    };
    const Case cases[] = {
        {6, 1, 1, false},  // W
        {1, 2, 1, false},  // spectrometers handled by the instrument
        {3, 1, 2, false},  // the stage handled by the instrument
        {3, 2, 1, true},
        {1, 1, 2, true},
    };
    for (const Case& c : cases) {
        driver.calls.clear();
        // Clears the done flags too; a flag left by an earlier case could suppress a move and hide
        // a wrong result.
        Instrument = {};
        Settings.SpecBacklashType = c.specType;
        Settings.StageBacklashType = c.stageType;
        EXPECT_NO_THROW(RealTimeBacklash(c.motor, c.motor == 1 ? 5000.0f : 0.0f));
        EXPECT_EQ(!Moves(driver).empty(), c.moves) << c.motor << " " << c.specType << " " << c.stageType;
    }
    // W is skipped quietly, but a number past the last motor is refused with a message.
    EXPECT_THROW(RealTimeBacklash(7, 0), Abort);
    EXPECT_EQ(LastBox().text, "Invalid motor number");
    EXPECT_EQ(LastBox().title, "RealTimeBacklash");
}

TEST_F(BacklashTest, TheTwoStepFormStartsEachHalfWithoutWaiting) {
    RecordingDriver& driver = UseRecorder(0);
    Instrument.MotorPositions[1] = 4800;
    // Mode 1 sends only the outward move, 5000 + 100, and returns.
    RealTimeBacklashMode(1, 1, 5000);
    EXPECT_EQ(Moves(driver), std::vector<std::string>{"MoveMotor 1 5100"});
    Instrument.MotorPositions[1] = 5100;  // the caller polled it there
    RealTimeBacklashMode(2, 1, 5000);
    EXPECT_EQ(Moves(driver), (std::vector<std::string>{"MoveMotor 1 5100", "MoveMotor 1 5000"}));
    EXPECT_TRUE(Instrument.MotorBacklashDoneFlags[1]);
    const auto names = driver.Names();
    // No status query in either half: waiting for the motor between the two calls is the caller's
    // job.
    EXPECT_EQ(std::count(names.begin(), names.end(), "GetMotorStatus 1"), 0);
    driver.calls.clear();
    RealTimeBacklashMode(3, 1, 5000);
    EXPECT_TRUE(Moves(driver).empty());
    EXPECT_THROW(RealTimeBacklashMode(1, 0, 5000), Abort);
    EXPECT_EQ(LastBox().title, "RealTimeBacklashMode");
}

TEST_F(BacklashTest, AGroupJogMovesEveryMotorOutAndBack) {
    RecordingDriver& driver = UseRecorder(0);
    // Both spectrometers report 5000, so that is the place each must return to.
    driver.positions = {5000};
    Tables.MotLoLimit[2] = 0;
    Tables.MotHiLimit[2] = 10000;
    Tables.MotorBacklash[2] = -50;  // 200 below
    // Group 1 is the spectrometers. Both outward moves are sent before the first return, so the
    // motors travel together instead of one after the other.
    RealTimeBacklashSpecStage(1);
    EXPECT_EQ(Moves(driver), (std::vector<std::string>{"MoveMotor 1 5100", "MoveMotor 2 4800", "MoveMotor 1 5000",
                                                       "MoveMotor 2 5000"}));
}

TEST_F(BacklashTest, AStageJogLeavesWAndMode3GoesToTheGivenPlaceWhateverTheSetting) {
    RecordingDriver& driver = UseRecorder(0);
    driver.positions = {0};
    Settings.StageBacklashType = 2;
    RealTimeBacklashSpecStage(2);
    EXPECT_TRUE(Moves(driver).empty());

    // Slots 1 to 3 are the targets of motors 3 to 5. Each goes out 200 below its target first, for
    // example 1000 - 200 = 800, and motor 6 gets no command.
    StageAxes4 to{};
    to[1] = 1000;
    to[2] = 2000;
    to[3] = 300;
    RealTimeBacklashSpecStage(3, to);
    EXPECT_EQ(Moves(driver), (std::vector<std::string>{"MoveMotor 3 800", "MoveMotor 4 1800", "MoveMotor 5 100",
                                                       "MoveMotor 3 1000", "MoveMotor 4 2000", "MoveMotor 5 300"}));
}

TEST_F(BacklashTest, AStageMovedAsAWholeJogsInOneCommandKeepingW) {
    RecordingDriver& driver = UseRecorder(0);
    driver.positions = {0};
    // With this setting the stage gets one command out and one back, in place of a separate
    // command for each axis.
    Settings.MoveAllStageMotorsHardwarePresent = true;
    RealTimeBacklashSpecStage(2);
    EXPECT_EQ(Moves(driver), (std::vector<std::string>{"MoveStageMotors 1", "MoveStageMotors 1"}));
}

// The waits of a backlash move and of a jog let events run and end: a motor
// that never reports done is refused after the move time-out, naming the
// wait; Stop ends the wait at once, unreported.
TEST_F(BacklashTest, AWaitForAMotorIsRefusedPastItsTimeOutAndEndsOnStop) {
    RecordingDriver& driver = UseRecorder(0);
    driver.positions = {5000};
    driver.motorDone = false;
    Tables.MotorLabels[1] = "Spec1";
    // Each pump moves the clock on by 10 seconds, so the five minutes pass in about 30 pumps, and
    // the upper bound of 320000 ms allows for a couple of extra steps.
    pumpStepMs = 10000;
    const struct {
        const char* title;
        const char* text;
        std::function<void()> run;
    } waits[] = {
        {"RealTimeBacklash", "The backlash move of Spec1 is not done after 5 minutes",
         [] { RealTimeBacklash(1, 5000); }},
        {"RealTimeBacklashSpecStage", "The spectrometer jog is not done after 5 minutes",
         [] { RealTimeBacklashSpecStage(1); }},
    };
    for (const auto& w : waits) {
        SCOPED_TRACE(w.title);
        op().boxes.clear();
        // Drops the hook of the previous round, which holds a reference to a counter that has
        // since gone out of scope.
        onPump = nullptr;
        const std::int64_t from = clock().Milliseconds();
        EXPECT_THROW(w.run(), Abort);
        EXPECT_GT(clock().Milliseconds() - from, 300000);
        EXPECT_LT(clock().Milliseconds() - from, 320000);
        // An assertion that ends the test, because the next lines index the first box.
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, w.title);
        EXPECT_EQ(op().boxes[0].text, w.text);

        op().boxes.clear();
        int pumps = 0;
        // The stop arrives on the third pump. A count of exactly 3 afterwards shows that the wait
        // did not pump again once the flag was up.
        onPump = [&] {
            if (++pumps == 3) Flags.AbortFlag = true;
        };
        EXPECT_THROW(w.run(), Abort);
        EXPECT_EQ(pumps, 3);
        EXPECT_TRUE(op().boxes.empty()) << "a stop asked for is not reported";
        // The flag would otherwise end the next wait before its time-out could be seen.
        Flags.AbortFlag = false;
    }
    onPump = nullptr;
}

}  // namespace
}  // namespace tarvelin
