#pragma once
// The acquisition window. Loaded (not shown) at start-up when the instrument
// is interfaced, so that its position-and-count and process timers run.

#include <QWidget>

class QLabel;
class QTimer;

namespace tarvelin {

class FormACQUIRE : public QWidget {
    Q_OBJECT

public:
    explicit FormACQUIRE(QWidget* parent = nullptr);

    QTimer* TimerPositionCount;
    QTimer* TimerProcess;

private:
    void TimerPositionCount_Timer();
    void TimerProcess_Timer();
    QLabel* LabelStatus;
};

}  // namespace tarvelin
