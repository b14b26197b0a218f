// The markers the line window draws over a graph, on a recording graph: the
// line heights and labels, the edges, the colours, the plotted channel's
// positions in spectrometer units, and the choice of lines to mark.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "base/plot_globals.h"
#include "physics/background_models.h"
#include "physics/graph_window.h"
#include "physics/physics_fixture.h"
#include "physics/spectrometer_positions.h"
#include "physics/xray_lines.h"
#include "support/recording_graph.h"

namespace tarvelin {
namespace {

using test::RecordingGraph;

XrayLineRow Row(std::int16_t z, const char* symbol, const char* line, float lambda, float intensity,
                const char* edge = "") {
    return {z, 1, symbol, line, edge, "TEST", lambda, 12.39854f / lambda, intensity};
}

class XrayMarkersTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        controls.Graph1 = &graph;
        controls.YRange = 100;
        list.Fill({Row(26, "Fe", "ka1", 1.936f, 150), Row(26, "Fe", "lg9", 2.5f, 0.1f), Row(26, "Fe", "k", 1.743f, 0, "ABS"),
                   Row(25, "Mn", "ka1", 2.1f, 75)});
        list.Selected.assign(list.Count(), true);
    }
    // The graph's sample: one analysed channel, Fe ka on LIF of spectrometer 1.
    static SampleRecord& FeKaOnLif() {
        SampleRecord& s = XrayLines.XrayGraphSample;
        s.ChannelCount = s.AnalyzedChannelCount = 1;
        s.Symbol[1] = "Fe";
        s.Xray[1] = "ka";
        s.Motor[1] = 1;
        s.Crystal[1] = "LIF";
        return s;
    }
    RecordingGraph graph;
    GraphWindowControls controls;
    XrayLineList list;
    test::Restore<XrayLineWindowGlobals> savedLines_{XrayLines};
    test::Restore<PlotGlobalState> savedPlot_{PlotGlobals};
    test::Restore<BackgroundModelGlobals> savedModel_{BackgroundModel};
};

TEST_F(XrayMarkersTest, LinesRiseWithTheirIntensityAndEdgesToTheTop) {
    float start = 1, stop = 3;
    XrayPlotXray(2, start, stop, list, controls);
    // The weak line (0.1, below the minimum 0.5) is not drawn.
    ASSERT_EQ(graph.lines.size(), 3u);
    EXPECT_NEAR(graph.lines[0].x1, graph.DeviceX(1.936), 1e-3);
    EXPECT_NEAR(graph.lines[0].y1, 40, 1e-9);
    EXPECT_NEAR(graph.lines[0].y2, 40 + 300, 1e-3);  // 150 of 150: the whole height
    EXPECT_NEAR(graph.lines[2].y2, 40 + 150, 1e-3);  // 75 of 150: half
    EXPECT_EQ(graph.texts[0].text, " Fe ka1          ");
    EXPECT_EQ(graph.texts[1].text, " Fe k ABS");
    EXPECT_NEAR(graph.lines[1].y2, 40 + 300, 1e-3);
    EXPECT_EQ(graph.lines[0].colour, 4);
    EXPECT_EQ(graph.lines[1].colour, 5);

    graph.lines.clear();
    PlotGlobals.ForceBlackAndWhite = true;
    XrayPlotXray(2, start, stop, list, controls);
    for (const auto& l : graph.lines) EXPECT_EQ(l.colour, 0);
}

TEST_F(XrayMarkersTest, ChannelPositionsInSpectrometerUnits) {
    SampleRecord& s = FeKaOnLif();
    s.Crystal2d[1] = 4.0267f;
    s.K[1] = 0.000058f;
    s.PeakOffset[1] = 100;
    s.OnPeak[1] = XrayConvertSpecAng(2, 1, 1.936f, s);
    s.HiPeak[1] = s.OnPeak[1] + 500;
    s.LoPeak[1] = s.OnPeak[1] - 500;
    PlotGlobals.PlotHiPeak = s.HiPeak[1];
    PlotGlobals.PlotLoPeak = s.LoPeak[1] - 100;  // moved on the graph
    controls.TextChannel = "1";
    controls.TextWavescan = "1";
    graph.xmin = s.OnPeak[1] - 3000;
    graph.xmax = s.OnPeak[1] + 3000;

    float start = static_cast<float>(graph.xmin), stop = static_cast<float>(graph.xmax);
    EXPECT_THROW(XrayPlotXray(2, start, stop, list, controls), Abort);  // no model positions yet
    EXPECT_EQ(op().boxes.back().text, "Bad peak position");
    for (int k = 1; k <= 3; ++k) BackgroundModel.ModelPositions[k] = s.OnPeak[1] + 1000.0f * k;

    graph.lines.clear();
    XrayPlotXray(2, start, stop, list, controls);
    // On-peak, the stored low off-peak (it differs from the current one),
    // the current high and low off-peaks, then the Fe lines.
    ASSERT_GE(graph.lines.size(), 5u);
    EXPECT_NEAR(graph.lines[0].x1, graph.DeviceX(s.OnPeak[1]), 1e-2);
    EXPECT_EQ(graph.lines[0].colour, 15);
    EXPECT_EQ(graph.lines[1].colour, 13);
    EXPECT_NEAR(graph.lines[1].x1, graph.DeviceX(s.LoPeak[1]), 1e-2);
    // The Fe Ka1 line sits at the channel's position of its wavelength, offset included.
    bool found = false;
    for (const auto& l : graph.lines)
        found = found || (l.colour == 4 && std::abs(l.x1 - graph.DeviceX(XrayConvertSpecAng(2, 1, 1.936f, s))) < 1e-2);
    EXPECT_TRUE(found);
    EXPECT_EQ(BackgroundModel.ModelLoPeak, PlotGlobals.PlotLoPeak);
}

// A travel that is not symmetric and ends on a fraction: an off-peak clicked
// on either end is taken, one just past it is refused stating the travel.
TEST_F(XrayMarkersTest, AClickedOffPeakIsHeldToTheSpectrometersTravel) {
    FeKaOnLif();
    controls.TextChannel = "1";
    controls.TextWavescan = "1";
    Tables.MotLoLimit[1] = 20000.5f;
    Tables.MotHiLimit[1] = 79999.75f;
    const std::string travel =
        " lies outside the travel of spectrometer 1 (must be between 20000.5 and 79999.75); the off-peak position "
        "was not changed";
    const struct Case {
        int which;
        float position;
        std::string refusal;  // empty: taken
    } cases[] = {{1, 79999.75f, ""},
                 {2, 20000.5f, ""},
                 {1, 79999.77f, "The clicked high off-peak position 79999.77" + travel},
                 {2, 20000.49f, "The clicked low off-peak position 20000.49" + travel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        PlotGlobals.PlotHiPeak = PlotGlobals.PlotLoPeak = 50000;
        op().boxes.clear();
        float& stored = c.which == 1 ? PlotGlobals.PlotHiPeak : PlotGlobals.PlotLoPeak;
        if (c.refusal.empty()) {
            EXPECT_NO_THROW(XrayPlotChangeOffPeaks(c.which, c.position, controls));
            EXPECT_EQ(stored, c.position);
            continue;
        }
        EXPECT_THROW(XrayPlotChangeOffPeaks(c.which, c.position, controls), Abort);
        EXPECT_EQ(op().boxes.back().text, c.refusal);
        EXPECT_EQ(stored, 50000);
    }
}

TEST_F(XrayMarkersTest, ASpectrometerGraphListsTheLinesWithinTheMotorLimits) {
    CopyShippedFile("XRAY.MDB");
    test::Restore<XrayWindowControls> savedWindow{XrayWindow};
    SampleRecord& s = XrayLines.XrayGraphSample;
    s.KiloVolts = 15;
    s.ChannelCount = 1;
    s.Symbol[1] = "Fe";
    s.Motor[1] = 1;
    s.Crystal2d[1] = 4.0267f;
    s.K[1] = 0.000058f;
    controls.TextChannel = "1";
    controls.TextWavescan = "1";
    graph.xmin = 10000;  // beyond the travel of 15000 to 85000
    graph.xmax = 90000;
    XrayLoadListXray(controls);
    EXPECT_FLOAT_EQ(XrayLines.XrayRangeStart, XrayConvertSpecAng(1, 1, 15000, s));
    EXPECT_FLOAT_EQ(XrayLines.XrayRangeStop, XrayConvertSpecAng(1, 1, 85000, s));
    ASSERT_GT(controls.ListXray.Count(), 0u);
    EXPECT_EQ(controls.ListXray.Count(), XrayWindow.ListXray.Count());
    for (const auto& r : controls.ListXray.Rows) {
        EXPECT_GT(r.XrayLambda, XrayLines.XrayRangeStart);
        EXPECT_LT(r.XrayLambda, XrayLines.XrayRangeStop);
    }
    EXPECT_EQ(XrayLines.XrayKiloVolts, 15);
}

TEST_F(XrayMarkersTest, LinesChosenByTheMarkerOption) {
    SampleRecord& s = XrayLines.XrayGraphSample;
    s.ChannelCount = 1;
    s.AtomicNumber[1] = 25;
    struct Case {
        int option;
        const char* element;
        std::vector<bool> selected;
    } cases[] = {
        {KLMOption::None, "", {false, false, false, false}},
        {KLMOption::AnalyzedElements, "", {false, false, false, true}},
        {KLMOption::AllElements, "", {true, true, true, true}},
        {KLMOption::SpecificElement, "fe", {true, true, true, false}},
        {KLMOption::UserSelectedLines, "", {false, false, false, false}},
    };
    for (const auto& c : cases) {
        controls.OptionKLM = c.option;
        controls.ComboElement = c.element;
        XrayPlotXraySelect(list, controls);
        EXPECT_EQ(list.Selected, c.selected) << c.option;
    }
    // No element symbol in the box: the selection stays as it was.
    controls.OptionKLM = KLMOption::SpecificElement;
    controls.ComboElement = "fe";
    XrayPlotXraySelect(list, controls);
    controls.ComboElement = "Xx";
    XrayPlotXraySelect(list, controls);
    EXPECT_EQ(list.Selected, cases[3].selected);
}

// The graph's channel and axis boxes are filled by the program: blank, like
// 0, names no channel and the plain axis; text that is no number is refused.
TEST_F(XrayMarkersTest, ChannelAndAxisBoxesReadBlankAsNone) {
    SampleRecord sample;
    sample.ChannelCount = 3;
    struct Case {
        const char* channel;
        const char* axis;
        int expectedChannel, expectedAxis;  // -1: refused
    };
    const Case cases[] = {{"", " ", 0, 0}, {"2", "1", 2, 1}, {"3", "2", 3, 2},
                          {"x", "0", -1, 0}, {"4", "3", -1, -1}, {"1.5", "2abc", -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + "/" + c.axis);
        controls.TextChannel = c.channel;
        controls.TextWavescan = c.axis;
        if (c.expectedChannel < 0)
            EXPECT_THROW(XrayGetChannelNumber(controls, sample), Abort);
        else
            EXPECT_EQ(XrayGetChannelNumber(controls, sample), c.expectedChannel);
        if (c.expectedAxis < 0)
            EXPECT_THROW(XrayGetWavescanType(controls), Abort);
        else
            EXPECT_EQ(XrayGetWavescanType(controls), c.expectedAxis);
    }
}

}  // namespace
}  // namespace tarvelin
