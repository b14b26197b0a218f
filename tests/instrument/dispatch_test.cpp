/*
 * Checks the layer that passes each instrument operation on to the driver of the interface type in
 * use. A call first has its numbers and targets checked, then goes to the driver, and a reading
 * that comes back is checked in turn. When a step fails the beam is blanked, the operator gets a
 * box and Abort is thrown. The recording driver takes the place of the real one: it lists the
 * calls it gets, with the busy flag and the number of boxes at that moment, and can be told to
 * fail or to return chosen positions. UseRecorder() also selects the interface type, so each test
 * calls it before the operation it is about.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "base/clock.h"
#include "base/text.h"
#include "instrument/interface_types.h"
#include "instrument/realtime_beam.h"
#include "instrument_fixture.h"

namespace tarvelin::test {
namespace {

using DispatchTest = InstrumentTest;

TEST_F(DispatchTest, BadNumbersBlankTheBeamFirstAndReachNoDriver) {
    struct Case {
        const char* title;
        const char* message;
        std::function<void()> call;
    };
    SampleRecord sample;
    float w = 1;
    // Most of the numbers lie just outside what is allowed: motors end at 6, and scalers run from
    // 1 to 3. Crystal 3 is refused because only motors 1 and 2 are spectrometers. The
    // RealTimeGetCounts row marks the counts as not yet read, so that it cannot be answered from a
    // finished count.
    const Case cases[] = {
        {"RealTimeMoveMotor", "Bad motor number", [&] { RealTimeMoveMotor(0, w); }},
        {"RealTimeGetMotorPosition", "Bad motor number", [] { RealTimeGetMotorPosition(-1); }},
        {"RealTimeGetMotorStatus", "Bad motor number", [] { bool d = false; RealTimeGetMotorStatus(7, d); }},
        {"RealTimeSetMotor", "Bad motor number", [] { RealTimeSetMotor(7, 0); }},
        {"RealTimeChangeSpeed", "Invalid motor number", [] { RealTimeChangeSpeed(0, 50); }},
        {"RealTimeMoveRowland", "Bad motor number", [] { RealTimeMoveRowland(7, 140); }},
        {"RealTimeChangeCrystal", "Invalid motor number", [] { RealTimeChangeCrystal(3, "PET"); }},
        {"RealTimeGetCrystalPosition", "Bad motor number", [] { std::string c; RealtimeGetCrystalPosition(4, c); }},
        {"RealTimeStartCounts", "Invalid scaler number", [&] { RealTimeStartCounts(4, 10, 100000, 1, sample); }},
        {"RealTimeGetCounts", "Invalid scaler number", [] { bool d = false; Counting = {}; Counting.ScalerCountsRead.fill(false); RealTimeGetCounts(0, 1, d); }},
        {"RealTimeSetPHAParameters", "Scaler number out of range", [] { RealTimeSetPHAParameters(4, 1, 1, 1, 1, 0, 0); }},
        {"RealTimeSetDetector", "Bad scaler number", [] { RealTimeSetDetector(0, "", "", ""); }},
    };
    RunOptions.UseAutomatedPHAControlFlag = true;
    for (const Case& c : cases) {
        RecordingDriver& driver = UseRecorder(3);
        Instrument.BeamOn = true;
        op().boxes.clear();
        EXPECT_THROW(c.call(), Abort) << c.title;
        // Exactly one box: the blanking adds none, and the error is not reported a second time on
        // its way out.
        ASSERT_EQ(op().boxes.size(), 1u) << c.title;
        EXPECT_EQ(LastBox().title, c.title);
        EXPECT_EQ(LastBox().text, c.message);
        // "Faraday 1" is the call that blanks the beam. Being the only one, it shows that the bad
        // number was stopped before the driver saw it.
        EXPECT_EQ(driver.Names(), std::vector<std::string>{"Faraday 1"}) << c.title;
        EXPECT_FALSE(Instrument.BeamOn) << c.title;
        EXPECT_FALSE(Flags.BusyFlag) << c.title;
    }
}

// An operation the instrument itself fails (the numbers were good): the beam
// is blanked, and only then does the operator see why.
TEST_F(DispatchTest, ADriverFaultBlanksTheBeamBeforeTheBox) {
    struct Case {
        const char* call;  // the driver call that fails
        std::function<void()> operation;
        // Most operations are tried on type 3. The stage move names type 7, since 3 has no driver
        // for moving the stage motors together, as the start-up test further down shows.
        std::int16_t type = 3;  // the interface type whose driver is asked
    };
    SampleRecord sample;
    sample.Symbol[1] = "Si";
    sample.Xray[1] = "ka";
    float target = 30000, w = 1;
    bool done = false;
    const Case cases[] = {
        {"MoveMotor", [&] { RealTimeMoveMotor(1, target); }},
        {"GetMotorPosition", [] { RealTimeGetMotorPosition(1); }},
        {"GetMotorStatus", [&] { RealTimeGetMotorStatus(1, done); }},
        {"SetMotor", [] { RealTimeSetMotor(2, 40000); }},
        {"MoveStageMotors", [&] { RealTimeMoveStageMotors(1, 0, 0, 0, w); }, 7},
        {"GetCrystalPosition", [] { std::string c; RealtimeGetCrystalPosition(2, c); }},
        {"StartCounts", [&] { RealTimeStartCounts(1, 10, 100000, 1, sample); }},
        {"GetCounts", [&] { RealTimeGetCounts(1, 1, done); }},
        {"StopAllCounters", [] { RealTimeStopAllCounters(); }},
        {"SetConditions", [] { RealTimeSetConditions(40, 15, 20, 0, 0, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        RecordingDriver& driver = UseRecorder(c.type);
        // RealTimeGetCounts() does not ask the driver once a count has been read, so its fault
        // would never be reached with the flags left set.
        Counting = {};
        Counting.ScalerCountsRead.fill(false);  // a count is running
        Instrument.BeamOn = true;
        op().boxes.clear();
        // The recorder fails the call of this name and gives this text as the reason. The box must
        // show the text unchanged.
        driver.faultCall = c.call;
        driver.faultText = "Vendor library error 17";
        EXPECT_THROW(c.operation(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().text, "Vendor library error 17");
        const std::vector<std::string> names = driver.Names();
        ASSERT_GE(names.size(), 2u);
        // The recorded names carry their arguments, as in "MoveMotor 1 30000", so only the
        // beginning is compared. The failing call must come directly before the blanking, with
        // nothing sent in between.
        EXPECT_EQ(names[names.size() - 2].substr(0, std::string(c.call).size()), c.call);
        EXPECT_EQ(names.back(), "Faraday 1");
        // boxesBefore is the number of boxes already shown when the call came, so 0 means that the
        // beam was off before the operator had anything to answer.
        EXPECT_EQ(driver.calls.back().boxesBefore, 0u) << "blanked only after the box";
        EXPECT_FALSE(Instrument.BeamOn);
        EXPECT_FALSE(Flags.BusyFlag);
    }
}

TEST_F(DispatchTest, BusyFlagIsSetAroundVendorCallsOnlyAndAlwaysCleared) {
    float target = 30000;
    RecordingDriver& vendor = UseRecorder(4);
    RealTimeMoveMotor(1, target);
    ASSERT_FALSE(vendor.calls.empty());
    // The flag is recorded at the moment of the call. Looking at Flags.BusyFlag afterwards could
    // show only that it was cleared.
    EXPECT_TRUE(vendor.calls.back().busy);
    EXPECT_FALSE(Flags.BusyFlag);

    // The next driver call fails. The flag must be cleared on this way out too, or the instrument
    // would look busy from then on.
    vendor.failNext = true;
    bool done = false;
    EXPECT_THROW(RealTimeGetMotorStatus(1, done), Abort);
    EXPECT_FALSE(Flags.BusyFlag);

    // The simulated instrument's moves are not busy, its velocity calls are.
    RecordingDriver& demo = UseRecorder(0);
    RealTimeMoveMotor(1, target);
    // A move first asks whether the motor is in velocity mode and at what speed, then sets mode 0,
    // and only then sends the target. Calls 0 and 3 below are the first and the last of these.
    EXPECT_EQ(demo.Names(), (std::vector<std::string>{"GetOperatingMode", "GetVelocity", "SetOperatingMode 0",
                                                      "MoveMotor 1 30000"}));
    EXPECT_TRUE(demo.calls[0].busy);
    EXPECT_FALSE(demo.calls[3].busy);
    // Starting a move clears the done flag; it is for a later status query to set it again.
    EXPECT_FALSE(Instrument.MotorDoneFlags[1]);
}

TEST_F(DispatchTest, AMoveOutsideTheLimitsNamesTheMotorAndItsRange) {
    UseRecorder(0);
    float target = 95000;
    EXPECT_THROW(RealTimeMoveMotor(2, target), Abort);
    EXPECT_EQ(LastBox().text,
              "Motor position  95000 to move to is out of limits for motor Spec2 (must be between  20000 and  90000)");
    // A crystal-flip move may pass its limits.
    Instrument.MotorMovingFlags[2] = true;
    EXPECT_NO_THROW(RealTimeMoveMotor(2, target));
    // Stopping the motors ends the exemption from the limits, so the next move is checked again.
    RealTimeStopAllMotors();
    EXPECT_FALSE(Instrument.MotorMovingFlags[2]);
}

// A travel that is not symmetric and ends on a fraction: each command and
// reading takes both ends of its bound and refuses just past either, stating
// the bound with its ends joined as numbers are into a message.
TEST_F(DispatchTest, TargetsAndReadingsAreHeldToTheMotorsTravel) {
    Tables.MotLoLimit[3] = -9000.5f;
    Tables.MotHiLimit[3] = 10000.25f;
    // A move is held to the travel. A reading, and a redefinition of where
    // the motor is, to where it may read: the travel and the motor's reading
    // error past each end, its landing error of 0.005 % of its larger end,
    // 0.5000125 rounded up to two figures (0.51), the motor having no steps.
    const std::string travel = " (must be between -9000.5 and  10000.25)";
    // The ends are -9000.5 - 0.51 = -9001.01 and 10000.25 + 0.51 = 10000.76.
    const std::string reads = " (must be between -9001.01 and  10000.76)";
    // One row for each operation. The expected refusal is put together as lead, value, refusal and
    // bound, and read says which of the two bounds and which list of values apply.
    const struct Operation {
        const char* what;
        std::function<void(float)> call;
        std::string refusal;  // the refusal's text before the travel, after the value
        const char* lead;     // the refusal's text before the value
        bool read;
    } operations[] = {
        {"move", [](float v) { RealTimeMoveMotor(3, v); }, " to move to is out of limits for motor X",
         "Motor position ", false},
        {"set", [](float v) { RealTimeSetMotor(3, v); }, " to set is out of limits for motor X", "Motor position ",
         true},
        {"stage move",
         [](float v) {
             float w = 1;
             RealTimeMoveStageMotors(1, v, 0, 0, w);
         },
         " to move to is out of limits", "X motor position ", false},
        {"reading",
         [this](float v) {
             // The reading is the driver's to give, so this row makes a recorder of its own that
             // returns the value. The recorder repeats its last position when it is asked again.
             UseRecorder(3).positions = {v};
             RealTimeGetMotorPosition(3);
             EXPECT_EQ(Instrument.MotorPositions[3], v);
         },
         " is out of limits for motor X", "Motor position ", true},
    };
    using Value = std::pair<float, bool>;
    // Each end is tried exactly and then 0.02 beyond, a distance that a float still resolves at
    // this size.
    const std::vector<Value> sent = {{-9000.5f, true}, {10000.25f, true}, {-9000.52f, false}, {10000.27f, false}};
    // The same 0.02 past the travel is taken here, because a reading has the extra 0.51. Refusal
    // starts beyond that, 0.02 outside the wider bound.
    const std::vector<Value> read = {{-9000.5f, true},   {10000.25f, true},  {-9000.52f, true},
                                     {10000.27f, true},  {-9001.01f, true},  {10000.76f, true},
                                     {-9001.03f, false}, {10000.78f, false}};
    for (const Operation& o : operations)
        for (const auto& [v, taken] : o.read ? read : sent) {
            SCOPED_TRACE(std::string(o.what) + " " + Str(v));
            UseRecorder(3);
            op().boxes.clear();
            // A value that is accepted must raise no box either; the rest of the loop is for the
            // refused ones.
            if (taken) {
                EXPECT_NO_THROW(o.call(v));
                EXPECT_TRUE(op().boxes.empty());
                continue;
            }
            EXPECT_THROW(o.call(v), Abort);
            EXPECT_EQ(LastBox().text, o.lead + Str(v) + o.refusal + (o.read ? reads : travel));
        }
}

// A target that is not a number is refused naming the motor and the value,
// before the limits (a motor free of them would take it) and before any
// driver is asked to move.
TEST_F(DispatchTest, ATargetThatIsNotANumberIsRefusedNamingTheMotorAndMovesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The stage move appears twice, with the bad value first as Y and then as W, to show that the
    // message names the motor at fault and not merely the first one.
    struct Case {
        const char* title;
        std::function<void(float)> call;
        std::string message;  // before the value's text: "Motor position " or "Rowland circle "
        std::string after;    // after it
    };
    const Case cases[] = {
        {"RealTimeMoveMotor", [](float v) { RealTimeMoveMotor(2, v); }, "Motor position ",
         " to move to is not a number for motor Spec2"},
        {"RealTimeSetMotor", [](float v) { RealTimeSetMotor(1, v); }, "Motor position ",
         " to set is not a number for motor Spec1"},
        {"RealTimeMoveStageMotors", [](float v) { float w = 2; RealTimeMoveStageMotors(0, 100, v, 0, w); },
         "Motor position ", " to move to is not a number for motor Y"},
        {"RealTimeMoveStageMotors", [](float v) { RealTimeMoveStageMotors(0, 100, 200, 300, v); }, "Motor position ",
         " to move to is not a number for motor W"},
        {"RealTimeMoveRowland", [](float v) { RealTimeMoveRowland(2, v); }, "Rowland circle ",
         " to move to is not a number for spectrometer 2"},
    };
    // The message spells these values out as words, and both infinities keep their sign.
    const std::pair<float, const char*> values[] = {{nan, "NaN"}, {inf, "Infinity"}, {-inf, "-Infinity"}};
    // Two interface types, the simulated one and a vendor's, so that the check is seen to come
    // before the choice of driver.
    for (const std::int16_t type : {std::int16_t{0}, std::int16_t{8}}) {
        for (const Case& c : cases) {
            for (const auto& [value, text] : values) {
                SCOPED_TRACE(std::string(c.title) + " " + text + " on type " + std::to_string(type));
                RecordingDriver& driver = UseRecorder(type);
                Settings.EdaxStagePresent = false;
                // Free of their limits, as during a crystal flip.
                Instrument.MotorMovingFlags.fill(true);
                op().boxes.clear();
                EXPECT_THROW(c.call(value), Abort);
                ASSERT_FALSE(op().boxes.empty());
                // The first box has to be the refusal. What may follow it is not looked at.
                EXPECT_EQ(op().boxes.front().title, c.title);
                EXPECT_EQ(op().boxes.front().text, c.message + text + c.after);
                for (const std::string& call : driver.Names()) {
                    // rfind() from position 0 can match only at the very start, so npos means that
                    // the call does not begin with the word. "Move" covers single motors and the
                    // stage alike.
                    EXPECT_EQ(call.rfind("Move", 0), std::string::npos) << call;
                    EXPECT_EQ(call.rfind("SetMotor", 0), std::string::npos) << call;
                }
            }
        }
    }
    // The flags belong to the shared instrument state and would free later moves from their
    // limits.
    Instrument.MotorMovingFlags.fill(false);
}

TEST_F(DispatchTest, AMoveDuringAFastVelocityMoveFailsAndMovesNothing) {
    RecordingDriver& driver = UseRecorder(0);
    // Mode 1 with a speed of -1500 stands for a motor still running in velocity mode. The sign
    // only gives the direction, so a check of the speed has to take both signs.
    driver.operatingMode = 1;
    driver.velocity = -1500;
    float target = 30000;
    EXPECT_THROW(RealTimeMoveMotor(1, target), Abort);
    EXPECT_EQ(LastBox().text,
              "Cannot move motor  1 to a new position because it is still moving in velocity mode (Velocity=-1500)");
    for (const auto& call : driver.Names()) EXPECT_EQ(call.rfind("MoveMotor", 0), std::string::npos) << call;
}

TEST_F(DispatchTest, WTargetsAreWholeIndexPositions) {
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The result is then held to
    // 1 to 4, so 0.4, rounded to 0, becomes 1, and 5.2, rounded to 5, becomes 4.
    const std::pair<float, float> cases[] = {{2.5f, 2}, {3.5f, 4}, {0.4f, 1}, {5.2f, 4}};
    RecordingDriver& driver = UseRecorder(0);
    for (auto [asked, moved] : cases) {
        float w = asked;
        // The target is passed by reference and comes back as the position really asked for, so
        // the caller's variable matches what the driver was sent.
        RealTimeMoveMotor(6, w);
        EXPECT_EQ(w, moved) << asked;
        EXPECT_EQ(driver.Names().back(), "MoveMotor 6 " + StrNoBlank(static_cast<int>(moved))) << asked;
    }
    // Keeping W leaves it alone, its done flag included.
    Instrument.MotorDoneFlags[6] = true;
    float w = 5.2f;
    // The leading 1 keeps W where it is. Its target is then not even rounded, so 5.2 comes back
    // unchanged, while X is under way with its done flag cleared.
    RealTimeMoveStageMotors(1, 0, 0, 0, w);
    EXPECT_EQ(w, 5.2f);
    EXPECT_TRUE(Instrument.MotorDoneFlags[6]);
    EXPECT_FALSE(Instrument.MotorDoneFlags[3]);
}

TEST_F(DispatchTest, VendorReadingsOutsideTheLimitsAreReadAgainThenRefused) {
    RecordingDriver& driver = UseRecorder(3);
    // Two bad readings and then a good one: the operation succeeds if any of its three reads is
    // within bounds.
    driver.positions = {99999, 99999, 50000};
    const auto start = clock().Milliseconds();
    RealTimeGetMotorPosition(1);
    EXPECT_EQ(Instrument.MotorPositions[1], 50000);
    EXPECT_GE(clock().Milliseconds() - start, 600);  // 0.2 + 0.4 s between the reads

    // A single position is repeated for each read, so all three are bad. The bound in the message
    // is the travel of 20000 to 90000 widened by the reading error, 0.005 % of 90000 = 4.5.
    driver.positions = {99999};
    Instrument.MotorPositions[1] = 40000;
    EXPECT_THROW(RealTimeGetMotorPosition(1), Abort);
    EXPECT_EQ(LastBox().text,
              "Motor position  99999 is out of limits for motor Spec1 (must be between  19995.5 and  90004.5)");
    EXPECT_EQ(Instrument.MotorPositions[1], 40000);  // the last good reading stands

    // The SX-50 link is nudged before its second and third re-read.
    RecordingDriver& sx50 = UseRecorder(6);
    sx50.positions = {99999};
    EXPECT_THROW(RealTimeGetMotorPosition(2), Abort);
    std::vector<std::string> commands;
    for (const auto& name : sx50.Names())
        if (name.rfind("StringWriteRead", 0) == 0) commands.push_back(name);
    // Two commands for three reads: the first repeat is made without a nudge.
    EXPECT_EQ(commands, (std::vector<std::string>{"StringWriteRead mov stag", "StringWriteRead rmov 2 0"}));

    // The simulated instrument stores what it reads.
    RecordingDriver& demo = UseRecorder(0);
    // Type 0 has no bounds on its readings, so the same 99999 that a vendor type refuses is stored
    // at once.
    demo.positions = {99999};
    RealTimeGetMotorPosition(1);
    EXPECT_EQ(Instrument.MotorPositions[1], 99999);
}

TEST_F(DispatchTest, TheAutomationNoticeIsSentAtMostOnceInAThirdOfADayAndItsFailureKeepsTheRead) {
    RecordingDriver& driver = UseRecorder(0);
    driver.positions = {30000};
    EMail.EMailNotificationFlag = true;
    Flags.AutomateInProgress = true;  // no mail server set: every send fails
    RealTimeGetMotorPosition(1);
    EXPECT_EQ(Instrument.MotorPositions[1], 30000);
    // The timed box reports the failed send. It closes by itself, so an unattended run goes on and
    // the position is still stored.
    EXPECT_EQ(op().timedBoxes.size(), 1u);
    RealTimeGetMotorPosition(1);
    RealTimeGetStageMotorPositions();
    // The failed attempt counts as sent, and single motors and the stage share one timer.
    // Otherwise each read would raise another box.
    EXPECT_EQ(op().timedBoxes.size(), 1u);
    // 0.334 of a day is 28857.6 s, just over the third of 28800 s.
    clock().AdvanceSeconds(0.334 * 86400);
    RealTimeGetStageMotorPositions();
    EXPECT_EQ(op().timedBoxes.size(), 2u);
}

// The setting covers the stage motors only: motor 3 changes in memory, while motor 1, a
// spectrometer, is still redefined through the driver.
TEST_F(DispatchTest, ReadOnlyStagePositionsAreRedefinedInMemoryOnly) {
    RecordingDriver& driver = UseRecorder(0);
    Settings.ReadOnlyStagePositions = true;
    RealTimeSetMotor(3, 1234);
    EXPECT_EQ(Instrument.MotorPositions[3], 1234);
    EXPECT_TRUE(driver.calls.empty());
    RealTimeSetMotor(1, 30000);
    EXPECT_EQ(driver.Names(), std::vector<std::string>{"SetMotor 1 30000"});
}

TEST_F(DispatchTest, StageMovesWithoutAStageDriverAreRefusedAtStartUp) {
    Settings.MoveAllStageMotorsHardwarePresent = true;
    Files.ProgramIniFile = folder() + "TARVELIN.INI";
    // These types cannot move the stage motors together. The check ends the program at the start,
    // so the mismatch does not first show up in the middle of a run. Both settings are named so
    // that the operator knows which lines of the INI file disagree.
    for (std::int16_t type : {1, 3, 8}) {
        Settings.InterfaceType = type;
        EXPECT_THROW(RealTimeCheckInterfaceSettings(), EndProgram) << type;
        EXPECT_NE(LastBox().text.find("MoveAllStageMotorsHardwarePresent"), std::string::npos);
        EXPECT_NE(LastBox().text.find("InterfaceType"), std::string::npos);
    }
    Settings.EdaxStagePresent = true;
    // With the separate stage present, type 8 is accepted although it was refused above.
    for (std::int16_t type : {0, 7, 8}) {
        Settings.InterfaceType = type;
        EXPECT_NO_THROW(RealTimeCheckInterfaceSettings()) << type;
    }
}

TEST_F(DispatchTest, TypesWithoutADriverSayItIsNotBuiltYet) {
    Settings.InterfaceType = 2;
    float target = 30000;
    // The failed move tries to blank the beam, which needs the same driver and fails too. Its box
    // therefore comes before that of the move, and the error must still reach the caller as Abort.
    EXPECT_THROW(RealTimeMoveMotor(1, target), Abort);
    // The blanking itself is refused first, then the move.
    EXPECT_EQ(op().boxes.front().text, "The Jeol 8900 (Socket) interface is not built yet in this version of Tarvelin");
    EXPECT_EQ(LastBox().title, "JeolMoveMotor");
    EXPECT_FALSE(Flags.BusyFlag);
}

// A move from one position to another, with the backlash flag before the check and the one
// expected after it.
struct BacklashCase {
    float from, to, tolerance;
    bool before, after;
};

TEST_F(DispatchTest, BacklashCheckFollowsTheApproachDirection) {
    // Factor +100 over 0..10000: a backlash distance of 100, approached downwards.
    Tables.MotLoLimit[1] = 0;
    Tables.MotHiLimit[1] = 10000;
    // Where the check is to change the flag, it starts at the opposite value, so a check that did
    // nothing would fail. In the last row the move of 0.001 is within the tolerance of 0.002 and
    // counts as no move.
    const BacklashCase cases[] = {
        {5000, 4800, 0.002f, false, true},    // downwards, 200 > 100
        {4800, 5000, 0.002f, true, false},    // upwards
        {5000, 4900.1f, 0.002f, false, true}, // 99.9 is close enough to 100
        {5000, 4901, 0.002f, false, false},   // 99 is not
        {5000, 5000.001f, 0.002f, true, true},// the same position leaves the flag
    };
    for (const auto& c : cases) {
        Instrument.MotorPositions[1] = c.from;
        Instrument.MotorBacklashDoneFlags[1] = c.before;
        Tables.MotorTolerances[1] = c.tolerance;
        RealTimeCheckBacklash(1, c.to);
        EXPECT_EQ(Instrument.MotorBacklashDoneFlags[1], c.after) << c.from << " -> " << c.to;
    }
    // A factor of 0 is no backlash: nothing divides by it.
    Instrument.MotorBacklashDoneFlags[6] = true;
    RealTimeCheckBacklash(6, 3);
    // The flag was set beforehand, so this shows that it is cleared and not just left alone.
    EXPECT_FALSE(Instrument.MotorBacklashDoneFlags[6]);
    EXPECT_TRUE(op().boxes.empty());
}

// For type 6 the name depends on the interface board as well. A board type without a name gives an
// empty text and not an error.
TEST_F(DispatchTest, DisplayNamesOfTheInterfaceTypes) {
    EXPECT_EQ(RealTimeInterfaceName(0), "Demonstration (Internal)");
    Settings.SX50InterfaceBoardType = 2;
    EXPECT_EQ(RealTimeInterfaceName(6), "Omvelt SX-50/51 (DCI DLL)");
    Settings.SX50InterfaceBoardType = 3;
    EXPECT_EQ(RealTimeInterfaceName(6), "");
    EXPECT_EQ(RealTimeInterfaceName(8), "Elionix (ELIWDS DLL)");
}

}  // namespace
}  // namespace tarvelin::test
