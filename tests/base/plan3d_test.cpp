/*
 * Tests the fit of a plane z = k1 + k2 x + k3 y to points, the texts on its quality and tilt, and
 * the matrix and polygon routines beside it. The fit reaches its coefficients through
 * Plan3dInvertMatrix, which is why points in line are refused under that name. Coefficients and
 * matrices are indexed from 1, while the points are plain vectors. The tilt also depends on the
 * global motor scales, which the fixture sets to 1 for each test.
 */
#include "base/plan3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/settings.h"
#include "base/text.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class Plan3dTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Settings.NumberOfTunableSpecs = 0;
        Settings.NumberOfStageMotors = 3;
        for (int m = 1; m <= 3; ++m) Tables.MotUnitsToAngstromMicron[m] = 1.0f;
    }

private:
    // Constructed with the fixture object, hence before SetUp writes to the two globals they refer
    // to.
    test::Restore<ProgramSettings> savedSettings_{Settings};
    test::Restore<ConfigTables> savedTables_{Tables};
};

// Three parallel lists that must be equally long, since the count is taken from x alone.
struct Cloud {
    std::vector<float> x, y, z;
    int count() const { return static_cast<int>(x.size()); }
};

// The number after `label` in a text of the fit statistics.
double After(const std::string& text, const std::string& label) {
    // A missing label fails the test and yields NAN, which no later EXPECT_NEAR accepts. ASSERT_NE
    // could not be used here because it needs a function returning void.
    const auto at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label << " in " << text;
    return at == std::string::npos ? NAN : Val(text.substr(at + label.size()));
}

TEST_F(Plan3dTest, FitsThePlaneThroughTheBoundaryWithItsStatisticsAndTilt) {
    struct Case {
        const char* name;
        Cloud points;
        float c1, c2, c3;
        double thetaXDegrees;
        bool warned;
    };
    // atan(0.1) is about 5.71 degrees: with all scales at 1, the x slope of 0.1 is the tangent of
    // ThetaX.
    const double fiveDegrees = std::atan(0.1) * 180.0 / M_PI;
    const Case cases[] = {
        {"z = 1 + 0.1 x + 0.2 y", {{0, 10, 0}, {0, 0, 10}, {1, 2, 3}}, 1.0f, 0.1f, 0.2f, fiveDegrees, true},
        {"z = 5, four points", {{0, 10, 10, 0}, {0, 0, 10, 10}, {5, 5, 5, 5}}, 5.0f, 0.0f, 0.0f, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plan3dCoefficients k{};
        float determinant = 0;
        Plan3dCalculate(c.points.count(), c.points.x, c.points.y, c.points.z, k, determinant);
        EXPECT_NEAR(k[1], c.c1, 1e-5);
        EXPECT_NEAR(k[2], c.c2, 1e-6);
        EXPECT_NEAR(k[3], c.c3, 1e-6);
        EXPECT_GT(determinant, 0.0f);

        const std::string sd = Plan3dCalculateSD(c.points.count(), c.points.x, c.points.y, c.points.z, k, determinant);
        // rfind with position 0 looks only at the start of the text, so 0 means that it begins
        // with this string.
        EXPECT_EQ(sd.rfind("Determinate: " + Str(determinant) + "\r\nFit Coefficients: " + Str(k[1]) + " " +
                               Str(k[2]) + " " + Str(k[3]) + "\r\nStandard deviation: ",
                           0),
                  0u)
            << sd;
        // Both sets of points lie exactly on their plane, so nothing is left over but float
        // rounding.
        EXPECT_NEAR(After(sd, "Standard deviation: "), 0.0, 1e-5);

        const std::string tilt = Plan3dCalculateTilt(k);
        EXPECT_EQ(tilt.rfind("Specimen tilt in radians: \r\nThetaX = ", 0), 0u) << tilt;
        // The label includes the heading because "ThetaX = " occurs first in the part in radians.
        EXPECT_NEAR(After(tilt, "degrees: \r\nThetaX = "), c.thetaXDegrees, 1e-3);
        EXPECT_EQ(tilt.find("WARNING: Specimen tilt exceeds 0.5 degree") != std::string::npos, c.warned) << tilt;
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(Plan3dTest, TiltConvertsEachSlopeToMicronsPerMicron) {
    // Z counts in tenths of the X and Y units: a slope of 0.1 stage units is
    // a rise of 0.01 micron per micron, about 0.57 degree, half of it 0.29.
    struct Case {
        float zMicrons;
        float slope;
        double degrees;
        bool warned;
    };
    for (const Case& c : {Case{0.1f, 0.1f, 0.5729, true}, Case{0.1f, 0.05f, 0.2865, false},
                          Case{1.0f, 0.05f, 2.8624, true}}) {
        // Entry 3 scales Z, while X and Y keep the 1 from SetUp. In the last case Z has the same
        // unit, so the slope 0.05 is the tangent itself and gives 2.86 degrees.
        Tables.MotUnitsToAngstromMicron[3] = c.zMicrons;
        Plan3dCoefficients k{};
        k[2] = c.slope;
        const std::string tilt = Plan3dCalculateTilt(k);
        EXPECT_NEAR(After(tilt, "degrees: \r\nThetaX = "), c.degrees, 1e-3) << tilt;
        EXPECT_EQ(tilt.find("WARNING") != std::string::npos, c.warned) << tilt;
    }
}

// The limit applies to the size of the slope, so -1.5 exceeds it as well. This is a warning and
// not an Abort: the caller goes on with an empty text.
TEST_F(Plan3dTest, ASlopeBeyondOneWarnsAndGivesNoTiltText) {
    Plan3dCoefficients k{};
    k[3] = -1.5f;
    EXPECT_EQ(Plan3dCalculateTilt(k), "");
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "Plan3dCalculateTilt");
    EXPECT_EQ(op().boxes[0].text, "Warning: Zero or infinite tilt, cannot calculate specimen tilt for given equation");
}

TEST_F(Plan3dTest, PlanesThatCannotBeFittedAreRefused) {
    struct Case {
        const char* name;
        Cloud points;
        std::string title, messageStart;
    };
    const Case cases[] = {
        {"two points", {{0, 1}, {0, 1}, {0, 1}}, "Plan3dCalculate", "Too few points to calculate a plane fit"},
        {"points in line", {{0, 1, 2}, {0, 1, 2}, {1, 2, 3}}, "Plan3dInvertMatrix", "Bad determinant = "},
        {"one point thrice", {{4, 4, 4}, {2, 2, 2}, {1, 1, 1}}, "Plan3dInvertMatrix", "Bad determinant = "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plan3dCoefficients k{};
        // A mark to show that a refused fit leaves the caller's coefficients untouched.
        k[1] = 42;
        float determinant = 0;
        EXPECT_THROW(Plan3dCalculate(c.points.count(), c.points.x, c.points.y, c.points.z, k, determinant), Abort);
        ASSERT_FALSE(op().boxes.empty());
        // Boxes of earlier cases are still in the list, so the newest is the last.
        EXPECT_EQ(op().boxes.back().title, c.title);
        EXPECT_EQ(op().boxes.back().text.rfind(c.messageStart, 0), 0u) << op().boxes.back().text;
        EXPECT_EQ(k[1], 42);
    }
    // The determinant follows as a blank-led number.
    const std::string text = op().boxes.back().text;
    const std::string number = text.substr(std::string("Bad determinant = ").size());
    EXPECT_TRUE(number[0] == ' ' || number[0] == '-') << text;
    // Points in one spot determine no plane, so the determinant is zero but for rounding; hence a
    // bound and not an exact text.
    EXPECT_LT(std::fabs(Val(number)), 1e-10) << text;
}

TEST_F(Plan3dTest, DecompositionPivotsOnTheLaterRowOfATieAndPadsZeroPivots) {
    // Both rows weigh the same in column 1: the second is taken.
    Grid2<double> a(2, 2);
    a(1, 1) = 2;
    a(1, 2) = 1;
    a(2, 1) = 2;
    a(2, 2) = 1.5;
    std::vector<int> order;
    double parity = 0;
    Plan3dLUDCMP(a, 2, order, parity);
    // Row 1 was exchanged with row 2, and row 2 stayed in place. That single exchange makes the
    // parity -1.
    EXPECT_EQ(order, (std::vector<int>{2, 2}));
    EXPECT_EQ(parity, -1.0);
    // The right-hand side in the original row order: 2 + 1 = 3 and 2 + 1.5 = 3.5. The call applies
    // the exchanges itself and overwrites b with the solution, using the factors that now stand in
    // a.
    std::vector<double> b = {3, 3.5};  // x = (1, 1)
    Plan3dLUBKSB(a, 2, order, Span1<double>(b));
    EXPECT_NEAR(b[0], 1.0, 1e-12);
    EXPECT_NEAR(b[1], 1.0, 1e-12);

    Grid2<double> s(2, 2);
    // Eliminating with two equal rows leaves 1 - 1 = 0 as the second pivot, which is replaced by a
    // tiny number so that later divisions stay possible.
    s.Fill(1.0);
    Plan3dLUDCMP(s, 2, order, parity);
    EXPECT_EQ(s(2, 2), 1e-20);

    // Row 2 is left as it was created, all zeros. Such a row is refused, unlike a pivot that only
    // becomes zero on the way.
    Grid2<double> zeroRow(2, 2);
    zeroRow(1, 1) = 1;
    EXPECT_THROW(Plan3dLUDCMP(zeroRow, 2, order, parity), Abort);
    EXPECT_EQ(op().boxes.back().title, "Plan3dLUDCMP");
    EXPECT_EQ(op().boxes.back().text, "Singular matrix");
}

TEST_F(Plan3dTest, InvertsAMatrix) {
    Grid2<double> a(3, 3), inverse;
    const double values[3][3] = {{4, 1, 2}, {0, 3, 1}, {1, 0, 2}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) a(i, j) = values[i - 1][j - 1];
    double determinant = 0;
    Plan3dInvertMatrix(a, 3, inverse, determinant);
    // Expansion along the first row: 24 + 1 - 6 = 19.
    EXPECT_NEAR(determinant, 4 * 6 - 1 * (-1) + 2 * (-3), 1e-12);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            double sum = 0;
            // Multiplies the numbers in values and not those in a, so the check holds whatever the
            // call leaves in a.
            for (int k = 1; k <= 3; ++k) sum += values[i - 1][k - 1] * inverse(k, j);
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12);
        }
}

TEST_F(Plan3dTest, ClassifiesPointsOfTheSquareByTheHalfOpenCrossingRule) {
    const std::vector<float> x = {0, 10, 10, 0}, y = {0, 0, 10, 10};
    float ex = 0, ey = 0;
    Plan3dGetExteriorPoints(4, x, y, ex, ey);
    EXPECT_EQ(ex, 110.0f);
    EXPECT_EQ(ey, 110.0f);
    struct Case {
        float px, py;
        bool outside;
    };
    // Points on the right and top sides count as inside, those on the left and bottom sides as
    // outside. Of the corners only (0, 0) is outside. From (5, 5) the line to the exterior point
    // runs exactly through the corner (10, 10), which two sides share and which must not count
    // twice.
    const Case cases[] = {
        {5, 5, false},  {10, 5, false}, {5, 10, false}, {10, 10, false}, {10, 0, false}, {0, 10, false},
        {0, 0, true},   {0, 5, true},   {5, 0, true},   {11, 5, true},   {-1, -1, true}, {5, 10.5f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Plan3dIsOutSide(c.px, c.py, ex, ey, 4, x, y), c.outside) << c.px << ", " << c.py;
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(Plan3dTest, APolygonNeedsThreePoints) {
    const std::vector<float> x = {0, 10}, y = {0, 0};
    EXPECT_THROW(Plan3dIsOutSide(5, 5, 110, 110, 2, x, y), Abort);
    EXPECT_EQ(op().boxes.back().title, "Plan3dIsOutSide");
    EXPECT_EQ(op().boxes.back().text, "Need more than two points to define a polygon");
}

TEST_F(Plan3dTest, SegmentCrossingsAndTheirPoint) {
    struct Case {
        const char* name;
        float s[4], e[4];
        bool crosses;
        float cx, cy;
    };
    // s and e each hold x1, y1, x2, y2. The start of the segment counts and its end does not, so
    // two segments that meet on an edge give one crossing, not two. Vertical lines have cases of
    // their own because their slope is infinite.
    const Case cases[] = {
        {"slanted through horizontal", {0, 0, 10, 10}, {0, 5, 10, 5}, true, 5, 5},
        {"horizontal through vertical", {0, 2, 10, 2}, {4, 0, 4, 8}, true, 4, 2},
        {"vertical through slanted", {3, 0, 3, 10}, {0, 0, 10, 10}, true, 3, 3},
        {"both vertical", {1, 0, 1, 10}, {2, 0, 2, 10}, false, 0, 0},
        {"parallel", {0, 0, 10, 10}, {0, 1, 10, 11}, false, 0, 0},
        {"at the end of the segment", {0, 0, 5, 5}, {0, 5, 10, 5}, false, 0, 0},
        {"at the start of the segment", {5, 5, 10, 10}, {0, 5, 10, 5}, true, 5, 5},
        {"at the end of the edge", {0, 2, 10, 2}, {4, 0, 4, 2}, false, 0, 0},
        {"beyond the edge", {0, 2, 10, 2}, {4, 3, 4, 8}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float cx = -99, cy = -99;
        EXPECT_EQ(Plan3dCRS(c.s[0], c.s[1], c.s[2], c.s[3], c.e[0], c.e[1], c.e[2], c.e[3], cx, cy), c.crosses);
        // Without a crossing there is no point to compare; the zeros in those rows only fill the
        // table.
        if (c.crosses) {
            EXPECT_NEAR(cx, c.cx, 1e-5);
            EXPECT_NEAR(cy, c.cy, 1e-5);
        }
    }
}

}  // namespace
}  // namespace tarvelin
