#include "shell/windows/FormMAIN.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/errors.h"
#include "shell/log.h"
#include "shell/windows/qt_operator.h"

namespace tarvelin {

namespace {
// The log box's top edge leaves room for the row of command buttons.
constexpr int kTextLogTop = 24;
}  // namespace

FormMAIN::FormMAIN(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FormMAIN");
    setWindowTitle("Tarvelin (Tarvelin)");
    resize(703, 292);

    setCentralWidget(new QWidget(this));
    TextLog = new QTextEdit(centralWidget());
    TextLog->setObjectName("TextLog");
    TextLog->setAcceptRichText(true);
    TextLog->setLineWrapMode(QTextEdit::NoWrap);
    TextLog->installEventFilter(this);
    // The log box fills the window below the row of buttons.
    auto* layout = new QVBoxLayout(centralWidget());
    layout->setContentsMargins(0, kTextLogTop, 0, 0);
    layout->addWidget(TextLog);
    QtOperator::SetLogWindow(TextLog);

    TimerLogWindow = new QTimer(this);
    TimerLogWindow->setObjectName("TimerLogWindow");
    TimerLogWindow->setInterval(500);
    connect(TimerLogWindow, &QTimer::timeout, this, &FormMAIN::TimerLogWindow_Timer);
    TimerLogWindow->start();
}

FormMAIN::~FormMAIN() {
    // However the program ends, the last lines are not lost: they go into the
    // log box while it still exists, and into the disk log.
    IOFlushLogAtExit();
    QtOperator::SetLogWindow(nullptr);
}

void FormMAIN::TimerLogWindow_Timer() {
    EntryPoint("TimerLogWindow_Timer", [] { IODumpLog(); });
}

void FormMAIN::StopLogTimer() {
    EntryPoint("TimerLogWindow_Timer", [] { IODumpLog(); });
    TimerLogWindow->stop();
}

void FormMAIN::closeEvent(QCloseEvent* event) {
    // The last step of the close: anything that may still cancel the close
    // or write to the log has to come before it.
    StopLogTimer();
    QMainWindow::closeEvent(event);
}

bool FormMAIN::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TextLog && event->type() == QEvent::KeyPress)
        TextLog_KeyPress(static_cast<QKeyEvent*>(event)->text());
    return QMainWindow::eventFilter(watched, event);  // the key is still typed into the window
}

void FormMAIN::TextLog_KeyPress(const QString& typed) {
    EntryPoint("TextLog_KeyPress", [&] {
        for (const QChar c : typed) IOSendLog(static_cast<std::int16_t>(c.unicode()));
    });
}

}  // namespace tarvelin
