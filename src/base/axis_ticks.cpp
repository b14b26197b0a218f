#include "base/axis_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tarvelin {

namespace {

// The power of ten of a round step (5 x 10^-1 gives -1).
int Decade(double step) { return static_cast<int>(std::floor(std::log10(step) + 1e-9)); }

std::string AxisTicksFixed(double value, int decimals) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, r.ptr);
    // Short labels: "41k" and "1" beside "40.5k" and "1.5".
    if (decimals > 0) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // A value that rounds to zero reads "0", never "-0".
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

}  // namespace

double RoundStepAtLeast(double least) {
    if (!(least > 0) || !std::isfinite(least)) return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        // A hair of tolerance: 0.3 / 3 is a step of 0.1, not of 0.2.
        if (m * decade >= least * (1 - 1e-9)) return m * decade;
    return 10 * decade;
}

std::string AxisTickLabel(double value, double step, double largest) {
    const int n = Decade(step);
    // Five-digit figures and more read shorter in thousands, eight-digit ones
    // in millions, as long as the step needs no more than one decimal there.
    if (largest >= 1e7 && n >= 5) return AxisTicksFixed(value / 1e6, std::max(0, 6 - n)) + "M";
    if (largest >= 1e4 && n >= 2) return AxisTicksFixed(value / 1e3, std::max(0, 3 - n)) + "k";
    return AxisTicksFixed(value, std::max(0, -n));
}

AxisTicks ChooseAxisTicks(double lo, double hi, double pixels, const std::function<double(std::string_view)>& extent,
                          double gap) {
    AxisTicks out;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || !(pixels > 0)) return out;
    const double span = hi - lo;
    const double perUnit = pixels / span;
    // No label is narrower than a pixel: no more ticks than half the pixels.
    double step = RoundStepAtLeast(2 * span / pixels);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
        AxisTicks t;
        t.step = step;
        for (double k = first; k <= last; ++k) t.ticks.push_back(k * step);
        double largest = 0;
        for (double v : t.ticks) largest = std::max(largest, std::abs(v));
        bool fits = true, shown = false;
        double previousEnd = -1e300;
        for (double v : t.ticks) {
            std::string label = AxisTickLabel(v, step, largest);
            const double at = (v - lo) * perUnit, half = extent(label) / 2;
            if (at - half < 0 || at + half > pixels) {
                label.clear();
            } else {
                if (at - half < previousEnd + gap) fits = false;
                previousEnd = at + half;
                shown = true;
            }
            t.labels.push_back(std::move(label));
        }
        // Past the span at most one tick is left: where its label does not
        // fit either, the axis is too short for any.
        if ((fits && shown) || step > span) return t;
        step = RoundStepAtLeast(step * 1.5);
    }
    return out;
}

int RoundRange::Segments() const { return static_cast<int>(std::lround((max - min) / step)); }

RoundRange RoundRangeHolding(double lo, double hi, int maxSegments) {
    RoundRange r;
    if (!std::isfinite(lo) || !std::isfinite(hi)) return r;
    if (hi < lo) std::swap(lo, hi);
    maxSegments = std::max(maxSegments, 1);
    // A single value is given a span of a fifth of its size (2 at zero) to
    // pick the step from, and stands a step from either end.
    double span = hi - lo;
    if (span <= 0) span = lo != 0 ? std::abs(lo) / 5 : 2;
    double step = RoundStepAtLeast(span / maxSegments);
    for (;;) {
        r.step = step;
        r.min = std::floor(lo / step + 1e-9) * step;
        r.max = std::ceil(hi / step - 1e-9) * step;
        if (r.max <= r.min) {
            r.min -= step;
            r.max += step;
        }
        if (r.Segments() <= maxSegments) return r;
        step = RoundStepAtLeast(step * 1.5);
    }
}

}  // namespace tarvelin
