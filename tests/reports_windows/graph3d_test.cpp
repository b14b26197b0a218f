// The 3-D view of a 3-D plot. Under the offscreen platform there is no
// OpenGL and the graph window falls back to the x-y projection; the ctest
// entry "graph3d_xvfb" runs the view itself on a virtual X display with
// Mesa's software OpenGL.

#include <gtest/gtest.h>

#include <numeric>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QScatter3DSeries>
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
    std::vector<double> y;
    for (int a = 0; a < side; ++a)
        for (int b = 0; b < side; ++b) {
            d.X.push_back(static_cast<float>(a));
            y.push_back(static_cast<float>(b));
        }
    for (int s = 0; s < j; ++s) {
        std::vector<double> z;
        for (int p = 0; p < d.m; ++p) z.push_back((p % 7) + 10 * s);
        d.Y.push_back(z);
        d.Middle.push_back(y);
        d.Errors.push_back(std::vector<double>(static_cast<std::size_t>(d.m), 0));
        d.YTexts.push_back("Z " + std::to_string(s + 1));
    }
    return d;
}

// Each test has a folder of its own, which what it draws is saved into: runs
// side by side never write one file.
class Graph3DTest : public test::ProgramFolderTest {};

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

// The 3-D view prints as the window shows it, scaled to the page: the
// picture printed is the view and its legend laid out as on screen, drawn
// at a multiple of their size, and fitted to the page without stretching.
TEST_F(Graph3DTest, ThePrintedViewIsTheViewAsShownScaledToThePage) {
    if (!Graph3DAvailable()) GTEST_SKIP() << "no OpenGL on this display (run under xvfb: graph3d_xvfb)";
    FormGRAPH form;
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    PlotLoadGraph(form, 21, false, false, 0, 0, false, Map(5, 2), sample, offPeaks);
    ASSERT_NE(form.View3D, nullptr);
    form.resize(form.sizeHint());
    form.show();
    QApplication::processEvents();
    QWidget* shown = form.View3D->Widget();
    ASSERT_FALSE(form.View3D->Legend()->isHidden());

    // The legend stands in the picture where it stands in the window, as it shows there.
    const QImage picture = form.View3D->Picture(1).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), shown->size());
    const QRect legendPlace = form.View3D->Legend()->geometry();
    const QImage legend = form.View3D->Legend()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = picture.copy(legendPlace);
    ASSERT_EQ(drawn.size(), legend.size());
    long difference = 0;
    for (int y = 0; y < legend.height(); ++y)
        for (int x = 0; x < legend.width(); ++x) {
            const QColor a = drawn.pixelColor(x, y), b = legend.pixelColor(x, y);
            difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    EXPECT_LT(static_cast<double>(difference) / (3.0 * legend.width() * legend.height()), 4.0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string pdf = dir.filePath("view.PDF").toStdString();
    op().fileAnswers.push_back(pdf);
    form.CommandPrint->click();
    QProcess list;
    list.start("pdfimages", {"-list", QString::fromStdString(pdf)});
    ASSERT_TRUE(list.waitForFinished(30000));
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << "no picture printed";
    const QStringList f = lines[2].simplified().split(' ');
    ASSERT_GE(f.size(), 14);
    const double width = f[3].toDouble(), height = f[4].toDouble(), xppi = f[12].toDouble(), yppi = f[13].toDouble();
    EXPECT_NEAR(width / height, static_cast<double>(shown->width()) / shown->height(), 0.01);
    EXPECT_GE(width, 2.0 * shown->width());
    EXPECT_NEAR(xppi / yppi, 1, 0.02);
    // A4 landscape in points; the picture fills it along one side but for the margins.
    const double across = 72 * width / xppi / 842, down = 72 * height / yppi / 595;
    EXPECT_LE(std::max(across, down), 1.0);
    EXPECT_GE(std::max(across, down), 0.85);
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
    EXPECT_TRUE(image.save(QString::fromStdString(folder() + "Graph3D.png")));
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

// Fe, Cr and one to three Y items of an alloy series; every Y item lies
// between 7.96 and 55.51, so the vertical axis spans 0 to 60 whatever their
// number.
PlotGraphData Alloys(int j = 1) {
    static const char* const kItems[] = {"Mg Elemental Percents", "Fe Elemental Percents", "Si Elemental Percents"};
    PlotGraphData d;
    d.m = 30;
    d.j = j;
    d.XText = "Fe Elemental Percents";
    d.MiddleText = "Cr Elemental Percents";
    std::vector<double> y, z;
    for (int p = 0; p < d.m; ++p) {
        const float t = static_cast<float>(p) / (d.m - 1);
        d.X.push_back(3.11f + 61.28f * t);
        y.push_back(7.96f + 47.55f * std::fabs(std::sin(7.0f * t)));
        z.push_back(12.5f + 9.3f * t * t);
    }
    for (int s = 0; s < j; ++s) {
        std::vector<double> ys = y;
        if (s > 0)
            for (double& v : ys) v = 7.96f + (v - 7.96f) * (1.0f - 0.3f * static_cast<float>(s));
        d.Y.push_back(ys);
        d.Middle.push_back(z);
        d.Errors.push_back(std::vector<double>(30, 0));
        d.YTexts.push_back(j == 1 ? "Ni Elemental Percents" : kItems[s]);
    }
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
    const std::vector<double>* values[3] = {&d.X, &d.Y[0], &d.Middle[0]};
    // Worked by hand: Fe 3.11 to 64.39 by 20s, Ni 7.96 to 55.51 by 20s (by
    // 10s would take six segments), Cr 12.5 to 21.8 by 2s. The corners where
    // two axes meet carry no label; the top of the vertical axis does.
    const struct {
        float min, max;
        QStringList labels;
    } expected[3] = {{0, 80, {"20", "40", "60"}},
                     {0, 60, {"20", "40", "60"}},
                     {12, 22, {"14", "16", "18", "20"}}};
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

namespace tarvelin {
namespace {

// Leaves the view drawing its labels' text and background in one colour and
// nothing else. Set once before a sweep, not before each frame: each of the
// theme's setters marks the theme changed even when it keeps its value, and
// a changed theme has every label's texture drawn afresh.
void InkLabelsOnly(Graph3DView& view) {
    Q3DScatter* graph = view.Scatter();
    Q3DTheme* theme = graph->activeTheme();
    const QColor ink(255, 0, 255);
    theme->setBackgroundEnabled(false);
    theme->setGridEnabled(false);
    theme->setWindowColor(Qt::white);
    theme->setLabelBackgroundEnabled(true);
    theme->setLabelBorderEnabled(false);
    theme->setLabelBackgroundColor(ink);
    theme->setLabelTextColor(ink);
    for (QScatter3DSeries* s : graph->seriesList()) s->setVisible(false);
}

// A pixel of a Format_RGB32 scan line as QImage::pixel reads it: the format
// leaves the alpha byte undefined.
QRgb Opaque(QRgb p) { return p | 0xff000000u; }

// The view drawn at `size`, its axis titles hidden unless `titles`.
QImage LabelImage(Graph3DView& view, const QSize& size, bool titles) {
    bool shown[3];
    for (int a = 0; a < 3; ++a) {
        shown[a] = view.Axis(a)->isTitleVisible();
        if (!titles) view.Axis(a)->setTitleVisible(false);
    }
    const QImage image = view.Render(size).convertToFormat(QImage::Format_RGB32);
    for (int a = 0; a < 3; ++a) view.Axis(a)->setTitleVisible(shown[a]);
    return image;
}

// The shapes the view's labels cover on screen, each drawn as a solid box:
// the view is rendered as InkLabelsOnly leaves it, and the boxes are the
// connected patches of the labels' colour. Patches closer than `margin`
// pixels count as one, so that a label a little wider in another font could
// not reach its neighbour either.
//
// The inked pixels are taken as runs along each scan line; two runs are one
// patch where a pixel of one lies within `margin` of a pixel of the other
// both across and down, so the patches are those of a flood fill that joins
// every inked pixel to those within `margin` of it, found without visiting
// each pixel's neighbourhood. Patches come in the order of their first pixel.
std::vector<QRect> LabelShapes(const QImage& image, int margin) {
    const QRgb ink = QColor(255, 0, 255).rgb();
    const int w = image.width(), h = image.height();
    struct Run {
        int y, x0, x1;
    };
    std::vector<Run> runs;
    std::vector<std::size_t> rowStart(static_cast<std::size_t>(h) + 1);
    for (int y = 0; y < h; ++y) {
        rowStart[static_cast<std::size_t>(y)] = runs.size();
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (Opaque(line[x]) != ink) continue;
            const int x0 = x;
            while (x + 1 < w && Opaque(line[x + 1]) == ink) ++x;
            runs.push_back({y, x0, x});
        }
    }
    rowStart[static_cast<std::size_t>(h)] = runs.size();
    // Each patch is named by its first run.
    std::vector<std::size_t> first(runs.size());
    std::iota(first.begin(), first.end(), std::size_t{0});
    const auto root = [&](std::size_t i) {
        while (first[i] != i) i = first[i] = first[first[i]];
        return i;
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& a = runs[i];
        const std::size_t end = rowStart[static_cast<std::size_t>(std::min(h - 1, a.y + margin)) + 1];
        for (std::size_t j = i + 1; j < end; ++j) {
            const Run& b = runs[j];
            if (b.x0 - margin > a.x1 || a.x0 - margin > b.x1) continue;
            const std::size_t ra = root(i), rb = root(j);
            if (ra != rb) first[std::max(ra, rb)] = std::min(ra, rb);
        }
    }
    std::vector<QRect> shapes;
    std::vector<int> shapeOf(runs.size(), -1);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::size_t r = root(i);
        const QRect run(runs[i].x0, runs[i].y, runs[i].x1 - runs[i].x0 + 1, 1);
        if (shapeOf[r] < 0) {
            shapeOf[r] = static_cast<int>(shapes.size());
            shapes.push_back(run);
        } else {
            shapes[static_cast<std::size_t>(shapeOf[r])] |= run;
        }
    }
    return shapes;
}

QString Describe(const std::vector<QRect>& shapes) {
    QString text;
    for (const QRect& r : shapes) text += QString(" [%1,%2 %3x%4]").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return text;
}

// The faces the labels are measured in, loaded from their files so that the
// result does not depend on what else the machine has installed: DejaVu Sans,
// all a fresh machine has, and Liberation Sans, of Arial's metrics, which the
// program meets wherever Arial or a face standing for it is installed.
struct PinnedFace {
    const char* name;
    const char* file;
    const char* package;
};
constexpr PinnedFace kPinnedFaces[] = {
    {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"},
    {"LiberationSans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "fonts-liberation2"},
};

QString LoadFace(const PinnedFace& face) {
    const int id = QFontDatabase::addApplicationFont(face.file);
    return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
}

// Of two items or more the legend shows one entry for each item, in its
// colour and with its whole text; of one it is hidden (the axis names it).
void ExpectLegendTellsItemsApart(Graph3DView& view, const PlotGraphData& data, const std::string& where) {
    EXPECT_EQ(view.Legend()->isVisible(), data.j > 1) << where;
    if (data.j == 1) return;
    const QList<QWidget*> entries = view.Legend()->findChildren<QWidget*>("LegendEntry");
    ASSERT_EQ(entries.size(), data.j) << where;
    const QList<QScatter3DSeries*> series = view.Scatter()->seriesList();
    for (int s = 0; s < data.j; ++s) {
        const auto* text = entries[s]->findChild<QLabel*>("LegendText");
        const auto* swatch = entries[s]->findChild<QLabel*>("LegendSwatch");
        ASSERT_TRUE(text && swatch) << where;
        EXPECT_EQ(text->text().toStdString(), data.YTexts[static_cast<std::size_t>(s)]) << where;
        EXPECT_GE(text->width(), text->sizeHint().width()) << where << " " << s;
        EXPECT_TRUE(entries[s]->isVisible()) << where << " " << s;
        EXPECT_TRUE(view.Legend()->rect().contains(entries[s]->geometry())) << where << " " << s;
        const QImage box = swatch->pixmap().toImage();
        EXPECT_EQ(box.pixelColor(box.width() / 2, box.height() / 2), series[s]->baseColor()) << where << " " << s;
    }
    // The colours differ from item to item.
    for (int s = 1; s < data.j; ++s) EXPECT_NE(series[s]->baseColor(), series[s - 1]->baseColor()) << where;
}

// Every camera position the view allows, at the sizes the window gives it,
// in each pinned face: every axis shows its title and at least two tick
// labels, on round grid lines, and no label or title touches another.
// The camera cannot be tipped beyond the elevations that allow this. Each
// face is its own test, so that the two sweeps can run side by side.
class Graph3DFaceTest : public Graph3DTest, public ::testing::WithParamInterface<std::tuple<PinnedFace, int>> {};

TEST_P(Graph3DFaceTest, EveryAxisShowsItsTitleAndTwoLabelsApartFromEveryCamera) {
    if (!Graph3DAvailable()) GTEST_SKIP() << "no OpenGL on this display (run under xvfb: graph3d_xvfb)";
    const auto& [face, items] = GetParam();
    FormGRAPH form;
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    PlotGraphData data = Alloys(items);
    if (items == 1) data.YTexts = {"Mg Elemental Percents"};
    PlotLoadGraph(form, 21, false, false, 0, 0, false, data, sample, offPeaks);
    ASSERT_NE(form.View3D, nullptr);
    form.show();
    QApplication::processEvents();
    Graph3DView& view = *form.View3D;
    // The vertical axis is titled for what its items hold.
    EXPECT_EQ(view.Axis(1)->title().toStdString(), items == 1 ? "Mg Elemental Percents" : "Elemental Percents");
    Q3DCamera* camera = view.Scatter()->scene()->activeCamera();
    // The opening camera is one the view allows.
    EXPECT_GE(camera->yRotation(), kGraph3DLowestElevation);
    EXPECT_LE(camera->yRotation(), kGraph3DHighestElevation);
    // Tipped beyond either end, the camera stays at that end.
    for (const float tip : {-30.0f, 0.0f, kGraph3DLowestElevation - 5, kGraph3DHighestElevation + 5, 90.0f}) {
        camera->setCameraPosition(45, tip, camera->zoomLevel());
        EXPECT_FLOAT_EQ(camera->yRotation(), std::clamp(tip, kGraph3DLowestElevation, kGraph3DHighestElevation))
            << tip;
    }
    // The view at the size it opens with, the least size of the window, a
    // large one and a tall one on a 1280x800 screen.
    const QSize sizes[] = {view.Widget()->size(), {640, 440}, {1040, 700}, {640, 700}};
    const QFont opened = view.Scatter()->activeTheme()->font();
    {
        const QString family = LoadFace(face);
        ASSERT_FALSE(family.isEmpty()) << face.file << " is missing: scripts/setup installs " << face.package;
        QFont font = opened;
        font.setFamily(family);
        view.Scatter()->activeTheme()->setFont(font);
        ASSERT_EQ(QFontInfo(view.Scatter()->activeTheme()->font()).family(), family);
        // The legend, under the view, in the window's own font.
        QFont windowFont = view.Legend()->font();
        windowFont.setFamily(family);
        view.Legend()->setFont(windowFont);
        for (const QSize& size : sizes) {
            view.Widget()->resize(size);
            QApplication::processEvents();
            ExpectLegendTellsItemsApart(view, data, QString("%1 %2x%3").arg(family).arg(size.width()).arg(size.height()).toStdString());
        }
        InkLabelsOnly(view);
        for (const QSize& size : sizes)
            for (float elevation = kGraph3DLowestElevation; elevation <= kGraph3DHighestElevation; elevation += 5)
                for (float turn = -180; turn <= 180; turn += 15) {
                    camera->setCameraPosition(turn, elevation, camera->zoomLevel());
                    const std::string where = QString("%1 %2x%3 turn %4 elevation %5")
                                                  .arg(family)
                                                  .arg(size.width())
                                                  .arg(size.height())
                                                  .arg(turn)
                                                  .arg(elevation)
                                                  .toStdString();
                    // The vertical axis's labels are drawn on both of its sides.
                    int ticks = 0, titles = 0;
                    for (int a = 0; a < 3; ++a) {
                        QValue3DAxis* axis = view.Axis(a);
                        // The grid keeps its round step and range; the labels
                        // stand on grid lines.
                        const double step = (axis->max() - axis->min()) / axis->segmentCount();
                        EXPECT_TRUE(RoundStep(step)) << where << " axis " << a << " step " << step;
                        EXPECT_FLOAT_EQ(axis->min(), a == 2 ? 12 : 0) << where;
                        EXPECT_FLOAT_EQ(axis->max(), a == 0 ? 80 : a == 1 ? 60 : 22) << where;
                        for (const QString& label : axis->labels()) {
                            const double lines = label.toDouble() / step;
                            EXPECT_NEAR(lines, std::round(lines), 1e-9) << where << " " << label.toStdString();
                        }
                        EXPECT_TRUE(axis->isTitleVisible()) << where << " axis " << a;
                        EXPECT_GE(axis->labels().size(), 2) << where << " axis " << a;
                        ticks += static_cast<int>(axis->labels().size()) * (a == 1 ? 2 : 1);
                        titles += axis->isTitleVisible() ? 1 : 0;
                    }
                    // Shapes closer than an eighth of a tick label's height
                    // count as touching.
                    const QImage labelsOnly = LabelImage(view, size, false);
                    std::vector<QRect> alone = LabelShapes(labelsOnly, 1);
                    std::vector<int> heights;
                    for (const QRect& r : alone) heights.push_back(std::min(r.width(), r.height()));
                    std::sort(heights.begin(), heights.end());
                    const int margin = heights.empty() ? 2 : std::max(2, heights[heights.size() / 2] / 8);
                    alone = LabelShapes(labelsOnly, margin);
                    EXPECT_EQ(static_cast<int>(alone.size()), ticks) << where << Describe(alone).toStdString();
                    const std::vector<QRect> all = LabelShapes(LabelImage(view, size, true), margin);
                    EXPECT_EQ(static_cast<int>(all.size()), ticks + titles) << where << Describe(all).toStdString();
                }
    }
    view.Scatter()->activeTheme()->setFont(opened);
}

// One, two and three Y items in each face; each is its own test so that
// the sweeps can run side by side.
INSTANTIATE_TEST_SUITE_P(PinnedFaces, Graph3DFaceTest,
                         ::testing::Combine(::testing::ValuesIn(kPinnedFaces), ::testing::Values(1, 2, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<PinnedFace, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "Items";
                         });

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

// How an axis title lies on screen, read from the view drawn with the title
// "M" and a row of underscores: the direction the text runs in (from the M
// on) and the direction its letters stand up in (from the underscores
// toward the top of the M), both with y upward, and the title's height
// across over its length along.
struct TitleReading {
    bool found = false;
    QPointF along, up;
    double aspect = 0;
};

// `without` is the view drawn with no title shown: one drawing serves every
// axis's reading from a camera position.
TitleReading ReadTitle(Graph3DView& view, int a, const QSize& size, const QImage& without) {
    QValue3DAxis* axis = view.Axis(a);
    const QString kept = axis->title();
    bool shown[3];
    for (int b = 0; b < 3; ++b) {
        shown[b] = view.Axis(b)->isTitleVisible();
        view.Axis(b)->setTitleVisible(b == a);
    }
    axis->setTitle("M____________");
    const QImage with = view.Render(size).convertToFormat(QImage::Format_RGB32);
    axis->setTitle(kept);
    for (int b = 0; b < 3; ++b) view.Axis(b)->setTitleVisible(shown[b]);
    // The title's pixels are those it changes; its text is drawn in blue on
    // green (the box's edges, blended with the white around it, are not).
    std::vector<QPointF> box, text;
    for (int y = 0; y < with.height(); ++y) {
        const auto* withLine = reinterpret_cast<const QRgb*>(with.constScanLine(y));
        const auto* withoutLine = reinterpret_cast<const QRgb*>(without.constScanLine(y));
        for (int x = 0; x < with.width(); ++x) {
            const QRgb p = Opaque(withLine[x]);
            if (p == Opaque(withoutLine[x])) continue;
            box.emplace_back(x, -y);
            if (qBlue(p) > 60 && qRed(p) < 40) text.emplace_back(x, -y);
        }
    }
    TitleReading r;
    if (box.size() < 100 || text.size() < 30) return r;
    QPointF mid;
    for (const QPointF& p : box) mid += p;
    mid /= static_cast<double>(box.size());
    double xx = 0, yy = 0, xy = 0;
    for (const QPointF& p : box) {
        const QPointF d = p - mid;
        xx += d.x() * d.x();
        yy += d.y() * d.y();
        xy += d.x() * d.y();
    }
    const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
    const QPointF e1(std::cos(angle), std::sin(angle)), e2(-e1.y(), e1.x());
    const auto along = [&](const QPointF& p) { return QPointF::dotProduct(p - mid, e1); };
    const auto across = [&](const QPointF& p) { return QPointF::dotProduct(p - mid, e2); };
    double lo = 1e9, hi = -1e9, low = 1e9, high = -1e9;
    for (const QPointF& p : box) {
        lo = std::min(lo, along(p));
        hi = std::max(hi, along(p));
        low = std::min(low, across(p));
        high = std::max(high, across(p));
    }
    r.aspect = (high - low) / (hi - lo);
    // The M fills the text's height at one end; the underscores are a thin
    // line, at the foot of the letters.
    double first = 1e9, last = -1e9;
    for (const QPointF& p : text) {
        first = std::min(first, along(p));
        last = std::max(last, along(p));
    }
    const double end = 0.08 * (last - first);
    double spread[2][2] = {{1e9, -1e9}, {1e9, -1e9}};
    for (const QPointF& p : text) {
        const int at = along(p) < first + end ? 0 : along(p) > last - end ? 1 : -1;
        if (at < 0) continue;
        spread[at][0] = std::min(spread[at][0], across(p));
        spread[at][1] = std::max(spread[at][1], across(p));
    }
    const int m = spread[0][1] - spread[0][0] > spread[1][1] - spread[1][0] ? 0 : 1;
    const int line = 1 - m;
    r.along = m == 0 ? e1 : -e1;
    const double foot = (spread[line][0] + spread[line][1]) / 2, top = (spread[m][0] + spread[m][1]) / 2;
    r.up = top > foot ? e2 : -e2;
    r.found = true;
    return r;
}

// The camera's limits and the turns where a floor axis is seen side-on
// (just before, at and past each quarter turn, and the most extreme turn,
// just below the half turn) and from a corner: every title
// reads the right way round, runs no further than a little past upright,
// and keeps at least half the length it shows where it is seen square on.
TEST_F(Graph3DTest, EveryTitleReadsAtTheElevationLimitsAndSideOn) {
    if (!Graph3DAvailable()) GTEST_SKIP() << "no OpenGL on this display (run under xvfb: graph3d_xvfb)";
    FormGRAPH form;
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    PlotLoadGraph(form, 21, false, false, 0, 0, false, Alloys(2), sample, offPeaks);
    ASSERT_NE(form.View3D, nullptr);
    form.show();
    QApplication::processEvents();
    Graph3DView& view = *form.View3D;
    Q3DScatter* graph = view.Scatter();
    Q3DTheme* theme = graph->activeTheme();
    theme->setBackgroundEnabled(false);
    theme->setGridEnabled(false);
    theme->setWindowColor(Qt::white);
    theme->setLabelBackgroundEnabled(true);
    theme->setLabelBorderEnabled(false);
    theme->setLabelBackgroundColor(QColor(0, 255, 0));
    theme->setLabelTextColor(QColor(0, 0, 255));
    for (QScatter3DSeries* s : graph->seriesList()) s->setVisible(false);
    Q3DCamera* camera = graph->scene()->activeCamera();
    const QSize size(1280, 880);
    std::vector<float> turns;
    for (const float quarter : {-180.0f, -90.0f, 0.0f, 90.0f})
        for (const float past : {-0.1f, -0.01f, 0.0f, 0.01f, 0.03f, 0.1f, 0.3f}) turns.push_back(quarter + past);
    turns.push_back(179.9f);  // the most extreme turn, from below the half turn
    turns.push_back(179.99f);
    for (const float corner : {-135.0f, -45.0f, 45.0f, 135.0f}) turns.push_back(corner);
    double flattest = 1e9;
    std::vector<std::pair<std::string, double>> aspects;
    for (const float elevation : {kGraph3DLowestElevation, kGraph3DHighestElevation})
        for (const float turn : turns) {
            camera->setCameraPosition(turn, elevation, camera->zoomLevel());
            const QImage without = LabelImage(view, size, false);
            for (int a = 0; a < 3; ++a) {
                const std::string where = QString("turn %1 (camera %2) elevation %3 axis %4")
                                              .arg(turn)
                                              .arg(camera->xRotation())
                                              .arg(elevation)
                                              .arg(a)
                                              .toStdString();
                const TitleReading r = ReadTitle(view, a, size, without);
                ASSERT_TRUE(r.found) << where << ": no title to read";
                // Not mirrored: the letters stand to the left of the way
                // the text runs.
                EXPECT_GT(r.along.x() * r.up.y() - r.along.y() * r.up.x(), 0) << where << " mirrored";
                // Not upside down: the text runs rightward, or up or down
                // with at most a 30-degree lean back.
                EXPECT_GT(r.along.x(), -0.5) << where << " upside down, running " << r.along.x() << ","
                                             << r.along.y();
                flattest = std::min(flattest, r.aspect);
                aspects.emplace_back(where, r.aspect);
            }
        }
    for (const auto& [where, aspect] : aspects) EXPECT_LT(aspect, 2 * flattest) << where << " squashed";
}

}  // namespace
}  // namespace tarvelin

#include <QEventLoop>
#include <QScreen>
#include <QTimer>

namespace tarvelin {
namespace {

// Waits, bounded, until the view's window is exposed on the display: the
// window draws nothing on screen before. The bound only ends a wait for a
// display that never answers.
bool WaitExposed(QWindow* window) {
    if (window->isExposed()) return true;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (window->isExposed()) loop.quit();
    });
    bound.start(20000);
    poll.start(0);
    loop.exec();
    return window->isExposed();
}

// Pixels of `colour` (within a little of it) in `image`.
int PixelsNear(const QImage& shown, const QColor& colour) {
    const QImage image = shown.convertToFormat(QImage::Format_RGB32);
    const int red = colour.red(), green = colour.green(), blue = colour.blue(), width = image.width();
    int near = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (std::abs(qRed(line[x]) - red) + std::abs(qGreen(line[x]) - green) + std::abs(qBlue(line[x]) - blue) < 90)
                ++near;
    }
    return near;
}

// The window as the operator turns and tips it: at three window sizes the
// camera goes round in steps of 30 degrees and through the elevations it
// allows (and beyond either limit, where it is held back), each drawn on
// screen by the window's own drawing and read back from the display. Between
// sizes the graph is loaded afresh with another number of items, so that
// the series of the last load are freed while the view goes on drawing.
// Memory faults here show under the sanitizer builds of scripts/sanitize.
TEST_F(Graph3DTest, TheWindowDrawsEveryCameraPositionAtEachSizeOnScreen) {
    if (!Graph3DAvailable()) GTEST_SKIP() << "no OpenGL on this display (run under xvfb: graph3d_xvfb)";
    FormGRAPH form;
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    PlotLoadGraph(form, 21, false, false, 0, 0, false, Alloys(1), sample, offPeaks);
    ASSERT_NE(form.View3D, nullptr);
    form.show();
    QApplication::processEvents();
    Graph3DView& view = *form.View3D;
    Q3DScatter* graph = view.Scatter();
    ASSERT_TRUE(WaitExposed(graph)) << "the view's window was never exposed";
    Q3DCamera* camera = graph->scene()->activeCamera();
    // The window's least size, a wide one and a tall one on the display.
    const QSize least = form.minimumSizeHint();
    const QSize sizes[] = {least, {1240, 800}, {least.width(), 1000}};
    const float elevations[] = {-30, kGraph3DLowestElevation, 37.5f, kGraph3DHighestElevation, 90};
    int frames = 0;
    for (int k = 0; k < 3; ++k) {
        const int items = 3 - k;  // three, two, then one item
        PlotLoadGraph(form, 21, false, false, 0, 0, false, Alloys(items), sample, offPeaks);
        ASSERT_EQ(view.SeriesCount(), items);
        form.resize(sizes[k]);
        QApplication::processEvents();
        ASSERT_TRUE(WaitExposed(graph)) << sizes[k].width() << "x" << sizes[k].height();
        const QColor colour = graph->seriesList().at(0)->baseColor();
        for (const float elevation : elevations)
            for (float turn = -180; turn <= 180; turn += 30) {
                camera->setCameraPosition(turn, elevation, camera->zoomLevel());
                const std::string where = QString("%1x%2 turn %3 elevation %4")
                                              .arg(graph->width())
                                              .arg(graph->height())
                                              .arg(turn)
                                              .arg(elevation)
                                              .toStdString();
                EXPECT_GE(camera->yRotation(), kGraph3DLowestElevation) << where;
                EXPECT_LE(camera->yRotation(), kGraph3DHighestElevation) << where;
                // The frame the window would draw at its next update, drawn
                // now, and what reached the display.
                QEvent update(QEvent::UpdateRequest);
                QCoreApplication::sendEvent(graph, &update);
                const QImage shown = graph->screen()->grabWindow(graph->winId()).toImage();
                ASSERT_EQ(shown.size(), graph->size() * graph->devicePixelRatio()) << where;
                EXPECT_GT(PixelsNear(shown, colour), 20) << where << ": the points are not on screen";
                ++frames;
                QApplication::processEvents();
            }
    }
    EXPECT_EQ(frames, 3 * 5 * 13);
}

}  // namespace
}  // namespace tarvelin
