#pragma once
// Curve fits for the rest of the program: polynomial least squares (off-peak
// background polynomials, MAN backgrounds, calibration curves, alpha factors,
// peak-centering parabolas), the two-point exponential background model and
// the mean relative deviation of a quadratic from its points.
//
// Points and coefficients count from 1; coefficient k multiplies x^(k-1).

#include <cstdint>

#include "base/one_based.h"

namespace tarvelin {

inline constexpr int MAXLEASTTERMS = 9;  // terms the solver takes
inline constexpr int MAXLEASTORDER = 9;  // highest order asked for at the entry

using LeastVector = Array1<double, MAXLEASTTERMS>;
using LeastMatrix = Array1<LeastVector, MAXLEASTTERMS>;  // [equation][variable]

// Polynomial fit of `order` (0 to 9); an order the points cannot carry is
// lowered to points - 1, and the caller sees the lowered order.
void LeastSquares(std::int16_t& order, int points, Span1<const float> x, Span1<const float> y,
                  Span1<float> coefficients);

// Polynomial fit with `terms` terms (order + 1), lowered to 9 and to the
// number of points; the caller sees the lowered count.
void LeastMathFit(std::int16_t& terms, int points, Span1<const float> x, Span1<const float> y,
                  Span1<float> coefficients);

// Solves matrix . solution = rhs for n variables by Gaussian elimination with
// full pivoting; matrix and rhs are destroyed.
void LeastGauss(int n, LeastVector& solution, LeastVector& rhs, LeastMatrix& matrix);

// Two-point model y = c1 x^(-n) exp(-c2 x), c3 = n, through (x1, y1) and
// (x2, y2). A non-positive y leaves the three coefficients 0 for the caller to
// judge; positions that cannot carry the model are refused.
void LeastExponential(Span1<const float> x, Span1<const float> y, float n, Span1<float> coefficients);

// Mean absolute relative deviation, in percent, of y from c1 + c2 x + c3 x^2.
void LeastDeviation(float& deviation, int points, Span1<const float> x, Span1<const float> y,
                    Span1<const float> coefficients);

}  // namespace tarvelin
