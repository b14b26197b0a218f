/*
 * Finds the standardisation sets on either side of a line time and keeps them as two indices and a
 * fraction, so that one bracket from DriftFindSets can read several tables through Value.
 */
#include "analysis/drift_interpolation.h"

#include <cmath>

#include "base/errors.h"

namespace tarvelin {

float DriftBracket::Value(Span1<const float> values) const {
    const float earlier = values[Earlier];
    if (Later == 0) return earlier;
    const auto v = static_cast<float>(earlier + (static_cast<double>(values[Later]) - earlier) * Fraction);
    if (!std::isfinite(v)) ThrowRunTimeError(kOverflow);
    return v;
}

DriftBracket DriftFindSets(Span1<const double> times, double t, DriftEqualTime rule, bool useDrift) {
    DriftBracket b;
    const int n = times.size();
    if (n == 0) return b;
    // Every line of every sample searches each channel's sets: the loop
    // bounds are the index checks.
    const double* const first = &times[1];
    const auto time = [first](int i) { return first[i - 1]; };
    const bool earlierOnEqual = rule == DriftEqualTime::Earlier;
    for (int i = 2; i <= n; ++i) {
        const double s = time(i);
        if (s != 0 && (earlierOnEqual ? t >= s : t > s)) b.Earlier = i;
    }
    for (int i = 1; i <= n; ++i)
        if (t < time(i)) {
            b.Later = i;
            break;
        }
    // This also drops the upper set when t lies before the first one: with times 10 and 20, t = 5
    // gives 1 and 1, hence set 1 unchanged, while t = 15 gives 1 and 2 with a fraction of 0.5.
    if (b.Earlier >= b.Later) b.Later = 0;
    if (b.Later != 0 && (!useDrift || time(b.Later) == time(b.Earlier))) b.Later = 0;
    if (b.Later != 0) b.Fraction = (t - time(b.Earlier)) / (time(b.Later) - time(b.Earlier));
    return b;
}

}  // namespace tarvelin
