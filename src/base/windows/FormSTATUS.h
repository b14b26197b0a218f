#pragma once
// The "Status" progress window of set-up loops: one or two lines about the
// running operation and a Cancel button. Cancel, Escape and closing the
// window set the window's cancel flag (base/progress.h) for the operation to
// see between its steps; the window never clears it itself.

#include "base/operator.h"
#include "base/windows/TarvDialog.h"

class QLabel;
class QPushButton;

namespace tarvelin {

class FormSTATUS : public TarvDialog {
    Q_OBJECT

public:
    explicit FormSTATUS(QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* Command1;  // Cancel

    ProgressWindow Which() const { return which_; }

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
};

}  // namespace tarvelin
