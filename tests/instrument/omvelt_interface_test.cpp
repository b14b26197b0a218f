// The Omvelt interface against scriptable boards: start-up and close, the
// motion controller's motors, crystals, beam output and counting.

#include <gtest/gtest.h>

#include "base/log.h"
#include "instrument/driver.h"
#include "instrument/realtime_beam.h"
#include "omvelt_fixture.h"

namespace tarvelin::test {
namespace {

using OmveltStartTest = OmveltTest;

// Packs one number into each byte, lowest first: library major, library minor, driver major,
// driver minor. Library 3.2 with driver 4.12 becomes 3 | 2 << 8 | 4 << 16 | 12 << 24. Each number
// must fit in its byte, or it would spill into the next one.
std::uint32_t VersionWord(int libMajor, int libMinor, int drvMajor = 1, int drvMinor = 0) {
    return static_cast<std::uint32_t>(libMajor | libMinor << 8 | drvMajor << 16 | drvMinor << 24);
}

// Motor 2 gets a different value in each table, so a value written to the wrong field of the axis
// would show. Its expected velocity of 2000 comes from the fixture's 1000 times the motor number.
TEST_F(OmveltStartTest, StartsClosesAndLeavesAxesOffAndOutputsLow) {
    Tables.MotorDCXFilter1[2] = 11;
    Tables.MotorDCXFilter4[2] = 44;
    Tables.MotorDCXAccelerations[2] = 500;
    Tables.MotorDCXMotionFlags[2] = 3;
    OmveltInitInterface();
    EXPECT_TRUE(op().boxes.empty()) << LastText();
    EXPECT_EQ(Omvelt.DCXHandles[0], 1);
    EXPECT_EQ(Omvelt.DCXControllerTypes[0], kDCXPC100);
    EXPECT_EQ(dcx().Calls("MCOpen"), std::vector<std::string>{"MCOpen 0 2"});
    EXPECT_NE(Log.LogBuffer.find("Warning from OmveltDCXInitController: extra DCX modules found"), std::string::npos);
    const auto& axis2 = dcx().Axis(1, 2);
    EXPECT_EQ(axis2.filter.Gain, 11);
    EXPECT_EQ(axis2.filter.IntegrationLimit, 44);
    EXPECT_EQ(axis2.motion.Acceleration, 500);
    EXPECT_EQ(axis2.motion.Velocity, 2000);
    EXPECT_EQ(axis2.motion.MotionFlags, 3);
    for (int a = 1; a <= 6; ++a) EXPECT_FALSE(dcx().Axis(1, a).on) << a;
    for (const auto& [line, on] : dcx().outputs) EXPECT_FALSE(on) << line.second;
    // One device name for the three counting channels and the beam counter.
    EXPECT_EQ(tc().calls.front(), "Open IOMapper0 1");

    // Clearing the record here lets the comparison below cover the close alone, call by call.
    dcx().calls.clear();
    OmveltCloseInterface();
    // The outputs are switched off through handle 1, so this has to come before MCClose gives that
    // handle up.
    EXPECT_EQ(dcx().calls, (std::vector<std::string>{"MCEnableDigitalIO 1 1 off", "MCEnableDigitalIO 1 2 off",
                                                     "MCEnableDigitalIO 1 3 off", "MCClose 1"}));
    EXPECT_EQ(tc().calls.back(), "Close 11");
    EXPECT_EQ(Omvelt.DCXHandles[0], 0);
    EXPECT_EQ(CounterTimer.Handles[1], 0);
}

// The order of the calls is checked as well as their content, because both controller types share
// the channel numbers but need different modes on them.
TEST_F(OmveltStartTest, ConfiguresTheDigitalLinesOfEachControllerType) {
    OmveltInitInterface();
    std::vector<std::string> expectPC;
    // Builds the calls expected for one channel: set the mode, switch the line off if asked, then
    // set a second mode unless again is 0. Channel 11 of the PC-100 uses all three steps, giving
    // mode 8, off, then mode 2.
    auto line = [](std::vector<std::string>& v, int channel, int mode, bool off, int again = 0) {
        v.push_back("MCConfigureDigitalIO 1 " + std::to_string(channel) + " " + std::to_string(mode));
        if (off) v.push_back("MCEnableDigitalIO 1 " + std::to_string(channel) + " off");
        if (again) v.push_back("MCConfigureDigitalIO 1 " + std::to_string(channel) + " " + std::to_string(again));
    };
    for (int c : {1, 2, 3}) line(expectPC, c, 10, true);
    for (int c = 4; c <= 10; ++c) line(expectPC, c, 9, false);
    line(expectPC, 11, 8, true, 2);
    for (int c = 12; c <= 16; ++c) line(expectPC, c, 6, true);
    std::vector<std::string> digital;
    // The text "DigitalIO" occurs in the names of both the configure and the enable call, so the
    // filter keeps their order relative to each other and drops the motor calls in between.
    for (const auto& c : dcx().calls)
        if (c.find("DigitalIO") != std::string::npos) digital.push_back(c);
    EXPECT_EQ(digital, expectPC);

    // The close gives up the first board and zeroes its handle before the same handle is scripted
    // as the other type. Its own digital calls are then cleared, since the filter below would pick
    // them up too.
    OmveltCloseInterface();
    dcx().calls.clear();
    dcx().Board(1, kDCXPCI100, 8);
    OmveltInitInterface();
    std::vector<std::string> expectPCI;
    // Channel 4 stands twice because its configuration is sent twice in a row, and the exact
    // comparison needs both calls.
    for (int c : {1, 2, 3, 4, 4, 5, 6}) line(expectPCI, c, 8, false);
    for (int c : {9, 10, 11}) line(expectPCI, c, 8, true);
    for (int c = 12; c <= 16; ++c) line(expectPCI, c, 4, true);
    digital.clear();
    for (const auto& c : dcx().calls)
        if (c.find("DigitalIO") != std::string::npos) digital.push_back(c);
    EXPECT_EQ(digital, expectPCI);
}

// Boards count from 0 and their axes from 1, with eight axes to a board. Motor 8 is therefore the
// last axis of board 0 and motor 9 the first of board 1. The stage motors make up the other four
// of the totals noted below.
TEST_F(OmveltStartTest, NineMotorsOpenTheSecondBoard) {
    Settings.NumberOfTunableSpecs = 4;  // 8 motors
    OmveltDCXInitController();
    EXPECT_EQ(dcx().Calls("MCOpen"), std::vector<std::string>{"MCOpen 0 2"});
    // Neither -1 is a valid result, so an output the function failed to set would be noticed.
    std::int16_t board = -1, axis = -1;
    OmveltGetBoardMotorNumber(8, board, axis);
    EXPECT_EQ(board, 0);
    EXPECT_EQ(axis, 8);

    Omvelt = {};
    dcx().calls.clear();
    Settings.NumberOfTunableSpecs = 5;  // 9 motors
    // One module is enough on the second board, which has to carry motor 9 alone.
    dcx().Board(2, kDCXPC100, 1);
    OmveltDCXInitController();
    EXPECT_EQ(dcx().Calls("MCOpen"), (std::vector<std::string>{"MCOpen 0 2", "MCOpen 1 2"}));
    OmveltGetBoardMotorNumber(9, board, axis);
    EXPECT_EQ(board, 1);
    EXPECT_EQ(axis, 1);
    EXPECT_EQ(dcx().Axis(2, 1).motion.Velocity, 0) << "motor 9 has no velocity in this table";
    EXPECT_FALSE(dcx().Calls("MCEnableAxis 2 1 on").empty());

    EXPECT_THROW(OmveltGetBoardMotorNumber(10, board, axis), Abort);
    EXPECT_EQ(LastBox().text, "Motor number out of range");
    EXPECT_TRUE((dcx().outputs[{1, 1}])) << "the beam is blanked first";
}

// Each case breaks one step of the start-up. The order of the steps matters to what is expected:
// the motion controller comes first, then the counter board, then the PHA board, and a failure
// must close what the steps before it had opened.
TEST_F(OmveltStartTest, StartUpFailuresAreReportedAndReleaseWhatWasOpened) {
    struct Case {
        const char* what;
        // Runs on a fake that has just been reset and given a good PC-100 board, so it only has to
        // spoil the one thing its case is about.
        std::function<void(ScriptedMotionControl&)> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"negative handle", [](ScriptedMotionControl& d) { d.openResults[0] = -3; },
         "Unable to load DCX motor controller device driver for board  0"},
        {"no type", [](ScriptedMotionControl& d) { d.configs[1].ControllerType = 0; },
         "No DCX motor controller setup configured for DCX board  0"},
        {"other type", [](ScriptedMotionControl& d) { d.configs[1].ControllerType = 3; },
         "PC-100 or PCI-100 DCX motor controller type not found for DCX board  0"},
        {"too few modules", [](ScriptedMotionControl& d) { d.configs[1].NumberOfModules = 5; },
         "Insufficient motor modules on DCX board(s)"},
        {"module type", [](ScriptedMotionControl& d) { d.configs[1].ModuleTypes[2] = 2; },
         "Incorrect module type on board  0 module number  2"},
        {"filter", [](ScriptedMotionControl& d) { d.failing = {"MCSetFilterConfig"}; },
         "Bad set filter returned from motor  1"},
        {"motion", [](ScriptedMotionControl& d) { d.failing = {"MCGetMotionConfig"}; },
         "Bad get motion returned from motor  1"},
        {"digital", [](ScriptedMotionControl& d) { d.failing = {"MCConfigureDigitalIO 11"}; },
         "Bad set digital I/O on channel  11"},
        {"library error", [](ScriptedMotionControl& d) { d.error = 13; }, "Invalid controller handle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A handle left over from the previous case would hide whether this one released its own,
        // so the record is cleared first.
        Omvelt = {};
        // Assigning over the fake keeps the object at its address, so it remains the installed
        // library. The assignment also wipes the board scripted in SetUp, which is why the board
        // is described again.
        dcx() = ScriptedMotionControl{};
        dcx().Board(1, kDCXPC100, 8);
        c.arrange(dcx());
        EXPECT_THROW(OmveltInitInterface(), Abort);
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(Omvelt.DCXHandles[0], 0);
        // Scripted open results exist only in the negative handle case. There no board was opened
        // and no close may follow, while in the other cases handle 1 was given out and must be
        // closed exactly once.
        const bool opened = dcx().openResults.empty();
        EXPECT_EQ(dcx().Calls("MCClose").size(), opened ? 1u : 0u);
        EXPECT_TRUE(tc().calls.empty()) << "nothing after the failing step";
    }

    // A later board's failure closes the motion controller opened before it.
    dcx() = ScriptedMotionControl{};
    dcx().Board(1, kDCXPC100, 8);
    Omvelt = {};
    tc().openResults["IOMapper0"] = -1;
    EXPECT_THROW(OmveltInitInterface(), Abort);
    EXPECT_EQ(LastBox().text, "Invalid handle returned from DCC20AX_Open");
    EXPECT_EQ(dcx().Calls("MCClose"), std::vector<std::string>{"MCClose 1"});

    // The failure now moves one step further on: the counter board opens with handle 11 and the
    // PHA board refuses. Both boards opened earlier have to be closed, the counter board as well
    // as the motion controller.
    tc().openResults.clear();
    pha().openResult = -1;
    Settings.PHAHardwarePresent = true;
    dcx().calls.clear();
    tc().calls.clear();
    EXPECT_THROW(OmveltInitInterface(), Abort);
    EXPECT_EQ(LastBox().text, "Invalid handle returned from PHA device driver");
    EXPECT_EQ(dcx().Calls("MCClose").size(), 1u);
    EXPECT_EQ(tc().calls.back(), "Close 11");
}

TEST_F(OmveltStartTest, RefusesABoardWithoutBeamCounter) {
    // Channel 0 means that no counter is set aside for the beam. The settings are checked before
    // the motion controller is opened, so the refusal leaves no handle to give back.
    Settings.CounterTimerBeamChannel = 0;
    EXPECT_THROW(OmveltInitInterface(), Abort);
    EXPECT_EQ(LastBox().title, "OmveltInitInterface");
    EXPECT_NE(LastBox().text.find("CounterTimerBeamChannel=0 cannot be used"), std::string::npos);
    EXPECT_TRUE(dcx().calls.empty());

    // Counting on the simulated counters needs no beam counter of the board.
    Settings.CounterTimerType = 2;
    // The box of the refusal above is still in the list and would make the check for an empty list
    // fail.
    op().boxes.clear();
    OmveltInitInterface();
    EXPECT_TRUE(op().boxes.empty()) << LastText();
    EXPECT_TRUE(tc().calls.empty());
}

TEST_F(OmveltStartTest, WithoutTheLibrariesTypeOneRefusesToStart) {
    // Replacing the library drops the scripted fake, so dcx() must not be used after this call.
    // Starting through the dispatcher turns the failure into EndProgram, whereas
    // OmveltInitInterface called directly reports its failures with Abort.
    SetMotionControlLibrary(nullptr);
    EXPECT_THROW(RealTimeInitInterface(), EndProgram);
    EXPECT_EQ(LastBox().title, "OmveltDCXInitController");
    EXPECT_EQ(LastBox().text,
              "The DCX motion-control library is not available on this computer, so the Omvelt interface cannot "
              "drive its motors");
}

// Major and minor are compared as two whole numbers. Read as a decimal fraction, 3.10 would equal
// 3.1 and be refused for the velocity mode, although its minor number 10 is above the 2 that
// passes.
TEST_F(OmveltStartTest, ChecksTheLibraryVersionAsMajorAndMinorNumbers) {
    struct Case {
        int major, minor;
        std::int16_t joystick;
        std::string message;  // "" passes
    };
    // The joystick type matters only for the newer functions: 3.1 passes with type 0 and fails
    // with type 1, for which 3.2 is enough. Below 2.0 the library is refused even with type 0.
    const Case cases[] = {
        {3, 1, 0, ""},
        {3, 1, 1,
         "DCX DLL version number  3.1 of the MCAPI driver does not support some functions required by the "
         "JoyStickType=1 (velocity mode). Contact Omvelt for the necessary hardware and software upgrades."},
        {3, 10, 1, ""},
        {3, 2, 1, ""},
        {2, 0, 0, ""},
        {1, 9, 0,
         "DCX DLL version number  1.9 is installed. Please contact Omvelt immediately to upgrade to v. 2.0 or later "
         "of the MCAPI driver."},
    };
    for (const Case& c : cases) {
        op().boxes.clear();
        Settings.JoyStickType = c.joystick;
        dcx().version = VersionWord(c.major, c.minor);
        if (c.message.empty()) {
            EXPECT_NO_THROW(OmveltDCXGetVersion(1)) << c.major << "." << c.minor;
        } else {
            EXPECT_THROW(OmveltDCXGetVersion(1), Abort);
            EXPECT_EQ(LastText(), c.message);
        }
    }
    // This text comes from the driver's half of the word, the upper two bytes, and not from
    // library version 3.2 in the lower two. The major number is padded with a blank to two places.
    EXPECT_EQ(DCXDriverVersion(VersionWord(3, 2, 4, 12)).Text(), " 4.12");
}

// Codes 0, 11 and 16 return without a box. The other codes listed here stop the caller, and those
// without a text of their own, such as 9, 10 and 28, are reported by number.
TEST_F(OmveltStartTest, ReportsLibraryErrorsByTheirTexts) {
    BoardOpen();
    for (std::int32_t code : {0, 11, 16}) EXPECT_NO_THROW(OmveltDCXErrorMessage(code, "Caller"));
    EXPECT_TRUE(op().boxes.empty());
    struct Case {
        std::int32_t code;
        const char* text;
    };
    const Case cases[] = {{1, "No controller assigned for this ID"},
                          {8, "Memory allocation error"},
                          {12, "Function is obsolete"},
                          {17, "Cannot select ALL AXES for function"},
                          {27, "Communications port error"},
                          {9, "Unknown MCAPI error (number= 9)"},
                          {10, "Unknown MCAPI error (number= 10)"},
                          {28, "Unknown MCAPI error (number= 28)"}};
    for (const Case& c : cases) {
        // Clearing the outputs keeps the blanking of the previous case from satisfying the check.
        // Reading a missing entry of the map creates it as false, so the check fails if nothing
        // was switched.
        dcx().outputs.clear();
        EXPECT_THROW(OmveltDCXErrorMessage(c.code, "OmveltMoveMotor"), Abort);
        EXPECT_EQ(LastBox().text, c.text);
        EXPECT_EQ(LastBox().title, "OmveltDCXErrorMessage (from OmveltMoveMotor)");
        EXPECT_TRUE((dcx().outputs[{1, 1}])) << "blanked before the report";
    }
}

// A reset sets the step counters to zero, while the displayed position has to stay as it was. The
// offset takes over the difference: motor 1 at 0 steps reads 0 / 2 + 30000 = 30000.
TEST_F(OmveltStartTest, ResetZeroesEveryAxisAndKeepsTheDisplayedPositions) {
    BoardOpen();
    Instrument.MotorPositions[1] = 30000;
    Instrument.MotorPositions[3] = 12.5f;
    OmveltDCXResetController();
    // Six calls, one for each motor in use, although the board has eight modules.
    EXPECT_EQ(dcx().Calls("MCSetPosition").size(), 6u);
    EXPECT_FLOAT_EQ(Instrument.MotorOffsets[1], 30000);
    EXPECT_FLOAT_EQ(Instrument.MotorOffsets[3], 12.5f);
    EXPECT_EQ(Omvelt.DCXHandles[0], 1) << "the interface's own handle is kept";
    dcx().Axis(1, 1).position = 0;
    EXPECT_FLOAT_EQ(OmveltGetMotorPosition(1), 30000);
}

using OmveltBeamTest = OmveltTest;

// Argument 1 blanks the beam by raising the output and argument 2 lowers it again. With a Faraday
// cup the PC-100 uses channel 3 in place of channel 1, while the PCI-100 uses channel 9 either
// way.
TEST_F(OmveltBeamTest, BlanksOnTheOutputOfTheControllerType) {
    struct Case {
        std::int16_t type;
        bool cup;
        std::int16_t channel;
    };
    for (const Case& c : {Case{kDCXPC100, false, 1}, Case{kDCXPC100, true, 3}, Case{kDCXPCI100, false, 9},
                          Case{kDCXPCI100, true, 9}}) {
        BoardOpen(c.type);
        Settings.FaradayCupPresent = c.cup;
        dcx().outputs.clear();
        OmveltFaraday(1);
        EXPECT_TRUE((dcx().outputs[{1, c.channel}])) << c.channel;
        OmveltFaraday(2);
        EXPECT_FALSE((dcx().outputs[{1, c.channel}])) << c.channel;
        // A single entry in the map shows that no other output was switched along with the
        // blanking line.
        EXPECT_EQ(dcx().outputs.size(), 1u);
    }
    // Clearing the record zeroes the handle, and blanking without an open board has to be reported
    // and not passed over in silence.
    Omvelt = {};
    EXPECT_THROW(OmveltFaraday(1), Abort);
    EXPECT_EQ(LastBox().text, "DCX handle is not initialized for board  0");
}

// The PC-100 has its own standby output, channel 2. The PCI-100 shares channel 9 between standby
// and blanking, so leaving standby cannot simply lower the line: that would put the beam on the
// sample.
TEST_F(OmveltBeamTest, FilamentStandbyOffKeepsABlankedBeamBlankedOnThePCI100) {
    BoardOpen(kDCXPC100);
    OmveltFilamentStandby(1);
    EXPECT_TRUE((dcx().outputs[{1, 2}]));
    OmveltFilamentStandby(2);
    EXPECT_FALSE((dcx().outputs[{1, 2}]));

    BoardOpen(kDCXPCI100);
    // On leaving standby the shared line follows Instrument.BeamOn. It stays high if the beam was
    // blanked and goes low if it was on.
    for (bool beamOn : {false, true}) {
        Instrument.BeamOn = beamOn;
        OmveltFilamentStandby(1);
        EXPECT_TRUE((dcx().outputs[{1, 9}]));
        OmveltFilamentStandby(2);
        EXPECT_EQ((dcx().outputs[{1, 9}]), !beamOn);
    }
}

using OmveltMotorTest = OmveltTest;

// A move is sent as the distance times the steps per unit, rounded to whole steps. Distances below
// the motor's minimum of 2 steps send no command at all.
TEST_F(OmveltMotorTest, MovesByWholeRelativeStepsAndSkipsTinyMoves) {
    struct Case {
        const char* what;
        std::int16_t motor;
        std::int16_t direction;  // rotation direction type
        float from, to;
        std::string move;  // "" no move
    };
    // Motor 2 goes -10.3 units at 2 steps each, which is -20.6 and rounds to -21, where cutting
    // off would give -20. Half a unit on motor 1 is a single step, below the minimum. For W a full
    // turn is 400 steps, so one position back by forward motion alone is -100 + 400 = 300, and one
    // forward by backward motion alone is 100 - 400 = -300.
    const Case cases[] = {
        {"spectrometer up", 1, 0, 30000, 30010, "MCMoveRelative 1 1 20"},
        {"spectrometer down", 2, 0, 30000, 29989.7f, "MCMoveRelative 1 2 -21"},
        {"below the minimum steps", 1, 0, 30000, 30000.5f, ""},
        {"stage", 3, 0, 0, 1.234f, "MCMoveRelative 1 3 123"},
        {"W forward only, backwards asked", 6, 0, 3, 2, "MCMoveRelative 1 6 300"},
        {"W forward only, forwards asked", 6, 0, 2, 3, "MCMoveRelative 1 6 100"},
        {"W backward only, backwards asked", 6, 1, 3, 2, "MCMoveRelative 1 6 -100"},
        {"W backward only, forwards asked", 6, 1, 2, 3, "MCMoveRelative 1 6 -300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardOpen();
        dcx().calls.clear();
        Settings.RotationMotorDirectionType = c.direction;
        auto& axis = dcx().Axis(1, c.motor);
        // All three positions are set alike, so the axis starts at rest on its target and without
        // a following error.
        axis.position = axis.target = axis.optimal = c.from * Tables.MotorStepsPerUnit[c.motor];
        OmveltMoveMotor(c.motor, c.to);
        const auto moves = dcx().Calls("MCMoveRelative");
        EXPECT_EQ(moves, c.move.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.move});
        if (!c.move.empty()) {
            EXPECT_TRUE(axis.on);
        }
    }
    // The tiny move is done at once.
    EXPECT_TRUE(OmveltGetMotorStatus(1));
}

// The busy inputs follow the spectrometer number, from channel 5 on the PC-100 and from channel 1
// on the PCI-100. A 1 on the input means that the flip is still running, and the move must then be
// refused.
TEST_F(OmveltMotorTest, ASpectrometerDoesNotMoveDuringACrystalFlip) {
    for (auto [type, channel] : {std::pair{kDCXPC100, 5}, std::pair{kDCXPCI100, 1}}) {
        BoardOpen(type);
        dcx().inputs.clear();
        dcx().inputs[{1, static_cast<std::int16_t>(channel)}] = 1;
        EXPECT_THROW(OmveltMoveMotor(1, 30010), Abort);
        EXPECT_EQ(LastBox().text, "Cannot move spectrometer  1 because a crystal flip is in progress");
    }
}

// The difference between the optimal and the actual position is judged by its size, so an axis
// ahead of its path is caught as well as one behind it.
TEST_F(OmveltMotorTest, StatusReportsLimitsAndFollowingErrorsEitherWay) {
    struct Case {
        const char* what;
        std::uint32_t status;
        double optimalMinusActual;
        std::string message;  // "" done
    };
    // The allowance set below is 100 steps and half of it is the limit: 60 in either direction
    // fails, 40 passes. The first case keeps one bit of the limit mask, since a single tripped
    // switch must be enough.
    const Case cases[] = {
        {"limit", kMCStatusLimits & 0x00020000, 0, "Motor limit switch tripped on motor  1"},
        {"lagging", 0, 60, "Following error on motor  1"},
        {"overshooting", 0, -60, "Following error on motor  1"},
        {"within half the allowance", 0, 40, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardOpen();
        auto& axis = dcx().Axis(1, 1);
        axis.on = true;
        axis.position = axis.target = 60000;
        axis.optimal = 60000 + c.optimalMinusActual;
        axis.filter.FollowingError = 100;
        // The complete bit tells the status check that the axis has ended its path, so the outcome
        // depends only on what the case adds.
        axis.extraStatus = kMCStatusTrajectoryComplete | c.status;
        if (c.message.empty()) {
            EXPECT_TRUE(OmveltGetMotorStatus(1));
        } else {
            EXPECT_THROW(OmveltGetMotorStatus(1), Abort);
            EXPECT_EQ(LastBox().text, c.message);
            // A failed axis has to be switched off, so that it does not go on driving against the
            // switch or the obstacle.
            EXPECT_FALSE(axis.on);
        }
    }
    // A limit the operator chose to ignore for this motor.
    Instrument.MotorNoLimitFlags[1] = true;
    // The limit bits are set here too, but the flag for motor 1 makes the check pass over them,
    // and the axis counts as arrived because it stands on its target.
    dcx().Axis(1, 1).extraStatus = kMCStatusLimits;
    dcx().Axis(1, 1).optimal = 60000;
    EXPECT_TRUE(OmveltGetMotorStatus(1));
}

// An axis that has ended its path gets two seconds to settle within 2 steps of its target. The
// time runs from the first status call that finds it off target, so the status has to be polled
// for the time-out to work.
TEST_F(OmveltMotorTest, AnAxisThatStaysOffTargetTimesOutAfterTwoSeconds) {
    BoardOpen();
    auto& axis = dcx().Axis(1, 1);
    axis.on = true;
    axis.position = axis.optimal = 60000;
    axis.target = 60003;  // one step more than the tolerance
    axis.filter.FollowingError = 100;
    // This call starts the settling time. At 1.9 seconds the axis is still being waited for, and
    // at 2.1 seconds the time is up.
    EXPECT_FALSE(OmveltGetMotorStatus(1));
    clock().AdvanceSeconds(1.9);
    EXPECT_FALSE(OmveltGetMotorStatus(1));
    clock().AdvanceSeconds(0.2);
    EXPECT_THROW(OmveltGetMotorStatus(1), Abort);
    EXPECT_EQ(LastBox().text, "Time out error on motor  1");
    EXPECT_FALSE(axis.on);

    // Still moving along its trajectory: no time-out however long it takes.
    Omvelt.MotorSettleStartTimes[1] = 0;
    axis.on = true;
    axis.extraStatus = 0;
    clock().AdvanceSeconds(10);
    EXPECT_FALSE(OmveltGetMotorStatus(1));
    // Zero means that no settling time is running. If travel started it, a long move would time
    // out as soon as the path ended.
    EXPECT_EQ(Omvelt.MotorSettleStartTimes[1], 0);
    // At 60002 the axis is one step from its target of 60003, within the tolerance, and so it has
    // arrived.
    axis.position = axis.optimal = 60002;
    EXPECT_TRUE(OmveltGetMotorStatus(1));
}

// On arrival a stage axis is switched off unless the settings keep the stage motors on. The
// rotation is also given the step count of its nearest whole position. Its moves are relative, so
// a leftover step would otherwise be carried into the next one.
TEST_F(OmveltMotorTest, AStageAxisIsFreedAndTheRotationIndexKeptWholeOnArrival) {
    BoardOpen();
    auto& x = dcx().Axis(1, 3);
    x.on = true;
    x.position = x.target = x.optimal = 150;
    x.filter.FollowingError = 100;
    EXPECT_TRUE(OmveltGetMotorStatus(3));
    EXPECT_FALSE(x.on);

    auto& w = dcx().Axis(1, 6);
    w.on = true;
    w.position = w.target = w.optimal = 299;  // 2.99 index positions
    w.filter.FollowingError = 100;
    // The calls of the X axis are cleared, so the MCSetPosition found below can only come from the
    // rotation: 2.99 rounds to position 3, which is 300 steps.
    dcx().calls.clear();
    EXPECT_TRUE(OmveltGetMotorStatus(6));
    EXPECT_EQ(dcx().Calls("MCSetPosition"), std::vector<std::string>{"MCSetPosition 1 6 300"});

    Settings.StageMotorsAlwaysOn = true;
    x.on = true;
    EXPECT_TRUE(OmveltGetMotorStatus(3));
    EXPECT_TRUE(x.on);
}

// Velocity mode is available only with joystick type 1. The sign of a velocity is sent as a
// separate direction call, so -250 becomes direction 2 with a speed of 250.
TEST_F(OmveltMotorTest, VelocityModeAndStops) {
    BoardOpen();
    Settings.JoyStickType = 1;
    auto& x = dcx().Axis(1, 3);
    OmveltSetOperatingMode(3, 1);
    EXPECT_EQ(x.mode, kMCModeVelocity);
    EXPECT_EQ(OmveltGetOperatingMode(3), 1);
    OmveltSetVelocity(3, -250);
    EXPECT_EQ(dcx().Calls("MCDirection"), std::vector<std::string>{"MCDirection 1 3 2"});
    EXPECT_EQ(x.velocity, 250);
    // In velocity mode a lagging axis is not a following error.
    x.optimal = 500;
    x.filter.FollowingError = 10;
    EXPECT_TRUE(OmveltGetMotorStatus(3));

    x.extraStatus = 0;  // still moving
    // Motor 2 is at rest, yet its settling time is set to show that a stop clears the times of
    // motors it does not halt. Otherwise an old start time could make the next move time out at
    // once.
    Omvelt.MotorSettleStartTimes[2] = 46000;
    dcx().calls.clear();
    OmveltStopAllMotors();
    // Only the moving axis gets calls. It is stopped and switched off before its mode is changed,
    // then switched on again to hold its place.
    EXPECT_EQ(dcx().calls, (std::vector<std::string>{"MCStop 1 3", "MCEnableAxis 1 3 off",
                                                     "MCSetOperatingMode 1 3 2", "MCEnableAxis 1 3 on"}));
    EXPECT_EQ(Omvelt.MotorSettleStartTimes[2], 0);

    Settings.JoyStickType = 0;
    dcx().calls.clear();
    // With joystick type 0 the request is ignored: no call reaches the board and the mode reads
    // back as 0.
    OmveltSetOperatingMode(3, 1);
    EXPECT_EQ(OmveltGetOperatingMode(3), 0);
    EXPECT_TRUE(dcx().calls.empty());
}

using OmveltCrystalTest = OmveltTest;

// The code goes out on channels 12 to 16, lowest bit first, and channel 11 is the strobe. The
// strobe must be low while the code lines change and high only once they are settled, or a
// half-written code could be taken over.
TEST_F(OmveltCrystalTest, StrobesTheCrystalCodeOfSpectrometerAndCrystal) {
    Settings.NumberOfTunableSpecs = 3;
    Settings.NumberOfStageMotors = 0;
    // The crystal tables are indexed one above the spectrometer number, so spectrometer 3 has its
    // crystals in row 4.
    Tables.NumberOfCrystals[4] = 2;
    Tables.CrystalNames[4][1] = "TAP";
    Tables.CrystalNames[4][2] = "PET";
    for (std::int16_t type : {kDCXPC100, kDCXPCI100}) {
        BoardOpen(type);
        dcx().calls.clear();
        OmveltChangeCrystal(3, "PET");  // code 9: bits 0 and 3
        // Each code line is first switched off and then on if its bit is set. For code 9, which is
        // 8 + 1, that raises channels 12 and 15. The waits before and after the rising strobe give
        // the code time to settle and to be read. Both controller types use the same channels.
        EXPECT_EQ(dcx().calls,
                  (std::vector<std::string>{"MCEnableDigitalIO 1 11 off", "MCEnableDigitalIO 1 12 off",
                                            "MCEnableDigitalIO 1 12 on", "MCEnableDigitalIO 1 13 off",
                                            "MCEnableDigitalIO 1 14 off", "MCEnableDigitalIO 1 15 off",
                                            "MCEnableDigitalIO 1 15 on", "MCEnableDigitalIO 1 16 off", "MCWait 0.05",
                                            "MCEnableDigitalIO 1 11 on", "MCWait 0.05",
                                            "MCEnableDigitalIO 1 11 off"}));
    }
    // The name is looked up among the two crystals listed for this spectrometer, and one that is
    // not there is refused.
    EXPECT_THROW(OmveltChangeCrystal(3, "LIF"), Abort);
    EXPECT_EQ(LastBox().text, "Crystal LIF is not valid for spectrometer  3");
}

TEST_F(OmveltCrystalTest, ReadsTheBusyInputOfTheControllerTypeOrWaitsTheChangeTime) {
    for (auto [type, channel] : {std::pair{kDCXPC100, 6}, std::pair{kDCXPCI100, 2}}) {
        BoardOpen(type);
        // A negative change time selects the busy input. Zero waits the default of 2 seconds and a
        // positive value waits that many seconds, both without asking the input.
        Tables.ScalerCrystalChangeTimes[3] = -1;
        dcx().inputs.clear();
        dcx().inputs[{1, static_cast<std::int16_t>(channel)}] = 1;
        EXPECT_FALSE(OmveltGetCrystalStatus(2)) << channel;
        dcx().inputs[{1, static_cast<std::int16_t>(channel)}] = 0;
        EXPECT_TRUE(OmveltGetCrystalStatus(2)) << channel;
    }
    for (auto [time, seconds] : {std::pair{0.0f, 2.0}, std::pair{3.5f, 3.5}}) {
        Tables.ScalerCrystalChangeTimes[3] = time;
        // The wait takes place inside the status call, which then reports the change as done. The
        // test clock is read before and after, with 200 ms allowed on top for the steps of the
        // wait.
        const auto start = clock().Milliseconds();
        EXPECT_TRUE(OmveltGetCrystalStatus(2));
        EXPECT_GE(clock().Milliseconds() - start, static_cast<std::int64_t>(seconds * 1000));
        EXPECT_LT(clock().Milliseconds() - start, static_cast<std::int64_t>(seconds * 1000) + 200);
    }
}

using OmveltCountTest = OmveltTest;

// Counter 0 belongs to the beam, so channel 1 counts on counter 1. The count time is cut to
// hundredths of a second, 12.3456 to 12.34, where rounding would give 12.35.
TEST_F(OmveltCountTest, CountsOnTheCounterAfterTheBeamCounterExactly) {
    OmveltInitInterface();
    tc().calls.clear();
    OmveltStartCounts(1, 12.3456f, 5000);
    EXPECT_EQ(tc().calls.back(), "LoadStart 11 1 12.34");
    // The fields are the done flag, the seconds and the counts. 16777217 is 2^24 + 1, the first
    // whole number a float cannot hold, so the result is exact only if the counts stay in double
    // precision all the way.
    tc().counters[{11, 1}] = {1, 12.34f, 16777217};
    double counts = 0;
    float elapsed = 0;
    EXPECT_TRUE(OmveltGetCounts(1, counts, elapsed));
    EXPECT_EQ(counts, 16777217.0);

    // Without a beam counter no place is kept free at the start, and channel 1 moves down to
    // counter 0.
    Settings.CounterTimerBeamChannel = 0;
    OmveltStartCounts(1, 2, 5000);
    EXPECT_EQ(tc().calls.back(), "LoadStart 11 0 2");
}

TEST_F(OmveltCountTest, BeamCurrentCountsOnTheFirstCounter) {
    OmveltInitInterface();
    tc().calls.clear();
    OmveltStartFaraday(1.5f);
    EXPECT_EQ(tc().calls.back(), "LoadStart 11 0 1.5");
    EXPECT_EQ(CounterTimer.MaximumCounts[1], 100000000);
    tc().counters[{11, 0}] = {1, 1.5f, 4200};
    double counts = 0;
    float elapsed = 0;
    EXPECT_TRUE(OmveltGetAbsorbed(counts, elapsed));
    EXPECT_EQ(counts, 4200);

    tc().calls.clear();
    // Four stop calls are expected, for the three counting channels and the beam counter.
    OmveltStopAllCounters();
    EXPECT_EQ(tc().calls.size(), 4u);
}

// The start-up leaves the outputs low, so a high channel 1 afterwards can only come from the
// handling of the error.
TEST_F(OmveltCountTest, ABoardFailureLeavesTheBeamBlanked) {
    OmveltInitInterface();
    tc().loadStartResult = 2;
    EXPECT_THROW(OmveltStartCounts(1, 1, 5000), Abort);
    EXPECT_EQ(LastBox().text, "Error returned from DCC20AX_LoadStart");
    EXPECT_TRUE((dcx().outputs[{1, 1}]));
}

// The operations run in the order of a measurement: unblank, move, set the PHA, count, blank, read
// the beam, go to standby, close. Later steps rely on the handles and the state left by earlier
// ones.
TEST_F(OmveltCountTest, RunsAnAcquisitionsOperationsThroughTheDispatchers) {
    RunOptions.UseAutomatedPHAControlFlag = true;
    Settings.PHAHardwarePresent = true;
    RealTimeInitInterface();
    // The one box is the question at the start. The same number is checked after the close, so an
    // error reported anywhere in between would be noticed.
    ASSERT_EQ(op().boxes.size(), 1u) << LastText();  // the question only
    ASSERT_TRUE(Flags.RealTimeMode);

    RealTimeFaraday(2);
    EXPECT_TRUE(Instrument.BeamOn);
    float target = 30010;
    RealTimeMoveMotor(1, target);
    bool done = false;
    // The scripted axis reaches its target as soon as it is told to move, so the first status call
    // already finds it done.
    RealTimeGetMotorStatus(1, done);
    EXPECT_TRUE(done);
    RealTimeGetMotorPosition(1);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 30010);

    RealTimeSetPHAParameters(2, 1, 2, 800, 1650, 0, 0);
    EXPECT_EQ(pha().calls.back(), "Output 7 2 0 1 0 2");
    SampleRecord sample;
    RealTimeStartCounts(2, 10, 100000, 1, sample);
    EXPECT_EQ(tc().calls.back(), "LoadStart 11 2 10");
    // Beyond what single precision holds exactly.
    tc().counters[{11, 2}] = {1, 10, 16777217};
    RealTimeGetCounts(2, 1, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(Counting.ScalerCounts[2], 16777217.0);
    EXPECT_EQ(Counting.ScalerCountTimes[2], 10);
    RealTimeFaraday(1);
    EXPECT_TRUE((dcx().outputs[{1, 1}]));

    // The beam current counts on the first counter until its count time ends.
    Settings.FaradayCountTime = 2;
    RealTimeStartFaraday(Settings.FaradayCountTime, 20);
    EXPECT_EQ(tc().calls.back(), "LoadStart 11 0 2");
    // The done flag is still 0, so this reading must not end the measurement although counts are
    // already there.
    tc().counters[{11, 0}] = {0, 1, 300};
    RealTimeGetFaraday();
    EXPECT_FALSE(Counting.FaradayDone);
    tc().counters[{11, 0}] = {1, 2, 600};
    RealTimeGetFaraday();
    EXPECT_TRUE(Counting.FaradayDone);
    // The current is the plain number of counts, 600, and is not divided by the 2 seconds, which
    // are kept separately.
    EXPECT_EQ(Counting.FaradayCurrent, 600);
    EXPECT_EQ(Counting.FaradayTime, 2);
    RealTimeFilamentStandby(1);
    EXPECT_TRUE((dcx().outputs[{1, 2}]));

    RealTimeCloseInterface();
    EXPECT_EQ(op().boxes.size(), 1u) << LastText();
    EXPECT_EQ(Omvelt.DCXHandles[0], 0);
    EXPECT_EQ(CounterTimer.Handles[1], 0);
    EXPECT_EQ(PHABoards.PHAHandle, 0);
}


// Each axis converts between its steps and its units by its own steps per
// unit and offset (X 100 and 12.5, Y 40 and -7, Z 8 and 0.25): a reading is
// steps / steps per unit + offset, a move the nearest whole steps of the
// distance times the steps per unit, a new position the steps of its
// distance from the offset.
TEST_F(OmveltMotorTest, EachAxisConvertsByItsOwnStepsPerUnitAndOffset) {
    Restore<InstrumentState> instrument{Instrument};
    const float perUnit[] = {100, 40, 8}, offset[] = {12.5f, -7, 0.25f};
    for (int m = 3; m <= 5; ++m) {
        Tables.MotorStepsPerUnit[m] = perUnit[m - 3];
        Instrument.MotorOffsets[m] = offset[m - 3];
    }
    struct Case {
        const char* axis;
        std::int16_t motor;
        float read;  // of 1000 steps
        float target;
        std::string move;
        float set;
        std::string setSteps;
    };
    const Case cases[] = {
        {"X", 3, 22.5f, 25, "MCMoveRelative 1 3 250", 20, "MCSetPosition 1 3 750"},
        {"Y", 4, 18, 20, "MCMoveRelative 1 4 80", 20, "MCSetPosition 1 4 1080"},
        {"Z", 5, 125.25f, 126.75f, "MCMoveRelative 1 5 12", 20, "MCSetPosition 1 5 158"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        BoardOpen();
        auto& axis = dcx().Axis(1, c.motor);
        axis.position = axis.target = axis.optimal = 1000;
        EXPECT_FLOAT_EQ(OmveltGetMotorPosition(c.motor), c.read);
        dcx().calls.clear();
        OmveltMoveMotor(c.motor, c.target);
        EXPECT_EQ(dcx().Calls("MCMoveRelative"), std::vector<std::string>{c.move});
        // The new step count depends only on the offset and the value asked for, so the move just
        // made does not change what is expected.
        OmveltSetMotor(c.motor, c.set);
        EXPECT_EQ(dcx().Calls("MCSetPosition"), std::vector<std::string>{c.setSteps});
    }
}

// A count reads back its counts and its elapsed seconds as the board holds
// them, and a beam reading gives the beam counter's counts as the current
// and its seconds as the time.
TEST_F(OmveltCountTest, CountsAndBeamReadingsKeepTheirCountsAndSecondsApart) {
    OmveltInitInterface();
    OmveltStartCounts(2, 7.5f, 5000);
    tc().counters[{11, 2}] = {1, 7.5f, 3210};
    double counts = 0;
    float elapsed = 0;
    EXPECT_TRUE(OmveltGetCounts(2, counts, elapsed));
    EXPECT_EQ(counts, 3210);
    EXPECT_FLOAT_EQ(elapsed, 7.5f);

    auto driver = MakeOmveltDriver();
    tc().counters[{11, 0}] = {1, 1.5f, 4200};
    // Pointers to the two member functions let the same checks run on both readings, which take
    // their values from the same counter 0. Counts and seconds differ widely, so exchanged results
    // would fail.
    const struct {
        const char* reading;
        bool (InstrumentDriver::*read)(float&, float&);
    } readings[] = {{"beam", &InstrumentDriver::GetFaraday}, {"absorbed", &InstrumentDriver::GetAbsorbed}};
    for (const auto& r : readings) {
        float current = 0, time = 0;
        EXPECT_TRUE(((*driver).*r.read)(current, time)) << r.reading;
        EXPECT_FLOAT_EQ(current, 4200) << r.reading;
        EXPECT_FLOAT_EQ(time, 1.5f) << r.reading;
    }
}

}  // namespace
}  // namespace tarvelin::test
