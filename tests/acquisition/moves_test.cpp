// Motor, crystal and stage moves through the position-and-count tick, on the
// simulated instrument (noise off) and on the recording driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/crystal_positions.h"
#include "acquisition/moves.h"
#include "acquisition/position_count_tick.h"
#include "acquisition_fixture.h"
#include "instrument/driver.h"
#include "instrument/instrument_fixture.h"
#include "instrument/process_flags.h"

namespace tarvelin {
namespace {

// Follows motor, crystal and stage moves from request to stop. The usual path is MoveLoadCurrent
// for the present state, MoveLoadMotor, MoveLoadCrystal or MoveLoadStage for the targets,
// MoveStartMove, and then ticks until Flags.MoveInProgress falls. The state is held in globals
// (Motion, Instrument, Flags, MotionForms), so SetUp resets what a move leaves behind. Results are
// read from those globals, from the operator's message boxes, or from the commands logged by a
// recording driver that stands in for interface type 0.
class MovesTest : public test::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Motion = {};
        MotionForms = {};
        Flags.RealTimeMode = true;
        for (int m = 1; m <= 2; ++m) Instrument.MotorPositions[m] = 50000;
        // Index 2 belongs to spectrometer 1: the scaler tables are offset by one from the motor
        // numbers, so spectrometer 2 is index 3.
        Tables.ScalerFlipPositions[2] = 60000;
    }
    void TearDown() override {
        // Puts the original driver back only if a recorder replaced it, since the driver table
        // outlives this fixture.
        if (recorderInstalled_) SetInterfaceDriver(0, std::move(savedDriver_));
        AcquisitionTest::TearDown();
    }

    // A fresh recording driver as the driver of interface type 0.
    test::RecordingDriver& UseRecorder() {
        auto driver = std::make_unique<test::RecordingDriver>();
        // The reference is taken before ownership moves to the driver table. The object itself
        // stays where it is, so the reference remains good as long as this recorder is installed.
        test::RecordingDriver& ref = *driver;
        auto previous = SetInterfaceDriver(0, std::move(driver));
        // Only the first call receives the original driver. On later calls `previous` is the last
        // recorder, which is destroyed on return, so references from earlier calls dangle and a
        // test must use the newest one.
        if (!recorderInstalled_) savedDriver_ = std::move(previous);
        recorderInstalled_ = true;
        Settings.InterfaceType = 0;
        return ref;
    }

    // Ticks as the acquisition window's timer would, the clock moving by the
    // tick interval, until the move is over (at most `limit` ticks).
    int RunMove(int limit = 2000) {
        int ticks = 0;
        // The limit keeps a move that never ends from hanging the test. Reaching it leaves
        // MoveInProgress set, which is why callers check that flag after RunMove. With no move in
        // progress the loop does nothing and returns 0.
        while (Flags.MoveInProgress && ticks < limit) {
            CountActivityTick();
            AcquirePositionCountTick();
            clock().AdvanceSeconds(Settings.RealTimeInterval);
            ++ticks;
        }
        return ticks;
    }

    // Axes are stored from index 1, X first, and those not given are 0.
    static StageArray Stage(float x, float y, float z = 0, float w = 0) {
        StageArray a;
        a[1] = x;
        a[2] = y;
        a[3] = z;
        a[4] = w;
        return a;
    }

    // Matches only at the start of the call text. "MoveMotor" counts the commands to every motor,
    // and "MoveMotor 1 " needs its closing blank so as not to count a motor 10 too.
    static int Count(const test::RecordingDriver& d, const std::string& prefix) {
        return static_cast<int>(std::count_if(d.calls.begin(), d.calls.end(),
                                              [&](const auto& c) { return c.what.rfind(prefix, 0) == 0; }));
    }

private:
    // Owns the original driver from the first UseRecorder call until TearDown hands it back.
    std::unique_ptr<InstrumentDriver> savedDriver_;
    bool recorderInstalled_ = false;
};

TEST_F(MovesTest, CrystalFlipsFollowTheFlipType) {
    // Spectrometer 1 carries PET at 50000 (or 70000); the flip position is 60000.
    struct Case {
        const char* what;
        std::int16_t flipType;
        float start;
        const char* crystal;
        std::vector<std::string> journal;  // simulator targets and crystal changes, in order
    };
    // Types 3 and 4 depend on the side of the flip position. From 50000, below 60000, type 3 goes
    // up to 60000 before the flip; from 70000 it flips where it is. Type 4 mirrors this. The first
    // row asks for the mounted crystal, so only the target appears.
    const Case cases[] = {
        {"same crystal skips the four crystal steps", 1, 50000, "PET", {"target 55000"}},
        {"type 1 flips in place", 1, 50000, "LIF", {"crystal LIF", "target 55000"}},
        {"type 2 goes to the flip position", 2, 50000, "LIF", {"target 60000", "crystal LIF", "target 55000"}},
        {"type 3 below moves up first", 3, 50000, "LIF", {"target 60000", "crystal LIF", "target 55000"}},
        {"type 3 above flips in place", 3, 70000, "LIF", {"crystal LIF", "target 55000"}},
        {"type 4 above moves down first", 4, 70000, "LIF", {"target 60000", "crystal LIF", "target 55000"}},
        {"type 4 below flips in place", 4, 50000, "LIF", {"crystal LIF", "target 55000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tables.ScalerCrystalFlipFlags[2] = c.flipType;
        Instrument.MotorPositions[1] = c.start;
        Spectrometers.CurrentCrystals[1] = "PET";
        UseSimulator();
        MoveLoadCurrent();
        MoveLoadMotor(1, 55000);
        MoveLoadCrystal(1, c.crystal);
        MoveStartMove(true);
        AcquirePositionCountTick();
        // With no crystal to change, the state machine must run through the crystal steps within
        // one tick and already be waiting for the motor.
        if (std::string(c.crystal) == "PET") {
            EXPECT_EQ(Motion.Requests[1].MoveState, MoveStep::WaitMoveMotor) << "moved in the first tick";
        }
        std::vector<std::string> journal;
        float target = Demo.DemoTargetPositions[1];
        std::string crystal = Spectrometers.CurrentCrystals[1];
        // The first tick has already run, so a target it set is entered here. Without this the PET
        // row would lose its only entry.
        if (target != c.start) journal.push_back("target " + std::to_string(static_cast<int>(target)));
        for (int tick = 0; Flags.MoveInProgress && tick < 2000; ++tick) {
            AcquirePositionCountTick();
            clock().AdvanceSeconds(Settings.RealTimeInterval);
            // Once the crystal is in, the move to the target is limit-tested.
            if (Motion.Requests[1].MoveState >= MoveStep::MoveMotor) {
                EXPECT_FALSE(Instrument.MotorMovingFlags[1]);
            }
            // The crystal is compared before the target, so a tick that changed both is entered
            // with the crystal first, as the expected journals have it.
            if (Spectrometers.CurrentCrystals[1] != crystal) {
                crystal = Spectrometers.CurrentCrystals[1];
                journal.push_back("crystal " + crystal);
            }
            if (Demo.DemoTargetPositions[1] != target) {
                target = Demo.DemoTargetPositions[1];
                journal.push_back("target " + std::to_string(static_cast<int>(target)));
            }
        }
        EXPECT_EQ(journal, c.journal);
        EXPECT_FALSE(Flags.MoveInProgress);
        EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 55000);
        EXPECT_FALSE(Instrument.MotorMovingFlags[1]);
        // The streamed text is evaluated only when the check fails, so back() is not called on an
        // empty list.
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.back().text;
    }
}

TEST_F(MovesTest, RefusedMovesMoveNothing) {
    test::RecordingDriver& d = UseRecorder();
    d.positions = {50000};
    struct Case {
        const char* what;
        std::function<void()> request;
        const char* title;
        const char* text;
    };
    // Each row first loads a valid move of motor 1 and then something that must be refused. No
    // MoveMotor at all may follow, which holds only if every request is checked before the first
    // motor starts.
    const Case cases[] = {
        {"a crystal change where crystals cannot flip",
         [] {
             Tables.ScalerCrystalFlipFlags[3] = 0;
             MoveLoadMotor(1, 55000);
             MoveLoadCrystal(2, "LIF");
         },
         "MoveStartMove",
         "Crystal flipping is not available on spectrometer 2. Please flip the crystal manually, update the current "
         "crystal positions and try again."},
        {"a target past a limit",
         [] {
             MoveLoadMotor(1, 55000);
             MoveLoadMotor(4, 12000);
         },
         "MoveStartMove", "Target position 12000 of Y (motor 4) is outside its limits (must be between -10000 and 10000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.calls.clear();
        MoveLoadCurrent();
        c.request();
        EXPECT_THROW(MoveStartMove(false), Abort);
        EXPECT_EQ(LastBox().title, c.title);
        EXPECT_EQ(LastBox().text, c.text);
        EXPECT_FALSE(Flags.MoveInProgress);
        EXPECT_EQ(Count(d, "MoveMotor"), 0);
        // A refused move must leave the beam alone too, so the checks have to come before any
        // Faraday command.
        EXPECT_EQ(Count(d, "Faraday"), 0);
    }
    // A crystal the spectrometer does not have is refused when it is loaded, before any start.
    EXPECT_THROW(MoveLoadCrystal(1, "TAP"), Abort);
    EXPECT_EQ(LastBox().text, "Crystal TAP is not available on spectrometer 1");
}

TEST_F(MovesTest, AllStageAxesHardwareMovesTheStageInOneCommand) {
    test::RecordingDriver& d = UseRecorder();
    Settings.MoveAllStageMotorsHardwarePresent = true;
    MoveLoadCurrent();
    MoveLoadStage(Stage(0, 0));
    MoveLoadMotor(4, -2500);  // only Y really changes
    // Leaves the beam as it is, so the move runs without Faraday commands.
    Motion.MoveKeepFaradayFlag = true;
    MoveStartMove(true);
    RunMove();
    EXPECT_FALSE(Flags.MoveInProgress);
    // One combined command must replace the single-axis ones, even though X has no distance to go.
    EXPECT_EQ(Count(d, "MoveStageMotors"), 1);
    EXPECT_EQ(Count(d, "MoveMotor 3"), 0);
    EXPECT_EQ(Count(d, "MoveMotor 4"), 0);
}

TEST_F(MovesTest, BacklashFollowsTheFlagsButNeverDuringAutomationOrOnW) {
    Settings.NumberOfStageMotors = 4;
    Settings.ZMotor = 5;
    Settings.WMotor = 6;
    for (int m = 5; m <= 6; ++m) {
        Tables.MotorLabels[m] = m == 5 ? "Z" : "W";
        Tables.MotLoLimit[m] = m == 5 ? -10000 : 0;
        Tables.MotHiLimit[m] = m == 5 ? 10000 : 6;
        // W gets a backlash like Z, so its single command in the last row is not simply the result
        // of a zero backlash.
        Tables.MotorBacklash[m] = -100;
        Tables.MotorTolerances[m] = 0.002f;
    }
    Settings.RotationMotorIndexNumber = 4;
    struct Case {
        const char* what;
        std::int16_t motor;
        float target;
        bool specFlag, stageFlag, automate;
        int moves;  // MoveMotor commands to the motor: 1 plain, 3 with the backlash jog
    };
    // Exactly one of the two backlash flags is on in each row, so a move that consulted the wrong
    // one would give the wrong count. Automation suppresses the stage jog although the stage flag
    // is on.
    const Case cases[] = {
        {"spectrometer with its flag", 1, 55000, true, false, false, 3},
        {"spectrometer without", 1, 55000, false, true, false, 1},
        {"stage axis with its flag", 3, -5000, false, true, false, 3},
        {"stage axis without", 3, -5000, true, false, false, 1},
        {"stage axis during automation", 3, -5000, false, true, true, 1},
        {"the W axis", 6, 3, false, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder for each row starts the count of commands afresh.
        test::RecordingDriver& d = UseRecorder();
        // The start must suit the motor: 50000 for a spectrometer, 0 for a stage axis, which also
        // lies within W's travel of 0 to 6.
        d.positions = {c.motor <= 2 ? 50000.0f : 0.0f};
        // Cleared so that no row starts with a motor's backlash marked as done by the row before.
        Instrument.MotorBacklashDoneFlags.fill(false);
        Settings.SpecBacklashFlag = c.specFlag;
        Settings.StageBacklashFlag = c.stageFlag;
        Flags.AutomateInProgress = c.automate;
        MoveLoadCurrent();
        MoveLoadMotor(c.motor, c.target);
        Motion.MoveKeepFaradayFlag = true;
        MoveStartMove(true);
        RunMove();
        EXPECT_FALSE(Flags.MoveInProgress);
        EXPECT_EQ(Count(d, "MoveMotor " + std::to_string(c.motor) + " "), c.moves);
        Flags.AutomateInProgress = false;
    }
}

TEST_F(MovesTest, AStageMoveBracketsTheBeamUnlessKeptAsItIs) {
    Settings.DefaultBlankBeamFlag = false;
    struct Case {
        bool keep;
        std::vector<std::string> faraday;
    };
    const Case cases[] = {{false, {"Faraday 1", "Faraday 2"}}, {true, {}}};
    for (const Case& c : cases) {
        test::RecordingDriver& d = UseRecorder();
        // Drops the boxes of the row before, so that the last box read below belongs to this move.
        op().boxes.clear();
        MoveLoadCurrent();
        MoveLoadStage(Stage(100, 200));
        Motion.MoveKeepFaradayFlag = c.keep;
        MoveStartMove(false);
        RunMove();
        std::vector<std::string> faraday;
        // Keeps the Faraday calls in the order made, because inserting after removing would be a
        // different outcome with the same counts.
        for (const auto& call : d.calls)
            if (call.what.rfind("Faraday", 0) == 0) faraday.push_back(call.what);
        EXPECT_EQ(faraday, c.faraday) << "keep " << c.keep;
        // The flag serves a single move, so a caller that wants the beam left alone must set it
        // again before each start.
        EXPECT_FALSE(Motion.MoveKeepFaradayFlag) << "a stop clears it";
        if (!c.keep) {
            ASSERT_FALSE(op().boxes.empty());
            // The operator is asked before the beam comes back on.
            EXPECT_EQ(LastBox().text, "Click OK or hit <enter> when ready to unblank beam");
            EXPECT_EQ(MotionForms.MoveCommandBeamOnOffCaption, "Blank Beam") << "the beam is on again";
        }
    }
}

TEST_F(MovesTest, ReturnToPeakTakesTheFirstEnabledChannelAndRecordsTheTuning) {
    test::RecordingDriver& d = UseRecorder();
    d.positions = {50000};
    SampleRecord s;
    const int a = AddChannel(s, "Fe", 1, 1, "LIF");
    const int b = AddChannel(s, "Mn", 1, 2, "LIF");
    const int c = AddChannel(s, "Cr", 1, 3, "PET");
    // Motor 0 puts this channel on no spectrometer, so it must not be taken for either of them.
    AddChannel(s, "Si", 0, 0, "TAP");
    s.OnPeak[a] = 48000;
    s.OnPeak[b] = 52000;
    s.OnPeak[c] = 61000;
    // With orders 1 and 2 disabled, order 3 is the first enabled one, which gives the target 61000
    // and the crystal PET.
    s.DisableAcqFlag[a] = s.DisableAcqFlag[b] = 1;

    RunOptions.ReturnToOnPeakFlag = true;
    MoveReturntoPeak(s);
    EXPECT_TRUE(Flags.MoveInProgress);
    EXPECT_TRUE(Motion.MoveModalFlag);
    EXPECT_TRUE(Motion.Requests[1].MoveRequested);
    EXPECT_FLOAT_EQ(Motion.Requests[1].MoveTargetPosition, 61000);
    EXPECT_EQ(Motion.Requests[1].MoveTargetCrystal, "PET");
    EXPECT_FALSE(Motion.Requests[2].MoveRequested) << "spectrometer 2 has no channel";
    // The tuning recorded is that of order 1, disabled or not.
    EXPECT_NE(ReadFile("TARVELIN.ELM").find("2,\"Fe\",\"ka\",\"LIF\"\n"), std::string::npos);
    // Finishes the move, so that the second call starts from rest and a MoveInProgress flag seen
    // then would be its own.
    RunMove();

    RunOptions.ReturnToOnPeakFlag = false;
    // Limits the counts below to the second call.
    d.calls.clear();
    MoveReturntoPeak(s);
    EXPECT_FALSE(Flags.MoveInProgress) << "nothing moves";
    EXPECT_EQ(Count(d, "MoveMotor"), 0);
    const std::string elm = ReadFile("TARVELIN.ELM");
    // The leading number is the motor number plus one: 2 stands for spectrometer 1 and 3 for
    // spectrometer 2.
    EXPECT_NE(elm.find("2,\"Cr\",\"ka\",\"PET\"\n"), std::string::npos) << "the last order acquired";
    // Spectrometer 2 records nothing; the move's stop recorded its crystal.
    EXPECT_NE(elm.find("3,\"  \",\"  \",\"PET\"\n"), std::string::npos) << elm;
    EXPECT_EQ(Count(d, "UpdateRemoteDisplay 2"), 1);
}

TEST_F(MovesTest, ATickArrivingInsideABacklashWaitIsSkipped) {
    UseSimulator();
    // The flag and the cleared done marks make the move include a backlash jog, whose wait is what
    // pumps the events.
    Settings.SpecBacklashFlag = true;
    Instrument.MotorBacklashDoneFlags.fill(false);
    MoveLoadCurrent();
    MoveLoadMotor(1, 55000);
    MoveStartMove(true);
    int nested = 0;
    // Runs inside that wait and calls the tick again from there, as a timer event could. The tick
    // must return without touching the move or the positions.
    onPump = [&] {
        // A tick that ran now would find every motor done and stop the move
        // in the middle of the backlash jog, or re-read the positions.
        const auto positions = Instrument.MotorPositions;
        AcquirePositionCountTick();
        EXPECT_TRUE(Flags.MoveInProgress);
        EXPECT_EQ(Instrument.MotorPositions[1], positions[1]);
        ++nested;
    };
    RunMove();
    // The handler refers to the local `nested`, so it is removed before that goes out of scope.
    onPump = nullptr;
    // Without at least one nested tick the checks in the handler would never have run.
    EXPECT_GT(nested, 0) << "the backlash wait pumped no events";
    EXPECT_FALSE(Flags.MoveInProgress);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 55000);
}

TEST_F(MovesTest, AMotorThatNeverFinishesFailsAfterFiveMinutes) {
    test::RecordingDriver& d = UseRecorder();
    d.positions = {50000};
    // The motor never reports that it is done, so the move stays in its wait state.
    d.motorDone = false;
    MoveLoadCurrent();
    MoveLoadMotor(2, 55000);
    MoveStartMove(true);
    AcquirePositionCountTick();
    AcquirePositionCountTick();
    EXPECT_TRUE(Flags.MoveInProgress);
    // One second past the limit of 300 seconds. The fixture's clock is moved, so the test does not
    // wait.
    clock().AdvanceSeconds(301);
    AcquirePositionCountTick();
    EXPECT_FALSE(Flags.MoveInProgress);
    ASSERT_FALSE(op().boxes.empty());
    // Looks at the first box, which must state the cause whatever the stop that follows may add.
    EXPECT_EQ(op().boxes.front().title, "MoveDoMotorCrystal");
    EXPECT_EQ(op().boxes.front().text,
              "The move of Spec2 (motor 2) is not done after 5 minutes (Wait Move Motor); the move was stopped");
    EXPECT_GE(Count(d, "StopAllMotors"), 1);
}

TEST_F(MovesTest, ParkingWhileTheTickIsHeldBackEndsAfterTheTimeOut) {
    UseRecorder().positions = {50000};
    Tables.MotorParkPositions[1] = 30000;
    Tables.MotorParkPositions[2] = 30000;
    // While the tick is held back, no tick can advance or end the move, so the parking loop needs
    // a time-out of its own.
    Flags.BusyFlag = true;  // a command holds the tick back
    // At 10000 ms a pump, the five minutes pass in about 30 pumps.
    pumpStepMs = 10000;
    EXPECT_THROW(MoveParkMotors(ParkMode::Spectrometers), Abort);
    EXPECT_EQ(op().boxes.front().title, "MoveParkMotors");
    EXPECT_EQ(op().boxes.front().text, "Parking the motors is not done after 5 minutes");
    // Giving up must also end the move, or later moves would find one still in progress.
    EXPECT_FALSE(Flags.MoveInProgress);
}

TEST_F(MovesTest, RelativeMovesAreLimitTested) {
    test::RecordingDriver& d = UseRecorder();
    d.positions = {9000};
    // The limit applies to the sum of reading and increment: 9000 + 1500 = 10500 is past 10000,
    // while 9000 + 500 = 9500 below is allowed.
    EXPECT_THROW(MoveMotorIncrement(false, 3, 1500), Abort);
    EXPECT_EQ(LastBox().title, "MoveMotorIncrement");
    EXPECT_EQ(LastBox().text, "Cannot move X (motor 3) to 10500: outside its limits (must be between -10000 and 10000)");
    EXPECT_EQ(Count(d, "MoveMotor"), 0);
    MoveMotorIncrement(true, 3, 500);
    EXPECT_EQ(Count(d, "MoveMotor 3 9500"), 1);
    // No tick has run since the call, so the motor must already be settled when it returns.
    EXPECT_FALSE(Instrument.MotorMovingFlags[3]);
}

// A travel that is not symmetric and ends on a fraction: a move to either end
// is made, one just past it is refused stating the motor's travel.
TEST_F(MovesTest, MovesAreHeldToTheMotorsTravel) {
    test::RecordingDriver& d = UseRecorder();
    Tables.MotLoLimit[3] = -9000.5f;
    Tables.MotHiLimit[3] = 10000.25f;
    const std::string travel = " (must be between -9000.5 and 10000.25)";
    const auto start = [](float target) {
        MoveLoadCurrent();
        MoveLoadMotor(3, target);
        MoveStartMove(false);
    };
    // The reading the increment is added to lies off a whole position.
    const auto increment = [&](float by) {
        // Set before each call, because the increment is added to the reading: 0.25 + 10000 =
        // 10000.25 lands exactly on the upper limit, and 0.25 - 9000.75 = -9000.5 on the lower
        // one.
        d.positions = {0.25f};
        MoveMotorIncrement(false, 3, by);
    };
    // Each end is tried by an absolute and by a relative move, on the limit and 0.02 past it. The
    // refusal must show the fractions, since a rounded limit would not explain why 10000.27 is
    // refused.
    const struct Case {
        std::function<void(float)> move;
        float value;
        std::string refusal;  // empty: the move is made
    } cases[] = {
        {start, 10000.25f, ""},
        {start, -9000.5f, ""},
        {start, 10000.27f, "Target position 10000.27 of X (motor 3) is outside its limits" + travel},
        {start, -9000.52f, "Target position -9000.52 of X (motor 3) is outside its limits" + travel},
        {increment, 10000.0f, ""},
        {increment, -9000.75f, ""},
        {increment, 10000.02f, "Cannot move X (motor 3) to 10000.27: outside its limits" + travel},
        {increment, -9000.77f, "Cannot move X (motor 3) to -9000.52: outside its limits" + travel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        d.calls.clear();
        op().boxes.clear();
        if (c.refusal.empty()) {
            EXPECT_NO_THROW(c.move(c.value));
            RunMove();
            EXPECT_TRUE(op().boxes.empty());
            // Exactly one command: an accepted move is sent once.
            EXPECT_EQ(Count(d, "MoveMotor 3 "), 1);
        } else {
            EXPECT_THROW(c.move(c.value), Abort);
            EXPECT_EQ(LastBox().text, c.refusal);
            EXPECT_EQ(Count(d, "MoveMotor"), 0);
        }
        EXPECT_FALSE(Flags.MoveInProgress);
    }
}

TEST_F(MovesTest, StoppingKeepsTheBusyFlagWhileAnotherActivityRuns) {
    UseRecorder();
    for (bool peak : {true, false}) {
        Flags.PeakInProgress = peak;
        MoveLoadCurrent();
        // No target was loaded, so the move has nothing to drive but still passes through its
        // start and its stop.
        MoveStartMove(true);
        EXPECT_TRUE(RealtimeProcessFlagsGet(2, 1));
        RunMove();
        EXPECT_FALSE(Flags.MoveInProgress);
        // Flag 2 marks the instrument as busy for every activity. The stop may lower it only when
        // no peaking is running, so it ends up equal to `peak`.
        EXPECT_EQ(RealtimeProcessFlagsGet(2, 1), peak);
    }
    Flags.PeakInProgress = false;
}

TEST_F(MovesTest, AMoveOnTheSimulatorCompletesThroughTheTickAndIsRemembered) {
    UseSimulator();
    Instrument.MotorPositions[3] = 0;
    MoveLoadCurrent();
    MoveLoadMotor(1, 45000);
    MoveLoadCrystal(1, "LIF");
    MoveLoadStage(Stage(1000, -2000));
    Motion.MoveKeepFaradayFlag = true;
    MoveStartMove(false);
    // Checked before the first tick: the buttons must be off as soon as the move starts.
    EXPECT_FALSE(MotionForms.CommandGo) << "motion buttons are off while moving";
    const int ticks = RunMove();
    EXPECT_FALSE(Flags.MoveInProgress);
    EXPECT_GT(ticks, 3);
    EXPECT_TRUE(MotionForms.CommandGo);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 45000);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[3], 1000);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[4], -2000);
    EXPECT_EQ(Spectrometers.CurrentCrystals[1], "LIF");
    // The file holds eight motor positions followed by the two crystals. Spectrometer 2 was not
    // moved and keeps 50000 and PET.
    EXPECT_EQ(ReadFile("TARVELIN.COR"), "45000\n50000\n1000\n-2000\n0\n0\n0\n0\n\"LIF\"\n\"PET\"\n");
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.back().text;

    // Restarted: the positions come back from the file.
    Instrument = {};
    // Emptied along with the positions, so that the values checked below can have come only from
    // the file.
    Spectrometers.CurrentCrystals[1] = "";
    RecalbLoadCrystalMotorPositions();
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 45000);
    EXPECT_EQ(Spectrometers.CurrentCrystals[1], "LIF");
}

TEST_F(MovesTest, ButtonsFollowTheActivityAndTheConfiguration) {
    Settings.StageBitMapCount = 0;
    MoveSetEnables();
    EXPECT_TRUE(MotionForms.CommandGo);
    EXPECT_FALSE(MotionForms.CommandStage) << "no stage bit maps";
    // A busy process turns off the motion buttons of all three windows, whatever the configuration
    // allows.
    Motion.ProcessBusyFlag = true;
    MoveSetEnables();
    EXPECT_FALSE(MotionForms.CommandGo);
    EXPECT_FALSE(MotionForms.PositionCommandGo);
    EXPECT_FALSE(MotionForms.StageMapCommandBeamOnOff);
    Motion.ProcessBusyFlag = false;
    // Without stage motors the stage controls go off, and so does the beam button, as the Faraday
    // cup is on the stage here. Spectrometer jogging does not depend on the stage and stays on.
    Settings.NumberOfStageMotors = 0;
    Settings.FaradayStagePresent = true;
    MoveSetEnables();
    EXPECT_FALSE(MotionForms.SpinX);
    EXPECT_FALSE(MotionForms.CommandPositions);
    EXPECT_FALSE(MotionForms.MoveCommandBeamOnOff);
    EXPECT_TRUE(MotionForms.CommandJogSpectrometers);

    Settings.FaradayStagePresent = false;
    Settings.FaradayCupPresent = true;
    // The caption names what a click will do, not the present state: with the beam on it offers to
    // insert the cup.
    Instrument.BeamOn = true;
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
    EXPECT_EQ(MotionForms.StageMapCommandBeamOnOffCaption, "Insert Faraday");
    Instrument.BeamOn = false;
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
    EXPECT_EQ(MotionForms.StageMapCommandBeamOnOffCaption, "Remove Faraday");

    // Passed by reference and updated: when the stage differs, the new position is stored in
    // `old`, so the next comparison is made against it. With two axes configured, the 9s for axes
    // 3 and 4 are ignored.
    StageArray old = Stage(1, 2);
    Settings.NumberOfStageMotors = 2;
    EXPECT_FALSE(MoveIsStageDifferent(old, Stage(1, 2, 9, 9))) << "only the configured axes count";
    EXPECT_TRUE(MoveIsStageDifferent(old, Stage(1, 3)));
    EXPECT_FLOAT_EQ(old[2], 3);
}

}  // namespace
}  // namespace tarvelin
