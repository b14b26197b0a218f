/*
 * Drives the program's Qt windows as an operator would and checks both what they show and what
 * they leave behind in databases and global flags. For the file information window a test loads
 * the global window state, registers a callback with WhenShown, and then calls ShowFileInfo; the
 * callback edits the fields and presses the button or key that ends the window. The progress tests
 * instead go through the StatusForm procedures, with a Qt operator installed, and look up the
 * resulting window among the top-level widgets. Because settings, flags and window state are
 * global, the fixtures reset or restore what the tests overwrite.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "base/files.h"
#include "base/globals.h"
#include "base/progress.h"
#include "base/settings.h"
#include "base/windows/FormABOUT.h"
#include "base/windows/FormSTATUS.h"
#include "base/windows/FormSTATUSANAL.h"
#include "base/windows/qt_operator.h"
#include "database/database_fixture.h"
#include "database/file_info.h"
#include "database/file_information.h"
#include "database/user_log.h"
#include "database/windows/FormFILEINFO.h"
#include "support/window_test_helpers.h"

namespace tarvelin {
namespace {

using test::WhenShown;

// sendEvent delivers directly to the target and returns after it is handled, so callers can check
// the result on the next line and keyboard focus plays no part. It does not take ownership, which
// is why the event can live on the stack.
void Press(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

class FileInfoWindowTest : public test::DatabaseTest {
protected:
    // The database and recordset are locals, so both are gone before the test body opens the same
    // file. Update must follow the Set calls, as it is what stores the new row.
    void SetUp() override {
        DatabaseTest::SetUp();
        FileInfoWindow = {};
        path = folder() + "run.mdb";
        Database db = Database::Create(path);
        db.CreateTable(FileTableDef());
        Recordset rs = db.OpenTable("File");
        rs.AddNew();
        rs.Set("Type", "TARVELIN");
        rs.Set("Version", 6.09f);
        rs.Set("Title", "Basalt run");
        rs.Set("User", "Ada");
        rs.Set("Description", "Glass standards\r\nand basalts");
        rs.Update();
    }
    void TearDown() override {
        FileInfoWindow = {};
        DatabaseTest::TearDown();
    }
    // Opens the file anew on each call, so the answer comes from what was stored and not from the
    // window's state.
    std::string StoredTitle() const {
        Database db = Database::Open(path, true, true);
        return db.OpenTable("File").Text("Title");
    }

    std::string path;
    test::Restore<ProgramSettings> settings_{Settings};
};

// Covers the full round trip: row to window, edits to row, and row back to window state.
TEST_F(FileInfoWindowTest, ShowsTheRecordAndOkStoresTheEdits) {
    Settings.CustomLabel3 = "Project";
    FileInfoLoad(DatabaseKind::Run, path);
    // Must be registered before ShowFileInfo, since the checks after that call already rely on the
    // callback having run.
    WhenShown<FormFILEINFO>([](FormFILEINFO* w) {
        EXPECT_EQ(w->windowTitle(), "File Information");
        EXPECT_EQ(w->LabelFileName->toolTip().toStdString(), FileInfoWindow.LabelFileName);
        EXPECT_EQ(w->LabelVersion->text(), " 6.09");
        EXPECT_EQ(w->LabelType->text(), "TARVELIN");
        EXPECT_EQ(w->TextUser->text(), "Ada");
        // Label 1 is not set by this test and must show the default, while label 3 must show the
        // text assigned above.
        EXPECT_EQ(w->LabelCustom1->text(), "Department");
        EXPECT_EQ(w->LabelCustom3->text(), "Project");
        // The row holds CR LF line ends, but the edit box works with a bare LF.
        EXPECT_EQ(w->TextDescription->toPlainText(), "Glass standards\nand basalts");
        EXPECT_FALSE(w->LabelDateCreated->text().isEmpty());
        w->TextTitle->setText("Basalt traverse");
        w->TextDescription->setPlainText("One\nTwo");
        w->Command1->click();
    });
    QtOperator().ShowFileInfo();
    EXPECT_FALSE(Flags.CancelFlag);
    EXPECT_EQ(StoredTitle(), "Basalt traverse");
    // Loading again checks the opposite conversion: the LF typed between One and Two must be
    // stored as CR LF.
    FileInfoLoad(DatabaseKind::Run, path);
    EXPECT_EQ(FileInfoWindow.TextDescription, "One\r\nTwo");
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(FileInfoWindowTest, EscapeCancelsAndAFailedSaveKeepsTheWindowOpen) {
    FileInfoLoad(DatabaseKind::Run, path);
    WhenShown<FormFILEINFO>([](FormFILEINFO* w) {
        w->TextTitle->setText("Not kept");
        // The key goes to the title box and not to the window, so Escape has to cancel while a
        // field is being edited.
        Press(w->TextTitle, Qt::Key_Escape);
    });
    QtOperator().ShowFileInfo();
    EXPECT_TRUE(Flags.CancelFlag);
    EXPECT_EQ(StoredTitle(), "Basalt run");

    // A blank file name makes the save fail, which should raise one box and leave the window up.
    // The callback then has to press Command2, or the window would stay open.
    FileInfoWindow.LabelFileName.clear();
    bool stayedOpen = false;
    WhenShown<FormFILEINFO>([&](FormFILEINFO* w) {
        w->Command1->click();
        stayedOpen = w->isVisible();
        w->Command2->click();
    });
    QtOperator().ShowFileInfo();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(Flags.CancelFlag);
    // An ASSERT, because the next line indexes the first box.
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "The database file name is blank");
}

// The lookup starts at the third letter: after "Gr" the title is still the one from the file, and
// after "Gra" the record of Grace supplies title and description.
TEST_F(FileInfoWindowTest, TypingAUserNameFillsTheTextsFromTheUsageLog) {
    UserRecord r;
    r.Versions = 6.09f;
    r.Names = "Grace";
    r.Titles = "Garnet profiles";
    r.Descriptions = "Zoned\r\ngarnets";
    r.StartDateTimes = r.StopDateTimes = 46000.5;
    UserSaveRecord(r);
    // Drops anything raised while the record was saved, so the final check counts only boxes from
    // the window.
    op().boxes.clear();

    FileInfoLoad(DatabaseKind::Run, path);
    QString afterTwo, afterThree, description;
    WhenShown<FormFILEINFO>([&](FormFILEINFO* w) {
        // Without this the letters would join the stored user "Ada" instead of forming "Gra".
        w->TextUser->clear();
        Press(w->TextUser, Qt::Key_G, "G");
        Press(w->TextUser, Qt::Key_R, "r");
        afterTwo = w->TextTitle->text();
        Press(w->TextUser, Qt::Key_A, "a");
        afterThree = w->TextTitle->text();
        description = w->TextDescription->toPlainText();
        w->Command2->click();
    });
    QtOperator().ShowFileInfo();
    EXPECT_EQ(afterTwo, "Basalt run");
    EXPECT_EQ(afterThree, "Garnet profiles");
    EXPECT_EQ(description, "Zoned\ngarnets");
    EXPECT_TRUE(op().boxes.empty());
}

// A box raised while the operator types takes the keys that follow (its
// OK answering the space): none may come up, with or without a usage log.
TEST_F(FileInfoWindowTest, AUserNameTypedAtAnOperatorsSpeedIsStoredAsTyped) {
    // The pass without a log has to come first. Both passes store into the same file, and the
    // logged one leaves "Olivine rims" as its title, where the other expects "Basalt run".
    for (const bool logged : {false, true}) {
        SCOPED_TRACE(logged ? "a usage log holding Operator A" : "no usage log yet");
        QFile::remove(QString::fromStdString(Files.UserDatabaseFile));
        if (logged) {
            UserRecord r;
            r.Versions = 6.09f;
            r.Names = "Operator A";
            r.Titles = "Olivine rims";
            r.StartDateTimes = r.StopDateTimes = 46000.5;
            UserSaveRecord(r);
        }
        op().boxes.clear();

        FileInfoLoad(DatabaseKind::Run, path);
        QString title;
        WhenShown<FormFILEINFO>([&](FormFILEINFO* w) {
            w->TextUser->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();  // the box selects its text on entry
            // The 30 ms delay lets the event loop run between keys, so work that one key defers
            // can interrupt the following ones, as it would with a real typist.
            QTest::keyClicks(w->TextUser, "Operator B", Qt::NoModifier, 30);
            title = w->TextTitle->text();
            w->Command1->click();
        });
        QtOperator().ShowFileInfo();
        EXPECT_FALSE(Flags.CancelFlag);
        // "Operator" finds the record of Operator A; "Operator B" finds none and changes nothing.
        EXPECT_EQ(title, logged ? "Olivine rims" : "Basalt run");
        Database db = Database::Open(path, true, true);
        EXPECT_EQ(db.OpenTable("File").Text("User"), "Operator B");
        EXPECT_TRUE(op().boxes.empty());
        // Neither the lookups nor OK may create a usage log where there was none.
        EXPECT_EQ(QFile::exists(QString::fromStdString(Files.UserDatabaseFile)), logged);
    }
}

// The progress windows with the Qt operator behind the progress procedures.
class ProgressWindowTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        SetOperator(std::make_unique<QtOperator>());  // the fixture puts its own back
    }
    // Removes the windows so that the next test does not inherit their flags or text. The cast
    // also matches FormSTATUSANAL, which derives from FormSTATUS.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<FormSTATUS*>(w)) delete w;
        CoreTest::TearDown();
    }
    // Hidden windows are skipped, so the result is null unless the window is really on screen;
    // callers assert on it before use.
    static FormSTATUS* Shown(ProgressWindow window) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<FormSTATUS*>(w); form && form->Which() == window && form->isVisible())
                return form;
        return nullptr;
    }
    test::Restore<ProgramSettings> settings_{Settings};
};

// A walk writes a progress line per step, far more often than anyone reads:
// the window shows one a tenth of a second of the program's clock, and the
// last one written when the walk pauses or ends.
TEST_F(ProgressWindowTest, TheProgressLineChangesAtAHumanPaceAndEndsOnTheLastOneWritten) {
    for (const ProgressWindow window : {ProgressWindow::Status, ProgressWindow::AnalysisStatus}) {
        StatusFormStart(window);
        FormSTATUS* form = Shown(window);
        ASSERT_NE(form, nullptr);
        int changes = 0;
        QString seen = form->Label1->text();
        // Counts changes of the visible label, not writes. The program's clock moves only by
        // stepMs per line, so the outcome does not depend on the speed of the machine.
        auto write = [&](int from, int to, std::int64_t stepMs) {
            for (int k = from; k <= to; ++k) {
                StatusFormLabel(window, "Sample " + std::to_string(k));
                clock().Advance(stepMs);
                if (form->Label1->text() == seen) continue;
                ++changes;
                seen = form->Label1->text();
            }
        };
        write(1, 300, 0);  // the clock still: the first line only
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(form->Label1->text(), "Sample 1");
        write(301, 600, 10);  // 3 s: about one line a tenth
        // 300 lines at 10 ms make 3000 ms, or about 30 changes at one per tenth. The bounds allow
        // 28 to 31, plus the one change already counted.
        EXPECT_GE(changes, 1 + 28);
        EXPECT_LE(changes, 1 + 31);
        StatusFormHide(window);
        EXPECT_EQ(form->Label1->text(), "Sample 600");
        // The next operation shows its first line at once.
        StatusFormStart(window);
        // Only 10 ms have passed since "Sample 600" was written, so starting an operation must
        // also restart the pacing.
        StatusFormLabel(window, "Sample 1 of the next");
        EXPECT_EQ(form->Label1->text(), "Sample 1 of the next");
        StatusFormHide(window);
    }
}

TEST_F(ProgressWindowTest, CancelEscapeAndClosingEachSetTheWindowsFlag) {
    struct Case {
        const char* what;
        std::function<void(FormSTATUS*)> press;
        bool closes;
    };
    const Case cases[] = {
        {"Cancel", [](FormSTATUS* w) { w->Command1->click(); }, false},
        {"Escape on the window", [](FormSTATUS* w) { Press(w, Qt::Key_Escape); }, false},
        {"Escape on the button", [](FormSTATUS* w) { Press(w->Command1, Qt::Key_Escape); }, false},
        {"closing", [](FormSTATUS* w) { w->close(); }, true},
    };
    for (const ProgressWindow window : {ProgressWindow::Status, ProgressWindow::AnalysisStatus}) {
        for (const auto& c : cases) {
            StatusFormStart(window);
            StatusFormLabel(window, "Sample 3 of 12\r\nline 2");
            // A QPointer turns null when its window is deleted, which later tells a reused window
            // from a replaced one.
            QPointer<FormSTATUS> form = Shown(window);
            ASSERT_NE(form, nullptr) << c.what;
            EXPECT_EQ(form->Label1->text(), "Sample 3 of 12\nline 2");
            // For every case after a window's first, this also shows that starting an operation
            // clears the cancel left by the previous case.
            EXPECT_FALSE(StatusFormCancelled(window));
            const ProgressWindow other =
                window == ProgressWindow::Status ? ProgressWindow::AnalysisStatus : ProgressWindow::Status;
            // Nothing in this pass has started the other window, so its flag is compared with its
            // earlier value and not assumed false.
            const bool otherBefore = StatusCancelFlagOf(other);
            c.press(form);
            EXPECT_TRUE(StatusFormCancelled(window)) << c.what;
            EXPECT_EQ(StatusCancelFlagOf(other), otherBefore) << c.what;
            EXPECT_EQ(form->isVisible(), !c.closes) << c.what;
            StatusFormHide(window);
            // The next operation finds the same window, or a new one when it was closed.
            StatusFormStart(window);
            EXPECT_EQ(form.isNull(), c.closes) << c.what;
            StatusFormHide(window);
        }
    }
}

// Only the start of an operation may clear a cancel; activating or showing the window again must
// not.
TEST_F(ProgressWindowTest, BringingTheWindowToTheFrontKeepsAnEarlierCancel) {
    StatusFormStart(ProgressWindow::AnalysisStatus);
    FormSTATUS* form = Shown(ProgressWindow::AnalysisStatus);
    ASSERT_NE(form, nullptr);
    form->Command1->click();
    // Sent by hand, so the test does not depend on the window system granting activation.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form, &activate);
    form->activateWindow();
    Operator().ProgressShow(ProgressWindow::AnalysisStatus);
    QApplication::processEvents();
    EXPECT_TRUE(StatusFormCancelled(ProgressWindow::AnalysisStatus));
}

TEST_F(ProgressWindowTest, NextIsEnabledByTheAnalysisAndSetsItsFlag) {
    StatusFormStart(ProgressWindow::AnalysisStatus);
    auto* form = qobject_cast<FormSTATUSANAL*>(Shown(ProgressWindow::AnalysisStatus));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Analysis Status");
    EXPECT_FALSE(form->CommandNext->isEnabled());
    // Needed before the click, since Qt ignores click() on a disabled button.
    StatusFormEnableNext(true);
    form->CommandNext->click();
    EXPECT_TRUE(StatusFlags.AnalyzeNextFlag);
    EXPECT_FALSE(StatusFormCancelled(ProgressWindow::AnalysisStatus));
}

TEST_F(ProgressWindowTest, AlwaysOnTopFollowsTheSetting) {
    for (const bool onTop : {true, false}) {
        Settings.StatusAlwaysOnTop = onTop;
        for (const ProgressWindow window : {ProgressWindow::Status, ProgressWindow::AnalysisStatus}) {
            StatusFormStart(window);
            FormSTATUS* form = Shown(window);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(bool(form->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
            delete form;  // unloaded: the next one loads with the setting
        }
    }
}

TEST(FormABOUT, ShowsNameVersionAndDisclaimerAndOkCloses) {
    // ExecutableName is overwritten below, and this test has no fixture to put it back.
    test::Restore<ProgramFiles> files{Files};
    Files.ExecutableName = "tarvelin";
    FormABOUT about;
    about.show();
    const QStringList lines = about.LabelAbout->text().split('\n');
    ASSERT_GE(lines.size(), 4);
    // Two spaces precede the number because the version is padded to five characters, as in the "
    // 6.09" of the file information window.
    EXPECT_EQ(lines[0], "Program tarvelin v.  6.09");
    EXPECT_EQ(lines[1], "64 Bit for Linux");
    EXPECT_EQ(lines[2], "");
    // Comparing the text with its own upper case checks the capitals without repeating the wording
    // here.
    EXPECT_EQ(about.LabelDisclaimer->text(), about.LabelDisclaimer->text().toUpper());
    EXPECT_FALSE(about.Image1->pixmap().isNull());
    EXPECT_TRUE(about.windowTitle().isEmpty());
    EXPECT_TRUE(about.Command1->isDefault());
    about.Command1->click();
    EXPECT_FALSE(about.isVisible());
}

}  // namespace
}  // namespace tarvelin
