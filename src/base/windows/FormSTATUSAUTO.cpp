#include "base/windows/FormSTATUSAUTO.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

constexpr std::string_view kCancelQuestion = "Are you sure you want to cancel the current automation action?";

// An activity the operator must cancel before the window may close.
bool ActivityRunning() {
    const ProgramFlags& f = Flags;
    return f.MoveInProgress || f.AutomateInProgress || f.SampleInProgress || f.VolatileInProgress ||
           f.WavescanInProgress || f.QuickscanInProgress || (f.PeakInProgress && RunOptions.PeakCenterPreScanFlag);
}

}  // namespace

FormSTATUSAUTO::FormSTATUSAUTO(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("FormSTATUSAUTO"));
    setWindowTitle(QStringLiteral("Automation Status"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setMinimumWidth(420);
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
    connect(Command1, &QPushButton::clicked, this, &FormSTATUSAUTO::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FormSTATUSAUTO::Command2_Click);

    // Load.
    if (Settings.StatusAlwaysOnTop) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    MiscCenterForm(this);
    MiscLoadIcon(this);
    Label1->clear();
}

void FormSTATUSAUTO::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) Form_Activate();
}

void FormSTATUSAUTO::Form_Activate() {
    Flags.AbortFlag = false;
    Command2->setText(RunOptions.AutomatePaused ? QStringLiteral("Continue") : QStringLiteral("Pause"));
}

void FormSTATUSAUTO::Command2_Click() {
    const bool pause = Command2->text() == QStringLiteral("Pause");
    Command2->setText(pause ? QStringLiteral("Continue") : QStringLiteral("Pause"));
    RunOptions.AutomatePaused = pause;
}

bool FormSTATUSAUTO::AskCancel() {
    return Operator().MsgBox(kCancelQuestion, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                             "StatusAuto") == MsgBoxAnswer::Yes;
}

void FormSTATUSAUTO::Command1_Click() {
    if (Flags.AutomateInProgress && !AskCancel()) return;
    Flags.BusyFlag = false;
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
            event->ignore();
            return;
        }
        Flags.AbortFlag = true;
    }
    event->accept();
}

}  // namespace tarvelin
