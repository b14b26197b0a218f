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
};
Trans3dTriangleMeasure Trans3dMeasureTriangle(const Trans3dPoints& points);
// How three points lie: apart (a triangle), two or more of them at one
// place, or in one line within what their coordinates can tell (a triangle
// lower than its least height): the one predicate every check of fiducial
// points and the transform itself use.
enum class Trans3dLayout { Triangle, Coinciding, InLine };
Trans3dLayout Trans3dPointsLayout(const Trans3dPoints& points);
// Refuses, titled `title`, three points that make no triangle, naming them
// as `what` ("fiducial set 3"): "The three points of fiducial set 3
// coincide..." or "...lie in one line..." with the triangle's height and
// the least one needed.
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
