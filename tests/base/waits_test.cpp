#include <gtest/gtest.h>

#include <limits>

#include "base/clock.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/waits.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class WaitsTest : public test::CoreTest {
protected:
    int passes = 0;
    void SetUp() override {
        CoreTest::SetUp();
        onPump = [this] { ++passes; };
    }
};

TEST_F(WaitsTest, DelayPumpsEventsUntilItsTimeHasPassed) {
    pumpStepMs = 100;
    MiscDelay(2.0, Clock().Now());
    // Ends on the first look past two seconds, the pointer restored.
    EXPECT_GT(clock().Milliseconds(), 2000);
    EXPECT_LE(clock().Milliseconds(), 2100);
    EXPECT_EQ(passes, 21);
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(WaitsTest, DelayCountsFromTheCallersStartTime) {
    const double start = Clock().Now();
    clock().Advance(1500);  // the caller took its start time a while ago
    MiscDelay(2.0, start);
    EXPECT_GT(clock().Milliseconds(), 2000);
    EXPECT_LE(clock().Milliseconds(), 2100);
}

TEST_F(WaitsTest, DelayAcrossMidnightEndsFiveSecondsLater) {
    clock().Advance((86399 - 43200) * 1000LL);  // from noon to 23:59:59
    pumpStepMs = 250;
    const double start = Clock().Now();
    ASSERT_NEAR(start, 46000.0 + 86399.0 / 86400.0, 1e-9);
    MiscDelay(5.0, start);
    const double end = Clock().Now();
    EXPECT_GT(end, 46001.0 + 4.0 / 86400.0);
    EXPECT_LE(end, 46001.0 + 5.25 / 86400.0 + 1e-9);
}

TEST_F(WaitsTest, NothingToWaitForReturnsAtOnce) {
    for (double seconds : {0.0, -1.0}) {
        MiscDelay(seconds, Clock().Now());
        EXPECT_EQ(passes, 0) << seconds;
    }
    MiscDelay2(0);
    MiscDoEvents(0);
    EXPECT_EQ(passes, 0);
}

TEST_F(WaitsTest, ImpossibleWaitIsRefusedNotSkipped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds, start;
        std::string_view error;
    } cases[] = {
        {nan, Clock().Now(), kInvalidCall},
        {5.0, nan, kInvalidCall},
        {inf, Clock().Now(), kOverflow},
        {1e300, Clock().Now(), kOverflow},
        {3e11, Clock().Now(), kOverflow},  // ends after the last date
    };
    for (const auto& c : cases) {
        op().boxes.clear();
        EXPECT_THROW(MiscDelay(c.seconds, c.start), Abort) << c.seconds;
        ASSERT_EQ(op().boxes.size(), 1u) << c.seconds;
        EXPECT_EQ(op().boxes[0].title, "MiscDelay");
        EXPECT_EQ(op().boxes[0].text, c.error);
        EXPECT_EQ(op().boxes[0].style, 16);
    }
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(WaitsTest, AbortFlagEndsEveryWaitAfterOnePass) {
    Flags.AbortFlag = true;
    EXPECT_THROW(MiscDelay(10.0, Clock().Now()), Abort);
    EXPECT_EQ(passes, 1);
    EXPECT_THROW(MiscDelay2(1000), Abort);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(op().hourglassDepth, 0);
    EXPECT_TRUE(op().boxes.empty());  // a stop asked for is not reported
}

TEST_F(WaitsTest, AbortRaisedByAnEventHandlerEndsTheWait) {
    onPump = [this] {
        if (++passes == 7) Flags.AbortFlag = true;
    };
    EXPECT_THROW(MiscDelay(3600.0, Clock().Now()), Abort);
    EXPECT_EQ(passes, 7);
    EXPECT_LT(clock().Milliseconds(), 1000);
}

TEST_F(WaitsTest, DoEventsPumpsEvenWhenAborting) {
    Flags.AbortFlag = true;
    MiscDoEvents(5);
    EXPECT_EQ(passes, 5);
    Flags.AbortFlag = false;
    MiscDelay2(4);
    EXPECT_EQ(passes, 9);
}

}  // namespace
}  // namespace tarvelin
