#include "base/human_pace.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace tarvelin {
namespace {

class HumanPaceTest : public test::CoreTest {};

TEST_F(HumanPaceTest, AStillClockShowsTheFirstItemOnlyAndKeepsTheLastPending) {
    HumanPace pace;
    int shown = 0;
    for (int i = 0; i < 1000; ++i)
        if (pace.Offer()) ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(pace.Pending());
    EXPECT_TRUE(pace.TakePending());   // the owner shows the last item at the end
    EXPECT_FALSE(pace.Pending());
    EXPECT_FALSE(pace.TakePending());  // and only once
}

TEST_F(HumanPaceTest, ItemsAreShownOncePerIntervalOfTheProgramsClock) {
    // Items every 30 ms over 3 s: one shown at the start and then one for
    // each 100 ms that passed, never two within an interval.
    HumanPace pace;
    std::vector<std::int64_t> shownAt;
    for (int i = 0; i < 100; ++i) {
        if (pace.Offer()) shownAt.push_back(clock().Milliseconds());
        clock().Advance(30);
    }
    ASSERT_FALSE(shownAt.empty());
    for (std::size_t k = 1; k < shownAt.size(); ++k) EXPECT_GE(shownAt[k] - shownAt[k - 1], HumanPace::kIntervalMs);
    EXPECT_GE(shownAt.size(), 3000u / 120u);
    EXPECT_LE(shownAt.size(), 3000u / 100u + 1u);
}

TEST_F(HumanPaceTest, AnItemShownLateRestartsTheIntervalAndARestartShowsTheNextAtOnce) {
    HumanPace pace(250);
    EXPECT_TRUE(pace.Offer());
    clock().Advance(100);
    EXPECT_FALSE(pace.Offer());
    EXPECT_TRUE(pace.TakePending());  // shown now, at 100 ms
    clock().Advance(200);
    EXPECT_FALSE(pace.Offer());  // 200 ms since the one shown late
    clock().Advance(50);
    EXPECT_TRUE(pace.Offer());
    EXPECT_FALSE(pace.Pending());
    pace.Restart();
    EXPECT_TRUE(pace.Offer());
}

}  // namespace
}  // namespace tarvelin
