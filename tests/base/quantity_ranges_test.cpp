// The ranges of the quantity table: a value kept in single precision at an
// end is taken, and each range states itself in its refusals from its ends.

#include <gtest/gtest.h>

#include <string>

#include "base/quantity_ranges.h"

namespace tarvelin {
namespace {

TEST(QuantityRangeTest, AStoredSingleAtAnEndIsTakenAndOneRoundingPastItIsNot) {
    const struct Case {
        const char* what;
        QuantityRange range;
        double value;
        bool held;
    } cases[] = {
        // 0.01f is just below the double 0.01.
        {"low end 0.01 as a single", {"Count time", 0.01, 1000000}, static_cast<float>(0.01), true},
        {"high end 0.3 as a single", {"X", 0, 0.3}, static_cast<float>(0.3), true},
        {"the double end itself", {"Count time", 0.01, 1000000}, 0.01, true},
        {"a single below the end's", {"Count time", 0.01, 1000000}, 0.0099999, false},
        {"a single above the high end's", {"X", 0, 0.3}, 0.30001, false},
        {"an open end's single", {"X", 0.01, 1, "", true, false}, static_cast<float>(0.01), false},
        {"beyond a single", {"X", 0, 1e39}, 1e39, false},
        {"not a number", {"X", 0, 1}, std::nan(""), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.range.HoldsSingle(c.value), c.held) << c.what;
}

TEST(QuantityRangeTest, ARangeStatesItselfFromItsEnds) {
    const struct Case {
        QuantityRange range;
        const char* text;
    } cases[] = {
        {quantity::kBackgroundExponent, "between -6 and 6"},
        {quantity::kWavescanIncrement, "between -1000 and 1000"},
        {quantity::kWavescanIncrementInterval, "between 0 and 60"},
        {quantity::kPeakscanPoints, "between 2 and 50"},
        {quantity::kWavescanPoints, "between 2 and 32767"},
        // An end at the largest single is stated as a single writes it.
        {quantity::kMinimumPeakCounts, "between 10 and 3.4E+38"},
        {quantity::kCalculationRatio, "greater than 0 and at most 3.4E+38"},
        {quantity::kPolynomialCoefficient, "between -3.4E+38 and 3.4E+38"},
        {quantity::kQuickscanSpeed, "greater than 0.001 and at most 100"},
        {quantity::kBeamCountTime, "between 0.1 and 1000000"},
        {quantity::kNominalBeamCurrent, "between 0 and 10000"},
        {{"X", -1, 1, "", true, true}, "greater than -1 and less than 1"},
        {{"X", 0, 2, "", false, true}, "at least 0 and less than 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.range.RangeText(), c.text) << c.range.Name;
    // The peak scan's 50 points are its end: no more are taken to be cut.
    EXPECT_TRUE(quantity::kPeakscanPoints.Holds(50.4));
    EXPECT_FALSE(quantity::kPeakscanPoints.Holds(50.5));
}

}  // namespace
}  // namespace tarvelin
