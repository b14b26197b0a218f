// Peak centering with the pre-scan on the simulated instrument (noise off):
// the scan runs first, the operator picks each element's start position on
// it (scripted answers to "FormSELECT"), and the search starts from there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/peak_center.h"
#include "acquisition/peak_select.h"
#include "acquisition/peak_selection.h"
#include "acquisition/peak_window.h"
#include "acquisition/wavescan.h"
#include "base/number_format.h"
#include "base/window_registry.h"
#include "database/current_parameters.h"
#include "support/recording_graph.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

// The wavescan window as the selection uses it: a recording graph per
// spectrometer whose axes follow the scan's limits.
class FakeWavescanWindow : public WavescanWindowInterface {
public:
    int shows = 0, unloads = 0;
    test::RecordingGraph graphs[7];
    void Show() override { ++shows; }
    void Unload() override {
        ++unloads;
        WavescanUnLoadGraph();
    }
    void Redraw(std::int16_t s) override {
        if (s < 1 || s > 6) return;
        const WavescanGraph& g = WavescanGraphs.Graphs[s];
        graphs[s].xmin = g.Lo;
        graphs[s].xmax = g.Hi;
    }
    GraphControl* Graph(std::int16_t s) override { return s >= 1 && s <= 6 ? &graphs[s] : nullptr; }
};

class PeakPreScan : public test::SampleAcquisitionTest {
protected:
    // One answer of the operator: a scroll bar value and OK, or Cancel.
    struct Answer {
        std::optional<int> scroll;  // empty: Cancel
    };
    // What the selection window showed when it opened.
    struct Shown {
        std::string caption;
        float offered;
        std::int16_t motor, channel;
        WavescanGraph graph;
    };

    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        PeakCenter = {};
        IntervalWork = {};
        PeakSelections = {};
        PeakWindow = {};
        PeakSelectWindow = {};
        WavescanGraphs = {};
        RunOptions.PeakCenterMethodFlag = 0;
        RunOptions.PeakCenterPreScanFlag = true;
        Tables.ScalerMaximumPeakAttempts[2] = Tables.ScalerMaximumPeakAttempts[3] = 30;
        previous_ = SetWavescanWindow(&window);
        RegisterWindow("FormSELECT", [this] {
            const PeakSelectWindowState& w = PeakSelectWindow;
            shown.push_back({w.Frame1Caption, w.SelectPosition, w.SelectMotor, w.SelectChannel,
                             WavescanGraphs.Graphs[w.SelectMotor]});
            ASSERT_FALSE(answers.empty()) << "FormSELECT opened without an answer";
            const Answer a = answers.front();
            answers.pop_front();
            PeakUpdatePosition(kSelectScrollStart);  // the window's activation
            if (!a.scroll) {
                Flags.CancelFlag = true;
                return;
            }
            PeakUpdatePosition(*a.scroll);
            PeakSelectAccept();
            Flags.CancelFlag = false;
            // The simulated peak is placed relative to the stored on-peak
            // position; a new start position must not carry it along.
            const std::int16_t c = w.SelectChannel;
            DemoIntensities.DemoPeakShifts[c] = peakAt[c] - w.SelectPosition;
        });
    }
    void TearDown() override {
        RegisterWindow("FormSELECT", {});
        SetWavescanWindow(previous_);
        SetPeakSelectPeakProcedure({});
        PeakCenter = {};
        PeakSelections = {};
        PeakWindow = {};
        WavescanGraphs = {};
        AutomationSetups = {};
        SampleAcquisitionTest::TearDown();
    }

    // Fe ka on spectrometer 1 and, with `second`, a second line on
    // spectrometer 2 (also LIF), both assigned to the standards given; the
    // peak scans run over 47500 to 48500 in `points` points.
    void AddSample(int points, bool second = false) {
        SampleRecord s = Sample(2, "Drifted");
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[2].clear();
        s.Xray[2].clear();
        if (second) {
            AddChannel(s, "Fe", 2, 1, "LIF", "kb");
            s.StdAssign[2] = 101;
            Spectrometers.CurrentCrystals[2] = "LIF";
        }
        const std::int16_t row = Add(s);
        SampleRecord loaded = Row(row);
        DataCurrent(1, loaded);
        for (int c = 1; c <= loaded.ChannelCount; ++c) {
            CurrentParameters.CurPeakScanLoPeak[c] = 47500;
            CurrentParameters.CurPeakScanHiPeak[c] = 48500;
            CurrentParameters.CurPeakScanPoint[c] = static_cast<std::int16_t>(points);
            PeakSelections.PeakSelectFlags[c] = true;
        }
        DataCurrent(2, loaded);
    }

    // Starts, then puts the simulated peaks `shift` above the stored on-peak
    // positions.
    void StartPeak(float shift) {
        AcquireStartPeak(records.Context.Analysis, records.WorkingSample, records.StandardSample);
        for (int c = 1; c <= 2; ++c) {
            DemoIntensities.DemoPeakIntensities[c] = 200000;
            DemoIntensities.DemoBackgroundIntensities[c] = 200;
            DemoIntensities.DemoPeakShifts[c] = shift;
            peakAt[c] = 48000 + shift;
        }
    }

    int RunPeak(int limit = 20000) {
        int ticks = 0;
        while (Flags.PeakInProgress && ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }

    // The scroll value that points at `position` on a scan 1000 wide
    // around 48000.
    static int ScrollAt(float position) {
        return static_cast<int>(std::lround((1 + (position - 48000) / 500) * kSelectScrollStart));
    }

    std::string LogText() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }

    float StoredOnPeak(std::int16_t c) {
        SampleRecord s = Row(SampleIndex.NumberOfSamples);
        DataCurrent(1, s);
        return CurrentParameters.CurOnPeak[c];
    }

    FakeWavescanWindow window;
    std::deque<Answer> answers;
    std::vector<Shown> shown;
    // Where the simulated peaks are.
    PerChannel<float> peakAt{};

private:
    WavescanWindowInterface* previous_ = nullptr;
};

TEST_F(PeakPreScan, TheSearchStartsWhereTheOperatorPutsTheLine) {
    AddSample(21);
    // The operator puts the line a little below the top of the scan.
    const float peak = 48150;
    answers.push_back({ScrollAt(peak - 30)});
    StartPeak(peak - 48000);
    ASSERT_TRUE(Flags.PeakInProgress);
    EXPECT_EQ(window.shows, 1);
    RunPeak();
    ASSERT_FALSE(Flags.PeakInProgress);
    EXPECT_FALSE(RunOptions.PeakCenterPreScanFlag);

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Select Start Peaking Position for Fe ka on spectro  1 LIF");
    EXPECT_FLOAT_EQ(shown[0].offered, 48000);
    EXPECT_EQ(shown[0].motor, 1);
    EXPECT_EQ(shown[0].channel, 1);
    // The graph shows the whole pre-scan, its highest point at the peak.
    const WavescanGraph& g = shown[0].graph;
    EXPECT_EQ(g.Title, "Fe ka LIF");
    ASSERT_EQ(g.Measured.size(), 21u);
    EXPECT_EQ(std::count(g.Measured.begin(), g.Measured.end(), true), 21);
    const auto top = std::max_element(g.Y.begin(), g.Y.end()) - g.Y.begin();
    EXPECT_NEAR(g.X[static_cast<std::size_t>(top)], peak, 50);
    EXPECT_EQ(WavescanEngine.PreScan[1].size(), 21u);

    // The search began at the chosen position and centred the peak.
    const float chosen = PeakSelectWindow.SelectPosition;
    EXPECT_NEAR(chosen, peak - 30, 0.1f);
    EXPECT_NE(LogText().find("Start pos, cps and P/B for Fe ka on spectro 1 are " + MiscAutoFormat(chosen)),
              std::string::npos)
        << LogText();
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_NEAR(PeakCenter.Sample.OnPeak[1], peak, 4);
    EXPECT_NEAR(StoredOnPeak(1), peak, 4);
    // The selection closed the wavescan window twice: to start its graphs
    // empty and when it was done.
    EXPECT_EQ(window.unloads, 2);
    // The pre-scan stored nothing in the run; the working sample is as it was.
    EXPECT_EQ(Row(SampleIndex.NumberOfSamples).DataRows, 0);
    EXPECT_EQ(records.WorkingSample.Types, 2);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(PeakPreScan, TheScrollBarSpansThePeakScanWidthAroundTheOnPeakPosition) {
    AddSample(21);
    SampleRecord s = Row(SampleIndex.NumberOfSamples);
    DataCurrent(1, s);
    WavescanInitGraph(1, 21, 47500, 48500, "Fe ka LIF");
    PeakSelectWindow.SelectChannel = 1;
    PeakSelectWindow.SelectMotor = 1;
    PeakSelectWindow.SelectPosition = 48000;
    struct Case {
        int value;
        double position;
    };
    const Case cases[] = {
        {0, 48000 - 500 * (1 - 1.0 / 16384)},  // as 1
        {1, 48000 - 500 * (1 - 1.0 / 16384)},
        {-5, 48000 - 500 * (1 - 1.0 / 16384)},
        {16384, 48000},
        {16385, 48000 + 500.0 / 16384},
        {32767, 48000 + 500 * (32767.0 / 16384 - 1)},  // just below the high end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        window.graphs[1].lines.clear();
        const float got = PeakUpdatePosition(c.value);
        EXPECT_FLOAT_EQ(got, static_cast<float>(c.position));
        EXPECT_EQ(PeakSelectWindow.LabelPosition, MiscAutoFormat(got));
        // One line across the plot area (device 40 to 340) at the position.
        ASSERT_EQ(window.graphs[1].lines.size(), 1u);
        const auto& line = window.graphs[1].lines[0];
        EXPECT_NEAR(line.x1, window.graphs[1].DeviceX(c.position), 1e-6);
        EXPECT_DOUBLE_EQ(line.x1, line.x2);
        EXPECT_DOUBLE_EQ(line.y1, 40);
        EXPECT_DOUBLE_EQ(line.y2, 340);
    }
    // OK keeps the number itself, not its text.
    PeakUpdatePosition(16390);
    PeakSelectAccept();
    EXPECT_FLOAT_EQ(PeakSelectWindow.SelectPosition, static_cast<float>(48000 + 6 * 500.0 / 16384));
}

// A skipped element is deselected and the others go on; with every element
// skipped there is nothing left to centre.
TEST_F(PeakPreScan, CancelledStartPositions) {
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        bool runs;
    };
    const Case cases[] = {
        {"first skipped", {{std::nullopt}, {ScrollAt(48060)}}, true},
        {"all skipped", {{std::nullopt}, {std::nullopt}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op().boxes.clear();
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        shown.clear();
        PeakSelections = {};
        RunOptions.PeakCenterPreScanFlag = true;
        AddSample(11, true);
        answers.assign(c.answers.begin(), c.answers.end());
        StartPeak(90);
        RunPeak();
        EXPECT_FALSE(Flags.PeakInProgress);
        EXPECT_FALSE(RunOptions.PeakCenterPreScanFlag);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].caption, "Select Start Peaking Position for Fe kb on spectro  2 LIF");
        EXPECT_FALSE(PeakSelections.PeakSelectFlags[1]);
        EXPECT_FALSE(PeakCenter.PeakCenteredFlags[1]);
        if (c.runs) {
            EXPECT_TRUE(op().boxes.empty());
            EXPECT_TRUE(PeakCenter.PeakCenteredFlags[2]);
            EXPECT_NEAR(StoredOnPeak(2), 48090, 4);
            EXPECT_FLOAT_EQ(StoredOnPeak(1), 48000);
        } else {
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "PeakSelectPeak");
            EXPECT_EQ(op().boxes[0].text, "No elements to perform a peak center on");
            EXPECT_FALSE(PeakSelections.PeakSelectFlags[2]);
            EXPECT_EQ(LogText().find("Peak Center Results:"), std::string::npos);
        }
    }
}

TEST_F(PeakPreScan, AtMostFiftyPointsOfALongerScanAreShown) {
    AddSample(60);
    answers.push_back({kSelectScrollStart});
    StartPeak(0);
    RunPeak();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(WavescanEngine.PreScan[1].size(), 60u);
    EXPECT_EQ(shown[0].graph.Points, 50);
    EXPECT_EQ(std::count(shown[0].graph.Measured.begin(), shown[0].graph.Measured.end(), true), 50);
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
}

// During automation on assigned standards only the lines of the standard
// being peaked are scanned and offered; after the peak center the pre-scan
// option is on again for the next one, as the operator confirmed.
TEST_F(PeakPreScan, AutomationOffersOnlyTheLinesOfTheStandard) {
    AddSample(11, true);
    Flags.AutomateInProgress = true;
    Settings.PeakOnAssignedStandardsFlag = true;
    PeakSelections.AutomatePeakStandardNumber = 102;
    AutomationSetups.AutomatePeakPreScanFlag = true;
    answers.push_back({ScrollAt(48020)});
    StartPeak(20);
    RunPeak();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].channel, 1);
    EXPECT_TRUE(WavescanEngine.PreScan[2].empty());
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_FALSE(PeakSelections.PeakSelectFlags[1]);
    EXPECT_TRUE(PeakSelections.PeakSelectFlags[2]);
    EXPECT_TRUE(RunOptions.PeakCenterPreScanFlag);
}

TEST_F(PeakPreScan, AScanOfFewerThanTwoPointsIsRefusedAtTheStart) {
    AddSample(1);
    EXPECT_THROW(AcquireStartPeak(records.Context.Analysis, records.WorkingSample, records.StandardSample), Abort);
    EXPECT_FALSE(Flags.PeakInProgress);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AcquireStartPeak");
    op().boxes.clear();
}

}  // namespace
}  // namespace tarvelin
