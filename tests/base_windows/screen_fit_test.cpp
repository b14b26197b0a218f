// Windows within the screen an operator has, and a graph's legend beside
// its data rather than over it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <memory>

#include "base/windows/graph_adapter.h"
#include "base/windows/screen_fit.h"

namespace tarvelin {
namespace {

// The free area of a laptop's and of a small screen, each below a panel of
// 28 px: a fake geometry, not the window system's.
const QRect kLaptop(0, 28, 1280, 800 - 28);
const QRect kSmall(0, 28, 1024, 768 - 28);

TEST(ScreenFitTest, AFrameIsMovedTheLeastAndCutOnlyWhereTheScreenIsSmaller) {
    const struct Case {
        const char* name;
        QRect screen, frame;
        QSize least;
        QRect within;
    } cases[] = {
        // The Analyze! window, 760 px tall with its title bar, opened at y = 60.
        {"Analyze! at y = 60 on the laptop", kLaptop, QRect(320, 60, 657, 800), QSize(657, 400),
         QRect(320, 28, 657, 772)},
        {"Analyze! at y = 60 on the small screen", kSmall, QRect(320, 60, 657, 800), QSize(657, 400),
         QRect(320, 28, 657, 740)},
        {"inside already", kLaptop, QRect(100, 100, 400, 300), QSize(100, 100), QRect(100, 100, 400, 300)},
        {"past the right and bottom edges", kSmall, QRect(900, 700, 400, 300), QSize(100, 100),
         QRect(624, 468, 400, 300)},
        {"above and left of the screen", kLaptop, QRect(-50, -10, 400, 300), QSize(100, 100),
         QRect(0, 28, 400, 300)},
        {"wider than the small screen", kSmall, QRect(10, 40, 1200, 500), QSize(600, 100),
         QRect(0, 40, 1024, 500)},
        {"a least size larger than the screen", kSmall, QRect(200, 200, 1100, 900), QSize(1100, 800),
         QRect(0, 28, 1100, 800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MiscFrameWithin(c.frame, c.screen, c.least), c.within);
    }
}

// A window placed below the screen's bottom edge (as a centring on the
// whole screen does, or a size taken after it was placed) is moved within
// the free area as it is shown, whatever kind of window it is.
TEST(ScreenFitTest, EveryShownWindowLiesWithinTheFreeAreaOfItsScreen) {
    MiscKeepWindowsOnScreen();
    for (const QSize size : {QSize(641, 760), QSize(1400, 300)}) {
        SCOPED_TRACE(size.height());
        auto window = std::make_unique<QWidget>();
        window->setMinimumSize(200, 200);
        window->resize(size);
        window->move(300, 60);
        window->show();
        QApplication::processEvents();
        const QRect area = window->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(MiscOuterFrame(window.get())))
            << MiscOuterFrame(window.get()).y() << " " << MiscOuterFrame(window.get()).height();
    }
}

// Two sets named in the legend: the legend lies outside the axes' rectangle,
// where no point or line of the data is drawn.
TEST(ScreenFitTest, AGraphsLegendLiesOffItsData) {
    TarvGraph graph;
    graph.resize(600, 400);
    graph.SetSetsAndPoints(2, 3);
    for (int s = 1; s <= 2; ++s)
        for (int p = 1; p <= 3; ++p) {
            graph.SetXPosition(s, p, p);
            graph.SetValue(s, p, s * 10.0 + p);
        }
    graph.SetLegendText(1, "Total");
    graph.SetLegendText(2, "Si");
    graph.Draw();
    graph.replot();
    ASSERT_TRUE(graph.legend->visible());
    EXPECT_FALSE(graph.legend->outerRect().intersects(graph.axisRect()->outerRect()))
        << "legend " << graph.legend->outerRect().y() << ", axes end at " << graph.axisRect()->outerRect().bottom();
    EXPECT_GT(graph.axisRect()->rect().height(), 200);
}

}  // namespace
}  // namespace tarvelin
