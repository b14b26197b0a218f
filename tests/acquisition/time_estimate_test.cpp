// The acquisition-time estimate of the count-times window: what each
// spectrometer is busy with for one data line and the time to return.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "acquisition/time_estimate.h"
#include "acquisition_fixture.h"

namespace tarvelin {
namespace {

// Checks TimeUpdate on hand-built samples. Results are indexed by counter, not spectrometer:
// Times[1] is the fixed counter, Times[2] spectrometer 1 and Times[3] spectrometer 2, while the
// motor limits in Tables are indexed by spectrometer number.
class TimeEstimateTest : public test::AcquisitionTest {
protected:
    // The base fixture is set up first, then both condition settings are switched off, so the
    // expected seconds hold only counting, travel and crystal changes. A test that wants the time
    // for setting conditions switches it back on itself.
    void SetUp() override {
        AcquisitionTest::SetUp();
        Settings.ColumnConditionPresent = false;
        Settings.OperatingVoltagePresent = false;
    }
    // A channel on tunable spectrometer `motor` with its times; the high and
    // low off-peak times differ so that each is seen to count at its own time.
    int Tunable(SampleRecord& s, std::int16_t motor, std::int16_t order, float onPeak, const std::string& crystal,
                std::int16_t background, float on = 10, float hi = 5, float lo = 7) {
        // The returned channel index lets a case override one value afterwards, such as the count
        // factor, which starts at 1 here.
        const int c = AddChannel(s, "Fe", motor, order, crystal);
        s.OnPeak[c] = onPeak;
        s.BackgroundType[c] = background;
        s.LastOnCountTime[c] = on;
        s.LastHiCountTime[c] = hi;
        s.LastLoCountTime[c] = lo;
        s.LastCountFactor[c] = 1;
        return c;
    }

private:
    // The table test clears this global and writes scan points into it; as a member, the guard
    // lasts as long as the fixture object.
    test::Restore<CurrentParameterArrays> current_{CurrentParameters};
};

TEST_F(TimeEstimateTest, SpectrometerTimesAndReturnTime) {
    struct Case {
        const char* what;
        std::function<void(SampleRecord&)> build;
        double spec1;  // seconds of counter 2 (spectrometer 1)
        // Expected seconds to return to the first position; 0 when the spectrometer ends where it
        // began.
        double r;
    };
    // Spectrometer 1 travels 70000 steps (20000 to 90000) in 25 s.
    const Case cases[] = {
        {"standard, off-peak 5 s high and 7 s low: 10 + 0 + 5 + 3 + 7 + 3",
         [&](SampleRecord& s) {
             s.Types = 1;
             Tunable(s, 1, 1, 30000, "PET", 0);
         },
         28, 0},
        {"a standard counts its own times whatever its count factor",
         [&](SampleRecord& s) {
             s.Types = 1;
             const int c = Tunable(s, 1, 1, 30000, "PET", 0);
             // Were the factor applied to a standard, this would come to 50 s, as for the unknown
             // in the next case. There the factor scales the three count times but not the two 3 s
             // moves.
             s.LastCountFactor[c] = 2;
         },
         28, 0},
        {"unknown with factor 2: 20 + (10 + 3) + (14 + 3)",
         [&](SampleRecord& s) {
             s.Types = 2;
             const int c = Tunable(s, 1, 1, 30000, "PET", 0);
             s.LastCountFactor[c] = 2;
         },
         50, 0},
        {"crystal change and travel of 14000 steps; back with the change",
         [&](SampleRecord& s) {
             s.Types = 1;
             Tunable(s, 1, 1, 30000, "PET", 1);
             // 14000 of 70000 steps take 25 * 14000 / 70000 = 5 s, and the change from PET to LIF
             // takes 30 s. The return repeats both, hence 35 s.
             Tunable(s, 1, 2, 44000, "LIF", 1);
         },
         10 + 30 + 10 + 5, 5 + 30},
        {"MAN background: on-peak only",
         [&](SampleRecord& s) {
             s.Types = 1;
             Tunable(s, 1, 1, 30000, "PET", 1);
         },
         10, 0},
        {"wavescan of 100 points of 2 s",
         [&](SampleRecord& s) {
             s.Types = 3;
             const int c = Tunable(s, 1, 1, 30000, "PET", 0);
             s.LastWaveCountTime[c] = 2;
             // 100 points of 2 s make 200 s of counting; the expected 300 s leaves 1 s more for
             // each point.
             CurrentParameters.CurWaveScanPoint[c] = 100;
         },
         300, 0},
        {"orders 1 and 3 with no order 2 anywhere: order 3 is not reached",
         [&](SampleRecord& s) {
             s.Types = 1;
             Tunable(s, 1, 1, 30000, "PET", 1);
             // Reaching this channel would add the crystal change, the travel and 10 s of
             // counting, giving 55 s.
             Tunable(s, 1, 3, 44000, "LIF", 1);
         },
         10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset the 100 scan points of the wavescan case would still be set for the
        // case after it.
        CurrentParameters = {};
        SampleRecord s;
        c.build(s);
        const TimeEstimate e = TimeUpdate(s);
        EXPECT_EQ(e.Scalers, 3);
        EXPECT_NEAR(e.Times[2], c.spec1, 1e-4);
        EXPECT_EQ(e.Times[3], 0) << "no channel on spectrometer 2";
        // Only one counter is busy, so the line lasts as long as that counter and its gauge stands
        // at 100 percent.
        EXPECT_NEAR(e.T, c.spec1, 1e-4);
        EXPECT_NEAR(e.R, c.r, 1e-4);
        ASSERT_TRUE(e.GaugesSet);
        EXPECT_NEAR(e.Percent[2], 100, 1e-9);
        EXPECT_EQ(e.Labels[2], "Sp1");
    }
}

TEST_F(TimeEstimateTest, NoChannelsShowZeroSecondsAndLeaveTheGauges) {
    SampleRecord s;
    s.Types = 1;
    const TimeEstimate e = TimeUpdate(s);
    EXPECT_FALSE(e.GaugesSet);
    EXPECT_EQ(TimeUpdateSeconds(e.T), " 0 secs");
    EXPECT_EQ(TimeUpdateSeconds(e.R), " 0 secs");
    EXPECT_EQ(TimeUpdateSeconds(26.9), " 26 secs") << "whole seconds, rounded down";
}

TEST_F(TimeEstimateTest, SettingConditionsOnlyOnSpectrometersThatCount) {
    Settings.ColumnConditionPresent = true;
    SampleRecord s;
    s.Types = 1;
    Tunable(s, 1, 1, 30000, "PET", 1);
    // Motor 0 makes this a fixed counter, so its time lands in Times[1].
    const int fixed = AddChannel(s, "Si", 0, 1, "TAP");
    s.LastOnCountTime[fixed] = 20;
    const TimeEstimate e = TimeUpdate(s);
    EXPECT_NEAR(e.Times[1], 20, 1e-9) << "the fixed counter counts its on-peak time";
    EXPECT_NEAR(e.Times[2], 18, 1e-9) << "8 s to set the conditions";
    EXPECT_EQ(e.Times[3], 0) << "the 8 s go with a spectrometer that has no channel";
    // The gauge is relative to the busiest counter: 18 s of 20 s is 90 percent.
    EXPECT_NEAR(e.Percent[2], 90, 1e-9);
}

TEST_F(TimeEstimateTest, EachSpectrometerTravelsOverItsOwnRangeAndAFixedCounterOfAnUnknownCountsItsFactor) {
    // A 50000-step range, against 70000 on spectrometer 1, shows that the limits are read per
    // spectrometer: 10000 steps take 5 s here, but would take about 3.6 s over the other range.
    Tables.MotLoLimit[2] = 10000;
    Tables.MotHiLimit[2] = 60000;
    SampleRecord s;
    s.Types = 2;
    Tunable(s, 1, 1, 30000, "PET", 1);
    Tunable(s, 2, 1, 20000, "LIF", 1);
    Tunable(s, 2, 2, 30000, "LIF", 1);
    const int fixed = AddChannel(s, "Si", 0, 1, "TAP");
    s.LastOnCountTime[fixed] = 20;
    s.LastCountFactor[fixed] = 1.5f;
    const TimeEstimate e = TimeUpdate(s);
    EXPECT_NEAR(e.Times[1], 30, 1e-4) << "20 s times 1.5";
    EXPECT_NEAR(e.Times[2], 10, 1e-4);
    EXPECT_NEAR(e.Times[3], 10 + 10 + 25.0 * 10000 / 50000, 1e-4) << "10000 steps of a 50000-step travel";
    EXPECT_NEAR(e.R, 25.0 * 10000 / 50000, 1e-4) << "spectrometer 2 returns over its own range";
}

TEST_F(TimeEstimateTest, ASpectrometerWithoutTravelMovesInNoTime) {
    Tables.MotLoLimit[1] = 30000;
    // Equal limits leave a range of zero steps, so dividing the travel by it would give 0 / 0,
    // which is not finite. The expected 20 s is the two on-peak counts alone.
    Tables.MotHiLimit[1] = 30000;
    SampleRecord s;
    s.Types = 1;
    Tunable(s, 1, 1, 30000, "PET", 1);
    Tunable(s, 1, 2, 30000, "PET", 1);
    const TimeEstimate e = TimeUpdate(s);
    EXPECT_TRUE(std::isfinite(e.Times[2]));
    EXPECT_NEAR(e.Times[2], 20, 1e-9);
    EXPECT_EQ(e.R, 0);
}

}  // namespace
}  // namespace tarvelin
