#pragma once
// The acquisition window "Acquire!": live positions, counts and beam current,
// the current sample, and a button to every editor and acquisition. Loaded
// (not shown) at start-up when the instrument is interfaced and kept while
// the program runs: its position-and-count timer is the clock of all timed
// acquisition, motion and automation work, its process timer follows the
// other instances through PROCESS.DAT.

#include <array>

#include <QWidget>

#include "acquisition/acquire_window.h"

class QCloseEvent;
class QLabel;
class QPushButton;
class QTimer;

namespace tarvelin {

class FormACQUIRE : public QWidget, public AcquireWindowInterface {
    Q_OBJECT

public:
    explicit FormACQUIRE(QWidget* parent = nullptr);
    ~FormACQUIRE() override;

    QTimer* TimerPositionCount;
    QTimer* TimerProcess;

    QLabel* LabelCurrentPositionLabels;
    QLabel* LabelRealTimePositions;
    QLabel* LabelCurrentCountLabels;
    QLabel* LabelRealTimeCountTimes;
    QLabel* LabelRealTimeCounts;
    QLabel* LabelCurrent;
    QLabel* LabelDataRows;
    QLabel* LabelGoodDataRows;
    std::array<QPushButton*, kAcquireButtonCount> Buttons{};
    QPushButton* button(AcquireButton b) const { return Buttons[static_cast<std::size_t>(b)]; }

    AcquireRecords& Records() { return records_; }

    // Shows AcquireForm.
    void Refresh() override;
    void SetMinimized(bool minimized) override;
    void Form_Activate();
    void TimerPositionCount_Timer();
    void TimerProcess_Timer();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Command_Click(AcquireButton button);
    AcquireRecords records_;
    AcquireWindowInterface* previous_ = nullptr;
    bool inActivate_ = false;
    bool returningFromBox_ = false;
};

}  // namespace tarvelin
