#pragma once
// The program's main window: the four command buttons, the menus and the log
// window live here.

#include <QMainWindow>

class QTextEdit;
class QTimer;

namespace tarvelin {

class FormMAIN : public QMainWindow {
    Q_OBJECT

public:
    explicit FormMAIN(QWidget* parent = nullptr);
    ~FormMAIN() override;

    // The log window: every line the program logs ends up here.
    QTextEdit* TextLog;
    // Flushes the log buffer into the log window and the disk log.
    QTimer* TimerLogWindow;

    // The last step of shutting down: whatever is still in the log buffer
    // reaches the window and the disk log, then the log timer stops.
    void StopLogTimer();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TimerLogWindow_Timer();
    void TextLog_KeyPress(const QString& typed);
};

}  // namespace tarvelin
