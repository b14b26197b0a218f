// The beam and column operations: blanking with its settle wait and the
// shared flag, beam and absorbed current readings, the conditions, the
// column condition files and the instrument's own facilities.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "instrument/faraday_stage.h"
#include "instrument/process_flags.h"
#include "instrument/realtime_beam.h"
#include "instrument_fixture.h"
#include "support/comma_locale.h"
#include "support/typed_inputs.h"

namespace tarvelin {
namespace {

using test::RecordingDriver;

// A least reading of 0.1 counts and a count time of 1, which means one average, keep the readings
// simple. The unit is set because the prompts and the near-zero warning print it.
class BeamTest : public test::InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        Settings.MinimumFaradayCounts = 0.1f;
        Settings.FaradayCountTime = 1;
        ProgramData.FaradayCurrentUnits = "nA";
    }
    // Measures on the fixture's clock, the same one the waits are checked against.
    std::int64_t Elapsed(std::int64_t startMs) { return Clock().Milliseconds() - startMs; }
};

TEST_F(BeamTest, BlankingWaitsItsSettleTimeThenRecordsTheBeamAndTheSharedFlag) {
    UseSimulator();
    Settings.FaradayWaitInTime = 0.5f;
    Settings.FaradayWaitOutTime = 1.5f;
    struct Case {
        // Mode 1 blanks the beam and uses the wait-in time, mode 2 unblanks it and uses the
        // wait-out time. The two times differ so that swapping them would fail the first case's
        // flag check or the second case's wait.
        std::int16_t mode;
        std::int64_t waitMs;
        bool beamOn;
    };
    for (const Case c : {Case{1, 500, false}, Case{2, 1500, true}}) {
        const std::int64_t start = Clock().Milliseconds();
        RealTimeFaraday(c.mode);
        EXPECT_GE(Elapsed(start), c.waitMs) << c.mode;
        EXPECT_EQ(Instrument.BeamOn, c.beamOn) << c.mode;
        // Entry 1 of the shared flags holds the mode last sent, 1 for blanked and 2 for unblanked.
        EXPECT_TRUE(RealtimeProcessFlagsGet(1, c.mode)) << c.mode;
    }
}

TEST_F(BeamTest, AStopDuringTheSettleWaitStillRecordsWhatTheDriverWasTold) {
    RecordingDriver& driver = UseRecorder(2);
    Settings.FaradayWaitOutTime = 5;
    Instrument.BeamOn = false;
    // Both records start as blanked, so finding them unblanked at the end proves that the
    // interrupted call updated them.
    RealtimeProcessFlagsSet(1, 1);
    // The stop comes from inside the settle wait, after the driver has already been told to
    // unblank. Leaving the old state in place would make the program believe in a blanked beam
    // while the real one is on.
    onPump = [] { Flags.AbortFlag = true; };
    EXPECT_THROW(RealTimeFaraday(2), Abort);
    EXPECT_EQ(driver.Names(), std::vector<std::string>{"Faraday 2"});
    // The recorder notes the busy flag at the moment of the call, so this shows it was raised
    // around the driver command.
    EXPECT_TRUE(driver.calls[0].busy);
    EXPECT_TRUE(Instrument.BeamOn);
    onPump = nullptr;
    Flags.AbortFlag = false;
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 2));
}

TEST_F(BeamTest, ADriverThatFailsToBlankChangesNothing) {
    RecordingDriver& driver = UseRecorder(2);
    Instrument.BeamOn = true;
    driver.failNext = true;
    EXPECT_THROW(RealTimeFaraday(1), Abort);
    // The failure comes from the driver command itself, so the beam state must stay as it was, and
    // the busy flag must be released on the way out.
    EXPECT_TRUE(Instrument.BeamOn);
    EXPECT_FALSE(Flags.BusyFlag);
}

TEST_F(BeamTest, AveragesAreTheCountTimeRoundedAndAtLeastOne) {
    RecordingDriver& driver = UseRecorder(3);
    driver.currents = {{10}, {20}, {60}};
    struct Case {
        // A half rounds up: 0.5 gives 1 reading and 2.5 gives 3, with a mean of (10 + 20 + 60) / 3
        // = 30, while 1.49 gives 1.
        float countTime;
        int readings;
        float mean;
    };
    for (const Case c : {Case{0.5f, 1, 10}, Case{2.5f, 3, 30}, Case{1.49f, 1, 60}}) {
        driver.calls.clear();
        // The first case has used up the 10, so the readings are filled in again. The last case is
        // not refilled and gets 60, the last reading, once more.
        if (c.countTime == 2.5f) driver.currents = {{10}, {20}, {60}};
        Settings.FaradayCountTime = c.countTime;
        float current = -1;
        RealTimeGetFaraday3(current);
        // Counting the calls is enough because a successful reading sends nothing but the readings
        // themselves.
        EXPECT_EQ(static_cast<int>(driver.calls.size()), c.readings) << c.countTime;
        EXPECT_FLOAT_EQ(current, c.mean) << c.countTime;
    }

    // 0.4 rounds to 0 averages, which would leave nothing to divide the sum by.
    Settings.FaradayCountTime = 0.4f;
    driver.calls.clear();
    float current = -1;
    EXPECT_THROW(RealTimeGetFaraday3(current), Abort);
    EXPECT_EQ(LastBox().text, "Invalid number of faraday averages (must be at least one)");
    EXPECT_EQ(LastBox().title, "RealtimeGetFaraday3");
    // The beam was blanked before the message, and nothing was read.
    EXPECT_EQ(driver.Names(), std::vector<std::string>{"Faraday 1"});
    // The absorbed current takes its number of averages from the same count time.
    EXPECT_THROW(RealTimeGetAbsorbed3(current), Abort);
    EXPECT_EQ(LastBox().text, "Invalid number of absorbed current averages (must be at least one)");
}

TEST_F(BeamTest, TheSimulatedBeamCurrentFollowsTheNominalCurrent) {
    UseSimulator();
    Settings.FaradayCupPresent = true;
    // The arguments are the count time, or number of averages, and the nominal current. The
    // simulator returns that nominal current as its reading, so 25 is expected back.
    RealTimeStartFaraday(1, 25);
    EXPECT_FALSE(Instrument.BeamOn);  // the cup is in
    EXPECT_FALSE(Counting.FaradayDone);
    RealTimeGetFaraday();
    EXPECT_TRUE(Counting.FaradayDone);
    EXPECT_FLOAT_EQ(Counting.FaradayCurrent, 25);
    EXPECT_FLOAT_EQ(Counting.FaradayTime, 1);

    // A finished measurement is not read again.
    Demo.DemoFaradayCurrent = 99;
    // The done flag stops a second read; without that check the changed simulator value of 99
    // would replace the result.
    RealTimeGetFaraday();
    EXPECT_FLOAT_EQ(Counting.FaradayCurrent, 25);
}

TEST_F(BeamTest, StartsBlankOrUnblankAndStartTheDriverAsTheCupIsConfigured) {
    struct Case {
        std::int16_t type;
        bool cupPresent;
        std::int16_t cupType;
        // The start hands each interface what it needs: with arguments 2 and 30, type 0 gets the
        // nominal current 30, type 1 the count time 2 and type 3 a plain 0. A cup type above 0
        // means that the operator enters the current, so the driver is not started at all, though
        // the beam is still blanked.
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, true, 0, {"Faraday 1", "StartFaraday 30"}},
        {0, false, 0, {"Faraday 2", "StartFaraday 30"}},
        {1, true, 0, {"Faraday 1", "StartFaraday 2"}},
        {3, true, 0, {"Faraday 1", "StartFaraday 0"}},
        {3, true, 1, {"Faraday 1"}},
    };
    for (const Case& c : cases) {
        RecordingDriver& driver = UseRecorder(c.type);
        Settings.FaradayCupPresent = c.cupPresent;
        Settings.FaradayCupType = c.cupType;
        RealTimeStartFaraday(2, 30);
        EXPECT_EQ(driver.Names(), c.calls) << c.type << " " << c.cupPresent << " " << c.cupType;
        // Neither idle nor done marks a measurement under way, which a later read has to finish.
        EXPECT_FALSE(Counting.FaradayIdle);
        EXPECT_FALSE(Counting.FaradayDone);
    }
}

TEST_F(BeamTest, AZeroAverageCountRefusesTheStartWithTheWordOfTheInterface) {
    // The same zero argument is a count time on type 2 and a number of averages on type 3, and the
    // message has to follow.
    for (std::int16_t type : {2, 3}) {
        UseRecorder(type);
        EXPECT_THROW(RealTimeStartFaraday(0, 30), Abort);
        EXPECT_EQ(LastBox().text, type == 2 ? "Faraday count time is zero" : "Faraday averages is zero");
        EXPECT_THROW(RealTimeStartAbsorbed(0, 30), Abort);
        EXPECT_EQ(LastBox().text, type == 2 ? "Absorbed count time is zero" : "Absorbed averages is zero");
    }
}

TEST_F(BeamTest, TheAbsorbedCurrentAlwaysUnblanksAndAlwaysStartsTheDriver) {
    RecordingDriver& driver = UseRecorder(3);
    // These two settings would make a Faraday start blank the beam and skip the driver. The
    // absorbed current ignores both.
    Settings.FaradayCupPresent = true;
    Settings.FaradayCupType = 1;
    RealTimeStartAbsorbed(2, 30);
    EXPECT_EQ(driver.Names(), (std::vector<std::string>{"Faraday 2", "StartAbsorbed 0"}));
}

TEST_F(BeamTest, TheOperatorTypesTheCurrentWhenTheCupIsRead) {
    UseRecorder(3);
    Settings.FaradayCupType = 1;
    RealTimeStartFaraday(1, 30);
    // The start asks nothing; the prompt appears when the current is read, so the answer is queued
    // only now.
    op().inputs = {std::string("12.5")};
    RealTimeGetFaraday();
    EXPECT_FLOAT_EQ(Counting.FaradayCurrent, 12.5f);
    EXPECT_TRUE(Counting.FaradayDone);
    EXPECT_EQ(op().inputPrompts.back().text, "Enter Beam Current in nA");
    EXPECT_EQ(op().inputPrompts.back().title, "RealTimeGetFaraday2");

    // The last entry is offered next time; a cancel fails without a box.
    float current = 0;
    // An empty optional stands for the cancel button.
    op().inputs = {std::nullopt};
    const std::size_t boxes = op().boxes.size();
    EXPECT_THROW(RealTimeGetFaraday2(current), Abort);
    EXPECT_EQ(op().boxes.size(), boxes);
    // A cancel must leave the remembered entry alone, or the next prompt would offer a wrong
    // value.
    EXPECT_FLOAT_EQ(Instrument.LastEnteredBeamCurrent, 12.5f);
}

// A current typed into the prompt is read as a box's number: whatever the
// range cannot take is refused naming the current, the text and the range,
// and the prompt asks again; the operator's cancel then stores nothing.
TEST_F(BeamTest, ATypedCurrentIsRefusedOrTakenAsTheNumberMeant) {
    UseRecorder(3);
    Settings.FaradayCupType = 1;
    // The two prompts share one set of checks and differ in the function called, the accepted
    // range and the remembered entry. Only the absorbed current may be negative.
    struct Prompt {
        const char* name;
        void (*get)(float&);
        test::TypedBoxRange range;
        // A reference, so that the checks see the instrument's own field change and not a copy
        // taken when the table was built.
        float& lastEntered;
    };
    const Prompt prompts[] = {
        {"beam", RealTimeGetFaraday2, {"Beam current", "between 0 and 10000", 0, 10000},
         Instrument.LastEnteredBeamCurrent},
        {"absorbed", RealTimeGetAbsorbed2, {"Absorbed current", "between -10000 and 10000", -10000, 10000},
         Instrument.LastEnteredAbsorbedCurrent},
    };
    for (const Prompt& p : prompts) {
        SCOPED_TRACE(p.name);
        // A known value, distinct from the -1 in current, so that an unwanted write to either one
        // shows up in the stored text.
        p.lastEntered = 3.5f;
        float current = -1;
        std::size_t asked = 0;
        test::ExpectTypedInputs(
            op(), p.range,
            {.type =
                 [&](const std::string& text) {
                     // Reset for each typed text; a number accepted earlier would otherwise pass
                     // for the result of this one.
                     current = -1;
                     // Counted before the call, so that the prompts of this entry alone can be
                     // worked out afterwards.
                     asked = op().inputPrompts.size();
                     // What the range cannot take is asked again: the cancel
                     // answers the second prompt.
                     op().inputs = {text, std::nullopt};
                 },
             .ok =
                 [&] {
                     try {
                         p.get(current);
                     } catch (const Abort&) {
                         // One prompt for the refused text and one more that is cancelled make
                         // two. A single prompt would mean that the refusal had given up without
                         // asking again.
                         EXPECT_EQ(op().inputPrompts.size(), asked + 2) << "a refusal asks again";
                         // Passed on so that the helper still sees the entry fail.
                         throw;
                     }
                 },
             .stored = [&] { return StrNoBlank(p.lastEntered) + " " + StrNoBlank(current); },
             .value = [&] { return double(current); }});
        // A slip costs one more answer: the next is taken.
        test::CommaDecimalLocale comma;
        // The first answer is refused with a box. The second uses the comma of the locale set
        // above and must come out as 12.5, not 12 or 125.
        op().inputs = {std::string("12abc"), std::string("12,5")};
        const std::size_t shown = op().boxes.size();
        p.get(current);
        EXPECT_FLOAT_EQ(current, 12.5f);
        EXPECT_FLOAT_EQ(p.lastEntered, 12.5f);
        // Exactly one box for the slip; the accepted answer adds none.
        ASSERT_EQ(op().boxes.size(), shown + 1);
        EXPECT_EQ(op().boxes.back().text, p.range.name + " 12abc is not a number (must be " + p.range.range + ")");
    }
}

TEST_F(BeamTest, ACountingInterfaceIsPolledUntilItsCountEnds) {
    RecordingDriver& driver = UseRecorder(1);
    RealTimeStartFaraday(3, 30);
    // Each entry is a reading, its time and whether the count has ended. The first says not yet,
    // so the measurement stays open for the next poll.
    driver.currents = {{0, 0, false}, {250, 2, true}};
    RealTimeGetFaraday();
    EXPECT_FALSE(Counting.FaradayDone);
    RealTimeGetFaraday();
    EXPECT_TRUE(Counting.FaradayDone);
    // The reading is stored as given: 250 counted over 2 seconds is not divided by the time.
    EXPECT_FLOAT_EQ(Counting.FaradayCurrent, 250);
    EXPECT_FLOAT_EQ(Counting.FaradayTime, 2);
}

TEST_F(BeamTest, ANearZeroCurrentIsAPlainWarning) {
    RecordingDriver& driver = UseRecorder(3);
    ProgramData.FaradayCurrentUnits = "nA";
    RealTimeStartFaraday(1, 30);
    driver.calls.clear();
    // Below the least reading of 0.1, so the read ends in the warning.
    driver.currents = {{0.05f}};
    EXPECT_THROW(RealTimeGetFaraday(), Abort);
    EXPECT_EQ(LastBox().title, "RealTimeGetFaraday");
    EXPECT_EQ(LastBox().text, "Beam current is near zero ( .05 nA), the filament may be blown, please check");
    // An empty error file shows that the warning is meant for the operator and is not logged as a
    // program error.
    EXPECT_EQ(ReadFile("TARVELIN.ERR"), "");
    // No blanking call for it.
    EXPECT_EQ(driver.Names(), std::vector<std::string>{"GetFaraday"});
}

// A reading is taken as a current in nA whatever the counts-to-current
// factor: the driver's counts are divided by it, the operator's nA are not,
// and the range and the least beam apply to what each of them means.
TEST_F(BeamTest, AReadingIsTakenAsACurrentWhateverTheFactor) {
    struct Case {
        const char* what;
        float factor;             // counts per nA
        std::int16_t interface;   // 1 counts over its own time, 3 averages
        std::int16_t cupType;     // above 0: the operator enters the current
        float reading, time;      // what the driver gives
        float current;            // Counting.FaradayCurrent afterwards
        const char* refusal;
    };
    // 2500 counts at 100 per nA are 25 nA. The 20000 row would fail if the limit of 10000 were
    // applied to counts instead of nA, and the 5 count row would fail if the least reading of 0.1
    // were compared with its 0.05 nA. In the refused row 0.05 counts are too few, yet the message
    // gives the current, 0.05 / 2 = .025 nA. The entered 12.5 would become 0.125 if it were
    // divided too.
    const Case cases[] = {
        {"counting, factor 100", 100, 1, 0, 2500, 2, 25, ""},
        {"averaging, factor 100", 100, 3, 0, 2500, 0, 25, ""},
        {"averaging, factor 1", 1, 3, 0, 2500, 0, 2500, ""},
        {"200 nA read as 20000 counts is in range", 100, 3, 0, 20000, 0, 200, ""},
        {"5 counts are a beam, though only 0.05 nA", 100, 3, 0, 5, 0, 0.05f, ""},
        {"0.05 counts are none", 2, 3, 0, 0.05f, 0, 0.025f,
         "Beam current is near zero ( .025 nA), the filament may be blown, please check"},
        {"entered in nA", 100, 3, 1, 0, 0, 12.5f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings.FaradayCountsToCurrentFactor = c.factor;
        Settings.FaradayCupType = c.cupType;
        RecordingDriver& driver = UseRecorder(c.interface);
        RealTimeStartFaraday(1, 30);
        driver.currents = {{c.reading, c.time, true}};
        // Queued for each case but used only where the cup type asks the operator.
        op().inputs = {std::string("12.5")};
        op().boxes.clear();
        if (*c.refusal) {
            EXPECT_THROW(RealTimeGetFaraday(), Abort);
            EXPECT_EQ(LastBox().text, c.refusal);
        } else {
            RealTimeGetFaraday();
            EXPECT_TRUE(op().boxes.empty()) << LastBox().text;
        }
        // Checked after a refusal as well: the near-zero current is stored before the warning is
        // raised.
        EXPECT_FLOAT_EQ(Counting.FaradayCurrent, c.current);
    }
}

// Places the cup at a stage position away from the sample, so that a reading needs a trip there
// and back. Slots 1 and 2 of the cup position belong to motors 3 and 4, which start at 1000 and
// 2000.
class FaradayStageTripTest : public BeamTest {
protected:
    void SetUp() override {
        BeamTest::SetUp();
        Settings.FaradayStagePresent = true;
        Settings.FaradayStagePositions = {};
        Settings.FaradayStagePositions[1] = 500;
        Settings.FaradayStagePositions[2] = -700;
        Instrument.MotorPositions[3] = 1000;
        Instrument.MotorPositions[4] = 2000;
        Instrument.MotorPositions[6] = 1;
        UseSimulator();
    }
};

TEST_F(FaradayStageTripTest, TheStageGoesToTheCupAndComesBackEvenWhenTheCurrentIsNearZero) {
    // A nominal current of 0.01 is below the least reading of 0.1 and forces the warning while the
    // stage is away at the cup.
    RealTimeStartFaraday(1, 0.01f);
    EXPECT_THROW(RealTimeGetFaraday(), Abort);
    EXPECT_EQ(LastBox().title, "RealTimeGetFaraday");
    // Reads the positions back from the driver before comparing. The stored values alone could
    // still be the old ones even if the stage had stayed at the cup.
    RealTimeGetMotorPosition(3);
    RealTimeGetMotorPosition(4);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[3], 1000);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[4], 2000);
}

TEST_F(FaradayStageTripTest, ACountingReadingMakesOneTripForTheWholeMeasurement) {
    RecordingDriver& driver = UseRecorder(1);
    // The recording driver stands for the counting interface, the stage
    // answers where it was told to go.
    RealTimeStartFaraday(1, 30);
    // Clears what the start sent, so the two moves counted below both belong to the polls: out on
    // the way to the reading and back once it has ended.
    driver.calls.clear();
    driver.currents = {{0, 0, false}, {0, 0, false}, {40, 1, true}};
    for (int poll = 0; poll < 3; ++poll) RealTimeGetFaraday();
    int moves = 0;
    for (const auto& name : driver.Names())
        if (name.rfind("MoveMotor 3", 0) == 0) ++moves;
    // A trip for each of the three polls would give 6.
    EXPECT_EQ(moves, 2);  // out to the cup once, back once
    EXPECT_TRUE(Counting.FaradayDone);
}

// A refusal names the first value the instrument cannot be set to, with its
// range, and nothing reaches the driver but the blanking.
TEST_F(BeamTest, ConditionsOutsideTheirRangesAreRefusedNamingTheValueAndItsRange) {
    RecordingDriver& driver = UseRecorder(3);
    struct Case {
        float takeoff, kv, current, size;
        const char* refused;  // after "...is invalid: "; empty when taken
    };
    // The second and third rows sit on the limits, which are themselves allowed: takeoff 1 and 90,
    // kilovolts 1 and 100, current 0.1 and 1000, size 0 and 500.
    const Case cases[] = {
        {40, 15, 20, 1, ""},
        {1, 1, 0.1f, 0, ""},
        {90, 100, 1000, 500, ""},
        {0.5f, 15, 20, 1, "takeoff 0.5 degrees, which the instrument cannot be set to (must be between 1 and 90)"},
        {91, 15, 20, 1, "takeoff 91 degrees, which the instrument cannot be set to (must be between 1 and 90)"},
        {40, 101, 20, 1, "kilovolts 101 kV, which the instrument cannot be set to (must be between 1 and 100)"},
        {40, 0.5f, 20, 1, "kilovolts 0.5 kV, which the instrument cannot be set to (must be between 1 and 100)"},
        {40, 15, 0.05f, 1,
         "beam current 0.05 nA, which the instrument cannot be set to (must be between 0.1 and 1000)"},
        {40, 15, 1001, 1, "beam current 1001 nA, which the instrument cannot be set to (must be between 0.1 and 1000)"},
        {40, 15, 20, 501, "beam size 501 um, which the instrument cannot be set to (must be between 0 and 500)"},
        {40, 15, 20, -1, "beam size -1 um, which the instrument cannot be set to (must be between 0 and 500)"},
        // The first of several, in the order the four are sent.
        {0, 150, -20, 600, "takeoff 0 degrees, which the instrument cannot be set to (must be between 1 and 90)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        driver.calls.clear();
        if (*c.refused == 0) {
            EXPECT_NO_THROW(RealTimeSetConditions(c.takeoff, c.kv, c.current, c.size, 0, ""));
        } else {
            EXPECT_THROW(RealTimeSetConditions(c.takeoff, c.kv, c.current, c.size, 0, ""), Abort);
            EXPECT_EQ(LastBox().text,
                      std::string("Takeoff, kilovolts, beam current or beam size is invalid: ") + c.refused);
            // Blanking comes before the range check, so it is the one call left; no part of a
            // refused set is sent.
            EXPECT_EQ(driver.Names(), std::vector<std::string>{"Faraday 1"});
        }
    }
    // Method 1 sends a named column condition instead of the four numbers, and a name made of
    // blanks counts as no name.
    EXPECT_THROW(RealTimeSetConditions(40, 15, 20, 1, 1, "   "), Abort);
    EXPECT_EQ(LastBox().text, "Specified column condition string is blank");
}

TEST_F(BeamTest, TheChangedFlagFollowsTheMethodAndEachTypeGetsItsDriver) {
    struct Case {
        std::int16_t type, method;
        std::vector<std::string> calls;
        bool changed;
    };
    // The order of the rows matters. The flag is set when the method differs from the one used by
    // the call before, and the methods run 0, 1, 1, 0, 1, 1, which gives false, true, false, true,
    // true, false. Type 3 sends the four numbers even for method 1, types 1 and 6 send the string,
    // and type 8 sends nothing yet still records the method.
    const Case cases[] = {
        {3, 0, {"SetConditions 40 15 20 1"}, false},
        {3, 1, {"SetConditions 40 15 20 1"}, true},
        {6, 1, {"SetColumnCondition 15kV-20nA"}, false},
        {6, 0, {"SetConditions 40 15 20 1"}, true},
        {8, 1, {}, true},
        {1, 1, {"SetColumnCondition 15kV-20nA"}, false},
    };
    for (const Case& c : cases) {
        RecordingDriver& driver = UseRecorder(c.type);
        RealTimeSetConditions(40, 15, 20, 1, c.method, "15kV-20nA");
        EXPECT_EQ(driver.Names(), c.calls) << c.type << " " << c.method;
        EXPECT_EQ(Instrument.ConditionsChangedFlag, c.changed) << c.type << " " << c.method;
        EXPECT_EQ(Instrument.LastConditionMethod, c.method);
        EXPECT_FALSE(Flags.BusyFlag);
    }
}

TEST_F(BeamTest, TheStatusWindowShowsTheConditionsWhileItIsUp) {
    UseRecorder(3);
    RealTimeSetConditions(40, 15, 20, 1, 0, "");
    // Setting conditions does not open the status window by itself; it only fills in one that is
    // already up.
    EXPECT_EQ(op().statusAuto.shown, 0);
    op().StatusAutoShow("");
    RealTimeSetConditions(40, 15, 20, 1, 0, "");
    EXPECT_EQ(op().statusAuto.label, "Setting operating conditions (TKCS):  40 15 20 1");
    RealTimeSetConditions(40, 15, 20, 1, 1, "spot");
    EXPECT_EQ(op().statusAuto.label, "Setting column condition (string): spot");
}

TEST_F(BeamTest, FilamentStandbyTakesOnlyOnOrOff) {
    RecordingDriver& driver = UseRecorder(6);
    // The values just outside the valid 1 and 2.
    for (std::int16_t mode : {0, 3}) {
        EXPECT_THROW(RealTimeFilamentStandby(mode), Abort);
        EXPECT_EQ(LastBox().text, "Bad mode parameter, must be 1 for on or 2 for off");
    }
    driver.calls.clear();
    RealTimeFilamentStandby(2);
    EXPECT_EQ(driver.Names(), std::vector<std::string>{"FilamentStandby 2"});
    // The busy flag was up while the driver worked.
    EXPECT_TRUE(driver.calls[0].busy);
}

TEST_F(BeamTest, ColumnConditionFilesOnlyWhereTheInterfaceKeepsThem) {
    UseRecorder(3);
    EXPECT_THROW(RealTimeColumnConditionLoad(), Abort);
    EXPECT_EQ(LastBox().title, "RealTimeColumnConditionLoad");
    EXPECT_EQ(LastBox().text, "Column condition files are not supported on the SESAME (Serial) interface");
    // The interface is checked before the file dialog, so the operator is not asked for a file
    // that could not be used.
    EXPECT_TRUE(op().fileRequests.empty());

    RecordingDriver& driver = UseRecorder(7);
    // One answer only: the second load below finds none left, which acts as a cancelled dialog.
    op().fileAnswers = {folder() + "spot.PCC"};
    RealTimeColumnConditionLoad();
    EXPECT_EQ(driver.Names(), std::vector<std::string>{"ColumnConditionLoad " + folder() + "spot.PCC"});
    EXPECT_TRUE(driver.calls[0].busy);
    // A cancelled dialog is quiet.
    driver.calls.clear();
    RealTimeColumnConditionLoad();
    EXPECT_TRUE(driver.calls.empty());
}

TEST_F(BeamTest, ShutdownAsksFirstUnlessTold) {
    RecordingDriver& driver = UseRecorder(6);
    op().answers = {MsgBoxAnswer::No};
    RealTimeShutdown(0);
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(LastBox().text, "Are you sure that you want to shutdown the instrument?");
    // A single Yes covers the two shutdowns that follow, because mode 1 does not ask.
    op().answers = {MsgBoxAnswer::Yes};
    RealTimeShutdown(0);
    RealTimeShutdown(1);
    EXPECT_EQ(driver.Names(), (std::vector<std::string>{"Shutdown", "Shutdown"}));
}

TEST_F(BeamTest, PeakSearchChecksItsSpectrometer) {
    RecordingDriver& driver = UseRecorder(6);
    bool done = false;
    // Just outside the two spectrometers, 1 and 2; the check comes before the driver is asked.
    for (std::int16_t s : {0, 3}) {
        EXPECT_THROW(RealTimeROMWaitPeak(s, done), Abort);
        EXPECT_EQ(LastBox().text, "Invalid motor number");
    }
    driver.calls.clear();
    RealTimeROMStartPeak(2, 0.5f);
    RealTimeROMWaitPeak(2, done);
    // The driver's answer comes back through the reference argument, which started as false.
    EXPECT_TRUE(done);
    EXPECT_EQ(driver.Names(), (std::vector<std::string>{"ROMStartPeak 2", "ROMWaitPeak 2"}));
}

}  // namespace
}  // namespace tarvelin
