/*
 * Exercises the operator's windows as real Qt widgets: message boxes, notices, grid and list
 * copying, and the log window. A modal box blocks its caller, so those tests first queue a check
 * with WhenModalShows, which runs inside the box's event loop and either clicks a button or leaves
 * the closing to the timer. Log text goes into a buffer first and reaches the window on a timer
 * tick, a dump or the closing of the form. The log tests share the global Log and the installed
 * operator, both set up afresh by LogWindowTest.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include "shell/errors.h"
#include "shell/log.h"
#include "shell/message_boxes.h"
#include "shell/settings.h"
#include "shell/windows/FormMAIN.h"
#include "shell/windows/FormMSGBOXALL.h"
#include "shell/windows/FormMSGBOXTIM.h"
#include "shell/windows/qt_operator.h"
#include "shell/windows/window_helpers.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Runs `check` on the modal box as soon as it is up.
void WhenModalShows(std::function<void(QWidget*)> check) {
    // The zero-delay timer fires only once an event loop runs, so this must be called before the
    // blocking call. The lambda holds its own copy of `check`, but whatever that captured by
    // reference must still be alive then.
    QTimer::singleShot(0, [check] { check(QApplication::activeModalWidget()); });
}

TEST(FormMSGBOXTIM, ClosesItselfWhenItsTimeIsUp) {
    // Filled while the box is up: the test has no pointer to the box after the call returns, so it
    // compares copies.
    QString title, text;
    bool timerRunning = false;
    WhenModalShows([&](QWidget* w) {
        auto* box = qobject_cast<FormMSGBOXTIM*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->Label1->text();
        timerRunning = box->Timer1->isActive();
    });
    QtOperator op;
    op.MsgBoxTim("AnalyzeFormula", "Too few atoms", 0.02f);  // returns only when the box closed
    EXPECT_EQ(title, "AnalyzeFormula");
    EXPECT_EQ(text, "Too few atoms");
    EXPECT_TRUE(timerRunning);
}

TEST(FormMSGBOXTIM, OkClosesItAndNothingElseDoes) {
    FormMSGBOXTIM box;
    box.Prepare("Caption", "Text", 90.0f);
    // Prepare takes seconds and the timer milliseconds, so 90 becomes 90000, far too long to close
    // the box before the click does.
    EXPECT_EQ(box.Timer1->interval(), 90000);
    // open() returns at once, unlike exec(), so the test can act on the box directly.
    box.open();
    box.reject();  // Escape or a close request
    EXPECT_TRUE(box.isVisible());
    box.Command1->click();
    EXPECT_FALSE(box.isVisible());

    FormMSGBOXTIM unarmed;
    unarmed.Prepare("Caption", "Text", 0.0f);
    EXPECT_FALSE(unarmed.Timer1->isActive());
}

TEST(QtOperator, ANoticeReturnsAtOnceAndStaysUp) {
    QtOperator op;
    op.Notice("ConvertWeight", "Too few atoms on line 3");  // no event loop runs: it must not wait
    QMessageBox* shown = nullptr;
    // The test gets no pointer from Notice, so it looks for the box by its text among the
    // top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->text() == "Too few atoms on line 3") shown = box;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isModal());
    EXPECT_EQ(shown->windowTitle(), "ConvertWeight");
    shown->close();  // deletes itself
}

TEST(FormMSGBOXALL, EachButtonGivesItsAnswer) {
    struct Case {
        // A pointer to member lets the table name a button before any box exists; each case then
        // applies it to its own box.
        QPushButton* FormMSGBOXALL::*button;
        const char* caption;
        std::int16_t answer;
    };
    const Case cases[] = {{&FormMSGBOXALL::Command1, "Yes", 6},
                          {&FormMSGBOXALL::Command2, "No", 7},
                          {&FormMSGBOXALL::Command3, "Yes To All", 8},
                          {&FormMSGBOXALL::Command4, "Cancel", 2}};
    for (const auto& c : cases) {
        FormMSGBOXALL box;
        QString label;
        WhenModalShows([&](QWidget* w) {
            auto* shown = qobject_cast<FormMSGBOXALL*>(w);
            ASSERT_EQ(shown, &box);
            label = shown->Label1->text();
            shown->reject();  // no way out but the buttons
            EXPECT_TRUE(shown->isVisible());
            EXPECT_EQ((shown->*c.button)->text(), c.caption);
            (shown->*c.button)->click();
        });
        // Ask returns only after the queued check has clicked a button, so `label` is filled by
        // the time it is compared.
        EXPECT_EQ(box.Ask("DeleteSample", "Delete sample 3?"), c.answer) << c.caption;
        EXPECT_EQ(box.windowTitle(), "DeleteSample");
        EXPECT_EQ(label, "Delete sample 3?");
    }
}

class WindowHelperTest : public test::ProgramFolderTest {};

TEST_F(WindowHelperTest, DialogsLoadCentredWithIconAndHelpContext) {
    // Two windows are listed, so the 230 checked below shows that the entry was picked by the
    // window's own name and not by its place.
    WriteFile("TARVHELP.INI", "[Tarvelin]\r\nFormMAIN=100\r\nFormMSGBOXALL=230\r\n");
    FormMSGBOXALL box;
    auto* line = new QLineEdit("Basalt 3", &box);
    box.show();
    EXPECT_EQ(box.helpContextId(), 230);
    EXPECT_FALSE(box.windowIcon().isNull());
    const QRect screen = box.screen()->geometry();
    // Centres are whole pixels, so odd and even sizes cannot match exactly; two pixels of slack
    // allow for that.
    EXPECT_NEAR(box.frameGeometry().center().x(), screen.center().x(), 2);
    EXPECT_NEAR(box.frameGeometry().center().y(), screen.center().y(), 2);

    // A text box entered selects its whole text.
    QFocusEvent focus(QEvent::FocusIn);
    // Sending the event directly avoids depending on the window system to grant focus. The
    // processEvents() call lets any selection queued by the event take place before the check.
    QApplication::sendEvent(line, &focus);
    QApplication::processEvents();
    EXPECT_EQ(line->selectedText(), "Basalt 3");
    box.Command4->click();
}

TEST_F(WindowHelperTest, GridsAreBlankedAndCopiedWithEveryTab) {
    QTableWidget grid(3, 3);
    grid.setHorizontalHeaderLabels({"SiO2", "", "FeO"});
    grid.verticalHeader()->setVisible(false);
    const char* texts[3][3] = {{"1", "", "11.5"}, {"", "x", "y"}, {"avg", "0.3", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) grid.setItem(r, c, new QTableWidgetItem(texts[r][c]));
    // With 1 the whole grid is copied under its header, and a tab follows every cell, even the
    // last: "1", "", "11.5" becomes 1, two tabs, 11.5, tab. The middle row, whose first cell is
    // empty, is left out.
    MiscCopyGrid(1, &grid);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "SiO2\t\tFeO\t\r\n1\t\t11.5\t\r\navg\t0.3\t\t\r\n");

    grid.item(2, 1)->setSelected(true);
    grid.item(2, 2)->setSelected(true);
    // With 2 the header still comes in full, then an empty line, then only the selected cells:
    // 0.3, tab, the empty cell, tab.
    MiscCopyGrid(2, &grid);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "SiO2\t\tFeO\t\r\n\r\n0.3\t\t\r\n");

    // Blanking must keep the items and empty their text, since item() returns null for a cell
    // without one.
    MiscBlankGrid(&grid);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(grid.item(r, c)->text(), "");
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "");
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_EQ(grid.currentColumn(), 0);
    // Zero after two copies and a blanking means that each hourglass put up was also taken down.
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(WindowHelperTest, ListsAreCopiedWholeOrBySelection) {
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.addItems({"Basalt", "Garnet", "Olivine"});
    list.item(2)->setSelected(true);
    // 1 ignores the selection and 2 follows it; in both, every entry ends with CR LF, the last one
    // included.
    MiscCopyList(1, &list);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Basalt\r\nGarnet\r\nOlivine\r\n");
    MiscCopyList(2, &list);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Olivine\r\n");
}

TEST_F(WindowHelperTest, AlwaysOnTopKeepsThePlace) {
    QWidget window;
    window.setGeometry(100, 120, 300, 200);
    window.show();
    const QRect place = window.geometry();
    // Qt hides a window whose flags change, so the helper has to show it again and keep its
    // geometry.
    MiscAlwaysOnTop(true, &window);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), place);
    MiscAlwaysOnTop(false, &window);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

// The main window's log box with the Qt operator behind the log services.
class LogWindowTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // SetOperator hands back the operator it replaces, and the fixture keeps it for TearDown
        // to reinstall.
        saved_ = SetOperator(std::make_unique<QtOperator>());
        Log = {};
    }
    void TearDown() override {
        // The disk log is closed before Log is emptied and the operator goes back; the base class
        // comes last, the reverse of SetUp.
        IOCloseOUTFile();
        Log = {};
        SetOperator(std::move(saved_));
        ProgramFolderTest::TearDown();
    }

private:
    std::unique_ptr<OperatorInterface> saved_;
    test::Restore<ProgramSettings> savedSettings_{Settings};
};

TEST_F(LogWindowTest, TimerFlushesTheBufferInTheLogFont) {
    FormMAIN form;
    EXPECT_EQ(form.TimerLogWindow->interval(), 500);
    EXPECT_TRUE(form.TimerLogWindow->isActive());
    // Bold is set in Settings and italic in Log, so the checks on the format cover both sources.
    Settings.LogWindowFontBold = true;
    Log.LogWindowFontItalic = true;
    IOWriteLog("Sample 1 acquired");
    EXPECT_EQ(form.TextLog->toPlainText(), "");

    form.TimerLogWindow->setInterval(1);  // let the test see a tick at once
    QElapsedTimer bound;
    // The five-second bound turns a timer that never fires into a failed comparison instead of an
    // endless loop.
    bound.start();
    while (form.TextLog->toPlainText().isEmpty() && bound.elapsed() < 5000) QApplication::processEvents();
    EXPECT_EQ(form.TextLog->toPlainText(), "Sample 1 acquired\n");
    QTextCursor at(form.TextLog->document());
    // charFormat() describes the character before the cursor, so position 3 looks at the third
    // letter of the flushed text.
    at.setPosition(3);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(at.charFormat().fontItalic());
    EXPECT_EQ(Log.LogBuffer, "");
}

TEST_F(LogWindowTest, FullWindowIsTrimmedBeforeNewText) {
    FormMAIN form;
    Settings.LogWindowBufferSize = 1000;
    // 1500 characters exceed the limit of 1000, and the dump drops them all, leaving only the new
    // line.
    form.TextLog->setPlainText(QString(1500, 'x'));
    IOWriteLog("new");
    IODumpLog();
    EXPECT_EQ(form.TextLog->toPlainText(), "new\n");
}

TEST_F(LogWindowTest, ShutdownFlushesTheLastLinesToTheDiskLog) {
    FormMAIN form;
    form.show();
    IOOpenDiskLog(folder() + "run.out", true);
    IOWriteLog("last line");
    // No timer tick has run since the write, so the flush must come from closing. The same line
    // ends in CR LF on disk and in LF in the window.
    form.close();
    EXPECT_FALSE(form.TimerLogWindow->isActive());
    EXPECT_EQ(ReadFile("run.out"), "last line\r\n");
    EXPECT_EQ(form.TextLog->toPlainText(), "last line\n");
}

TEST_F(LogWindowTest, KeysTypedIntoTheLogGoToTheDiskLog) {
    FormMAIN form;
    form.show();
    IOOpenDiskLog(folder() + "run.out", true);
    for (const auto& [key, text] : {std::pair{Qt::Key_O, "o"}, {Qt::Key_K, "k"}, {Qt::Key_Return, "\r"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(form.TextLog, &press);
    }
    // The log is not closed before this read, so the typed line must already be on disk. Return
    // arrives as a lone CR and is stored as CR LF.
    EXPECT_EQ(ReadFile("run.out"), "ok\r\n");
    EXPECT_EQ(form.TextLog->toPlainText(), "ok\n");  // typed into the window as well
}

}  // namespace
}  // namespace tarvelin
