#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/calibration_curve.h"
#include "analysis/count_corrections.h"
#include "analysis_fixture.h"
#include "analysis_run_fixture.h"
#include "base/errors.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "database/standards.h"
#include "physics/element_checks.h"

namespace tarvelin {
namespace {

using test::AnalysisTest;

// Curves of an Si ka channel over run standards 201..204 filled by hand.
class CurveTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        RunStandardList = {};
        RunStandardList.NumberOfStandards = 4;
        for (int s = 1; s <= 4; ++s) RunStandardList.StandardNumbers[s] = static_cast<std::int16_t>(200 + s);
        RunOptions.UseZeroPointCalibrationCurveFlag = false;
        curve = std::make_unique<CurveStandardArrays>();
        intensities = std::make_unique<CurveIntensities>();
    }
    // Standard s holds `percent` of Si and gives `intensity` on the channel.
    void Point(int s, float intensity, float percent) {
        curve->CurveStandardHasElement[1][s] = true;
        (*intensities)[1][s] = intensity;
        analysis.StdPercents[s][1] = percent;
    }
    void Fit() { CurveCalculateFit(*intensities, coefficients, deviations, analysis, *curve, *sample); }

    std::unique_ptr<SampleRecord> sample = test::SmallSample(1, 1);
    std::unique_ptr<CurveStandardArrays> curve;
    std::unique_ptr<CurveIntensities> intensities;
    AnalysisRecord analysis;
    CurveCoefficients coefficients{};
    PerChannel<float> deviations{};

private:
    test::Restore<RunStandardTable> list_{RunStandardList};
};

TEST_F(CurveTest, CurvesOfNoneToThreeStandardsWithAndWithoutTheOrigin) {
    const std::string none =
        "No valid standard intensity data to fit for Si on channel  1. Acquire additional standards that contain Si "
        "in order to use the calibration curve correction.";
    const std::string one = "Only one standard for Si on channel  1. " + none;
    struct Case {
        int standards;
        bool zero;
        int backgroundType;
        std::string refused;
        float c1, c2, c3;
    } cases[] = {
        {0, false, 0, none, 0, 0, 0},
        {0, true, 0, one, 0, 0, 0},
        {1, false, 0, one, 0, 0, 0},
        {1, true, 1, one, 0, 0, 0},  // the origin is for off-peak channels only
        {1, true, 0, "", 0, 0.05f, 0},                 // (1000, 50) and the origin
        {2, false, 0, "", -50, 0.1f, 0},               // (1000, 50) and (2000, 150)
        {2, true, 0, "", 0, 0.025f, 2.5e-5f},          // and the origin: a parabola
        {3, false, 0, "", 250, -0.35f, 1.5e-4f},       // (1000, 50), (2000, 150), (3000, 550)
        {3, true, 0, "", 0, 0.04f, 0.00001f},          // on y = 0.04 x + 1e-5 x^2 with the origin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.standards) + (c.zero ? " with the origin" : "") +
                     (c.backgroundType ? " MAN" : ""));
        SetUp();
        op().boxes.clear();
        RunOptions.UseZeroPointCalibrationCurveFlag = c.zero;
        sample->BackgroundType[1] = static_cast<std::int16_t>(c.backgroundType);
        const bool quadratic = c.standards == 3 && c.zero;
        const float ys[] = {50, 150, 550};
        for (int s = 1; s <= c.standards; ++s) {
            const float x = 1000.0f * s;
            Point(s, x, quadratic ? 0.04f * x + 1e-5f * x * x : ys[s - 1]);
        }
        // A standard without Si is no point whatever its intensity and percent.
        (*intensities)[1][4] = 9000;
        analysis.StdPercents[4][1] = 70;
        if (!c.refused.empty()) {
            EXPECT_THROW(Fit(), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "CurveCalculateFit");
            EXPECT_EQ(op().boxes[0].text, c.refused);
            continue;
        }
        Fit();
        EXPECT_NEAR(coefficients[1][1], c.c1, 0.05);
        EXPECT_NEAR(coefficients[1][2], c.c2, 1e-4);
        EXPECT_NEAR(coefficients[1][3], c.c3, 1e-8);
        EXPECT_NEAR(deviations[1], 0, 1e-2);
    }
}

TEST_F(CurveTest, StandardIntensitiesAtTheLineTime) {
    // Sets of standard 1 at 1, 2 and 3 hours; the line at 2 hours exactly.
    const float counts[] = {100, 500, 300};
    for (int k = 1; k <= 3; ++k) {
        curve->CurveOffPeakCounts(1, 1, k) = counts[k - 1];
        curve->CurveOffPeakTimes(1, 1, k) = test::Hours(k);
    }
    curve->CurveMANCounts(1, 2, 1) = 700;
    curve->CurveMANTimes(1, 2, 1) = test::Hours(1);
    struct Case {
        double hours;
        bool drift;
        int backgroundType;
        float one, two;
    } cases[] = {
        // A set at the line time is neither the earlier nor the later set.
        {2, true, 0, 200, 0},
        {2.5, true, 0, 400, 0},
        {2.5, false, 0, 500, 0},
        {0.5, true, 0, 100, 0},   // before the first set
        {5, true, 0, 300, 0},     // after the last
        {2, true, 1, 0, 700},     // a MAN channel reads the MAN sets
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        RunOptions.UseDriftFlag = c.drift;
        sample->BackgroundType[1] = static_cast<std::int16_t>(c.backgroundType);
        sample->DateTime[1] = test::Hours(c.hours);
        CurveCalculateDrift(*intensities, 1, *curve, *sample);
        EXPECT_NEAR((*intensities)[1][1], c.one, 1e-3);
        EXPECT_NEAR((*intensities)[1][2], c.two, 1e-3);
        EXPECT_EQ((*intensities)[1][3], 0);  // never measured
    }
}

TEST(CurveSetCounts, LargestEntry) {
    auto counts = std::make_unique<Array1<Array1<std::int16_t, MAXSTD>, MAXCHAN>>();
    EXPECT_EQ(CurveGetMaxSets(*counts), 0);
    (*counts)[40][48] = 7;
    (*counts)[1][1] = 3;
    EXPECT_EQ(CurveGetMaxSets(*counts), 7);
}

// The calibration curve on a run: Si ka and Fe ka of the unknown on quartz
// (101) and iron (102), each measured once at the unknown's time.
class CurveRunTest : public AnalyzeRunTest {
protected:
    void SetUp() override {
        AnalyzeRunTest::SetUp();
        Flags.DebugMode = false;
        RunOptions.CorrectionFlag = 4;
        RunOptions.UseZeroPointCalibrationCurveFlag = true;
        ElementGetData(*unknown);
        DataCorrectData(0, *unknown);
    }
    void Curve() { AnalyzeSampleCurve(*context, *unknown, *standard); }
};

TEST_F(CurveRunTest, EachChannelThroughItsStandardAndTheOrigin) {
    // Another voltage: no point, although quartz holds Si.
    Add({101, {1}, 9999, 20});
    DataGetMDBIndex(Files.RunFileName);
    ASSERT_NO_THROW(Curve()) << (op().boxes.empty() ? "" : op().boxes[0].text);
    const float si = unknown->CorrectedCounts(1, 1), fe = unknown->CorrectedCounts(2, 1);
    ASSERT_GT(si, 0);
    const auto& a = context->Analysis;
    // Quartz: 46.74 % Si at 1000 counts per second; iron: 100 % Fe at 3000.
    EXPECT_NEAR(a.LineWtPercents(1, 1), 46.74f * si / 1000, 1e-3);
    EXPECT_NEAR(a.LineWtPercents(2, 1), 100 * fe / 3000, 1e-3);
    EXPECT_NEAR(a.LineWtPercents(3, 1), a.LineWtPercents(1, 1) + a.LineWtPercents(2, 1), 1e-3);
    const auto& r = context->LineResults;
    EXPECT_NEAR(r.AnalysisCurveFit2[1][1], 0.04674f, 1e-6);
    EXPECT_FLOAT_EQ(r.AnalysisZAFCorrections[1][1], 1);
    EXPECT_FLOAT_EQ(r.AnalysisStdCounts[1][1], 0);
    EXPECT_EQ(r.AnalysisLineMANIterations[1], 0);
    EXPECT_NEAR(a.TotalPercent, a.LineWtPercents(3, 1), 1e-4);  // the average of the one line
    EXPECT_NE(Logged().find("Calibration curve correction arrays updated"), std::string::npos);

    // Without the origin quartz is Si's only standard.
    RunOptions.UseZeroPointCalibrationCurveFlag = false;
    EXPECT_THROW(Curve(), Abort);
    EXPECT_EQ(op().boxes.back().text.rfind("Only one standard for Si on channel  1. ", 0), 0u);
}

TEST_F(CurveRunTest, AStandardTakesItsSpecifiedElementsFromTheStandardsDatabase) {
    auto quartz = std::make_unique<SampleRecord>();
    DataGetMDBSample(1, *quartz);
    quartz->OxideOrElementals = 2;
    DataCorrectData(0, *quartz);
    ASSERT_NO_THROW(AnalyzeSampleCurve(*context, *quartz, *standard))
        << (op().boxes.empty() ? "" : op().boxes[0].text);
    const auto& a = context->Analysis;
    const int o = IPOS1(quartz->ChannelCount, "O", Span1<const std::string>(quartz->Symbol));
    ASSERT_GT(o, quartz->AnalyzedChannelCount);  // added as a specified element
    EXPECT_NEAR(a.LineWtPercents(o, 1), 53.26f, 1e-4);
    // Its own intensity on its own curve (through the origin).
    EXPECT_NEAR(a.LineWtPercents(1, 1), 46.74f, 1e-3);
}

}  // namespace
}  // namespace tarvelin
