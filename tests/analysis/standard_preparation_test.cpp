/*
 * Exercises the preparation of standard intensities: MAN intensities are interpolated to a given
 * time, fitted against Z-bar and taken off as background, then interferences are subtracted from
 * the standards' drift sets. The tests fill an AnalysisContext by hand, so expected values follow
 * from a few round numbers. Drift arrays hold the measured sets, while the analysis record holds
 * the interpolated counts, factors and coefficients made from them. Corrections overwrite the
 * drift counts in place, so a test that repeats one has to set the counts again. The last test
 * covers the cache that tells whether a set-up has changed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/man_background.h"
#include "analysis/standard_interferences.h"
#include "analysis/standard_preparation.h"
#include "analysis_fixture.h"
#include "base/errors.h"
#include "base/run_lists.h"

namespace tarvelin {
namespace {

using test::AnalysisTest;
using test::Hours;
using test::SmallSample;

// A context filled by hand: run standards 201..204 at list positions 1..4
// with Z-bars 10, 20, 30, 40; channel 1 (Si ka) measured without off-peak
// counts, its assigned standard 204.
class StandardSideTest : public AnalysisTest {
protected:
    // The Z-bars live in the context, so a test that replaces the context must call SetUp again.
    // The sample is not replaced: apart from the fields assigned here, edits to it survive a
    // second SetUp.
    void SetUp() override {
        AnalysisTest::SetUp();
        RunStandardList.NumberOfStandards = 4;
        for (int k = 1; k <= 4; ++k) {
            RunStandardList.StandardNumbers[k] = static_cast<std::int16_t>(200 + k);
            RunStandardList.StandardNames[k] = "Std" + std::to_string(200 + k);
            a().StdZbars[k] = 10.0f * static_cast<float>(k);
        }
        sample->BackgroundType[1] = 1;
        sample->StdAssign[1] = 204;
        sample->StdAssign[2] = 204;
        RunOptions.CorrectionFlag = 0;
        RunOptions.UseMANAbsFlag = false;
        RunOptions.UseInterfFlag = true;
    }
public:
    // These are public because the failure cases reach them through a StdInterferenceTest
    // reference; protected members are not accessible that way from the class that TEST_F derives.
    AnalysisRecord& a() { return context->Analysis; }
    StandardDriftArrays& d() { return context->Drift; }

    // MAN slot `slot` of channel 1 holds standard `number` measured at the
    // given hours with the given intensities.
    void Man(int slot, int number, std::vector<double> hours, std::vector<float> counts) {
        sample->MANStdAssign[slot][1] = static_cast<std::int16_t>(number);
        // Index order differs: the sample and the analysis record put the slot before the channel,
        // the drift accessors the channel before the slot. Sets count from 1, hence k + 1.
        d().MAN.MANStdSetCounts(1, slot) = static_cast<std::int16_t>(hours.size());
        for (std::size_t k = 0; k < hours.size(); ++k) {
            d().MAN.MANStdTimes(1, slot, static_cast<int>(k) + 1) = Hours(hours[k]);
            d().MAN.MANStdCounts(1, slot, static_cast<int>(k) + 1) = counts[k];
        }
    }
    // Coefficients of channel 1 in rising powers of Z-bar: 1 is the constant, 2 the slope and 3
    // the square term.
    float Coefficient(int c) { return a().MANCoefficients[c][1]; }

    std::unique_ptr<AnalysisContext> context = std::make_unique<AnalysisContext>();
    std::unique_ptr<SampleRecord> sample = SmallSample(2, 1);

private:
    test::Restore<RunStandardTable> list_{RunStandardList};
    test::Restore<SampleIndexTable> index_{SampleIndex};
};

TEST_F(StandardSideTest, MANIntensitiesAreInterpolatedInTimePerSlot) {
    Man(1, 201, {10, 20}, {100, 200});
    Man(3, 203, {15}, {700});
    struct Case {
        double hours;
        bool useDrift;
        float slot1;
    } cases[] = {
        {5, true, 100},    // before the first set: set 1
        {12.5, true, 125}, // between: the straight line
        {20, true, 200},   // at a set
        {30, true, 200},   // after the last: no extrapolation
        {12.5, false, 100},
    };
    // Slot 1 goes from 100 at 10 h to 200 at 20 h, so 12.5 h gives 100 + 2.5 / 10 x 100 = 125.
    // With drift off, the first set counts even at 12.5 h. Slot 3 has a single set and gives 700
    // at each time, and the unassigned slot 2 gives 0.
    for (const Case& c : cases) {
        RunOptions.UseDriftFlag = c.useDrift;
        UpdateCalculateMANDrift(1, Hours(c.hours), *context);
        EXPECT_NEAR(a().MANStdCounts[1][1], c.slot1, 1e-3) << c.hours << " " << c.useDrift;
        EXPECT_FLOAT_EQ(a().MANStdCounts[3][1], 700) << c.hours;
        EXPECT_EQ(a().MANStdCounts[2][1], 0);
    }
}

TEST_F(StandardSideTest, MANFitsOfEachOrderLoweredToThePointsWithData) {
    struct Case {
        const char* what;
        int order;
        std::vector<int> filled;  // slots (standard 200 + slot) with data; slot 2 is assigned either way
        std::vector<float> counts;
        float c1, c2, c3;
    } cases[] = {
        {"constant", 0, {1, 2, 3}, {100, 200, 300}, 200, 0, 0},
        {"straight line", 1, {1, 2, 3}, {100, 200, 300}, 0, 10, 0},
        {"parabola", 2, {1, 2, 3}, {100, 400, 900}, 0, 0, 1},
        {"order 2 on two points is a line", 2, {1, 2}, {100, 300}, -100, 20, 0},
        {"one point is a constant", 2, {3}, {500}, 500, 0, 0},
        {"an empty slot is left out, not fitted as 0", 1, {1, 3}, {100, 300}, 0, 10, 0},
    };
    // The Z-bars are 10, 20 and 30, so 100, 400, 900 is exactly Z-bar squared, and (10, 100), (20,
    // 300) is the line -100 + 20 x Z-bar. In the last case a slot 2 fitted as 0 would keep the
    // slope at 10 but move the constant from 0 to about -66.7, so the constant is the check that
    // catches it.
    for (const Case& c : cases) {
        // A new context drops the counts of the previous case, but the sample keeps its slot
        // assignments. Later cases therefore also meet slots that are assigned and hold no data,
        // which the fit has to pass over.
        context = std::make_unique<AnalysisContext>();
        SetUp();
        sample->MANLinearFitOrder[1] = static_cast<std::int16_t>(c.order);
        sample->MANStdAssign[2][1] = 202;  // assigned; filled only when listed
        for (std::size_t p = 0; p < c.filled.size(); ++p) {
            const int slot = c.filled[p];
            Man(slot, 200 + slot, {1}, {c.counts[p]});
            a().MANStdCounts[slot][1] = c.counts[p];
        }
        UpdateFitMAN(1, *context, *sample);
        EXPECT_NEAR(Coefficient(1), c.c1, 1e-2) << c.what;
        EXPECT_NEAR(Coefficient(2), c.c2, 1e-3) << c.what;
        EXPECT_NEAR(Coefficient(3), c.c3, 1e-4) << c.what;
        EXPECT_EQ(sample->MANLinearFitOrder[1], c.order) << c.what;  // the stored order stays
    }
}

TEST_F(StandardSideTest, AbsorptionCorrectedMANFit) {
    RunOptions.UseMANAbsFlag = true;
    // The channel's own flag stays set for the whole test; clearing the run option further down is
    // enough to turn the correction off.
    sample->MANAbsCorFlag[1] = 1;
    sample->MANLinearFitOrder[1] = 1;
    Man(1, 201, {1}, {100});
    Man(2, 202, {1}, {100});
    a().MANStdCounts[1][1] = 100;
    a().MANStdCounts[2][1] = 100;
    a().StdFactors(1, 1, 1) = 2;  // absorption factors of the standards
    a().StdFactors(1, 2, 1) = 3;
    UpdateFitMAN(1, *context, *sample);
    // Points (10, 200) and (20, 300).
    EXPECT_NEAR(Coefficient(1), 100, 1e-2);
    EXPECT_NEAR(Coefficient(2), 10, 1e-3);
    // The fit gives 100 + 10 x 15 = 250 on the corrected scale, and dividing by the sample's
    // factor 2.5 returns it to a measured intensity of 100.
    EXPECT_NEAR(MANBackground(1, 15, 2.5f, a(), *sample), 250 / 2.5f, 1e-2);
    EXPECT_NEAR(MANBackground(1, 15, 0, a(), *sample), 250, 1e-2);  // no factor: uncorrected

    // A standard whose factor is 0 enters uncorrected.
    a().StdFactors(1, 2, 1) = 0;
    UpdateFitMAN(1, *context, *sample);
    EXPECT_NEAR(Coefficient(1), 300, 1e-2);  // (10, 200), (20, 100)
    EXPECT_NEAR(Coefficient(2), -10, 1e-3);

    // Without the option the intensities are fitted as measured.
    RunOptions.UseMANAbsFlag = false;
    a().StdFactors(1, 2, 1) = 3;
    UpdateFitMAN(1, *context, *sample);
    EXPECT_NEAR(Coefficient(1), 100, 1e-2);
    EXPECT_NEAR(Coefficient(2), 0, 1e-3);
}

TEST_F(StandardSideTest, MANFitFailures) {
    sample->MANStdAssign[1][1] = 299;
    EXPECT_THROW(UpdateFitMAN(1, *context, *sample), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "UpdateFitMAN");
    EXPECT_EQ(op().boxes[0].text, "MAN standard number  299 is not in run");

    sample->MANStdAssign[1][1] = 201;  // assigned, no data
    EXPECT_THROW(UpdateFitMAN(1, *context, *sample), Abort);
    // The box of the first failure is still there, so the new message is the second one.
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[1].text.rfind("No MAN data to fit for Si ka in sample ", 0), 0u) << op().boxes[1].text;
}

TEST_F(StandardSideTest, MANBackgroundsComeOffTheStandardSetsMeasuredOnThePeakOnly) {
    sample->MANLinearFitOrder[1] = 1;
    Man(1, 201, {0, 20}, {100, 200});  // slot 1 drifts from 100 to 200
    Man(2, 202, {0, 20}, {200, 300});
    // Assigned standard 204 (Z-bar 40): set 1 at 10 h on the peak only, set 2
    // with off-peak counts.
    d().StdDriftSetCounts[1] = 2;
    d().StdDriftTimes[1][1] = Hours(10);
    d().StdDriftCounts[1][1] = 1000;
    d().StdDriftBackgroundTypes[1][1] = 1;
    d().StdDriftTimes[1][2] = Hours(12);
    d().StdDriftCounts[1][2] = 1000;
    // Each set needs the MAN fit at its own time. Slot 1 gives 150 and slot 2 gives 250 at 10 h, a
    // line of 50 + 10 x Z-bar, which is 450 at Z-bar 40. Without the interpolation the points
    // would be 100 and 200 and the background 400, so 450 also shows that drift was applied. Set 2
    // keeps its 1000 because its background type is not 1.
    UpdateStdMANBackgrounds(*context, *sample);
    // At 10 h the points are (10, 150) and (20, 250): at Z-bar 40, 450.
    EXPECT_NEAR(d().StdDriftBackgrounds[1][1], 450, 1e-2);
    EXPECT_NEAR(d().StdDriftCounts[1][1], 550, 1e-2);
    EXPECT_FLOAT_EQ(d().StdDriftCounts[1][2], 1000);
    EXPECT_TRUE(op().boxes.empty());

    // The background is still 450, so the corrected count would be exactly 0, the edge that must
    // already be refused. The count is set anew because the first call had reduced it to 550.
    d().StdDriftCounts[1][1] = 450;
    EXPECT_THROW(UpdateStdMANBackgrounds(*context, *sample), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "UpdateStdMANBackgrounds");
    EXPECT_EQ(op().boxes[0].text, "Standard number  204 Si MAN background corrected counts are zero or negative");
}

// Channel 2 (Fe ka) has Si as its interferer with interference standard 203.
class StdInterferenceTest : public StandardSideTest {
protected:
    // Repeating this SetUp brings the counts back to 1000 and the interference assignment back to
    // si and 203. Position 4 in the run list is the assigned standard 204 and position 3 the
    // interference standard 203; the last index of StdFactors is 4 for both.
    void SetUp() override {
        StandardSideTest::SetUp();
        sample->BackgroundType[1] = 0;
        // Lower case on purpose of the check: the channel symbol is "Si", and the two have to
        // match regardless of case.
        sample->IntfElement[1][2] = "si";
        sample->IntfStd[1][2] = 203;
        a().StdPercents[4][1] = 10;  // Si in the assigned standard 204
        a().StdPercents[3][1] = 50;  // Si in the interference standard 203
        a().StdFactors(2, 4, 4) = 2;
        a().StdFactors(2, 3, 4) = 1;
        // The assigned standard measured three times, the interference standard twice.
        d().StdDriftSetCounts[2] = 3;
        for (int j = 1; j <= 3; ++j) {
            d().StdDriftTimes[2][j] = Hours(10.0 * j);
            d().StdDriftCounts[2][j] = 1000;
        }
        d().IntfDriftSetCounts[2][1] = 2;
        d().IntfDriftTimes[2][1][1] = Hours(10);
        d().IntfDriftCounts[2][1][1] = 100;
        d().IntfDriftTimes[2][1][2] = Hours(20);
        d().IntfDriftCounts[2][1][2] = 200;
    }
};

TEST_F(StdInterferenceTest, EverySetIsCorrectedWithTheInterferenceIntensityAtItsTime) {
    UpdateStdInterferences(*context, *sample);
    EXPECT_TRUE(op().boxes.empty());
    // contribution = I(intf) x 10 / 50 x (1 / 2)
    EXPECT_NEAR(d().StdDriftCounts[2][1], 1000 - 10, 1e-3);
    // The interference sets give 100 at 10 h and 200 at 20 h, so the contributions are 100 x 0.2 x
    // 0.5 = 10 and 200 x 0.2 x 0.5 = 20.
    EXPECT_NEAR(d().StdDriftCounts[2][2], 1000 - 20, 1e-3);
    EXPECT_NEAR(d().StdDriftCounts[2][3], 1000 - 20, 1e-3);  // after the last interference set: the last

    // Interference standard measured between the standard's sets: interpolated.
    SetUp();
    // SetUp has put the counts back to 1000; without it the earlier subtraction would still be in
    // them.
    d().IntfDriftTimes[2][1][1] = Hours(5);
    d().IntfDriftTimes[2][1][2] = Hours(25);
    UpdateStdInterferences(*context, *sample);
    // 20 h lies 15 of the 20 hours between the sets, so the intensity is 100 + 0.75 x 100 = 175
    // and the contribution 175 x 0.2 x 0.5 = 17.5.
    EXPECT_NEAR(d().StdDriftCounts[2][2], 1000 - 17.5f, 1e-3);  // 175 at 20 h
}

TEST_F(StdInterferenceTest, SwitchedOffOrCalibrationCurveLeavesTheStandardsAlone) {
    RunOptions.UseInterfFlag = false;
    UpdateStdInterferences(*context, *sample);
    EXPECT_FLOAT_EQ(d().StdDriftCounts[2][1], 1000);
    // Interference correction is switched on again so that the second check depends on
    // CorrectionFlag alone.
    RunOptions.UseInterfFlag = true;
    RunOptions.CorrectionFlag = 4;
    UpdateStdInterferences(*context, *sample);
    EXPECT_FLOAT_EQ(d().StdDriftCounts[2][1], 1000);
}

TEST_F(StdInterferenceTest, Failures) {
    struct Case {
        const char* what;
        void (*change)(StdInterferenceTest&);
        const char* begins;
    } cases[] = {
        {"too little interferer", [](StdInterferenceTest& t) { t.a().StdPercents[3][1] = 0.01f; },
         "Insufficient weight percent of si in interference standard  203 for Fe for sample  1 glass."},
        {"unknown interferer", [](StdInterferenceTest& t) { t.sample->IntfElement[1][2] = "Zr"; },
         "Invalid interfering element on Fe channel"},
        {"interference standard not in the run", [](StdInterferenceTest& t) { t.sample->IntfStd[1][2] = 299; },
         "Standard number  299 is an invalid interference standard on Fe channel"},
        {"no assigned correction", [](StdInterferenceTest& t) { t.a().StdFactors(2, 4, 4) = 0; },
         "Invalid standard correction factors on Fe channel"},
        {"contribution above the intensity", [](StdInterferenceTest& t) { t.d().StdDriftCounts[2][2] = 20; },
         "Standard number  204 Fe counts are zero or less ( 0). There may be an interference assigned that does not "
         "actually exist."},
    };
    // Every case changes one value of a set-up that otherwise succeeds, so context and fixture
    // values are rebuilt each time. In the last case set 2 holds 20 and its contribution is 200 x
    // 10 / 50 x 1 / 2 = 20, which leaves 0: zero is refused as well as a negative count.
    for (const Case& c : cases) {
        op().boxes.clear();
        context = std::make_unique<AnalysisContext>();
        SetUp();
        c.change(*this);
        EXPECT_THROW(UpdateStdInterferences(*context, *sample), Abort) << c.what;
        ASSERT_EQ(op().boxes.size(), 1u) << c.what;
        EXPECT_EQ(op().boxes[0].title, "UpdateStdInterferences");
        EXPECT_EQ(op().boxes[0].text.rfind(c.begins, 0), 0u) << c.what << ": " << op().boxes[0].text;
    }
}

TEST_F(StandardSideTest, TheSetUpCacheSeesEveryListedChange) {
    SampleIndex.NumberOfSamples = 3;
    SampleIndex.LastLineNumber = 10;
    SampleIndex.SampleTypes[3] = 1;
    AnalysisSetupCache cache;
    // UpdateChangedSample both compares and stores: a true result leaves the new set-up in the
    // cache, so the same call made again returns false.
    EXPECT_TRUE(UpdateChangedSample(*sample, cache));   // the empty cache
    EXPECT_FALSE(UpdateChangedSample(*sample, cache));  // the same set-up again

    struct Case {
        const char* what;
        void (*change)(SampleRecord&);
    } cases[] = {
        {"new standard line", [](SampleRecord&) { SampleIndex.LastLineNumber = 11; }},
        {"integrated flag", [](SampleRecord& s) { s.IntegratedIntensitiesUseFlags = true; }},
        {"take-off", [](SampleRecord& s) { s.TakeOffs = 52.5f; }},
        {"voltage", [](SampleRecord& s) { s.KiloVolts = 20; }},
        {"analysed count", [](SampleRecord& s) { s.AnalyzedChannelCount = 1; }},
        {"symbol", [](SampleRecord& s) { s.Symbol[2] = "Mn"; }},
        {"line", [](SampleRecord& s) { s.Xray[2] = "kb"; }},
        {"spectrometer", [](SampleRecord& s) { s.Motor[2] = 3; }},
        {"crystal", [](SampleRecord& s) { s.Crystal[2] = "LIF"; }},
        {"integrated channel", [](SampleRecord& s) { s.IntegratedIntensitiesUseIntegratedFlag[2] = true; }},
        {"assigned standard", [](SampleRecord& s) { s.StdAssign[2] = 203; }},
        {"interfering element", [](SampleRecord& s) { s.IntfElement[4][2] = "Cr"; }},
        {"interference standard", [](SampleRecord& s) { s.IntfStd[3][1] = 202; }},
        {"background type", [](SampleRecord& s) { s.BackgroundType[2] = 1; }},
        {"channel kV with own conditions",
         [](SampleRecord& s) {
             s.CombinedConditionsFlag = true;
             s.KiloVoltsArray[1] = 20;
         }},
    };
    for (const Case& c : cases) {
        const auto saved = std::make_unique<SampleRecord>(*sample);
        const auto index = SampleIndex;
        // Brings the cache level with the unchanged sample, so that a true result after the change
        // can only come from that change.
        UpdateChangedSample(*sample, cache);
        c.change(*sample);
        EXPECT_TRUE(UpdateChangedSample(*sample, cache)) << c.what;
        EXPECT_FALSE(UpdateChangedSample(*sample, cache)) << c.what;  // the cache took the new set-up
        *sample = *saved;
        // The first case edits the global index and not the sample, so both are put back, and the
        // cache is then brought level for the next case.
        SampleIndex = index;
        UpdateChangedSample(*sample, cache);
    }

    // New lines on unknowns only, or a sample-wide voltage under per-channel
    // conditions, leave the set-up as it was.
    SampleIndex.SampleTypes[3] = 2;
    // Row 3 is now type 2, so a higher last line number no longer stands for a new standard line
    // and must not count as a change.
    SampleIndex.LastLineNumber = 12;
    EXPECT_FALSE(UpdateChangedSample(*sample, cache));
    sample->CombinedConditionsFlag = true;
    // Turning on the per-channel conditions may itself count as a change, so this call takes it
    // into the cache and its result is not checked. Only the sample-wide voltage differs at the
    // next call.
    UpdateChangedSample(*sample, cache);
    sample->KiloVolts = 30;
    EXPECT_FALSE(UpdateChangedSample(*sample, cache));
}

}  // namespace
}  // namespace tarvelin
