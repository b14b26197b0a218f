// Every count an acquisition starts, seen where the instrument is asked for
// it: each count's time belongs to the side (on-peak, high or low off-peak)
// the spectrometer stands on when it starts, and the line stores each side's
// own time. On, high and low times differ on every channel and from channel
// to channel, so a count started or stored with another side's or another
// channel's time cannot pass.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "acquisition/acquire_window.h"
#include "count_starts.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
// Named apart: the test programs are built as one unit per folder.
namespace count_sides {

using test::kFe;
using test::kMn;
using test::kNi;
using test::kSi;
using test::SideChannel;

class CountSides : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        Spectrometers.CurrentCrystals[2] = "LIF";
        recorder = &InstallDriver<test::CountStartRecorder>();
    }

    static SampleRecord Make(std::int16_t type, const std::string& name, const std::vector<SideChannel>& channels,
                             float factor) {
        SampleRecord s;
        InitSample(s);
        s.Types = type;
        s.Numbers = type == 1 ? 102 : 0;
        s.Names = name;
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        for (const SideChannel& ch : channels)
            test::SetSideChannel(
                s, AddChannel(s, ch.symbol, ch.spectrometer, ch.order, ch.spectrometer == 0 ? "TAP" : "LIF"), ch,
                factor);
        return s;
    }

    test::CountStartRecorder* recorder = nullptr;
};

struct Case {
    const char* what;
    std::int16_t type;
    float factor;  // of the sample's record; a standard's is never used
    bool alternating;
    std::int16_t selfIntervals;  // 0: no self calibration
    bool combined;               // Mn at 20 kV, the rest at 15 kV
    bool byButton;               // the acquisition window's start button
    std::vector<SideChannel> channels;
};

TEST_F(CountSides, EveryCountStartsWithTheTimeOfItsOwnSideAndTheLineStoresIt) {
    const std::vector<SideChannel> all = {kFe, kSi, kMn, kNi};
    SideChannel manMn = kMn;
    manMn.man = true;
    const std::vector<SideChannel> man = {kFe, kSi, manMn, kNi};
    const Case cases[] = {
        {"standard", 1, 4, false, 0, false, false, all},
        {"standard by the start button", 1, 4, false, 0, false, true, all},
        {"unknown, factor 2.5", 2, 2.5f, false, 0, false, false, all},
        {"unknown by the start button", 2, 1.5f, false, 0, false, true, all},
        {"unknown, alternating, factor 2.5", 2, 2.5f, true, 0, false, false, all},
        {"standard, alternating", 1, 4, true, 0, false, false, all},
        {"unknown, self calibration in 4 intervals", 2, 2, false, 4, false, false, all},
        {"unknown, self calibration and alternating", 2, 2, true, 4, false, false, all},
        {"standard, self calibration", 1, 4, false, 4, false, false, all},
        {"unknown at combined conditions", 2, 1.5f, false, 0, true, false, {kFe, kMn, kNi}},
        {"standard at combined conditions", 1, 4, false, 0, true, false, {kFe, kMn, kNi}},
        {"standard, Mn on a MAN background", 1, 4, false, 0, false, false, man},
        {"unknown, Mn on a MAN background", 2, 2.5f, false, 0, false, false, man},
        {"unknown, alternating, Mn on a MAN background", 2, 2.5f, true, 0, false, false, man},
        {"unknown, self calibration, Mn on a MAN background", 2, 2, false, 4, false, false, man},
    };
    // The run starts at the factor 1; each unknown leaves its own in force
    // for its elements.
    std::map<std::string, float> inForce;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Settle();
        RunOptions.UseAlternatingOnAndOffPeakAcquisition = k.alternating;
        SpecialAcquisition.SelfCalibrationVolatileFlag = k.selfIntervals > 0;
        SpecialAcquisition.VolatileCountIntervals = k.selfIntervals;
        SampleRecord s = Make(k.type, std::string("Sides ") + k.what, k.channels, k.factor);
        if (k.combined) {
            s.CombinedConditionsFlag = true;
            for (int c = 1; c <= s.AnalyzedChannelCount; ++c)
                if (s.Symbol[c] == "Mn") s.KiloVoltsArray[c] = 20;
        }
        const std::int16_t row = Add(s);
        recorder->starts.clear();
        if (k.byButton)
            AcquireButtonClick(AcquireButton::CommandStartSample);
        else
            Start();
        ASSERT_TRUE(Flags.SampleInProgress);
        RunToEnd();
        ASSERT_FALSE(Flags.SampleInProgress);
        const SampleRecord stored = Row(row);
        ASSERT_EQ(stored.DataRows, 1);
        const test::ExpectedCounts e =
            test::ExpectCounts(k.channels, {k.type, k.factor, k.alternating, k.selfIntervals, inForce});
        if (k.type == 2)
            for (const SideChannel& ch : k.channels) inForce[ch.symbol] = k.factor;
        EXPECT_EQ(test::RecordedStarts(recorder->starts, stored), e.starts);
        test::ExpectStoredTimes(stored, 1, e);
    }
}

// The assigned-calibration volatile acquisition counts on-peak only, each
// channel's time times its factor split over the intervals, one interval a
// line; every line stores that interval's time and no off-peak time.
TEST_F(CountSides, AVolatileAcquisitionCountsEachChannelsOwnOnPeakTimeInIntervals) {
    SpecialAcquisition.AssignedCalibrationVolatileFlag = true;
    SpecialAcquisition.VolatileCountIntervals = 4;
    SpecialAcquisition.VolatileSampleName = "Volatile glass";
    SpecialAcquisition.VolatileXIncrement = 10;
    SpecialAcquisition.VolatileYIncrement = 5;
    records.WorkingSample = Row(Add(Make(2, "Glass", {kFe, kSi, kMn}, 1.5f)));
    recorder->starts.clear();
    AcquireButtonClick(AcquireButton::CommandStartSample);
    ASSERT_TRUE(Flags.VolatileInProgress);
    const std::int16_t row = SampleIndex.NumberOfSamples;
    RunToEnd();
    ASSERT_FALSE(Flags.VolatileInProgress);
    const SampleRecord s = Row(row);
    ASSERT_EQ(s.DataRows, 4);
    std::map<int, std::vector<std::string>> expected;
    test::ExpectedCounts each;
    for (const SideChannel& ch : {kFe, kSi, kMn}) {
        const int counter = ch.spectrometer == 0 ? 1 : 1 + ch.spectrometer;
        const float t = ch.on * 1.5f / 4;
        for (int i = 0; i < 4; ++i) expected[counter].push_back(std::string(ch.symbol) + " on " + test::Seconds(t));
        each.stored[ch.symbol] = {t, 0, 0};
    }
    EXPECT_EQ(test::RecordedStarts(recorder->starts, s), expected);
    for (int line = 1; line <= 4; ++line) test::ExpectStoredTimes(s, line, each);
}

// A channel measured as an integrated intensity scans its on-peak count
// across the peak, each step counted for the on-peak time, from the high
// off-peak (the motor's backlash approach is from above) to the low one; its
// off-peaks are single counts of their own times at their own positions.
TEST_F(CountSides, AnIntegratedChannelScansOnPeakAndCountsEachOffPeakForItsOwnTime) {
    for (const float factor : {1.0f, 2.5f}) {
        SCOPED_TRACE(factor);
        Settle();
        SampleRecord s = Make(2, "Integrated", {kFe, kMn}, factor);
        s.IntegratedIntensitiesUseIntegratedFlag[1] = true;
        s.IntegratedIntensitiesInitialStepSize[1] = 150;
        s.IntegratedIntensitiesMinimumStepSize[1] = 150;
        const std::int16_t row = Add(s);
        recorder->starts.clear();
        Start();
        ASSERT_TRUE(Flags.SampleInProgress);
        RunToEnd();
        ASSERT_FALSE(Flags.SampleInProgress);
        const SampleRecord stored = Row(row);
        ASSERT_EQ(stored.DataRows, 1);
        test::ExpectedCounts e = test::ExpectCounts({kFe, kMn}, {2, factor, false, 0, {}});
        const std::string on = test::Seconds(kFe.on * factor);
        e.starts[2] = {"Fe hi " + on,     "counter 2 at 48150 for " + on, "Fe on " + on,
                       "counter 2 at 47850 for " + on, "Fe lo " + on,
                       "Fe hi " + test::Seconds(kFe.hi * factor), "Fe lo " + test::Seconds(kFe.lo * factor)};
        EXPECT_EQ(test::RecordedStarts(recorder->starts, stored), e.starts);
        // The on-peak time is the one step's of the highest rate.
        e.stored["Fe"][0] = kFe.on * factor;
        test::ExpectStoredTimes(stored, 1, e);
        EXPECT_EQ(stored.InteIncrements(1, 1), 5);
    }
}

}  // namespace count_sides
}  // namespace tarvelin
