#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "base/errors.h"
#include "physics/background_models.h"

namespace tarvelin {
namespace {

using test::AnalysisTest;

struct Scan {
    std::vector<float> x, y;
    int n() const { return static_cast<int>(x.size()); }
    Span1<const float> X() const { return {x.data(), x.size()}; }
    Span1<const float> Y() const { return {y.data(), y.size()}; }
};

class ModelTest : public AnalysisTest {
protected:
    void ExpectWarning(const std::string& title, const std::string& text) {
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, title);
        EXPECT_EQ(op().boxes[0].text, text);
        EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
    }
};

TEST_F(ModelTest, InterpolationUsesTheNearestPointsStrictlyEitherSide) {
    // Two points at position 1: of equally near points the first wins.
    const Scan scan{{1, 1, 2, 3}, {10, 30, 20, 40}};
    struct Case {
        float x, expected;
    } cases[] = {
        {1.5f, 15},   // between 1 (first of the two) and 2
        {2, 25},      // a point at x is neither neighbour: 20 is skipped
        {2.75f, 35},  // between 2 and 3
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ModelGetYValue(c.x, scan.n(), scan.X(), scan.Y()), c.expected) << c.x;
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ModelTest, InterpolationWithoutTwoDistinctNeighboursFails) {
    const Scan ascending{{1, 2, 3}, {10, 20, 40}};
    const Scan single{{2}, {5}};
    struct Case {
        const Scan* scan;
        float x;
        std::string message;
    } cases[] = {
        // Beyond the last point the last point stands in for the upper
        // neighbour and coincides with the lower one; before the first, the
        // first stands in for the lower.
        {&ascending, 4, "Cannot interpolate x position, the x min and max are equal"},
        {&ascending, 0.5f, "Cannot interpolate x position, the x min and max are equal"},
        {&single, 2, "No adjacent data points were found to interpolate between"},
    };
    for (const Case& c : cases) {
        op().boxes.clear();
        EXPECT_THROW(ModelGetYValue(c.x, c.scan->n(), c.scan->X(), c.scan->Y()), Abort);
        ExpectWarning("ModelGetYValue", c.message);
    }
    op().boxes.clear();
    EXPECT_THROW(ModelGetYValue(1, 0, ascending.X(), ascending.Y()), Abort);
    ExpectWarning("ModelGetYValue", "No adjacent data points were found to interpolate between");
}

TEST_F(ModelTest, ScanModelsFitTheirCurves) {
    // A straight scan 10 + 2x evaluated at 2 and 4 (14 and 18).
    const Scan line{{1, 2, 3, 4, 5}, {12, 14, 16, 18, 20}};
    BackgroundModel.ModelLoPeak = 2;
    BackgroundModel.ModelHiPeak = 4;
    struct Case {
        int model;
        float parameter;
        float c1, c2, c3;
    } cases[] = {
        {0, 0, 10, 2, 0},     // the line through both
        {1, 0, 16, 0, 0},     // flat at the mean
        {2, 0, 18, 0, 0},     // the high side
        {3, 0, 14, 0, 0},     // the low side
        {5, 0.5f, 0, 4.5f, 0},  // (2, 9) to (4, 18): the factor sits at the low side
        {6, 2, 0, 7, 0},      // (2, 14) to (4, 28): the factor sits at the high side
    };
    for (const Case& c : cases) {
        Array1<float, 3> k{};
        k.fill(99);
        ModelGetBackgroundCoeff(c.model, c.parameter, line.n(), line.X(), line.Y(), k);
        EXPECT_NEAR(k[1], c.c1, 1e-4) << c.model;
        EXPECT_NEAR(k[2], c.c2, 1e-5) << c.model;
        EXPECT_EQ(k[3], c.c3) << c.model;
    }

    // The polynomial through the scan at the three fit positions: x^2
    // interpolated at 1.5, 2.5 and 3.5 gives 2.5, 6.5 and 12.5, the parabola
    // 0.25 + x^2.
    const Scan square{{1, 2, 3, 4, 5}, {1, 4, 9, 16, 25}};
    BackgroundModel.ModelPlotValues[1] = 1.5f;
    BackgroundModel.ModelPlotValues[2] = 2.5f;
    BackgroundModel.ModelPlotValues[3] = 3.5f;
    Array1<float, 3> k{};
    ModelGetBackgroundCoeff(7, 0, square.n(), square.X(), square.Y(), k);
    EXPECT_NEAR(k[1], 0.25f, 1e-4);
    EXPECT_NEAR(k[2], 0, 1e-4);
    EXPECT_NEAR(k[3], 1, 1e-5);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ModelTest, ExponentialScanModelRecoversItsOwnCurveAndChecksTheExponent) {
    // Points of 1000 exp(-0.01 x) / x at 90 and 110.
    auto curve = [](float x) { return 1000 * std::exp(-0.01f * x) / x; };
    const Scan scan{{90, 110}, {curve(90), curve(110)}};
    BackgroundModel.ModelLoPeak = 90;
    BackgroundModel.ModelHiPeak = 110;
    Array1<float, 3> k{};
    ModelGetBackgroundCoeff(4, 1, scan.n(), scan.X(), scan.Y(), k);
    EXPECT_NEAR(k[1], 1000, 0.1);
    EXPECT_NEAR(k[2], 0.01f, 1e-6);
    EXPECT_EQ(k[3], 1);
    EXPECT_NEAR(ModelBackgroundValue(4, 100, k), curve(100), 1e-5);

    for (float n : {-6.0f, 6.0f}) EXPECT_NO_THROW(ModelGetBackgroundCoeff(4, n, scan.n(), scan.X(), scan.Y(), k)) << n;
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_THROW(ModelGetBackgroundCoeff(4, -6.01f, scan.n(), scan.X(), scan.Y(), k), Abort);
    ExpectWarning("ModelGetBackgroundCoeff", "Exponent must be between -6 and 6");
}

TEST_F(ModelTest, StraightLineScanModelsFailWhenBothPositionsAreEqual) {
    const Scan line{{1, 2, 3, 4, 5}, {12, 14, 16, 18, 20}};
    BackgroundModel.ModelLoPeak = 2.5f;
    BackgroundModel.ModelHiPeak = 2.5f;
    for (int model : {0, 1, 5, 6}) {
        op().boxes.clear();
        Array1<float, 3> k{};
        EXPECT_THROW(ModelGetBackgroundCoeff(model, 1, line.n(), line.X(), line.Y(), k), Abort) << model;
        ExpectWarning("LeastGauss", "Singular matrix");
    }
}

TEST_F(ModelTest, BackgroundAreaIsALeftPointSumOverTheIntervalInEitherDirection) {
    Array1<float, 3> flat{}, slope{};
    flat[1] = 2;
    slope[2] = 1;
    struct Case {
        const Array1<float, 3>* c;
        float start, end, expected, tolerance;
    } cases[] = {
        {&flat, 0, 10, 20, 1e-3f},
        // The left-point sum of x over [0, 10] in 10000 steps: 49.995.
        {&slope, 0, 10, 49.995f, 2e-3f},
        {&slope, 10, 0, 49.995f, 2e-3f},  // the same interval given backwards
        {&slope, 5, 5, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ModelCalculateAreaBackground(0, c.start, c.end, *c.c), c.expected, c.tolerance)
            << c.start << " to " << c.end;

    Array1<float, 3> exponential{};
    exponential[1] = 1;
    exponential[3] = 1;
    EXPECT_THROW(ModelCalculateAreaBackground(4, 0, 1, exponential), Abort);
    ExpectWarning("ModelCalculateAreaBackground", "Wavescan polynomial fit data contains zero values");
}

TEST_F(ModelTest, IntegratedAreaIsTheTrapezoidalSumOfTheScan) {
    auto s = test::SmallSample(2, 2);
    s->InteIncrements.Redim(MAXCHAN, MAXROW);
    s->IntePositions.Redim(3, MAXCHAN, MAXROW);
    s->InteIntensities.Redim(3, MAXCHAN, MAXROW);
    // Channel 1 line 1 ascending, line 2 descending (widths taken as
    // positive); channel 2 line 1 one point, line 2 none.
    const float x[] = {1, 2, 4}, y[] = {2, 4, 4};
    for (int p = 1; p <= 3; ++p) {
        s->IntePositions(p, 1, 1) = x[p - 1];
        s->InteIntensities(p, 1, 1) = y[p - 1];
        s->IntePositions(p, 1, 2) = x[3 - p];
        s->InteIntensities(p, 1, 2) = y[3 - p];
    }
    s->InteIncrements(1, 1) = 3;
    s->InteIncrements(1, 2) = 3;
    s->InteIncrements(2, 1) = 1;
    s->IntePositions(1, 2, 1) = 5;
    s->InteIntensities(1, 2, 1) = 50;
    EXPECT_FLOAT_EQ(ModelCalculateAreaIntegrated(1, 1, *s), 11);  // 1 x 3 + 2 x 4
    EXPECT_FLOAT_EQ(ModelCalculateAreaIntegrated(2, 1, *s), 11);
    EXPECT_EQ(ModelCalculateAreaIntegrated(1, 2, *s), 0);
    EXPECT_EQ(ModelCalculateAreaIntegrated(2, 2, *s), 0);
}

}  // namespace
}  // namespace tarvelin
