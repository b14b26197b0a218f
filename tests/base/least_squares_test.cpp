// Polynomial least squares, the Gaussian solver, the two-point exponential
// model and the mean relative deviation.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/least_squares.h"
#include "base/operator.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Success is checked here as much as refusal: a routine that works must leave op().boxes empty,
// and a refused call must leave exactly one box and throw Abort.
class LeastSquaresTest : public test::CoreTest {
protected:
    // Clears the list after checking, so each row of a table starts with no boxes. The ASSERT
    // returns from this helper only: on a wrong count the boxes stay behind and the caller's loop
    // goes on.
    void ExpectOneWarning(const std::string& title, const std::string& text) {
        ASSERT_EQ(op().boxes.size(), 1u) << text;
        EXPECT_EQ(op().boxes[0].title, title);
        EXPECT_EQ(op().boxes[0].text, text);
        EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
        op().boxes.clear();
    }
};

// The order goes in as the order asked for and comes back as the order fitted, at most one less
// than the number of points: order 2 with two points returns 1. Coefficients up to the order asked
// for, and at least three, are written, with zeros above the fitted order. So the line leaves c4
// at -7, while order 3 with one point clears c2 to c4.
TEST_F(LeastSquaresTest, PolynomialFits) {
    const struct {
        const char* what;
        int order;
        std::vector<float> x, y;
        int fittedOrder;
        std::vector<float> coefficients;  // c1, c2, c3, c4
    } cases[] = {
        {"exact quadratic 1 + 2x + 3x^2", 2, {0, 1, 2}, {1, 6, 17}, 2, {1, 2, 3, -7}},
        {"over-determined line", 1, {1, 2, 3, 4}, {3, 5, 7, 9}, 1, {1, 2, 0, -7}},
        {"two points lower the order to 1", 2, {1, 3}, {4, 8}, 1, {2, 2, 0, -7}},
        {"one point: the constant", 3, {5}, {12}, 0, {12, 0, 0, 0}},
        {"cubic through four points", 3, {-1, 0, 1, 2}, {0, 1, 2, 9}, 3, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t order = static_cast<std::int16_t>(c.order);
        std::vector<float> coefficients(4, -7);  // -7: untouched
        LeastSquares(order, static_cast<int>(c.x.size()), c.x, c.y, coefficients);
        EXPECT_EQ(order, c.fittedOrder);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(coefficients[k], c.coefficients[k], 1e-4) << "c" << k + 1;
        EXPECT_TRUE(op().boxes.empty());

        // Starting from -1 shows that the routine stored a result, since an exact quadratic has to
        // bring it to 0.
        float deviation = -1;
        LeastDeviation(deviation, static_cast<int>(c.x.size()), c.x, c.y, coefficients);
        if (c.fittedOrder == 2) {
            EXPECT_NEAR(deviation, 0, 1e-4);
        }
    }
}

// LeastMathFit takes a number of terms, not an order, and lowers it in the caller's variable: 12
// asked for, 9 returned.
TEST_F(LeastSquaresTest, TermsAreLimitedToNine) {
    std::vector<float> x, y;
    for (int i = 0; i < 12; ++i) {
        // Scaling x to 0..1 keeps the powers of a nine-term fit at or below 1. Unscaled, 11 to the
        // eighth is about 2.1e8, and the line would be hard to recover in float data.
        x.push_back(static_cast<float>(i) / 11);
        y.push_back(1 + 2 * x.back());
    }
    std::int16_t terms = 12;
    std::vector<float> coefficients(12, -7);
    LeastMathFit(terms, 12, x, y, coefficients);
    EXPECT_EQ(terms, 9);
    EXPECT_NEAR(coefficients[0], 1, 1e-3);
    EXPECT_NEAR(coefficients[1], 2, 1e-2);
    EXPECT_EQ(coefficients[9], -7);  // beyond the nine terms: not the fit's
}

TEST_F(LeastSquaresTest, RefusedFits) {
    const std::vector<float> two = {2, 2}, three = {2, 2, 2}, y = {1, 2, 3};
    const struct {
        const char* what;
        int order, points;
        // A reference, so the vectors it names must outlive the table. The point count is passed
        // separately, which lets the first row offer a filled vector with a count of 0.
        const std::vector<float>& x;
        const char *title, *text;
    } cases[] = {
        {"no points", 1, 0, three, "LeastSquares", "No data points to fit"},
        {"order 10", 10, 3, three, "LeastSquares", "Polynomial fit order is out of range"},
        {"order -1", -1, 3, three, "LeastSquares", "Polynomial fit order is out of range"},
        {"all x equal, two points", 1, 2, two, "LeastGauss", "Singular matrix"},
        {"all x equal, three points", 2, 3, three, "LeastGauss", "Singular matrix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t order = static_cast<std::int16_t>(c.order);
        std::vector<float> coefficients(3, -7);
        // Order 10 with three points is refused, not lowered to 2, so the range check applies to
        // the order asked for.
        EXPECT_THROW(LeastSquares(order, c.points, c.x, y, coefficients), Abort);
        ExpectOneWarning(c.title, c.text);
        if (std::string(c.title) == "LeastGauss") {
            for (float k : coefficients) EXPECT_EQ(k, 0) << "a failed fit leaves no stale coefficients";
        }
    }

    std::int16_t terms = 2;
    std::vector<float> coefficients(3);
    // Called directly, LeastMathFit refuses an empty set under its own title; through LeastSquares
    // the same case is reported by LeastSquares.
    EXPECT_THROW(LeastMathFit(terms, 0, three, y, coefficients), Abort);
    ExpectOneWarning("LeastMathFit", "No points to fit");
}

TEST_F(LeastSquaresTest, GaussPivotsOverRowsAndColumns) {
    // A zero first pivot and a largest element off the diagonal: the answer
    // comes back in the original variable order.
    LeastMatrix a{};
    // The right side is summed with += below, so it has to start at zero.
    LeastVector rhs{}, solution{};
    const double m[3][3] = {{0, 2, 1}, {1, 1, 8}, {3, 0, 1}};
    const double expected[3] = {1, -2, 3};
    // The solver's arrays count from 1 and the tables here from 0, hence the r - 1 and c - 1. The
    // right side becomes -1, 23 and 6, and the largest element, 8, stands in row 2, column 3.
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            a[r][c] = m[r - 1][c - 1];
            rhs[r] += m[r - 1][c - 1] * expected[c - 1];
        }
    }
    LeastGauss(3, solution, rhs, a);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(solution[k], expected[k - 1], 1e-12) << k;
}

// The model is y = c1 * x^-n * exp(-c2 * x), and n itself comes back as the third value. With n =
// 6, x = 2 contributes 1/64, so dividing the second y by 64 keeps c1 and c2 at 1. A y that is zero
// or negative gives three zeros, n included, without a box or an Abort.
TEST_F(LeastSquaresTest, ExponentialModel) {
    const struct {
        const char* what;
        std::vector<float> x, y;
        float n;
        std::vector<float> expected;
    } cases[] = {
        {"(1, e^-1), (2, e^-2), n 0", {1, 2}, {std::exp(-1.0f), std::exp(-2.0f)}, 0, {1, 1, 0}},
        {"n 6 is accepted", {1, 2}, {std::exp(-1.0f), std::exp(-2.0f) / 64}, 6, {1, 1, 6}},
        {"n -6 is accepted", {1, 2}, {std::exp(-1.0f), std::exp(-2.0f) * 64}, -6, {1, 1, -6}},
        {"zero y: no fit for the caller to judge", {1, 2}, {0, 3}, 2, {0, 0, 0}},
        {"negative y", {1, 2}, {3, -1}, 2, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> k(3, -7);
        LeastExponential(c.x, c.y, c.n, k);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(k[i], c.expected[i], 1e-4) << "c" << i + 1;
        EXPECT_TRUE(op().boxes.empty());
    }

    // A general pair is reproduced at both points.
    const std::vector<float> x = {12000, 15500}, y = {240, 130};
    std::vector<float> k(3);
    LeastExponential(x, y, 2.5f, k);
    // The tolerance follows y: 0.024 at 240 and 0.013 at 130.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(k[0] * std::pow(x[i], -2.5f) * std::exp(-k[1] * x[i]), y[i], y[i] * 1e-4) << i;
}

// The limits -6 and 6 are themselves accepted, as the model test shows, so 6.5 and -6.5 lie just
// outside. Numbers in the texts keep a place for the sign, hence "= 2" but "=-2".
TEST_F(LeastSquaresTest, ExponentialRefusals) {
    const struct {
        const char* what;
        std::vector<float> x, y;
        float n;
        const char* text;
    } cases[] = {
        {"zero x", {0, 2}, {1, 1}, 0, "Exponential fit positions must be greater than zero (x1 = 0, x2 = 2)"},
        {"negative x", {3, -2}, {1, 1}, 0, "Exponential fit positions must be greater than zero (x1 = 3, x2 =-2)"},
        {"equal x", {1.5f, 1.5f}, {1, 2}, 0, "Exponential fit positions must differ (x1 = x2 = 1.5)"},
        {"exponent 6.5", {1, 2}, {1, 2}, 6.5f, "Exponent must be between -6 and 6"},
        {"exponent -6.5", {1, 2}, {1, 2}, -6.5f, "Exponent must be between -6 and 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> k(3, -7);
        EXPECT_THROW(LeastExponential(c.x, c.y, c.n, k), Abort);
        ExpectOneWarning("LeastExponential", c.text);
        // The caller's vector is cleared even though the call throws, so the -7 values must be
        // gone.
        EXPECT_EQ(k, std::vector<float>(3, 0));
    }
}

// The deviation is the mean of |y - fit| / y in percent, relative to the measured y. At x = 2 the
// line gives 4 against 5, which is 20 %, and averaged over two points 10. A single point gives 0
// even when it is off the curve, as 7 against 2 is.
TEST_F(LeastSquaresTest, Deviation) {
    const std::vector<float> line = {0, 2, 0};  // y = 2x
    const struct {
        const char* what;
        std::vector<float> x, y;
        float expected;
    } cases[] = {
        {"on the curve", {1, 2, 3}, {2, 4, 6}, 0},
        {"one point 20 % off", {1, 2}, {2, 5}, 10},
        {"a zero y adds nothing but counts", {1, 2, 3}, {0, 5, 6}, 100.0f * 0.2f / 3},
        {"one point", {1}, {7}, 0},
    };
    for (const auto& c : cases) {
        float deviation = -1;
        LeastDeviation(deviation, static_cast<int>(c.x.size()), c.x, c.y, line);
        EXPECT_NEAR(deviation, c.expected, 1e-4) << c.what;
    }
}

}  // namespace
}  // namespace tarvelin
