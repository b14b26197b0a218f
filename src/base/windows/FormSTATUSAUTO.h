#pragma once
// The "Automation Status" window: one line telling what the instrument and
// the acquisition engine are doing, with Pause/Continue and Cancel. Pause
// freezes every activity of the position-and-count tick; Cancel (and Escape)
// asks the running activity to stop at the next tick.

#include <QWidget>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QPushButton;
class QShowEvent;

namespace tarvelin {

class FormSTATUSAUTO : public QWidget {
    Q_OBJECT

public:
    explicit FormSTATUSAUTO(QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* Command2;  // Pause / Continue
    QPushButton* Command1;  // Cancel

    void Command1_Click();
    void Command2_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Activate();
    bool AskCancel();
};

}  // namespace tarvelin
