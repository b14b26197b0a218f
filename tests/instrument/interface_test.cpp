// Starting and closing the interface, the default state and the reading of
// every position.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/files.h"
#include "instrument/process_flags.h"
#include "instrument_fixture.h"

namespace tarvelin {
namespace {

using test::RecordingDriver;

// Starts each test with the interface off and beam blanking as the default, so a test that wants
// the hardware question skipped must set Flags.RealTimeMode to true itself.
class InterfaceTest : public test::InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        Flags.RealTimeMode = false;
        Settings.DefaultBlankBeamFlag = true;
    }
    static bool Has(const std::vector<std::string>& names, const std::string& what) {
        return std::find(names.begin(), names.end(), what) != names.end();
    }
};

TEST_F(InterfaceTest, NoAtTheQuestionTouchesNothing) {
    RecordingDriver& driver = UseRecorder(3);
    // A marker value: it must survive a No, while the same value becomes 0 after a Yes.
    Counting.FaradayCurrent = 12;
    op().answers = {MsgBoxAnswer::No};
    RealTimeInitInterface();
    EXPECT_FALSE(Flags.RealTimeMode);
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_FLOAT_EQ(Counting.FaradayCurrent, 12);
    // ASSERT rather than EXPECT, because reading boxes[0] of an empty list would be undefined
    // behaviour.
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Do you want to interface to the microprobe hardware?");
    // DefaultButton2 makes No the preselected button, so pressing Enter by reflex does not start
    // the hardware.
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);
}

TEST_F(InterfaceTest, YesInitialisesTheDriverBehindTheStatusWindow) {
    RecordingDriver& driver = UseRecorder(3);
    Counting.FaradayCurrent = 12;
    op().answers = {MsgBoxAnswer::Yes};
    RealTimeInitInterface();
    EXPECT_TRUE(Flags.RealTimeMode);
    EXPECT_EQ(driver.Names(), std::vector<std::string>{"InitInterface"});
    EXPECT_FLOAT_EQ(Counting.FaradayCurrent, 0);
    // The window is already hidden at this point, so the test looks at the last label it was given
    // instead of at what is visible.
    EXPECT_EQ(op().statusAuto.labels.back(), "Please wait while SESAME (Serial) interface is initialized...");
    EXPECT_FALSE(op().statusAuto.visible);
}

TEST_F(InterfaceTest, AFailedDriverEndsTheProgramUpToType6AndLeavesTheInterfaceOffAfter) {
    // The loop crosses the border between types 6 and 7: 0 to 6 must throw EndProgram, 7 and 8
    // must throw Abort.
    for (std::int16_t type = 0; type <= 8; ++type) {
        RecordingDriver& driver = UseRecorder(type);
        // Type 7 needs a password before the driver is called; with a blank one the run would end
        // at the password check and never reach the scripted failure.
        if (type == 7) Settings.RloginPasswordText = "secret";
        driver.failNext = true;
        // Set in each pass because the failure clears it; left false, the next type would start
        // with the question.
        Flags.RealTimeMode = true;  // asked already
        if (type <= 6) {
            EXPECT_THROW(RealTimeInitInterface(), EndProgram) << type;
        } else {
            EXPECT_THROW(RealTimeInitInterface(), Abort) << type;
            // A failed driver leaves the status window up for these types, unlike a stop during
            // the wait, which hides it.
            EXPECT_TRUE(op().statusAuto.visible);
        }
        EXPECT_FALSE(Flags.RealTimeMode) << type;
    }
}

TEST_F(InterfaceTest, ABlankRemoteLoginPasswordIsAskedForAndEndsTheProgramWhenStillBlank) {
    RecordingDriver& driver = UseRecorder(7);
    // Two spaces count as blank, so the password box still comes up.
    Settings.RloginPasswordText = "  ";
    Flags.RealTimeMode = true;
    // An empty string is a confirmed but blank entry and leads to the message; std::nullopt stands
    // for Cancel, which ends without one.
    op().passwords = {std::string("")};
    EXPECT_THROW(RealTimeInitInterface(), EndProgram);
    EXPECT_EQ(op().passwordAsked, 1);
    EXPECT_EQ(LastBox().text, "Rlogin IP Password (Rlogin interface) is blank as entered or as specified in " +
                                  Files.ProgramIniFile);
    EXPECT_TRUE(driver.calls.empty());

    // The failed attempt stored nothing usable, so the second call asks again and now gets a
    // password that lets the driver start.
    op().passwords = {std::string("typed")};
    RealTimeInitInterface();
    EXPECT_EQ(Settings.RloginPasswordText, "typed");
    EXPECT_EQ(driver.Names(), std::vector<std::string>{"InitInterface"});
}

TEST_F(InterfaceTest, ACancelledPasswordBoxEndsTheProgramWithoutAMessage) {
    RecordingDriver& driver = UseRecorder(7);
    Settings.RloginPasswordText = "";
    Flags.RealTimeMode = true;
    op().passwords = {std::nullopt};
    EXPECT_THROW(RealTimeInitInterface(), EndProgram);
    EXPECT_EQ(op().passwordAsked, 1);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(Settings.RloginPasswordText, "");
}

TEST_F(InterfaceTest, AStopDuringTheStatusWaitHidesTheWindowAndFailsWithoutEndingTheProgram) {
    // One type from each side of the 6/7 border: a driver failure would give them different
    // exceptions, but a stop gives Abort for both.
    for (std::int16_t type : {0, 7}) {
        RecordingDriver& driver = UseRecorder(type);
        Settings.RloginPasswordText = "secret";
        Flags.RealTimeMode = true;
        // Raises the stop from inside the wait. The empty call list below proves that it is
        // noticed before the driver is reached.
        onPump = [] { Flags.AbortFlag = true; };
        EXPECT_THROW(RealTimeInitInterface(), Abort) << type;
        EXPECT_FALSE(op().statusAuto.visible);
        EXPECT_FALSE(Flags.RealTimeMode);
        EXPECT_TRUE(driver.calls.empty());
        // Cleared by hand so that the next type does not begin with a stop already pending.
        Flags.AbortFlag = false;
    }
}

TEST_F(InterfaceTest, TheStatusLineOfABoardWithoutANameHasAnEmptyName) {
    Settings.InterfaceType = 6;
    Settings.SX50InterfaceBoardType = 3;
    RealTimeInitStatus(1);
    // The two blanks in a row are intended: the name between them is empty for this board.
    EXPECT_EQ(op().statusAuto.label, "Please wait while  interface is initialized...");
}

TEST_F(InterfaceTest, TheDefaultStateReadsEverythingSetsTheCountersAndBlanksAsConfigured) {
    for (bool blank : {true, false}) {
        RecordingDriver& driver = UseRecorder(2);
        Settings.DefaultBlankBeamFlag = blank;
        Settings.FilamentStandbyPresent = true;
        RunOptions.UseAutomatedPHAControlFlag = true;
        driver.positions = {50000, 50000, 0, 0, 0, 1};  // each motor inside its limits
        RealTimeSetDefaultState();
        const auto names = driver.Names();
        for (const char* read : {"GetMotorPosition 1", "GetMotorPosition 2", "GetMotorPosition 3",
                                 "GetMotorPosition 6", "GetCrystalPosition", "SetPHAParameters 3"})
            EXPECT_TRUE(Has(names, read)) << read;
        EXPECT_TRUE(Has(names, "FilamentStandby 2"));
        // Setting the beam must be the last driver call, after the reads. Faraday 1 blanks the
        // beam and 2 lets it through, so BeamOn is the opposite of blank.
        EXPECT_EQ(names.back(), blank ? "Faraday 1" : "Faraday 2");
        EXPECT_EQ(Instrument.BeamOn, !blank);
        EXPECT_TRUE(RealtimeProcessFlagsGet(1, blank ? 1 : 2));
        EXPECT_EQ(op().statusAuto.labels.back(), "Setting default instrument state...");
        EXPECT_FALSE(op().statusAuto.visible);
    }
}

TEST_F(InterfaceTest, AMotorNewlyOutsideItsLimitsBeepsOnce) {
    RecordingDriver& driver = UseRecorder(0);
    driver.positions = {50000};  // every motor but the stage reads inside
    Settings.NumberOfStageMotors = 0;
    RealTimeGetAllPositions();
    EXPECT_EQ(op().beeps, 0);

    // Two motors go out of range in the same reading, yet one beep is expected for the whole pass.
    driver.positions = {95000};  // both spectrometers beyond their high limit
    RealTimeGetAllPositions();
    EXPECT_EQ(op().beeps, 1);
    RealTimeGetAllPositions();  // the same places again: no new beep
    EXPECT_EQ(op().beeps, 1);
    // Still outside the limits but at a new place, so it beeps again: the check depends on the
    // position having changed, not just on crossing the limit.
    driver.positions = {96000};
    RealTimeGetAllPositions();
    EXPECT_EQ(op().beeps, 2);
}

TEST_F(InterfaceTest, AStageMovedAsAWholeIsReadOnceAtX) {
    RecordingDriver& driver = UseRecorder(0);
    Settings.MoveAllStageMotorsHardwarePresent = true;
    RealTimeGetAllPositions();
    const auto names = driver.Names();
    // The combined call must come exactly once and replace the single reads of motors 3 to 6;
    // spectrometer 2 is still read by itself.
    EXPECT_EQ(std::count(names.begin(), names.end(), "GetStageMotorPositions"), 1);
    for (const char* axis : {"GetMotorPosition 3", "GetMotorPosition 4", "GetMotorPosition 5", "GetMotorPosition 6"})
        EXPECT_FALSE(Has(names, axis)) << axis;
    EXPECT_TRUE(Has(names, "GetMotorPosition 2"));
}

TEST_F(InterfaceTest, CloseCallsTheDriversCloseWithTheBusyFlagOnVendorTypes) {
    RecordingDriver& driver = UseRecorder(4);
    RealTimeCloseInterface();
    ASSERT_EQ(driver.Names(), std::vector<std::string>{"CloseInterface"});
    // The recorder notes the busy flag at the moment of the call, which shows that it is up during
    // the close and down again afterwards.
    EXPECT_TRUE(driver.calls[0].busy);
    EXPECT_FALSE(Flags.BusyFlag);
}

}  // namespace
}  // namespace tarvelin
