// The plots of the volatile-element fits in the x-y plot window, offscreen:
// captions, titles, sets, legends, missing slots and the fitted lines.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "analysis/windows/volatile_plots.h"
#include "base/errors.h"
#include "base/run_lists.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/graph_adapter.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Run rows: 1 the unknown "glass" (number 4), 2 the calibration unknown
// "glass drift" (number 7); channel 1 Na ka calibrated by 7.
class VolatilePlotsTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        test::FillSampleIndex({{4, 2, "glass"}, {7, 2, "glass drift"}});
        InitSample(sample);
        sample.Numbers = 4;
        sample.Types = 2;
        sample.Sets = 1;
        sample.ChannelCount = sample.AnalyzedChannelCount = 1;
        sample.Symbol[1] = "Na";
        sample.Xray[1] = "ka";
        sample.VolatileCorrectionUnks[1] = 7;
    }
    SampleRecord sample;
    test::Restore<SampleIndexTable> index_{SampleIndex};
};

TEST_F(VolatilePlotsTest, AssignedFitOfTheCalibrationSample) {
    const VolatileFitPoints fit{{0, 10, 20, 30}, {8, 7.9f, 7.8f, 7.7f}};
    const VolatilePlotData d = VolatilePlotFitData(fit, 1, sample);
    FormPOLYGON form;
    VolatileLoadPlot(form, d);
    EXPECT_EQ(form.windowTitle(), "Volatile (Assigned) Fit Plot");
    TarvGraph& g = *form.Graph1;
    EXPECT_EQ(g.xAxis->label(), "Elapsed Time");
    EXPECT_EQ(g.yAxis->label(), "Na Log (natural) Intensity");
    EXPECT_EQ(d.GraphTitle, "Un    7  glass drift");
    ASSERT_EQ(g.Sets(), 1);
    ASSERT_EQ(g.Points(), 4);
    EXPECT_EQ(g.XPosition(1, 3), 20);
    EXPECT_FLOAT_EQ(static_cast<float>(g.Value(1, 4)), 7.7f);
    EXPECT_EQ(d.PointLabels, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(g.FitOrder(), 1);
    EXPECT_TRUE(g.LegendText(1).isEmpty());
}

TEST_F(VolatilePlotsTest, SelfFitsOneSetPerLineWithTheUnusedSlotsMissing) {
    auto fits = std::make_unique<VolatileSelfFits>();
    const float times[2][3] = {{0, 5, 10}, {0, 5, 0}}, logs[2][3] = {{6.9f, 6.8f, 6.7f}, {7.1f, 7.0f, 0}};
    for (int s = 1; s <= 2; ++s) {
        for (int p = 1; p <= 3; ++p) {
            fits->Times[s][p] = times[s - 1][p - 1];
            fits->Logarithms[s][p] = logs[s - 1][p - 1];
        }
        fits->LineNumbers[s] = static_cast<std::int16_t>(11 + s);
    }
    fits->NumberOfLines = 2;
    fits->LargestPointCount = 3;
    const VolatilePlotData d = VolatilePlotFitSelfData(*fits, 1, sample);
    FormPOLYGON form;
    VolatileLoadPlot(form, d);
    EXPECT_EQ(form.windowTitle(), "Volatile (Self) Fit Plot");
    EXPECT_EQ(d.GraphTitle, "Un    4  glass");
    TarvGraph& g = *form.Graph1;
    EXPECT_EQ(g.yAxis->label(), "Na Log (natural) Intensity");
    ASSERT_EQ(g.Sets(), 2);
    EXPECT_EQ(g.LegendText(1), "Line 12");
    EXPECT_EQ(g.LegendText(2), "Line 13");
    EXPECT_FALSE(g.Missing(2, 1));  // a first point at time 0 is a point
    EXPECT_FALSE(g.Missing(2, 2));
    EXPECT_TRUE(g.Missing(2, 3));
    EXPECT_FALSE(g.Missing(1, 3));
    EXPECT_EQ(g.XPosition(2, 2), 5);
    EXPECT_EQ(g.FitOrder(), 1);

    // A channel the sample does not have is a run-time error of the plot.
    EXPECT_THROW(VolatilePlotFitSelfData(*fits, 2, sample), Abort);
    EXPECT_EQ(op().boxes.back().title, "VolatilePlotFitSelf");
}

}  // namespace
}  // namespace tarvelin
