// Polynomial least squares by the normal equations, solved by Gaussian
// elimination with full pivoting (Press, Flannery, Teukolsky & Vetterling,
// Numerical Recipes, Cambridge 1986, sections 2.1 and 14.3); the two-point
// exponential background model; the mean relative deviation of a quadratic.

#include "base/least_squares.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/errors.h"
#include "base/operator.h"
#include "base/quantity_ranges.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// Below this a pivot counts as zero.
constexpr double kSingularPivot = 1e-100;

void LeastSquaresCheckFinite(float v) {
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
}

}  // namespace

void LeastSquares(std::int16_t& order, int points, Span1<const float> x, Span1<const float> y,
                  Span1<float> coefficients) {
    RunTimeGuard("LeastSquares", [&] {
        if (points <= 0) Fail("LeastSquares", "No data points to fit", MsgBoxStyle::Exclamation);
        if (order > MAXLEASTORDER || order < 0)
            Fail("LeastSquares", "Polynomial fit order is out of range", MsgBoxStyle::Exclamation);
        // Every coefficient the caller may read is cleared: a lowered order or
        // a failed fit must not leave an earlier fit's terms behind (the
        // deviation reads the first three whatever the order).
        for (int k = 1; k <= std::max(3, order + 1); ++k) coefficients[k] = 0;
        if (order > points - 1) order = static_cast<std::int16_t>(points - 1);
        if (points >= 2) {
            std::int16_t terms = static_cast<std::int16_t>(order + 1);
            LeastMathFit(terms, points, x, y, coefficients);
        } else {
            coefficients[1] = y[1];
            coefficients[2] = 0;
            coefficients[3] = 0;
        }
    });
}

void LeastMathFit(std::int16_t& terms, int points, Span1<const float> x, Span1<const float> y,
                  Span1<float> coefficients) {
    RunTimeGuard("LeastMathFit", [&] {
        if (terms > MAXLEASTTERMS) terms = MAXLEASTTERMS;
        for (int k = 1; k <= terms; ++k) coefficients[k] = 0;
        if (points < terms) terms = static_cast<std::int16_t>(points);
        if (points <= 0) Fail("LeastMathFit", "No points to fit", MsgBoxStyle::Exclamation);
        if (points == 1) {
            coefficients[1] = y[1];
            return;
        }
        // Normal equations: A(r, c) = S(r + c - 2) with the power sums
        // S(m) = sum x^m, and B(r) = sum y x^(r-1); all in double precision.
        const int n = terms;
        Array1<double, 2 * MAXLEASTTERMS> powerSums{};  // S(m) at index m + 1
        LeastVector moments{};
        for (int i = 1; i <= points; ++i) {
            const double xi = x[i];
            const double yi = y[i];
            double power = 1;
            for (int m = 0; m <= 2 * (n - 1); ++m) {
                powerSums[m + 1] += power;
                if (m < n) moments[m + 1] += yi * power;
                power *= xi;
            }
        }
        LeastMatrix matrix{};
        for (int r = 1; r <= n; ++r)
            for (int c = 1; c <= n; ++c) matrix[r][c] = powerSums[r + c - 1];
        LeastVector solution{};
        LeastGauss(n, solution, moments, matrix);
        for (int r = 1; r <= n; ++r) {
            const auto c = static_cast<float>(solution[r]);
            LeastSquaresCheckFinite(c);
            coefficients[r] = c;
        }
    });
}

void LeastGauss(int n, LeastVector& solution, LeastVector& rhs, LeastMatrix& matrix) {
    RunTimeGuard("LeastGauss", [&] {
        solution.fill(0);
        Array1<int, MAXLEASTTERMS> permutation{};
        for (int k = 1; k <= MAXLEASTTERMS; ++k) permutation[k] = k;

        for (int k = 1; k <= n; ++k) {
            // Full pivot: the first largest element of the remaining block.
            int pivotRow = k, pivotColumn = k;
            double largest = 0;
            for (int i = k; i <= n; ++i)
                for (int j = k; j <= n; ++j)
                    if (std::fabs(matrix[i][j]) > largest) {
                        largest = std::fabs(matrix[i][j]);
                        pivotRow = i;
                        pivotColumn = j;
                    }
            if (pivotRow != k) {
                std::swap(matrix[k], matrix[pivotRow]);
                std::swap(rhs[k], rhs[pivotRow]);
            }
            if (pivotColumn != k) {
                for (int i = 1; i <= n; ++i) std::swap(matrix[i][k], matrix[i][pivotColumn]);
                std::swap(permutation[k], permutation[pivotColumn]);
            }
            for (int j = k + 1; j <= n; ++j) {
                if (std::fabs(matrix[k][k]) < kSingularPivot)
                    Fail("LeastGauss", "Singular matrix", MsgBoxStyle::Exclamation);
                const double f = matrix[j][k] / matrix[k][k];
                rhs[j] -= f * rhs[k];
                matrix[j][k] = 0;
                for (int m = k + 1; m <= n; ++m) matrix[j][m] -= f * matrix[k][m];
            }
            if (std::fabs(matrix[k][k]) < kSingularPivot)
                Fail("LeastGauss", "Singular matrix", MsgBoxStyle::Exclamation);
            for (int m = k + 1; m <= n; ++m) matrix[k][m] /= matrix[k][k];
            rhs[k] /= matrix[k][k];
            matrix[k][k] = 1;
        }

        LeastVector unknowns{};
        if (n >= 1) unknowns[n] = rhs[n];
        for (int r = n - 1; r >= 1; --r) {
            double sum = rhs[r];
            for (int m = r + 1; m <= n; ++m) sum -= matrix[r][m] * unknowns[m];
            unknowns[r] = sum;
        }
        for (int k = 1; k <= n; ++k) solution[permutation[k]] = unknowns[k];
    });
}

void LeastExponential(Span1<const float> x, Span1<const float> y, float n, Span1<float> coefficients) {
    RunTimeGuard("LeastExponential", [&] {
        coefficients[1] = 0;
        coefficients[2] = 0;
        coefficients[3] = 0;
        const float x1 = x[1], x2 = x[2], y1 = y[1], y2 = y[2];
        // Zero coefficients here would read as a zero background: refuse
        // positions the model cannot use instead.
        if (x1 <= 0 || x2 <= 0)
            Fail("LeastExponential",
                 "Exponential fit positions must be greater than zero (x1 =" + Str(x1) + ", x2 =" + Str(x2) + ")",
                 MsgBoxStyle::Exclamation);
        if (y1 <= 0 || y2 <= 0) return;
        if (const QuantityRange& range = quantity::kBackgroundExponent; !range.Holds(n))
            Fail("LeastExponential", "Exponent must be " + range.RangeText(), MsgBoxStyle::Exclamation);
        if (x1 == x2)
            Fail("LeastExponential", "Exponential fit positions must differ (x1 = x2 =" + Str(x1) + ")",
                 MsgBoxStyle::Exclamation);
        // ln y = ln c1 - n ln x - c2 x written at both points and solved for
        // ln c1 (L) and c2.
        const float L = (x1 * std::log(y2) - x2 * std::log(y1) + n * x1 * std::log(x2) - n * x2 * std::log(x1)) /
                        (x1 - x2);
        const float a = std::exp(L);
        if (!(a > 0)) ThrowRunTimeError(kOverflow);
        LeastSquaresCheckFinite(a);
        const float c2 =
            -(std::log(y1) + std::log(y2) + n * (std::log(x1) + std::log(x2)) - 2 * std::log(a)) / (x1 + x2);
        LeastSquaresCheckFinite(c2);
        coefficients[1] = a;
        coefficients[2] = c2;
        coefficients[3] = n;
    });
}

void LeastDeviation(float& deviation, int points, Span1<const float> x, Span1<const float> y,
                    Span1<const float> coefficients) {
    RunTimeGuard("LeastDeviation", [&] {
        deviation = 0;
        if (points < 2) return;
        float sum = 0;
        for (int i = 1; i <= points; ++i) {
            if (y[i] == 0) continue;  // counts in the mean, adds nothing
            const float fitted = coefficients[1] + coefficients[2] * x[i] + coefficients[3] * x[i] * x[i];
            sum += std::fabs((y[i] - fitted) / y[i]);
        }
        const float d = sum / static_cast<float>(points) * 100;
        LeastSquaresCheckFinite(d);
        deviation = d;
    });
}

}  // namespace tarvelin
