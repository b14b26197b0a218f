/*
 * Runs the Elionix driver functions against a scripted library and checks the library calls in
 * their order, the boxes shown to the operator and the program's global tables. A test sets up the
 * globals, starts the interface, drives it and compares the recorded call strings. A failed start,
 * move or crystal change shows a box and throws Abort, while a close that cannot park shows a box
 * and still finishes. Crystal changes, detector changes and counts finish only as the fixture's
 * clock is advanced. The close also writes the motor positions to TARVELIN.COR, which the last
 * tests read back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "acquisition/crystal_positions.h"
#include "base/files.h"
#include "library_fixture.h"

namespace tarvelin::test {
namespace {

// Type 8 with its one spectrometer (PET and LIF, travel 50..300) and a
// three-axis stage, on the scripted library.
class ElionixTest : public LibraryDriverTest {
protected:
    void SetUp() override {
        LibraryDriverTest::SetUp();
        Settings.InterfaceType = 8;
        Configure(1, {"PET", "LIF"});
        Tables.MotLoLimit[1] = 50;
        Tables.MotHiLimit[1] = 300;
        Tables.DetectorModeStrings[1][1] = "Normal";
        // Inside the 50..300 travel, so saving the positions raises no question about this motor.
        Instrument.MotorPositions[1] = 120;
        // The second configured crystal, not the first: a start that succeeds ends on PET and one
        // that fails leaves LIF, so the two can be told apart.
        Spectrometers.CurrentCrystals[1] = "LIF";
    }
    // Starts the interface and drops the calls of the start, so a test lists only the calls it
    // causes itself. The ASSERT ends this helper but not the calling test.
    void Open() {
        ElionixInitInterface();
        ASSERT_TRUE(Elionix.ElionixInitialized);
        elionix_->calls.clear();
    }
    // Looks at the latest box only. The ASSERT comes first because back() on an empty list is
    // undefined.
    void ExpectBox(const std::string& title, const std::string& text) {
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().title, title);
        EXPECT_EQ(op().boxes.back().text, text);
    }
};

TEST_F(ElionixTest, TheStartCallsEachStepAndSetsTheCrystalAndItsConversion) {
    ElionixInitInterface();
    EXPECT_TRUE(op().boxes.empty());
    // Comparing whole vectors fixes the order of the steps as well as their arguments. The circle
    // of 200 goes out in thousandths, as 200000.
    EXPECT_EQ(elionix_->calls,
              (std::vector<std::string>{"Winip", "Winix", "Winic", "Wislit", "Wrowl 200000", "Wvacuum"}));
    EXPECT_EQ(Spectrometers.CurrentCrystals[1], "PET");
    EXPECT_EQ(Instrument.RowlandCircles[1], 200);
    EXPECT_EQ(RunOptions.SlitSizeIndexes[1], 2);
    // With PET's 8.742 and the circle of 200 this is 8.742 / 400 = 0.021855. The conversion
    // depends on both the crystal and the circle, so it has to be set again whenever either
    // changes.
    EXPECT_FLOAT_EQ(Tables.MotUnitsToAngstromMicron[1], 8.742f / 2 / 200);
}

// Known codes have their own text; any other code falls to the unknown error text with its number.
// The codes are read per routine: -2 is a limit error from Winip but unknown from Winic.
TEST_F(ElionixTest, EachFailingStepNamesItsRoutineAndCodeAndKeepsTheCrystal) {
    struct Case {
        std::string routine;
        std::int32_t code;
        std::string message;
    } cases[] = {
        {"Winip", -1, "Gate valve error"},
        {"Winip", -2, "Limit error"},
        {"Winip", -3, "Users stop"},
        {"Winip", -9, "Unknown error initializing the spectrometer, -9"},
        {"Winix", -4, "Unknown error initializing the amplifier, -4"},
        {"Winic", -2, "Unknown error initializing the crystal, -2"},
        {"Wislit", -1, "Gate valve error (slit)"},
        {"Wislit", -2, "Limit error (slit)"},
        {"Wislit", -3, "Users stop (slit)"},
        {"Wislit", -7, "Unknown error initializing the slit, -7"},
        {"Wrowl", -3, "Rowland circle error returned from Elionix interface, -3"},
        {"Wvacuum", -1, "Bad vacuum warning"},
    };
    for (const Case& c : cases) {
        op().boxes.clear();
        // Without this the failure scripted for an earlier step would still be there and stop the
        // start before it reached the step under test.
        elionix_->results.clear();
        elionix_->results[c.routine] = {c.code};
        EXPECT_THROW(ElionixInitInterface(), Abort) << c.routine << c.code;
        ExpectBox("ElionixInitInterface", c.message);
        EXPECT_FALSE(Elionix.ElionixInitialized);
        // The crystal is recorded only once the whole start has succeeded, even when the step that
        // fails is the last one, Wvacuum.
        EXPECT_EQ(Spectrometers.CurrentCrystals[1], "LIF");
    }
}

TEST_F(ElionixTest, TheStartRefusesWhatTheInterfaceCannotDrive) {
    struct Case {
        std::function<void()> configure;
        std::string message;
    } cases[] = {
        {[] { Settings.NumberOfTunableSpecs = 2; }, "The Elionix interface only supports one spectrometer"},
        {[] { Settings.NumberOfFixedSpecs = 1; }, "The Elionix interface does not support FIXED spectrometers"},
        {[] { Tables.CrystalNames[1][2] = "XYZ"; },
         "Crystal XYZ has no valid Rowland circle value (must be LIF, PET, TAP or LSM)"},
        {[] { SetElionixLibrary(nullptr); },
         "The Elionix spectrometer library eliwds.dll is not available on this computer, so the Elionix interface "
         "cannot be opened"},
    };
    for (const Case& c : cases) {
        // The cases change globals, so both structures are copied before and restored after each
        // case. Otherwise the two spectrometers of the first case would also refuse the later
        // ones.
        const ProgramSettings settings = Settings;
        const ConfigTables tables = Tables;
        op().boxes.clear();
        c.configure();
        EXPECT_THROW(ElionixInitInterface(), Abort);
        ExpectBox("ElionixInitInterface", c.message);
        EXPECT_FALSE(Elionix.ElionixInitialized);
        Settings = settings;
        Tables = tables;
    }
}

// With no spectrometer the start and the close still switch the initialized flag, so the rest of
// the program sees an open interface although the library is never called.
TEST_F(ElionixTest, WithoutASpectrometerNothingReachesTheLibrary) {
    Configure(0, {});
    auto driver = MakeElionixDriver();
    driver->InitInterface();
    EXPECT_TRUE(Elionix.ElionixInitialized);
    driver->CloseInterface();
    EXPECT_FALSE(Elionix.ElionixInitialized);
    EXPECT_TRUE(elionix_->calls.empty());
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ElionixTest, CrystalChangesNeedAConfiguredCrystalWithARadius) {
    Tables.NumberOfCrystals[1] = 3;
    Tables.CrystalNames[1][3] = "LSM";
    Open();
    // Names are matched without regard to case. The number sent is the crystal's place in the
    // spectrometer's list, counted from 1: LSM is third, hence Wccr 3, followed by its circle of
    // 185 in thousandths.
    ElionixChangeCrystal(1, "lsm");
    EXPECT_EQ(elionix_->calls, (std::vector<std::string>{"Wccr 3", "Wrowl 185000"}));
    EXPECT_FLOAT_EQ(Tables.MotUnitsToAngstromMicron[1], 8.742f / 2 / 185);
    // The library call returns at once, but the change is reported as finished only after some
    // time on the clock; three seconds are enough.
    EXPECT_FALSE(ElionixGetCrystalStatus(1));
    clock().AdvanceSeconds(3);
    EXPECT_TRUE(ElionixGetCrystalStatus(1));

    elionix_->calls.clear();
    EXPECT_THROW(ElionixChangeCrystal(1, "TAP"), Abort);
    ExpectBox("ElionixChangeCrystal", "Crystal TAP is not valid for spectrometer  1");
    // Renaming the third entry makes XYZ a configured crystal, so it passes the check that stopped
    // TAP and is refused for its missing circle instead.
    Tables.CrystalNames[1][3] = "XYZ";
    EXPECT_THROW(ElionixChangeCrystal(1, "XYZ"), Abort);
    ExpectBox("ElionixChangeCrystal", "Crystal XYZ has no valid Rowland circle value (must be LIF, PET, TAP or LSM)");
    elionix_->results["Wccr"] = {-5};
    EXPECT_THROW(ElionixChangeCrystal(1, "LIF"), Abort);
    ExpectBox("ElionixChangeCrystal", "Crystal change error returned from Elionix interface, -5");
    // TAP and XYZ were refused before any call. LIF reached the library, and its failed change
    // kept the circle from being sent.
    EXPECT_EQ(elionix_->calls, std::vector<std::string>{"Wccr 2"});
}

TEST_F(ElionixTest, ValuesGoAsTheNearestWholeNumbers) {
    Settings.PHAHardwarePresent = true;
    Settings.PHAGainBiasPresent = true;
    Open();
    // Positions go out in thousandths, rounded and not cut off: 123.4567 becomes 123456.7 and is
    // sent as 123457, while 185.0004 becomes 185000.4 and is sent as 185000.
    ElionixMoveMotor(1, 123.4567f);
    ElionixMoveRowland(1, 185.0004f);
    // One call makes three library calls. 10 and 2.5 go together as 1023 and 256, then the last
    // value as 1700, then the one before it, 1500.6, as 1501.
    ElionixSetPHAParameters(1, 10, 2.5f, 1500.6f, 1700.4f);
    EXPECT_EQ(elionix_->calls, (std::vector<std::string>{"Wssp 123457", "Wrowl 185000", "Wsph 1023 256",
                                                        "Wshv 1700", "Wsag 1501"}));
    EXPECT_TRUE(ElionixGetMotorStatus(1));
    // The program keeps the position as asked for, not the rounded value that was sent.
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 123.4567f);

    struct Case {
        std::int32_t code;
        std::string message;
    } moves[] = {{-1, "Gate valve error"}, {-2, "Limit error"}, {-3, "Users stop"}, {-4, "Out of range error"},
                 {-8, "Unknown error moving the spectrometer, -8"}};
    for (const Case& c : moves) {
        elionix_->results["Wssp"] = {c.code};
        EXPECT_THROW(ElionixMoveMotor(1, 200), Abort);
        ExpectBox("ElionixMoveMotor", c.message);
        // A refused move leaves the target of the last good move in place, not the 200 that was
        // asked for.
        EXPECT_FLOAT_EQ(Elionix.ElionixMotorTargets[1], 123.4567f);
    }
}

TEST_F(ElionixTest, DetectorSettingsAreSentOnceOnChange) {
    Open();
    ElionixSetDetector(1, 1, 3, 1, 1);
    ElionixSetDetector(1, 1, 3, 1, 1);
    ElionixSetDetector(2, 1, 3, 2, 1);
    ElionixSetDetector(3, 1, 3, 2, 2);
    ElionixSetDetector(3, 1, 3, 2, 2);
    // Five calls lead to two library calls in all, although the first, fourth and last arguments
    // change on the way. LastSlitPosition still ends at 2, so a setting can be recorded without
    // being sent.
    EXPECT_EQ(elionix_->calls, (std::vector<std::string>{"Wslit 3", "Whvof 1"}));
    EXPECT_EQ(Elionix.ElionixDetectorSettings.LastSlitPosition, 2);
    EXPECT_FALSE(ElionixGetDetectorStatus(1));
    clock().AdvanceSeconds(1);
    EXPECT_TRUE(ElionixGetDetectorStatus(1));
}

TEST_F(ElionixTest, ACountReportsItsElapsedTimeThenItsPresetTime) {
    Open();
    ElionixStartCounts(1, 10);
    double counts = 0;
    float elapsed = 0;
    EXPECT_FALSE(ElionixGetCounts(1, counts, elapsed));
    // No time has passed yet, but the elapsed time is reported as a small positive number and not
    // as zero.
    EXPECT_FLOAT_EQ(elapsed, 0.0001f);
    clock().AdvanceSeconds(4);
    EXPECT_FALSE(ElionixGetCounts(1, counts, elapsed));
    EXPECT_NEAR(elapsed, 4, 0.01);
    EXPECT_DOUBLE_EQ(counts, 4000);
    // Now 11 seconds have passed against a preset of 10. The count is finished and reports exactly
    // the preset time, with 10000 counts at the scripted 1000 per second.
    clock().AdvanceSeconds(7);
    EXPECT_TRUE(ElionixGetCounts(1, counts, elapsed));
    EXPECT_FLOAT_EQ(elapsed, 10);
    EXPECT_DOUBLE_EQ(counts, 10000);

    float current = 0, time = 0;
    auto driver = MakeElionixDriver();
    EXPECT_TRUE(driver->GetFaraday(current, time));
    EXPECT_FLOAT_EQ(current, 20);
    // Nothing is read back: the PHA values stay as passed.
    PHASettings pha{.baseline = 1.5f, .window = 3, .gain = 1000, .bias = 1600, .mode = 0, .deadTime = 2};
    driver->GetPHAParameters(1, pha);
    EXPECT_FLOAT_EQ(pha.baseline, 1.5f);
    EXPECT_FLOAT_EQ(pha.gain, 1000);
}

TEST_F(ElionixTest, TheCloseParksWithinTheLimitsAndSavesThePositions) {
    Open();
    ElionixCloseInterface();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(elionix_->calls, (std::vector<std::string>{"Whvof 0", "Wssp 250000"}));
    EXPECT_FALSE(Elionix.ElionixInitialized);
    const std::string saved = ReadFile("TARVELIN.COR");
    // The first line is the spectrometer's position after parking, 250 and not the 120 it started
    // from, so the file is written after the move.
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "250");

    // A spectrometer whose travel ends below 250 is not parked.
    Tables.MotHiLimit[1] = 200;
    // Kept inside the shortened travel of 50..200, so the save asks nothing and the park message
    // is the last box.
    Instrument.MotorPositions[1] = 150;
    Open();
    ElionixCloseInterface();
    ExpectBox("ElionixCloseInterface", "The park position  250 is out of limits for motor Spec1 (must be between  50 "
                                       "and  200), so the spectrometer was not parked");
    EXPECT_TRUE(elionix_->CallsOf("Wssp 250000").empty());
    // The spectrometer did not move, so its real position of 150 is saved. A refused park stops
    // neither the save nor the close.
    EXPECT_EQ(ReadFile("TARVELIN.COR").substr(0, 4), "150\n");
    EXPECT_FALSE(Elionix.ElionixInitialized);
}

// A travel that is not symmetric and ends on a fraction: the park position
// on either end is parked at, one just past it is not and the box states the
// travel. A motor still moving does not widen it.
TEST_F(ElionixTest, TheParkIsHeldToTheSpectrometersTravel) {
    const struct Case {
        float low, high;
        bool moving;
        std::string refusal;  // empty: parked
    } cases[] = {
        {49.5f, 250, false, ""},
        {250, 300.5f, false, ""},
        {49.5f, 249.75f, false, "(must be between  49.5 and  249.75)"},
        {250.25f, 300.5f, false, "(must be between  250.25 and  300.5)"},
        {49.5f, 249.75f, true, "(must be between  49.5 and  249.75)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high));
        Tables.MotLoLimit[1] = c.low;
        Tables.MotHiLimit[1] = c.high;
        Instrument.MotorPositions[1] = (c.low + c.high) / 2;  // the positions saved are within
        Open();
        // Set after the start, so only the close sees a moving motor.
        Instrument.MotorMovingFlags[1] = c.moving;
        elionix_->calls.clear();
        op().boxes.clear();
        ElionixCloseInterface();
        // Cleared again because the next case starts the interface with the same globals.
        Instrument.MotorMovingFlags[1] = false;
        if (c.refusal.empty()) {
            EXPECT_TRUE(op().boxes.empty());
            EXPECT_EQ(elionix_->CallsOf("Wssp 250000").size(), 1u);
            continue;
        }
        ExpectBox("ElionixCloseInterface", "The park position  250 is out of limits for motor Spec1 " + c.refusal +
                                               ", so the spectrometer was not parked");
        EXPECT_TRUE(elionix_->CallsOf("Wssp 250000").empty());
    }
}

TEST_F(ElionixTest, APositionOutOfLimitsAsksBeforeTheFileIsReplaced) {
    Open();
    ElionixCloseInterface();
    // The file left by a normal close is the reference: answering No must leave it unchanged.
    const std::string before = ReadFile("TARVELIN.COR");
    ASSERT_FALSE(before.empty());
    Instrument.MotorPositions[2] = 20000;  // stage X beyond its limits
    // The answer has to be in place before the call, because the box is answered while the call
    // runs.
    op().answers = {MsgBoxAnswer::No};
    MakeElionixDriver()->InitInterface();
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_NE(op().boxes.back().text.find("is out of range"), std::string::npos);
    EXPECT_EQ(ReadFile("TARVELIN.COR"), before);

    // Yes writes it, and the file reads back as written.
    op().answers = {MsgBoxAnswer::Yes};
    ElionixCloseInterface();
    EXPECT_NE(ReadFile("TARVELIN.COR"), before);
    // Both positions are wiped first, so the values checked below can only come from the file. The
    // out-of-limits 20000 is read back as it was written.
    Instrument.MotorPositions[1] = 0;
    Instrument.MotorPositions[2] = 0;
    RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode::Read);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 250);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[2], 20000);
}

}  // namespace
}  // namespace tarvelin::test
