#include <gtest/gtest.h>

#include <functional>

#include "base/log.h"
#include "library_fixture.h"

namespace tarvelin::test {
namespace {

// Type 6 with two spectrometers and a three-axis stage, opened on the
// scripted library.
class SX50Test : public LibraryDriverTest {
protected:
    void SetUp() override {
        LibraryDriverTest::SetUp();
        Settings.InterfaceType = 6;
        Configure(2, {"PET", "LIF"});
    }
    // The start-up calls are cleared so that tests compare only their own. A failed assertion here
    // ends this helper but not the test that called it.
    void Open() {
        SX50InitInterface();
        ASSERT_EQ(SX50.SX50Handle, 1);
        sx50_->calls.clear();
    }
    // Looks at the last box only and does not count them, so an earlier box passes unnoticed.
    // Tests that need an exact number check the size themselves.
    void ExpectOneBox(const std::string& title, const std::string& text) {
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().title, title);
        EXPECT_EQ(op().boxes.back().text, text);
    }
};

// A handle of -1 has a text of its own, other negative values are shown as error numbers, and zero
// means no handle. A positive value is kept as it is, 12 as well as 1.
TEST_F(SX50Test, TheStartSendsItsRecordAndRefusesEveryHandleThatIsNotOne) {
    struct Case {
        std::int32_t handle;
        std::int16_t board;
        std::string message;  // empty: opened
    } cases[] = {
        {-1, 1, "Bad handle returned from SX50 driver"},
        {-7, 1, "Bad return from SX50 driver, error number -7"},
        {0, 1, "No handle (zero) returned from SX50 driver"},
        // A zero handle would fail every later call, whatever the board.
        {0, 0, "No handle (zero) returned from SX50 driver"},
        {12, 2, ""},
    };
    for (const Case& c : cases) {
        // The handle of the case before must go, or the check that a refused start leaves zero
        // would prove nothing.
        SX50 = {};
        op().boxes.clear();
        sx50_->calls.clear();
        sx50_->handle = c.handle;
        Settings.SX50InterfaceBoardType = c.board;
        if (c.message.empty()) {
            SX50InitInterface();
            EXPECT_EQ(SX50.SX50Handle, c.handle);
            EXPECT_TRUE(op().boxes.empty());
            ASSERT_FALSE(sx50_->calls.empty());
            EXPECT_EQ(sx50_->calls[0], "SX_Initialize 40 2 0 0 20000 30000 60000 100000 5 2 IOMapper5 IOMapper6");
        } else {
            EXPECT_THROW(SX50InitInterface(), Abort) << c.handle;
            EXPECT_EQ(SX50.SX50Handle, 0);
            ExpectOneBox("SX50InitInterface", c.message);
        }
    }
}

TEST_F(SX50Test, WithoutTheLibraryTheStartRefusesAndEveryCallNeedsAHandle) {
    SetSX50Library(nullptr);
    EXPECT_THROW(SX50InitInterface(), Abort);
    ExpectOneBox("SX50InitInterface", "The SX-50/51 interface library sx50_32.dll is not available on this computer, "
                                      "so the SX50 interface cannot be opened");
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"SX50MoveMotor", [] { SX50MoveMotor(1, 30000); }},
        {"SX50GetCounts", [] { double c = 0; float t = 0; SX50GetCounts(1, c, t); }},
        {"SX50StringOutput", [] { SX50StringOutput(1, "HV STAT"); }},
    };
    // One box for each call: the missing handle is reported and no attempt to blank the beam
    // follows, which would need the handle too.
    for (const auto& [title, call] : calls) {
        op().boxes.clear();
        EXPECT_THROW(call(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes.back().title, title);
        EXPECT_EQ(op().boxes.back().text, "SX50 interface handle is not initialized");
    }
}

// Two equal readings end the reading early. If they differ, a third is compared with both, and the
// value that occurs twice wins. If all three differ, a fourth is read and taken as it is, so
// 40000, 40100, 40200 and 40300 give 40300.
TEST_F(SX50Test, ThreeRedundantReadingsChooseAsTheyAgree) {
    struct Case {
        const char* name;
        std::deque<double> readings;
        double result;
        std::size_t reads;
    } cases[] = {
        {"agree", {40000, 40000}, 40000, 2},
        {"second and third", {40000, 40100, 40100}, 40100, 3},
        {"first and third", {40000, 40100, 40000}, 40000, 3},
        {"all differ", {40000, 40100, 40200, 40300}, 40300, 4},
    };
    Settings.SX50UseTripleRedundancyMotor = true;
    Open();
    for (const Case& c : cases) {
        sx50_->calls.clear();
        sx50_->positionReadings[1].values = c.readings;
        EXPECT_FLOAT_EQ(SX50GetMotorPosition(1), static_cast<float>(c.result)) << c.name;
        EXPECT_EQ(sx50_->CallsOf("SX_ReadSpectroPos").size(), c.reads) << c.name;
    }
    Settings.SX50UseTripleRedundancyCounter = true;
    SX50StartCounts(2, 10, 0);
    // Eleven seconds on, the ten-second count is over. The two timer readings agree at once, while
    // the counter needs its fourth reading, 5003.
    clock().AdvanceSeconds(11);
    sx50_->timerReadings[2].values = {10, 10};
    sx50_->counterReadings[2].values = {5000, 5001, 5002, 5003};
    double counts = 0;
    float elapsed = 0;
    EXPECT_TRUE(SX50GetCounts(2, counts, elapsed));
    EXPECT_DOUBLE_EQ(counts, 5003);
    EXPECT_FLOAT_EQ(elapsed, 10);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(SX50Test, ReducedSpeedsAndTimeOuts) {
    struct Case {
        float percent;
        std::string start;
    } cases[] = {
        {100, "SX_StartSpectro 1"},
        {0.5f, "SX_StartSpectroExt 1 3"},
        {50, "SX_StartSpectroExt 1 63"},
        {150, "SX_StartSpectroExt 1 127"},
    };
    Open();
    for (const Case& c : cases) {
        sx50_->calls.clear();
        SX50ChangeSpeed(1, c.percent);
        SX50MoveMotor(1, 30000);
        // The search matches the beginning of a call, so it finds both the plain and the extended
        // start.
        EXPECT_EQ(sx50_->CallsOf("SX_StartSpectro").at(0), c.start) << c.percent;
    }
    // A stuck move at reduced speed is never called timed out; at normal
    // speed it is after 100 s.
    sx50_->spectrometers[1].stuck = true;
    SX50ChangeSpeed(1, 10);
    SX50MoveMotor(1, 31000);
    clock().AdvanceSeconds(500);
    EXPECT_FALSE(SX50GetMotorStatus(1));
    // Back at normal speed the time limit applies again. The 99 seconds are within it, and two
    // more pass the limit of 100.
    SX50ChangeSpeed(1, 100);
    SX50MoveMotor(1, 32000);
    clock().AdvanceSeconds(99);
    EXPECT_FALSE(SX50GetMotorStatus(1));
    EXPECT_TRUE(op().boxes.empty());
    clock().AdvanceSeconds(2);
    EXPECT_THROW(SX50GetMotorStatus(1), Abort);
    ExpectOneBox("SX50GetMotorStatus", "Motor move on motor  1 timed out");
    // The beam was blanked first.
    EXPECT_EQ(sx50_->CallsOf("SX_SetFaraday"), std::vector<std::string>{"SX_SetFaraday -1"});
}

// Rounding adds one half and goes down to the whole number below: -3.5 becomes -3 and -3.7 becomes
// -4. Rounding halves away from zero would send -4 for both.
TEST_F(SX50Test, TargetsRoundHalvesUpAndAStopStopsWhatStillMoves) {
    Open();
    struct Case {
        float target;
        std::string load;
    } cases[] = {{-3.7f, "SX_LoadStageAbs 1 -4"}, {-3.5f, "SX_LoadStageAbs 1 -3"}, {2.5f, "SX_LoadStageAbs 1 3"}};
    for (const Case& c : cases) {
        sx50_->calls.clear();
        SX50MoveMotor(3, c.target);
        EXPECT_EQ(sx50_->CallsOf("SX_LoadStageAbs").at(0), c.load);
    }
    // Lets the stage moves of the loop finish, so that only the two moves started next are still
    // running at the stop.
    clock().AdvanceSeconds(10);
    SX50MoveMotor(1, 30000);
    SX50MoveMotor(4, 100);
    SX50ChangeSpeed(2, 20);
    sx50_->calls.clear();
    SX50StopAllMotors();
    // Motor 4 is stage axis 2, as the two spectrometers come before the stage. Spectrometer 2 and
    // the other axes are at rest and get no stop call.
    EXPECT_EQ(sx50_->CallsOf("SX_Stop"), (std::vector<std::string>{"SX_StopSpectro 1", "SX_StopStage 2"}));
    // The stop also ends the reduced speed of spectrometer 2, although it was not moving.
    // Otherwise its next move would still be slow.
    EXPECT_EQ(SX50.SX50ReducedSpeedFlags[2], 0);
}

TEST_F(SX50Test, ErrorNumbersShowTheirTextsAndBlankTheBeamOnce) {
    struct Case {
        std::int32_t number;
        std::string text;
    } cases[] = {
        {1, "Unable to load/link to low level driver"},
        {6, "Function returned non-zero status"},
        {13, "Internal driver error"},
        {14, "Unknown error number  14 returned from SX50_32.DLL"},
    };
    // Numbers past the end of the table, such as 14, get a text that quotes the number.
    for (const Case& c : cases) EXPECT_EQ(SX50GetErrorText(c.number), c.text);
    Open();
    // No number pending: a failed call is no error.
    sx50_->failures.byRoutine["SX_ReadCurrent"] = {0};
    float current = 0;
    EXPECT_TRUE(SX50GetFaraday(current));

    // The blank fails too: it reports once, then the error that asked for it.
    sx50_->failures.byRoutine["SX_ReadCurrent"] = {6};
    sx50_->failures.always["SX_SetFaraday"] = 3;
    EXPECT_THROW(SX50GetFaraday(current), Abort);
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].title, "SX50Faraday");
    EXPECT_EQ(op().boxes[0].text, "Interface not initialized");
    EXPECT_EQ(op().boxes[1].title, "SX50GetFaraday");
    EXPECT_EQ(op().boxes[1].text, "Function returned non-zero status");
    // A failed blank must not ask for another blank, or the two would call each other without end.
    EXPECT_EQ(sx50_->CallsOf("SX_SetFaraday").size(), 1u);
}

// Square brackets and blanks around the number are dropped before it is read. Empty brackets and
// an empty reply are refused like a word, and are not read as zero volts.
TEST_F(SX50Test, ConsoleRepliesAreNumbersOrRefused) {
    Settings.OperatingVoltagePresent = true;
    Open();
    struct Case {
        std::string reply;
        float kiloVolts;  // 0: refused
    } cases[] = {{"[15.5]", 15.5f}, {" 20 ", 20}, {"[abc]", 0}, {"", 0}, {"[]", 0}};
    for (const Case& c : cases) {
        op().boxes.clear();
        sx50_->console["PRIN 1 HV%"].values = {{c.reply, ">"}};
        // A voltage of -1 cannot come from any of the replies, so it shows that a refused reply
        // leaves the caller's value alone.
        float takeoff = 0, kv = -1, current = 0, size = 0;
        if (c.kiloVolts != 0) {
            SX50GetConditions(takeoff, kv, current, size);
            EXPECT_FLOAT_EQ(kv, c.kiloVolts) << c.reply;
        } else {
            EXPECT_THROW(SX50GetConditions(takeoff, kv, current, size), Abort) << c.reply;
            EXPECT_EQ(kv, -1);
            ExpectOneBox("SX50GetConditions", "The SX50 console reply to PRIN 1 HV% is not a number: " + c.reply);
        }
    }
    // The console's count is clamped to the buffer.
    sx50_->console["ECHO"].values = {{std::string(200, 'x'), ">"}};
    // The library reports its own count of characters read. A count of 500 is held at the buffer's
    // 128 and a negative one at zero, since either would otherwise run outside the buffer.
    sx50_->readCountOverride = 500;
    std::string reply;
    SX50StringWriteRead(2, 2, "ECHO", reply);
    EXPECT_EQ(reply.size(), 128u);
    sx50_->readCountOverride = -5;
    SX50StringWriteRead(2, 2, "ECHO", reply);
    EXPECT_TRUE(reply.empty());
}

TEST_F(SX50Test, TheConsoleExchangeIsLockedWhenAskedAndUnlockedAfterAFailure) {
    Settings.SX50UseDriverLocking = true;
    Open();
    std::string reply;
    SX50StringWriteRead(1, 2, "PRIN 1 CURR", reply);
    EXPECT_EQ(reply, "OK");
    // The write has already gone out when the read fails, so the lock is held at that moment.
    // Leaving without the unlock would block the next user of the driver.
    sx50_->failures.byRoutine["SX_ReadSEM"] = {4};
    EXPECT_THROW(SX50StringWriteRead(1, 1, "HV STAT", reply), Abort);
    std::vector<std::string> locks;
    for (const auto& c : sx50_->calls)
        if (c.rfind("SX_Lock", 0) == 0 || c.rfind("SX_Unlock", 0) == 0) locks.push_back(c);
    // One pair for the exchange that worked and one for the exchange that failed, each lock
    // followed by its unlock.
    EXPECT_EQ(locks, (std::vector<std::string>{"SX_Lock 100000", "SX_Unlock", "SX_Lock 100000", "SX_Unlock"}));
}

// Names are compared without regard to case and by their first four characters. "peth" therefore
// matches both PETH and PETHX, and the later one in the list is returned. If nothing matches, the
// caller's string is left as it was.
TEST_F(SX50Test, TheCrystalInPositionIsTheLastConfiguredMatch) {
    Configure(2, {"PETH", "LIF", "PETHX"});
    Open();
    struct Case {
        std::string reply, expected;
    } cases[] = {{"[peth ]", "PETHX"}, {"[LIF]", "LIF"}, {"[TAP]", "unchanged"}};
    for (const Case& c : cases) {
        sx50_->console["PRIN 1 XNAM$[2]"].values = {{c.reply, ">"}};
        std::string crystal = "unchanged";
        SX50GetCrystalPosition(2, crystal);
        EXPECT_EQ(crystal, c.expected) << c.reply;
    }
    // A crystal that is not configured is refused before anything is sent.
    sx50_->calls.clear();
    EXPECT_THROW(SX50ChangeCrystal(1, "TAP"), Abort);
    ExpectOneBox("SX50ChangeCrystal", "Crystal TAP is not valid for spectrometer  1");
    EXPECT_TRUE(sx50_->CallsOf("SX_SetXtal").empty());
    // A change that never ends times out after 300 s.
    SX50ChangeCrystal(1, "petHx");
    // The name goes out in upper case and cut to four characters, which is why PETHX is sent as
    // PETH.
    EXPECT_EQ(sx50_->CallsOf("SX_SetXtal").at(0), "SX_SetXtal 1 PETH");
    // Longer than the limit of 300 seconds, so the change is still running at 299 and is given up
    // at 301.
    sx50_->crystalSeconds = 1000;
    SX50ChangeCrystal(1, "LIF");
    clock().AdvanceSeconds(299);
    EXPECT_FALSE(SX50GetCrystalStatus(1));
    clock().AdvanceSeconds(2);
    EXPECT_THROW(SX50GetCrystalStatus(1), Abort);
    ExpectOneBox("SX50GetCrystalStatus", "Crystal flip on spectrometer  1 timed out");
}

// The items go out as baseline, window, gain, bias, mode and dead time, each as a product cut to a
// whole number: 4.3 * 10 = 43, and 1500.9 * 1 is sent as 1500, not 1501. A mode of -1 is sent as
// 1. The crystal name is cut to four characters, LIFH.
TEST_F(SX50Test, PHAItemsGoInOrderAsWholeProductsAndTheReadKeepsTheInstrumentsDeadTimeCode) {
    Settings.PHAHardwarePresent = true;
    Settings.PHAGainBiasPresent = true;
    Settings.PHAInteDiffPresent = true;
    Settings.PHADeadtimePresent = true;
    Tables.ScalerBaselineFactors[1] = 10;
    Tables.ScalerWindowFactors[1] = 100;
    Tables.ScalerGainFactors[1] = 1;
    Tables.ScalerBiasFactors[1] = 0.5f;
    // The last PHA item is sent from this table. The dead time of 2 in the call does not appear in
    // the line sent.
    Tables.ScalerSX50PHACodes[1] = 7;
    Spectrometers.CurrentCrystals[1] = "LIFH2";
    Open();
    SX50SetPHAParameters(1, 4.3f, 1.1f, 1500.9f, 1700, -1, 2);
    EXPECT_EQ(sx50_->CallsOf("SX_SetPHA"),
              (std::vector<std::string>{"SX_SetPHA 1 LIFH 3 43", "SX_SetPHA 1 LIFH 4 110", "SX_SetPHA 1 LIFH 1 1500",
                                        "SX_SetPHA 1 LIFH 0 850", "SX_SetPHA 1 LIFH 5 1", "SX_SetPHA 1 LIFH 2 7"}));
    // The instrument now holds another code than the table. The read stores it in the table and
    // leaves the caller's dead time at 9, because a code is no time that could be returned.
    sx50_->pha[{1, 2}] = 3;
    float baseline = 0, window = 0, gain = 0, bias = 0, dead = 9;
    std::int16_t mode = 0;
    SX50GetPHAParameters(1, baseline, window, gain, bias, mode, dead);
    EXPECT_FLOAT_EQ(baseline, 4.3f);
    EXPECT_FLOAT_EQ(window, 1.1f);
    EXPECT_FLOAT_EQ(bias, 1700);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(dead, 9);
    EXPECT_EQ(Tables.ScalerSX50PHACodes[1], 3);
    // The next setting sends back the code the instrument holds.
    sx50_->calls.clear();
    SX50SetPHAParameters(1, 4.3f, 1.1f, 1500.9f, 1700, -1, 2);
    EXPECT_EQ(sx50_->CallsOf("SX_SetPHA").back(), "SX_SetPHA 1 LIFH 2 3");
    // A value beyond the instrument's range sends nothing.
    sx50_->calls.clear();
    // The product here is 4000 * 10 = 40000. It is refused before the first item goes out, so the
    // scaler keeps a consistent set of values.
    EXPECT_THROW(SX50SetPHAParameters(1, 4000, 1, 1, 1, 0, 0), Abort);
    EXPECT_TRUE(sx50_->CallsOf("SX_SetPHA").empty());
}

TEST_F(SX50Test, NamedConditionsCheckTheirNameAndWaitForTheColumnWithinALimit) {
    Settings.ColumnConditionPresent = true;
    Settings.ColumnConditionChangeDelay = 1;
    Settings.OperatingVoltagePresent = true;
    Settings.BeamCurrentPresent = true;
    Open();
    sx50_->console["PRIN 1 HV%"].values = {{"[15]", ">"}};
    sx50_->console["PRIN 1 CURR"].values = {{"[20]", ">"}};
    // An empty name, a name of blanks only and one of five characters are all refused before
    // anything is written to the column. The message quotes the name as it was given.
    for (const char* name : {"", "   ", "hv155"}) {
        sx50_->calls.clear();
        EXPECT_THROW(SX50SetColumnCondition(40, 15, 20, 1, name), Abort);
        EXPECT_TRUE(sx50_->CallsOf("SX_Write").empty());
        ExpectOneBox("SX50SetColumnCondition", std::string("The specified column condition string ") + name +
                                                   " is less than 1 or greater than 4 characters");
    }
    sx50_->calls.clear();
    // The setting is polled until the console answers 0: the answers 2, 1 and 0 take three
    // questions, and only then is the condition recorded.
    sx50_->console["SETU WAIT"].values = {{"[2]", ">"}, {"[1]", ">"}, {"[0]", ">"}};
    SX50SetColumnCondition(40, 15, 20, 1, "hv15");
    EXPECT_EQ(sx50_->CallsOf("SX_WriteSEM SETU"),
              (std::vector<std::string>{"SX_WriteSEM SETU hv15", "SX_WriteSEM SETU WAIT", "SX_WriteSEM SETU WAIT",
                                        "SX_WriteSEM SETU WAIT"}));
    EXPECT_EQ(SX50.SX50LastConditions.LastColumnCondition, "hv15");
    // Unchanged: nothing sent, unless the column has left the condition.
    sx50_->calls.clear();
    SX50SetColumnCondition(40, 15, 20, 1, "hv15");
    EXPECT_TRUE(sx50_->CallsOf("SX_WriteSEM SETU").empty());
    // The name is unchanged, but the first voltage read is 10 instead of 15, so the column has
    // been altered by other means and the condition is sent again.
    sx50_->console["PRIN 1 HV%"].values = {{"[10]", ">"}, {"[15]", ">"}};
    SX50SetColumnCondition(40, 15, 20, 1, "hv15");
    EXPECT_EQ(sx50_->CallsOf("SX_WriteSEM SETU").front(), "SX_WriteSEM SETU hv15");

    // A column that never settles, or answers no number, fails.
    sx50_->console["SETU WAIT"].values = {{"[1]", ">"}};
    const double since = Clock().Now();
    EXPECT_THROW(SX50SetColumnCondition(40, 15, 20, 1, "hv20"), Abort);
    EXPECT_NEAR((Clock().Now() - since) * 86400, 300, 2);
    ExpectOneBox("SX50SetColumnCondition", "The setting of column condition hv20 is not done after 5 minutes");
    // The record still names the last condition that was completed. Recording hv20 would make a
    // second request for it look already fulfilled.
    EXPECT_EQ(SX50.SX50LastConditions.LastColumnCondition, "hv15");
    sx50_->console["SETU WAIT"].values = {{"[busy]", ">"}};
    EXPECT_THROW(SX50SetColumnCondition(40, 15, 20, 1, "hv20"), Abort);
    ExpectOneBox("SX50SetColumnCondition", "The SX50 console reply to SETU WAIT is not a number: [busy]");
}

// Voltage, current and size are set in that order the first time. The second call finds the
// voltage and current read back within their tolerances and the size unchanged, and sends nothing.
TEST_F(SX50Test, ConditionsFollowTheSharedRuleAndTheForcedSize) {
    Settings.OperatingVoltagePresent = true;
    Settings.BeamCurrentPresent = true;
    Settings.BeamSizePresent = true;
    Settings.OperatingVoltageTolerance = 0.01f;
    Settings.BeamCurrentTolerance = 0.01f;
    Open();
    sx50_->console["PRIN 1 HV%"].values = {{"[15]", ">"}};
    sx50_->console["PRIN 1 CURR"].values = {{"[20]", ">"}};
    SX50SetConditions(40, 15, 20, 1);
    EXPECT_EQ(sx50_->CallsOf("SX_Set"),
              (std::vector<std::string>{"SX_SetAccVol 15", "SX_SetCurrent 20", "SX_SetSize 1"}));
    sx50_->calls.clear();
    SX50SetConditions(40, 15, 20, 1);
    EXPECT_TRUE(sx50_->CallsOf("SX_Set").empty());
    // The flag makes the size go out again although it is unchanged, and it leaves the voltage and
    // the current alone.
    ConditionForce.ForceSizeFlag = true;
    SX50SetConditions(40, 15, 20, 1);
    EXPECT_EQ(sx50_->CallsOf("SX_Set"), std::vector<std::string>{"SX_SetSize 1"});
}

TEST_F(SX50Test, CountsEndWithTheirTimeAndTheLastCounterStopRestoresTheLight) {
    Settings.EDSThinWindowPresent = true;
    RunOptions.AcquireEDSWeightPercentsFlag = true;
    Settings.SX50PostAcquireString = "  POST 1 ";
    Open();
    SX50StartCounts(1, 2, 100000);
    double counts = 0;
    float elapsed = 0;
    EXPECT_FALSE(SX50GetCounts(1, counts, elapsed));
    // A count that has only just begun reports a tiny time instead of zero, because the shared
    // count reader refuses a count time of zero as an error.
    EXPECT_FLOAT_EQ(elapsed, 0.0001f);
    clock().AdvanceSeconds(3);
    EXPECT_TRUE(SX50GetCounts(1, counts, elapsed));
    // Three seconds have passed, but the time is reported as the two seconds asked for.
    EXPECT_FLOAT_EQ(elapsed, 2);
    EXPECT_DOUBLE_EQ(counts, 2000);
    // A count past single precision stays whole.
    sx50_->counterReadings[1].values = {16777217};
    SX50GetCounts(1, counts, elapsed);
    EXPECT_DOUBLE_EQ(counts, 16777217);

    SX50SetConditions(40, 15, 20, 1);
    EXPECT_TRUE(SX50.SX50SampleLightDimmed);
    sx50_->calls.clear();
    SX50StopAllCounters();
    // The light comes back first, then the configured string goes out without the blanks around
    // it.
    EXPECT_EQ(sx50_->CallsOf("SX_WriteSEM"),
              (std::vector<std::string>{"SX_WriteSEM LIGH SAMP 6", "SX_WriteSEM POST 1"}));
    EXPECT_FALSE(SX50.SX50SampleLightDimmed);
    // This option is a global, and leaving it on would change what other tests send to the
    // console.
    RunOptions.AcquireEDSWeightPercentsFlag = false;
}

TEST_F(SX50Test, TheAutoFocusEndsAndAStuckOneTimesOut) {
    Settings.RealTimeInterval = 1;
    Open();
    SX50AutoFocus();
    // The light is switched for focusing before the focus itself is started.
    EXPECT_EQ(sx50_->calls.front(), "SX_WriteSEM LIGH SAMP FOCU");
    // A focus that never reports its end must stop at the limit, not hold the program in its
    // polling loop.
    sx50_->focusStuck = true;
    EXPECT_THROW(SX50AutoFocus(), Abort);
    ExpectOneBox("SX50AutoFocus", "Auto focus is not done after 5 minutes");
}


// Each stage axis goes to the library as its own axis number (X 1, Y 2,
// Z 3) with the target rounded to whole units and is read back from it;
// each PHA item goes as its value times its own factor (baseline 10,
// window 100, gain 2.5, bias 0.5) and comes back divided by it; the
// magnification goes as its whole part and is read as the console gives it.
TEST_F(SX50Test, EachStageAxisPHAItemAndTheMagnificationConvertOnTheirOwn) {
    Settings.PHAHardwarePresent = true;
    Settings.PHAGainBiasPresent = true;
    Settings.ImageInterfacePresent = true;
    Tables.ScalerBaselineFactors[1] = 10;
    Tables.ScalerWindowFactors[1] = 100;
    Tables.ScalerGainFactors[1] = 2.5f;
    Tables.ScalerBiasFactors[1] = 0.5f;
    Spectrometers.CurrentCrystals[1] = "PET";
    Open();
    // The three positions differ in size and sign, so an axis read from another's number shows at
    // once.
    sx50_->stage[1].position = 101;
    sx50_->stage[2].position = -202;
    sx50_->stage[3].position = 33;
    struct Axis {
        const char* name;
        std::int16_t motor;
        float read, target;
        std::string load;
    };
    const Axis axes[] = {
        {"X", 3, 101, 12.4f, "SX_LoadStageAbs 1 12"},
        {"Y", 4, -202, -7.6f, "SX_LoadStageAbs 2 -8"},
        {"Z", 5, 33, 3.5f, "SX_LoadStageAbs 3 4"},
    };
    for (const Axis& a : axes) {
        SCOPED_TRACE(a.name);
        EXPECT_FLOAT_EQ(SX50GetMotorPosition(a.motor), a.read);
        sx50_->calls.clear();
        SX50MoveMotor(a.motor, a.target);
        EXPECT_EQ(sx50_->CallsOf("SX_LoadStageAbs"), std::vector<std::string>{a.load});
    }

    // Only four items are expected, since the mode and dead time flags are not set in this test.
    sx50_->calls.clear();
    SX50SetPHAParameters(1, 4.3f, 1.1f, 600, 1700, 0, 0);
    EXPECT_EQ(sx50_->CallsOf("SX_SetPHA"),
              (std::vector<std::string>{"SX_SetPHA 1 PET 3 43", "SX_SetPHA 1 PET 4 110", "SX_SetPHA 1 PET 1 1500",
                                        "SX_SetPHA 1 PET 0 850"}));
    // These differ from the values just sent, so the read must come from the instrument and not
    // from what was set: 86 / 10 = 8.6, 250 / 100 = 2.5, 2000 / 2.5 = 800 and 900 / 0.5 = 1800.
    sx50_->pha[{1, 3}] = 86;
    sx50_->pha[{1, 4}] = 250;
    sx50_->pha[{1, 1}] = 2000;
    sx50_->pha[{1, 0}] = 900;
    float baseline = 0, window = 0, gain = 0, bias = 0, dead = 0;
    std::int16_t mode = 0;
    SX50GetPHAParameters(1, baseline, window, gain, bias, mode, dead);
    const struct {
        const char* item;
        float read, expected;
    } items[] = {{"baseline", baseline, 8.6f}, {"window", window, 2.5f}, {"gain", gain, 800}, {"bias", bias, 1800}};
    for (const auto& i : items) EXPECT_FLOAT_EQ(i.read, i.expected) << i.item;

    // The console reports 1250 whatever is set, which separates the value read from the 400 sent.
    // The set value is cut, not rounded: 400.7 goes out as 400.
    sx50_->console["PRIN 1 MAGN#"].values = {{"[1250]", ">"}};
    SX50SetMagnification(400.7f);
    EXPECT_EQ(sx50_->CallsOf("SX_WriteSEM MAGN"), std::vector<std::string>{"SX_WriteSEM MAGN 400"});
    float magnification = 0;
    SX50GetMagnification(magnification);
    EXPECT_FLOAT_EQ(magnification, 1250);
}

}  // namespace
}  // namespace tarvelin::test
