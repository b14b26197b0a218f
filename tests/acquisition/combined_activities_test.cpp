// Every activity that shares the column on a combined-conditions sample, on
// the simulated instrument: Fe (channel 1, its conditions ranked first) and
// Cr on spectrometer 1, Mn and Ni on spectrometer 2; Fe and Ni at 15 kV and
// 100 nA, Mn and Cr at 20 kV and 10 nA. Whichever channels the activity
// counts, in whatever order the sample was stored, and with a peak given up,
// the activity ends within a bounded number of ticks with every counted
// element centred or scanned; a wait that cannot end is reported only where
// two spectrometers truly wait for each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acquisition/peak_center.h"
#include "acquisition/peak_select.h"
#include "acquisition/peak_selection.h"
#include "acquisition/wavescan.h"
#include "base/sample_conditions.h"
#include "base/window_registry.h"
#include "database/current_parameters.h"
#include "database/sample_rows.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

enum class Activity {
    Sample,
    Volatile,
    Peak,
    PeakPreScan,
    Wavescan,
    Quickscan,
    AutomatedPeak,
    AutomatedPeakPreScan,
};

const char* Name(Activity a) {
    switch (a) {
        case Activity::Sample: return "sample acquisition";
        case Activity::Volatile: return "volatile calibration";
        case Activity::Peak: return "peak center";
        case Activity::PeakPreScan: return "peak center with pre-scan";
        case Activity::Wavescan: return "wavescan";
        case Activity::Quickscan: return "quickscan";
        case Activity::AutomatedPeak: return "automated peak center on assigned standards";
        case Activity::AutomatedPeakPreScan: return "automated peak center with pre-scan on assigned standards";
    }
    return "";
}

bool Peaking(Activity a) {
    return a == Activity::Peak || a == Activity::PeakPreScan || a == Activity::AutomatedPeak ||
           a == Activity::AutomatedPeakPreScan;
}

bool PreScanning(Activity a) { return a == Activity::PeakPreScan || a == Activity::AutomatedPeakPreScan; }

// The acquisition orders of channels 1 to 4 (Fe, Mn, Cr, Ni).
struct Orders {
    const char* what;
    std::int16_t order[4];
};
const Orders kOrders[] = {
    {"the conditions in the shared order", {1, 2, 2, 1}},
    {"opposite orders on the two spectrometers", {1, 1, 2, 2}},
    {"a stored order reversed on spectrometer 1", {2, 2, 1, 1}},
};

// The channels the activity counts.
struct Selection {
    const char* what;
    bool counted[4];
};
const Selection kSelections[] = {
    {"all", {true, true, true, true}},
    {"Fe alone", {true, false, false, false}},
    {"Mn alone", {false, true, false, false}},
    {"Cr alone", {false, false, true, false}},
    {"Ni alone", {false, false, false, true}},
    {"the first-ranked Fe left out", {false, true, true, true}},
};

constexpr int kTickLimit = 4000;

class CombinedActivities : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        PeakCenter = {};
        IntervalWork = {};
        PeakSelections = {};
        WavescanGraphs = {};
        RunOptions.PeakCenterMethodFlag = 0;
        RunOptions.PeakCenterPreScanFlag = false;
        Settings.BeamCurrentPresent = true;
        Settings.BeamCurrentChangeDelay = 0;
        Spectrometers.CurrentCrystals[2] = "LIF";
        for (int k = 2; k <= 3; ++k) {
            // A search of one point after the on- and off-peak counts, and
            // short scans: the table is about ending, not about the peaks.
            Tables.ScalerPeakingStartSizes[k] = 1;
            Tables.ScalerPeakingStopSizes[k] = 2;
            Tables.ScalerPeakScanPoints[k] = 4;
            Tables.ScalerWaveScanPoints[k] = 4;
        }
        // The operator takes every start position offered.
        RegisterWindow("FormSELECT", [] {
            PeakUpdatePosition(kSelectScrollStart);
            PeakSelectAccept();
            Flags.CancelFlag = false;
        });
    }
    void TearDown() override {
        RegisterWindow("FormSELECT", {});
        SetPeakSelectPeakProcedure({});
        PeakCenter = {};
        PeakSelections = {};
        WavescanGraphs = {};
        AutomationSetups = {};
        SampleAcquisitionTest::TearDown();
    }

    // A combined sample of `type` named `name`, at 15 kV and 100 nA before
    // its channels are given their own conditions.
    static SampleRecord Combined(std::int16_t type, const char* name) {
        SampleRecord s;
        InitSample(s);
        s.Types = type;
        s.Names = name;
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 100;
        s.BeamSizes = 1;
        return s;
    }

    // Stores `s` with the run's scan ranges and count times for each of its
    // channels and, given `orders`, its current orders (the stored ones,
    // which the peak center takes).
    std::int16_t StoreCombined(SampleRecord& s, const std::int16_t* orders) {
        const std::int16_t row = Add(s);
        SampleRecord loaded = Row(row);
        DataCurrent(1, loaded);
        for (int c = 1; c <= s.AnalyzedChannelCount; ++c) {
            if (orders) CurrentParameters.CurOrderNumber[c] = orders[c - 1];
            CurrentParameters.CurWaveScanLoPeak[c] = CurrentParameters.CurPeakScanLoPeak[c] = 47800;
            CurrentParameters.CurWaveScanHiPeak[c] = CurrentParameters.CurPeakScanHiPeak[c] = 48200;
            CurrentParameters.CurWaveCountTime[c] = 0.2f;
            CurrentParameters.CurPeakCountTime[c] = 0.4f;
            CurrentParameters.CurQuickCountTime[c] = 0.2f;
        }
        DataCurrent(2, loaded);
        return row;
    }

    // The combined sample of `type` in `orders`, its channels outside
    // `disabled` acquired.
    std::int16_t AddCombined(std::int16_t type, const Orders& orders, const bool* disabled = nullptr) {
        SampleRecord s = Combined(type, "Combined");
        const char* symbols[] = {"Fe", "Mn", "Cr", "Ni"};
        const std::int16_t spectrometers[] = {1, 2, 1, 2};
        const std::int16_t standards[] = {102, 105, 103, 104};
        for (int i = 0; i < 4; ++i) {
            const int c = AddChannel(s, symbols[i], spectrometers[i], orders.order[i], "LIF");
            s.StdAssign[c] = standards[i];
            if (disabled && disabled[i]) s.DisableAcqFlag[c] = 1;
        }
        SampleConditionsToChannels(s);
        s.CombinedConditionsFlag = true;
        for (int c : {2, 3}) {
            s.KiloVoltsArray[c] = 20;
            s.BeamCurrentArray[c] = 10;
        }
        return StoreCombined(s, orders.order);
    }

    // Fe on spectrometer 1 at 15 kV and 100 nA (ranked first) and Mn on
    // spectrometer 2 at 20 kV and 10 nA, each the first of its spectrometer;
    // Fe's acquisition disabled when `disabledFe`.
    std::int16_t AddPair(std::int16_t type, bool disabledFe) {
        SampleRecord s = Combined(type, "Pair");
        AddChannel(s, "Fe", 1, 1, "LIF");
        AddChannel(s, "Mn", 2, 1, "LIF");
        s.DisableAcqFlag[1] = disabledFe ? 1 : 0;
        SampleConditionsToChannels(s);
        s.CombinedConditionsFlag = true;
        s.KiloVoltsArray[2] = 20;
        s.BeamCurrentArray[2] = 10;
        return StoreCombined(s, nullptr);
    }

    // A strong peak on every channel, and one too weak to centre on
    // `weak` (0 none).
    static void Peaks(int weak) {
        for (int c = 1; c <= 4; ++c) {
            DemoIntensities.DemoPeakIntensities[c] = c == weak ? 10.0f : 20000.0f;
            DemoIntensities.DemoBackgroundIntensities[c] = c == weak ? 20.0f : 200.0f;
            DemoIntensities.DemoPeakShifts[c] = 0;
        }
    }

    bool Running() const {
        return Flags.SampleInProgress || Flags.VolatileInProgress || Flags.PeakInProgress ||
               Flags.WavescanInProgress || Flags.QuickscanInProgress;
    }

    // Starts `activity` on the run's last sample; `weak` is the channel whose
    // peak is too weak to centre on (0 none).
    void StartActivity(Activity activity, int weak) {
        AcquireRecords& r = records;
        switch (activity) {
            case Activity::Sample: Start(); break;
            case Activity::Volatile:
                SpecialAcquisition.AssignedCalibrationVolatileFlag = true;
                SpecialAcquisition.VolatileCountIntervals = 2;
                SpecialAcquisition.VolatileSampleName = "Volatile";
                r.WorkingSample = Row(SampleIndex.NumberOfSamples);
                AcquireStartVolatile(r.Context.Analysis, r.WorkingSample, r.StandardSample);
                break;
            case Activity::Peak:
            case Activity::PeakPreScan:
            case Activity::AutomatedPeak:
            case Activity::AutomatedPeakPreScan:
                AcquireStartPeak(r.Context.Analysis, r.WorkingSample, r.StandardSample);
                Peaks(weak);
                break;
            case Activity::Wavescan: AcquireStartWavescan(r.Context.Analysis, r.WorkingSample, r.StandardSample); break;
            case Activity::Quickscan:
                // The quickscan makes its own sample of the last one's
                // elements at its conditions.
                AcquireStartQuickscan(r.Context.Analysis, r.WorkingSample, r.StandardSample);
                ASSERT_GE(r.WorkingSample.AnalyzedChannelCount, 2);
                break;
        }
    }

    int RunActivity() {
        int ticks = 0;
        while (Running() && ticks < kTickLimit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }

    // Starts `activity` on a fresh sample, runs it to its end and checks
    // what it counted; `weak` is the channel whose peak is given up (0 none).
    void RunCase(Activity activity, const Orders& orders, const Selection& selection, int weak) {
        bool disabled[4] = {};
        const bool byDisable = activity == Activity::Sample || activity == Activity::Wavescan;
        for (int i = 0; i < 4; ++i) disabled[i] = byDisable && !selection.counted[i];
        const std::int16_t type = activity == Activity::Wavescan || activity == Activity::Quickscan ? 3 : 2;
        const std::int16_t row = AddCombined(type, orders, disabled);
        op().boxes.clear();
        PeakSelections = {};
        // The flags of centring stay from one automated position to the next.
        PeakCenter = {};
        Flags.AutomateInProgress = false;
        Settings.PeakOnAssignedStandardsFlag = false;
        RunOptions.PeakCenterPreScanFlag = PreScanning(activity);
        for (int c = 1; c <= 4; ++c) PeakSelections.PeakSelectFlags[c] = selection.counted[c - 1];
        if (activity == Activity::AutomatedPeak) {
            // Every channel selected; the standard being peaked picks them
            // (one element alone), or all are peaked but Fe, deselected.
            Flags.AutomateInProgress = true;
            Settings.PeakOnAssignedStandardsFlag = true;
            int alone = 0;
            for (int c = 1; c <= 4; ++c) PeakSelections.PeakSelectFlags[c] = true;
            int counted = 0;
            for (int c = 1; c <= 4; ++c)
                if (selection.counted[c - 1]) {
                    ++counted;
                    alone = c;
                }
            if (counted == 1) PeakSelections.AutomatePeakStandardNumber = Row(row).StdAssign[alone];
            if (!selection.counted[0] && counted > 1) PeakSelections.PeakSelectFlags[1] = false;
        }

        ASSERT_NO_FATAL_FAILURE(StartActivity(activity, weak));
        if (activity == Activity::Quickscan) {
            ASSERT_TRUE(records.WorkingSample.CombinedConditionsFlag);
        }
        ASSERT_TRUE(Running());
        const int ticks = RunActivity();
        EXPECT_LT(ticks, kTickLimit);
        EXPECT_FALSE(Running());
        for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        op().boxes.clear();
        Flags.AutomateInProgress = false;

        for (int c = 1; c <= std::min<int>(records.WorkingSample.AnalyzedChannelCount, 4); ++c) {
            const bool counted = activity == Activity::Quickscan || selection.counted[c - 1];
            const std::string element = records.WorkingSample.Symbol[c];
            switch (activity) {
                case Activity::Sample:
                    EXPECT_EQ(Row(row).OnCount[c][1] > 0, counted) << element;
                    break;
                case Activity::Volatile:
                    EXPECT_EQ(Row(SampleIndex.NumberOfSamples).OnCount[c][1] > 0, counted) << element;
                    break;
                case Activity::Peak:
                case Activity::PeakPreScan:
                case Activity::AutomatedPeak:
                case Activity::AutomatedPeakPreScan:
                    EXPECT_EQ(PeakCenter.PeakCenteredFlags[c], counted && c != weak) << element;
                    EXPECT_EQ(PeakCenter.PeakIntensities[c][1] > 0, counted) << element << " counted";
                    if (PreScanning(activity)) {
                        EXPECT_EQ(WavescanEngine.PreScan[c].size(), counted ? 4u : 0u) << element;
                    }
                    break;
                case Activity::Wavescan:
                case Activity::Quickscan:
                    EXPECT_EQ(WavescanEngine.ScanPoint[c] > 1, counted) << element;
                    break;
            }
        }
        Settle();
    }

    // Runs the activity started to its end, which must come within the
    // tick bound as one box titled `title`: the wait reported naming the
    // sample of `row` as the run lists it then, every text of `parts` and
    // `stopped`, with the beam blanked.
    void ExpectWaitReported(const std::string& title, std::int16_t row, std::initializer_list<std::string> parts,
                            const std::string& stopped) {
        const std::string atStart = SampleGetString(row);
        op().boxes.clear();
        const int ticks = RunActivity();
        // A sample the start made that no line reached is gone again: the box
        // named it as the run listed it.
        const std::string sample = row <= SampleIndex.NumberOfSamples ? SampleGetString(row) : atStart;
        EXPECT_LT(ticks, kTickLimit);
        EXPECT_FALSE(Running());
        EXPECT_FALSE(Instrument.BeamOn);
        ASSERT_EQ(op().boxes.size(), 1u);
        const test::ShownBox box = op().boxes[0];
        op().boxes.clear();
        EXPECT_EQ(box.title, title);
        EXPECT_NE(box.text.find("The spectrometers of sample " + sample + " wait for column conditions"),
                  std::string::npos)
            << box.text;
        for (const std::string& part : parts) EXPECT_NE(box.text.find(part), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(stopped), std::string::npos) << box.text;
    }

    void RunTable(Activity activity) {
        for (const Orders& orders : kOrders)
            for (const Selection& selection : kSelections) {
                if (activity == Activity::Quickscan && &selection != &kSelections[0]) continue;
                // One peak given up: the first channel counted.
                int first = 0;
                for (int c = 4; c >= 1; --c)
                    if (selection.counted[c - 1]) first = c;
                for (int weak : {0, first}) {
                    if (weak && !Peaking(activity)) continue;
                    SCOPED_TRACE(std::string(Name(activity)) + ", " + orders.what + ", " + selection.what +
                                 (weak ? ", channel " + std::to_string(weak) + "'s peak too weak" : ""));
                    RunCase(activity, orders, selection, weak);
                    if (HasFailure()) return;
                }
            }
    }
};

TEST_F(CombinedActivities, SampleAcquisitionEndsInEveryOrderAndSelection) { RunTable(Activity::Sample); }
TEST_F(CombinedActivities, PeakCenterEndsInEveryOrderAndSelectionWithAPeakGivenUp) { RunTable(Activity::Peak); }
TEST_F(CombinedActivities, PeakCenterWithPreScanEndsInEveryOrderAndSelectionWithAPeakGivenUp) {
    RunTable(Activity::PeakPreScan);
}
TEST_F(CombinedActivities, AutomatedPeakCenterOnAssignedStandardsEndsInEveryOrderAndSelection) {
    RunTable(Activity::AutomatedPeak);
}
TEST_F(CombinedActivities, WavescanEndsInEveryOrderAndSelection) { RunTable(Activity::Wavescan); }
TEST_F(CombinedActivities, QuickscanEndsInEveryOrder) {
    test::PrepareQuickscans();
    RunTable(Activity::Quickscan);
}

// What an activity may pass over on Fe (channel 1 on spectrometer 1, its
// conditions ranked first): a channel whose acquisition is disabled, one not
// selected for peaking, one assigned to another standard than the one the
// automation peaks, and a peak too weak to centre on.
enum class PassedOver { Disabled, Unselected, OtherStandard, GivenUp };

const char* Name(PassedOver p) {
    switch (p) {
        case PassedOver::Disabled: return "Fe disabled";
        case PassedOver::Unselected: return "Fe not selected";
        case PassedOver::OtherStandard: return "Fe another standard's";
        case PassedOver::GivenUp: return "Fe's peak given up";
    }
    return "";
}

// The sample's conditions: one set on an ordinary sample, one set on a
// combined-conditions sample, or Mn and Cr at 20 kV and 10 nA while Fe and
// Ni stay at 15 kV and 100 nA.
enum class Conditions { Sample, CombinedOne, CombinedTwo };

const char* Name(Conditions c) {
    switch (c) {
        case Conditions::Sample: return "one set of conditions";
        case Conditions::CombinedOne: return "combined, one set";
        case Conditions::CombinedTwo: return "combined, two sets";
    }
    return "";
}

// What the activity does with Fe: counts it at all (an on-peak count, a
// scan, or the intervals of the calibration), centres it, and for a peak
// center with pre-scan scans it first. Every other channel is counted.
struct PassOverCase {
    Activity activity;
    PassedOver what;
    bool counted;
    bool centred;
    bool preScanned;
};
const PassOverCase kPassOverCases[] = {
    {Activity::Sample, PassedOver::Disabled, false, false, false},
    // An assigned calibration and a quickscan count a disabled channel too.
    {Activity::Volatile, PassedOver::Disabled, true, false, false},
    {Activity::Wavescan, PassedOver::Disabled, false, false, false},
    {Activity::Quickscan, PassedOver::Disabled, true, false, false},
    // The search centres a disabled channel; its pre-scan passes it over.
    {Activity::Peak, PassedOver::Disabled, true, true, false},
    {Activity::Peak, PassedOver::Unselected, false, false, false},
    {Activity::Peak, PassedOver::GivenUp, true, false, false},
    {Activity::PeakPreScan, PassedOver::Disabled, true, true, false},
    {Activity::PeakPreScan, PassedOver::Unselected, false, false, false},
    {Activity::PeakPreScan, PassedOver::GivenUp, true, false, true},
    {Activity::AutomatedPeak, PassedOver::OtherStandard, false, false, false},
    {Activity::AutomatedPeak, PassedOver::Disabled, true, true, false},
    {Activity::AutomatedPeak, PassedOver::GivenUp, true, false, false},
    {Activity::AutomatedPeakPreScan, PassedOver::OtherStandard, false, false, false},
    {Activity::AutomatedPeakPreScan, PassedOver::Disabled, true, true, false},
    {Activity::AutomatedPeakPreScan, PassedOver::GivenUp, true, false, true},
};

// Each activity with each thing it passes over, on one or two sets of
// conditions, ends within the tick bound without a box, with every channel
// it counts counted and the one it passes over left alone.
TEST_F(CombinedActivities, EveryActivityEndsWhateverItPassesOver) {
    test::PrepareQuickscans();
    for (const PassOverCase& k : kPassOverCases)
        for (const Conditions conditions : {Conditions::Sample, Conditions::CombinedOne, Conditions::CombinedTwo}) {
            SCOPED_TRACE(std::string(Name(k.activity)) + ", " + Name(k.what) + ", " + Name(conditions));
            const bool automated =
                k.activity == Activity::AutomatedPeak || k.activity == Activity::AutomatedPeakPreScan;
            const std::int16_t type = k.activity == Activity::Wavescan || k.activity == Activity::Quickscan ? 3 : 2;
            bool disabled[4] = {k.what == PassedOver::Disabled, false, false, false};
            const std::int16_t row = AddCombined(type, kOrders[1], disabled);
            {
                SampleRecord s = Row(row);
                if (conditions != Conditions::CombinedTwo)
                    for (int c : {2, 3}) {
                        s.KiloVoltsArray[c] = s.KiloVolts;
                        s.BeamCurrentArray[c] = s.BeamCurrents;
                    }
                s.CombinedConditionsFlag = conditions != Conditions::Sample;
                // The standard the automation peaks is everyone's but Fe's.
                for (int c = 2; c <= 4; ++c) s.StdAssign[c] = 105;
                DataReplaceAddSample(1, row, s);
            }
            op().boxes.clear();
            PeakSelections = {};
            PeakCenter = {};
            WavescanEngine = {};
            Flags.AutomateInProgress = automated;
            Settings.PeakOnAssignedStandardsFlag = automated;
            PeakSelections.AutomatePeakStandardNumber = automated && k.what == PassedOver::OtherStandard ? 105 : 0;
            RunOptions.PeakCenterPreScanFlag = PreScanning(k.activity);
            for (int c = 1; c <= 4; ++c) PeakSelections.PeakSelectFlags[c] = true;
            if (k.what == PassedOver::Unselected) PeakSelections.PeakSelectFlags[1] = false;
            const int weak = k.what == PassedOver::GivenUp ? 1 : 0;

            ASSERT_NO_FATAL_FAILURE(StartActivity(k.activity, weak));
            ASSERT_TRUE(Running());
            const int ticks = RunActivity();
            EXPECT_LT(ticks, kTickLimit);
            EXPECT_FALSE(Running());
            for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
            op().boxes.clear();
            Flags.AutomateInProgress = false;
            Settings.PeakOnAssignedStandardsFlag = false;

            const SampleRecord counted =
                k.activity == Activity::Sample || k.activity == Activity::Volatile ? Row(SampleIndex.NumberOfSamples)
                                                                                  : SampleRecord{};
            // A quickscan makes a sample of its own, holding one element on each tunable crystal.
            const int channels = records.WorkingSample.AnalyzedChannelCount;
            if (k.activity == Activity::Quickscan)
                ASSERT_GE(channels, 2);
            else
                ASSERT_EQ(channels, 4);
            for (int c = 1; c <= channels; ++c) {
                const bool fe = records.WorkingSample.Symbol[c] == "Fe";
                const bool expected = fe ? k.counted : true;
                const std::string element = records.WorkingSample.Symbol[c];
                switch (k.activity) {
                    case Activity::Sample: EXPECT_EQ(counted.OnCount[c][1] > 0, expected) << element; break;
                    case Activity::Volatile:
                        ASSERT_EQ(counted.DataRows, 2);
                        for (int t = 1; t <= 2; ++t) EXPECT_EQ(counted.OnCount[c][t] > 0, expected) << element;
                        break;
                    case Activity::Wavescan:
                    case Activity::Quickscan:
                        EXPECT_EQ(WavescanEngine.ScanPoint[c] > 1, expected) << element;
                        break;
                    case Activity::Peak:
                    case Activity::PeakPreScan:
                    case Activity::AutomatedPeak:
                    case Activity::AutomatedPeakPreScan:
                        EXPECT_EQ(PeakCenter.PeakIntensities[c][1] > 0, expected) << element << " counted";
                        EXPECT_EQ(PeakCenter.PeakCenteredFlags[c], fe ? k.centred : true) << element << " centred";
                        if (PreScanning(k.activity)) {
                            EXPECT_EQ(WavescanEngine.PreScan[c].size(), !fe || k.preScanned ? 4u : 0u) << element;
                        }
                        break;
                }
            }
            Settle();
            if (HasFailure()) return;
        }
}

// The case as an operator met it: Fe on spectrometer 1 at 15 kV (ranked
// first) with its acquisition disabled and Mn on spectrometer 2 at 20 kV,
// both selected for peaking with the pre-scan on. The pre-scan passes Fe
// over, so that Fe holds the column no longer; Mn is scanned, and the search
// then centres both.
TEST_F(CombinedActivities, APreScanPassesOverADisabledChannelRankedFirst) {
    AddPair(2, true);
    PeakSelections.PeakSelectFlags[1] = PeakSelections.PeakSelectFlags[2] = true;
    RunOptions.PeakCenterPreScanFlag = true;
    ASSERT_NO_FATAL_FAILURE(StartActivity(Activity::PeakPreScan, 0));
    const int ticks = RunActivity();
    EXPECT_LT(ticks, kTickLimit);
    EXPECT_FALSE(Running());
    for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
    op().boxes.clear();
    EXPECT_TRUE(WavescanEngine.PreScan[1].empty()) << "Fe is not scanned";
    EXPECT_EQ(WavescanEngine.PreScan[2].size(), 4u);
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[2]);
    Settle();
}

// Where an activity reports a wait that cannot end, and what it says became
// of the activity.
struct StoppedActivity {
    Activity activity;
    const char* title;
    const char* stopped;
};
const StoppedActivity kStoppedActivities[] = {
    {Activity::Sample, "AcquireDoSampleTunable", "the acquisition was stopped and the line is not stored"},
    {Activity::Peak, "AcquireDoPeak", "the peak center was stopped"},
    {Activity::PeakPreScan, "AcquireDoWavescan", "the peak center was stopped"},
    {Activity::Wavescan, "AcquireDoWavescan", "the wavescan was stopped"},
    {Activity::Quickscan, "AcquireDoQuickscan", "the quickscan was stopped"},
};

// A channel still to count on a spectrometer that will not come to it again
// (its order moved past the spectrometer's last while the activity ran)
// leaves Mn waiting in Set Column for good: every activity reports it,
// naming the sample and both channels, and stops with the beam blanked.
TEST_F(CombinedActivities, AChannelLeftBehindByAnIdleSpectrometerIsReported) {
    test::PrepareQuickscans();
    for (const StoppedActivity& c : kStoppedActivities) {
        SCOPED_TRACE(Name(c.activity));
        const bool scan = c.activity == Activity::Wavescan || c.activity == Activity::Quickscan;
        AddPair(scan ? 3 : 2, false);
        PeakCenter = {};
        PeakSelections = {};
        PeakSelections.PeakSelectFlags[1] = PeakSelections.PeakSelectFlags[2] = true;
        RunOptions.PeakCenterPreScanFlag = PreScanning(c.activity);
        ASSERT_NO_FATAL_FAILURE(StartActivity(c.activity, 0));
        SampleRecord& running = Peaking(c.activity) ? PeakCenter.Sample : records.WorkingSample;
        ASSERT_EQ(running.Symbol[1], "Fe");
        running.Order[1] = 2;
        ASSERT_NO_FATAL_FAILURE(ExpectWaitReported(
            c.title, SampleIndex.NumberOfSamples,
            {"Mn ka on spectrometer 2 waits for 20 kV, 10 nA",
             "Fe ka on spectrometer 1, which it will not come to again, is still to count at 15 kV, 100 nA"},
            c.stopped));
        Settle();
    }
}

// Spectrometer 2 turned round after the start (Mn at 20 kV before Ni at
// 15 kV) while spectrometer 1 counts Fe at 15 kV and then Cr at 20 kV: each
// spectrometer waits for conditions the other's channel must first release.
// The wait is reported naming the sample, the waiting channels and their
// conditions, and the activity stops with the beam blanked.
TEST_F(CombinedActivities, AWaitThatCannotEndStopsEveryActivity) {
    for (const StoppedActivity& c : kStoppedActivities) {
        if (c.activity == Activity::Sample || c.activity == Activity::Quickscan) continue;
        SCOPED_TRACE(Name(c.activity));
        const std::int16_t row = AddCombined(c.activity == Activity::Wavescan ? 3 : 2, kOrders[0]);
        PeakCenter = {};
        PeakSelections = {};
        for (int ch = 1; ch <= 4; ++ch) PeakSelections.PeakSelectFlags[ch] = true;
        RunOptions.PeakCenterPreScanFlag = c.activity == Activity::PeakPreScan;
        AcquireRecords& r = records;
        SampleRecord* running = &r.WorkingSample;
        if (c.activity == Activity::Wavescan) {
            AcquireStartWavescan(r.Context.Analysis, r.WorkingSample, r.StandardSample);
        } else {
            AcquireStartPeak(r.Context.Analysis, r.WorkingSample, r.StandardSample);
            Peaks(0);
            running = &PeakCenter.Sample;
        }
        std::swap(running->Order[2], running->Order[4]);
        ASSERT_NO_FATAL_FAILURE(ExpectWaitReported(c.title, row,
                                                   {"Cr ka on spectrometer 1 waits for 20 kV, 10 nA",
                                                    "Mn ka on spectrometer 2 waits for 20 kV, 10 nA",
                                                    "the column holds 15 kV, 100 nA"},
                                                   c.stopped));
        Settle();
    }
}

}  // namespace
}  // namespace tarvelin
