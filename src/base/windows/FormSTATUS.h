#pragma once
// The "Status" progress window of set-up loops: one or two lines about the
// running operation and a Cancel button. Cancel, Escape and closing the
// window set the window's cancel flag (base/progress.h) for the operation to
// see between its steps; the window never clears it itself.

#include <QString>

#include "base/human_pace.h"
#include "base/operator.h"
#include "base/windows/TarvDialog.h"

class QLabel;
class QPushButton;
class QTimer;

namespace tarvelin {

class FormSTATUS : public TarvDialog {
    Q_OBJECT

public:
    explicit FormSTATUS(QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* Command1;  // Cancel

    ProgressWindow Which() const { return which_; }

    // The progress line, at a human pace: a line that comes within a tenth
    // of a second of the one shown waits, and is shown when the tenth has
    // passed unless a newer one took its place first.
    void ShowLine(const QString& line);
    // Shows the waiting line now (the operation ended or paused).
    void ShowWaitingLine();
    // A new operation: its first line is shown at once.
    void RestartLines();

    // Set when the operator closed the window: the next use loads a new one.
    bool Unloaded = false;

public slots:
    void reject() override;  // Escape presses Cancel; the window stays up

protected:
    FormSTATUS(ProgressWindow which, const char* name, const QString& caption, QWidget* parent);
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_KeyPress(int keyAscii);
    void Form_QueryUnload();
    void Command1_Click();
    ProgressWindow which_;
    HumanPace linePace_;
    QString waitingLine_;
    QTimer* lineTimer_;
};

}  // namespace tarvelin
