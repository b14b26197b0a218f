/*
 * Drives the real Qt boxes with nobody at the screen, then the window helpers, the main window's
 * log and the way a program's end reaches open boxes. A modal call blocks in an event loop of its
 * own, so a test first queues a zero timer whose callback inspects and answers the box, then makes
 * the call and checks its result and the values the callback copied out. The operator, Settings,
 * Log and the give-way state are shared by the whole process, so the tests that change them have
 * to see them restored.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>

#include "app/windows/FormMAIN.h"
#include "base/errors.h"
#include "base/operator.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/settings.h"
#include "base/termination_signals.h"
#include "base/windows/FormMSGBOXALL.h"
#include "base/windows/FormMSGBOXPASSWORD.h"
#include "base/windows/FormMSGBOXTIM.h"
#include "base/windows/box_title.h"
#include "base/windows/modal_give_way.h"
#include "base/windows/qt_operator.h"
#include "base/windows/window_helpers.h"
#include "instrument/password.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Runs `check` on the modal box as soon as it is up.
void WhenModalShows(std::function<void(QWidget*)> check) {
    // Must be called before the box is opened: the zero timer waits for an event loop to run, and
    // the next one to do so is the box's own. The check runs once, gets null when no modal widget
    // is up, and may hold references to the test's locals because the blocking call keeps them
    // alive.
    QTimer::singleShot(0, [check] { check(QApplication::activeModalWidget()); });
}

// Nothing clicks the box here, so the return of MsgBoxTim is itself the proof that the timer
// closed it. The callback copies what it sees, as the box is no longer there to ask afterwards.
TEST(FormMSGBOXTIM, ClosesItselfWhenItsTimeIsUp) {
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
    EXPECT_EQ(box.Timer1->interval(), 90000);
    // open() shows the box without blocking in a loop, so the test can go on and try each way out
    // in turn.
    box.open();
    box.reject();  // Escape or a close request
    EXPECT_TRUE(box.isVisible());
    box.Command1->click();
    EXPECT_FALSE(box.isVisible());

    // A time of 0 means no timer at all, and such a box stays until OK is pressed.
    FormMSGBOXTIM unarmed;
    unarmed.Prepare("Caption", "Text", 0.0f);
    EXPECT_FALSE(unarmed.Timer1->isActive());

    // However short the time, the box closes by itself.
    FormMSGBOXTIM brief;
    // 0.0004 s is 0.4 ms, less than the whole milliseconds a QTimer counts in; the interval is
    // held to at least 1, so the box is not mistaken for one without a time.
    brief.Prepare("Caption", "Text", 0.0004f);
    EXPECT_TRUE(brief.Timer1->isActive());
    EXPECT_EQ(brief.Timer1->interval(), 1);
}

TEST(QtOperator, ANoticeReturnsAtOnceAndStaysUp) {
    QtOperator op;
    op.Notice("ConvertWeight", "Too few atoms on line 3");  // no event loop runs: it must not wait
    // The test gets no handle on the notice, so it looks for it by its text among the top-level
    // widgets.
    QMessageBox* shown = nullptr;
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
        // A pointer to member lets a row name its button before there is a box; each round then
        // applies it to the box it has just made.
        QPushButton* FormMSGBOXALL::*button;
        const char* caption;
        // 6, 7 and 2 are the usual Windows message box answers for Yes, No and Cancel; 8 is this
        // box's answer for Yes To All.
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
            // ASSERT inside the callback leaves only the callback, not the test, and the box would
            // then stay open with nobody to answer it.
            ASSERT_EQ(shown, &box);
            label = shown->Label1->text();
            shown->reject();  // no way out but the buttons
            EXPECT_TRUE(shown->isVisible());
            EXPECT_EQ((shown->*c.button)->text(), c.caption);
            (shown->*c.button)->click();
        });
        EXPECT_EQ(box.Ask("DeleteSample", "Delete sample 3?"), c.answer) << c.caption;
        EXPECT_EQ(box.windowTitle(), "DeleteSample");
        EXPECT_EQ(label, "Delete sample 3?");
    }
}

TEST(FormMSGBOXPASSWORD, OkKeepsTheTrimmedMaskedTextAndCancelKeepsNothing) {
    struct Case {
        QPushButton* FormMSGBOXPASSWORD::*button;
        const char* caption;
        // Both rounds type the same text with blanks around it. OK gives it without the outer
        // blanks but with the inner one kept; Cancel gives nothing, whatever was typed.
        std::optional<std::string> answer;
    };
    const Case cases[] = {{&FormMSGBOXPASSWORD::Command1, "OK", std::string("s3cret pw")},
                          {&FormMSGBOXPASSWORD::Command2, "Cancel", std::nullopt}};
    for (const auto& c : cases) {
        QString caption, label;
        bool masked = false;
        QPixmap drawn;
        WhenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<FormMSGBOXPASSWORD*>(w);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            label = box->Label1->text();
            masked = box->TextPassword->echoMode() == QLineEdit::Password;
            // Grabbing the box makes it paint itself into a pixmap, so the drawing code runs as
            // well.
            drawn = box->grab();
            box->TextPassword->setText("  s3cret pw ");
            EXPECT_EQ((box->*c.button)->text(), c.caption);
            (box->*c.button)->click();
        });
        QtOperator op;
        EXPECT_EQ(op.PasswordBox("A password is required", "Password Required"), c.answer) << c.caption;
        EXPECT_EQ(caption, "Password Required");
        EXPECT_EQ(label, "A password is required");
        EXPECT_TRUE(masked);
        EXPECT_FALSE(drawn.isNull());
    }
}

TEST(FormMSGBOXPASSWORD, ACancelledBoxStopsThePasswordLoadWithoutAMessage) {
    // SetOperator hands back the operator it replaces; that one has to be kept and put back at the
    // end, or later tests would run with this one.
    auto saved = SetOperator(std::make_unique<QtOperator>());
    WhenModalShows([](QWidget* w) { qobject_cast<FormMSGBOXPASSWORD*>(w)->Command2->click(); });
    std::string password = "kept";
    // Cancel is an Abort and leaves the caller's string as it was. A message box on top of it
    // would hang the test, because no second answer is queued.
    EXPECT_THROW(PasswordLoad(password), Abort);
    EXPECT_EQ(password, "kept");
    WhenModalShows([](QWidget* w) {
        auto* box = qobject_cast<FormMSGBOXPASSWORD*>(w);
        EXPECT_TRUE(box->Label1->text().startsWith("A password is required to make the TCP/IP instrument connection."));
        box->TextPassword->setText(" typed ");
        box->Command1->click();
    });
    PasswordLoad(password);
    EXPECT_EQ(password, "typed");
    SetOperator(std::move(saved));
}

// --- The real operator's boxes ----------------------------------------------

QMessageBox* ShownMessageBox(QWidget* w) { return qobject_cast<QMessageBox*>(w); }

// sendEvent delivers the key at once, before it returns, so the event can live on the stack. The
// box itself decides what Escape means.
void PressEscape(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The style is a sum of three parts: 0 to 5 for the set of buttons, 16, 32, 48 or 64 for the icon,
// and 256 or 512 to make the second or third button the default. So 3 + 48 + 512 gives Yes, No and
// Cancel with the warning icon, and Cancel as the default.
TEST(QtOperatorMsgBox, StyleGivesButtonsIconAndDefaultButton) {
    using B = QMessageBox;
    struct Case {
        int style;
        std::vector<B::StandardButton> buttons;  // in the order shown
        B::Icon icon;
        B::StandardButton defaultButton;
    };
    const Case cases[] = {
        {0, {B::Ok}, B::NoIcon, B::Ok},
        {1 + 16, {B::Ok, B::Cancel}, B::Critical, B::Ok},
        {2 + 32 + 256, {B::Abort, B::Retry, B::Ignore}, B::Question, B::Retry},
        {3 + 32 + 256, {B::Yes, B::No, B::Cancel}, B::Question, B::No},
        {3 + 48 + 512, {B::Yes, B::No, B::Cancel}, B::Warning, B::Cancel},
        {4 + 64, {B::Yes, B::No}, B::Information, B::Yes},
        {5 + 48, {B::Retry, B::Cancel}, B::Warning, B::Retry},
    };
    QtOperator op;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        std::vector<B::StandardButton> shown;
        B::Icon icon = B::NoIcon;
        B::StandardButton defaultButton = B::NoButton;
        QString title, text;
        WhenModalShows([&](QWidget* w) {
            QMessageBox* box = ShownMessageBox(w);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons()) shown.push_back(box->standardButton(b));
            icon = box->icon();
            defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : B::NoButton;
            title = box->windowTitle();
            text = box->text();
            // Some button has to be pressed or MsgBox would never return; which answer it gives is
            // left to a later test.
            box->defaultButton()->click();
        });
        op.MsgBox("Stage limit reached", c.style, "MoveStage");
        // The order in which Qt lists the buttons is not what is tested, so both lists are sorted
        // and only the sets are compared.
        std::sort(shown.begin(), shown.end());
        auto expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(defaultButton, c.defaultButton);
        EXPECT_EQ(title, "MoveStage");
        EXPECT_EQ(text, "Stage limit reached");
    }
}

// However short its text, a box is as wide as its title needs, measured with
// the box's own font: a window manager cuts a title wider than its window.
TEST(QtOperatorBoxes, EachBoxIsWideEnoughForItsTitle) {
    const std::string title = "RealTimeGetFaraday2 XrayGetMACTable";
    QtOperator op;
    // Each entry opens one kind of box through the operator with the same long title and a text of
    // one letter, so that only the title can ask for the width. The timed box gets 0 seconds and
    // stays up until the callback ends it.
    const std::pair<const char*, std::function<void()>> boxes[] = {
        {"message", [&] { op.MsgBox("x", 0, title); }},
        {"input", [&] { op.InputBox("x", title, ""); }},
        {"timed", [&] { op.MsgBoxTim(title, "x", 0); }},
        {"four buttons", [&] { op.MsgBoxAll(title, "x"); }},
        {"password", [&] { op.PasswordBox("x", title); }},
    };
    for (const auto& [kind, show] : boxes) {
        SCOPED_TRACE(kind);
        QString shownTitle;
        int width = 0, need = 0;
        bool inside = true;
        WhenModalShows([&](QWidget* w) {
            ASSERT_NE(w, nullptr);
            shownTitle = w->windowTitle();
            width = w->width();
            need = TitleBarWidth(*w, shownTitle);
            // Only direct children lying inside the box count; a child that is a window of its own
            // is passed over. right() of a QRect is the last column still inside it, so it has to
            // be less than the width.
            for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isWindow() && child->isVisible())
                    inside = inside && child->x() >= 0 && child->geometry().right() < width;
            // done() ends all five kinds alike, while reject() is ignored by the timed and the
            // four-button box.
            qobject_cast<QDialog*>(w)->done(QDialog::Rejected);
        });
        show();
        EXPECT_EQ(shownTitle.toStdString(), title);
        EXPECT_GE(width, need);
        EXPECT_TRUE(inside) << "every control stays within the box";
    }
    // A box of fixed size given a shorter title afterwards goes back to its
    // own width and place.
    FormMSGBOXALL box;
    // The box's own width and the label's place are noted before any fitting, since FitTitle has
    // to come back to exactly these.
    const int own = box.width();
    const QRect label = box.Label1->geometry();
    box.setWindowTitle(QString::fromStdString(title + " " + title + " " + title));
    FitTitle(box);
    EXPECT_GT(box.width(), own);
    // Half of the added width goes to the left of the controls: a box that grew by 200 pixels has
    // its label moved 100 to the right.
    EXPECT_EQ(box.Label1->x(), label.x() + (box.width() - own) / 2) << "the controls stay centred";
    box.setWindowTitle("T");
    FitTitle(box);
    // The short title undoes the widening in full, so repeated fitting neither adds up nor lets
    // the controls drift.
    EXPECT_EQ(box.width(), own);
    EXPECT_EQ(box.Label1->geometry(), label);
}

TEST(QtOperatorMsgBox, EachButtonAndEscapeGiveTheirAnswer) {
    using B = QMessageBox;
    using A = MsgBoxAnswer;
    struct Case {
        int style;
        std::vector<std::pair<B::StandardButton, A>> buttons;
        // Escape takes Cancel where there is one, otherwise the answer that declines: Abort in the
        // set of three, No in Yes and No. A lone OK answers Ok.
        A escape;  // what Escape answers
    };
    const Case cases[] = {
        {0, {{B::Ok, A::Ok}}, A::Ok},
        {1, {{B::Ok, A::Ok}, {B::Cancel, A::Cancel}}, A::Cancel},
        {2, {{B::Abort, A::Abort}, {B::Retry, A::Retry}, {B::Ignore, A::Ignore}}, A::Abort},
        {3, {{B::Yes, A::Yes}, {B::No, A::No}, {B::Cancel, A::Cancel}}, A::Cancel},
        {4, {{B::Yes, A::Yes}, {B::No, A::No}}, A::No},
        {5, {{B::Retry, A::Retry}, {B::Cancel, A::Cancel}}, A::Cancel},
    };
    QtOperator op;
    for (const auto& c : cases) {
        for (const auto& [button, answer] : c.buttons) {
            // The callback gets a copy of its own; before C++20 a structured binding could not be
            // captured by its plain name.
            WhenModalShows([button = button](QWidget* w) {
                QMessageBox* box = ShownMessageBox(w);
                ASSERT_NE(box, nullptr);
                ASSERT_NE(box->button(button), nullptr);
                box->button(button)->click();
            });
            EXPECT_EQ(op.MsgBox("Question", c.style, "T"), answer) << c.style << " " << button;
        }
        WhenModalShows([](QWidget* w) {
            ASSERT_NE(ShownMessageBox(w), nullptr);
            PressEscape(w);
        });
        EXPECT_EQ(op.MsgBox("Question", c.style, "T"), c.escape) << c.style << " Escape";
    }
}

// A save dialog offers only its own extension and adds it to a name without
// one; a name with another extension is refused while the dialog is still up,
// and the dialog comes back with the name under the right extension.
TEST(QtOperatorFileDialog, ASaveNameGetsItsExtensionAndAnotherIsRefusedInTheDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileDialogRequest request;
    request.save = true;
    request.title = "Open File To Save ASCII Data To";
    // Description and pattern stand in pairs divided by bars; the dialog is expected to show this
    // pair as a single Qt name filter, without the bars.
    request.filter = "ASCII Data Files (*.DAT)|*.DAT|";
    request.startFolder = dir.path().toStdString();
    request.defaultExtension = "DAT";

    struct Step {
        const char* typed;      // the name typed into the dialog
        QString shownName;      // the name the dialog came up with
        QStringList filters;
    };
    // The first name brings up the warning and a second dialog offering scan.DAT; there the bare
    // name scan is typed, which comes back with .DAT added.
    std::vector<Step> steps = {{"scan.txt", {}, {}}, {"scan", {}, {}}};
    std::size_t dialogs = 0;
    QString warning, warningTitle;
    // Answers whatever window is on top and queues itself again for the next one. It is a
    // std::function held by the test because the queued callbacks refer back to it, so it must
    // outlive them.
    std::function<void()> answer = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<QFileDialog*>(w); d && dialogs < steps.size()) {
                Step& step = steps[dialogs++];
                step.filters = d->nameFilters();
                // Qt's own file dialog gives its name field this object name; where the field is
                // not found, the shown name stays empty and the check on it fails.
                const auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
                step.shownName = edit ? edit->text() : QString();
                d->selectFile(step.typed);
                // The next answer is queued before accept(), because accepting a refused name
                // opens the warning, and this call does not return until that is answered.
                if (dialogs < steps.size()) answer();
                // QFileDialog makes accept() protected while QDialog has it public; the call is
                // virtual, so the file dialog's own version still runs.
                static_cast<QDialog*>(d)->accept();  // as its Save button does
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                warning = box->text();
                warningTitle = box->windowTitle();
                // Here too the next answer is queued before the click that lets the dialog come
                // back.
                answer();
                box->button(QMessageBox::Ok)->click();
            } else {
                // A turn of the loop may come between two windows; trying again keeps the chain
                // alive until the next one is up.
                answer();  // the next modal window is not up yet
            }
        });
    };
    answer();
    QtOperator op;
    const std::optional<std::string> chosen = op.GetFileName(request);
    // Both dialogs must have been seen before steps is read: the entry of one that never came up
    // would still hold its empty start values.
    ASSERT_EQ(dialogs, 2u);
    EXPECT_EQ(steps[0].filters, QStringList{"ASCII Data Files (*.DAT)"});
    EXPECT_EQ(warningTitle, "Open File To Save ASCII Data To");
    EXPECT_EQ(warning, "scan.txt has another extension than .DAT: name the file with the .DAT extension, or with "
                       "none and .DAT is added");
    EXPECT_EQ(steps[1].shownName, "scan.DAT");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (dir.path() + "/scan.DAT").toStdString());
}

TEST(QtOperatorInputBox, ReturnsTheTextOrNothingWhenCancelled) {
    QtOperator op;
    QString prompt, title, initial;
    WhenModalShows([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        prompt = dialog->labelText();
        title = dialog->windowTitle();
        initial = dialog->textValue();
        dialog->setTextValue("Basalt 4");
        dialog->accept();
    });
    EXPECT_EQ(op.InputBox("Enter the sample name", "NewSample", "Basalt 3"), std::optional<std::string>("Basalt 4"));
    EXPECT_EQ(prompt, "Enter the sample name");
    EXPECT_EQ(title, "NewSample");
    EXPECT_EQ(initial, "Basalt 3");

    WhenModalShows([](QWidget* w) { PressEscape(w); });
    // Nothing comes back although the field still holds its initial text, so a caller can tell a
    // cancel from an accepted text, even an empty one.
    EXPECT_EQ(op.InputBox("Enter the sample name", "NewSample", "Basalt 3"), std::nullopt);
}

// Every box lifts the busy pointer while it is up and puts it back after.
TEST(QtOperatorBoxes, BusyPointerIsLiftedWhileABoxIsUp) {
    QtOperator op;
    // The override cursor is one for the whole application, so it has to be there before each box,
    // gone while the box is up and back in the same shape afterwards.
    op.SetHourglass(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    const std::pair<const char*, std::function<void()>> boxes[] = {
        {"message box", [&] { op.MsgBox("x", 0, "T"); }},
        {"timed box", [&] { op.MsgBoxTim("T", "x", 30); }},
        {"four-button box", [&] { op.MsgBoxAll("T", "x"); }},
        {"input box", [&] { op.InputBox("x", "T", ""); }},
    };
    for (const auto& [name, show] : boxes) {
        // Starts as true, so a box that never comes up fails the check instead of passing it.
        bool pointerWhileUp = true;
        WhenModalShows([&](QWidget* w) {
            pointerWhileUp = QApplication::overrideCursor() != nullptr;
            // The timed and the four-button box refuse a plain close, so their buttons are
            // clicked; the others take accept(). The timed box's 30 seconds are long enough for
            // the click to come first.
            if (auto* timed = qobject_cast<FormMSGBOXTIM*>(w)) timed->Command1->click();
            else if (auto* all = qobject_cast<FormMSGBOXALL*>(w)) all->Command1->click();
            else if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->accept();
        });
        show();
        EXPECT_FALSE(pointerWhileUp) << name;
        ASSERT_NE(QApplication::overrideCursor(), nullptr) << name;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << name;
    }
    op.SetHourglass(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Adds nothing of its own: the base fixture supplies the program folder that WriteFile writes to
// and the recording operator behind op().
class WindowHelperTest : public test::ProgramFolderTest {};

TEST_F(WindowHelperTest, DialogsLoadCentredWithIconAndHelpContext) {
    // Written before the box is made, so the number is there when the box loads. The entry is
    // found by the window's name, hence 230 here and not the 100 of FormMAIN.
    WriteFile("TARVHELP.INI", "[Tarvelin]\r\nFormMAIN=100\r\nFormMSGBOXALL=230\r\n");
    FormMSGBOXALL box;
    auto* line = new QLineEdit("Basalt 3", &box);
    box.show();
    EXPECT_EQ(box.helpContextId(), 230);
    EXPECT_FALSE(box.windowIcon().isNull());
    const QRect screen = box.screen()->geometry();
    // Two pixels of play leave room for the rounding of odd widths and for the window frame.
    EXPECT_NEAR(box.frameGeometry().center().x(), screen.center().x(), 2);
    EXPECT_NEAR(box.frameGeometry().center().y(), screen.center().y(), 2);

    // A text box entered selects its whole text.
    QFocusEvent focus(QEvent::FocusIn);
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
    // 1 copies the whole grid, 2 the selected cells. Each cell is followed by a tab, the last one
    // too, and each row ends in CR LF. The middle row, whose first cell is blank, is left out.
    MiscCopyGrid(1, &grid);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "SiO2\t\tFeO\t\r\n1\t\t11.5\t\r\navg\t0.3\t\t\r\n");

    grid.item(2, 1)->setSelected(true);
    grid.item(2, 2)->setSelected(true);
    MiscCopyGrid(2, &grid);
    // The header row is copied although nothing in it is selected, and the two rows without a
    // selected cell come out as one bare line end, not two.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "SiO2\t\tFeO\t\r\n\r\n0.3\t\t\r\n");

    // Blanking takes the header texts as well as the cells and sends the current cell back to the
    // top left; the items stay in place with empty texts.
    MiscBlankGrid(&grid);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(grid.item(r, c)->text(), "");
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "");
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_EQ(grid.currentColumn(), 0);
    EXPECT_EQ(op().hourglassDepth, 0);
}

// The fixed row and column are the grid's own, the same whether its window is
// on the screen or not, and hold only what the window put there.
TEST_F(WindowHelperTest, FixedCellsComeFromTheGridsDefinition) {
    QTableWidget grid(2, 2);
    // Column 0 has no header item, and Qt would show a number of its own there. The copy leaves it
    // blank: the expected first line is the empty corner, the empty column 0 and then FeO.
    grid.setHorizontalHeaderItem(1, new QTableWidgetItem("FeO"));  // column 1 has no header item
    grid.setVerticalHeaderItem(0, new QTableWidgetItem("1"));
    grid.setVerticalHeaderItem(1, new QTableWidgetItem("Average"));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) grid.setItem(r, c, new QTableWidgetItem(QString::number(10 * r + c)));
    const std::string expected = "\t\tFeO\t\r\n1\t0\t1\t\r\nAverage\t10\t11\t\r\n";
    MiscCopyGrid(1, &grid);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
    // Copied again once shown, because the row header must count as part of the grid whether or
    // not the window is visible.
    grid.show();
    MiscCopyGrid(1, &grid);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);

    // No fixed column, and no numbers Qt would show in the headers.
    QTableWidget plain(1, 2);
    // A hidden vertical header means that the grid has no fixed column, so the copied rows begin
    // with their first real cell and have no blank corner before them.
    plain.verticalHeader()->hide();
    plain.setItem(0, 0, new QTableWidgetItem("Si"));
    plain.setItem(0, 1, new QTableWidgetItem("21.3"));
    plain.show();
    MiscCopyGrid(1, &plain);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "\t\t\r\nSi\t21.3\t\r\n");
}

TEST_F(WindowHelperTest, ListsAreCopiedWholeOrBySelection) {
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.addItems({"Basalt", "Garnet", "Olivine"});
    // One row is selected, yet mode 1 copies all three; mode 2 then gives that row alone, with its
    // line end.
    list.item(2)->setSelected(true);
    MiscCopyList(1, &list);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Basalt\r\nGarnet\r\nOlivine\r\n");
    MiscCopyList(2, &list);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Olivine\r\n");
}

TEST_F(WindowHelperTest, SelectListRowsSelectsExactlyTheFlaggedRows) {
    struct Case {
        // Flags are matched to rows by position. Rows without a flag end up unselected, and flags
        // past the last row are dropped: of seven flags for five rows, the last two have no
        // effect.
        std::vector<bool> flags;
        std::vector<int> selected;
        // The first selected row, which MiscSelectListRows returns, or -1 when there is none.
        int first;
    };
    const Case cases[] = {
        {{true, true, false, true, true}, {0, 1, 3, 4}, 0},  // two runs
        {{false, false, true}, {2}, 2},                       // flags short of the list
        {{}, {}, -1},                                         // nothing flagged
        {{true, false, true, false, true, true, true}, {0, 2, 4}, 0},  // flags past the list
    };
    for (const Case& c : cases) {
        QListWidget list;
        list.setSelectionMode(QAbstractItemView::MultiSelection);
        list.addItems({"Basalt", "Garnet", "Olivine", "Pyroxene", "Glass"});
        // What was selected before is not kept; the current row stays.
        list.item(1)->setSelected(true);
        list.item(2)->setSelected(true);
        // NoUpdate moves the current row without touching the selection, so the two can be checked
        // apart.
        list.setCurrentRow(3, QItemSelectionModel::NoUpdate);
        EXPECT_EQ(MiscSelectListRows(&list, c.flags), c.first);
        std::vector<int> selected;
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->isSelected()) selected.push_back(i);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(list.currentRow(), 3);
    }
}

TEST_F(WindowHelperTest, AlwaysOnTopKeepsThePlace) {
    QWidget window;
    window.setGeometry(100, 120, 300, 200);
    window.show();
    const QRect place = window.geometry();
    // Qt hides a window when its flags are changed, and the window may lose its place. The helper
    // has to show it again where it was.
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
        // The log tests need real windows, so the Qt operator replaces the fixture's own, which is
        // kept for TearDown. The log state is emptied so that no line of an earlier test is left
        // in the buffer.
        saved_ = SetOperator(std::make_unique<QtOperator>());
        Log = {};
    }
    void TearDown() override {
        // Undoes SetUp backwards: the disk log is closed first, while its folder, the log state
        // and the Qt operator are still there, and the folder fixture comes last.
        IOCloseOUTFile();
        Log = {};
        SetOperator(std::move(saved_));
        ProgramFolderTest::TearDown();
    }

private:
    std::unique_ptr<OperatorInterface> saved_;
    // The tests change font and buffer size in Settings and do not put them back themselves; that
    // is left to this member.
    test::Restore<ProgramSettings> savedSettings_{Settings};
};

TEST_F(LogWindowTest, TimerFlushesTheBufferInTheLogFont) {
    FormMAIN form;
    EXPECT_EQ(form.TimerLogWindow->interval(), 500);
    EXPECT_TRUE(form.TimerLogWindow->isActive());
    Settings.LogWindowFontBold = true;
    Log.LogWindowFontItalic = true;
    IOWriteLog("Sample 1 acquired");
    // Writing fills the buffer only; the window stays empty until the timer ticks.
    EXPECT_EQ(form.TextLog->toPlainText(), "");

    // One tick of the timer, delivered as the timer delivers it.
    ASSERT_TRUE(QMetaObject::invokeMethod(form.TimerLogWindow, "timeout"));
    EXPECT_EQ(form.TextLog->toPlainText(), "Sample 1 acquired\n");
    QTextCursor at(form.TextLog->document());
    // The format at a cursor is that of the character before it, so position 3 looks inside the
    // line just written. Bold comes from Settings and italic from Log, which shows that both are
    // read.
    at.setPosition(3);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(at.charFormat().fontItalic());
    EXPECT_EQ(Log.LogBuffer, "");
}

TEST_F(LogWindowTest, FullWindowIsTrimmedBeforeNewText) {
    FormMAIN form;
    Settings.LogWindowBufferSize = 1000;
    // The 1500 characters are a single line over the limit of 1000. Trimming takes whole lines, so
    // all of it goes and the new line stands alone.
    form.TextLog->setPlainText(QString(1500, 'x'));
    IOWriteLog("new");
    IODumpLog();
    EXPECT_EQ(form.TextLog->toPlainText(), "new\n");
}

// An unattended night flushes the log thousands of times: the window keeps
// its last LogWindowBufferSize characters and no history of what it trimmed,
// which would hold every character ever written.
TEST_F(LogWindowTest, ANightOfFlushesKeepsNoHistoryOfTheText) {
    FormMAIN form;
    Settings.LogWindowBufferSize = 1000;
    // The last lines are 100 characters each: nine for the name and number, 90 dots and the line
    // end. So the window can hold ten of them at most, out of nearly 30000 characters written.
    for (int point = 1; point <= 300; ++point) {
        IOWriteLog("Point " + std::to_string(point) + std::string(90, '.'));
        IODumpLog();
    }
    // Within its limit, whole lines only, the last one written last.
    const QString text = form.TextLog->toPlainText();
    EXPECT_LE(text.size(), 1000);
    // A cut in the middle of a line would leave dots or part of a word at the top.
    EXPECT_TRUE(text.startsWith("Point ")) << text.left(20).toStdString();
    EXPECT_TRUE(text.endsWith("Point 300" + QString(90, '.') + "\n"));
    EXPECT_EQ(form.TextLog->document()->availableUndoSteps(), 0);
    EXPECT_FALSE(form.TextLog->document()->isUndoRedoEnabled());
}

TEST_F(LogWindowTest, ShutdownFlushesTheLastLinesToTheDiskLog) {
    FormMAIN form;
    form.show();
    IOOpenDiskLog(folder() + "run.out", true);
    IOWriteLog("last line");
    // Closing has to flush by itself: the line is still in the buffer, as no tick has run. It goes
    // to both places, with CR LF on disk and a plain line end in the window.
    form.close();
    EXPECT_FALSE(form.TimerLogWindow->isActive());
    EXPECT_EQ(ReadFile("run.out"), "last line\r\n");
    EXPECT_EQ(form.TextLog->toPlainText(), "last line\n");
}

// However the program ends (a check that ends it, start-up stopped, the event
// loop left), the main window goes away without a close: the last lines still
// reach the disk log.
TEST_F(LogWindowTest, MainWindowGoingAwayWithoutACloseFlushesTheLog) {
    auto form = std::make_unique<FormMAIN>();
    IOOpenDiskLog(folder() + "run.out", true);
    IOWriteLog("Invalid scaler data values");
    // Destroying the window sends no close event, so the flush has to come from the destructor,
    // while the text box is still there to take the text.
    form.reset();
    EXPECT_EQ(ReadFile("run.out"), "Invalid scaler data values\r\n");
    EXPECT_EQ(Log.LogBuffer, "");
    IOWriteLog("after the window");  // nothing to show it in, yet the disk log has it
    // With no window left to flush for it, the line reaches the disk only through this call, and
    // what was written before must stay.
    IOFlushLogAtExit();
    EXPECT_EQ(ReadFile("run.out"), "Invalid scaler data values\r\nafter the window\r\n");
}

TEST_F(LogWindowTest, KeysTypedIntoTheLogGoToTheDiskLog) {
    FormMAIN form;
    form.show();
    IOOpenDiskLog(folder() + "run.out", true);
    for (const auto& [key, text] : {std::pair{Qt::Key_O, "o"}, {Qt::Key_K, "k"}, {Qt::Key_Return, "\r"}}) {
        // Return arrives as a lone CR; the disk log turns it into CR LF, and the text box into its
        // own line end. The file is read without a flush, so typed keys do not wait for the timer.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(form.TextLog, &press);
    }
    EXPECT_EQ(ReadFile("run.out"), "ok\r\n");
    EXPECT_EQ(form.TextLog->toPlainText(), "ok\n");  // typed into the window as well
}

// Once the system ends the program, every modal box gives way: the boxes up
// then and those shown later, a message box with its default button (the
// second here, No or Cancel, so a slip to the first shows), any other dialog
// cancelled.
TEST(ModalBoxesGiveWay, BoxesUpAndShownLaterAnswerTheirDefaultOrCancel) {
    QtOperator boxes;
    struct Case {
        int style;
        MsgBoxAnswer answer;
    };
    const Case cases[] = {
        {MsgBoxStyle::YesNo + MsgBoxStyle::DefaultButton2, MsgBoxAnswer::No},
        {MsgBoxStyle::YesNoCancel + MsgBoxStyle::DefaultButton2, MsgBoxAnswer::No},
        {MsgBoxStyle::OkCancel + MsgBoxStyle::DefaultButton2, MsgBoxAnswer::Cancel},
        {MsgBoxStyle::YesNo, MsgBoxAnswer::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Up when the system's close comes.
        QTimer::singleShot(0, [] { ModalBoxesGiveWay(); });
        EXPECT_EQ(boxes.MsgBox("up", c.style, "Test"), c.answer);
        // Shown afterwards: gives way as soon as its loop runs.
        EXPECT_EQ(boxes.MsgBox("later", c.style, "Test"), c.answer);
        // Giving way stays in force until it is taken back; left on, it would answer the boxes of
        // the next round and of later tests.
        ModalBoxesAnswerAgain();
    }
    ModalBoxesGiveWay();
    // The suggested text is not returned: giving way cancels an input box and does not accept what
    // stands in it.
    EXPECT_EQ(boxes.InputBox("Name?", "Test", "typed"), std::nullopt);
    QDialog dialog;
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ModalBoxesAnswerAgain();
    // Answering again: a box waits for the operator.
    bool up = false;
    WhenModalShows([&](QWidget* w) {
        up = w != nullptr;
        // Yes is clicked while No is the default, so the answer Yes can only come from the click
        // and not from a box still giving way.
        if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(boxes.MsgBox("again", MsgBoxStyle::YesNo + MsgBoxStyle::DefaultButton2, "Test"), MsgBoxAnswer::Yes);
    EXPECT_TRUE(up);
}

// A termination signal reaches the event loop, a box's own included, as
// one call for the signals that came since the last; the handlers found
// before are put back afterwards.
TEST(TerminationSignals, EachSignalBecomesACallOnTheLoopAndTheOldHandlersComeBack) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction before {};
        // The signal is set to be ignored beforehand. That gives a handler easy to recognise when
        // it comes back, and a signal raised without the object in place would not end the test
        // program.
        before.sa_handler = SIG_IGN;
        struct sigaction saved {};
        sigaction(signal, &before, &saved);
        {
            int calls = 0;
            TerminationSignals handlers([&] { ++calls; });
            // raise returns only after the handler has run, so a count of 0 afterwards shows that
            // the handler itself does not make the call.
            std::raise(signal);
            std::raise(signal);
            EXPECT_EQ(calls, 0) << "not from within the handler";
            // The box's loop delivers the call; the box then gives way.
            std::function<void()> watch = [&] {
                // Looks again on each turn of the box's loop until the call has come, then lets
                // the box give way; otherwise MsgBox would wait for an operator who is not there.
                if (calls > 0) ModalBoxesGiveWay();
                else QTimer::singleShot(0, watch);
            };
            QTimer::singleShot(0, watch);
            QtOperator boxes;
            boxes.MsgBox("up", MsgBoxStyle::OkOnly, "Test");
            ModalBoxesAnswerAgain();
            // Two signals before the loop ran make one call; a further signal after that makes a
            // new one.
            EXPECT_EQ(calls, 1);
            std::raise(signal);
            QCoreApplication::processEvents();
            EXPECT_EQ(calls, 2);
        }
        struct sigaction after {};
        sigaction(signal, nullptr, &after);
        // The object is gone at the end of the inner block, and the ignoring handler must be back;
        // only then is the program's original handling restored from saved.
        EXPECT_EQ(after.sa_handler, SIG_IGN);
        sigaction(signal, &saved, nullptr);
    }
}

}  // namespace
}  // namespace tarvelin
