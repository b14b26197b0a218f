/*
 * Checks the transform between two sets of three fiducial points and the moves made with it.
 * Trans3dCalculateMatrixVector fills a translation and a matrix from the old and new points, and
 * Trans3dTransformPositionVector applies them to a position; both report trouble with a message
 * box and an Abort. Which points are good enough is tested through their layout, the height of
 * their triangle and the effect of an error in finding them again, the last against a separate
 * calculation. Points, vectors and matrices are indexed from 1, and the fixture starts a test with
 * an empty log and a three-axis stage.
 */
#include "base/trans3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/errors.h"
#include "base/log.h"
#include "base/settings.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Clears the log on both sides of a test, so that lines logged by one do not turn up in the text
// compared by another.
class Trans3dTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Log = {};
        Settings.NumberOfStageMotors = 3;
    }
    void TearDown() override {
        Log = {};
        CoreTest::TearDown();
    }
    // Everything written to the log since the test began.
    std::string LogText() {
        // The dump has to come before the window is read, because the tests compare the window's
        // text and not the log's own state.
        IODumpLog();
        return op().logWindow;
    }

private:
    // Members are built before SetUp runs, so this one is given Settings as they were before the
    // number of stage motors is set to 3.
    test::Restore<ProgramSettings> savedSettings_{Settings};
};

// Fills rows and columns from 1 and leaves index 0 at zero. W is 7 at each point, a value that no
// X, Y or Z in the log tests has, so it can be recognised there.
Trans3dPoints Points(std::initializer_list<std::array<float, 3>> xyz) {
    Trans3dPoints p{};
    int i = 1;
    for (const auto& v : xyz) {
        p[i][1] = v[0];
        p[i][2] = v[1];
        p[i][3] = v[2];
        p[i][4] = 7.0f;
        ++i;
    }
    return p;
}

Trans3dPoint Point(float x, float y, float z, float w) {
    Trans3dPoint p{};
    p[1] = x;
    p[2] = y;
    p[3] = z;
    p[4] = w;
    return p;
}

TEST_F(Trans3dTest, MapsOldPositionsOntoTheRelocatedMount) {
    struct Case {
        const char* name;
        Trans3dPoints oldPoints, newPoints;
        Trans3dPoint from, to;
    };
    const Trans3dPoints triangle = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    const Trans3dPoints skewed = Points({{12.5f, -3, 1}, {40, 8, 2}, {20, 30, -1}});
    // The first three cases share one map, a quarter turn about Z and a shift: x, y goes to 10 -
    // y, 10 + x. So 1, 1 lands on 9, 11 and 0.5, 0.5 on 9.5, 10.5. The point off the plane keeps
    // its height of 2, which three points in a plane can give only if the map keeps lengths along
    // the normal too.
    const Case cases[] = {
        {"turn by 90 degrees and shift: a fiducial point", triangle, Points({{10, 10, 0}, {10, 11, 0}, {9, 11, 0}}),
         Point(1, 1, 0, 3), Point(9, 11, 0, 3)},
        {"turn by 90 degrees and shift: a point between", triangle, Points({{10, 10, 0}, {10, 11, 0}, {9, 11, 0}}),
         Point(0.5f, 0.5f, 0, -2), Point(9.5f, 10.5f, 0, -2)},
        {"turn by 90 degrees and shift: off the plane", triangle, Points({{10, 10, 0}, {10, 11, 0}, {9, 11, 0}}),
         Point(0, 0, 2, 0), Point(10, 10, 2, 0)},
        {"identity", skewed, skewed, Point(100, -50, 3, 1), Point(100, -50, 3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trans3dVector t{};
        Trans3dMatrix r{};
        Trans3dCalculateMatrixVector(c.oldPoints, c.newPoints, t, r);
        Trans3dPoint p = c.from;
        Trans3dTransformPositionVector(t, r, p);
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(p[k], c.to[k], 1e-4) << "axis " << k;
        // Compared exactly, unlike the other axes: W is not calculated, so there is no rounding to
        // allow for.
        EXPECT_EQ(p[4], c.from[4]);  // W never changes
    }
    // A transform that succeeds shows no message.
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(Trans3dTest, IdentityHasTheUnitMatrixAndNoTranslation) {
    const Trans3dPoints p = Points({{12.5f, -3, 1}, {40, 8, 2}, {20, 30, -1}});
    Trans3dVector t{};
    Trans3dMatrix r{};
    // The points lie at a slant and away from the origin, so an error in the turn or in the shift
    // cannot hide behind zeros.
    Trans3dCalculateMatrixVector(p, p, t, r);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(t[i], 0.0, 1e-9);
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(r[i][k], i == k ? 1.0 : 0.0, 1e-12);
    }
}

TEST_F(Trans3dTest, PointsInLineAreRefusedAndLeaveTheTransformAlone) {
    const Trans3dPoints good = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    const Trans3dPoints inLine = Points({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}});
    const Trans3dPoints coinciding = Points({{3, 3, 3}, {3, 3, 3}, {5, 1, 0}});
    // In line as written, but not as stored: singles near 20 are about 1.9e-6 apart, so the three
    // points end up slightly off a line. A test for exactly zero height would let them through.
    const Trans3dPoints nearlyInLine = Points({{20, 5, 0}, {20.01f, 5.01f, 0}, {20.02f, 5.02f, 0}});
    struct Case {
        const char* name;
        Trans3dPoints oldPoints, newPoints;
        std::string message;
    };
    const std::string oldText = "Fiducial points are in line. Cannot calculate matrix transformation.";
    const std::string newText = "New fiducial points are in line. Cannot calculate matrix transformation.";
    // One of the two sets is good in each case, so the message shows which set was examined and
    // refused.
    const Case cases[] = {
        {"old in line", inLine, good, oldText},
        {"old coinciding", coinciding, good, oldText},
        {"new in line", good, inLine, newText},
        {"new coinciding", good, coinciding, newText},
        {"old in line within a rounding", nearlyInLine, good, oldText},
        {"new in line within a rounding", good, nearlyInLine, newText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trans3dVector t{};
        // The 42s mark the outputs. If either were written before the points are checked, the mark
        // would be gone after the Abort.
        t[1] = 42;
        Trans3dMatrix r{};
        r[2][2] = 42;
        EXPECT_THROW(Trans3dCalculateMatrixVector(c.oldPoints, c.newPoints, t, r), Abort);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().title, "Trans3dCalculateMatrixVector");
        EXPECT_EQ(op().boxes.back().text, c.message);
        EXPECT_EQ(t[1], 42);
        EXPECT_EQ(r[2][2], 42);
    }
}

// How three points lie, told apart within what single-precision
// coordinates can hold.
TEST_F(Trans3dTest, ThreePointsMakeATriangleOnlyApartAndOffOneLine) {
    const struct Case {
        const char* name;
        Trans3dPoints points;
        // A triangle can fail in three ways. Coinciding is two points at one place, InLine is a
        // height too small for singles of this size to tell from zero, and Thin is a real height
        // that is still too small for the length of the set. The point 1 um off a 6 mm line shows
        // the last: its height of 0.001 is above the least height of about 0.00012 for coordinates
        // up to 3, yet the set is Thin.
        Trans3dLayout layout;
    } cases[] = {
        {"a right angle", Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), Trans3dLayout::Triangle},
        {"all at one place", Points({{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}), Trans3dLayout::Coinciding},
        {"first and second", Points({{3, 3, 3}, {3, 3, 3}, {5, 1, 0}}), Trans3dLayout::Coinciding},
        {"first and third", Points({{3, 3, 3}, {5, 1, 0}, {3, 3, 3}}), Trans3dLayout::Coinciding},
        {"second and third", Points({{5, 1, 0}, {3, 3, 3}, {3, 3, 3}}), Trans3dLayout::Coinciding},
        {"a slant in Z", Points({{0, 0, 0}, {1, 2, 3}, {2, 4, 6}}), Trans3dLayout::InLine},
        {"the third between", Points({{0, 0, 0}, {4, 0, 0}, {2, 0, 0}}), Trans3dLayout::InLine},
        {"off by a rounding of a single", Points({{-3000, 1000, 0}, {0.125f, 1000.0001f, 0}, {3000, 1000, 0}}),
         Trans3dLayout::InLine},
        {"off by a micrometre in millimetres", Points({{-3, 1, 0}, {0, 1.001f, 0}, {3, 1, 0}}),
         Trans3dLayout::Thin},
        // In millimetres on a stage of -25 to 25: a triangle needs a least
        // height of 2 sqrt(3) FLT_EPSILON M / 1 %, 1.03 um at 25 mm.
        {"10 um steps along a slant at 20 mm", Points({{20, 5, 0}, {20.01f, 5.01f, 0}, {20.02f, 5.02f, 0}}),
         Trans3dLayout::InLine},
        {"10 um sides at 20 mm", Points({{20, 5, 0}, {20.01f, 5, 0}, {20, 5.01f, 0}}), Trans3dLayout::Triangle},
        {"10 um sides at the travel's corner", Points({{-25, -25, 0}, {-24.99f, -25, 0}, {-25, -24.99f, 0}}),
         Trans3dLayout::Triangle},
        {"2 um sides at 25 mm", Points({{25, 25, 0}, {24.998f, 25, 0}, {25, 24.998f, 0}}), Trans3dLayout::Triangle},
        {"1 um sides at 25 mm", Points({{25, 25, 0}, {24.999f, 25, 0}, {25, 24.999f, 0}}), Trans3dLayout::InLine},
        {"1 um sides at the origin", Points({{0, 0, 0}, {0.001f, 0, 0}, {0, 0.001f, 0}}), Trans3dLayout::Triangle},
        {"10 um steps along a slant in Z at 20 mm", Points({{20, 5, 0.2f}, {20.01f, 5, 0.21f}, {20.02f, 5, 0.22f}}),
         Trans3dLayout::InLine},
    };
    for (const Case& c : cases) EXPECT_EQ(Trans3dPointsLayout(c.points), c.layout) << c.name;
    // The refusals below pick their points by position: 0 is the right angle, 1 has the points at
    // one place and 5 is the slant in Z. A row put in before these shifts what is tested.
    EXPECT_NO_THROW(Trans3dRefuseNoTriangle("Here", cases[0].points, "the marks"));
    EXPECT_THROW(Trans3dRefuseNoTriangle("Here", cases[1].points, "the marks"), Abort);
    EXPECT_EQ(op().boxes.back().title, "Here");
    EXPECT_EQ(op().boxes.back().text,
              "Two or more of the three points of the marks are the same point: a transform needs three points apart "
              "and not in one line");
    // These points are exactly in line, and the message comes without the measured heights that
    // points slightly off a line get.
    EXPECT_THROW(Trans3dRefuseNoTriangle("Here", cases[5].points, "the marks"), Abort);
    EXPECT_EQ(op().boxes.back().text,
              "The three points of the marks lie in one line: a transform needs three points apart and not in one "
              "line");
}

// The triangle's least height and the least one its coordinates' size
// needs, against numbers worked out by hand, and the refusal that tells
// both for points a little off a line.
TEST_F(Trans3dTest, ATriangleIsMeasuredAgainstWhatSinglesOfItsSizeCanTell) {
    const Trans3dTriangleMeasure corner =
        Trans3dMeasureTriangle(Points({{-25, -25, 0}, {-24.99f, -25, 0}, {-25, -24.99f, 0}}));
    EXPECT_FALSE(corner.Coinciding);
    // The narrowest height of a right triangle with equal legs stands on the long side: 0.01
    // divided by the root of 2, about 0.00707. The tolerance of 1e-6 leaves room for singles near
    // 25, which are about 1.9e-6 apart.
    EXPECT_NEAR(corner.Height, 0.01 / std::sqrt(2.0), 1e-6);  // legs of 10 um, to a single's rounding
    EXPECT_NEAR(corner.LeastHeight, 2 * std::sqrt(3.0) * 1.1920929e-7 * 25 / 0.01, 1e-9);  // 1.0323e-3
    // X and Y stay below 4 here, so a least height of about 0.0124 can come only from the 300 in
    // Z.
    EXPECT_NEAR(Trans3dMeasureTriangle(Points({{1, 2, -300}, {1, 3, -300}, {2, 2, -300}})).LeastHeight,
                2 * std::sqrt(3.0) * 1.1920929e-7 * 300 / 0.01, 1e-9);  // Z's magnitude counts too
    EXPECT_TRUE(Trans3dMeasureTriangle(Points({{3, 3, 3}, {5, 1, 0}, {3, 3, 3}})).Coinciding);

    // The height of 1.7e-07 is nothing but the rounding of the coordinates. The least height
    // follows from the largest one: 20.02 times about 4.13e-5 is 8.3e-04.
    EXPECT_THROW(Trans3dRefuseNoTriangle("Here", Points({{20, 5, 0}, {20.01f, 5.01f, 0}, {20.02f, 5.02f, 0}}),
                                         "the marks"),
                 Abort);
    EXPECT_EQ(op().boxes.back().text,
              "The three points of the marks lie in one line: a transform needs three points apart and not in one "
              "line (their triangle is 1.7e-07 across at its narrowest, where coordinates of this size held in "
              "single precision need at least 8.3e-04)");
}

TEST_F(Trans3dTest, LogsThePointsTheMatrixAndTheTranslation) {
    Trans3dVector t{};
    Trans3dMatrix r{};
    Trans3dCalculateMatrixVector(Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}),
                                 Points({{10, 10, 0}, {10, 11, 0}, {9, 11, 0}}), t, r);
    // Read by rows, the matrix holds where the old axes go: old X becomes new Y, the row 0 1 0,
    // and old Y becomes minus X, the row -1 0 0. The translation is 10, 10, 0 because the first
    // old point is the origin. Coordinates take seven characters, so 10.0000 has one decimal fewer
    // than 1.00000.
    EXPECT_EQ(LogText(),
              "\r\nOld Fiducial Coordinates:\r\n"
              " 1  .000000 .000000 .000000\r\n"
              " 2  1.00000 .000000 .000000\r\n"
              " 3  1.00000 1.00000 .000000\r\n"
              "\r\nNew Fiducial Coordinates:\r\n"
              " 1  10.0000 10.0000 .000000\r\n"
              " 2  10.0000 11.0000 .000000\r\n"
              " 3  9.00000 11.0000 .000000\r\n"
              "\r\nFiducial Rotation Matrix:\r\n"
              "  .00e+00  1.00e+00   .00e+00\r\n"
              "-1.00e+00   .00e+00   .00e+00\r\n"
              "  .00e+00   .00e+00  1.00e+00\r\n\r\n"
              "\r\nFiducial Translation Matrix:\r\n"
              " 1.00e+01  1.00e+01   .00e+00\r\n\r\n");
}

TEST_F(Trans3dTest, TwoAxesLogOnlyXAndYAndFourAxesAddW) {
    for (const int axes : {2, 4}) {
        // LogText gives what has been logged since the last clearing, so both the log and the
        // window are emptied; otherwise the lines for two axes would still be there in the round
        // for four.
        Log = {};
        op().logWindow.clear();
        Settings.NumberOfStageMotors = static_cast<std::int16_t>(axes);
        Trans3dVector t{};
        Trans3dMatrix r{};
        const Trans3dPoints p = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
        Trans3dCalculateMatrixVector(p, p, t, r);
        const std::string text = LogText();
        // The second point is 1, 0, 0 with a W of 7. Two axes stop after Y, and four go on through
        // Z to W.
        const std::string line = axes == 2 ? " 2  1.00000 .000000\r\n" : " 2  1.00000 .000000 .000000 7.00000\r\n";
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
}

TEST_F(Trans3dTest, AResultBeyondASingleIsAnOverflowAndLeavesThePoint) {
    Trans3dMatrix r{};
    // With 1e10 on the diagonal, an X of 1e30 becomes 1e40, beyond the largest single of about
    // 3.4e38.
    for (int i = 1; i <= 3; ++i) r[i][i] = 1e10;
    Trans3dVector t{};
    Trans3dPoint p = Point(1e30f, 1, 1, 2);
    EXPECT_THROW(Trans3dTransformPositionVector(t, r, p), Abort);
    EXPECT_EQ(op().boxes.back().title, "Trans3dTransformPositionVector");
    EXPECT_EQ(op().boxes.back().text, "Overflow");
    EXPECT_EQ(p[1], 1e30f);
    // Y alone would have come out as 1e10, which fits a single. That it is still 1 shows that the
    // point is not changed in part.
    EXPECT_EQ(p[2], 1.0f);
}

TEST_F(Trans3dTest, MatrixHelpers) {
    Trans3dVector a{}, b{}, c{};
    a[1] = 1;
    a[2] = 2;
    a[3] = 3;
    b[1] = -4;
    b[2] = 0.5;
    b[3] = 2;
    // With a = 1, 2, 3 and b = -4, 0.5, 2 the result is 2.5, -14, 8.5. Swapping the factors would
    // turn the signs round.
    Trans3dCrossProduct(a, b, c);
    EXPECT_DOUBLE_EQ(c[1], 2 * 2 - 3 * 0.5);
    EXPECT_DOUBLE_EQ(c[2], 3 * -4 - 1 * 2);
    EXPECT_DOUBLE_EQ(c[3], 1 * 0.5 - 2 * -4);

    Trans3dMatrix m{}, q{}, product{};
    int k = 0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // m counts 1 to 9 along its rows and q has zeros below its diagonal. Neither is
            // symmetric, so swapped indices or a swapped order of factors change the results.
            m[i][j] = ++k;
            q[i][j] = i == j ? 2.0 : (i < j ? 1.0 : 0.0);
        }
    Trans3dVector w{};
    Trans3dMultiplyMatrix(3, m, a, w);  // w(j) = sum over i of m(i, j) a(i)
    // Runs down the first column of m: 1 + 8 + 21 = 30. Taking the first row instead would give 1
    // + 4 + 9 = 14.
    EXPECT_DOUBLE_EQ(w[1], 1 * 1 + 4 * 2 + 7 * 3);
    EXPECT_DOUBLE_EQ(w[3], 3 * 1 + 6 * 2 + 9 * 3);
    Trans3dMultiplyMatrixMatrix(3, m, q, product);  // product = q m
    // Row 1 of q is 2 1 1 and column 1 of m is 1 4 7, which gives 13; the product the other way
    // round would have 2 here.
    EXPECT_DOUBLE_EQ(product[1][1], 2 * 1 + 1 * 4 + 1 * 7);
    EXPECT_DOUBLE_EQ(product[3][2], 2 * 8);
    EXPECT_DOUBLE_EQ(product[2][3], 2 * 6 + 1 * 9);
}

// How far one span away a position moves for each unit of error in finding
// one of the three points again, measured independently: the affine map
// through the three points is solved afresh (Cramer's rule, in double) with
// each point moved by 1 um in X and then in Y, and positions on a circle
// of one span about the centroid are carried by it. The worst move must be
// the figure the transform's check works out, and of the order the thin
// sets were measured at on the instrument.
double MeasuredMovePerMicron(const Trans3dPoints& p) {
    // Finds the three numbers for which out[0] x + out[1] y + out[2] gives q at each of the three
    // points. The determinant is twice the signed area of the triangle, so the points must not be
    // in one line. For 0, 0 and 10, 0 and 20, 0.01 it is 10 times 0.01, or 0.1.
    const auto solve = [](const double x[3], const double y[3], const double q[3], double out[3]) {
        const double det = x[0] * (y[1] - y[2]) - y[0] * (x[1] - x[2]) + (x[1] * y[2] - x[2] * y[1]);
        out[0] = (q[0] * (y[1] - y[2]) - y[0] * (q[1] - q[2]) + (q[1] * y[2] - q[2] * y[1])) / det;
        out[1] = (x[0] * (q[1] - q[2]) - q[0] * (x[1] - x[2]) + (x[1] * q[2] - x[2] * q[1])) / det;
        out[2] = (x[0] * (y[1] * q[2] - y[2] * q[1]) - y[0] * (x[1] * q[2] - x[2] * q[1]) +
                  q[0] * (x[1] * y[2] - x[2] * y[1])) / det;
    };
    double x[3], y[3], span = 0;
    for (int i = 0; i < 3; ++i) {
        // Goes from indices that start at 1 to ones that start at 0, and takes X and Y alone. Sets
        // measured here must therefore lie flat in Z, as the ones below do.
        x[i] = p[i + 1][1];
        y[i] = p[i + 1][2];
    }
    // The span is the longest side of the triangle.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) span = std::max(span, std::hypot(x[i] - x[j], y[i] - y[j]));
    const double cx = (x[0] + x[1] + x[2]) / 3, cy = (y[0] + y[1] + y[2]) / 3;
    constexpr double error = 0.001;  // 1 um in mm
    double worst = 0;
    // Six trials: three points, each shifted once in X and once in Y.
    for (int moved = 0; moved < 3; ++moved)
        for (int axis = 0; axis < 2; ++axis) {
            double qx[3], qy[3], ax[3], ay[3];
            for (int i = 0; i < 3; ++i) {
                qx[i] = x[i] + (i == moved && axis == 0 ? error : 0);
                qy[i] = y[i] + (i == moved && axis == 1 ? error : 0);
            }
            // X and Y of the moved points are solved separately, since the new X and the new Y are
            // each a linear function of the old position.
            solve(x, y, qx, ax);
            solve(x, y, qy, ay);
            // Despite its name the counter runs in tenths of a degree: 3600 steps of pi / 1800
            // make one full circle.
            for (int degree = 0; degree < 3600; ++degree) {
                const double angle = degree * M_PI / 1800;
                const double px = cx + span * std::cos(angle), py = cy + span * std::sin(angle);
                // Without the error the map would leave a position where it is, so the difference
                // from px and py is the effect of the error alone.
                const double dx = ax[0] * px + ax[1] * py + ax[2] - px, dy = ay[0] * px + ay[1] * py + ay[2] - py;
                worst = std::max(worst, std::hypot(dx, dy));
            }
        }
    // Dividing by the error turns the distance into a ratio. It comes to about 1/3 plus the span
    // over the narrowest height: for the first thin set below that is 20 / 0.005, or about 4000.
    return worst / error;
}

TEST_F(Trans3dTest, ASetIsTrustedByHowFarAnErrorInFindingItsPointsAgainMovesAPositionOneSpanAway) {
    const struct Case {
        const char* name;
        Trans3dPoints points;
        // The first list must come out as Thin and the second as Triangle. The 0 in the second is
        // just a filler, as its loop does not read the measured value.
        double measuredOnTheInstrument;  // um per um, 0: not measured
    } thin[] = {
        {"nearly on one line, 20 mm", Points({{0, 0, 0}, {10, 0, 0}, {20, 0.01f, 0}}), 2800},
        {"40 x 0.05 mm", Points({{0, 0, 0}, {40, 0, 0}, {20, 0.05f, 0}}), 1100},
        {"40 x 0.5 mm", Points({{0, 0, 0}, {40, 0, 0}, {20, 0.5f, 0}}), 113},
        {"40 mm, the middle point 5 um off", Points({{0, 0, 0}, {20, 0.005f, 0}, {40, 0, 0}}), 5700},
    }, fair[] = {
        {"the holder's corners", Points({{-25, -25, 0}, {25, -25, 0}, {-25, 25, 0}}), 0},
        {"the holder's corners, all four axes", Points({{-25, -25, 1}, {25, -25, 1}, {25, 25, 1}}), 0},
        {"a fair 10 um triangle at 20 mm", Points({{20, 5, 0}, {20.01f, 5, 0}, {20, 5.01f, 0}}), 0},
        {"a fair 5 um triangle", Points({{0, 0, 0}, {0.005f, 0, 0}, {0.0025f, 0.0043f, 0}}), 0},
    };
    for (const Case& c : thin) {
        SCOPED_TRACE(c.name);
        const double figure = Trans3dMovedPerRelocationError(c.points);
        // Two separate checks: the figure must agree with the calculation above to 1 %, and with
        // the instrument within a factor of 3 either way. For the first set that is 4000 against
        // 2800, inside the range from about 933 to 8400.
        EXPECT_NEAR(figure, MeasuredMovePerMicron(c.points), figure * 0.01);
        EXPECT_GT(figure, c.measuredOnTheInstrument / 3);
        EXPECT_LT(figure, c.measuredOnTheInstrument * 3);
        EXPECT_EQ(Trans3dPointsLayout(c.points), Trans3dLayout::Thin);
    }
    for (const Case& c : fair) {
        SCOPED_TRACE(c.name);
        const double figure = Trans3dMovedPerRelocationError(c.points);
        EXPECT_NEAR(figure, MeasuredMovePerMicron(c.points), figure * 0.01);
        // The holder's corners come to about 2.3: a span of 70.7 over a height of 35.4, plus 1/3.
        // What counts is the shape and not the size, so a triangle of 5 um passes as well.
        EXPECT_LE(figure, kTrans3dMostMovedPerMicron);
        EXPECT_EQ(Trans3dPointsLayout(c.points), Trans3dLayout::Triangle);
    }

    // The refusal names the set, the span and the figure; the transform
    // itself refuses such points too.
    EXPECT_THROW(Trans3dRefuseNoTriangle("Here", thin[0].points, "fiducial set 4"), Abort);
    EXPECT_EQ(op().boxes.back().title, "Here");
    EXPECT_EQ(op().boxes.back().text,
              "The three points of fiducial set 4 make too thin a triangle: an error of 1 um in finding one of them "
              "again would move a position one span of the set away (20 stage units) by 4000 um, where at most 25 "
              "um is trusted. Choose points further apart and further from one line");
    Trans3dVector t{};
    Trans3dMatrix r{};
    // The old points are good and the new ones thin, so this also shows that the new set is
    // checked for thinness.
    EXPECT_THROW(Trans3dCalculateMatrixVector(fair[0].points, thin[1].points, t, r), Abort);
}

}  // namespace
}  // namespace tarvelin
