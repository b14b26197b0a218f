// Every activity start checks what it will do before it makes a sample,
// moves a motor or sends anything: conditions the instrument cannot be set
// to, a count the interface cannot count and a position out of travel are
// refused, naming the sample, the channel and the value, with the run, the
// column and the motors as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/peak_center.h"
#include "acquisition/peak_selection.h"
#include "acquisition/wavescan.h"
#include "base/config_tables.h"
#include "base/program_data.h"
#include "base/sample_conditions.h"
#include "base/settings.h"
#include "database/current_parameters.h"
#include "database/special_acquisition.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

enum class Act { Sample, Volatile, Peak, PreScan, Wavescan, Quickscan };

struct StartInfo {
    Act start;
    const char* title;
    std::int16_t type;   // of the run's last sample
    // The sample the refusal names: the run's last, or the one the start
    // makes (the volatile calibration); the quickscan's, which is not kept,
    // by the last, whose conditions and times it takes.
    const char* sample;
};

constexpr StartInfo kStarts[] = {
    {Act::Sample, "AcquireStartSample", 2, "Basalt 7"},
    {Act::Volatile, "AcquireStartVolatile", 2, "Volatile glass"},
    {Act::Peak, "AcquireStartPeak", 2, "Basalt 7"},
    {Act::PreScan, "AcquireStartPeak", 2, "Basalt 7"},
    {Act::Wavescan, "AcquireStartWavescan", 3, "Basalt 7"},
    {Act::Quickscan, "AcquireStartQuickscan", 2, "Basalt 7"},
};

// What cannot be done, and what the refusal must name besides the sample;
// the starts that pass over what cannot be done start as usual.
struct Fault {
    const char* what;
    std::function<void(Act, SampleRecord&)> arrange;
    std::string named;  // the channel and value (or the quantity and value)
    std::vector<Act> passOver = {};
};

// The sample's conditions on each of its channels, Fe's (on spectrometer 1)
// then made 150 kV, its acquisition disabled when `disabled`. A line of a
// combined-conditions sample counts nothing on the fixed spectrometer: Si's
// acquisition is disabled.
void CombinedFeAt150kV(SampleRecord& s, bool disabled) {
    SampleConditionsToChannels(s);
    s.CombinedConditionsFlag = true;
    s.KiloVoltsArray[1] = 150;
    s.DisableAcqFlag[1] = disabled ? 1 : 0;
    s.DisableAcqFlag[2] = 1;
}

constexpr const char* kFeAt150kV =
    "channel 1 (Fe ka) holds kilovolts 150 kV, which the instrument cannot be set to (must be between 1 and 100)";

// The count time an activity counts on Fe ka set so that one count is
// `counted` seconds: the volatile calibration splits the on-peak time into
// its five intervals, the pre-scan counts a quarter of the peaking time.
void SetCounted(Act start, SampleRecord& s, float counted) {
    switch (start) {
        case Act::Sample: s.LastOnCountTime[1] = counted; break;
        case Act::Volatile: s.LastOnCountTime[1] = counted * 5; break;
        case Act::Peak: s.LastPeakCountTime[1] = counted; break;
        case Act::PreScan: s.LastPeakCountTime[1] = counted * 4; break;
        case Act::Wavescan: s.LastWaveCountTime[1] = counted; break;
        case Act::Quickscan: s.LastQuickCountTime[1] = counted; break;
    }
}

class StartChecks : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        SpecialAcquisition.QuickWavescanFlag = true;
        SpecialAcquisition.QuickWavescanSampleName = "Quick";
        SpecialAcquisition.QuickscanSpeed = 40;
        SpecialAcquisition.VolatileCountIntervals = 5;
        SpecialAcquisition.VolatileSampleName = "Volatile glass";
        SpecialAcquisition.VolatileXIncrement = 10;
        SpecialAcquisition.VolatileYIncrement = 5;
        ProgramData.MinimumCountTime = 0.1f;
        ProgramData.MaximumCountTime = 600;
    }
    // The run's last sample for `start`: Fe ka on spectrometer 1 and Si ka
    // on the fixed one, peak scan and wavescan ranges within travel, Fe
    // selected for peaking; `fault` spoils it.
    void Arrange(const StartInfo& info, const Fault& fault) {
        SpecialAcquisition.AssignedCalibrationVolatileFlag = info.start == Act::Volatile;
        RunOptions.PeakCenterPreScanFlag = info.start == Act::PreScan;
        PeakSelections = {};
        PeakSelections.PeakSelectFlags[1] = true;
        SampleRecord s = Sample(info.type, "Basalt 7");
        for (int c = 1; c <= 2; ++c) {
            s.LastPeakCountTime[c] = 1;
            s.LastWaveCountTime[c] = 1;
            s.LastQuickCountTime[c] = 1;
        }
        fault.arrange(info.start, s);
        // A quickscan takes its elements and their conditions from the run's
        // last wavescan sample, not from an earlier row's.
        if (info.start == Act::Quickscan) {
            SampleRecord wavescan = s;
            wavescan.Types = 3;
            Add(wavescan);
        }
        records.WorkingSample = Row(Add(s));
        // Count Times keeps the quickscan time in the run's current
        // parameters too, whence a new quickscan sample takes it.
        for (int c = 1; c <= 2; ++c) CurrentParameters.CurQuickCountTime[c] = s.LastQuickCountTime[c];
        // The run's current parameters, as the starts read them.
        DataCurrent(2, s);
    }

    void Run(Act start) {
        AcquireRecords& r = records;
        switch (start) {
            case Act::Sample: Start(); break;
            case Act::Volatile:
                AcquireStartVolatile(r.Context.Analysis, r.WorkingSample, r.StandardSample);
                break;
            case Act::Peak:
            case Act::PreScan: AcquireStartPeak(r.Context.Analysis, r.WorkingSample, r.StandardSample); break;
            case Act::Wavescan: AcquireStartWavescan(r.Context.Analysis, r.WorkingSample, r.StandardSample); break;
            case Act::Quickscan:
                AcquireStartQuickscan(r.Context.Analysis, r.WorkingSample, r.StandardSample);
                break;
        }
    }

    static AcquireStopMode StopMode(Act start) {
        switch (start) {
            case Act::Sample: return AcquireStopMode::Sample;
            case Act::Volatile: return AcquireStopMode::Volatile;
            case Act::Peak:
            case Act::PreScan: return AcquireStopMode::Peak;
            case Act::Wavescan: return AcquireStopMode::Wavescan;
            case Act::Quickscan: return AcquireStopMode::Quickscan;
        }
        return AcquireStopMode::All;
    }

    bool Running() const {
        return Flags.SampleInProgress || Flags.VolatileInProgress || Flags.PeakInProgress ||
               Flags.WavescanInProgress || Flags.QuickscanInProgress;
    }

    // Runs `start`, which starts as usual, showing nothing, and stops it.
    void ExpectStarts(Act start) {
        op().boxes.clear();
        EXPECT_NO_THROW(Run(start));
        for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        EXPECT_TRUE(Running());
        AcquireStop(StopMode(start));
        Settle();
        op().boxes.clear();
    }

    // Runs `start`, which refuses before it makes a sample, moves or sends
    // anything: the run's samples and lines, the column's conditions, the
    // beam and the motors as before. The one box it showed.
    std::optional<test::ShownBox> ExpectRefusedBeforeAnything(Act start) {
        const std::int16_t samples = SampleIndex.NumberOfSamples;
        const long lines = Rows("Line");
        const float beam = Instrument.LastSentBeamCurrent;
        const bool beamOn = Instrument.BeamOn;
        const float fe = Instrument.MotorPositions[1], x = Instrument.MotorPositions[3];
        test::RecordingDriver& recorder = Recorder();
        op().boxes.clear();
        EXPECT_THROW(Run(start), Abort);
        RestoreDriver();
        EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front().what;
        EXPECT_FALSE(Running());
        EXPECT_EQ(SampleIndex.NumberOfSamples, samples);
        EXPECT_EQ(Rows("Line"), lines);
        EXPECT_EQ(Instrument.LastSentBeamCurrent, beam);
        EXPECT_EQ(Instrument.BeamOn, beamOn);
        EXPECT_EQ(Instrument.MotorPositions[1], fe);
        EXPECT_EQ(Instrument.MotorPositions[3], x);
        std::optional<test::ShownBox> box;
        if (op().boxes.size() == 1) box = op().boxes[0];
        else ADD_FAILURE() << op().boxes.size() << " boxes shown";
        op().boxes.clear();
        return box;
    }
};

const Fault kFaults[] = {
    {"150 kV", [](Act, SampleRecord& s) { s.KiloVolts = 150; }, "150"},
    {"a beam of 0.05 nA", [](Act, SampleRecord& s) { s.BeamCurrents = 0.05f; }, "0.05"},
    {"a beam 600 um wide", [](Act, SampleRecord& s) { s.BeamSizes = 600; }, "600"},
    {"a count of 0.05 s", [](Act a, SampleRecord& s) { SetCounted(a, s, 0.05f); }, "Fe ka"},
    {"a count of 625 s", [](Act a, SampleRecord& s) { SetCounted(a, s, 625); }, "Fe ka"},
    {"Fe's peak out of travel",
     [](Act, SampleRecord& s) {
         s.OnPeak[1] = 95000;
     },
     "95000"},
    {"a combined sample's Fe at 150 kV", [](Act, SampleRecord& s) { CombinedFeAt150kV(s, false); }, kFeAt150kV},
    // The peak search, the assigned calibration and the quickscan count a
    // disabled channel too; sample acquisition and the wavescan pass it by.
    {"a combined sample's disabled Fe at 150 kV", [](Act, SampleRecord& s) { CombinedFeAt150kV(s, true); },
     kFeAt150kV, {Act::Sample, Act::Wavescan}},
};

// Each start refused before it makes a sample, moves or sends anything:
// the run's samples, the column's conditions and the motors as before, and
// one box titled by the start naming the sample and the bad item.
TEST_F(StartChecks, EachStartRefusesWhatItCannotDoBeforeItMakesMovesOrSends) {
    for (const StartInfo& info : kStarts)
        for (const Fault& fault : kFaults) {
            // The quickscan sweeps the whole travel: no peak position of its own.
            if (info.start == Act::Quickscan && std::string(fault.what) == "Fe's peak out of travel") continue;
            SCOPED_TRACE(std::string(info.title) + (info.start == Act::PreScan ? " (pre-scan)" : "") + ", " +
                         fault.what);
            Arrange(info, fault);
            if (std::find(fault.passOver.begin(), fault.passOver.end(), info.start) != fault.passOver.end()) {
                ExpectStarts(info.start);
                continue;
            }
            const std::optional<test::ShownBox> refusal = ExpectRefusedBeforeAnything(info.start);
            if (!refusal) continue;
            const test::ShownBox& box = *refusal;
            const bool travel = std::string(fault.what) == "Fe's peak out of travel";
            EXPECT_EQ(box.title, travel ? "CurrentCheckRealTime" : info.title);
            EXPECT_NE(box.text.find(info.sample), std::string::npos) << box.text;
            EXPECT_NE(box.text.find(fault.named), std::string::npos) << box.text;
            if (travel) {
                EXPECT_NE(box.text.find("Fe ka"), std::string::npos) << box.text;
                EXPECT_NE(box.text.find("(must be between 20000 and 90000)"), std::string::npos) << box.text;
            }
            if (fault.named == "Fe ka") {
                const bool below = std::string(fault.what) == "a count of 0.05 s";
                EXPECT_NE(box.text.find(below ? "(at least 0.1 s)" : "(at most 600 s)"), std::string::npos)
                    << box.text;
            }
        }
}

// A line of a combined-conditions sample would count its element on the
// fixed spectrometer (Si) under whichever conditions the column holds for a
// tunable one: the sample's start refuses it before it moves or sends
// anything, in the words the fixed counter refuses it with. Si disabled, or
// the sample not combined, the line starts; the other starts count nothing
// on the fixed spectrometer and start the combined sample.
TEST_F(StartChecks, ACombinedSampleCountingOnAFixedSpectrometerIsRefusedAtTheStart) {
    struct Case {
        const char* what;
        bool combined, siDisabled;
    };
    const Case cases[] = {
        {"combined, Si counted", true, false},
        {"combined, Si disabled", true, true},
        {"not combined, Si counted", false, false},
    };
    for (const StartInfo& info : kStarts)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(info.title) + (info.start == Act::PreScan ? " (pre-scan)" : "") + ", " + c.what);
            const Fault arranged{"", [&c](Act, SampleRecord& s) {
                                     SampleConditionsToChannels(s);
                                     s.CombinedConditionsFlag = c.combined;
                                     s.DisableAcqFlag[2] = c.siDisabled ? 1 : 0;
                                 },
                                 ""};
            Arrange(info, arranged);
            const bool refused = info.start == Act::Sample && c.combined && !c.siDisabled;
            if (!refused) {
                ExpectStarts(info.start);
                continue;
            }
            const std::optional<test::ShownBox> refusal = ExpectRefusedBeforeAnything(info.start);
            if (!refusal) continue;
            EXPECT_EQ(refusal->title, "AcquireStartSample");
            EXPECT_EQ(refusal->text, "Combined condition samples cannot include fixed spectrometer elements");
        }
}

// A wavescan and a peak scan step across the channel's scan range: an end
// of it outside the spectrometer's travel is refused at the start, naming
// the sample, the channel, the end and the travel.
TEST_F(StartChecks, AScanRangeOutOfTravelIsRefused) {
    const Fault none{"", [](Act, SampleRecord&) {}, ""};
    for (const StartInfo& info : {kStarts[3], kStarts[4]}) {
        const bool wave = info.start == Act::Wavescan;
        SCOPED_TRACE(wave ? "wavescan" : "pre-scan");
        Arrange(info, none);
        SampleRecord s = Row(SampleIndex.NumberOfSamples);
        DataCurrent(1, s);
        (wave ? CurrentParameters.CurWaveScanLoPeak : CurrentParameters.CurPeakScanLoPeak)[1] = 15000;
        DataCurrent(2, s);
        const std::int16_t samples = SampleIndex.NumberOfSamples;
        test::RecordingDriver& recorder = Recorder();
        op().boxes.clear();
        EXPECT_THROW(Run(info.start), Abort);
        RestoreDriver();
        EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front().what;
        EXPECT_EQ(SampleIndex.NumberOfSamples, samples);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, info.title);
        EXPECT_NE(op().boxes[0].text.find("Basalt 7"), std::string::npos) << op().boxes[0].text;
        EXPECT_NE(op().boxes[0].text.find(std::string("Fe ka ") + (wave ? "wavescan" : "peak scan") +
                                          " low end 15000 is outside the travel of spectrometer 1 (must be "
                                          "between 20000 and 90000)"),
                  std::string::npos)
            << op().boxes[0].text;
        op().boxes.clear();
    }
}

// The volatile calibration steps the stage once a channel: a last spot
// outside the stage's travel is refused at the start, naming the axis, the
// spot, the sample and the travel, with nothing made or moved.
TEST_F(StartChecks, AVolatileCalibrationWhoseLastSpotLeavesTheStageIsRefused) {
    const Fault none{"", [](Act, SampleRecord&) {}, ""};
    const std::int16_t x = Settings.XMotor;
    Tables.MotLoLimit[x] = -100;
    Instrument.MotorPositions[x] = 0;
    for (const float high : {15.0f, 20.0f}) {
        SCOPED_TRACE(high);
        Tables.MotHiLimit[x] = high;
        Arrange(kStarts[1], none);
        const std::int16_t samples = SampleIndex.NumberOfSamples;
        test::RecordingDriver& recorder = Recorder();
        op().boxes.clear();
        if (high < 20) {
            EXPECT_THROW(Run(Act::Volatile), Abort);
            RestoreDriver();
            EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front().what;
            EXPECT_EQ(SampleIndex.NumberOfSamples, samples);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "AcquireStartVolatile");
            EXPECT_EQ(op().boxes[0].text.find("Cannot move " + Tables.MotorLabels[x]), 0u) << op().boxes[0].text;
            EXPECT_NE(op().boxes[0].text.find(") to 20 for the last volatile spot of sample "), std::string::npos)
                << op().boxes[0].text;
            EXPECT_NE(op().boxes[0].text.find("Volatile glass"), std::string::npos) << op().boxes[0].text;
            EXPECT_NE(op().boxes[0].text.find("(must be between -100 and 15)"), std::string::npos)
                << op().boxes[0].text;
        } else {
            EXPECT_NO_THROW(Run(Act::Volatile));
            RestoreDriver();
            EXPECT_TRUE(Flags.VolatileInProgress);
            EXPECT_EQ(SampleIndex.NumberOfSamples, samples + 1);
            AcquireStop(AcquireStopMode::Volatile);
        }
        op().boxes.clear();
    }
}

// A start that makes its sample and then fails at the instrument before
// its first line (the volatile calibration's first count, the quickscan's
// sweep) leaves no empty sample: the run's samples and the acquisition
// window's sample are as before the start.
TEST_F(StartChecks, AStartWhoseInstrumentFailsBeforeTheFirstLineLeavesNoSampleBehind) {
    const Fault none{"", [](Act, SampleRecord&) {}, ""};
    const std::pair<StartInfo, const char*> cases[] = {{kStarts[1], "StartCounts"}, {kStarts[5], "ChangeSpeed"}};
    for (const auto& [info, failing] : cases) {
        SCOPED_TRACE(info.title);
        Arrange(info, none);
        const auto stored = StoredSamples();
        const std::int16_t samples = SampleIndex.NumberOfSamples, unknowns = SampleIndex.NumberOfUnknowns,
                           wavescans = SampleIndex.NumberOfWavescans;
        test::RecordingDriver& recorder = Recorder();
        recorder.faultCall = failing;
        recorder.faultText = "The instrument does not answer";
        op().boxes.clear();
        ASSERT_NO_THROW(Run(info.start));
        EXPECT_EQ(SampleIndex.NumberOfSamples, samples + 1) << "the start made its sample";
        for (int i = 0; Running() && i < 2000; ++i) Tick();
        EXPECT_FALSE(Running());
        bool tried = false;
        for (const test::RecordingDriver::Call& c : recorder.calls) tried = tried || c.what.starts_with(failing);
        RestoreDriver();
        EXPECT_TRUE(tried);
        bool shown = false;
        for (const test::ShownBox& b : op().boxes)
            shown = shown || b.text.find("The instrument does not answer") != std::string::npos;
        EXPECT_TRUE(shown) << "the failure was shown";
        op().boxes.clear();
        EXPECT_EQ(SampleIndex.NumberOfSamples, samples);
        EXPECT_EQ(SampleIndex.NumberOfUnknowns, unknowns);
        EXPECT_EQ(SampleIndex.NumberOfWavescans, wavescans);
        EXPECT_EQ(StoredSamples(), stored);
        EXPECT_EQ(records.WorkingSample.Names, "Basalt 7") << "the window shows the run's last sample again";
        Settle();
        op().boxes.clear();
    }
}

// The same starts with every count at the interface's limits start and
// are stopped at once: the limits themselves are counted.
TEST_F(StartChecks, CountsAtTheLimitsStart) {
    const Fault atLeast{"a count of 0.1 s", [](Act a, SampleRecord& s) { SetCounted(a, s, 0.1f); }, ""};
    const Fault atMost{"a count of 600 s", [](Act a, SampleRecord& s) { SetCounted(a, s, 600); }, ""};
    for (const StartInfo& info : kStarts)
        for (const Fault* fault : {&atLeast, &atMost}) {
            if (info.start == Act::Quickscan) continue;
            // A peak scan point of 600 s is a peaking count of 2400 s, which
            // the centre after it could not count.
            if (info.start == Act::PreScan && fault == &atMost) continue;
            SCOPED_TRACE(std::string(info.title) + (info.start == Act::PreScan ? " (pre-scan)" : "") + ", " +
                         fault->what);
            Arrange(info, *fault);
            op().boxes.clear();
            EXPECT_NO_THROW(Run(info.start));
            for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
            op().boxes.clear();
            EXPECT_TRUE(Running());
            AcquireStop(StopMode(info.start));
            EXPECT_FALSE(Running());
            Settle();
            op().boxes.clear();
        }
}

}  // namespace
}  // namespace tarvelin
