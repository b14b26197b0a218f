/*
 * Checks the SX100 driver by what it waits for and what it refuses, with no instrument or scripted
 * controller behind it. The fixture installs the driver as interface 5 and sets delays of
 * different lengths, so the time passed on the test clock shows which conditions were taken. A
 * hook called while the driver waits can raise the abort flag, and the last-conditions record then
 * shows how far the call had got. Refusals are checked both directly and through the shared
 * real-time functions.
 */
#include <gtest/gtest.h>

#include "base/instrument_state.h"
#include "drivers/sx100/sx100.h"
#include "instrument/instrument_fixture.h"
#include "instrument/realtime.h"

namespace tarvelin::test {
namespace {

// Interface type 5 with two tunable spectrometers, a stage with a W axis and
// no counter-timer board; conditions match the run's defaults.
class SX100Test : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        // The driver that held slot 5 is kept and put back in TearDown, so that other tests find
        // it unchanged.
        saved_ = SetInterfaceDriver(5, MakeSX100Driver());
        // Conditions equal to the recorded ones are skipped, so a record left by an earlier test
        // would shorten the waits measured here.
        SX100LastConditions = {};
        Settings.InterfaceType = 5;
        Settings.NumberOfFixedSpecs = 0;
        Settings.CounterTimerType = -1;
        Settings.OperatingVoltagePresent = true;
        Settings.BeamCurrentPresent = true;
        Settings.BeamSizePresent = true;
        Settings.DefaultKiloVolts = 15;
        Settings.DefaultBeamCurrent = 20;
        Settings.KilovoltChangeDelay = 3;
        Settings.BeamCurrentChangeDelay = 5;
        Settings.BeamSizeChangeDelay = 7;
        Settings.ColumnConditionPresent = true;
        Settings.ColumnConditionChangeDelay = 10;
        pumpStepMs = 100;
    }
    void TearDown() override {
        // The hook is dropped before the rest is undone, since it captures the fixture and would
        // raise the abort flag again.
        onPump = nullptr;
        Flags.AbortFlag = false;
        SX100LastConditions = {};
        SetInterfaceDriver(5, std::move(saved_));
        InstrumentTest::TearDown();
    }
    // The clock counts in days, and a day has 86400 seconds.
    double Seconds(double since) const { return (Clock().Now() - since) * 86400.0; }

    std::unique_ptr<InstrumentDriver> saved_;
};

TEST_F(SX100Test, ConditionsWaitTheirDelaysOnceAndAStopKeepsWhatWasAskedBeforeIt) {
    double since = Clock().Now();
    SX100SetConditions(40, 15, 20, 1);
    // Nothing is recorded yet, so all three are taken one after the other: 3 + 5 + 7 = 15 seconds.
    EXPECT_NEAR(Seconds(since), 15, 0.5);
    EXPECT_FLOAT_EQ(SX100LastConditions.LastBeamSize, 1);
    since = Clock().Now();
    SX100SetConditions(40, 15, 20, 1);
    EXPECT_LT(Seconds(since), 0.5);

    // A stop during the current's delay: the current was kept, the size not
    // taken, so the next call takes only the size.
    onPump = [this, start = Clock().Now()] {
        if (Seconds(start) > 4) Flags.AbortFlag = true;
    };
    EXPECT_THROW(SX100SetConditions(40, 15, 20.2f, 1), Abort);
    EXPECT_FLOAT_EQ(SX100LastConditions.LastBeamCurrent, 20.2f);
    // A new current marks the size as unknown with -1. The size is therefore set again by the next
    // call, although 1 was asked for both times.
    EXPECT_FLOAT_EQ(SX100LastConditions.LastBeamSize, -1);
    onPump = nullptr;
    Flags.AbortFlag = false;
    since = Clock().Now();
    SX100SetConditions(40, 15, 20.2f, 1);
    EXPECT_NEAR(Seconds(since), 7, 0.5);

    // A named condition is kept only after its whole wait.
    onPump = [this, start = Clock().Now()] {
        if (Seconds(start) > 4) Flags.AbortFlag = true;
    };
    EXPECT_THROW(SX100SetColumnCondition(40, 15, 20, 1, "hv15"), Abort);
    EXPECT_TRUE(SX100LastConditions.LastColumnCondition.empty());
    onPump = nullptr;
    Flags.AbortFlag = false;
    since = Clock().Now();
    SX100SetColumnCondition(40, 15, 20, 1, "hv15");
    EXPECT_NEAR(Seconds(since), 10, 0.5);
    since = Clock().Now();
    SX100SetColumnCondition(40, 15, 20, 1, "hv15");
    EXPECT_LT(Seconds(since), 0.5);
}

TEST_F(SX100Test, TheStartRefusesFixedSpectrometersAndTakesAWAxis) {
    SX100InitInterface();
    EXPECT_TRUE(op().boxes.empty());
    Settings.NumberOfFixedSpecs = 1;
    // The same start that has just succeeded is refused once a single fixed spectrometer is
    // configured.
    EXPECT_THROW(SX100InitInterface(), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text, "The SX100 interface does not support FIXED spectrometers");
}

TEST_F(SX100Test, MotionIsRefusedAtOnceAndACountEndsAtItsFirstPoll) {
    struct Case {
        std::function<void()> call;
        std::string title, text;
    } cases[] = {
        {[] { SX100MoveMotor(1, 30000); }, "SX100MoveMotor", "The SX100 interface does not drive motor moves"},
        {[] { SX100ChangeCrystal(1, "LIF"); }, "SX100ChangeCrystal",
         "The SX100 interface does not drive crystal changes"},
        {[] { SX100ROMStartPeak(1); }, "SX100ROMStartPeak", "The SX100 interface does not drive peak searches"},
    };
    for (const Case& c : cases) {
        op().boxes.clear();
        const double since = Clock().Now();
        EXPECT_THROW(c.call(), Abort);
        // A refusal must not first wait for a move that will never happen.
        EXPECT_LT(Seconds(since), 0.5);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, c.title);
        EXPECT_EQ(op().boxes[0].text, c.text);
    }

    op().boxes.clear();
    Flags.RealTimeMode = true;
    float position = 30000;
    // The shared function passes on the driver's own refusal. The first box is compared because
    // others may follow it.
    EXPECT_THROW(RealTimeMoveMotor(1, position), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.front().text, "The SX100 interface does not drive motor moves");

    op().boxes.clear();
    SampleRecord sample;
    // Starting a count is accepted, but the driver reports no elapsed time, so the first poll
    // fails instead of letting a caller wait forever.
    RealTimeStartCounts(1, 10, 1000000, 1, sample);
    bool done = false;
    EXPECT_THROW(RealTimeGetCounts(1, 1, done), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text, "Zero count time returned from interface on scaler  1");
}

}  // namespace
}  // namespace tarvelin::test
