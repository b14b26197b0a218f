// The graph control and the graph windows, offscreen: the data-to-device
// mapping the markers rely on, zooming by a box and back, printing into a
// PDF file, and the x-ray line window loading a range and highlighting an
// element, with markers over a graph.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <vector>

#include "base/plot_globals.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/graph_adapter.h"
#include "physics/physics_fixture.h"
#include "physics/windows/FormXRAY.h"
#include "physics/xray_lines.h"
#include "reports/windows/FormGRAPH.h"
#include "reports/windows/graph3d.h"
#include "support/graph_print.h"

namespace tarvelin {
namespace {

class GraphWindowsTest : public test::PhysicsTest {
protected:
    void TearDown() override {
        XrayWindow = XrayWindowControls{};
        PhysicsTest::TearDown();
    }
    // A set of a sine over -5..5.
    static void Fill(TarvGraph& g, int points) {
        g.SetSetsAndPoints(1, points);
        for (int p = 1; p <= points; ++p) {
            const double x = -5 + 10.0 * (p - 1) / (points - 1);
            g.SetXPosition(p, x);
            g.SetValue(1, p, std::sin(x) * 3);
        }
    }
    static void Mouse(TarvGraph& g, QEvent::Type type, QPointF pixel) {
        QMouseEvent e(type, pixel, g.mapToGlobal(pixel), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&g, &e);
    }
    static QPointF Pixel(TarvGraph& g, double x, double y) {
        return {g.xAxis->coordToPixel(x), g.yAxis->coordToPixel(y)};
    }
    test::Restore<XrayLineWindowGlobals> savedLines_{XrayLines};
    test::Restore<PlotGlobalState> savedPlot_{PlotGlobals};
};

TEST_F(GraphWindowsTest, DeviceMappingAcrossAnAxisThroughZero) {
    FormPOLYGON form;
    TarvGraph& g = *form.Graph1;
    Fill(g, 50);
    g.Draw();
    GraphWindowControls controls;
    controls.Graph1 = &g;
    struct Case {
        double xmin, xmax, ymin, ymax;
    } ranges[] = {{-5, 5, -3, 3}, {2, 8, 1, 4}, {-8, -2, -4, -1}};
    for (const auto& r : ranges) {
        g.SetXAxisRange(r.xmin, r.xmax);
        g.SetYAxisRange(r.ymin, r.ymax);
        g.replot();
        EXPECT_EQ(g.SDKInfo(1), r.xmax);
        EXPECT_EQ(g.SDKInfo(4), r.ymin);
        for (double x : {r.xmin, (r.xmin + r.xmax) / 2, r.xmax})
            for (double y : {r.ymin, r.ymax}) {
                double dx = 0, dy = 0;
                XrayPlotConvert(controls, x, y, dx, dy);
                const QPointF pixel = Pixel(g, x, y);
                EXPECT_NEAR(dx, pixel.x(), 1e-6) << x << " in " << r.xmin << ".." << r.xmax;
                EXPECT_NEAR(dy, g.height() - pixel.y(), 1e-6) << y << " in " << r.ymin << ".." << r.ymax;
                const QPointF back = g.DeviceToData(dx, dy);
                EXPECT_NEAR(back.x(), x, 1e-9);
                EXPECT_NEAR(back.y(), y, 1e-9);
            }
    }
}

// The automatic axes reach a twentieth of their span (of their decades on
// a logarithmic axis) past the extreme points, so those are drawn whole; an
// axis the operator set keeps exactly his range through every redraw.
TEST_F(GraphWindowsTest, AutomaticAxesLeaveAMarginAndASetScaleIsKept) {
    const struct Case {
        const char* name;
        int type;
        std::vector<double> xs, ys;
        double xmin, xmax, ymin, ymax;  // by hand
    } cases[] = {
        // x 2..10 (span 8, margin 0.4), y 100..300 (span 200, margin 10)
        {"linear", 9, {2, 10, 6}, {300, 100, 250}, 1.6, 10.4, 90, 310},
        // negative x -7..-3 (margin 0.2); y through zero -4..16 (margin 1)
        {"negative", 6, {-7, -5, -3}, {-4, 16, 0}, -7.2, -2.8, -5, 17},
        // logarithmic y 10..1000: two decades, 0.1 decade each side
        {"logarithmic", 7, {1, 2, 3}, {10, 1000, 100}, 0.9, 3.1, 10 / std::pow(10, 0.1), 1000 * std::pow(10, 0.1)},
        // one value: the axis over it is 2 wide, then the margin of 0.1
        {"single", 9, {4, 4}, {7, 7}, 2.9, 5.1, 5.9, 8.1},
        // one value on a logarithmic axis: a ratio of 3 round it, then a
        // twentieth of its decades
        {"single logarithmic", 7, {4, 6}, {10, 10}, 3.9, 6.1, 10 / std::pow(3, 0.55), 10 * std::pow(3, 0.55)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormPOLYGON form;
        TarvGraph& g = *form.Graph1;
        g.SetGraphType(c.type);
        g.SetSetsAndPoints(1, static_cast<int>(c.xs.size()));
        for (std::size_t p = 0; p < c.xs.size(); ++p) {
            g.SetXPosition(static_cast<int>(p + 1), c.xs[p]);
            g.SetValue(1, static_cast<int>(p + 1), c.ys[p]);
        }
        // Drawn twice: a redraw never widens the axes again.
        g.Draw();
        g.Draw();
        EXPECT_NEAR(g.SDKInfo(2), c.xmin, 1e-9);
        EXPECT_NEAR(g.SDKInfo(1), c.xmax, 1e-9);
        EXPECT_NEAR(g.SDKInfo(4), c.ymin, 1e-9 * c.ymax);
        EXPECT_NEAR(g.SDKInfo(3), c.ymax, 1e-9 * c.ymax);

        // The operator's scale, on one axis or on both, stays as set.
        g.SetXAxisRange(c.xs[0], c.xs[1] + 1);
        g.Draw();
        EXPECT_EQ(g.SDKInfo(2), c.xs[0]);
        EXPECT_EQ(g.SDKInfo(1), c.xs[1] + 1);
        EXPECT_NEAR(g.SDKInfo(4), c.ymin, 1e-9 * c.ymax);
        g.SetYAxisRange(20, 40);
        g.Draw();
        EXPECT_EQ(g.SDKInfo(4), 20);
        EXPECT_EQ(g.SDKInfo(3), 40);
        // "Zoom Full" gives the automatic axes, with their margin, again.
        form.Command2_Click();
        EXPECT_NEAR(g.SDKInfo(2), c.xmin, 1e-9);
        EXPECT_NEAR(g.SDKInfo(3), c.ymax, 1e-9 * c.ymax);
    }
}

TEST_F(GraphWindowsTest, ZoomBoxThenZoomFull) {
    FormPOLYGON form;
    TarvGraph& g = *form.Graph1;
    Fill(g, 10000);
    form.Command2_Click();
    const QCPRange fullX = g.xAxis->range(), fullY = g.yAxis->range();
    // Drag from (-2, 2) to (3, -1): negative minimums stay on this window.
    Mouse(g, QEvent::MouseButtonPress, Pixel(g, -2, 2));
    Mouse(g, QEvent::MouseMove, Pixel(g, 0, 0));
    EXPECT_TRUE(g.ZoomBoxShown());
    Mouse(g, QEvent::MouseMove, Pixel(g, 3, -1));
    EXPECT_TRUE(g.ZoomBoxShown());
    Mouse(g, QEvent::MouseButtonRelease, Pixel(g, 3, -1));
    EXPECT_FALSE(g.ZoomBoxShown());
    EXPECT_NEAR(g.xAxis->range().lower, -2, 0.05);
    EXPECT_NEAR(g.xAxis->range().upper, 3, 0.05);
    EXPECT_NEAR(g.yAxis->range().lower, -1, 0.05);
    EXPECT_NEAR(g.yAxis->range().upper, 2, 0.05);
    EXPECT_FALSE(form.LabelXPos->text().isEmpty());
    // A click without dragging changes nothing.
    const QCPRange zoomed = g.xAxis->range();
    Mouse(g, QEvent::MouseButtonPress, Pixel(g, 0, 0));
    Mouse(g, QEvent::MouseButtonRelease, Pixel(g, 0, 0));
    EXPECT_EQ(g.xAxis->range(), zoomed);
    form.Command2_Click();
    EXPECT_EQ(g.xAxis->range(), fullX);
    EXPECT_EQ(g.yAxis->range(), fullY);
    form.show();
    QApplication::processEvents();
    form.grab().save(QString::fromStdString(folder() + "FormPOLYGON.png"));
}

TEST_F(GraphWindowsTest, WavescanGraphZoomKeepsItsMinimumAtZero) {
    FormGRAPH form;
    TarvGraph& g = *form.Graph1;
    Fill(g, 100);
    g.Draw();
    form.Controls.CommandXrayEnabled = true;  // a wavescan graph
    Mouse(g, QEvent::MouseButtonPress, Pixel(g, -2, 2));
    Mouse(g, QEvent::MouseMove, Pixel(g, 1, 0));
    Mouse(g, QEvent::MouseButtonRelease, Pixel(g, 3, -1));
    EXPECT_EQ(g.yAxis->range().lower, 0);
    EXPECT_EQ(g.xAxis->range().lower, 0);
}

TEST_F(GraphWindowsTest, PrintingWithoutAPrinterWritesAPdf) {
    FormPOLYGON form;
    Fill(*form.Graph1, 200);
    form.Command2_Click();
    const std::string pdf = folder() + "graph.PDF";
    for (bool mono : {false, true}) {
        PlotGlobals.ForceBlackAndWhite = mono;
        QFile::remove(QString::fromStdString(pdf));
        op().fileAnswers.push_back(pdf);
        ASSERT_TRUE(ZoomPrintGraph(*form.Graph1));
        QFile file(QString::fromStdString(pdf));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_GT(file.size(), 1000);
        EXPECT_TRUE(file.read(5) == "%PDF-");
    }
    EXPECT_FALSE(ZoomPrintGraph(*form.Graph1));  // the operator cancelled the file
}

TEST_F(GraphWindowsTest, LineWindowLoadsARangeHighlightsAnElementAndMarksTheGraph) {
    CopyShippedFile("XRAY.MDB");
    XrayLines.XrayRangeStart = 1.6f;
    XrayLines.XrayRangeStop = 2.2f;
    XrayGetDatabase();
    FormXRAY* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* x = qobject_cast<FormXRAY*>(w)) window = x;
    ASSERT_NE(window, nullptr);
    ASSERT_GT(window->ListXray->count(), 5);
    EXPECT_EQ(window->TextStart->text(), "1.6");
    window->ComboElement->setCurrentText("Fe");
    int selected = 0;
    for (int i = 0; i < window->ListXray->count(); ++i) {
        const bool fe = window->ListXray->item(i)->text().startsWith("Fe");
        EXPECT_EQ(window->ListXray->item(i)->isSelected(), fe) << window->ListXray->item(i)->text().toStdString();
        selected += fe;
    }
    EXPECT_GT(selected, 2);
    window->resize(window->sizeHint());
    window->grab().save(QString::fromStdString(folder() + "FormXRAY.png"));

    // "Graph Selected" marks the selected lines over a graph in angstroms.
    FormGRAPH graph;
    Fill(*graph.Graph1, 300);
    for (int p = 1; p <= 300; ++p) graph.Graph1->SetXPosition(p, 1.6 + 0.6 * (p - 1) / 299.0);
    graph.Graph1->SetLeftTitle("LIF cps");
    graph.Graph1->SetBottomTitle("Angstroms");
    graph.Graph1->Draw();
    graph.Controls.YRange = 6;
    graph.Controls.ListXray = XrayWindow.ListXray;
    window->Graph = &graph.Controls;
    XrayWindow.CommandGraphSelectedEnabled = true;
    window->Refresh();
    window->CommandGraphSelected->click();
    EXPECT_NEAR(graph.Graph1->SDKInfo(2), 1.6, 1e-5);
    // On a wavescan graph every repaint draws the marked lines.
    graph.Controls.CommandXrayEnabled = true;
    graph.Graph1->SetPaintEvents(true);
    graph.resize(graph.sizeHint());
    graph.show();
    QApplication::processEvents();
    graph.grab().save(QString::fromStdString(folder() + "FormGRAPH.png"));
    // The marked lines' labels print as the screen shows them.
    const std::string pdf = folder() + "marked.PDF";
    op().fileAnswers.push_back(pdf);
    graph.CommandPrint->click();
    test::ExpectPrintedAsShown(*graph.Graph1, pdf, folder() + "shown.pdf", {"Fe"}, "a graph with marked lines");
    window->close();
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

PlotGraphData Data(int m, int j = 1) {
    PlotGraphData d;
    d.m = m;
    d.j = j;
    d.XText = "Spectrometer position";
    for (int p = 1; p <= m; ++p) d.X.push_back(static_cast<float>(p));
    d.Y.assign(static_cast<std::size_t>(j), std::vector<double>(static_cast<std::size_t>(m), 5));
    d.Errors = d.Y;
    d.Middle = d.Y;
    for (int s = 1; s <= j; ++s) d.YTexts.push_back("Set " + std::to_string(s));
    return d;
}

TEST_F(GraphWindowsTest, PlottedStylesErrorBarsAndHotHit) {
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    struct Case {
        int m;
        int style;
    } lines[] = {{150, 5}, {250, 4}};
    for (const auto& c : lines) {
        FormGRAPH form;
        PlotLoadGraph(form, 6, false, false, 0, 0, false, Data(c.m), sample, offPeaks);
        EXPECT_EQ(form.Graph1->SymbolStyle(), c.style) << c.m;
        EXPECT_FALSE(form.CommandXray->isEnabled());
    }
    // "Plot Nth Bars" with 300 points: a bar on every 6th point; 60 points: on each.
    for (int m : {300, 60}) {
        FormGRAPH form;
        PlotGraphData d = Data(m, 2);
        d.NthBars = true;
        PlotLoadGraph(form, 9, false, false, 0, 0, true, d, sample, offPeaks);
        const int n = m == 300 ? 6 : 1;
        for (int p = 1; p <= 13; ++p) EXPECT_EQ(form.Graph1->UpperBar(2, p) != 0, (p - 1) % n == 0) << m << " " << p;
    }
    // Hot hit on the third point of set 2.
    FormGRAPH form;
    PlotGraphData d = Data(10, 2);
    d.Y[1][2] = 8;
    PlotLoadGraph(form, 9, false, false, 0, 0, false, d, sample, offPeaks);
    // The caption names the mode in force, the tip what pressing the button does.
    EXPECT_EQ(form.CommandHotHitTrack->text(), "Zoom On (click and drag)");
    EXPECT_TRUE(form.CommandHotHitTrack->toolTip().startsWith("Press to switch to hot hit"));
    form.CommandHotHitTrack->click();
    EXPECT_EQ(form.CommandHotHitTrack->text(), "Hot Hit On (click symbol)");
    EXPECT_TRUE(form.CommandHotHitTrack->toolTip().startsWith("Press to switch to zoom"));
    EXPECT_TRUE(form.Graph1->HotHitEvents());
    TarvGraph& g = *form.Graph1;
    Mouse(g, QEvent::MouseButtonPress, Pixel(g, 3, 8));
    EXPECT_EQ(form.LabelTrack->text().toStdString(), " 2,  3,  3.00000,  8.00000");
}

TEST_F(GraphWindowsTest, HighOffPeakPickedOnAWavescanGraph) {
    for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XRAY.MDB"}) CopyShippedFile(f);
    const SampleRecord sample = test::FeWavescanSample();
    PlotOffPeaks offPeaks{48600, 47600, 49000, 47200};
    PlotGraphData d = Data(200);
    for (int p = 1; p <= 200; ++p) {
        const float x = 47000 + 10.0f * p;
        d.X[static_cast<std::size_t>(p - 1)] = x;
        d.Y[0][static_cast<std::size_t>(p - 1)] = 40 + 900 * std::exp(-0.5f * std::pow((x - 48100) / 90, 2.0f));
    }
    d.YTexts = {"LIF cps"};
    FormGRAPH form;
    PlotLoadGraph(form, 6, false, true, 1, 1, false, d, sample, offPeaks);
    EXPECT_TRUE(form.CommandXray->isEnabled());
    EXPECT_TRUE(form.CommandModelBackground->isEnabled());
    EXPECT_GT(form.Controls.ListXray.Count(), 0u);
    form.CommandHigh->click();
    TarvGraph& g = *form.Graph1;
    Mouse(g, QEvent::MouseButtonPress, Pixel(g, 49020, 100));
    Mouse(g, QEvent::MouseButtonRelease, Pixel(g, 49020, 100));
    EXPECT_NEAR(PlotGlobals.PlotHiPeak, 49020, 15);
    EXPECT_EQ(form.GraphMouseMode, 0);
    const float picked = PlotGlobals.PlotHiPeak;
    // A high off-peak below the on-peak (48100) or a low one above it is refused.
    for (QPushButton* which : {form.CommandHigh, form.CommandLow}) {
        const float x = which == form.CommandHigh ? 47900 : 48300;
        op().boxes.clear();
        which->click();
        Mouse(g, QEvent::MouseButtonPress, Pixel(g, x, 100));
        Mouse(g, QEvent::MouseButtonRelease, Pixel(g, x, 100));
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "XrayPlotChangeOffPeaks");
        EXPECT_NE(op().boxes[0].text.find("the on-peak position 48100"), std::string::npos) << op().boxes[0].text;
        EXPECT_EQ(form.GraphMouseMode, 0);
    }
    EXPECT_EQ(PlotGlobals.PlotHiPeak, picked);
    EXPECT_EQ(PlotGlobals.PlotLoPeak, 47600);
    ASSERT_TRUE(PlotApplyOffPeaks(1, offPeaks));
    EXPECT_EQ(offPeaks.HiPeak, picked);
    EXPECT_EQ(offPeaks.LoPeak, 47600);
    EXPECT_NEAR(offPeaks.WaveScanHiPeak, picked + 70, 1e-2);  // a thousandth of the 70000-unit travel
    EXPECT_EQ(offPeaks.WaveScanLoPeak, 47200);
    EXPECT_FALSE(PlotApplyOffPeaks(1, offPeaks));  // nothing moved since
    form.OptionKLM[KLMOption::AllElements]->click();
    form.resize(form.sizeHint());
    form.show();
    QApplication::processEvents();
    form.grab().save(QString::fromStdString(folder() + "FormGRAPH-wavescan.png"));
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

TEST_F(GraphWindowsTest, PrintModePrintsTheGraphAndClosesTheWindow) {
    PlotGlobals.PlotPrintMode = true;
    const std::string pdf = folder() + "printed.PDF";
    op().fileAnswers.push_back(pdf);
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    bool changed = true;
    PlotGraphData d;
    d.m = 20;
    d.j = 1;
    d.YTexts = {"Counts"};
    for (int p = 1; p <= 20; ++p) d.X.push_back(static_cast<float>(p));
    d.Y = {std::vector<double>(20, 3)};
    EXPECT_FALSE(PlotDoGraph(changed, 9, false, false, 0, 0, false, d, sample, offPeaks));
    EXPECT_FALSE(changed);
    EXPECT_GT(QFile(QString::fromStdString(pdf)).size(), 1000);
}

}  // namespace
}  // namespace tarvelin


namespace tarvelin {
namespace {

// Each kind of graph the graph windows print, printed with their Print
// button into a PDF page and compared with the graph as it shows.
TEST_F(GraphWindowsTest, PrintedGraphsShowTheirTextsAsOnScreenScaledToThePage) {
    SampleRecord sample;
    PlotOffPeaks offPeaks;
    const auto check = [&](QDialog& window, TarvGraph& graph, QPushButton* print, const std::string& where) {
        window.show();
        QApplication::processEvents();
        const std::string pdf = folder() + "printed.PDF";
        QFile::remove(QString::fromStdString(pdf));
        op().fileAnswers.push_back(pdf);
        print->click();
        ASSERT_TRUE(QFile::exists(QString::fromStdString(pdf))) << where;
        test::ExpectPrintedAsShown(graph, pdf, folder() + "shown.pdf", test::TickLabelsOf(graph), where);
        window.hide();
    };
    {
        // A peak-centre scan: labelled points, titles on every side.
        FormPOLYGON form;
        TarvGraph& g = *form.Graph1;
        Fill(g, 9);
        for (int p = 1; p <= 9; ++p) g.SetPointLabel(p, QString::number(p));
        g.SetLabelsShown(true);
        g.SetGraphTitle("Peak Center fe ka Spectrometer 2");
        g.SetBottomTitle("Spectrometer Position");
        g.SetLeftTitle("Counts Per Second");
        g.SetAxesAutomatic();
        g.Draw();
        check(form, g, form.CommandPrint, "a peak-centre scan");
    }
    {
        FormGRAPH form;
        PlotGraphData d = Data(40, 2);
        for (int p = 0; p < 40; ++p) d.Y[1][static_cast<std::size_t>(p)] = 100.0f + 7.5f * static_cast<float>(p);
        PlotLoadGraph(form, 9, false, false, 0, 0, false, d, sample, offPeaks);
        check(form, *form.Graph1, form.CommandPrint, "a Plot! graph of two sets");
    }
    {
        // Without OpenGL a 3-D plot shows, and prints, its x-y projection.
        if (Graph3DAvailable()) return;
        FormGRAPH form;
        PlotGraphData d = Data(25);
        d.MiddleText = "Y Stage Coordinates";
        for (int p = 0; p < 25; ++p) d.Middle[0][static_cast<std::size_t>(p)] = static_cast<float>(p % 5);
        PlotLoadGraph(form, 21, false, false, 0, 0, false, d, sample, offPeaks);
        check(form, *form.Graph1, form.CommandPrint, "a 3-D plot's projection");
    }
}

}  // namespace
}  // namespace tarvelin
