/*
 * Drives the simulated instrument through the RealTime calls, and in places directly through the
 * Demo calls, to check motion, counting, beam conditions, noise and refusals. The fixture installs
 * the simulator over shared globals such as Instrument, Demo, Settings and Counting; a typical
 * test sets these, starts a move or a count, then polls until the done flag is set. Progress is
 * measured in polls, so expected values are poll numbers or counts worked out from a formula. A
 * refused call throws Abort and leaves its message in LastBox().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.h"
#include "instrument/realtime_beam.h"
#include "instrument_fixture.h"

namespace tarvelin::test {
namespace {

class SimulatorTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        // Tests below build on this start: the full-range move runs from 20000 to 90000, and the
        // closed-interface test expects a target of 20000 without having moved the motor.
        Instrument.MotorPositions[1] = 20000;
        UseSimulator();
    }
    // Polls like the acquisition tick until the motor reports done.
    int PollsUntilDone(std::int16_t motor) {
        // Counting starts at 1, so a motor done at the first status call gives 1. A motor still
        // busy after 999 polls gives -1 instead of hanging the run.
        for (int polls = 1; polls < 1000; ++polls) {
            bool done = false;
            RealTimeGetMotorStatus(motor, done);
            if (done) return polls;
        }
        return -1;
    }
};

TEST_F(SimulatorTest, AFullRangeMoveTakes125PollsAndIsDoneOnePollAfterArriving) {
    float target = 90000;
    RealTimeMoveMotor(1, target);
    int arrived = 0;
    int polls = 0;
    for (bool done = false; !done && polls < 1000;) {
        RealTimeGetMotorStatus(1, done);
        ++polls;
        // Keeps only the first poll at which the position equals the target exactly; the loop runs
        // on until done.
        if (!arrived && Instrument.MotorPositions[1] == 90000) arrived = polls;
    }
    EXPECT_EQ(arrived, 125);
    EXPECT_EQ(polls, arrived + 1);
    // Half speed doubles the travel.
    RealTimeChangeSpeed(1, 50);
    target = 20000;
    RealTimeMoveMotor(1, target);
    EXPECT_EQ(PollsUntilDone(1), 251);
}

// From 3 to 1 the axis does not turn back but goes on through its limit of 4, covering 2 index
// positions. Unwrapped it would stand at 5; the offset of -4 takes the full turn out, 5 - 4 = 1.
TEST_F(SimulatorTest, TheRotationAxisTurnsOneWayAndWrapsAtItsLimit) {
    Tables.MotHiLimit[6] = 4;
    Instrument.MotorPositions[6] = 3;
    Demo.DemoInstrumentState.LastRotationPosition = 3;
    Demo.DemoTravelTimes[6] = 0.2f * 4 / 0.5f;  // half an index position per poll
    float w = 1;
    RealTimeMoveMotor(6, w);
    const int polls = PollsUntilDone(6);
    // Rules out both a jump straight to the target (1) and a move that never ends (-1).
    EXPECT_GT(polls, 1);
    EXPECT_EQ(Instrument.MotorPositions[6], 1);
    EXPECT_EQ(Instrument.MotorOffsets[6], -4);  // one turn of the index
}

TEST_F(SimulatorTest, VelocityModeMovesByTheVelocityAndIsAlwaysDone) {
    Instrument.MotorPositions[1] = 50000;
    Demo.DemoTargetPositions[1] = 50000;  // a position move still running is not interrupted
    RealTimeSetVelocity(1, 1000);
    EXPECT_EQ(RealTimeGetOperatingMode(1), 1);
    RealTimeGetMotorPosition(1);
    // The step is 70000 / 10000000 * 1000 = 7, so one position read takes the motor to 50007.
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], 50000 + 70000 / 10000000.0f * 1000);
    EXPECT_TRUE(RealTimeGetTrajectoryComplete(1) == false);
    bool done = false;
    RealTimeGetMotorStatus(1, done);
    EXPECT_TRUE(done);
}

struct CountCase {
    const char* what;
    std::int16_t motor;    // the channel's spectrometer, 0 a fixed one
    float offsetSigmas;    // spectrometer distance from the peak
    bool beamOn;
    float deadTime;
    std::int32_t maxCounts;
    float counts;          // after a 1 s count
    float elapsed;
};

TEST_F(SimulatorTest, CountsFollowThePeakTheBeamAndTheDeadTime) {
    // The peak width in motor units of spectrometer 1 on a 2d of 8.742 at 50000.
    const float onPeak = 50000;
    // About 120.7 motor units: three sigma is some 362 units off the peak, and 13 sigma some 1570,
    // where the Gaussian has vanished and the background alone remains.
    const float sigma = std::sqrt((20000 + 70000) / onPeak) * 90000 / 1000.0f;
    // On the peak the rate is 1000 + 10 per second. Three sigma off leaves 11.1 + 10 = 21.1, and
    // the dead time gives 1010 / 1.101 = 917.3. The maximum is noticed only at a tick, so the
    // count ends at 1010 * 0.6 = 606, past the limit of 600.
    const CountCase cases[] = {
        {"on the peak", 1, 0, true, 0, 100000000, 1010, 1},
        {"three sigma off", 1, 3, true, 0, 100000000, 1000 * std::exp(-4.5f) + 10, 1},
        {"far off the peak", 1, 13, true, 0, 100000000, 10, 1},
        {"beam blanked", 1, 0, false, 0, 100000000, 0, 1},
        {"fixed spectrometer", 0, 13, true, 0, 100000000, 1010, 1},
        {"dead time", 1, 0, true, 0.0001f, 100000000, 1010 / (1 + 1010 * 0.0001f), 1},
        {"maximum counts", 1, 0, true, 0, 600, 606, 0.6f},
    };
    DemoIntensities.DemoPeakIntensities[1] = 1000;
    DemoIntensities.DemoBackgroundIntensities[1] = 10;
    for (const CountCase& c : cases) {
        SampleRecord sample;
        sample.Motor[1] = c.motor;
        sample.OnPeak[1] = onPeak;
        sample.Crystal2d[1] = 8.742f;
        sample.BeamCurrentArray[1] = 20;
        sample.DeadTime[1] = c.deadTime;
        Instrument.MotorPositions[1] = onPeak + c.offsetSigmas * sigma;
        Instrument.BeamOn = c.beamOn;
        // Scaler 2 counts for channel 1: the sample's settings sit at index 1, the results at
        // index 2.
        RealTimeStartCounts(2, 1, c.maxCounts, 1, sample);
        bool done = false;
        int ticks = 0;
        while (!done && ticks < 100) {
            RealTimeGetCounts(2, 1, done);
            ++ticks;
        }
        // The fixed 0.01 is for the blanked beam, where a tolerance relative to 0 counts would be
        // zero.
        EXPECT_NEAR(Counting.ScalerCounts[2], c.counts, 0.01f * c.counts + 0.01f) << c.what;
        EXPECT_NEAR(Counting.ScalerCountTimes[2], c.elapsed, 1e-5f) << c.what;
    }
}

// Peak and background scale with the beam the column delivers against the
// 20 nA reference: the current last set on the column where the program sets
// it, else the channel's own. The dead time acts on the rate at that current.
TEST_F(SimulatorTest, CountsScaleWithTheBeamTheColumnDelivers) {
    struct Case {
        const char* what;
        bool control;  // the program sets the column's current
        float column;  // nA last set on the column; 0 for none
        float current; // nA, of channel 2; channel 1 stays at 20
        float deadTime;
        float counts;  // of channel 2 after 1 s
    };
    // Each rate is 1010 * current / 20 before dead time. The order matters: at 40 nA, 2020 / 1.202
    // is about 1680.5, while doubling the dead-time-corrected 917.3 would give 1834.7.
    const Case cases[] = {
        {"no control, half the reference", false, 0, 10, 0, 505},
        {"no control, twice the reference", false, 0, 40, 0, 2020},
        {"no control, dead time", false, 0, 40, 0.0001f, 2020 / (1 + 2020 * 0.0001f)},
        {"no control, dead time at a low current", false, 0, 5, 0.0001f, 252.5f / (1 + 252.5f * 0.0001f)},
        {"no control, a current sent is not the column's", false, 25, 30, 0, 1515},
        {"the column at 25 counts at 25 whatever the channel says", true, 25, 30, 0, 1262.5f},
        {"the column at 30, the channel at 25", true, 30, 25, 0, 1515},
        {"the column at 25, dead time", true, 25, 40, 0.0001f, 1262.5f / (1 + 1262.5f * 0.0001f)},
        {"a column never set counts at the channel's", true, 0, 30, 0, 1515},
    };
    DemoIntensities.DemoPeakIntensities[2] = 1000;
    DemoIntensities.DemoBackgroundIntensities[2] = 10;
    Instrument.BeamOn = true;
    Settings.BeamCurrentChangeDelay = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings.BeamCurrentPresent = c.control;
        // Forgets the current an earlier case set on the column; otherwise the last case would not
        // be a column never set.
        Demo.DemoInstrumentState = {};
        if (c.column > 0) RealTimeSetConditions(40, 15, c.column, 1, 0, "");
        SampleRecord sample;
        sample.Motor[2] = 0;  // a fixed spectrometer: always on its peak
        sample.BeamCurrentArray[1] = 20;
        sample.BeamCurrentArray[2] = c.current;
        sample.DeadTime[2] = c.deadTime;
        Counting = {};
        RealTimeStartCounts(2, 1, 100000000, 2, sample);
        bool done = false;
        for (int ticks = 0; !done && ticks < 100; ++ticks) RealTimeGetCounts(2, 2, done);
        EXPECT_NEAR(Counting.ScalerCounts[2], c.counts, 1e-3f * c.counts);
    }
}

TEST_F(SimulatorTest, PositionFactorAndSpeedRefuseADivisionByZero) {
    EXPECT_THROW(DemoGetPositionFactor(1, 0, 8.742f), Abort);
    EXPECT_EQ(LastBox().title, "DemoGetPositionFactor");
    EXPECT_THROW(RealTimeChangeSpeed(1, 0), Abort);
    EXPECT_EQ(LastBox().title, "DemoChangeSpeed");
    // The refused speed has left the travel time as it was.
    EXPECT_EQ(Demo.DemoTravelTimes[1], 25);
}

TEST_F(SimulatorTest, ANewVoltageResetsTheCurrentAndTheSizeWithAllThreeDelays) {
    Settings.OperatingVoltagePresent = Settings.BeamCurrentPresent = Settings.BeamSizePresent = true;
    Settings.KilovoltChangeDelay = 5;
    Settings.BeamCurrentChangeDelay = 3;
    Settings.BeamSizeChangeDelay = 2;
    DemoSetConditions(40, 15, 20, 1);
    auto start = clock().Milliseconds();
    DemoSetConditions(40, 20, 20, 1);  // only the voltage changed
    // The voltage's 5 s, the current's 3 s and the size's 2 s add up to 10 s, although current and
    // size were asked for unchanged.
    EXPECT_GE(clock().Milliseconds() - start, 10000);
    EXPECT_LT(clock().Milliseconds() - start, 10500);
    EXPECT_EQ(Demo.DemoInstrumentState.KiloVolts, 20);
    EXPECT_EQ(Demo.DemoInstrumentState.BeamCurrent, 20);
    EXPECT_EQ(Demo.DemoInstrumentState.BeamSize, 1);
    start = clock().Milliseconds();
    DemoSetConditions(40, 20, 20, 2);  // only the size
    EXPECT_LT(clock().Milliseconds() - start, 2500);
}

TEST_F(SimulatorTest, AClosedInterfaceRefusesAndChangesNothing) {
    DemoCloseInterface();
    float target = 30000;
    Instrument.BeamOn = true;
    EXPECT_THROW(DemoMoveMotor(1, target), Abort);
    EXPECT_EQ(LastBox().text, "Demonstration interface not initialized");
    EXPECT_EQ(LastBox().title, "DemoMoveMotor");
    EXPECT_EQ(Demo.DemoTargetPositions[1], 20000);
    EXPECT_THROW(DemoGetTiltRotationStatus(), Abort);
    EXPECT_EQ(LastBox().text, "Demonstration interface is not initalized");
}

TEST_F(SimulatorTest, NoiseJittersTargetsAndCountsByTheRandomDraw) {
    Demo.DemoNoiseFlag = true;
    SetDemoRandomSource([] { return 1.0f; });  // the largest draw: +0.5
    DemoMoveMotor(1, 50000);
    // The draw is centred, 1.0 - 0.5 = 0.5, and scaled by a ten-thousandth of the target: 50000 +
    // 2.5.
    EXPECT_FLOAT_EQ(Demo.DemoTargetPositions[1], 50000 + 0.5f * 50000 / 10000);
    SampleRecord sample;  // a fixed spectrometer's channel
    sample.BeamCurrentArray[1] = 20;
    DemoIntensities.DemoBackgroundIntensities[1] = 100;
    Instrument.BeamOn = true;
    DemoStartCounts(1, 1, 100000000, 1, sample);
    // The jitter is the centred draw times three square roots of the counts: 100 + 0.5 * 10 * 3 =
    // 115.
    EXPECT_FLOAT_EQ(Demo.DemoChannelCounts[1], 100 + 0.5f * 10 * 3);
    // The source outlives the test, so the fixed draw is removed before another test counts or
    // moves with noise.
    SetDemoRandomSource({});
}

TEST_F(SimulatorTest, TheRotationIndexIsSetOnlyOnce) {
    DemoSetMotor(6, 2);
    DemoSetMotor(6, 3);
    EXPECT_EQ(Demo.DemoTargetPositions[6], 2);
}

TEST_F(SimulatorTest, BeamCurrentsReadTheNominalCurrent) {
    // With a factor of 1 the reading equals the current itself, 30; the absorbed current is 0.789
    // of it, 23.67.
    Settings.FaradayCountsToCurrentFactor = 1;
    DemoStartFaraday(30);
    float current = 0;
    EXPECT_TRUE(DemoGetFaraday(current));
    EXPECT_EQ(current, 30);
    EXPECT_TRUE(DemoGetAbsorbed(current));
    EXPECT_FLOAT_EQ(current, 0.789f * 30);
}

}  // namespace
}  // namespace tarvelin::test
