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
class QRect;
class QScreen;
class QShowEvent;

namespace tarvelin {

class FormSTATUSAUTO : public QWidget {
    Q_OBJECT

public:
    explicit FormSTATUSAUTO(QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* Command2;  // Pause / Continue
    QPushButton* Command1;  // Cancel

    // Shows a status text whole: the window widens for it up to most of the
    // screen's width and beyond that gives it more lines; it never shrinks
    // while the engine writes, so that it does not jump at every tick.
    void ShowText(const QString& text);

    void Command1_Click();
    void Command2_Click();

    // The strip along the bottom of `screen` the window stands in: the
    // screen's width, as tall as the window with two lines of status.
    static QRect Strip(const QScreen* screen);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Low on the screen, centred across it, so that the acquisition window's
    // readouts stay in sight.
    void PlaceLow();
    // Back within the screen after the window grew.
    void KeepOnScreen();
    void Form_Activate();
    bool AskCancel();
};

}  // namespace tarvelin
