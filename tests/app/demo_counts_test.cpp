// The intensities the simulated instrument counts, from a standard's
// composition or a random one, through the run's matrix correction.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "app/demo_counts.h"
#include "app/startup.h"
#include "base/analysis_record.h"
#include "base/random.h"
#include "base/run_lists.h"
#include "support/program_state.h"

namespace tarvelin {
namespace {

// Checks the peak and background intensities that TarvFormLoadDemoCounts leaves in the global
// DemoIntensities. A test lists the run's standards, builds a sample from a list of channels and
// loads it, passing the standard's number, or 0 for an unknown whose composition is to be made up.
// It then reads the sample's ElmPercent, the slot filled in analysis, and DemoIntensities, which
// the next load overwrites. The given composition and the sensitivity outlast a load, so they are
// set before it and put back afterwards.
struct Chan {
    const char* symbol;
    const char* xray;  // "" a specified channel
    int motor;
    // Atoms of the element and of oxygen in its oxide, stored as NumCat and NumOxd: 2 and 3 for Al
    // stand for Al2O3.
    int cations = 1;
    int oxygens = 0;
};

class DemoCountsTest : public test::ProgramStateTest {
protected:
    void SetUp() override {
        test::ProgramStateTest::SetUp();
        // Queued before the startup, which takes this answer when it asks its question; No means
        // no instrument.
        op().answers.push_back(MsgBoxAnswer::No);
        FormMAINStartUp(Executable(), "");
        InitStandards(analysis);
        InitSample(standard);
    }
    // The composition and the sensitivity live outside the fixture, so a test that stops halfway
    // would hand them on to the next one. An empty composition means random ones, and 1 leaves the
    // intensities unscaled.
    void TearDown() override {
        SetDemoUnknownComposition({});
        SetDemoSensitivity(1);
        test::ProgramStateTest::TearDown();
    }

    // Channels are numbered from 1 in the order given. Specified channels must come after the
    // analysed ones, because the analysed count is the number of the last channel with an x-ray
    // line: Fe ka, Ni ka and Cu without a line give 2 analysed channels out of 3.
    static SampleRecord Sample(int type, int number, std::initializer_list<Chan> channels, int oxide = 2) {
        SampleRecord s;
        InitSample(s);
        s.Types = static_cast<std::int16_t>(type);
        s.Numbers = static_cast<std::int16_t>(number);
        s.Sets = 1;
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 30;
        s.BeamSizes = 1;
        s.OxideOrElementals = static_cast<std::int16_t>(oxide);
        int n = 0;
        for (const Chan& c : channels) {
            ++n;
            s.Symbol[n] = c.symbol;
            s.Xray[n] = c.xray;
            s.Motor[n] = static_cast<std::int16_t>(c.motor);
            s.NumCat[n] = static_cast<std::int16_t>(c.cations);
            s.NumOxd[n] = static_cast<std::int16_t>(c.oxygens);
            if (*c.xray) s.AnalyzedChannelCount = static_cast<std::int16_t>(n);
        }
        s.ChannelCount = static_cast<std::int16_t>(n);
        return s;
    }

    // Replaces the run's list; slots count from 1 in the order given, so {6, 26} puts standard 26
    // in slot 2, the index under which analysis holds its results.
    static void RunStandards(std::initializer_list<int> numbers) {
        RunStandardList = {};
        for (int number : numbers)
            RunStandardList.StandardNumbers[++RunStandardList.NumberOfStandards] = static_cast<std::int16_t>(number);
    }

    AnalysisRecord analysis;
    SampleRecord standard;
};

// A pure element standard has a unit total factor: 100 x 100 / 1. Its
// background follows the spectrometer's quadratic in Zbar, divided by the
// absorption factor, and a negative one becomes 0.1.
TEST_F(DemoCountsTest, APureElementStandardGivesTenThousand) {
    // a, b and c are the quadratic's coefficients for that motor. Before the absorption factor, Fe
    // gives 4.05 + 1.89 x 26 - 0.03 x 676 = 32.91, while Mo gives 6.71 + 2.06 x 42 - 0.06 x 1764 =
    // -12.61.
    const struct {
        const char* symbol;
        const char* xray;
        int number;
        int motor;
        double a, b, c;
    } cases[] = {
        {"Fe", "ka", 26, 1, 4.05, 1.89, -0.03},
        {"Si", "ka", 14, 0, 5.05, 2.89, -0.03},
        {"Mo", "la", 42, 7, 6.71, 2.06, -0.06},  // Zbar 42: negative
    };
    for (const auto& c : cases) {
        // With 6 listed first the tested standard is in slot 2, so code that took slot 1
        // regardless would fail here.
        RunStandards({6, c.number});
        SampleRecord s = Sample(1, c.number, {{c.symbol, c.xray, c.motor}});
        TarvFormLoadDemoCounts(static_cast<std::int16_t>(c.number), analysis, s, standard);
        const DemoIntensityState& d = DemoIntensities;
        EXPECT_NEAR(analysis.StdPercents[2][1], 100.0f, 1e-3) << c.symbol;  // the standard's slot in the run list
        EXPECT_NEAR(d.DemoPeakIntensities[1], 10000.0f, 1.0f) << c.symbol;
        const double zbar = analysis.StdZbars[2];
        EXPECT_NEAR(zbar, c.number, 1e-3) << c.symbol;
        double background = (c.a + c.b * zbar + c.c * zbar * zbar) / d.DemoAbsorptionFactors[1];
        if (background < 0) background = 0.1;
        EXPECT_NEAR(d.DemoBackgroundIntensities[1], background, 1e-3 * std::fabs(background)) << c.symbol;
    }
    // Still holds the result of the last case, so the Mo case has to stay last.
    EXPECT_FLOAT_EQ(DemoIntensities.DemoBackgroundIntensities[1], 0.1f);
}

TEST_F(DemoCountsTest, AnUnknownGetsARepeatableRandomCompositionInTheLastSlot) {
    RunStandards({26, 28});
    // Seeds the generator before each load and returns copies, since the next call overwrites
    // DemoIntensities.
    auto run = [&](std::uint32_t seed) {
        Randomize(seed);
        SampleRecord s = Sample(2, 1, {{"Fe", "ka", 1}, {"Ni", "ka", 2}, {"Cu", "", 0}});
        // A starting value other than 0, so that the 0 expected below proves the load cleared it.
        s.ElmPercent[3] = 55;
        TarvFormLoadDemoCounts(0, analysis, s, standard);
        return std::make_pair(s, DemoIntensities);
    };
    const auto [first, firstIntensities] = run(7);
    const auto [again, againIntensities] = run(7);
    EXPECT_NEAR(first.ElmPercent[1] + first.ElmPercent[2], 100.0f, 1e-3);
    EXPECT_EQ(first.ElmPercent[3], 0.0f);  // a specified element gets nothing
    EXPECT_EQ(first.TakeOffArray[3], 0.0f);
    EXPECT_EQ(first.TakeOffArray[1], 40.0f);
    EXPECT_NEAR(analysis.StdPercents[MAXSTD][1], first.ElmPercent[1], 1e-3);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_GT(firstIntensities.DemoPeakIntensities[i], 0.0f);
        EXPECT_EQ(firstIntensities.DemoPeakIntensities[i], againIntensities.DemoPeakIntensities[i]);
        EXPECT_EQ(firstIntensities.DemoBackgroundIntensities[i], againIntensities.DemoBackgroundIntensities[i]);
    }
    const auto [other, otherIntensities] = run(8);
    EXPECT_NE(other.ElmPercent[1], first.ElmPercent[1]);
}

// A given make-up replaces the random one by symbol, whatever the case of
// the symbol; an element not given has none, a specified element stays at 0,
// and an empty make-up goes back to random ones.
TEST_F(DemoCountsTest, AGivenCompositionIsUsedBySymbolUntilCleared) {
    RunStandards({26, 28});
    // Cu is given 30 but is a specified channel here, so it ends at 0, and Fe keeps its 70 rather
    // than being scaled up to 100.
    SetDemoUnknownComposition({{"fe", 70}, {"Cu", 30}});
    SampleRecord s = Sample(2, 1, {{"Fe", "ka", 1}, {"Ni", "ka", 2}, {"Cu", "", 0}});
    s.ElmPercent[3] = 55;
    TarvFormLoadDemoCounts(0, analysis, s, standard);
    SetDemoUnknownComposition({});
    EXPECT_FLOAT_EQ(s.ElmPercent[1], 70.0f);
    EXPECT_FLOAT_EQ(s.ElmPercent[2], 0.0f);
    EXPECT_FLOAT_EQ(s.ElmPercent[3], 0.0f);
    EXPECT_EQ(s.TakeOffArray[1], 40.0f);
    EXPECT_NEAR(analysis.StdPercents[MAXSTD][1], 70.0f, 1e-3);
    EXPECT_GT(DemoIntensities.DemoPeakIntensities[1], 0.0f);

    Randomize(7);
    SampleRecord random = Sample(2, 1, {{"Fe", "ka", 1}, {"Ni", "ka", 2}});
    TarvFormLoadDemoCounts(0, analysis, random, standard);
    EXPECT_NEAR(random.ElmPercent[1] + random.ElmPercent[2], 100.0f, 1e-3);
    EXPECT_NE(random.ElmPercent[1], 70.0f);
}

// A drifted sensitivity scales peak and background alike, and only samples
// made after the change.
TEST_F(DemoCountsTest, TheSensitivityScalesEveryIntensity) {
    RunStandards({26});
    auto intensities = [&](float sensitivity) {
        SetDemoSensitivity(sensitivity);
        SampleRecord s = Sample(1, 26, {{"Fe", "ka", 1}});
        TarvFormLoadDemoCounts(26, analysis, s, standard);
        // Reset before the intensities are read, which shows that the scaling was applied during
        // the load.
        SetDemoSensitivity(1);
        return std::make_pair(DemoIntensities.DemoPeakIntensities[1], DemoIntensities.DemoBackgroundIntensities[1]);
    };
    const auto [peak, background] = intensities(1);
    const auto [drifted, driftedBackground] = intensities(1.02f);
    EXPECT_NEAR(drifted, 1.02f * peak, 1e-3f * peak);
    EXPECT_NEAR(driftedBackground, 1.02f * background, 1e-3f * background);
    // A third load at 1 gives the first peak again, so the factor 1.02 does not carry over or
    // build up.
    EXPECT_FLOAT_EQ(intensities(1).first, peak);
}

TEST_F(DemoCountsTest, OnAnOxideBasisTheElementPercentsAddUpToLessThanAHundred) {
    Randomize(3);
    // SiO2 is about 46.7 % silicon and Al2O3 about 52.9 % aluminium, so oxides adding up to 100
    // leave an element sum between those two, well inside the limits of 30 and 60.
    SampleRecord s = Sample(2, 1, {{"Si", "ka", 1, 1, 2}, {"Al", "ka", 2, 2, 3}}, 1);
    TarvFormGetDemoComposition(s);
    const float sum = s.ElmPercent[1] + s.ElmPercent[2];
    EXPECT_GT(sum, 30.0f);
    EXPECT_LT(sum, 60.0f);  // silicon and aluminium are about half of their oxides
}

TEST_F(DemoCountsTest, AStandardOutsideTheRunsListIsRefusedAndChangesNoIntensity) {
    RunStandards({26});
    // A marker value: finding it unchanged afterwards shows that the refusal came before any peak
    // was written.
    DemoIntensities.DemoPeakIntensities[1] = 123;
    SampleRecord s = Sample(1, 28, {{"Ni", "ka", 1}});
    EXPECT_THROW(TarvFormLoadDemoCounts(28, analysis, s, standard), Abort);
    EXPECT_EQ(op().boxes.back().text, "Invalid standard number for demo intensity calculation");
    EXPECT_EQ(op().boxes.back().title, "TarvFormLoadDemoCounts");
    EXPECT_EQ(DemoIntensities.DemoPeakIntensities[1], 123.0f);
}

TEST_F(DemoCountsTest, ASampleWithoutAnalysedChannelsChangesNothing) {
    SampleRecord s = Sample(2, 1, {{"Fe", "", 0}});
    // A load that went on to make a composition would set this specified element to 0, so the 12
    // surviving shows that it stopped earlier.
    s.ElmPercent[1] = 12;
    TarvFormLoadDemoCounts(0, analysis, s, standard);
    EXPECT_EQ(s.ElmPercent[1], 12.0f);
    EXPECT_EQ(DemoIntensities.DemoBackgroundCoefficients[1][1], 0.0f);
}

}  // namespace
}  // namespace tarvelin
