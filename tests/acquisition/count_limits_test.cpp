// The interface's longest count against what the editors take: the Count
// Times window and the Acquisition Options take exactly what the next start
// of a standard or an unknown counts, the limit itself included, and the
// start refuses the rest before anything is counted.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_options.h"
#include "acquisition/count_times.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/program_data.h"
#include "base/text.h"
#include "database/count_time_limits.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/sample_setups.h"
#include "database/special_acquisition.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

constexpr int kFe = 1;  // tunable spectrometer 1
constexpr int kSi = 2;  // the fixed spectrometer

class CountLimitsTest : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        ProgramData.MaximumCountTime = 600;
    }

    static bool Accepted(const std::function<void()>& body) {
        try {
            body();
            return true;
        } catch (const Abort&) {
            return false;
        }
    }

    static void Alternate(bool on) {
        RunOptions.UseAlternatingOnAndOffPeakAcquisition = on;
        DataRun(2);
    }

    // A sample of `type` as the run's current one, counting `time` s on the
    // peak of `chan` with the current count factor `factor` (the factor a
    // standard carries for the unknowns after it).
    std::int16_t AddCounting(std::int16_t type, int chan, float time, float factor) {
        SampleRecord s = Sample(type, type == 1 ? "Iron" : "Glass", type == 1 ? 102 : 0);
        s.LastOnCountTime[chan] = time;
        s.LastCountFactor[chan] = factor;
        const std::int16_t row = Add(s);
        CurrentParameters.CurUnknownCountFactor[chan] = factor;
        DataCurrent(2, s);
        return row;
    }

    // The start on the run's current sample: its refusal after the sample it
    // names, empty when it starts (and is stopped at once).
    std::string StartRefusal() {
        const std::string named = "Sample " + SampleGetString(SampleIndex.NumberOfSamples) + ": ";
        op().boxes.clear();
        if (Accepted([&] { Start(); })) {
            AcquireStop(AcquireStopMode::Sample);
            op().boxes.clear();
            return "";
        }
        EXPECT_EQ(op().boxes.size(), 1u);
        const std::string text = op().boxes.empty() ? "" : op().boxes.back().text;
        if (!op().boxes.empty()) {
            EXPECT_EQ(op().boxes.back().title, "AcquireStartSample");
        }
        op().boxes.clear();
        EXPECT_EQ(text.rfind(named, 0), 0u) << text;
        return text.rfind(named, 0) == 0 ? text.substr(named.size()) : text;
    }

private:
    test::Restore<CountTimesEditor> times_{CountTimes};
    test::Restore<AcquisitionOptionsEditor> options_{AcquisitionOptions};
    test::Restore<RunOptionSet> runOptions_{RunOptions};
};

std::string Beyond(int chan, float time, float factor, std::int16_t type) {
    const std::string element = chan == kFe ? "Fe ka" : "Si ka";
    std::string text = element + " On-Peak count time " + std::to_string(static_cast<int>(time)) +
                       " s times the Unknown count factor " + std::to_string(static_cast<int>(factor)) + " is " +
                       std::to_string(static_cast<int>(time * factor)) +
                       " s, more than the interface counts (at most 600 s) when " +
                       (type == 1 ? "a standard" : "an unknown") + " is acquired";
    if (type == 1) text += " on its fixed spectrometer";
    return text;
}

// Last sample a standard or an unknown, a tunable or a fixed channel,
// alternating on or off, factor 1 or 2: the dialog takes a time exactly when
// neither start after it refuses it, and each start refuses what it would
// count beyond 600 s, naming box, time, factor, product and limit.
TEST_F(CountLimitsTest, TheCountTimesDialogTakesWhatTheNextStartOfEitherTypeCounts) {
    for (const std::int16_t last : {std::int16_t{1}, std::int16_t{2}})
        for (const int chan : {kFe, kSi})
            for (const bool alternating : {true, false})
                for (const float factor : {1.0f, 2.0f})
                    for (const float time : {300.0f, 301.0f}) {
                        SCOPED_TRACE("last type " + std::to_string(last) + (chan == kFe ? " tunable" : " fixed") +
                                     (alternating ? " alternating" : "") + " factor " + std::to_string(factor) +
                                     " time " + std::to_string(time));
                        Alternate(alternating);
                        // What each start counts, by hand: a fixed spectrometer
                        // counts every sample by the factor, a tunable one only
                        // unknowns, and those per cycle when they alternate.
                        const bool fixed = chan == kSi;
                        const float standardCounts = fixed ? time * factor : time;
                        const float unknownCounts = fixed || !alternating ? time * factor : time;
                        const std::string standardRefusal =
                            standardCounts > 600 ? Beyond(chan, time, factor, 1) : "";
                        const std::string unknownRefusal = unknownCounts > 600 ? Beyond(chan, time, factor, 2) : "";

                        AddCounting(last, chan, 1, factor);
                        GetTimLoad();
                        ASSERT_TRUE(GetTimSetTimLoadElement(chan));
                        CountTimes.Text[BoxOnTime] = std::to_string(static_cast<int>(time));
                        op().boxes.clear();
                        const bool taken = Accepted([] { GetTimSetTimSaveAll(); });
                        const std::string& first = standardRefusal.empty() ? unknownRefusal : standardRefusal;
                        EXPECT_EQ(taken, first.empty());
                        if (!taken) {
                            ASSERT_EQ(op().boxes.size(), 1u);
                            EXPECT_EQ(op().boxes[0].title, "GetTimSetTimSave");
                            EXPECT_EQ(op().boxes[0].text, first);
                        }
                        if (taken) {
                            EXPECT_TRUE(Accepted([] { GetTimSave(); }));
                        }
                        op().boxes.clear();

                        for (const std::int16_t next : {std::int16_t{1}, std::int16_t{2}}) {
                            SCOPED_TRACE("next type " + std::to_string(next));
                            const std::int16_t row = AddCounting(next, chan, time, factor);
                            EXPECT_EQ(StartRefusal(), next == 1 ? standardRefusal : unknownRefusal);
                            EXPECT_EQ(Row(row).DataRows, 0);
                        }
                    }
}

// Alternating acquisition counts an unknown's times once per cycle: turning
// it off in Acquisition Options is refused while the current times times
// their factor pass the limit, and taken at the limit itself.
TEST_F(CountLimitsTest, TurningAlternatingOffIsRefusedWhenTheNextUnknownCouldNotBeCounted) {
    for (const float time : {400.0f, 300.0f}) {
        SCOPED_TRACE(time);
        Alternate(true);
        AddCounting(2, kFe, time, 2);
        GetOptLoad();
        AcquisitionOptions.Check[CheckUseAlternatingOnAndOffPeakAcquisition] = false;
        op().boxes.clear();
        const bool taken = Accepted([] { GetOptSave(); });
        EXPECT_EQ(taken, time * 2 <= 600);
        if (!taken) {
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes[0].title, "GetOptSave");
            EXPECT_EQ(op().boxes[0].text, Beyond(kFe, time, 2, 2));
            EXPECT_TRUE(RunOptions.UseAlternatingOnAndOffPeakAcquisition);
            DataRun(1);
            EXPECT_TRUE(RunOptions.UseAlternatingOnAndOffPeakAcquisition);
        } else {
            EXPECT_FALSE(RunOptions.UseAlternatingOnAndOffPeakAcquisition);
        }
        // Off all the same, the start refuses exactly what the window did.
        Alternate(false);
        op().boxes.clear();
        EXPECT_EQ(StartRefusal(), taken ? "" : Beyond(kFe, time, 2, 2));
    }
}

// The start takes the sample as it counts it: a channel whose acquisition is
// disabled, or whose background is MAN, asks nothing of its boxes.
TEST_F(CountLimitsTest, TheStartLeavesOutWhatItDoesNotCount) {
    Alternate(false);
    SampleRecord s = Sample(2, "Glass");
    s.LastOnCountTime[kFe] = 400;
    s.LastHiCountTime[kFe] = 400;
    s.LastLoCountTime[kFe] = 400;
    s.LastCountFactor[kFe] = 2;
    s.DisableAcqFlag[kFe] = 1;
    Add(s);
    EXPECT_EQ(StartRefusal(), "");
    s.DisableAcqFlag[kFe] = 0;
    s.LastOnCountTime[kFe] = 10;
    s.BackgroundType[kFe] = 1;
    Add(s);
    EXPECT_EQ(StartRefusal(), "");
    s.BackgroundType[kFe] = 0;
    Add(s);
    EXPECT_EQ(StartRefusal(),
              "Fe ka Hi-Peak count time 400 s times the Unknown count factor 2 is 800 s, more than the interface "
              "counts (at most 600 s) when an unknown is acquired");
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

// A self calibration counts each first element's on-peak time in its
// intervals: Count Times and the start refuse an interval below the
// interface's least count, naming the time, the intervals and the limit,
// and take one at the least itself. The fixed spectrometer's interval
// leaves the factor out, a tunable one's keeps it.
TEST_F(CountLimitsTest, ASelfCalibrationIntervalBelowTheLeastCountIsRefused) {
    ProgramData.MinimumCountTime = 0.1f;
    SpecialAcquisition.SelfCalibrationVolatileFlag = true;
    SpecialAcquisition.VolatileCountIntervals = 5;
    Alternate(false);
    struct Case {
        int chan;
        float time, factor;
        std::string refusal;  // empty: taken
    };
    const Case cases[] = {
        {kFe, 0.2f, 1,
         "Fe ka On-Peak count time 0.2 s times the Unknown count factor 1 counts 0.04 s in each of 5 intervals, less "
         "than the interface counts (at least 0.1 s) when an unknown is acquired"},
        {kFe, 0.25f, 2, ""},
        {kFe, 0.5f, 1, ""},
        {kSi, 0.25f, 2,
         "Si ka On-Peak count time 0.25 s counts 0.05 s in each of 5 intervals, less than the interface counts (at "
         "least 0.1 s) when an unknown is acquired"},
        {kSi, 0.5f, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chan) + " " + std::to_string(c.time) + " x" + std::to_string(c.factor));
        AddCounting(2, c.chan, 1, c.factor);
        GetTimLoad();
        ASSERT_TRUE(GetTimSetTimLoadElement(c.chan));
        CountTimes.Text[BoxOnTime] = StrPlain(c.time);
        op().boxes.clear();
        EXPECT_EQ(Accepted([] { GetTimSetTimSaveAll(); }), c.refusal.empty());
        if (!c.refusal.empty()) {
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text, c.refusal);
        }
        op().boxes.clear();
        const std::int16_t row = AddCounting(2, c.chan, c.time, c.factor);
        EXPECT_EQ(StartRefusal(), c.refusal);
        EXPECT_EQ(Row(row).DataRows, 0);
        EXPECT_EQ(SampleIndex.NumberOfSamples, row);
    }
}

// Each step of an integrated scan is one count of the on-peak time (times
// the factor for an unknown): a step past the interface's most is refused
// at the start; one within runs to its end, however many steps the scan
// takes, without the wait's guard stopping it.
TEST_F(CountLimitsTest, AnIntegratedScanIsCheckedPerStepAndWaitedForWhole) {
    Alternate(false);
    const auto integrated = [&](float factor) {
        SampleRecord s = Sample(2, "Glass");
        s.IntegratedIntensitiesUseIntegratedFlag[kFe] = true;
        s.IntegratedIntensitiesInitialStepSize[kFe] = 150;
        s.IntegratedIntensitiesMinimumStepSize[kFe] = 150;
        s.LastOnCountTime[kFe] = 400;
        s.LastCountFactor[kFe] = factor;
        const std::int16_t row = Add(s);
        CurrentParameters.CurUnknownCountFactor[kFe] = factor;
        DataCurrent(2, s);
        return row;
    };
    std::int16_t row = integrated(2);
    EXPECT_EQ(StartRefusal(),
              "Fe ka On-Peak count time 400 s times the Unknown count factor 2 is 800 s, more than the interface "
              "counts (at most 600 s) when an unknown is acquired");
    EXPECT_EQ(Row(row).DataRows, 0);

    row = integrated(1);
    op().boxes.clear();
    const std::int64_t started = Clock().Milliseconds();
    Start();
    ASSERT_TRUE(Flags.SampleInProgress);
    RunToEnd(40000);
    EXPECT_FALSE(Flags.SampleInProgress);
    for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
    op().boxes.clear();
    EXPECT_EQ(Row(row).DataRows, 1);
    EXPECT_GT(Row(row).OnCount[kFe][1], 0);
    // The scan took several steps of 400 s: longer than one count's wait.
    EXPECT_GT(Clock().Milliseconds() - started, 2 * 400 * 1000);
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

// One count of a box on a channel, as the start and the acquisition see it.
struct LimitCase {
    std::int16_t type;  // 1 standard, 2 unknown
    int chan;           // kFe tunable, kSi fixed
    bool selfCalibration;
    CountedBox box;
    bool most;  // the interface's most (else its least)
    bool past;  // one step past the limit (else at it)
};

std::string LimitCaseName(const LimitCase& c) {
    return std::string(c.type == 1 ? "standard" : "unknown") + (c.chan == kFe ? " tunable" : " fixed") +
           (c.selfCalibration ? " self calibration" : "") + " " +
           std::string(kCountedBoxCaptions[static_cast<std::size_t>(c.box)]) + (c.past ? " past " : " at ") +
           (c.most ? "most" : "least");
}

// Every start of a standard or an unknown, on a tunable or the fixed
// spectrometer, with the volatile self calibration chosen or not, refuses
// exactly the counts the acquisition could not count, at and one step past
// the interface's least and most count, naming the channel and the box;
// what it passes runs to its end and stores, for each box, the time the
// sample holds for it as the acquisition counts it.
TEST_F(CountLimitsTest, TheStartRefusesExactlyWhatTheAcquisitionCouldNotCount) {
    constexpr float kLeast = 0.1f, kMost = 30, kFactor = 2;
    constexpr int kIntervals = 5;
    ProgramData.MinimumCountTime = kLeast;
    ProgramData.MaximumCountTime = kMost;
    SpecialAcquisition.VolatileCountIntervals = kIntervals;
    Alternate(false);
    // The times of each box, different and well inside the limits.
    const float base[3] = {1.5f, 2.5f, 3.5f};

    std::vector<LimitCase> cases;
    for (const std::int16_t type : {std::int16_t{1}, std::int16_t{2}})
        for (const int chan : {kFe, kSi})
            for (const bool self : {false, true})
                for (const CountedBox box : {CountedOnPeak, CountedHiPeak, CountedLoPeak}) {
                    if (chan == kSi && box != CountedOnPeak) continue;
                    for (const bool most : {true, false})
                        for (const bool past : {false, true}) cases.push_back({type, chan, self, box, most, past});
                }

    for (const LimitCase& c : cases) {
        SCOPED_TRACE(LimitCaseName(c));
        SpecialAcquisition.SelfCalibrationVolatileFlag = c.selfCalibration;
        const bool unknown = c.type == 2;
        // By hand: what one count of box b of channel ch is per second of its
        // time, and into how many counts the acquisition splits it.
        const auto perSecond = [&](int ch, int b) -> float {
            const bool onFixed = ch == kSi;
            const bool split = unknown && c.selfCalibration && b == CountedOnPeak;
            if (onFixed) return split ? 1.0f / kIntervals : kFactor;
            if (split) return kFactor / kIntervals;
            return unknown ? kFactor : 1.0f;
        };
        const auto counts = [&](int b) { return unknown && c.selfCalibration && b == CountedOnPeak ? kIntervals : 1; };
        const float limit = c.most ? kMost : kLeast;
        const float counted = c.past ? (c.most ? kMost + 1 : kLeast - 0.01f) : limit;
        const float time = counted / perSecond(c.chan, c.box);

        SampleRecord s = Sample(c.type, unknown ? "Glass" : "Iron", unknown ? 0 : 102);
        for (const int ch : {kFe, kSi}) {
            s.LastOnCountTime[ch] = base[0];
            s.LastHiCountTime[ch] = base[1];
            s.LastLoCountTime[ch] = base[2];
            s.LastCountFactor[ch] = kFactor;
        }
        (c.box == CountedOnPeak   ? s.LastOnCountTime
         : c.box == CountedHiPeak ? s.LastHiCountTime
                                  : s.LastLoCountTime)[c.chan] = time;
        s.BackgroundType[kFe] = 0;
        const std::int16_t row = Add(s);
        for (const int ch : {kFe, kSi}) CurrentParameters.CurUnknownCountFactor[ch] = kFactor;
        DataCurrent(2, s);

        // What the interface is asked: the same product, as the acquisition forms it.
        EXPECT_FLOAT_EQ(CountOf(s, c.chan, c.box, unknown, false, StartedSplit(s, c.chan, c.box)).Counted, counted);

        if (c.past) {
            const std::string refusal = StartRefusal();
            const std::string names =
                Trim(s.Symbol[c.chan] + " " + s.Xray[c.chan]) + " " +
                std::string(kCountedBoxCaptions[static_cast<std::size_t>(c.box)]) + " ";
            EXPECT_EQ(refusal.rfind(names, 0), 0u) << refusal;
            EXPECT_NE(refusal.find(InterfaceCountsLimitText(!c.most)), std::string::npos) << refusal;
            EXPECT_EQ(Row(row).DataRows, 0);
            continue;
        }
        op().boxes.clear();
        Settle();
        Start();
        ASSERT_TRUE(Flags.SampleInProgress);
        RunToEnd(40000);
        EXPECT_FALSE(Flags.SampleInProgress);
        for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        op().boxes.clear();
        const SampleRecord stored = Row(row);
        ASSERT_EQ(stored.DataRows, 1);
        // Each box's stored time: every count of it, added up.
        for (const int ch : {kFe, kSi}) {
            const float on = ch == c.chan && c.box == CountedOnPeak ? time : base[0];
            EXPECT_NEAR(stored.OnCountTime[ch][1], on * perSecond(ch, CountedOnPeak) * counts(CountedOnPeak),
                        1e-4 * on)
                << "channel " << ch;
            if (ch == kSi) continue;
            const float hi = c.chan == kFe && c.box == CountedHiPeak ? time : base[1];
            const float lo = c.chan == kFe && c.box == CountedLoPeak ? time : base[2];
            EXPECT_NEAR(stored.HiCountTime[ch][1], hi * perSecond(ch, CountedHiPeak), 1e-4 * hi);
            EXPECT_NEAR(stored.LoCountTime[ch][1], lo * perSecond(ch, CountedLoPeak), 1e-4 * lo);
        }
    }
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

// The Quick box is disabled for an unknown: a quick time the interface
// cannot count (as an older settings file gave new channels) neither blocks
// the edit of another box nor is changed by it.
TEST_F(CountLimitsTest, ADisabledBoxTheInterfaceCannotCountBlocksNoEdit) {
    ProgramData.MinimumCountTime = 0.1f;
    ProgramData.NominalBeam = 20;
    Alternate(false);
    SampleRecord s = Sample(2, "Glass");
    s.LastQuickCountTime[kFe] = 0.05f;
    const std::int16_t row = Add(s);
    GetTimLoad();
    ASSERT_TRUE(GetTimSetTimLoadElement(kFe));
    ASSERT_FALSE(CountTimes.Enabled[BoxQuickTime]);
    CountTimes.Text[BoxOnTime] = "2";
    op().boxes.clear();
    EXPECT_TRUE(Accepted([] { GetTimSetTimSaveAll(); }));
    EXPECT_TRUE(Accepted([] { GetTimSave(); }));
    for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
    op().boxes.clear();
    const SampleRecord stored = Row(row);
    EXPECT_FLOAT_EQ(stored.LastOnCountTime[kFe], 2);
    EXPECT_FLOAT_EQ(stored.LastQuickCountTime[kFe], 0.05f);
    // The start of the unknown counts no quick time and passes.
    EXPECT_EQ(StartRefusal(), "");
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

// The next samples may be made from a pending sample, multiple or file
// setup: turning alternating acquisition off is refused while one of them
// could not then be counted, naming it, and the option is kept.
TEST_F(CountLimitsTest, TurningAlternatingOffIsRefusedForAPendingSetupNamingIt) {
    test::Restore<RunOptionSet> options{RunOptions};
    Alternate(true);
    // 400 s times 2 is counted once alternating is off.
    const std::int16_t setup = AddCounting(2, kFe, 400, 2);
    {
        SampleRecord s = Row(setup);
        std::string description = "Long";
        std::int16_t row = setup;
        DataSampleSetup(2, row, description, s);
    }
    AddCounting(2, kFe, 10, 2);
    const std::string refusal = ": " + Beyond(kFe, 400, 2, 2);
    struct Case {
        const char* what;
        std::function<void()> pend;
        std::string named;
    };
    const Case cases[] = {
        {"sample setup", [&] { RunOptions.SetupNumber = setup; }, "Sample setup " + SampleGetString(setup)},
        {"multiple setup",
         [&] {
             RunOptions.MultipleSetupCount = 1;
             RunOptions.MultipleSetupNumbers = {setup};
         },
         "Multiple setup " + SampleGetString(setup)},
        {"file setup",
         [&] {
             RunOptions.FileSetupName = Files.RunFileName;
             RunOptions.FileSetupNumber = setup;
         },
         "File setup " + Files.RunFileName + " (" + std::to_string(setup) + ")"},
    };
    const std::string run = Files.RunFileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions.SetupNumber = 0;
        RunOptions.MultipleSetupCount = 0;
        RunOptions.MultipleSetupNumbers.clear();
        RunOptions.FileSetupName.clear();
        RunOptions.FileSetupNumber = 0;
        c.pend();
        GetOptLoad();
        AcquisitionOptions.Check[CheckUseAlternatingOnAndOffPeakAcquisition] = false;
        op().boxes.clear();
        EXPECT_FALSE(Accepted([] { GetOptSave(); }));
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "GetOptSave");
        EXPECT_EQ(op().boxes[0].text, c.named + refusal);
        op().boxes.clear();
        EXPECT_TRUE(RunOptions.UseAlternatingOnAndOffPeakAcquisition);
        EXPECT_EQ(Files.RunFileName, run);
    }
    // With none pending, the last sample alone decides: taken.
    RunOptions.FileSetupName.clear();
    RunOptions.FileSetupNumber = 0;
    GetOptLoad();
    AcquisitionOptions.Check[CheckUseAlternatingOnAndOffPeakAcquisition] = false;
    EXPECT_TRUE(Accepted([] { GetOptSave(); }));
    EXPECT_FALSE(RunOptions.UseAlternatingOnAndOffPeakAcquisition);
}

}  // namespace
}  // namespace tarvelin
