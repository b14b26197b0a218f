// Polynomial least squares: exact polynomials come back, a line through
// scattered points matches the closed form, and what cannot fix the
// polynomial is refused.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "physics/least_squares.h"

namespace tarvelin {
namespace {

TEST(LeastSquares, ExactPolynomialsComeBack) {
    struct Case {
        int order;
        std::vector<double> c;
        std::vector<double> x;
    };
    // Coefficients run from the constant term upwards. The second case has just three points for a
    // parabola, the fewest that can fix it.
    const Case cases[] = {
        {1, {3, -2}, {0, 1, 2, 5}},
        {2, {100, 4, -0.5}, {-20, 0, 20}},
        {2, {-7, 0.25, -0.003}, {-3, -1, 0, 1, 4, 9}},
    };
    for (const Case& k : cases) {
        std::vector<double> y;
        for (double x : k.x) {
            // p holds the current power of x. For coefficients 100, 4, -0.5 at x = 20 the sum is
            // 100 + 80 - 200 = -20.
            double v = 0, p = 1;
            for (double ci : k.c) {
                v += ci * p;
                p *= x;
            }
            y.push_back(v);
        }
        std::vector<double> out(k.c.size());
        ASSERT_TRUE(LeastSquares(k.order, static_cast<int>(k.x.size()), k.x, y, out));
        // The tolerance grows with the coefficient but never falls below 1e-9, so small ones such
        // as -0.003 are not held to an impossibly tight limit.
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], k.c[i], 1e-9 * (1 + std::fabs(k.c[i])));
    }
}

TEST(LeastSquares, ALineThroughScatteredPointsMatchesTheClosedForm) {
    const std::array<double, 5> x = {1, 2, 3, 4, 5}, y = {2.1, 3.9, 6.2, 7.8, 10.1};
    std::array<double, 2> c{};
    ASSERT_TRUE(LeastSquares(1, 5, x, y, c));
    // Slope = (n Sxy - Sx Sy) / (n Sxx - Sx^2).
    EXPECT_NEAR(c[1], (5 * 110.2 - 15 * 30.1) / (5 * 55.0 - 225.0), 1e-12);
    // The fitted line passes through the mean point. The slope is 99.5 / 50 = 1.99, so the
    // intercept is (30.1 - 29.85) / 5 = 0.05.
    EXPECT_NEAR(c[0], (30.1 - c[1] * 15) / 5, 1e-12);
}

TEST(LeastSquares, RefusesWhatCannotFixThePolynomial) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> x, y;
    };
    // A parabola needs three distinct positions. The second case has three points but only one
    // position, and the third has enough positions but a NaN among its y values.
    const Case cases[] = {
        {"too few points", {1, 2}, {1, 2}},
        {"repeated positions", {5, 5, 5}, {1, 2, 3}},
        {"not a number", {1, 2, 3}, {1, nan, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The 9s are markers: a refused fit must leave the caller's first coefficient as it was.
        std::array<double, 3> c = {9, 9, 9};
        EXPECT_FALSE(LeastSquares(2, static_cast<int>(k.x.size()), k.x, k.y, c));
        EXPECT_EQ(c[0], 9);
    }
}

}  // namespace
}  // namespace tarvelin
