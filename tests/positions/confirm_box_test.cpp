/*
 * Checks the box that confirms a position during a run: its count-down, the text of the time left,
 * the sample label and the answer handed back, along with the list of standard position files. A
 * count-down is driven by moving the test clock and then calling Tick, which returns true when the
 * time is up. The box itself is replaced by a function in a global slot.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/globals.h"
#include "base/settings.h"
#include "positions/confirm_box.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class ConfirmBoxTest : public test::CoreTest {
protected:
    void TearDown() override {
        // The slot holds lambdas that refer to a test's locals, so it is emptied before the next
        // test could call one.
        ConfirmBoxSlot() = nullptr;
        CoreTest::TearDown();
    }
    test::Restore<ProgramSettings> settings_{Settings};
    test::Restore<ProgramFlags> flags_{Flags};
};

// The time comes from the clock, not from the number of ticks: at 300 ms, 33 ticks make 9.9 s and
// the 34th makes 10.2 s and closes the box. A delay of 0 still takes one tick.
TEST_F(ConfirmBoxTest, TheCountDownEndsAfterTheDelayOfClockWhateverTheTicks) {
    struct Case {
        float delay;
        std::int64_t tickMs;
        int ticks;  // the tick that closes the box
    };
    const Case cases[] = {
        {10, 100, 100},
        {10, 300, 34},  // late ticks: 10.2 s, never 30
        {10, 1000, 10},
        {0, 100, 1},
        {2.5f, 100, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay) + " s, ticks " + std::to_string(c.tickMs) + " ms");
        ConfirmCountDown countDown(c.delay);
        int tick = 0;
        bool done = false;
        // The bound turns a count-down that does not end into a failure instead of a hang.
        while (!done && tick < 10000) {
            clock().Advance(c.tickMs);
            ++tick;
            done = countDown.Tick();
        }
        EXPECT_EQ(tick, c.ticks);
        EXPECT_EQ(countDown.Text(), "     .00");
    }
}

TEST_F(ConfirmBoxTest, TheTimeLeftIsShownRightAlignedWithTwoDecimals) {
    EXPECT_EQ(ConfirmCountDown(10).Text(), "   10.00");
    EXPECT_EQ(ConfirmTimeText(3.4), "    3.40");
    EXPECT_EQ(ConfirmTimeText(100), "  100.00");
}

// 66 ticks of 100 ms use 6.6 s and leave 3.4. The 60 s passed while paused are not charged, so the
// first tick after continuing shows 3.30, and 3300 ms later the time is up.
TEST_F(ConfirmBoxTest, APauseHoldsTheCountDownUntilContinue) {
    ConfirmCountDown countDown(10);
    for (int i = 0; i < 66; ++i) {
        clock().Advance(100);
        ASSERT_FALSE(countDown.Tick());
    }
    EXPECT_EQ(countDown.Text(), "    3.40");
    countDown.AutomateToggleDelayTimer();
    EXPECT_TRUE(countDown.Paused());
    clock().AdvanceSeconds(60);
    EXPECT_FALSE(countDown.Tick());
    EXPECT_EQ(countDown.Text(), "    3.40");
    countDown.AutomateToggleDelayTimer();
    EXPECT_FALSE(countDown.Paused());
    EXPECT_EQ(countDown.Text(), "    3.40");
    clock().Advance(100);
    EXPECT_FALSE(countDown.Tick());
    EXPECT_EQ(countDown.Text(), "    3.30");
    clock().Advance(3300);
    EXPECT_TRUE(countDown.Tick());
}

TEST_F(ConfirmBoxTest, TheSampleLabelNamesTypeNumberAndName) {
    struct Case {
        std::int16_t type, number;
        std::string expected;
    };
    const Case cases[] = {
        {1, 5, "St    5 Olivine"},
        {2, 123, "Un  123 Olivine"},
        {3, 1000, "Wa 1000 Olivine"},
        {4, 5, ""},
    };
    for (const Case& c : cases) {
        PositionSampleRecord s;
        s.Types = c.type;
        s.Numbers = c.number;
        s.Names = "Olivine";
        EXPECT_EQ(AutomateLoadConfirm(s), c.expected);
    }
}

TEST_F(ConfirmBoxTest, TheEngineLearnsOkCancelAndTheCountDownsEnd) {
    PositionSampleRecord s;
    s.Types = 1;
    s.Numbers = 5;
    s.Names = "Olivine";
    std::string shown;
    struct Case {
        ConfirmAnswer answer;
        bool goesOn;
    };
    for (const Case c : {Case{ConfirmAnswer::Ok, true}, Case{ConfirmAnswer::Cancel, false}}) {
        Flags.AbortFlag = false;
        ConfirmBoxSlot() = [&](const std::string& text) {
            shown = text;
            return c.answer;
        };
        // Cancel both returns false and raises the abort flag; OK does neither.
        EXPECT_EQ(AutomateConfirmPosition(s), c.goesOn);
        EXPECT_EQ(Flags.AbortFlag, !c.goesOn);
        EXPECT_EQ(shown, "St    5 Olivine");
    }
    // The count-down's end is an OK: the run goes on.
    Flags.AbortFlag = false;
    Settings.AutomateConfirmDelay = 1;
    ConfirmBoxSlot() = [this](const std::string&) {
        ConfirmCountDown countDown(Settings.AutomateConfirmDelay);
        do clock().Advance(100);
        while (!countDown.Tick());
        return ConfirmAnswer::Ok;
    };
    EXPECT_TRUE(AutomateConfirmPosition(s));
    EXPECT_FALSE(Flags.AbortFlag);
}

TEST_F(ConfirmBoxTest, StandardPositionFileNamesListOnlyTheConfiguredOnes) {
    Settings.StdPosFileNames = {};
    Settings.StdPosFileNames[3] = "Mount A (silicates)";
    Settings.StdPosFileNames[12] = "Oxides";
    // Entries left empty are skipped; the number in the file name is the index.
    EXPECT_EQ(AutomateStdPosFileNames(), "STDPOS3.POS = Mount A (silicates)\r\nSTDPOS12.POS = Oxides\r\n");
}

}  // namespace
}  // namespace tarvelin
