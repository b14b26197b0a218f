#pragma once
// Straight-line interpolation in time between standardisation sets. A
// standard measured several times in a run gives its intensity at any time
// from the set measured last at or before that time and the next set after
// it; before the first set the first is used, after the last the last, and
// nothing is extrapolated. Every table of sets (assigned, interference and
// MAN standards, calibration-curve standards) is read through this one
// routine; each caller says how a set measured exactly at the line time counts.

#include "base/one_based.h"

namespace tarvelin {

enum class DriftEqualTime {
    Earlier,  // a set at the line time is the earlier set and is used unchanged
    Neither,  // a set at the line time is neither the earlier nor the later set
};

struct DriftBracket {
    int Earlier = 1;      // the set taken, 1 when no later slot qualifies
    int Later = 0;        // the set interpolated towards; 0 when none or not interpolating
    double Fraction = 0;  // (t - T(earlier)) / (T(later) - T(earlier)); 0 when not interpolated

    // The value at the line time from the values of sets 1..n: the earlier
    // set's unchanged when there is nothing to interpolate.
    float Value(Span1<const float> values) const;
};

// The sets around time `t` among the set times 1..times.size() (0 marks an
// empty slot). Without `useDrift` the earlier set is used unchanged.
DriftBracket DriftFindSets(Span1<const double> times, double t, DriftEqualTime rule, bool useDrift);

}  // namespace tarvelin
