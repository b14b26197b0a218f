/*
 * Holds the timed waits to their length, their limits and their way of stopping on the fixture's
 * own clock, which moves by pumpStepMs as events are pumped, so an hour's wait costs no real hour.
 * WaitsTest counts the event passes through onPump, and the tests compare that count and the clock
 * with what the wait was asked for. The fixture's operator records the message boxes and the depth
 * of the busy pointer, which shows what a refused or stopped wait leaves behind. A stop is asked
 * for through the shared Flags.AbortFlag and comes out as an Abort exception.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/clock.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/settings.h"
#include "base/waits.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class WaitsTest : public test::CoreTest {
protected:
    int passes = 0;
    void SetUp() override {
        // The base fixture is set up first, and the counting hook goes in after it; a test that
        // needs more from a pass replaces the hook and has to count for itself.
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
    // Twenty passes of 100 ms bring the clock to exactly 2000, which is not yet past the two
    // seconds, so a 21st is needed.
    EXPECT_EQ(passes, 21);
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(WaitsTest, AStartInThePastCountsAsNow) {
    // A stale start, or none at all, still waits its seconds letting events
    // run: a poll loop built on it never spins without them.
    const double stale = Clock().Now();
    // Counted from the stale start, only 500 ms of the two seconds would be left; counted from
    // 0.0, a date long gone, none at all.
    clock().Advance(1500);
    for (const double start : {stale, 0.0}) {
        const std::int64_t from = clock().Milliseconds();
        const int before = passes;
        MiscDelay(2.0, start);
        EXPECT_GT(clock().Milliseconds() - from, 2000) << start;
        EXPECT_LE(clock().Milliseconds() - from, 2100) << start;
        EXPECT_EQ(passes - before, 21) << start;
    }
}

TEST_F(WaitsTest, WaitUntilLooksBetweenPausesAndEndsWhenDone) {
    Settings.RealTimeInterval = 0.2f;
    int looks = 0;
    // The condition is looked at before the first pause, so success on the fourth look means three
    // pauses in between.
    WaitUntil("Waiter", "The thing", 60000, [&] { return ++looks == 4; });
    EXPECT_EQ(looks, 4);
    // Three pauses of 0.2 s, each ending on the first look past its time.
    EXPECT_GE(clock().Milliseconds(), 600);
    EXPECT_LE(clock().Milliseconds(), 900);
    EXPECT_TRUE(op().boxes.empty());
    looks = 0;
    const int before = passes;
    WaitUntil("Waiter", "The thing", 60000, [&] { return ++looks > 0; });
    // The condition holds on the first look here, so WaitUntil returns without a pause.
    EXPECT_EQ(passes, before) << "nothing to wait for lets no event run";
}

TEST_F(WaitsTest, WaitUntilIsRefusedPastItsLimitNamingWhatWasAwaited) {
    Settings.RealTimeInterval = 0.2f;
    pumpStepMs = 1000;
    const struct {
        // A limit of whole minutes is told in minutes, with the singular for one; 90500 ms is not,
        // so its 90.5 seconds are told as 91 seconds.
        std::int64_t limitMs;
        const char* text;
    } cases[] = {{300000, "The move of Spec2 is not done after 5 minutes"},
                 {90500, "The move of Spec2 is not done after 91 seconds"},
                 {60000, "The move of Spec2 is not done after 1 minute"}};
    for (const auto& c : cases) {
        op().boxes.clear();
        const std::int64_t from = clock().Milliseconds();
        EXPECT_THROW(WaitUntil("MoveTitle", "The move of Spec2", c.limitMs, [] { return false; }), Abort);
        EXPECT_GT(clock().Milliseconds() - from, c.limitMs);
        // The clock jumps a whole second per pass, so the refusal comes a little after the limit:
        // 90500 ms can first be seen as passed at 91000.
        EXPECT_LE(clock().Milliseconds() - from, c.limitMs + 2000);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "MoveTitle");
        EXPECT_EQ(op().boxes[0].text, c.text);
    }
}

TEST_F(WaitsTest, StopEndsWaitUntilWhateverPausesBetweenLooks) {
    Settings.RealTimeInterval = 0;  // no poll interval: events still run
    for (const bool ownPause : {false, true}) {
        passes = 0;
        onPump = [this] {
            if (++passes == 5) Flags.AbortFlag = true;
        };
        // Left empty, it makes WaitUntil use its own pause, which with an interval of 0 must still
        // pump events or the fifth pass would never come.
        std::function<void()> between;
        if (ownPause) between = [] { PumpEvents(); };  // a pause that never looks at Stop
        EXPECT_THROW(WaitUntil("Waiter", "The thing", 3600000, [] { return false; }, between), Abort);
        EXPECT_EQ(passes, 5) << ownPause;
        EXPECT_TRUE(op().boxes.empty()) << "a stop asked for is not reported";
        // Left raised, the flag would end the second round before its fifth pass.
        Flags.AbortFlag = false;
    }
}

TEST_F(WaitsTest, DelayAcrossMidnightEndsFiveSecondsLater) {
    // The date is a count of days with the time as its fraction, so midnight carries into the
    // whole part: 23:59:59 on day 46000 plus five seconds is four seconds into day 46001. A wait
    // that compared times of day alone would go wrong here.
    clock().Advance((86399 - 43200) * 1000LL);  // from noon to 23:59:59
    pumpStepMs = 250;
    const double start = Clock().Now();
    ASSERT_NEAR(start, 46000.0 + 86399.0 / 86400.0, 1e-9);
    MiscDelay(5.0, start);
    const double end = Clock().Now();
    EXPECT_GT(end, 46001.0 + 4.0 / 86400.0);
    EXPECT_LE(end, 46001.0 + 5.25 / 86400.0 + 1e-9);
}

// Zero and negative seconds, and a count of zero, are no error: the call returns without a single
// event pass.
TEST_F(WaitsTest, NothingToWaitForReturnsAtOnce) {
    for (double seconds : {0.0, -1.0}) {
        MiscDelay(seconds, Clock().Now());
        EXPECT_EQ(passes, 0) << seconds;
    }
    MiscDelay2(0);
    MiscDoEvents(0);
    EXPECT_EQ(passes, 0);
}

// A wait whose end cannot be worked out raises a box and Abort instead of returning early. NaN in
// either argument is an invalid call; an infinite or too distant end is an overflow, as with 3e11
// seconds, about 3.47 million days.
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
    // The refusal comes before any event has run, and the busy pointer is not left on.
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(op().hourglassDepth, 0);
}

// Even with the flag up beforehand, a wait runs one event pass before it looks at the flag and
// throws, so the count grows by exactly one per call.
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

// MiscDoEvents pays no heed to the flag and runs its five passes; MiscDelay2 takes a number of
// passes too, and its four make nine.
TEST_F(WaitsTest, DoEventsPumpsEvenWhenAborting) {
    Flags.AbortFlag = true;
    MiscDoEvents(5);
    EXPECT_EQ(passes, 5);
    Flags.AbortFlag = false;
    MiscDelay2(4);
    EXPECT_EQ(passes, 9);
}

TEST_F(WaitsTest, AWalksEventsRunAtTheFirstPassOfEachItemAndThenOncePerInterval) {
    pumpStepMs = 0;  // the clock moves only as each case moves it
    struct Step {
        const char* what;
        std::int64_t advanceMs;  // before the pass
        bool nextItem;
        int passesAfter;
    };
    const Step steps[] = {
        {"the walk's first pass", 0, false, 1},
        {"again at once", 0, false, 1},
        {"just under the interval", WalkEventPace::kIntervalMs - 1, false, 1},
        {"the interval reached", 1, false, 2},
        {"a next item at the same moment", 0, true, 3},
        {"its second pass at that moment", 0, false, 3},
        {"a clock set back", -500, false, 4},
        {"a clock set back is a new start", 0, false, 4},
    };
    {
        // WalkDoEvents is given no pace: it finds the one in force, which this object is from here
        // to the end of the block.
        WalkEventPace pace;
        for (const Step& step : steps) {
            clock().Advance(step.advanceMs);
            if (step.nextItem) pace.NextItem();
            WalkDoEvents();
            EXPECT_EQ(passes, step.passesAfter) << step.what;
        }
        {
            // A walk inside a walk paces its own passes, and the outer pace
            // is in force again once it ends.
            WalkEventPace inner;
            WalkDoEvents();
            EXPECT_EQ(passes, 5) << "the inner walk's first pass";
        }
        WalkDoEvents();
        EXPECT_EQ(passes, 5) << "the outer walk within its interval";
    }
    for (int i = 0; i < 3; ++i) WalkDoEvents();
    EXPECT_EQ(passes, 8) << "outside a walk every pass runs";
}

}  // namespace
}  // namespace tarvelin
