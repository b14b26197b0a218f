#pragma once
// Tick marks for a graph axis: a round step (1, 2 or 5 x 10^n) chosen from
// the room the axis has and the room its labels take, so that no two labels
// touch, and short labels for large values (thousands as "40.5k").

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct AxisTicks {
    double step = 0;
    std::vector<double> ticks;
    // One per tick; empty where the label would reach past an end of the
    // axis (the tick mark stays).
    std::vector<std::string> labels;
};

// The round step of at least `least`: 1, 2 or 5 x 10^n.
double RoundStepAtLeast(double least);

// The label of `value` on an axis of ticks `step` apart, where `largest` is
// the largest magnitude among the axis's ticks: thousands ("40.5k") or
// millions ("12M") on axes that reach five (eight) digits, otherwise the
// figure with as many decimals as the step needs; trailing zeros dropped.
std::string AxisTickLabel(double value, double step, double largest);

// Ticks over [lo, hi] drawn along `pixels` of screen. `extent` gives the room
// a label takes along the axis (its width on a horizontal axis, its height
// on a vertical one); neighbouring labels keep at least `gap` pixels apart,
// and every label lies within the axis's own length so that it cannot reach
// the labels of the axis across the corner or a graph beside it. The step is
// the smallest round step that shows at least one label and satisfies both;
// where not even one label fits, a single tick without a label is left.
AxisTicks ChooseAxisTicks(double lo, double hi, double pixels, const std::function<double(std::string_view)>& extent,
                          double gap);

// A range that just holds [lo, hi], from one round tick to another, cut into
// at most `maxSegments` segments of a round step.
struct RoundRange {
    double min = 0, max = 1, step = 1;
    int Segments() const;
};
RoundRange RoundRangeHolding(double lo, double hi, int maxSegments);

}  // namespace tarvelin
