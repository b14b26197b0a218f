// The rate meter: the display arithmetic of a row, the counting cycle on the
// simulated instrument and on a recording driver, when its timer keeps out,
// and the beam around it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquire_window.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/moves.h"
#include "acquisition/position_count_tick.h"
#include "acquisition/acquire_sample.h"
#include "acquisition/rate_meter.h"
#include "acquisition_fixture.h"
#include "base/current_crystals.h"
#include "base/run_lists.h"
#include "instrument/demo/demo_intensities.h"
#include "instrument/driver.h"
#include "instrument/instrument_fixture.h"
#include "instrument/realtime.h"

namespace tarvelin {
namespace {

// Counts that finish on every second poll, so that a count outlives a tick.
class SlowCounter : public test::RecordingDriver {
public:
    // The base class call runs first, but its counts, time and return value are replaced. An odd
    // poll reports 300 counts in 1 s as unfinished; an even one reports 600 counts in 2 s as
    // finished, so both stand for 300 cps.
    bool GetCounts(std::int16_t s, double& counts, float& elapsed, std::int16_t c) override {
        test::RecordingDriver::GetCounts(s, counts, elapsed, c);
        ++polls;
        counts = polls % 2 == 0 ? 600 : 300;
        elapsed = polls % 2 == 0 ? 2.0f : 1.0f;
        return polls % 2 == 0;
    }
    // One counter for all scalers, so a test that wants each count to take two polls must run with
    // a single scaler.
    int polls = 0;
};

// Puts the global state the meter reads into a known start: real time mode on, a Faraday cup
// present, the simulator as instrument, and three channels standing on their peaks with known
// rates.
class RateMeterTest : public test::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Motion = {};
        MotionForms = {};
        Counting = {};
        RateMeter = {};
        Flags.RealTimeMode = true;
        Settings.FaradayCupPresent = true;
        // Above the default 20 nA beam, so that RateLoad can take the cup out without asking; the
        // confirmation test lowers it to 10.
        Settings.FaradayBeamCurrentSafeThreshold = 500;
        UseSimulator();
        Spectrometers.CurrentCrystals[2] = "LIF";  // each spectrometer holds its channels' crystal
        // Three channels, one per scaler, counting 900, 3000 and 30 cps.
        AddChannel(sample_, "Si", 0, 1, "TAP");
        AddChannel(sample_, "Ca", 1, 1);
        AddChannel(sample_, "Fe", 2, 1, "LIF");
        // The spectrometers sit on the peaks, wherever the simulator has them.
        RealTimeGetAllPositions();
        // In cps by channel number less one: channel 1 is rates[0]. With the backgrounds at 0 the
        // meter should settle on exactly these.
        const float rates[] = {900, 3000, 30};
        for (int c = 1; c <= 3; ++c) {
            // Motor 0 is a fixed spectrometer, which has no position to stand on.
            if (sample_.Motor[c] > 0) sample_.OnPeak[c] = Instrument.MotorPositions[sample_.Motor[c]];
            DemoIntensities.DemoPeakIntensities[c] = rates[c - 1];
            DemoIntensities.DemoBackgroundIntensities[c] = 0;
        }
    }
    // The instrument's own driver and the acquisition window go back before the base fixture takes
    // its state down.
    void TearDown() override {
        if (driverInstalled_) SetInterfaceDriver(driverType_, std::move(savedDriver_));
        SetAcquireWindows(savedWindow_);
        AcquisitionTest::TearDown();
    }

    // A driver of kind D for interface type `type` (one per test).
    template <class D>
    D& UseDriver(std::int16_t type = 0) {
        // Installs the driver and makes its interface type the current one. The interface owns the
        // driver from then on; the test keeps only a reference, valid until TearDown swaps the old
        // driver back in.
        auto driver = std::make_unique<D>();
        // Taken before the move, which leaves `driver` empty.
        D& ref = *driver;
        // The driver replaced here is held for TearDown. A second call in one test would overwrite
        // it and lose the original.
        savedDriver_ = SetInterfaceDriver(type, std::move(driver));
        driverInstalled_ = true;
        driverType_ = type;
        Settings.InterfaceType = type;
        return ref;
    }

    // Matches the whole recorded text, scaler number included: "StartCounts 2" does not count a
    // start on scaler 1.
    static int Count(const test::RecordingDriver& d, const std::string& what) {
        return static_cast<int>(std::count_if(d.calls.begin(), d.calls.end(), [&](const auto& c) { return c.what == what; }));
    }

    SampleRecord sample_;
    AcquireWindowInterface* savedWindow_ = nullptr;
    test::Restore<DemoIntensityState> demo_{DemoIntensities};

private:
    std::unique_ptr<InstrumentDriver> savedDriver_;
    bool driverInstalled_ = false;
    std::int16_t driverType_ = 0;
};

// One step gives (depth * old + rate) / (depth + 1), with rate = counts / time. From 100 with 600
// counts in 2 s at depth 2: (2 * 100 + 300) / 3 = 166.7. The decade is the smallest power of ten
// that brings this to 100 or less, here 1, so the gauge shows 16.67 rounded to 17.
TEST_F(RateMeterTest, ARowShowsTheSmoothedRateOnADecadeGauge) {
    struct Case {
        const char* what;
        float smoothed, peak;
        // Decides what the peak hold does: checked, it keeps the larger of the old peak and the
        // new rate; unchecked, it takes the new rate.
        bool checked;
        double counts;
        float countTime;
        int depth;
        float wantSmoothed, wantPeak;
        const char* text;
        int gauge, decades;
        // True only when the peak goes beyond the full scale. 15000 in decade 2 would be 150, so
        // the indicator is held at 100; a peak of exactly 100 on the scale is not marked.
        bool atEnd;
        float indicator;
    };
    const Case cases[] = {
        {"a steady 3456 cps", 3456, 3456, true, 3456, 1, 2, 3456, 3456, "  3456.0", 35, 2, false, 34.56f},
        {"a peak hold past the full scale sits at the end", 3456, 15000, true, 3456, 1, 2, 3456, 15000, "  3456.0", 35,
         2, true, 100},
        {"a peak in the gauge's decade", 3456, 5000, true, 3456, 1, 2, 3456, 5000, "  3456.0", 35, 2, false, 50},
        {"a = 2 moves a third of the way", 0, 0, true, 300, 1, 2, 100, 100, "   100.0", 100, 0, false, 100},
        {"and a third again", 100, 100, true, 600, 2, 2, 166.6667f, 166.6667f, "   166.7", 17, 1, false, 16.66667f},
        {"the peak hold stays while checked", 900, 2000, true, 0, 1, 2, 600, 2000, "   600.0", 60, 1, true, 100},
        {"an unchecked row decays and its peak follows", 900, 2000, false, 0, 1, 2, 600, 600, "   600.0", 60, 1, false,
         60},
        {"a count time of 0 counts as no rate", 30, 30, true, 5000, 0, 2, 20, 30, "    20.0", 20, 0, false, 30},
        {"depth 5 moves a sixth", 0, 0, true, 60000, 1, 5, 10000, 10000, " 10000.0", 100, 2, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RateDisplay d = RateMeterStep(c.smoothed, c.peak, c.checked, c.counts, c.countTime, c.depth);
        EXPECT_NEAR(d.Smoothed, c.wantSmoothed, 1e-3);
        EXPECT_NEAR(d.PeakHold, c.wantPeak, 1e-3);
        // Eight characters, right-aligned, with one decimal.
        EXPECT_EQ(d.Text, c.text);
        EXPECT_EQ(d.GaugeValue, c.gauge);
        EXPECT_EQ(d.Decades, c.decades);
        EXPECT_EQ(d.IndicatorAtEnd, c.atEnd);
        EXPECT_NEAR(d.IndicatorValue, c.indicator, 1e-3);
    }
}

// The indicator's left edge is the gauge's left plus its width times the indicator's percentage:
// 5000 in decade 2 is 50, so 10 + 200 * 50 / 100 = 110.
TEST_F(RateMeterTest, TheIndicatorStandsOnTheGauge) {
    RateDisplay d = RateMeterStep(3456, 15000, true, 3456, 1, 2);
    EXPECT_EQ(RateIndicatorLeft(d, 10, 200), 210);  // the right end
    d = RateMeterStep(3456, 5000, true, 3456, 1, 2);
    EXPECT_EQ(RateIndicatorLeft(d, 10, 200), 110);
    d = RateMeterStep(0, 0, true, 0, 1, 2);
    EXPECT_EQ(RateIndicatorLeft(d, 10, 200), 10);
}

TEST_F(RateMeterTest, TheSmoothingDepthFollowsTheTimer) {
    const struct {
        float interval;
        int depth;
    } cases[] = {{0.2f, 2}, {0.1f, 5}, {0.4f, 1}, {0.3f, 2}, {0.5f, 1}, {1, 1}, {10, 1}};
    for (const auto& c : cases) EXPECT_EQ(RateSmoothingDepth(c.interval), c.depth) << c.interval;
}

TEST_F(RateMeterTest, ASteadyRateIsReachedOnEveryScaler) {
    // Off beforehand, so that the beam seen on afterwards is the work of RateLoad.
    Instrument.BeamOn = false;
    RateLoad(sample_);
    EXPECT_TRUE(Instrument.BeamOn);
    // The caption names what the button would do next, not the present state.
    EXPECT_EQ(MotionForms.MoveCommandBeamOnOffCaption, "Insert Faraday");
    // 0.2 s, which gives the smoothing depth of 2 that the thirds below rest on.
    EXPECT_EQ(RateMeter.TimerIntervalMs, 200);
    EXPECT_EQ(RateMeterScalers(), 3);

    RateUpdate();
    EXPECT_NEAR(RateMeter.Rows[2].SmoothedRate, 1000, 0.5);  // a third of 3000 after the first cycle
    // Each cycle leaves two thirds of the gap to the true rate. After 41 cycles that is about 6e-8
    // of it, far inside the tolerance of one in a thousand.
    for (int tick = 0; tick < 40; ++tick) RateUpdate();
    const float want[] = {900, 3000, 30};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(RateMeter.Rows[i].SmoothedRate, want[i - 1], want[i - 1] * 1e-3) << i;
        EXPECT_FALSE(RateMeter.Rows[i].CountStarted);
    }
    EXPECT_EQ(RateMeter.Rows[2].Shown.Text, "  3000.0");
    EXPECT_EQ(RateMeter.Rows[4].Shown.Text, "");  // past the last scaler
}

// Each row counts its own spectrometer, whatever order the sample lists its
// channels in: a spectrometer with two channels counts the one it stands on,
// one with none counts nothing there.
TEST_F(RateMeterTest, EachRowShowsItsOwnSpectrometersRate) {
    struct Channel {
        const char* symbol;
        std::int16_t motor;
        float rate;
        bool onPeak;  // where its spectrometer stands
    };
    struct Case {
        const char* what;
        std::vector<Channel> channels;
        float want[3];  // rows 1 (fixed Si), 2 (spectrometer 1), 3 (spectrometer 2)
    };
    const Case cases[] = {
        {"channels in another order than the counters",
         {{"Fe", 2, 30, true}, {"Si", 0, 900, true}, {"Ca", 1, 3000, true}},
         {900, 3000, 30}},
        {"two channels on a spectrometer, standing on the second",
         {{"Ti", 1, 700, false}, {"Si", 0, 900, true}, {"Ca", 1, 3000, true}, {"Fe", 2, 30, true}},
         {900, 3000, 30}},
        {"a spectrometer with no channel",
         {{"Ca", 1, 3000, true}, {"Si", 0, 900, true}},
         {900, 3000, 0}},
    };
    Tables.CrystalType2d[3] = 25.757f;  // the simulated peak's width off its top
    // Reads the simulator's positions into Instrument.MotorPositions, from which the peaks below
    // are set.
    RealTimeGetAllPositions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRecord sample;
        // Intensities go by channel number, so those of a longer list must not remain for a
        // shorter one.
        DemoIntensities = {};
        for (const Channel& ch : c.channels) {
            // Channel k can differ from both the row and the motor. The crystal matters as well,
            // since a row counts only a channel of the crystal in place.
            const int k = AddChannel(sample, ch.symbol, ch.motor, 1, ch.motor == 2 ? "LIF" : "PET");
            DemoIntensities.DemoPeakIntensities[k] = ch.rate;
            // A channel not stood on gets its peak 20000 away from the spectrometer. In the second
            // case row 2 must therefore show Ca's 3000, not Ti's 700.
            if (ch.motor > 0)
                sample.OnPeak[k] = Instrument.MotorPositions[ch.motor] + (ch.onPeak ? 0.0f : 20000.0f);
        }
        RateMeter = {};
        RateLoad(sample);
        for (int tick = 0; tick < 40; ++tick) RateUpdate();
        // The fixed 1e-3 keeps a tolerance for the row that should read 0, where the relative part
        // vanishes.
        for (int i = 1; i <= 3; ++i)
            EXPECT_NEAR(RateMeter.Rows[i].SmoothedRate, c.want[i - 1], c.want[i - 1] * 1e-3 + 1e-3) << "row " << i;
    }
}

// Spectrometer 1 holds Si ka on LIF at 27700 and Sr la on PET at 27800: the
// meter counts the channel of the crystal in place, however near the other
// channel's peak the spectrometer stands.
TEST_F(RateMeterTest, ARowCountsTheChannelOfTheCrystalInPlace) {
    // A sample of its own, without the fixture's channels. It has no fixed channel, yet
    // spectrometer 1 is still row 2, because the rows follow the scalers.
    SampleRecord sample;
    const int si = AddChannel(sample, "Si", 1, 1, "LIF");
    const int sr = AddChannel(sample, "Sr", 1, 1, "PET", "la");
    const int fe = AddChannel(sample, "Fe", 2, 1, "LIF");
    sample.OnPeak[si] = 27700;
    sample.OnPeak[sr] = 27800;
    sample.OnPeak[fe] = 60000;
    const struct Case {
        const char* crystal;
        float standing;
        int want;  // channel row 2 (spectrometer 1) counts
    } cases[] = {
        {"PET", 27740, sr},   // nearer the LIF channel's peak
        {"LIF", 27790, si},   // nearer the PET channel's peak
        {"pet ", 27700, sr},  // the name as the crystal file may spell it
        {"LIF", 27700, si},
        {"TAP", 27700, 0},  // no channel of the crystal in place
    };
    Tables.CrystalType2d[3] = 25.757f;  // the simulated peak's width off its top
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.crystal) + " at " + std::to_string(c.standing));
        // The name is matched without regard to case or trailing blanks, or "pet " would not find
        // the PET channel.
        Spectrometers.CurrentCrystals[1] = c.crystal;
        Instrument.MotorPositions[1] = c.standing;
        Instrument.MotorPositions[2] = 60000;
        // Takes the scaler, not the motor: scaler 2 is spectrometer 1. The result is a channel
        // number, 0 when no channel fits.
        EXPECT_EQ(RealTimeGetStandingChannel(2, sample), c.want);
        RateMeter = {};
        RateLoad(sample);
        // One cycle is enough, as the channel is chosen in the cycle and no settled rate is
        // needed.
        RateUpdate();
        EXPECT_EQ(RateMeter.Rows[2].Channel, c.want);
        // Spectrometer 2 stays on Fe throughout, so a crystal change on spectrometer 1 must not
        // disturb its row.
        EXPECT_EQ(RateMeter.Rows[3].Channel, fe);
    }
}

TEST_F(RateMeterTest, AnUncheckedRowDecaysAndCountsNothing) {
    test::RecordingDriver& d = UseDriver<test::RecordingDriver>();
    RateLoad(sample_);
    RateUpdate();
    RateUpdate();
    const float before = RateMeter.Rows[2].SmoothedRate;
    // From a rate of 0 the decay checked below would hold without proving anything.
    ASSERT_GT(before, 0);
    RateMeter.Rows[2].Checked = false;
    // Forgets the starts of the first two cycles, so the numbers below belong to the one cycle
    // after the row was unchecked.
    d.calls.clear();
    RateUpdate();
    EXPECT_EQ(Count(d, "StartCounts 2"), 0);
    EXPECT_EQ(Count(d, "StartCounts 1"), 1);
    // At depth 2 a cycle with no rate leaves (2 * before + 0) / 3.
    EXPECT_NEAR(RateMeter.Rows[2].SmoothedRate, before * 2 / 3, 1e-3);
    EXPECT_FLOAT_EQ(RateMeter.Rows[2].PeakHold, RateMeter.Rows[2].SmoothedRate);
}

TEST_F(RateMeterTest, ACountRunsUntilItFinishes) {
    SlowCounter& d = UseDriver<SlowCounter>();
    // Leaves one scaler in all, so that SlowCounter's polls belong to a single count.
    Settings.NumberOfFixedSpecs = 1;
    Settings.NumberOfTunableSpecs = 0;
    RateLoad(sample_);
    RateUpdate();  // started, not finished: the row stays
    EXPECT_TRUE(RateMeter.Rows[1].CountStarted);
    // The 300 counts of the unfinished poll must not reach the display.
    EXPECT_EQ(RateMeter.Rows[1].SmoothedRate, 0);
    RateUpdate();  // the same count finishes: 600 counts in 2 s
    EXPECT_EQ(Count(d, "StartCounts 1"), 1);
    EXPECT_FALSE(RateMeter.Rows[1].CountStarted);
    // 600 counts in 2 s are 300 cps, and the first step from 0 moves a third of the way.
    EXPECT_NEAR(RateMeter.Rows[1].SmoothedRate, 100, 1e-3);
    RateUpdate();  // a new count
    EXPECT_EQ(Count(d, "StartCounts 1"), 2);
}

// Each flag alone must keep the timer out. The last tick, with none set, shows that the meter
// would otherwise have counted.
TEST_F(RateMeterTest, TheTimerKeepsOutOfActivitiesCommandsAndTicks) {
    RateLoad(sample_);
    struct Case {
        const char* what;
        bool* flag;
    };
    ProgramFlags& f = Flags;
    const Case cases[] = {
        {"a move", &f.MoveInProgress},
        {"a sample", &f.SampleInProgress},
        {"a wavescan", &f.WavescanInProgress},
        {"a peak centering", &f.PeakInProgress},
        {"the nominal beam", &f.NominalBeamInProgress},
        {"the automation", &f.AutomateInProgress},
        {"a volatile acquisition", &f.VolatileInProgress},
        {"a quickscan", &f.QuickscanInProgress},
        {"a command holding the busy flag", &f.BusyFlag},
        {"the automation paused", &RunOptions.AutomatePaused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *c.flag = true;
        EXPECT_FALSE(RateMeterMayCount());
        // Keeping out is still a success; false is left for a count that failed.
        EXPECT_TRUE(RateMeterTick());
        *c.flag = false;
        EXPECT_EQ(RateMeter.Rows[1].SmoothedRate, 0);
        EXPECT_FALSE(RateMeter.Rows[1].CountStarted);
    }

    // Inside a tick (its readouts repaint through the acquisition window).
    struct InTick : AcquireWindowInterface {
        void Refresh() override {
            // Refreshes outside the position and count tick are ignored, so the values kept come
            // from inside it.
            if (!AcquirePositionCountTickRunning()) return;
            mayCount = RateMeterMayCount();
            // A nested tick, as a timer firing during a repaint would make. It must return without
            // counting.
            RateMeterTick();
            ++refreshes;
        }
        // Starts as true, so the check below passes only if a refresh inside the tick has set it
        // to false.
        bool mayCount = true;
        int refreshes = 0;
    } window;
    savedWindow_ = SetAcquireWindows(&window);
    AcquirePositionCountTick();
    // Without this the test could pass with no refresh having come from inside the tick.
    EXPECT_GT(window.refreshes, 0);
    EXPECT_FALSE(window.mayCount);
    EXPECT_EQ(RateMeter.Rows[1].SmoothedRate, 0);
    // The window is a local of this test and must be taken out before it goes out of scope.
    SetAcquireWindows(savedWindow_);
    savedWindow_ = nullptr;

    EXPECT_TRUE(RateMeterTick());
    EXPECT_GT(RateMeter.Rows[1].SmoothedRate, 0);
}

TEST_F(RateMeterTest, AFailedCountStopsTheTick) {
    test::RecordingDriver& d = UseDriver<test::RecordingDriver>();
    RateLoad(sample_);
    d.faultCall = "StartCounts";
    d.faultText = "Overflow";
    EXPECT_FALSE(RateMeterTick());
    // LastBox needs a box to look at, so the test stops here if none was shown.
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(LastBox().title, "RealTimeStartCounts");
    // The next tick runs again (no tick is left marked as running).
    EXPECT_TRUE(RateMeterTick());
    EXPECT_GT(RateMeter.Rows[1].SmoothedRate, 0);
}

TEST_F(RateMeterTest, TheCupComesOutOnlyAfterTheOperatorConfirms) {
    Settings.FaradayBeamCurrentSafeThreshold = 10;  // the default 20 nA may be too strong
    Instrument.BeamOn = false;
    // A mark to tell whether RateLoad reached its preparation: it survives the cancelled load and
    // is cleared by the confirmed one.
    RateMeter.Rows[1].SmoothedRate = 55;
    op().answers = {MsgBoxAnswer::Cancel};
    // Cancel leaves RateLoad by an Abort before it touches the beam or the rows.
    EXPECT_THROW(RateLoad(sample_), Abort);
    EXPECT_EQ(LastBox().title, "RealTimeConfirmFaraday");
    EXPECT_FALSE(Instrument.BeamOn);
    EXPECT_EQ(RateMeter.Rows[1].SmoothedRate, 55);  // nothing prepared

    op().answers = {MsgBoxAnswer::Ok};
    RateLoad(sample_);
    EXPECT_TRUE(Instrument.BeamOn);
    EXPECT_EQ(RateMeter.Rows[1].SmoothedRate, 0);
    EXPECT_TRUE(RateMeter.Rows[1].Checked);

    // With the beam already on there is nothing to confirm.
    const auto boxes = op().boxes.size();
    RateLoad(sample_);
    EXPECT_EQ(op().boxes.size(), boxes);
}

TEST_F(RateMeterTest, ClosingBlanksTheBeamOnlyWhenNothingRuns) {
    struct Case {
        const char* what;
        bool* flag;
        bool blanked;
    };
    // A flag nothing reads, so that the idle case can go through the same loop as the others.
    bool none = false;
    const Case cases[] = {
        {"nothing running", &none, true},
        {"a sample started meanwhile", &Flags.SampleInProgress, false},
        {"the automation started meanwhile", &Flags.AutomateInProgress, false},
        {"another instance acquiring", &Motion.ProcessBusyFlag, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set afresh for each case, because the idle case blanks it.
        Instrument.BeamOn = true;
        *c.flag = true;
        RateUnload();
        *c.flag = false;
        EXPECT_EQ(Instrument.BeamOn, !c.blanked);
        // The caption is written even when the beam is left on: the idle case leaves "Remove
        // Faraday", and the next one expects "Insert Faraday" again.
        EXPECT_EQ(MotionForms.StageMapCommandBeamOnOffCaption, c.blanked ? "Remove Faraday" : "Insert Faraday");
    }
}

TEST_F(RateMeterTest, TheCommandPreparesSimulatedCountsForAnalysedChannels) {
    // Static, so that the lambda below can write them without a capture.
    static int calls;
    static std::int16_t standard;
    calls = 0;
    // No real standard number, so the 0 checked below can only come from a call.
    standard = -1;
    const DemoCountsProcedure saved = SetDemoCountsProcedure(
        [](std::int16_t number, AnalysisRecord&, SampleRecord&, SampleRecord&, const DemoComposition*) {
            ++calls;
            standard = number;
        });
    AcquireRecords records;
    // The window keeps using this local record, so it is detached at the end of the test before
    // the record goes.
    SetAcquireWindowRecords(&records);
    struct Case {
        const char* what;
        std::int16_t interface;
        bool channels;
        int calls;
    };
    const Case cases[] = {
        {"simulated, analysed channels", 0, true, 1},
        {"simulated, no channels", 0, false, 0},
        {"another instrument", 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls = 0;
        records.WorkingSample = c.channels ? sample_ : SampleRecord{};
        // True for the last case alone, which keeps to UseDriver's one call per test. It also
        // switches the interface type, so the command no longer sees the simulator.
        if (c.interface != 0) UseDriver<test::RecordingDriver>(c.interface);
        RateMeterCommand();
        EXPECT_EQ(calls, c.calls);
        if (c.calls > 0) {
            EXPECT_EQ(standard, 0);
        }
        // The meter takes over the working sample in each case, whether or not counts were
        // prepared, and an empty sample too.
        EXPECT_EQ(RateMeter.Sample.AnalyzedChannelCount, records.WorkingSample.AnalyzedChannelCount);
    }
    SetAcquireWindowRecords(nullptr);
    SetDemoCountsProcedure(saved);
}

}  // namespace
}  // namespace tarvelin
