// The 3-D view of a 3-D plot. Under the offscreen platform there is no
// OpenGL and the graph window falls back to the x-y projection; the ctest
// entry "graph3d_xvfb" runs the view itself on a virtual X display with
// Mesa's software OpenGL.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QValue3DAxis>
#include <QtDataVisualization/QValue3DAxisFormatter>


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

// Shows one tick label of an axis alone, in the text of the axis's widest
// label: the view pads every label box of an axis to its widest label and
// sets the title beyond it, so the box lies where it lies with all labels
// shown. `only` -1 shows none.
class Isolating : public QValue3DAxisFormatter {
public:
    int only = -1;
    QString text;

protected:
    QValue3DAxisFormatter* createNewInstance() const override { return new Isolating; }
    void populateCopy(QValue3DAxisFormatter& copy) const override {
        QValue3DAxisFormatter::populateCopy(copy);
        static_cast<Isolating&>(copy).only = only;
        static_cast<Isolating&>(copy).text = text;
    }
    void recalculate() override {
        QValue3DAxisFormatter::recalculate();
        QStringList& labels = labelStrings();
        for (int i = 0; i < labels.size(); ++i) labels[i] = i == only ? text : QString();
    }
};

// The pixels where two images differ, grouped into boxes of pixels that lie
// within a few pixels of one another (a label box, a title).
std::vector<QRect> Changed(const QImage& base, const QImage& image) {
    const int w = image.width(), h = image.height();
    std::vector<char> on(static_cast<std::size_t>(w * h), 0);
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            on[static_cast<std::size_t>(y * w + x)] =
                std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) +
                        std::abs(qBlue(a[x]) - qBlue(b[x])) > 24;
    }
    std::vector<QRect> boxes;
    std::vector<int> stack;
    constexpr int reach = 3;
    for (int start = 0; start < w * h; ++start) {
        if (!on[static_cast<std::size_t>(start)]) continue;
        QRect box(start % w, start / w, 1, 1);
        int count = 0;
        stack.push_back(start);
        on[static_cast<std::size_t>(start)] = 0;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            ++count;
            const int px = p % w, py = p / w;
            box = box.united(QRect(px, py, 1, 1));
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int x = px + dx, y = py + dy;
                    if (x < 0 || y < 0 || x >= w || y >= h || !on[static_cast<std::size_t>(y * w + x)]) continue;
                    on[static_cast<std::size_t>(y * w + x)] = 0;
                    stack.push_back(y * w + x);
                }
        }
        if (count >= 12) boxes.push_back(box);
    }
    return boxes;
}

struct Drawn3D {
    QString what;
    QRect rect;
};

// Every tick label and axis title the view draws at `size`, each measured
// alone against the view without any.
std::vector<Drawn3D> Measure(Graph3DView& view, const QSize& size) {
    Q3DScatter* scatter = view.Scatter();
    const QFontMetrics metrics(scatter->activeTheme()->font());
    QStringList labels[3];
    QString widest[3];
    for (int a = 0; a < 3; ++a) {
        labels[a] = view.Axis(a)->labels();
        for (const QString& l : labels[a])
            if (metrics.horizontalAdvance(l) > metrics.horizontalAdvance(widest[a])) widest[a] = l;
    }
    QValue3DAxisFormatter* own[3];
    Isolating* isolating[3];
    for (int a = 0; a < 3; ++a) {
        own[a] = view.Axis(a)->formatter();
        // The axis would delete its formatter on replacement: keep the own one.
        own[a]->setParent(nullptr);
        isolating[a] = new Isolating;
        view.Axis(a)->setFormatter(isolating[a]);
        view.Axis(a)->setTitleVisible(false);
    }
    const auto refresh = [&](int a) {
        // A formatter recalculates when its axis changes: nudge the segments.
        const int n = view.Axis(a)->segmentCount();
        view.Axis(a)->setSegmentCount(n + 1);
        view.Axis(a)->setSegmentCount(n);
    };
    std::vector<Drawn3D> out;
    const QImage bare = view.Render(size);
    for (int a = 0; a < 3; ++a) {
        for (int k = 0; k < labels[a].size(); ++k) {
            if (labels[a][k].isEmpty()) continue;
            isolating[a]->only = k;
            isolating[a]->text = widest[a];
            refresh(a);
            for (const QRect& r : Changed(bare, view.Render(size)))
                out.push_back({QString("axis %1 label \"%2\"").arg(a).arg(labels[a][k]), r});
        }
        // The title with the widest label shown, which sets how far out it stands.
        isolating[a]->only = 0;
        refresh(a);
        const QImage label = view.Render(size);
        view.Axis(a)->setTitleVisible(true);
        for (const QRect& r : Changed(label, view.Render(size)))
            out.push_back({QString("axis %1 title \"%2\"").arg(a).arg(view.Axis(a)->title()), r});
        view.Axis(a)->setTitleVisible(false);
        isolating[a]->only = -1;
        refresh(a);
    }
    for (int a = 0; a < 3; ++a) {
        view.Axis(a)->setFormatter(own[a]);
        view.Axis(a)->setTitleVisible(true);
    }
    return out;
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

// The view at its least size, at the size it opens with and filling a
// 1280x800 screen, seen from where it opens and turned three ways: no tick
// label's box touches another's or an axis title.
TEST_F(Graph3DTest, TickLabelsAndTitlesStayApartWhenResizedAndTurned) {
    if (!Graph3DAvailable()) GTEST_SKIP() << "no OpenGL on this display (run under xvfb: graph3d_xvfb)";
    FormGRAPH form;
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    PlotLoadGraph(form, 21, false, false, 0, 0, false, Alloys(), sample, offPeaks);
    ASSERT_NE(form.View3D, nullptr);
    form.show();
    QApplication::processEvents();
    Q3DCamera* camera = form.View3D->Scatter()->scene()->activeCamera();
    const float opened[3] = {camera->xRotation(), camera->yRotation(), camera->zoomLevel()};
    const struct {
        float horizontal, vertical;
    } turns[] = {{opened[0], opened[1]}, {-30, 20}, {60, 35}, {150, 15}};
    for (const QSize size : {form.View3D->Widget()->minimumSize(), form.View3D->Widget()->size(), QSize(1280, 800)})
        for (const auto& turn : turns) {
            camera->setCameraPosition(turn.horizontal, turn.vertical, opened[2]);
            const std::vector<Drawn3D> drawn = Measure(*form.View3D, size);
            const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " turned " +
                                      std::to_string(turn.horizontal) + "," + std::to_string(turn.vertical);
            EXPECT_GE(drawn.size(), 12u) << where;
            for (std::size_t a = 0; a < drawn.size(); ++a)
                for (std::size_t b = a + 1; b < drawn.size(); ++b) {
                    if (drawn[a].what == drawn[b].what) continue;  // a label drawn on two walls
                    EXPECT_FALSE(drawn[a].rect.intersects(drawn[b].rect))
                        << where << ": " << drawn[a].what.toStdString() << " and " << drawn[b].what.toStdString();
                }
        }
}

}  // namespace
}  // namespace tarvelin
