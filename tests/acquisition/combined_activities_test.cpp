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

enum class Activity { Sample, Peak, PeakPreScan, Wavescan, Quickscan, AutomatedPeak };

const char* Name(Activity a) {
    switch (a) {
        case Activity::Sample: return "sample acquisition";
        case Activity::Peak: return "peak center";
        case Activity::PeakPreScan: return "peak center with pre-scan";
        case Activity::Wavescan: return "wavescan";
        case Activity::Quickscan: return "quickscan";
        case Activity::AutomatedPeak: return "automated peak center on assigned standards";
    }
    return "";
}

bool Peaking(Activity a) {
    return a == Activity::Peak || a == Activity::PeakPreScan || a == Activity::AutomatedPeak;
}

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

    // The combined sample of `type` in `orders`, its channels outside
    // `disabled` acquired.
    std::int16_t AddCombined(std::int16_t type, const Orders& orders, const bool* disabled = nullptr) {
        SampleRecord s;
        InitSample(s);
        s.Types = type;
        s.Names = "Combined";
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 100;
        s.BeamSizes = 1;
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
        const std::int16_t row = Add(s);
        // The run's current orders are the stored ones, which the peak
        // center takes.
        SampleRecord loaded = Row(row);
        DataCurrent(1, loaded);
        for (int c = 1; c <= 4; ++c) {
            CurrentParameters.CurOrderNumber[c] = orders.order[c - 1];
            CurrentParameters.CurWaveScanLoPeak[c] = CurrentParameters.CurPeakScanLoPeak[c] = 47800;
            CurrentParameters.CurWaveScanHiPeak[c] = CurrentParameters.CurPeakScanHiPeak[c] = 48200;
            CurrentParameters.CurWaveCountTime[c] = 0.2f;
            CurrentParameters.CurPeakCountTime[c] = 0.4f;
            CurrentParameters.CurQuickCountTime[c] = 0.2f;
        }
        DataCurrent(2, loaded);
        return row;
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
        return Flags.SampleInProgress || Flags.PeakInProgress || Flags.WavescanInProgress ||
               Flags.QuickscanInProgress;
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
        RunOptions.PeakCenterPreScanFlag = activity == Activity::PeakPreScan;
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

        AcquireRecords& r = records;
        switch (activity) {
            case Activity::Sample: Start(); break;
            case Activity::Peak:
            case Activity::PeakPreScan:
            case Activity::AutomatedPeak:
                AcquireStartPeak(r.Context.Analysis, r.WorkingSample, r.StandardSample);
                Peaks(weak);
                break;
            case Activity::Wavescan: AcquireStartWavescan(r.Context.Analysis, r.WorkingSample, r.StandardSample); break;
            case Activity::Quickscan:
                // The quickscan makes its own sample of the last one's
                // elements at its conditions.
                AcquireStartQuickscan(r.Context.Analysis, r.WorkingSample, r.StandardSample);
                ASSERT_TRUE(r.WorkingSample.CombinedConditionsFlag);
                ASSERT_GE(r.WorkingSample.AnalyzedChannelCount, 2);
                break;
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
                case Activity::Peak:
                case Activity::PeakPreScan:
                case Activity::AutomatedPeak:
                    EXPECT_EQ(PeakCenter.PeakCenteredFlags[c], counted && c != weak) << element;
                    EXPECT_EQ(PeakCenter.PeakIntensities[c][1] > 0, counted) << element << " counted";
                    if (activity == Activity::PeakPreScan) {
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

// Spectrometer 2 turned round after the start (Mn at 20 kV before Ni at
// 15 kV) while spectrometer 1 counts Fe at 15 kV and then Cr at 20 kV: each
// spectrometer waits for conditions the other's channel must first release.
// The wait is reported naming the sample, the waiting channels and their
// conditions, and the activity stops with the beam blanked.
TEST_F(CombinedActivities, AWaitThatCannotEndStopsEveryActivity) {
    struct Case {
        Activity activity;
        const char* title;
        const char* stopped;
    };
    const Case cases[] = {
        {Activity::Peak, "AcquireDoPeak", "the peak center was stopped"},
        {Activity::PeakPreScan, "AcquireDoWavescan", "the peak center was stopped"},
        {Activity::Wavescan, "AcquireDoWavescan", "the wavescan was stopped"},
    };
    for (const Case& c : cases) {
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
        op().boxes.clear();
        const int ticks = RunActivity();
        EXPECT_LT(ticks, kTickLimit);
        EXPECT_FALSE(Running());
        EXPECT_FALSE(Instrument.BeamOn);
        ASSERT_EQ(op().boxes.size(), 1u);
        const test::ShownBox box = op().boxes[0];
        op().boxes.clear();
        EXPECT_EQ(box.title, c.title);
        EXPECT_NE(box.text.find("The spectrometers of sample " + SampleGetString(row) + " wait for column conditions"),
                  std::string::npos)
            << box.text;
        EXPECT_NE(box.text.find("Cr ka on spectrometer 1 waits for 20 kV, 10 nA"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("Mn ka on spectrometer 2 waits for 20 kV, 10 nA"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("the column holds 15 kV, 100 nA"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(c.stopped), std::string::npos) << box.text;
        Settle();
    }
}

}  // namespace
}  // namespace tarvelin
