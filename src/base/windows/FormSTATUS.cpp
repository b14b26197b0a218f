/*
 * Shows a running operation's progress text and turns the operator's wish to stop into a cancel
 * request. The button, Escape and closing end in StatusFormCancel with the window's own which_;
 * closing alone also marks the window unloaded. Lines go through linePace_: one that may be shown
 * goes straight to the label, another waits in waitingLine_ until lineTimer_ or a direct call
 * shows it.
 */
#include "base/windows/FormSTATUS.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "base/progress.h"
#include "base/settings.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

FormSTATUS::FormSTATUS(QWidget* parent) : FormSTATUS(ProgressWindow::Status, "FormSTATUS", "Status", parent) {}

FormSTATUS::FormSTATUS(ProgressWindow which, const char* name, const QString& caption, QWidget* parent)
    : TarvDialog(parent), which_(which) {
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(537, 96);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 8, 521, 44);
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);

    Command1 = new QPushButton("Cancel", this);
    Command1->setObjectName("Command1");
    // Centred under the label: (537 - 81) / 2 = 228.
    Command1->setGeometry(228, 60, 81, 28);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    lineTimer_ = new QTimer(this);
    lineTimer_->setSingleShot(true);
    connect(lineTimer_, &QTimer::timeout, this, [this] { ShowWaitingLine(); });

    // Loading: top-most only when the settings ask for it.
    MiscAlwaysOnTop(Settings.StatusAlwaysOnTop, this);
}

void FormSTATUS::ShowLine(const QString& line) {
    if (linePace_.Offer()) {
        lineTimer_->stop();
        Label1->setText(line);
        return;
    }
    waitingLine_ = line;
    // A running timer is not pushed back by later lines; they only replace the text. With a pace
    // of 100 ms and lines at 0, 30 and 60 ms, the second starts the timer and the third takes its
    // place, to appear at about 130 ms.
    if (!lineTimer_->isActive()) lineTimer_->start(static_cast<int>(HumanPace::kIntervalMs));
}

void FormSTATUS::ShowWaitingLine() {
    lineTimer_->stop();
    if (linePace_.TakePending()) Label1->setText(waitingLine_);
}

void FormSTATUS::RestartLines() {
    // A line still waiting from the last operation must not come up in the new one.
    lineTimer_->stop();
    linePace_.Restart();
}

void FormSTATUS::Command1_Click() { StatusFormCancel(which_); }

// QDialog::reject is not called, as it would hide the window while the operation still runs.
void FormSTATUS::reject() { Command1_Click(); }

void FormSTATUS::Form_KeyPress(int keyAscii) {
    if (keyAscii == 27) StatusFormCancel(which_);
}

void FormSTATUS::keyPressEvent(QKeyEvent* event) {
    // The window sees the keys before its controls do.
    if (event->key() == Qt::Key_Escape) {
        Form_KeyPress(27);
        event->accept();
        return;
    }
    TarvDialog::keyPressEvent(event);
}

void FormSTATUS::Form_QueryUnload() { StatusFormCancel(which_); }

void FormSTATUS::closeEvent(QCloseEvent* event) {
    // The window closes (a dialog's own close would only press Cancel); the
    // flag stays set for the running operation.
    Form_QueryUnload();
    Unloaded = true;
    event->accept();
}

}  // namespace tarvelin
