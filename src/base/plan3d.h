#pragma once
// Plane fit, specimen tilt and point-in-polygon test over stage points: the
// least-squares plane z = c1 + c2 x + c3 y through the points with its LU
// solution, its statistics and the tilt it implies, and whether a point lies
// inside a polygon of stage points. Points and coefficients count from 1.

#include <string>
#include <vector>

#include "base/grid.h"
#include "base/one_based.h"

namespace tarvelin {

using Plan3dCoefficients = Array1<float, 3>;

// The least-squares plane through `count` points; fewer than 3 points, or
// points in line, are refused.
void Plan3dCalculate(int count, Span1<const float> x, Span1<const float> y, Span1<const float> z,
                     Plan3dCoefficients& coefficients, float& determinant);
// "Determinate: ...", the coefficients and the standard deviation of the fit.
std::string Plan3dCalculateSD(int count, Span1<const float> x, Span1<const float> y, Span1<const float> z,
                              const Plan3dCoefficients& coefficients, float determinant);
// The specimen tilt the plane implies, in radians and degrees; empty, after a
// warning, for a slope outside -1..1.
std::string Plan3dCalculateTilt(const Plan3dCoefficients& coefficients);

// The inverse of the n x n `matrix` (decomposed in place) and its determinant;
// a determinant below 1e-10 in size is refused.
void Plan3dInvertMatrix(Grid2<double>& matrix, int n, Grid2<double>& inverse, double& determinant);
// Crout's LU decomposition with implicit partial pivoting, in place;
// `rowOrder` gets the pivot row of each column (1..n) and `parity` +1 or -1.
void Plan3dLUDCMP(Grid2<double>& matrix, int n, std::vector<int>& rowOrder, double& parity);
// Solves the decomposed system for the right side `b` (1..n), in place.
void Plan3dLUBKSB(const Grid2<double>& matrix, int n, const std::vector<int>& rowOrder, Span1<double> b);

// A point beyond the polygon, up and to the right, for the crossing test.
void Plan3dGetExteriorPoints(int count, Span1<const float> x, Span1<const float> y, float& exteriorX,
                             float& exteriorY);
// True when (x, y) lies outside the polygon of `count` points; fewer than 3
// points are refused (and answer False).
bool Plan3dIsOutSide(float x, float y, float exteriorX, float exteriorY, int count, Span1<const float> px,
                     Span1<const float> py);
// True when the segment (x1, y1)-(x2, y2) crosses (x3, y3)-(x4, y4), each
// half-open at its end; the crossing point is returned when they cross.
bool Plan3dCRS(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float& crossingX,
               float& crossingY);

}  // namespace tarvelin
