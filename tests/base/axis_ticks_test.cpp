/*
 * Table-driven checks of how a graph axis gets its round steps, ticks and labels. The tests go
 * from the single step and the single label up to ChooseAxisTicks, which has to fit both into a
 * pixel length, and RoundRangeHolding, which widens a data range to round ends. Text size comes in
 * through a function, so fixed character sizes make the expected layouts exact without a font.
 */
#include "base/axis_ticks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tarvelin::test {
namespace {

// A least step that is already round comes back unchanged, as 1 and 2e5 do. Otherwise the next
// round one up is taken: 6.67 is past 5, so it becomes 10.
TEST(AxisTicksTest, RoundStepsAreOneTwoOrFiveTimesAPowerOfTen) {
    const struct {
        double least, step;
    } cases[] = {
        {6.67, 10}, {26.7, 50}, {133, 200}, {0.00425, 0.005}, {1, 1}, {3, 5}, {7, 10}, {2e5, 2e5},
        {0.3 / 3, 0.1},  // a hair below 0.1 in binary: still 0.1, not 0.2
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundStepAtLeast(c.least), c.step) << c.least;
}

TEST(AxisTicksTest, LabelsAreShortAndCarryTheDecimalsTheStepNeeds) {
    // The largest value on the axis and the step settle the form together. At step 50 the label
    // stays 40050, since 40.05k would be longer. The -1e-17 stands for rounding residue at zero
    // and must give neither a minus sign nor an exponent.
    const struct {
        double value, step, largest;
        const char* label;
    } cases[] = {
        {40500, 500, 42000, "40.5k"}, {41000, 500, 42000, "41k"},   {40100, 100, 42000, "40.1k"},
        {40050, 50, 42000, "40050"},  {4000, 1000, 4000, "4000"},   {12e6, 2e6, 3.2e7, "12M"},
        {2.5e6, 5e5, 1.2e7, "2.5M"},  {0.25, 0.05, 0.9, "0.25"},    {0.2, 0.05, 0.9, "0.2"},
        {-2.5, 0.5, 3, "-2.5"},       {0, 0.1, 1, "0"},             {-1e-17, 0.1, 1, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(AxisTickLabel(c.value, c.step, c.largest), c.label) << c.value;
}

// Every character 7 pixels wide, every label 15 pixels high; 6 pixels apart.
double Wide(std::string_view text) { return 7.0 * static_cast<double>(text.size()); }
double High(std::string_view) { return 15; }

TEST(AxisTicksTest, TheStepLeavesRoomBetweenLabelsAndLabelsStayOnTheAxis) {
    using L = std::vector<std::string>;
    const struct {
        const char* what;
        double lo, hi, pixels;
        double (*extent)(std::string_view);
        double step;
        // One entry per tick; an empty string is a tick drawn without its label. On the narrow
        // axis 500 units are 37.5 pixels: 40.5k and 41k need 17.5 + 10.5 + 6 = 34 from centre to
        // centre, so they fit, while 200 units would be only 15 pixels.
        L labels;
    } cases[] = {
        // 100 apart is 30 pixels, too close for 35-pixel labels; the ends
        // would reach past the axis.
        {"spectrometer positions, wide", 40000, 42000, 600, Wide, 200,
         L{"", "40.2k", "40.4k", "40.6k", "40.8k", "41k", "41.2k", "41.4k", "41.6k", "41.8k", ""}},
        {"spectrometer positions, narrow", 40000, 42000, 150, Wide, 500, L{"", "40.5k", "41k", "41.5k", ""}},
        {"counts on a low graph", 0, 4000, 60, High, 2000, L{"", "2000", ""}},
        {"fractions", 0.12, 0.97, 400, Wide, 0.1, L{"0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}},
        {"across zero", -3, 3, 300, Wide, 1, L{"", "-2", "-1", "0", "1", "2", ""}},
        {"millions", 0, 1.2e7, 200, Wide, 2e6, L{"", "2M", "4M", "6M", "8M", "10M", ""}},
        // Not even one label fits: one bare tick.
        {"too short for any label", 40000, 42000, 20, Wide, 5000, L{""}},
    };
    for (const auto& c : cases) {
        const AxisTicks t = ChooseAxisTicks(c.lo, c.hi, c.pixels, c.extent, 6);
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.what;
        EXPECT_EQ(t.labels, c.labels) << c.what;
        // A mismatch ends the whole test here, so later cases are not run.
        ASSERT_EQ(t.ticks.size(), t.labels.size()) << c.what;
        for (std::size_t i = 0; i < t.ticks.size(); ++i) {
            // Ticks may overshoot the ends by a billionth of the range, to allow for
            // floating-point rounding.
            EXPECT_GE(t.ticks[i], c.lo - 1e-9 * (c.hi - c.lo)) << c.what;
            EXPECT_LE(t.ticks[i], c.hi + 1e-9 * (c.hi - c.lo)) << c.what;
        }
    }
}

TEST(AxisTicksTest, AnEmptyOrBrokenRangeHasNoTicks) {
    const struct {
        // A reversed range counts as broken here, whereas RoundRangeHolding accepts one.
        double lo, hi, pixels;
    } cases[] = {{5, 5, 100}, {6, 5, 100}, {0, 1, 0}, {0, std::numeric_limits<double>::infinity(), 100},
                 {std::numeric_limits<double>::quiet_NaN(), 1, 100}};
    for (const auto& c : cases) EXPECT_TRUE(ChooseAxisTicks(c.lo, c.hi, c.pixels, Wide, 6).ticks.empty()) << c.lo;
}

TEST(AxisTicksTest, ARoundRangeJustHoldsTheValues) {
    const struct {
        double lo, hi;
        int segments;
        double min, max, step;
    } cases[] = {
        {3.11, 64.39, 5, 0, 80, 20},       // 12.3 a segment rounds up to 20
        {7.96, 55.51, 5, 0, 60, 20},       // 10 would take 6 segments
        {12.5, 21.8, 5, 12, 22, 2},
        {-0.37, 0.42, 5, -0.4, 0.6, 0.2},  // across zero
        {40012, 41987, 5, 40000, 42000, 500},
        {64.39, 3.11, 5, 0, 80, 20},  // given the wrong way round
        {5, 5, 5, 4.8, 5.2, 0.2},     // one value: a step either side
        {0, 0, 5, -0.5, 0.5, 0.5},
    };
    for (const auto& c : cases) {
        const RoundRange r = RoundRangeHolding(c.lo, c.hi, c.segments);
        EXPECT_NEAR(r.min, c.min, 1e-9) << c.lo << " " << c.hi;
        EXPECT_NEAR(r.max, c.max, 1e-9) << c.lo << " " << c.hi;
        EXPECT_DOUBLE_EQ(r.step, c.step) << c.lo << " " << c.hi;
        // The segment count is a ceiling, not a target: 40000 to 42000 by 500 uses four of the
        // five allowed.
        EXPECT_LE(r.Segments(), c.segments);
    }
}

}  // namespace
}  // namespace tarvelin::test
