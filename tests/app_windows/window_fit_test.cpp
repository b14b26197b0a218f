// The measure of the window test: it names a text that its control cuts,
// with the fonts of this machine, and passes one shown whole.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <string>

#include "app_windows/window_fit.h"

namespace tarvelin::test {
namespace {

// No faults give an empty string, which is what the tests compare with for a window that passes.
std::string Joined(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& f : faults) text += f + "\n";
    return text;
}

// A window holding one control placed by hand, as the windows laid out in
// twips place theirs.
struct Placed {
    const char* what;
    // Makes the control in the window; `cut` asks for a place too small for its text.
    std::function<void(QWidget& window, bool cut)> make;
    const char* named;  // what the fault names
};

// Each control is made twice in a window of its own, first large enough and then too small. The
// sizes come from the fonts in use, not from fixed pixels, so both outcomes hold on any machine.
TEST(WindowFaultsTest, AControlPlacedTooSmallForItsTextIsNamedAndOneLargeEnoughIsNot) {
    // The bare text, without frame, margins or check mark. A control made exactly this wide is
    // therefore a little too narrow, which tests that the measure takes the style's share off.
    const auto textWidth = [](const QWidget& w, const QString& text) { return w.fontMetrics().horizontalAdvance(text); };
    const Placed cases[] = {
        {"label",
         [&](QWidget& window, bool cut) {
             auto* l = new QLabel("HOLDER.SVG", &window);
             l->setObjectName("LabelFile");
             const int whole = l->sizeHint().width();
             l->setGeometry(10, 10, cut ? whole / 2 : whole, l->sizeHint().height());
         },
         "LabelFile \"HOLDER.SVG\""},
        {"word-wrapped label",
         [&](QWidget& window, bool cut) {
             auto* l = new QLabel("Un 1 Alloy A\nTakeOff = 40 KiloVolts = 15\nBeam Current = 20", &window);
             l->setObjectName("LabelDescription");
             l->setWordWrap(true);
             // Twice the longest line, so that no line wraps and the text keeps its three lines.
             // The cut label gets the height of two.
             const int width = 2 * textWidth(*l, "TakeOff = 40 KiloVolts = 15");
             l->setGeometry(10, 10, width, cut ? l->fontMetrics().height() * 2 : l->heightForWidth(width));
         },
         "LabelDescription"},
        {"button",
         [&](QWidget& window, bool cut) {
             auto* b = new QPushButton("Remove Faraday", &window);
             b->setObjectName("CommandBeamOnOff");
             // The cut button is as wide as its text, and the frame then takes part of that. The
             // size hint leaves room for both.
             b->setGeometry(10, 10, cut ? textWidth(*b, "Remove Faraday") : b->sizeHint().width(), b->sizeHint().height());
         },
         "CommandBeamOnOff \"Remove Faraday\""},
        {"check box",
         [&](QWidget& window, bool cut) {
             auto* c = new QCheckBox("Force Black and White Print", &window);
             c->setObjectName("CheckForceBlackandWhite");
             // Here the missing room is that of the box to tick, which stands before the text.
             c->setGeometry(10, 10, cut ? textWidth(*c, "Force Black and White Print") : c->sizeHint().width(),
                            c->sizeHint().height());
         },
         "CheckForceBlackandWhite"},
        {"combo box",
         [&](QWidget& window, bool cut) {
             auto* c = new QComboBox(&window);
             c->setObjectName("ComboStageMap");
             // The first entry of an empty combo box becomes the current one, so there is a text
             // to measure without choosing it.
             c->addItem("HOLDER.SVG");
             c->setGeometry(10, 10, cut ? textWidth(*c, "HOLDER.SVG") : c->sizeHint().width(), c->sizeHint().height());
         },
         "ComboStageMap \"HOLDER.SVG\""},
        {"text box",
         [&](QWidget& window, bool cut) {
             auto* e = new QLineEdit("1000000000", &window);
             e->setObjectName("TextMaxCount");
             const int text = textWidth(*e, "1000000000");
             // The 20 px to spare must hold the frame, the two pixels either side and the cursor;
             // at the width of the text alone these are what cuts it.
             e->setGeometry(10, 10, cut ? text : text + 20, e->sizeHint().height());
         },
         "TextMaxCount \"1000000000\""},
        {"group box title",
         [&](QWidget& window, bool cut) {
             auto* g = new QGroupBox("Enter Element Symbol and X-ray Line", &window);
             g->setObjectName("Frame1");
             const int text = textWidth(*g, g->title());
             g->setGeometry(10, 10, cut ? text / 2 : text + 40, 60);
         },
         "Frame1"},
        {"table column",
         [&](QWidget& window, bool cut) {
             auto* t = new QTableWidget(2, 2, &window);
             t->setObjectName("GridElementList");
             t->setHorizontalHeaderLabels({"Element", "MaxCount"});
             t->setItem(0, 1, new QTableWidgetItem("1000000000"));
             // Large enough for two rows and two columns without a scroll bar, which would itself
             // be a fault in the whole case.
             t->setGeometry(10, 10, 400, 150);
             t->resizeColumnsToContents();
             // Narrowed after the columns were fitted, as fitting them later would undo it. The
             // name looked for starts both the cell's fault and the heading's, so either one will
             // do.
             if (cut) t->setColumnWidth(1, textWidth(*t, "1000000000") / 2);
         },
         "GridElementList column 1 \"MaxCount\""},
        {"button over a heading",
         [&](QWidget& window, bool cut) {
             auto* t = new QTableWidget(2, 2, &window);
             t->setObjectName("GridStat");
             t->setHorizontalHeaderLabels({"Stat", "Si ka"});
             t->setGeometry(0, 40, 400, 150);
             t->resizeColumnsToContents();
             auto* b = new QPushButton("Copy", &window);
             b->setObjectName("Command7");
             const int beside = t->columnWidth(0) + t->columnWidth(1) + 10;
             // The grid begins 40 px down. The whole case puts the button at the top of the
             // window, above the grid and to the right; the cut case puts it on the grid's upper
             // left corner, over its headings.
             b->setGeometry(cut ? 0 : beside, cut ? 40 : 0, b->sizeHint().width(), b->sizeHint().height());
         },
         "Command7 \"Copy\" covers the heading"},
    };
    for (const Placed& c : cases) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (cut ? ", cut" : ", whole"));
            QWidget window;
            // Room enough for every case, so that no control lies outside the window and adds a
            // fault of its own. With no title set, the title is not measured either.
            window.resize(600, 300);
            c.make(window, cut);
            window.show();
            // Showing the window queues events that settle sizes and scroll bars; measured before
            // them, the geometry could still change.
            QApplication::processEvents();
            const std::string faults = Joined(WindowFaults(&window));
            // A cut control must be named, whatever else is reported. A whole one must leave no
            // fault at all, so this half also guards against false alarms.
            if (cut)
                EXPECT_NE(faults.find(c.named), std::string::npos) << faults;
            else
                EXPECT_EQ(faults, "");
        }
    }
}

TEST(WindowFaultsTest, AWindowLargerThanTheLaptopOrAControlOutsideItIsNamed) {
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* tall = new QLabel("Plot!", &window);
        // A least height of 800 is over the 760 the laptop leaves, before the layout adds its
        // margins.
        tall->setMinimumHeight(kLaptopHeight);
        layout->addWidget(tall);
        window.show();
        QApplication::processEvents();
        const std::string faults = Joined(WindowFaults(&window));
        EXPECT_NE(faults.find("the window needs at least"), std::string::npos) << faults;
    }
    {
        QWidget window;
        window.resize(300, 200);
        auto* b = new QPushButton("Close", &window);
        b->setObjectName("Command1");
        // No layout moves the button: it starts at 250 in a window 300 wide, so all beyond its
        // first 50 px is outside.
        b->setGeometry(250, 10, b->sizeHint().width(), b->sizeHint().height());
        window.show();
        QApplication::processEvents();
        const std::string faults = Joined(WindowFaults(&window));
        EXPECT_NE(faults.find("Command1 lies partly outside the window"), std::string::npos) << faults;
    }
}

// A scroll bar over a window's controls hides some of them on the laptop
// screen; a grid's scroll bar does so only where the window, grown by what
// the grid lacks, would still fit the screen: a grid of a few rows is shown
// whole, one of hundreds scrolls.
TEST(WindowFaultsTest, AScrollBarThatHidesWhatTheScreenHasRoomForIsNamed) {
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* area = new QScrollArea(&window);
        area->setObjectName("AreaChoices");
        auto* content = new QLabel("Absorption", area);
        // Larger than the window of 200 x 200 in both directions, so both bars appear and the
        // fault speaks of "scroll bars".
        content->setMinimumSize(300, 400);
        area->setWidget(content);
        layout->addWidget(area);
        window.resize(200, 200);
        window.show();
        QApplication::processEvents();
        const std::string faults = Joined(WindowFaults(&window));
        EXPECT_NE(faults.find("scroll bars of AreaChoices hide some of its controls"), std::string::npos) << faults;
    }
    for (const int rows : {6, 400}) {
        SCOPED_TRACE(rows);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new QTableWidget(rows, 2, &window);
        grid->setObjectName("GridElementList");
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 2; ++c) grid->setItem(r, c, new QTableWidgetItem("ti"));
        layout->addWidget(grid);
        // Too low for even six rows, so that both grids scroll and differ only in whether the
        // screen could show them whole.
        window.resize(300, 120);
        window.show();
        QApplication::processEvents();
        // Without this the grid of 400 rows could pass merely because it had no scroll bar.
        ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
        const std::string faults = Joined(WindowFaults(&window));
        // The fault must be there for 6 rows and absent for 400. At 30 px a row, for instance,
        // that is 180 px against 12000, with 760 free.
        EXPECT_EQ(faults.find("vertical scroll bar of GridElementList") != std::string::npos, rows == 6) << faults;
    }
}

// A dialog opened from a window is measured on its own, not as part of the
// window that holds it.
TEST(WindowFaultsTest, ADialogWithinAWindowIsMeasuredAsItsOwn) {
    QWidget window;
    window.resize(400, 300);
    // The dialog is a child of the window and so is found by the search for its widgets, yet it is
    // a window of its own.
    auto* dialog = new QDialog(&window);
    dialog->resize(200, 100);
    auto* cut = new QLabel("Random Point", dialog);
    cut->setObjectName("LabelCut");
    cut->setGeometry(0, 0, cut->sizeHint().width() / 2, cut->sizeHint().height());
    window.show();
    dialog->show();
    QApplication::processEvents();
    // The same cut label is left out when the outer window is measured and named when the dialog
    // is, so it is neither lost nor reported twice.
    EXPECT_EQ(Joined(WindowFaults(&window)), "");
    EXPECT_NE(Joined(WindowFaults(dialog)).find("LabelCut"), std::string::npos);
}

}  // namespace
}  // namespace tarvelin::test
