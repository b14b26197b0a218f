#include "acquisition/windows/FormACQUIRE.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/position_count_tick.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

FormACQUIRE::FormACQUIRE(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("FormACQUIRE");
    setWindowTitle("Acquire!");
    MiscCenterForm(this);
    MiscLoadIcon(this);
    LabelStatus = new QLabel("Acquisition is not available in this version of Tarvelin yet.", this);
    LabelStatus->setObjectName("LabelStatus");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelStatus);

    TimerPositionCount = new QTimer(this);
    TimerPositionCount->setObjectName("TimerPositionCount");
    TimerPositionCount->setInterval(static_cast<int>(Settings.RealTimeInterval * 1000.0f));
    connect(TimerPositionCount, &QTimer::timeout, this, &FormACQUIRE::TimerPositionCount_Timer);
    TimerPositionCount->start();

    TimerProcess = new QTimer(this);
    TimerProcess->setObjectName("TimerProcess");
    TimerProcess->setInterval(static_cast<int>(ProgramData.ProcessTimerInterval * 1000.0f));
    connect(TimerProcess, &QTimer::timeout, this, &FormACQUIRE::TimerProcess_Timer);
    TimerProcess->start();
}

void FormACQUIRE::TimerPositionCount_Timer() { AcquirePositionCountTick(); }

// The process tick stands aside while a main-window command runs; the
// flags it reads come with the acquisition window.
void FormACQUIRE::TimerProcess_Timer() {
    if (Flags.BusyFlag) return;
}

}  // namespace tarvelin
