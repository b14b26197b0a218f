#pragma once
// The three-point transform: the rotation matrix and translation vector that
// carry stage positions recorded against three reference points of a mount
// onto the same places after the points were found again elsewhere. Only X,
// Y and Z take part; W never changes.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

// Three points (1 to 3) of four axes (1 to 4: X, Y, Z, W).
using Trans3dPoints = Array1<Array1<float, MAXAXES>, MAXFIDPOINTS>;
// One point of four axes.
using Trans3dPoint = Array1<float, MAXAXES>;
using Trans3dVector = Array1<double, 3>;
using Trans3dMatrix = Array1<Array1<double, 3>, 3>;  // [row][column]

// How three points lie in X, Y and Z as a transform needs them: their
// triangle's least height (twice its area over its longest side) and the
// least height single-precision coordinates of their size let a transform
// trust (the reasoning is at its definition), both in stage units.
struct Trans3dTriangleMeasure {
    bool Coinciding = true;  // two or more of the points at one place
    double Height = 0.0;
    double LeastHeight = 0.0;
    double Span = 0.0;  // the longest distance between two of the points
};
Trans3dTriangleMeasure Trans3dMeasureTriangle(const Trans3dPoints& points);

// The most a position may move, in µm, for each µm of error in finding one
// of the three points again, measured one span of the set away from them.
inline constexpr double kTrans3dMostMovedPerMicron = 25.0;
// How far a position one span of the set away from the three points' centre
// moves for each unit of error in finding any one of the points again (the
// worst point, the worst direction): a pure ratio, the same in any stage
// unit. Infinite for points at one place or in one line. The reasoning is at
// its definition.
double Trans3dMovedPerRelocationError(const Trans3dPoints& points);

// How three points lie: apart (a triangle), two or more of them at one
// place, in one line within what their coordinates can tell (a triangle
// lower than its least height), or so thin that an error of 1 µm in finding
// one of them again moves positions one span away by more than
// kTrans3dMostMovedPerMicron: the one predicate every check of fiducial
// points and the transform itself use.
enum class Trans3dLayout { Triangle, Coinciding, InLine, Thin };
Trans3dLayout Trans3dPointsLayout(const Trans3dPoints& points);
// Refuses, titled `title`, three points that make no triangle a transform
// can trust, naming them as `what` ("fiducial set 3"): "...are the same
// point...", "...lie in one line..." with the triangle's height and the
// least one needed, or, for a thin triangle, how far a 1 µm error in finding
// one of them again moves a position one span away.
void Trans3dRefuseNoTriangle(std::string_view title, const Trans3dPoints& points, const std::string& what);

// The transform from the old points to the new ones, with its log lines.
// Points that make no triangle (Trans3dPointsLayout), old or new, are
// refused before anything is computed: the warning is titled
// "Trans3dCalculateMatrixVector".
void Trans3dCalculateMatrixVector(const Trans3dPoints& oldPoints, const Trans3dPoints& newPoints,
                                  Trans3dVector& translation, Trans3dMatrix& rotation);

// Replaces X, Y and Z of `point` by p'(k) = sum over i of p(i) R(i, k) + t(k),
// computed in double and stored as single; W is left. A result beyond a
// single is the overflow error, shown titled with this procedure's name, and
// the point is left as it was.
void Trans3dTransformPositionVector(const Trans3dVector& translation, const Trans3dMatrix& rotation,
                                    Trans3dPoint& point);

// c := a x b.
void Trans3dCrossProduct(const Trans3dVector& a, const Trans3dVector& b, Trans3dVector& c);
// w(j) := sum over i of m(i, j) v(i), for i, j = 1..n.
void Trans3dMultiplyMatrix(std::int16_t n, const Trans3dMatrix& m, const Trans3dVector& v, Trans3dVector& w);
// r := q p, for n x n matrices.
void Trans3dMultiplyMatrixMatrix(std::int16_t n, const Trans3dMatrix& p, const Trans3dMatrix& q, Trans3dMatrix& r);

}  // namespace tarvelin
