/*
 * Shows the status text of automated work and passes the operator's Pause and Cancel on through
 * shared state. The buttons only set RunOptions.AutomatePaused and Flags.AbortFlag, which the
 * running activity has to look at; nothing is stopped from here. Each show by the program clears
 * the abort request and sets the Pause caption from the shared state. The window starts low on the
 * screen, grows with its text and is then moved back inside the screen.
 */
#include "base/windows/FormSTATUSAUTO.h"

#include <algorithm>
#include <initializer_list>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "base/activity_start.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

// The width of the status line before any text has widened it.
constexpr int kLeastTextWidth = 420;
// Room for a title bar and a frame around the window.
constexpr int kFormStatusautoFrameWidth = 16;
constexpr int kFormStatusautoFrameHeight = 40;

constexpr std::string_view kCancelQuestion = "Are you sure you want to cancel the current automation action?";

// An activity the operator must cancel before the window may close; its
// start (the conditions being set) is the activity already.
bool ActivityRunning() {
    // PeakInProgress counts only together with PeakCenterPreScanFlag; the other flags count on
    // their own.
    const ProgramFlags& f = Flags;
    return ActivityStart.ActivityStarting || f.MoveInProgress || f.AutomateInProgress || f.SampleInProgress || f.VolatileInProgress ||
           f.WavescanInProgress || f.QuickscanInProgress || (f.PeakInProgress && RunOptions.PeakCenterPreScanFlag);
}

}  // namespace

FormSTATUSAUTO::FormSTATUSAUTO(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("FormSTATUSAUTO"));
    setWindowTitle(QStringLiteral("Automation Status"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setMinimumWidth(kLeastTextWidth);
    Label1->setWordWrap(true);
    Command2 = new QPushButton(QStringLiteral("Pause"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1 = new QPushButton(QStringLiteral("Cancel"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Command2);
    row->addWidget(Command1);
    row->addStretch();
    layout->addLayout(row);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Command1, Command2}) MiscMustRead(w);
    connect(Command1, &QPushButton::clicked, this, &FormSTATUSAUTO::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FormSTATUSAUTO::Command2_Click);

    // Load.
    if (Settings.StatusAlwaysOnTop) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The size has to be settled first, as PlaceLow works out the position from it.
    adjustSize();
    PlaceLow();
    MiscLoadIcon(this);
    Label1->clear();
}

void FormSTATUSAUTO::ShowText(const QString& text) {
    Label1->setText(text);
    const QScreen* shownOn = screen();
    // On a screen 1920 wide the limit is 1440: a text of 600 pixels asks for 601, one of 2000 gets
    // 1440 and wraps, and one of 200 keeps the least width of 420.
    const int most = shownOn ? shownOn->availableGeometry().width() * 3 / 4 : kLeastTextWidth;
    const int oneLine =
        Label1->fontMetrics().horizontalAdvance(text) + 2 * (Label1->margin() + Label1->frameWidth()) + 1;
    Label1->setMinimumWidth(std::max(kLeastTextWidth, std::min(oneLine, most)));
    // Makes the layout take up the label's new least width now; otherwise minimumWidth() below
    // would still be that of the text before.
    layout()->activate();
    const int width = std::max(this->width(), minimumWidth());
    const int height = std::max(this->height(), heightForWidth(width));
    // Most texts fit the present size and end here, so that a window the operator has moved is not
    // placed anew at each text.
    if (QSize(width, height) == size()) return;
    resize(width, height);
    KeepOnScreen();
    MiscPlaceClear(this);
}

QRect FormSTATUSAUTO::Strip(const QScreen* screen) {
    if (!screen) return {};
    // A window that is never shown is measured, so the height follows the real font and layout. If
    // it is 100 high on an area 1040 high, the strip is 140 high and starts at 900. Without a
    // screen the result is an empty rectangle.
    FormSTATUSAUTO probe;
    probe.Label1->setText(QStringLiteral("Status\nStatus"));
    probe.adjustSize();
    const QRect area = screen->availableGeometry();
    const int height = probe.height() + kFormStatusautoFrameHeight;
    return QRect(area.x(), area.y() + area.height() - height, area.width(), height);
}

void FormSTATUSAUTO::PlaceLow() {
    const QScreen* shownOn = screen();
    if (!shownOn) return;
    const QRect area = shownOn->availableGeometry();
    // size() leaves out the frame, so room for it is added. A window of 440 by 90 counts as 456 by
    // 130; on an area of 1920 by 1040 it goes to x = 732, y = 910.
    const QSize outer = size() + QSize(kFormStatusautoFrameWidth, kFormStatusautoFrameHeight);
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + area.height() - outer.height());
}

void FormSTATUSAUTO::KeepOnScreen() {
    const QScreen* shownOn = screen();
    if (!shownOn) return;
    const QRect area = shownOn->availableGeometry();
    const QSize outer = size() + QSize(kFormStatusautoFrameWidth, kFormStatusautoFrameHeight);
    // The outer max wins when the window is larger than the area, so its left and top edges stay
    // in sight. With an outer width of 456 on 1920, an x of 1600 becomes 1464.
    const int x = std::max(area.x(), std::min(pos().x(), area.x() + area.width() - outer.width()));
    const int y = std::max(area.y(), std::min(pos().y(), area.y() + area.height() - outer.height()));
    if (QPoint(x, y) != pos()) move(x, y);
}

void FormSTATUSAUTO::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, as when a minimized window is restored; they
    // must neither move the window nor clear an abort request.
    if (event->spontaneous()) return;
    // Low on the screen, and clear of whatever the operator reads there.
    MiscPlaceClear(this);
    Form_Activate();
}

void FormSTATUSAUTO::Form_Activate() {
    Flags.AbortFlag = false;
    Command2->setText(RunOptions.AutomatePaused ? QStringLiteral("Continue") : QStringLiteral("Pause"));
}

void FormSTATUSAUTO::Command2_Click() {
    // The caption itself holds the state of the button, so this text must match the one set in
    // Form_Activate and below exactly.
    const bool pause = Command2->text() == QStringLiteral("Pause");
    Command2->setText(pause ? QStringLiteral("Continue") : QStringLiteral("Pause"));
    RunOptions.AutomatePaused = pause;
}

bool FormSTATUSAUTO::AskCancel() {
    // The second button, No, is the default, so that a stray Enter does not cancel the run.
    return Operator().MsgBox(kCancelQuestion, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                             "StatusAuto") == MsgBoxAnswer::Yes;
}

void FormSTATUSAUTO::Command1_Click() {
    // Only an automation run is asked about; any other activity is cancelled at once.
    if (Flags.AutomateInProgress && !AskCancel()) return;
    Flags.BusyFlag = false;
    // The pause is lifted along with the request, as a paused activity is frozen and would not
    // come to see the abort.
    RunOptions.AutomatePaused = false;
    Flags.AbortFlag = true;
}

void FormSTATUSAUTO::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Command1_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormSTATUSAUTO::closeEvent(QCloseEvent* event) {
    // Only the operator's close asks; the program hides the window itself.
    if (event->spontaneous() && ActivityRunning()) {
        if (!AskCancel()) {
            // Answering No keeps the window open and leaves the activity untouched.
            event->ignore();
            return;
        }
        Flags.AbortFlag = true;
    }
    event->accept();
}

}  // namespace tarvelin
