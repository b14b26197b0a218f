/*
 * Runs the modal question that holds the automation at a position, and the window that lists the
 * standard position file names. ShowFor blocks in exec() while two timers work: one moves the
 * count-down and accepts the box when it ends, the other does the periodic processing and
 * refreshes the beam button. Cancel also sets the global Flags.AbortFlag. Both windows are reached
 * through function slots filled during static initialisation.
 */
#include "positions/windows/FormCONFIRM.h"

#include <algorithm>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include "base/clock.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/settings.h"
#include "positions/position_files.h"

namespace tarvelin {

namespace {

// The box's handlers report run-time errors only while debugging.
template <class F>
void Quietly(const char* title, F&& body) {
    // Outside debug mode whatever the body throws is swallowed, so a failing handler does not
    // disturb the event loop that keeps the box open. The steps after the throwing one are lost:
    // if ConfirmBeamOnOff() throws, the button caption is left as it was.
    if (Flags.DebugMode) {
        EntryPoint(title, std::forward<F>(body));
        return;
    }
    try {
        body();
    } catch (...) {
    }
}

}  // namespace

FormCONFIRM::FormCONFIRM(QWidget* parent) : TarvDialog(parent), countDown_(Settings.AutomateConfirmDelay) {
    setObjectName("FormCONFIRM");
    setWindowTitle("Confirm Positions");
    setFixedSize(440, 200);

    LabelSample = new QLabel(this);
    LabelSample->setObjectName("LabelSample");
    LabelSample->setGeometry(8, 8, 424, 20);
    Label1 = new QLabel("Please adjust the sample stage position and click OK when ready. If you need more time "
                        "click the Pause button.",
                        this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 32, 424, 48);
    Label1->setWordWrap(true);
    Label3 = new QLabel("Time remaining", this);
    Label3->setObjectName("Label3");
    Label3->setGeometry(8, 88, 120, 20);
    LabelTimeRemaining = new QLabel(this);
    LabelTimeRemaining->setObjectName("LabelTimeRemaining");
    LabelTimeRemaining->setGeometry(136, 88, 100, 20);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    CommandOK = button("CommandOK", "OK");
    CommandOK->setDefault(true);
    Command1 = button("Command1", "Cancel");
    CommandPause = button("CommandPause", "Pause");
    CommandBeamOnOff = button("CommandBeamOnOff", "Faraday Out");
    // The four buttons share one width, wide enough for the longest caption
    // the beam button takes, and the window widens with them.
    int buttonWidth = 100;
    for (const char* caption : {"Insert Faraday", "Remove Faraday", "UnBlank Beam", "Continue"}) {
        QPushButton sized(caption);
        sized.setFont(font());
        buttonWidth = std::max(buttonWidth, sized.sizeHint().width());
    }
    int x = 8;
    for (QPushButton* b : {CommandOK, Command1, CommandPause, CommandBeamOnOff}) {
        b->setGeometry(x, 150, buttonWidth, 33);
        x += buttonWidth + 8;
    }
    // With a button width of 100, x ends at 8 + 4 * 108 = 440, which just fits the window. With
    // 120 it ends at 520, so the window becomes 520 wide and the labels 504, keeping 8 pixels free
    // on either side.
    if (x > width()) {
        setFixedSize(x, 200);
        LabelSample->resize(x - 16, LabelSample->height());
        Label1->resize(x - 16, Label1->height());
    }

    TimerTimeRemaining = new QTimer(this);
    TimerTimeRemaining->setObjectName("TimerTimeRemaining");
    TimerTimeRemaining->setInterval(100);
    TimerProcess = new QTimer(this);
    TimerProcess->setObjectName("TimerProcess");
    TimerProcess->setInterval(1000);

    connect(CommandOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command1, &QPushButton::clicked, this, &FormCONFIRM::reject);
    connect(CommandPause, &QPushButton::clicked, this, &FormCONFIRM::CommandPause_Click);
    connect(CommandBeamOnOff, &QPushButton::clicked, this, &FormCONFIRM::CommandBeamOnOff_Click);
    connect(TimerTimeRemaining, &QTimer::timeout, this, &FormCONFIRM::TimerTimeRemaining_Timer);
    connect(TimerProcess, &QTimer::timeout, this, &FormCONFIRM::TimerProcess_Timer);

    LabelTimeRemaining->setText(QString::fromStdString(countDown_.Text()));
    // Both timers start here, but no tick is handled until an event loop runs, normally that of
    // exec(). ShowFor stops them and does not start them again, so a second question needs a new
    // box.
    TimerTimeRemaining->start();
    TimerProcess->start();
}

// The beam state is asked for as the box appears, replacing the caption set in the constructor.
// Focus on Pause means that Enter or the space bar pauses the count-down instead of confirming.
void FormCONFIRM::showEvent(QShowEvent* event) {
    TarvDialog::showEvent(event);
    CommandBeamOnOff->setText(QString::fromStdString(ConfirmBeamCaption()));
    CommandPause->setFocus();
}

// AbortFlag is set before exec() can return, so the caller gets the Cancel answer with the flag
// already in place.
void FormCONFIRM::reject() {
    Flags.AbortFlag = true;
    QDialog::reject();
}

void FormCONFIRM::CommandPause_Click() {
    Quietly("CommandPause_Click", [this] {
        // The toggle comes first, so Paused() below tells the new state. Only the count-down timer
        // stops; TimerProcess keeps running during a pause.
        countDown_.AutomateToggleDelayTimer();
        if (countDown_.Paused()) {
            TimerTimeRemaining->stop();
            CommandPause->setText("Continue");
        } else {
            TimerTimeRemaining->start();
            CommandPause->setText("Pause");
        }
    });
}

void FormCONFIRM::CommandBeamOnOff_Click() {
    Quietly("CommandBeamOnOff_Click", [this] {
        ConfirmBeamOnOff();
        CommandBeamOnOff->setText(QString::fromStdString(ConfirmBeamCaption()));
    });
}

void FormCONFIRM::TimerTimeRemaining_Timer() {
    const bool done = countDown_.Tick();
    LabelTimeRemaining->setText(QString::fromStdString(countDown_.Text()));
    if (done) accept();
}

void FormCONFIRM::TimerProcess_Timer() {
    Quietly("TimerProcess_Timer", [this] {
        ConfirmProcessTick();
        CommandBeamOnOff->setText(QString::fromStdString(ConfirmBeamCaption()));
    });
}

ConfirmAnswer FormCONFIRM::ShowFor(const std::string& sampleText) {
    LabelSample->setText(QString::fromStdString(sampleText));
    const int result = exec();
    TimerTimeRemaining->stop();
    TimerProcess->stop();
    return result == QDialog::Accepted ? ConfirmAnswer::Ok : ConfirmAnswer::Cancel;
}

FormSTDPOS::FormSTDPOS(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormSTDPOS");
    setWindowTitle("Standard Position File Name Strings");
    setModal(false);
    resize(420, 260);
    TextStdPosFileNames = new QPlainTextEdit(this);
    TextStdPosFileNames->setObjectName("TextStdPosFileNames");
    TextStdPosFileNames->setReadOnly(true);
    TextStdPosFileNames->setGeometry(rect());
    QString text = QString::fromStdString(AutomateStdPosFileNames());
    text.replace("\r\n", "\n");
    TextStdPosFileNames->setPlainText(text);
}

// The text box is placed by hand and not by a layout, so it has to be fitted to the window again
// here.
void FormSTDPOS::resizeEvent(QResizeEvent* event) {
    TarvDialog::resizeEvent(event);
    TextStdPosFileNames->setGeometry(rect());
}

namespace {

ConfirmAnswer ShowConfirmBox(const std::string& sampleText) {
    FormCONFIRM box;
    return box.ShowFor(sampleText);
}

void ShowStdPos(bool show) {
    // QPointer turns null once the window is deleted, so the next show builds a new one and reads
    // the file names again. A window that is still open is only raised, with its old text.
    static QPointer<FormSTDPOS> window;
    if (show) {
        if (!window) window = new FormSTDPOS();
        window->show();
        window->raise();
    } else if (window) {
        window->close();
        window->deleteLater();
    }
}

}  // namespace

// The comma expression fills both slots and then yields true, so the constant exists only to get
// the assignments run.
extern "C" const bool tarvelin_confirm_window_installed =
    (ConfirmBoxSlot() = &ShowConfirmBox, StdPosWindowSlot() = &ShowStdPos, true);

}  // namespace tarvelin
