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

#include "physics/physics_fixture.h"
#include "physics/windows/FormXRAY.h"
#include "physics/xray_lines.h"
#include "reports/plot_globals.h"
#include "reports/windows/FormGRAPH.h"
#include "reports/windows/FormPOLYGON.h"
#include "reports/windows/graph_adapter.h"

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
    window->grab().save("/tmp/FormXRAY.png");

    // "Graph Selected" marks the selected lines over a graph in angstroms.
    FormGRAPH graph;
    Fill(*graph.Graph1, 300);
    for (int p = 1; p <= 300; ++p) graph.Graph1->SetXPosition(p, 1.6 + 0.6 * (p - 1) / 299.0);
    graph.Graph1->SetLeftTitle("LIF cps");
    graph.Graph1->SetBottomTitle("Angstroms");
    graph.Graph1->Draw();
    graph.Controls.TextXray = "6";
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
    graph.grab().save("/tmp/FormGRAPH.png");
    window->close();
}

}  // namespace
}  // namespace tarvelin
