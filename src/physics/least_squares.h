#pragma once
// Polynomial least squares: y = c0 + c1 x + ... + c_order x^order through
// `n` points, by the normal equations solved with partial pivoting (Press,
// Teukolsky, Vetterling and Flannery, Numerical Recipes, 2nd ed., 1992,
// sections 2.1 and 15.4). Double precision throughout: callers fitting
// spectrometer positions of 10^4 to 10^5 units should also pass positions
// relative to a point inside the data, or the powers lose the digits that
// place the vertex.

#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace tarvelin {

// The coefficients in rising order of power into `c` (order + 1 values).
// False, with `c` untouched, when there are fewer points than coefficients,
// a value is not finite or the points do not fix the polynomial.
inline bool LeastSquares(int order, int n, std::span<const double> x, std::span<const double> y,
                         std::span<double> c) {
    const int m = order + 1;
    if (order < 0 || n < m || static_cast<int>(x.size()) < n || static_cast<int>(y.size()) < n ||
        static_cast<int>(c.size()) < m)
        return false;
    std::vector<double> a(static_cast<std::size_t>(m * (m + 1)), 0.0);
    const auto at = [&](int r, int k) -> double& { return a[static_cast<std::size_t>(r * (m + 1) + k)]; };
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return false;
        std::vector<double> p(static_cast<std::size_t>(m), 1.0);
        for (int k = 1; k < m; ++k) p[k] = p[k - 1] * x[i];
        for (int r = 0; r < m; ++r) {
            for (int k = 0; k < m; ++k) at(r, k) += p[r] * p[k];
            at(r, m) += p[r] * y[i];
        }
    }
    double scale = 0;
    for (int r = 0; r < m; ++r) scale = std::max(scale, std::fabs(at(r, r)));
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int r = col + 1; r < m; ++r)
            if (std::fabs(at(r, col)) > std::fabs(at(pivot, col))) pivot = r;
        if (!(std::fabs(at(pivot, col)) > 1e-14 * scale)) return false;
        if (pivot != col)
            for (int k = 0; k <= m; ++k) std::swap(at(pivot, k), at(col, k));
        for (int r = col + 1; r < m; ++r) {
            const double f = at(r, col) / at(col, col);
            for (int k = col; k <= m; ++k) at(r, k) -= f * at(col, k);
        }
    }
    std::vector<double> out(static_cast<std::size_t>(m));
    for (int r = m - 1; r >= 0; --r) {
        double s = at(r, m);
        for (int k = r + 1; k < m; ++k) s -= at(r, k) * out[k];
        out[r] = s / at(r, r);
        if (!std::isfinite(out[r])) return false;
    }
    for (int k = 0; k < m; ++k) c[k] = out[k];
    return true;
}

}  // namespace tarvelin
