/*
 * Fits a plane to points by least squares, and tests whether a point lies in a polygon by counting
 * edge crossings. For the fit, Plan3dCalculate builds a 3 x 3 normal matrix, and
 * Plan3dInvertMatrix decomposes it with Plan3dLUDCMP and solves one unit column at a time with
 * Plan3dLUBKSB. The coefficients then go to Plan3dCalculateSD and Plan3dCalculateTilt. For the
 * polygon, the point from Plan3dGetExteriorPoints is handed to Plan3dIsOutSide, which calls
 * Plan3dCRS for each edge. The matrix work runs in double, while points, coefficients and reported
 * figures are float.
 */
#include "base/plan3d.h"

// The LU decomposition and back substitution are Crout's method with implicit
// partial pivoting as given by W. H. Press, S. A. Teukolsky, W. T. Vetterling
// and B. P. Flannery, Numerical Recipes, 2nd ed., Cambridge University Press
// (1992), section 2.3 (ludcmp, lubksb).

#include <cfloat>
#include <cmath>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

namespace {

constexpr std::string_view kPlan3dCrLf = "\r\n";
constexpr double kTiny = 1e-20;

void Plan3dWarn(std::string_view title, std::string_view text) {
    Operator().MsgBox(text, MsgBoxStyle::Exclamation, title);
}

// The spans may be longer than `count`; only a negative count or one past the end of a span is an
// error.
void CheckCount(int count, Span1<const float> a) {
    if (count < 0 || count > a.size()) ThrowRunTimeError(kSubscriptOutOfRange);
}

// Microns of Z per stage unit of Z, over microns of X (or Y) per stage unit
// of that axis; 1 where the stage lacks the axes or their factors.
float MicronRatio(std::int16_t zMotor, std::int16_t lateralMotor) {
    // The range tests stand before the table read, so a motor number of 0 or above MAXMOTOR never
    // reaches the table.
    const auto valid = [](std::int16_t m) {
        return m >= 1 && m <= MAXMOTOR && m <= Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors &&
               Tables.MotUnitsToAngstromMicron[m] > 0.0f;
    };
    if (Settings.NumberOfStageMotors < 3 || !valid(zMotor) || !valid(lateralMotor)) return 1.0f;
    // With a factor of 1 for Z and 1000 for X the ratio is 0.001, so a slope of 0.5 in stage units
    // is a slope of 0.0005 in microns.
    return Tables.MotUnitsToAngstromMicron[zMotor] / Tables.MotUnitsToAngstromMicron[lateralMotor];
}

}  // namespace

void Plan3dCalculate(int count, Span1<const float> x, Span1<const float> y, Span1<const float> z,
                     Plan3dCoefficients& coefficients, float& determinant) {
    static constexpr std::string_view title = "Plan3dCalculate";
    if (count <= 2) Fail(title, "Too few points to calculate a plane fit");
    // These outlive the guarded blocks because `a` is needed again after the inversion, which
    // reports failures under its own title. The sums below rely on `normal` starting at zero.
    Grid2<double> a, normal(3, 3), inverse;
    RunTimeGuard(title, [&] {
        CheckCount(count, x);
        CheckCount(count, y);
        CheckCount(count, z);
        a.Redim(count, 3);
        // Each row is (1, x, y), which fixes the order of the coefficients: constant, x slope, y
        // slope.
        for (int i = 1; i <= count; ++i) {
            a(i, 1) = 1.0;
            a(i, 2) = x[i];
            a(i, 3) = y[i];
        }
        // This is the product of `a` transposed with `a`. The points (0,0), (1,0) and (0,1) give
        // the rows (3,1,1), (1,1,0) and (1,0,1), with determinant 1.
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 3; ++k)
                for (int i = 1; i <= count; ++i) normal(j, k) += a(i, j) * a(i, k);
    });
    double det = 0.0;
    // This overwrites `normal` with its LU factors. Points in line make the matrix singular, and
    // the inversion refuses it.
    Plan3dInvertMatrix(normal, 3, inverse, det);
    RunTimeGuard(title, [&] {
        Plan3dCoefficients c{};
        for (int j = 1; j <= 3; ++j) {
            float sum = 0.0f;
            // `q` is the weight of point k in coefficient j. The sum is rounded to float after
            // each point, so summing in double would change the last digits. With z = 1, 3, 4 at
            // the three points above, the coefficients come out as 1, 2, 3.
            for (int k = 1; k <= count; ++k) {
                double q = 0.0;
                for (int m = 1; m <= 3; ++m) q += a(k, m) * inverse(m, j);
                sum = static_cast<float>(static_cast<double>(sum) + q * static_cast<double>(z[k]));
            }
            if (!std::isfinite(sum)) ThrowRunTimeError(kOverflow);
            c[j] = sum;
        }
        // The caller's values are replaced only once all three coefficients are known to be
        // finite.
        coefficients = c;
        determinant = static_cast<float>(det);
    });
}

std::string Plan3dCalculateSD(int count, Span1<const float> x, Span1<const float> y, Span1<const float> z,
                              const Plan3dCoefficients& coefficients, float determinant) {
    static constexpr std::string_view title = "Plan3dCalculateSD";
    if (count <= 2) Fail(title, "Too few points to calculate a plane fit");
    return RunTimeGuard(title, [&] {
        CheckCount(count, x);
        CheckCount(count, y);
        CheckCount(count, z);
        // The residuals are taken along z, not at right angles to the plane, so the result is in
        // units of z.
        float sum = 0.0f;
        for (int i = 1; i <= count; ++i) {
            const float fit = coefficients[1] + coefficients[2] * x[i] + coefficients[3] * y[i];
            const float d = z[i] - fit;
            sum += d * d;
        }
        const float s = std::sqrt(sum / static_cast<float>(count - 1));
        if (!std::isfinite(s)) ThrowRunTimeError(kOverflow);
        return "Determinate: " + Str(determinant) + std::string(kPlan3dCrLf) +
               "Fit Coefficients: " + Str(coefficients[1]) + " " + Str(coefficients[2]) + " " + Str(coefficients[3]) +
               std::string(kPlan3dCrLf) + "Standard deviation: " + Str(s);
    });
}

std::string Plan3dCalculateTilt(const Plan3dCoefficients& coefficients) {
    static constexpr std::string_view title = "Plan3dCalculateTilt";
    const float c2 = coefficients[2], c3 = coefficients[3];
    // The test is written as a negated range so that a NaN slope also ends in the warning. It
    // judges the slopes in raw stage units, before the micron scaling.
    if (!(c2 >= -1.0f && c2 <= 1.0f && c3 >= -1.0f && c3 <= 1.0f)) {
        Plan3dWarn(title, "Warning: Zero or infinite tilt, cannot calculate specimen tilt for given equation");
        return {};
    }
    return RunTimeGuard(title, [&] {
        // The slopes are in Z stage units per X or Y stage unit; the axes may
        // count in different units, so each becomes microns per micron first.
        const float thetaX = std::atan(c2 * MicronRatio(Settings.ZMotor, Settings.XMotor));
        const float thetaY = std::atan(c3 * MicronRatio(Settings.ZMotor, Settings.YMotor));
        // The two tilts combine as a root of squares: 0.003 and 0.004 radians give 0.005, about
        // 0.29 degree, which stays under the warning limit below.
        const float theta = std::sqrt(thetaX * thetaX + thetaY * thetaY);
        constexpr float kRadiansPerDegree = 0.0174532924f;
        const float dx = thetaX / kRadiansPerDegree, dy = thetaY / kRadiansPerDegree, d = theta / kRadiansPerDegree;
        std::string text = "Specimen tilt in radians: " + std::string(kPlan3dCrLf) + "ThetaX = " + Str(thetaX) +
                           " ThetaY= " + Str(thetaY) + " Theta= " + Str(theta) + std::string(kPlan3dCrLf) +
                           "Specimen tilt in degrees: " + std::string(kPlan3dCrLf) + "ThetaX = " + Str(dx) +
                           " ThetaY= " + Str(dy) + " Theta= " + Str(d);
        if (std::fabs(d) > 0.5f) text += std::string(kPlan3dCrLf) + "WARNING: Specimen tilt exceeds 0.5 degree";
        return text;
    });
}

void Plan3dInvertMatrix(Grid2<double>& matrix, int n, Grid2<double>& inverse, double& determinant) {
    static constexpr std::string_view title = "Plan3dInvertMatrix";
    std::vector<int> rowOrder;
    double parity = 1.0;
    Grid2<double> result;
    RunTimeGuard(title, [&] {
        result.Redim(n, n);
        // `result` starts as the identity matrix; each of its columns is a right side that is
        // later overwritten by the matching column of the inverse.
        for (int i = 1; i <= n; ++i) result(i, i) = 1.0;
    });
    Plan3dLUDCMP(matrix, n, rowOrder, parity);
    // The determinant is the product of the diagonal left by the decomposition, with its sign
    // turned once for each row swap through `parity`.
    const double det = RunTimeGuard(title, [&] {
        double d = parity;
        for (int j = 1; j <= n; ++j) d *= matrix(j, j);
        return d;
    });
    // The negated comparison refuses a NaN determinant as well as one that is too small.
    if (!(std::fabs(det) >= 1e-10)) Fail(title, "Bad determinant = " + Str(det));
    std::vector<double> column(static_cast<std::size_t>(n));
    for (int j = 1; j <= n; ++j) {
        RunTimeGuard(title, [&] {
            for (int i = 1; i <= n; ++i) column[static_cast<std::size_t>(i - 1)] = result(i, j);
        });
        Plan3dLUBKSB(matrix, n, rowOrder, Span1<double>(column));
        RunTimeGuard(title, [&] {
            for (int i = 1; i <= n; ++i) {
                const double v = column[static_cast<std::size_t>(i - 1)];
                if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
                result(i, j) = v;
            }
        });
    }
    // The outputs are set last, so a failure leaves them as they were; `matrix` has been changed
    // by then.
    inverse = std::move(result);
    determinant = det;
}

void Plan3dLUDCMP(Grid2<double>& a, int n, std::vector<int>& rowOrder, double& parity) {
    static constexpr std::string_view title = "Plan3dLUDCMP";
    std::vector<double> scale(static_cast<std::size_t>(n) + 1);
    RunTimeGuard(title, [&] {
        // The shape is checked here because the scaling loop below indexes the matrix outside a
        // guard.
        if (n < 1 || a.Rows() < n || a.Columns() < n) ThrowRunTimeError(kSubscriptOutOfRange);
    });
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(a(i, j)));
        if (big == 0.0) Fail(title, "Singular matrix");
        // Row (2, -8, 4) gets the scale 0.125. An all-zero row has no scale and was refused above.
        scale[static_cast<std::size_t>(i)] = 1.0 / big;
    }
    RunTimeGuard(title, [&] {
        std::vector<int> order(static_cast<std::size_t>(n) + 1);
        double d = 1.0;
        for (int j = 1; j <= n; ++j) {
            // Elements above the diagonal come first, from the top down, since each one uses those
            // already finished higher in the same column.
            for (int i = 1; i < j; ++i) {
                double sum = a(i, j);
                for (int k = 1; k < i; ++k) sum -= a(i, k) * a(k, j);
                a(i, j) = sum;
            }
            double big = 0.0;
            int pivot = j;
            for (int i = j; i <= n; ++i) {
                double sum = a(i, j);
                for (int k = 1; k < j; ++k) sum -= a(i, k) * a(k, j);
                a(i, j) = sum;
                // Scaling compares candidates relative to their rows: a 3 in a row whose largest
                // element was 3 (merit 1) beats a 4 in a row whose largest was 8 (merit 0.5).
                const double merit = scale[static_cast<std::size_t>(i)] * std::fabs(sum);
                if (merit >= big) {  // the later row wins a tie
                    big = merit;
                    pivot = i;
                }
            }
            if (j != pivot) {
                // Whole rows are swapped, including the multipliers already stored to the left, so
                // that the factors stay matched to their rows.
                for (int k = 1; k <= n; ++k) std::swap(a(pivot, k), a(j, k));
                d = -d;
                // Only the displaced row needs its scale moved; row j is finished and its scale is
                // not read again.
                scale[static_cast<std::size_t>(pivot)] = scale[static_cast<std::size_t>(j)];
            }
            order[static_cast<std::size_t>(j)] = pivot;
            if (j != n) {
                // A zero pivot would make the next division fail, so a tiny value takes its place.
                if (a(j, j) == 0.0) a(j, j) = kTiny;
                const double factor = 1.0 / a(j, j);
                // The stored multipliers belong to a lower factor whose diagonal is all ones and
                // is not stored; the diagonal of `a` holds the upper factor.
                for (int i = j + 1; i <= n; ++i) a(i, j) *= factor;
            }
        }
        if (a(n, n) == 0.0) a(n, n) = kTiny;
        // Element 0 is unused and dropped here, so the pivot row of column j ends up at rowOrder[j
        // - 1].
        rowOrder.assign(order.begin() + 1, order.end());
        parity = d;
    });
}

void Plan3dLUBKSB(const Grid2<double>& a, int n, const std::vector<int>& rowOrder, Span1<double> b) {
    RunTimeGuard("Plan3dLUBKSB", [&] {
        if (static_cast<int>(rowOrder.size()) < n) ThrowRunTimeError(kSubscriptOutOfRange);
        int first = 0;  // the first row whose right side is not 0
        for (int i = 1; i <= n; ++i) {
            // The row swaps of the decomposition are replayed on the right side in the same order,
            // one per step of the forward substitution.
            const int p = rowOrder[static_cast<std::size_t>(i - 1)];
            double sum = b[p];
            b[p] = b[i];
            // Leading zeros of the right side add nothing, so the inner loop starts at the first
            // nonzero row; this saves work for unit columns.
            if (first != 0) {
                for (int j = first; j < i; ++j) sum -= a(i, j) * b[j];
            } else if (sum != 0.0) {
                first = i;
            }
            b[i] = sum;
        }
        // Back substitution runs upward because each row needs the unknowns below it, and only
        // here is the diagonal divided out.
        for (int i = n; i >= 1; --i) {
            double sum = b[i];
            for (int j = i + 1; j <= n; ++j) sum -= a(i, j) * b[j];
            b[i] = sum / a(i, i);
        }
    });
}

void Plan3dGetExteriorPoints(int count, Span1<const float> x, Span1<const float> y, float& exteriorX,
                             float& exteriorY) {
    RunTimeGuard("Plan3dGetExteriorPoints", [&] {
        CheckCount(count, x);
        CheckCount(count, y);
        float xmin = 1e20f, xmax = -1e20f, ymin = 1e20f, ymax = -1e20f;
        for (int i = 1; i <= count; ++i) {
            xmin = std::min(xmin, x[i]);
            xmax = std::max(xmax, x[i]);
            ymin = std::min(ymin, y[i]);
            ymax = std::max(ymax, y[i]);
        }
        // The point lies ten widths past the upper limits: x from 0 to 4 gives 4 + 40 = 44.
        const float ex = xmax + 10.0f * (xmax - xmin), ey = ymax + 10.0f * (ymax - ymin);
        if (!std::isfinite(ex) || !std::isfinite(ey)) ThrowRunTimeError(kOverflow);
        exteriorX = ex;
        exteriorY = ey;
    });
}

bool Plan3dIsOutSide(float x, float y, float exteriorX, float exteriorY, int count, Span1<const float> px,
                     Span1<const float> py) {
    static constexpr std::string_view title = "Plan3dIsOutSide";
    if (count < 3) Fail(title, "Need more than two points to define a polygon");
    int crossings = RunTimeGuard(title, [&] {
        CheckCount(count, px);
        CheckCount(count, py);
        return 0;
    });
    float cx = 0.0f, cy = 0.0f;
    for (int i = 1; i <= count; ++i) {
        // The last point joins back to the first, so callers need not repeat the first point to
        // close the polygon.
        const int next = i < count ? i + 1 : 1;
        if (Plan3dCRS(x, y, exteriorX, exteriorY, px[i], py[i], px[next], py[next], cx, cy)) ++crossings;
    }
    // An even number of crossings means outside. In the square from (0,0) to (4,4), the line from
    // (1,2) to (44,44) crosses only the top edge, so the point is inside.
    return crossings % 2 == 0;
}

bool Plan3dCRS(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float& crossingX,
               float& crossingY) {
    return RunTimeGuard("Plan3dCRS", [&] {
        const bool sVertical = x1 == x2, eVertical = x3 == x4;
        float t = 0.0f, u = 0.0f, xi = 0.0f, yi = 0.0f;
        // Parallel segments count as not crossing, even where they lie on top of each other; the
        // equal-slope test below does the same.
        if (sVertical && eVertical) return false;
        if (!sVertical && !eVertical) {
            const float m1 = (y1 - y2) / (x1 - x2), m2 = (y3 - y4) / (x3 - x4);
            if (m1 == m2) return false;
            const float b1 = y1 - m1 * x1, b2 = y3 - m2 * x3;
            // For (0,0)-(4,4) and (0,2)-(4,2) the lines meet at x = (2 - 0) / (1 - 0) = 2, and `t`
            // and `u`, the fractions along each segment, are both 0.5.
            xi = (b2 - b1) / (m1 - m2);
            yi = m1 * xi + b1;
            t = (xi - x1) / (x2 - x1);
            u = (xi - x3) / (x4 - x3);
        } else if (eVertical) {
            // Two equal polygon points in a row form an edge without length; it counts as no
            // crossing, which also keeps the division for `u` away from zero.
            if (y3 == y4) return false;
            const float m1 = (y1 - y2) / (x1 - x2), b1 = y1 - m1 * x1;
            xi = x3;
            yi = m1 * x3 + b1;
            t = (x3 - x1) / (x2 - x1);
            u = ((m1 * x3 + b1) - y3) / (y4 - y3);
        } else {
            if (y1 == y2) return false;
            const float m2 = (y3 - y4) / (x3 - x4), b2 = y3 - m2 * x3;
            xi = x1;
            yi = m2 * x1 + b2;
            // With x1 equal to x2 the fraction along the first segment has to come from y.
            t = ((m2 * x1 + b2) - y1) / (y2 - y1);
            u = (x1 - x3) / (x4 - x3);
        }
        // The half-open ranges give a vertex to the edge that starts there, so a line through it
        // does not count both edges.
        if (!(t >= 0.0f && t < 1.0f && u >= 0.0f && u < 1.0f)) return false;
        crossingX = xi;
        crossingY = yi;
        return true;
    });
}

}  // namespace tarvelin
