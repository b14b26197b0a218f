#include "base/trans3d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "base/errors.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

namespace {

constexpr std::string_view kTrans3dCrLf = "\r\n";

void CheckSize(std::int16_t n) {
    if (n < 1 || n > 3) ThrowRunTimeError(kSubscriptOutOfRange);
}

// The points as the log shows them: the number, then X and Y, and Z and W
// only when the stage has those axes.
void LogPoints(std::string_view heading, const Trans3dPoints& points) {
    IOWriteLog(std::string(kTrans3dCrLf) + std::string(heading));
    for (int i = 1; i <= MAXFIDPOINTS; ++i) {
        std::string line = Str(i) + " " + MiscAutoFormat(points[i][1]) + MiscAutoFormat(points[i][2]);
        if (Settings.NumberOfStageMotors > 2) line += MiscAutoFormat(points[i][3]);
        if (Settings.NumberOfStageMotors > 3) line += MiscAutoFormat(points[i][4]);
        IOWriteLog(line);
    }
}

std::string MatrixCell(double v) { return FormatText(FormatNumber(v, "#.00e+00"), "@@@@@@@@@"); }

std::string MatrixLine(double a, double b, double c) {
    return MatrixCell(a) + " " + MatrixCell(b) + " " + MatrixCell(c) + std::string(kTrans3dCrLf);
}

// The edge vectors a = P2 - P1, b = P3 - P2 and the normal n = a x b.
void Edges(const Trans3dPoints& p, Trans3dVector& a, Trans3dVector& b, Trans3dVector& n) {
    for (int k = 1; k <= 3; ++k) {
        a[k] = static_cast<double>(p[2][k]) - static_cast<double>(p[1][k]);
        b[k] = static_cast<double>(p[3][k]) - static_cast<double>(p[2][k]);
    }
    Trans3dCrossProduct(a, b, n);
}

double SquaredLength(const Trans3dVector& v) { return v[1] * v[1] + v[2] * v[2] + v[3] * v[3]; }

}  // namespace

Trans3dTriangleMeasure Trans3dMeasureTriangle(const Trans3dPoints& points) {
    Trans3dVector a{}, b{}, n{};
    Edges(points, a, b, n);
    Trans3dVector c{};  // P3 - P1
    for (int k = 1; k <= 3; ++k) c[k] = static_cast<double>(points[3][k]) - static_cast<double>(points[1][k]);
    double magnitude = 0.0;  // M below
    for (int i = 1; i <= MAXFIDPOINTS; ++i)
        for (int k = 1; k <= 3; ++k) magnitude = std::max(magnitude, std::fabs(static_cast<double>(points[i][k])));
    Trans3dTriangleMeasure m;
    const double longest = std::sqrt(std::max({SquaredLength(a), SquaredLength(b), SquaredLength(c)}));
    m.Coinciding = SquaredLength(a) == 0.0 || SquaredLength(b) == 0.0 || SquaredLength(c) == 0.0;
    m.Span = longest;
    if (!m.Coinciding) m.Height = std::sqrt(SquaredLength(n)) / longest;
    // What single-precision coordinates can tell. Each coordinate is held as
    // a single, within half a unit in its last place of the value typed or
    // read: |dx| <= (eps / 2) M, with eps = FLT_EPSILON and M the largest
    // magnitude among the points' X, Y and Z. Each of the six entries of the
    // edge matrix E = [a b] (3 x 2) is a difference of two such values, so
    // ||dE||_2 <= ||dE||_F <= sqrt(6) eps M. The transform solves the system
    // whose old side is E completed by the normal n = a x b (the 3 x 3
    // system; on a two-axis stage Z is 0 and only the 2 x 2 part in X and Y
    // remains); n is orthogonal to E, so the system is as well conditioned
    // as E is, and n's own relative error is of the same order. By the
    // perturbation bound for a linear system (Higham, Accuracy and Stability
    // of Numerical Algorithms, 2nd ed., Theorem 7.2; Golub and Van Loan,
    // Matrix Computations, 4th ed., section 2.6.2) the transform's relative
    // error is at most e / (1 - e), e = ||dE||_2 / sigma_min(E). For the
    // triangle's least height h (twice its area over its longest side),
    // sigma_min(E)^2 = |n|^2 / lambda_max(E^T E) >= |n|^2 / (|a|^2 + |b|^2)
    // >= h^2 / 2, so e <= sqrt(2) sqrt(6) eps M / h = 2 sqrt(3) eps M / h.
    // Keeping e within kTrans3dTrust (1 %: the rounding of the points alone
    // moves no position by more than a hundredth of its distance from them)
    // needs h >= 2 sqrt(3) eps M / kTrans3dTrust, about 346 eps M: 1 um at
    // 25 mm, so a triangle of 10 um sides anywhere on such a stage is
    // accepted, while points in a line to within a rounding are not.
    constexpr double kTrans3dTrust = 0.01;
    m.LeastHeight = 2.0 * std::sqrt(3.0) * static_cast<double>(FLT_EPSILON) * magnitude / kTrans3dTrust;
    return m;
}

namespace {

double MovedPerRelocationError(const Trans3dTriangleMeasure& m) {
    if (m.Coinciding || !(m.Height > 0.0)) return std::numeric_limits<double>::infinity();
    return 1.0 / 3.0 + m.Span / m.Height;
}

}  // namespace

double Trans3dMovedPerRelocationError(const Trans3dPoints& points) {
    // The transform carries the old triangle's edges a, b and normal n onto
    // the new ones (Trans3dCalculateMatrixVector), so within the set's plane
    // it is the affine map that takes each old point P_j onto its new place
    // P'_j: a position p goes to sum over j of lambda_j(p) P'_j, lambda_j
    // being p's barycentric coordinates in the old triangle. An error d in
    // finding P'_j again moves p by lambda_j(p) d. lambda_j is 1 at P_j, 0
    // along the opposite side and changes by 1 / h_j per unit of distance,
    // h_j being the triangle's height over that side; at the centroid it is
    // 1/3. A position at distance D from the centroid therefore moves by at
    // most (1/3 + D / h_j) |d|, reached straight across that side. The
    // worst point is the one of least height h (twice the area over the
    // longest side, Trans3dMeasureTriangle), and D is taken as the set's
    // span s (its longest side): 1/3 + s / h per unit of error, a ratio of
    // lengths in any one unit (Coxeter, Introduction to Geometry, 2nd ed.,
    // section 13.7, for barycentric coordinates as ratios of areas).
    return MovedPerRelocationError(Trans3dMeasureTriangle(points));
}

Trans3dLayout Trans3dPointsLayout(const Trans3dPoints& points) {
    const Trans3dTriangleMeasure m = Trans3dMeasureTriangle(points);
    if (m.Coinciding) return Trans3dLayout::Coinciding;
    // A transform built on a triangle the coordinates cannot tell from a
    // line carries every position of the set wrongly, by far more than the
    // rounding itself.
    if (!(m.Height >= m.LeastHeight)) return Trans3dLayout::InLine;
    // A mark is found again only to within a micrometre or so: a thin
    // triangle turns that into millimetres at the set's far positions.
    if (!(MovedPerRelocationError(m) <= kTrans3dMostMovedPerMicron)) return Trans3dLayout::Thin;
    return Trans3dLayout::Triangle;
}

void Trans3dRefuseNoTriangle(std::string_view title, const Trans3dPoints& points, const std::string& what) {
    static constexpr std::string_view need = ": a transform needs three points apart and not in one line";
    switch (Trans3dPointsLayout(points)) {
    case Trans3dLayout::Triangle: return;
    case Trans3dLayout::Coinciding:
        Fail(title, "Two or more of the three points of " + what + " are the same point" + std::string(need));
    case Trans3dLayout::InLine: {
        // Points not exactly in line are told how far they are from making
        // a triangle a transform can trust.
        const Trans3dTriangleMeasure m = Trans3dMeasureTriangle(points);
        const std::string narrow =
            m.Height > 0.0 ? " (their triangle is " + FormatNumber(m.Height, "0.0e+00") +
                                 " across at its narrowest, where coordinates of this size held in single precision "
                                 "need at least " + FormatNumber(m.LeastHeight, "0.0e+00") + ")"
                           : std::string();
        Fail(title, "The three points of " + what + " lie in one line" + std::string(need) + narrow);
    }
    case Trans3dLayout::Thin:
        Fail(title, "The three points of " + what + " make too thin a triangle: an error of 1 um in finding one of "
                    "them again would move a position one span of the set away (" +
                    StrPlain(static_cast<float>(Trans3dMeasureTriangle(points).Span)) +
                    " stage units) by " + FormatNumber(Trans3dMovedPerRelocationError(points), "0") +
                    " um, where at most " + FormatNumber(kTrans3dMostMovedPerMicron, "0") +
                    " um is trusted. Choose points further apart and further from one line");
    }
}

void Trans3dCalculateMatrixVector(const Trans3dPoints& oldPoints, const Trans3dPoints& newPoints,
                                  Trans3dVector& translation, Trans3dMatrix& rotation) {
    static constexpr std::string_view title = "Trans3dCalculateMatrixVector";
    Trans3dVector a{}, b{}, n{}, a2{}, b2{}, n2{};
    RunTimeGuard(title, [&] {
        LogPoints("Old Fiducial Coordinates:", oldPoints);
        LogPoints("New Fiducial Coordinates:", newPoints);
        Edges(oldPoints, a, b, n);
        Edges(newPoints, a2, b2, n2);
    });
    const double nn = SquaredLength(n);
    if (Trans3dPointsLayout(oldPoints) != Trans3dLayout::Triangle)
        Fail(title, "Fiducial points are in line. Cannot calculate matrix transformation.");
    // Re-located points in line would give a matrix that collapses every
    // position of the set onto a line.
    if (Trans3dPointsLayout(newPoints) != Trans3dLayout::Triangle)
        Fail(title, "New fiducial points are in line. Cannot calculate matrix transformation.");

    RunTimeGuard(title, [&] {
        Trans3dVector u{}, v{};
        Trans3dCrossProduct(b, n, u);
        Trans3dCrossProduct(n, a, v);
        // R = (columns u, v, n) times (rows a', b', n'), divided by |n|^2.
        Trans3dMatrix left{}, right{}, product{};
        for (int i = 1; i <= 3; ++i) {
            left[i][1] = u[i];
            left[i][2] = v[i];
            left[i][3] = n[i];
            right[1][i] = a2[i];
            right[2][i] = b2[i];
            right[3][i] = n2[i];
        }
        Trans3dMultiplyMatrixMatrix(3, right, left, product);
        Trans3dMatrix r{};
        for (int i = 1; i <= 3; ++i)
            for (int k = 1; k <= 3; ++k) r[i][k] = product[i][k] / nn;

        Trans3dVector s{}, t{};
        for (int i = 1; i <= 3; ++i)
            s[i] = static_cast<double>(oldPoints[1][i]) + static_cast<double>(oldPoints[2][i]) +
                   static_cast<double>(oldPoints[3][i]);
        for (int k = 1; k <= 3; ++k) {
            double moved = 0.0;
            for (int i = 1; i <= 3; ++i) moved += s[i] * r[i][k];
            const double q = static_cast<double>(newPoints[1][k]) + static_cast<double>(newPoints[2][k]) +
                             static_cast<double>(newPoints[3][k]);
            t[k] = 0.3333333333333333 * (q - moved);
        }
        for (int i = 1; i <= 3; ++i) {
            if (!std::isfinite(t[i])) ThrowRunTimeError(kOverflow);
            for (int k = 1; k <= 3; ++k)
                if (!std::isfinite(r[i][k])) ThrowRunTimeError(kOverflow);
        }

        IOWriteLog(std::string(kTrans3dCrLf) + "Fiducial Rotation Matrix:");
        IOWriteLog(MatrixLine(r[1][1], r[1][2], r[1][3]) + MatrixLine(r[2][1], r[2][2], r[2][3]) +
                   MatrixLine(r[3][1], r[3][2], r[3][3]));
        IOWriteLog(std::string(kTrans3dCrLf) + "Fiducial Translation Matrix:");
        IOWriteLog(MatrixLine(t[1], t[2], t[3]));
        rotation = r;
        translation = t;
    });
}

void Trans3dTransformPositionVector(const Trans3dVector& translation, const Trans3dMatrix& rotation,
                                    Trans3dPoint& point) {
    RunTimeGuard("Trans3dTransformPositionVector", [&] {
        Trans3dVector p{}, moved{};
        for (int i = 1; i <= 3; ++i) p[i] = static_cast<double>(point[i]);
        Trans3dMultiplyMatrix(3, rotation, p, moved);
        Array1<float, 3> stored{};
        for (int k = 1; k <= 3; ++k) {
            const double v = moved[k] + translation[k];
            // A single cannot hold it: the overflow a store would raise.
            if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) ThrowRunTimeError(kOverflow);
            stored[k] = static_cast<float>(v);
        }
        for (int k = 1; k <= 3; ++k) point[k] = stored[k];
    });
}

void Trans3dCrossProduct(const Trans3dVector& a, const Trans3dVector& b, Trans3dVector& c) {
    Trans3dVector out{};
    out[1] = a[2] * b[3] - a[3] * b[2];
    out[2] = a[3] * b[1] - a[1] * b[3];
    out[3] = a[1] * b[2] - a[2] * b[1];
    c = out;
}

void Trans3dMultiplyMatrix(std::int16_t n, const Trans3dMatrix& m, const Trans3dVector& v, Trans3dVector& w) {
    CheckSize(n);
    Trans3dVector out{};
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) out[j] += m[i][j] * v[i];
    w = out;
}

void Trans3dMultiplyMatrixMatrix(std::int16_t n, const Trans3dMatrix& p, const Trans3dMatrix& q, Trans3dMatrix& r) {
    CheckSize(n);
    Trans3dMatrix out{};
    for (int e = 1; e <= n; ++e)
        for (int h = 1; h <= n; ++h)
            for (int i = 1; i <= n; ++i) out[e][h] += q[e][i] * p[i][h];
    r = out;
}

}  // namespace tarvelin
