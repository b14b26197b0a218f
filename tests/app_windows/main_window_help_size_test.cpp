// The main window as it first opens on a small laptop screen, and the F1 key
// of every window while the main window is up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QPlainTextEdit>

#include <string>

#include "app/windows/FormMAIN.h"
#include "base/files.h"
#include "base/windows/FormABOUT.h"
#include "base/windows/FormSTATUSAUTO.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// The opening size on screens whose free area is given: three quarters of
// the free area, never below the designed 703 x 292 unless the screen less a
// title bar (16 x 40) is smaller still.
TEST(FormMAINOpeningSize, ThreeQuartersOfTheFreeScreenWithinIt) {
    struct Case {
        QSize free;
        QSize opens;
    } const cases[] = {
        {{1280, 800}, {960, 600}},    // the free area counts no task bar
        {{1280, 760}, {960, 570}},    // it does
        {{1920, 1080}, {1440, 810}},
        {{800, 600}, {703, 450}},     // three quarters is narrower than designed
        {{640, 400}, {624, 300}},     // the screen cuts the designed width
    };
    for (const Case& c : cases) {
        const QSize opens = FormMAIN::OpeningSize(c.free);
        EXPECT_EQ(opens, c.opens) << c.free.width() << "x" << c.free.height();
        EXPECT_LE(opens.width() + 16, c.free.width());
        EXPECT_LE(opens.height() + 40, c.free.height());
    }
}

class MainWindowTest : public test::ProgramFolderTest {};

// On the 1280 x 800 screen the window opens within the screen, leaving a
// task bar room, with a log that shows a page of the start-up's lines.
TEST_F(MainWindowTest, OpensShowingAPageOfTheLogOnALaptopScreen) {
    FormMAIN form;
    form.show();
    QApplication::processEvents();
    constexpr int kTaskBar = 48;
    constexpr int kTitleBar = 40;
    EXPECT_LE(form.width() + 16, 1280);
    EXPECT_LE(form.height() + kTitleBar + kTaskBar, 800);
    const QFontMetrics log(form.TextLog->font());
    EXPECT_GE(form.TextLog->viewport()->height() / log.lineSpacing(), 25)
        << form.width() << "x" << form.height() << ", log " << form.TextLog->height();
    // The log lies whole inside the window, below the buttons.
    EXPECT_GE(form.TextLog->y(), form.Command1[0]->height());
    EXPECT_LE(form.TextLog->y() + form.TextLog->height(), form.centralWidget()->height());
}

void PressF1(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// F1 in any window says what Help > Help On says when the help file is not
// installed, in a box titled with the window's name; other keys with F1 are
// left to the window.
TEST_F(MainWindowTest, F1InAnyWindowSaysTheHelpFileIsNotInstalled) {
    FormMAIN form;
    form.show();
    FormABOUT about(&form);
    about.show();
    FormSTATUSAUTO status;
    status.show();
    QApplication::processEvents();
    op().boxes.clear();
    const std::string text = "The help file " + folder() + "TARVELIN.HLP is not installed.";

    struct Case {
        QWidget* target;
        const char* title;
    } const cases[] = {
        {form.TextLog, "FormMAIN"},
        {&about, "FormABOUT"},
        {status.Command1, "FormSTATUSAUTO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        op().boxes.clear();
        PressF1(c.target);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, c.title);
        EXPECT_EQ(op().boxes[0].text, text);
        EXPECT_EQ(op().boxes[0].style, 64);  // information
    }
    // The menu item says the same.
    op().boxes.clear();
    form.MenuItem("menuHelpHelpOnTARVELIN")->trigger();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, text);

    // Shift+F1 is no help key here.
    op().boxes.clear();
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
    QApplication::sendEvent(form.TextLog, &shifted);
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
