/*
 * Checks the counting half of the instrument layer: count times and limits, reading counts, PHA
 * settings, crystal and detector changes, and integrated scans. Tests of what is sent use a
 * recording driver, whose list of calls shows what reached the interface, while those that need
 * motors to travel or counts to build up use the simulator. State is shared through globals such
 * as Counting, Instrument, Settings and Tables, so a test sets the entries it depends on before it
 * calls. A scan is started once and then polled until it reports that it has finished; its points
 * are read or copied to a sample afterwards.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/clock.h"
#include "instrument/integrated.h"
#include "instrument_fixture.h"

namespace tarvelin::test {
namespace {

using CountingTest = InstrumentTest;

// The interface type also picks the row of limits that the case is held to.
struct LimitCase {
    std::int16_t type;
    float time;
    std::int32_t maxCounts;
    const char* message;  // nullptr: accepted
};

TEST_F(CountingTest, CountTimesAndMaximumCountsAreCheckedAgainstTheInterfacesLimits) {
    // The limits themselves are allowed: 600 passes on type 8 where 600.5 fails, and 100 maximum
    // counts pass where 99 fail.
    const LimitCase cases[] = {
        {8, 600.5f, 100000, "Count time of  600.5 is larger than  600"},
        {8, 600, 100000, nullptr},
        {3, 4295, 100000, "Count time of  4295 is larger than  4294"},
        {4, 0.05f, 100000, "Count time of  .05 is smaller than  .1"},
        {0, 10, 99, "Maximum counts of  99 is too small"},
        {0, 10, 100, nullptr},
    };
    // The smallest and largest count time by interface type, 0 to 8. The position in the list is
    // the type, so a row may not be moved or left out.
    const std::pair<float, float> limits[] = {{0.01f, 1000000}, {0.01f, 1000000}, {0.01f, 1000000},
                                              {0.01f, 4294},    {0.1f, 1000000},  {0.01f, 1000000},
                                              {0.01f, 1000000}, {0.01f, 100000},  {0.1f, 600}};
    SampleRecord sample;
    for (const LimitCase& c : cases) {
        RecordingDriver& driver = UseRecorder(c.type);
        ProgramData.MinimumCountTime = limits[c.type].first;
        ProgramData.MaximumCountTime = limits[c.type].second;
        if (c.message) {
            EXPECT_THROW(RealTimeStartCounts(2, c.time, c.maxCounts, 1, sample), Abort) << c.message;
            EXPECT_EQ(LastBox().text, c.message);
        } else {
            RealTimeStartCounts(2, c.time, c.maxCounts, 1, sample);
            EXPECT_EQ(driver.Names().back(), "StartCounts 2");
        }
    }
}

TEST_F(CountingTest, AZeroCountTimeNamesTheChannelsLineAndAFailedStartReadsNoOldCounts) {
    UseRecorder(0);
    SampleRecord sample;
    // The message takes its "feka" from channel 1 of the sample, joined and spelled as stored
    // there.
    sample.Symbol[1] = "fe";
    sample.Xray[1] = "ka";
    // Scaler 3 is left looking like one whose count has been read. If the flag survived the failed
    // start, the next RealTimeGetCounts() would report the old 5000 as a new result.
    Counting.ScalerCountsRead[3] = true;
    Counting.ScalerCounts[3] = 5000;
    EXPECT_THROW(RealTimeStartCounts(3, 0, 100000, 1, sample), Abort);
    EXPECT_EQ(LastBox().text, "Count time is zero on scaler  3 for feka");
    EXPECT_FALSE(Counting.ScalerCountsRead[3]);
}

TEST_F(CountingTest, AFinishedCountIsReadOnceFromTheInterface) {
    RecordingDriver& driver = UseRecorder(0);
    SampleRecord sample;
    RealTimeStartCounts(2, 1, 100000, 1, sample);
    bool done = false;
    RealTimeGetCounts(2, 1, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(Counting.ScalerCounts[2], 1000);
    // The second request must be answered from what the first one stored. done is set back to
    // false so that its true can only come from the second call, and an equal number of driver
    // calls shows that the interface was not asked again.
    const auto calls = driver.calls.size();
    done = false;
    RealTimeGetCounts(2, 1, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(driver.calls.size(), calls);
}

TEST_F(CountingTest, ThePHAVoltageQuestionIsAskedOnceAndNoSendsNothing) {
    RecordingDriver& driver = UseRecorder(1);
    RunOptions.UseAutomatedPHAControlFlag = true;
    Settings.PHAHardwarePresent = true;
    Settings.BiasChangeDelay = 0;
    ProgramData.PHAVoltageRange = 10;
    // The answers are queued before the call that raises the question. 6 + 5 = 11 exceeds the
    // range of 10, so the question comes, and a No ends the call with Abort.
    op().answers.push_back(MsgBoxAnswer::No);
    EXPECT_THROW(RealTimeSetPHAParameters(2, 6, 5, 100, 1700, 0, 0), Abort);
    EXPECT_EQ(LastBox().text, "Warning- PHA baseline of  6 + window of  5 is greater than  10. "
                              "Do you want to ignore this invalid PHA condition for this run?");
    EXPECT_EQ(LastBox().title, "RealtimeSetPHAParameters");
    EXPECT_TRUE(driver.calls.empty());  // neither sent nor blanked
    op().answers.push_back(MsgBoxAnswer::Yes);
    RealTimeSetPHAParameters(2, 6, 5, 100, 1700, 0, 0);
    // The Yes holds from here on: 7 + 5 = 12 is over the range as well, yet no new box may appear
    // and the settings are sent.
    const auto boxes = op().boxes.size();
    RealTimeSetPHAParameters(2, 7, 5, 100, 1700, 0, 0);
    EXPECT_EQ(op().boxes.size(), boxes);
    EXPECT_EQ(driver.Names().back(), "SetPHAParameters 2");

    // The other hardware type compares each value alone with its range.
    Instrument = {};
    Settings.PHAHardwareType = 1;
    ProgramData.PHAVoltageRange = 20;
    RealTimeSetPHAParameters(2, 6, 5, 100, 1700, 0, 0);
    EXPECT_EQ(op().boxes.size(), boxes);
    // A dead time of 0.0001 is just too large; the next test has 0.000099 accepted.
    EXPECT_THROW(RealTimeSetPHAParameters(2, 6, 5, 100, 1700, 0, 0.0001f), Abort);
    EXPECT_EQ(LastBox().text, "PHA parameter out of range");
}

// Each setting is held to its range, a NaN refused like a value beyond it,
// before anything is sent; the bounds themselves are accepted.
TEST_F(CountingTest, EachPHASettingIsRefusedOutsideItsRange) {
    RecordingDriver& driver = UseRecorder(1);
    RunOptions.UseAutomatedPHAControlFlag = true;
    Settings.BiasChangeDelay = 0;
    // A NaN makes both "below the minimum" and "above the maximum" false, so a check written that
    // way would let it pass. The NaN rows guard against that.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each refused row differs in one value from a set that is otherwise in range (1, 2, 100,
    // 1700, 0, 0), so the refusal can have only that cause. The mode is accepted as -1 or 0.
    const struct {
        const char* what;
        float baseline, window, gain, bias;
        std::int16_t mode;
        float deadTime;
        bool accepted;
    } cases[] = {
        {"the upper bounds", 15, 15, 1000, 2000, -1, 0.000099f, true},
        {"the lower bounds", 0, 0, 0, 0, 0, 0, true},
        {"a NaN baseline", nan, 2, 100, 1700, 0, 0, false},
        {"a window above 15", 1, 15.5f, 100, 1700, 0, 0, false},
        {"an infinite gain", 1, 2, std::numeric_limits<float>::infinity(), 1700, 0, 0, false},
        {"a negative bias", 1, 2, 100, -1, 0, 0, false},
        {"a mode of 1", 1, 2, 100, 1700, 1, 0, false},
        {"a NaN dead time", 1, 2, 100, 1700, 0, nan, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The driver is shared by the cases, so its calls are cleared to keep an earlier case's
        // SetPHAParameters from being counted here.
        driver.calls.clear();
        if (c.accepted) {
            RealTimeSetPHAParameters(2, c.baseline, c.window, c.gain, c.bias, c.mode, c.deadTime);
            EXPECT_EQ(driver.Names().back(), "SetPHAParameters 2");
        } else {
            EXPECT_THROW(RealTimeSetPHAParameters(2, c.baseline, c.window, c.gain, c.bias, c.mode, c.deadTime),
                         Abort);
            EXPECT_EQ(LastBox().text, "PHA parameter out of range");
            // Other calls may be recorded, as a refusal can blank the beam; only the settings must
            // not have gone out.
            for (const std::string& name : driver.Names()) EXPECT_NE(name, "SetPHAParameters 2");
        }
    }
}

TEST_F(CountingTest, ANewBiasSettlesExceptFromNothing) {
    // One recorder serves the three steps because each is judged against the bias before it.
    UseRecorder(0);
    RunOptions.UseAutomatedPHAControlFlag = true;
    Settings.BiasChangeDelay = 2;
    // The first bias has none before it and does not wait, the change from 1700 to 1750 waits the
    // 2 seconds, and sending 1750 again does not.
    const std::pair<float, bool> steps[] = {{1700, false}, {1750, true}, {1750, false}};
    for (auto [bias, waits] : steps) {
        const auto start = clock().Milliseconds();
        RealTimeSetPHAParameters(2, 1, 5, 100, bias, 0, 0.000099f);
        EXPECT_EQ(clock().Milliseconds() - start >= 2000, waits) << bias;
    }
}

struct FlipCase {
    std::int16_t flag;
    float position;
    bool allowed;
};

TEST_F(CountingTest, CrystalFlipRulesDecideWhereTheCrystalMayChange) {
    // The flip position is 50000. Flags 0 and 1 allow a change at 80000, far away from it. Flags 2
    // and 4 are tried above the position and flag 3 below it: 50 away is still allowed, 200 away
    // is not.
    const FlipCase cases[] = {
        {0, 80000, true}, {1, 80000, true}, {2, 50050, true},  {2, 50200, false},
        {3, 49950, true}, {3, 49800, false}, {4, 50050, true}, {4, 50200, false},
    };
    for (const FlipCase& c : cases) {
        RecordingDriver& driver = UseRecorder(0);
        // The tables go by scaler and the position by motor: scaler 2 belongs to the spectrometer
        // on motor 1.
        Tables.ScalerCrystalFlipFlags[2] = c.flag;
        Tables.ScalerFlipPositions[2] = 50000;
        Instrument.MotorPositions[1] = c.position;
        if (c.allowed) {
            // The name matches in either case, since "lif" is accepted here and "LIF" below is
            // refused only for its position. It is stored as it was given.
            RealTimeChangeCrystal(1, "lif");
            EXPECT_EQ(Instrument.RequestedCrystals[1], "lif");
            // Flag 0 only records the name.
            EXPECT_EQ(driver.calls.empty(), c.flag == 0) << c.flag;
        } else {
            EXPECT_THROW(RealTimeChangeCrystal(1, "LIF"), Abort);
            EXPECT_EQ(LastBox().text, "Spectrometer  1 is not in a valid crystal flip position");
        }
    }
    // A new recorder clears the way for the name checks. They fail with messages of their own, for
    // a crystal this spectrometer lacks and for a blank name.
    UseRecorder(0);
    EXPECT_THROW(RealTimeChangeCrystal(2, "TAP"), Abort);
    EXPECT_EQ(LastBox().text, "Crystal TAP is not a valid crystal for spectrometer  2");
    EXPECT_THROW(RealTimeChangeCrystal(2, " "), Abort);
    EXPECT_EQ(LastBox().text, "Crystal name on spectrometer  2 is blank");
}

// An item with an exchange position makes its spectrometer travel there, change and return. Scaler
// 2 takes motor 1 from 30000 to 60000 and back.
TEST_F(CountingTest, ADetectorItemWithAnExchangePositionMovesThereAndBack) {
    UseSimulator();
    Settings.DetectorSlitSizePresent = true;
    for (int s = 1; s <= 3; ++s) {
        Tables.NumberOfSlitSizes[s] = 2;
        Tables.SlitSizeStrings[s][1] = "Narrow";
        Tables.SlitSizeStrings[s][2] = "Wide";
        Tables.SlitSizeExchangeFlags[s] = 2;
        Tables.SlitSizeExchangePositions[s] = 60000;
    }
    // The known position and the simulator's target are set to the same value, so the motor has no
    // travel outstanding when the change begins.
    Instrument.MotorPositions[1] = 30000;
    Demo.DemoTargetPositions[1] = 30000;
    RealTimeSetDetector(2, "wide", "", "");
    // "wide" finds the second entry, "Wide", whatever its case, and the index is stored, not the
    // name.
    EXPECT_EQ(RunOptions.SlitSizeIndexes[2], 2);
    EXPECT_NEAR(Instrument.MotorPositions[1], 30000, 1);  // back where it was
    // A fixed spectrometer's scaler is set without a move.
    RealTimeSetDetector(1, "narrow", "", "");
    EXPECT_EQ(RunOptions.SlitSizeIndexes[1], 1);
    // A name that is not in the scaler's list is refused and quoted as given.
    EXPECT_THROW(RealTimeSetDetector(2, "medium", "", ""), Abort);
    EXPECT_EQ(LastBox().text, "Bad slit size on scaler  2, medium");
}

// Sets up a simulated scan of channel 1 by motor 1 and scaler 2, from HiPeak 30000 to LoPeak
// 29000. The step starts at 100 and may shrink to 5, and the peak gives far more counts than the
// background. A test changes sample or the simulator's intensities first and then calls Run(),
// which starts the scan and polls it to its end.
class IntegratedTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        Instrument.MotorPositions[1] = 30000;
        UseSimulator();
        Instrument.BeamOn = true;
        sample.Motor[1] = 1;
        sample.HiPeak[1] = 30000;
        sample.LoPeak[1] = 29000;
        sample.OnPeak[1] = 29500;
        sample.Crystal2d[1] = 8.742f;
        sample.BeamCurrentArray[1] = 20;
        sample.IntegratedIntensitiesInitialStepSize[1] = 100;
        sample.IntegratedIntensitiesMinimumStepSize[1] = 5;
        DemoIntensities.DemoPeakIntensities[1] = 1000;
        DemoIntensities.DemoBackgroundIntensities[1] = 10;
    }
    // Returns how many polls came before the one that finished. The bound of 100000 keeps a scan
    // that never finishes from hanging the test.
    int Run() {
        RealTimeStartIntegratedCounts(1, 1, 100000000, 1, sample);
        int ticks = 0;
        for (bool finished = false; ticks < 100000; ++ticks) {
            RealTimeDoIntegratedCount(2, 1, 1, finished);
            if (finished) break;
        }
        return ticks;
    }
    SampleRecord sample;
};

TEST_F(IntegratedTest, TheScanRunsInTheBacklashDirectionAndReportsThePeakRate) {
    Run();
    const auto& points = RealTimeIntegratedPoints(1);
    // The checks below read points[1] and points[size() - 2], so fewer points must stop the test
    // here.
    ASSERT_GE(points.size(), 3u);
    EXPECT_NEAR(points.front().position, 30000, 2);
    EXPECT_NEAR(points.back().position, 29000, 2);
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(points[i].position, points[i - 1].position);
    // The stop is recorded once, and the result is the highest rate before it.
    EXPECT_GT(points[points.size() - 2].position, points.back().position + 1);
    float best = 0;
    // The last point is left out of the search. Rates are compared, not counts, since the count
    // times could differ.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) best = std::max(best, points[i].counts / points[i].countTime);
    EXPECT_TRUE(Counting.ScalerCountsRead[2]);
    EXPECT_FLOAT_EQ(Counting.ScalerCounts[2] / Counting.ScalerCountTimes[2], best);

    // Copies the scan into row 3 of the sample. Points are numbered from 1 there, so point 2 is
    // points[1], and the intensity stored is the rate and not the counts.
    RealTimeReturnIntegrated(3, 1, 1, sample);
    EXPECT_EQ(sample.InteIncrements(1, 3), static_cast<std::int16_t>(points.size()));
    EXPECT_EQ(sample.IntePositions(2, 1, 3), points[1].position);
    EXPECT_FLOAT_EQ(sample.InteIntensities(2, 1, 3), points[1].counts / points[1].countTime);
    EXPECT_EQ(sample.InteCountTimes(2, 1, 3), 1);
}

TEST_F(IntegratedTest, TheStepShrinksWithTheCountsDownToTheMinimum) {
    // First point 100 counts: a point with 10000 steps 100 x sqrt(0.01) = 10;
    // with 1000000 counts the step would be 1 and is raised to 5.
    const std::pair<float, float> cases[] = {{10000, 10}, {1000000, 5}, {100, 100}};
    for (auto [counts, step] : cases) {
        // The sign of the backlash sets the direction: a negative one reverses the scan, so it
        // starts at LoPeak and the positions rise.
        Tables.MotorBacklash[1] = -100;  // upwards, from LoPeak
        sample.LoPeak[1] = 29000;
        sample.HiPeak[1] = 30000;
        // The scan before this one left the motor elsewhere, so it is brought back to the start,
        // in the known position and in the simulator alike.
        Instrument.MotorPositions[1] = 29000;
        Demo.DemoTargetPositions[1] = 29000;
        DemoIntensities.DemoBackgroundIntensities[1] = 0;
        // Without a peak the simulated intensity is the same at each position, so the counts
        // depend on the background alone.
        DemoIntensities.DemoPeakIntensities[1] = 0;
        RealTimeStartIntegratedCounts(1, 1, 100000000, 1, sample);
        bool finished = false;
        // First point.
        while (RealTimeIntegratedPoints(1).empty()) {
            // The first point is the reference for the later steps, so its 100 counts have to be
            // in place before it is taken.
            DemoIntensities.DemoBackgroundIntensities[1] = 100;
            RealTimeDoIntegratedCount(2, 1, 1, finished);
        }
        DemoIntensities.DemoBackgroundIntensities[1] = counts;
        while (RealTimeIntegratedPoints(1).size() < 3) RealTimeDoIntegratedCount(2, 1, 1, finished);
        const auto& p = RealTimeIntegratedPoints(1);
        // The gap from the first point to the second was still set by the reference. The next gap
        // is the first that follows from the case's counts: for 10000 it is 100 x sqrt(100 /
        // 10000) = 10.
        EXPECT_NEAR(p[2].position - p[1].position, step, 0.5f) << counts;
    }
}

TEST_F(IntegratedTest, ScansThatCouldNeverEndOrCountedNothingAreRefused) {
    // With both ends equal the scan has no direction or length.
    sample.LoPeak[1] = 30000;
    EXPECT_THROW(RealTimeStartIntegratedCounts(1, 1, 100000000, 1, sample), Abort);
    EXPECT_EQ(LastBox().title, "RealTimeStartIntegratedCounts");
    sample.LoPeak[1] = 29000;
    // Without a smallest step the step could shrink towards nothing, and the scan would never
    // reach its end.
    sample.IntegratedIntensitiesMinimumStepSize[1] = 0;
    EXPECT_THROW(RealTimeStartIntegratedCounts(1, 1, 100000000, 1, sample), Abort);

    sample.IntegratedIntensitiesMinimumStepSize[1] = 50;
    Instrument.BeamOn = false;  // nothing counts
    EXPECT_THROW(Run(), Abort);
    EXPECT_EQ(LastBox().title, "RealTimeDoIntegratedCountSpec");
    // After the failure the scan must count as over, so a caller that polls again is told so and
    // does not wait for ever.
    bool finished = false;
    RealTimeDoIntegratedCount(2, 1, 1, finished);
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace tarvelin::test
