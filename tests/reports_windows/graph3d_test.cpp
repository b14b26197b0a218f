// The 3-D view of a 3-D plot. Under the offscreen platform there is no
// OpenGL and the graph window falls back to the x-y projection; the ctest
// entry "graph3d_xvfb" runs the view itself on a virtual X display with
// Mesa's software OpenGL.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/QValue3DAxis>


#include "reports/windows/FormGRAPH.h"
#include "reports/windows/graph3d.h"
#include "base/windows/graph_adapter.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// A stage map: X and Y on a grid, one or two Z items.
PlotGraphData Map(int side, int j) {
    PlotGraphData d;
    d.m = side * side;
    d.j = j;
    d.XText = "X Stage Coordinates";
    d.MiddleText = "Y Stage Coordinates";
    std::vector<float> y;
    for (int a = 0; a < side; ++a)
        for (int b = 0; b < side; ++b) {
            d.X.push_back(static_cast<float>(a));
            y.push_back(static_cast<float>(b));
        }
    for (int s = 0; s < j; ++s) {
        std::vector<float> z;
        for (int p = 0; p < d.m; ++p) z.push_back(static_cast<float>((p % 7) + 10 * s));
        d.Y.push_back(z);
        d.Middle.push_back(y);
        d.Errors.push_back(std::vector<float>(static_cast<std::size_t>(d.m), 0));
        d.YTexts.push_back("Z " + std::to_string(s + 1));
    }
    return d;
}

class Graph3DTest : public test::CoreTest {};

TEST_F(Graph3DTest, WithoutOpenGLTheProjectionIsShownAndSaysSo) {
    if (Graph3DAvailable()) GTEST_SKIP() << "this display has OpenGL";
    FormGRAPH form;
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    PlotLoadGraph(form, 21, false, false, 0, 0, false, Map(4, 1), sample, offPeaks);
    EXPECT_EQ(form.View3D, nullptr);
    EXPECT_FALSE(form.Graph1->isHidden());
    EXPECT_EQ(form.Graph1->Points(), 16);
    EXPECT_NE(form.LabelTrack->text().indexOf("x-y projection"), -1);
    EXPECT_FALSE(form.CommandZoomFull->isEnabled());
}

TEST_F(Graph3DTest, TheViewHoldsOneSeriesPerItemAndDrawsThePoints) {
    if (!Graph3DAvailable()) GTEST_SKIP() << "no OpenGL on this display (run under xvfb: graph3d_xvfb)";
    FormGRAPH form;
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    PlotGraphData d = Map(5, 2);
    d.Y[1][3] = kNotAnalyzedValue;  // a missing point is left out
    PlotLoadGraph(form, 21, false, false, 0, 0, false, d, sample, offPeaks);
    ASSERT_NE(form.View3D, nullptr);
    EXPECT_TRUE(form.Graph1->isHidden());
    EXPECT_EQ(form.View3D->SeriesCount(), 2);
    EXPECT_EQ(form.View3D->PointCount(0), 25);
    EXPECT_EQ(form.View3D->PointCount(1), 24);
    // Tick labels and titles in a size that reads at the window's least size
    // (the theme's own is far smaller).
    EXPECT_GE(form.View3D->LabelPointSize(), 40);
    form.show();
    QApplication::processEvents();
    const QImage image = form.View3D->Render(QSize(400, 300));
    ASSERT_FALSE(image.isNull());
    image.save("/tmp/Graph3D.png");
    // The first series' colour appears among the drawn pixels.
    const QColor colour = TarvGraph::PaletteColour(3);
    int near = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 90)
                ++near;
        }
    EXPECT_GT(near, 5);
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

PlotGraphData Alloys() {
    PlotGraphData d;
    d.m = 30;
    d.j = 1;
    d.XText = "Fe Elemental Percents";
    d.MiddleText = "Cr Elemental Percents";
    d.YTexts = {"Ni Elemental Percents"};
    std::vector<float> y, z;
    for (int p = 0; p < d.m; ++p) {
        const float t = static_cast<float>(p) / (d.m - 1);
        d.X.push_back(3.11f + 61.28f * t);
        y.push_back(7.96f + 47.55f * std::fabs(std::sin(7.0f * t)));
        z.push_back(12.5f + 9.3f * t * t);
    }
    d.Y = {y};
    d.Middle = {z};
    d.Errors = {std::vector<float>(30, 0)};
    return d;
}

// The step of a tick list is 1, 2 or 5 x 10^n.
bool RoundStep(double step) {
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6;
}

TEST_F(Graph3DTest, TicksAreRoundOverARangeThatJustHoldsThePoints) {
    if (!Graph3DAvailable()) GTEST_SKIP() << "no OpenGL on this display (run under xvfb: graph3d_xvfb)";
    FormGRAPH form;
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    const PlotGraphData d = Alloys();
    PlotLoadGraph(form, 21, false, false, 0, 0, false, d, sample, offPeaks);
    ASSERT_NE(form.View3D, nullptr);
    const std::vector<float>* values[3] = {&d.X, &d.Y[0], &d.Middle[0]};
    // Worked by hand: Fe 3.11 to 64.39 by 20s, Ni 7.96 to 55.51 by 20s (by
    // 10s would take six segments), Cr 12.5 to 21.8 by 2s.
    const struct {
        float min, max;
        QStringList labels;
    } expected[3] = {{0, 80, {"0", "20", "40", "60", "80"}},
                     {0, 60, {"0", "20", "40", "60"}},
                     {12, 22, {"12", "14", "16", "18", "20", "22"}}};
    for (int a = 0; a < 3; ++a) {
        QValue3DAxis* axis = form.View3D->Axis(a);
        const auto [lo, hi] = std::minmax_element(values[a]->begin(), values[a]->end());
        const double step = (axis->max() - axis->min()) / axis->segmentCount();
        EXPECT_TRUE(RoundStep(step)) << a << " " << step;
        EXPECT_LE(axis->min(), *lo) << a;
        EXPECT_GE(axis->max(), *hi) << a;
        EXPECT_GT(axis->min(), *lo - step) << a;
        EXPECT_LT(axis->max(), *hi + step) << a;
        EXPECT_FLOAT_EQ(axis->min(), expected[a].min) << a;
        EXPECT_FLOAT_EQ(axis->max(), expected[a].max) << a;
        EXPECT_EQ(axis->labels(), expected[a].labels) << a;
    }
}

}  // namespace
}  // namespace tarvelin
