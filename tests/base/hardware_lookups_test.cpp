/*
 * Runs the motor and name lookups against a small hand-made configuration held in the global
 * Settings and Tables, which the fixture fills before each test and puts back afterwards, so a
 * test may overwrite them freely. Tests of invalid arguments look at two results of one call: the
 * Abort it throws and the single message box left in op().boxes, so their loops empty that list
 * before each call. A name that is merely absent is no failure; the index lookups answer 0 and
 * show no box.
 */
#include <gtest/gtest.h>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/settings.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// The globals are saved by the Restore members when the fixture is constructed, before SetUp
// changes them, and the members are destroyed only after TearDown. Instrument has no such member,
// so it is cleared by hand on both sides of a test.
class HardwareLookupTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Instrument = {};
        // Four tunable and one fixed spectrometer make 1 to 5 the valid spectrometer numbers. Four
        // tunable spectrometers and three stage motors make 1 to 7 the valid motor numbers. The
        // tests of invalid numbers depend on these sums, using 6 and 8 as the first numbers too
        // high.
        Settings.NumberOfTunableSpecs = 4;
        Settings.NumberOfStageMotors = 3;
        Settings.NumberOfFixedSpecs = 1;
        for (int m = 1; m <= 7; ++m) {
            // Each motor gets a travel of its own, 100 times its number either way, so limits
            // taken from the wrong motor show up: 650 lies within the 700 of motor 7 but outside
            // the 600 of motor 6.
            Tables.MotLoLimit[m] = -100.f * m;
            Tables.MotHiLimit[m] = 100.f * m;
        }
        // Spectrometer 2 carries a crystal name twice, in another case.
        Tables.NumberOfCrystals[2] = 3;
        Tables.CrystalNames[2][1] = "TAP";
        Tables.CrystalNames[2][2] = "PET";
        Tables.CrystalNames[2][3] = " tap ";
        Tables.NumberOfSlitSizes[5] = 2;
        Tables.SlitSizeStrings[5][1] = "300um";
        Tables.SlitSizeStrings[5][2] = "700um";
        Tables.NumberOfSlitPositions[1] = 1;
        Tables.SlitPositionStrings[1][1] = "Center";
        Tables.NumberOfDetectorModes[3] = 2;
        Tables.DetectorModeStrings[3][1] = "Integral";
        Tables.DetectorModeStrings[3][2] = "Differential";
    }
    void TearDown() override {
        Instrument = {};
        CoreTest::TearDown();
    }

private:
    test::Restore<ProgramSettings> savedSettings_{Settings};
    test::Restore<ConfigTables> savedTables_{Tables};
    test::Restore<ProgramFiles> savedFiles_{Files};
};

TEST_F(HardwareLookupTest, PositionsWithinTheLimitsIncludeBothLimits) {
    struct Case {
        std::int16_t motor;
        float position;
        bool within;
    };
    // Motor 0 stands for no motor and is within bounds at any position, even 1e9, although it has
    // no limits in the table.
    const Case cases[] = {{1, -100.f, true}, {1, 100.f, true},    {1, 100.01f, false}, {1, -100.01f, false},
                          {7, 650.f, true},  {7, 701.f, false},   {0, 1e9f, true},     {5, 0.f, true}};
    for (const auto& c : cases) EXPECT_EQ(MiscMotorInBounds(c.motor, c.position), c.within) << c.motor << " " << c.position;
    EXPECT_TRUE(op().boxes.empty());

    // A set moving flag bypasses the limits: 5000 is accepted for motor 1, whose travel ends at
    // 100.
    Instrument.MotorMovingFlags[1] = true;  // an increment move runs
    EXPECT_TRUE(MiscMotorInBounds(1, 5000.f));
}

// The travel states itself in both forms its refusals use: plain, and with
// each end joined as a number is into a message (a blank before one not
// negative). Below 1 the plain form writes the zero, the joined one does not.
TEST_F(HardwareLookupTest, TheTravelStatesItsEndsInEitherForm) {
    const struct Case {
        float low, high;
        const char* plain;
        const char* joined;
    } cases[] = {
        {-12.5f, 40.25f, "between -12.5 and 40.25", "between -12.5 and  40.25"},
        {0.5f, 80000.75f, "between 0.5 and 80000.75", "between  .5 and  80000.75"},
        {-0.25f, 0, "between -0.25 and 0", "between -.25 and  0"},
    };
    for (const Case& c : cases) {
        Tables.MotLoLimit[2] = c.low;
        Tables.MotHiLimit[2] = c.high;
        EXPECT_EQ(MiscMotorTravelText(2), c.plain);
        EXPECT_EQ(MiscMotorTravelText(2, true), c.joined);
    }
    // Motor 0 passes the bounds test at any position, but it has no travel to state, so asking for
    // its text is an error.
    EXPECT_THROW(MiscMotorTravelText(0), Abort);
}

TEST_F(HardwareLookupTest, InvalidMotorIsReportedAndNeverWithinBounds) {
    // One past the last motor, a negative number and one far too high. All moving flags are set
    // first, so the number has to be tested before the flag is looked at.
    for (const std::int16_t motor : {std::int16_t{8}, std::int16_t{-1}, std::int16_t{14}}) {
        op().boxes.clear();
        Instrument.MotorMovingFlags.fill(true);  // no flag may let it pass
        EXPECT_THROW(MiscMotorInBounds(motor, 0.f), Abort) << motor;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "MiscMotorInBounds");
        EXPECT_EQ(op().boxes[0].text, "Invalid motor number");
        EXPECT_EQ(op().boxes[0].style, 48);
    }
    // A configuration wider than the motor tables: a run-time error, reported
    // with the stop icon, and still no answer of "within".
    Settings.NumberOfStageMotors = 12;
    // With 4 + 12 = 16 configured motors, 14 now passes the test of the motor number and fails
    // only when the tables are read, hence icon style 16 here and 48 above.
    op().boxes.clear();
    EXPECT_THROW(MiscMotorInBounds(14, 0.f), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "MiscMotorInBounds");
    EXPECT_EQ(op().boxes[0].style, 16);
}

TEST_F(HardwareLookupTest, NamesAreFoundTrimmedInAnyCaseTheLastMatchWinning) {
    // Entries 1 and 3 both match once trimmed and compared without case, so a search that stopped
    // at the first match would answer 1.
    EXPECT_EQ(MiscGetCrystalIndex(2, "Tap"), 3);
    EXPECT_EQ(MiscGetCrystalIndex(2, "pet "), 2);
    EXPECT_EQ(MiscGetCrystalIndex(2, "LIF"), 0);
    EXPECT_EQ(MiscGetSlitSizeIndex(5, "700UM"), 2);
    EXPECT_EQ(MiscGetSlitPositionIndex(1, "center"), 1);
    EXPECT_EQ(MiscGetDetectorModeIndex(3, "differential"), 2);
    // Spectrometer 4 is configured but has no detector modes, so the answer is 0 and not an error.
    EXPECT_EQ(MiscGetDetectorModeIndex(4, "differential"), 0);
    EXPECT_TRUE(op().boxes.empty());  // not found is not an error
}

TEST_F(HardwareLookupTest, SpectrometerOutsideTheConfigurationIsReported) {
    using Lookup = std::int16_t (*)(std::int16_t, std::string_view);
    // The four lookups share one signature, so each can be run through the same checks, with the
    // expected box title beside it.
    const std::pair<Lookup, const char*> lookups[] = {{MiscGetCrystalIndex, "MiscGetCrystalIndex"},
                                                      {MiscGetSlitSizeIndex, "MiscGetSlitSizeIndex"},
                                                      {MiscGetSlitPositionIndex, "MiscGetSlitPositionIndex"},
                                                      {MiscGetDetectorModeIndex, "MiscGetDetectorModeIndex"}};
    for (const auto& [lookup, title] : lookups)
        for (const std::int16_t spectrometer : {std::int16_t{0}, std::int16_t{6}}) {
            op().boxes.clear();
            EXPECT_THROW(lookup(spectrometer, "TAP"), Abort) << title;
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, title);
            EXPECT_EQ(op().boxes[0].text, "Invalid scaler number");
        }
}

TEST_F(HardwareLookupTest, CrystalTypeConstants) {
    Tables.CrystalTypes[3] = "PET";
    Tables.CrystalType2d[3] = 8.742f;
    Tables.CrystalTypeK[3] = 0.000144f;
    Tables.CrystalTypeElements[3] = "Ca";
    Tables.CrystalTypeXrays[3] = "ka";
    // The starting values differ from those in entry 3, so an output the lookup failed to set
    // would be noticed.
    float twoD = 0, k = 0;
    std::string element = "x", xray = "y";
    MiscGetCrystalParameters(" pet", twoD, k, element, xray);
    EXPECT_EQ(twoD, 8.742f);
    EXPECT_EQ(k, 0.000144f);
    EXPECT_EQ(element, "Ca");
    EXPECT_EQ(xray, "ka");

    // The unused entries (empty names) are no crystal a blank name could find.
    Files.CrystalsFile = "/p/CRYSTALS.DAT";
    for (const char* name : {"XYZ", " ", ""}) {
        op().boxes.clear();
        // The variables still hold what the successful lookup of " pet" gave, so twoD staying at
        // 8.742 shows that a failed lookup does not touch it.
        EXPECT_THROW(MiscGetCrystalParameters(name, twoD, k, element, xray), Abort) << "'" << name << "'";
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "MiscGetCrystalParameters");
        EXPECT_EQ(op().boxes[0].text, "Crystal name not found in crystal list from /p/CRYSTALS.DAT");
        EXPECT_EQ(twoD, 8.742f);  // outputs unchanged
    }
}

}  // namespace
}  // namespace tarvelin
