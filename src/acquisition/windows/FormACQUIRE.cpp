#include "acquisition/windows/FormACQUIRE.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/position_count_tick.h"
#include "acquisition/windows/FormMOVE.h"
#include "base/activity_start.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/main_form.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/window_registry.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "instrument/faraday_stage.h"
#include "instrument/windows/FormFARADAYSTAGE.h"

namespace tarvelin {

namespace {

QLabel* Readout(QWidget* parent, const char* name, int pointSize) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (pointSize > 0) font.setPointSize(pointSize);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

FormACQUIRE::FormACQUIRE(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("FormACQUIRE");
    setWindowTitle("Acquire!");

    auto* layout = new QVBoxLayout(this);
    LabelCurrentPositionLabels = Readout(this, "LabelCurrentPositionLabels", Settings.AcquirePositionFontSize);
    LabelRealTimePositions = Readout(this, "LabelRealTimePositions", Settings.AcquirePositionFontSize);
    LabelCurrentCountLabels = Readout(this, "LabelCurrentCountLabels", Settings.AcquireCountFontSize);
    LabelRealTimeCountTimes = Readout(this, "LabelRealTimeCountTimes", Settings.AcquireCountFontSize);
    LabelRealTimeCounts = Readout(this, "LabelRealTimeCounts", Settings.AcquireCountFontSize);
    for (QLabel* l : {LabelCurrentPositionLabels, LabelRealTimePositions, LabelCurrentCountLabels,
                      LabelRealTimeCountTimes, LabelRealTimeCounts}) {
        layout->addWidget(l);
        MiscMustRead(l);
    }
    LabelCurrent = new QLabel(this);
    LabelCurrent->setObjectName("LabelCurrent");
    LabelDataRows = new QLabel(this);
    LabelDataRows->setObjectName("LabelDataRows");
    LabelGoodDataRows = new QLabel(this);
    LabelGoodDataRows->setObjectName("LabelGoodDataRows");
    layout->addWidget(LabelCurrent);
    auto* rows = new QHBoxLayout;
    rows->addWidget(LabelDataRows);
    rows->addWidget(LabelGoodDataRows);
    layout->addLayout(rows);

    auto* grid = new QGridLayout;
    const auto& texts = AcquireButtonTexts();
    for (int b = 0; b < kAcquireButtonCount; ++b) {
        auto* button = new QPushButton(QString::fromUtf8(texts[b].caption.data(), texts[b].caption.size()), this);
        button->setObjectName(QString::fromUtf8(texts[b].name.data(), texts[b].name.size()));
        Buttons[b] = button;
        // The acquisitions on top, then the editors, then the motion.
        grid->addWidget(button, b < 3 ? 0 : 1 + (b - 3) / 4, b < 3 ? b : (b - 3) % 4);
        connect(button, &QPushButton::clicked, this, [this, b] { Command_Click(static_cast<AcquireButton>(b)); });
    }
    button(AcquireButton::CommandStartSample)->setDefault(true);
    layout->addLayout(grid);

    MiscCenterForm(this);
    MiscLoadIcon(this);

    TimerPositionCount = new QTimer(this);
    TimerPositionCount->setObjectName("TimerPositionCount");
    TimerPositionCount->setInterval(static_cast<int>(Settings.RealTimeInterval * 1000.0f));
    connect(TimerPositionCount, &QTimer::timeout, this, &FormACQUIRE::TimerPositionCount_Timer);
    TimerPositionCount->start();

    TimerProcess = new QTimer(this);
    TimerProcess->setObjectName("TimerProcess");
    TimerProcess->setInterval(1000);
    connect(TimerProcess, &QTimer::timeout, this, &FormACQUIRE::TimerProcess_Timer);
    TimerProcess->start();

    previous_ = SetAcquireWindows(this);
    SetAcquireWindowRecords(&records_);
    RegisterWindow("FormMOVE", [] { ShowFormMOVE(); });
    RegisterWindow("FormFARADAYSTAGE", [this] {
        FormFARADAYSTAGE window(this);
        window.exec();
    });
    Refresh();
}

FormACQUIRE::~FormACQUIRE() {
    UnloadFormMOVE();
    RegisterWindow("FormMOVE", {});
    RegisterWindow("FormFARADAYSTAGE", {});
    SetAcquireWindowRecords(nullptr);
    SetAcquireWindows(previous_);
}

void FormACQUIRE::Refresh() {
    const AcquireFormState& f = AcquireForm;
    LabelCurrentPositionLabels->setText(QString::fromStdString(f.LabelCurrentPositionLabels));
    LabelRealTimePositions->setText(QString::fromStdString(f.LabelRealTimePositions));
    LabelCurrentCountLabels->setText(QString::fromStdString(f.LabelCurrentCountLabels));
    LabelRealTimeCountTimes->setText(QString::fromStdString(f.LabelRealTimeCountTimes));
    LabelRealTimeCounts->setText(QString::fromStdString(f.LabelRealTimeCounts));
    LabelCurrent->setText(QString::fromStdString(f.LabelCurrent));
    LabelDataRows->setText(QString::fromStdString(f.LabelDataRows));
    LabelGoodDataRows->setText(QString::fromStdString(f.LabelGoodDataRows));
    for (int b = 0; b < kAcquireButtonCount; ++b) Buttons[b]->setEnabled(f.Enabled[b]);
}

void FormACQUIRE::SetMinimized(bool minimized) {
    if (minimized && isVisible())
        showMinimized();
    else if (!minimized && isMinimized())
        showNormal();
}

bool FormACQUIRE::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate && !inActivate_ && !returningFromBox_) Form_Activate();
    return handled;
}

void FormACQUIRE::Form_Activate() {
    // Under an activity, or while one starts, the working sample is the
    // engine's: the activation must not load the run's last sample into it.
    if (AnyActivityOrStart() || inActivate_) return;
    inActivate_ = true;
    EntryPoint("FormACQUIRE", [this] {
        AcquireUpdateForm();
        TarvFormUpdateForm();
        AcquireLoad(records_.WorkingSample);
        if (!records_.NominalBeamChecked) AcquireCheckNominal(records_.NominalBeamChecked);
    });
    inActivate_ = false;
    // The window becomes active again when a box of the activation closes;
    // that is no new activation, or a No to the nominal beam question
    // would be asked again at once.
    returningFromBox_ = true;
    QTimer::singleShot(0, this, [this] { returningFromBox_ = false; });
}

void FormACQUIRE::Command_Click(AcquireButton b) {
    EntryPoint("FormACQUIRE", [b] { AcquireButtonClick(b); });
}

void FormACQUIRE::TimerPositionCount_Timer() { AcquirePositionCountTick(records_); }

void FormACQUIRE::TimerProcess_Timer() { AcquireProcessTick(); }

void FormACQUIRE::closeEvent(QCloseEvent* e) {
    // The operator may not close the window under a running activity, from
    // the click that starts it (its conditions being set) to its stop.
    if (e->spontaneous() && AnyActivityOrStart()) {
        Operator().MsgBox("Please cancel the sample automation or acquisition before closing the Acquire window",
                          MsgBoxStyle::Exclamation, "Acquire");
        // The activity runs on while the box waits and may have ended, its
        // status box closed with it: one shown now would stay, empty.
        if (AnyActivityOrStart() && !Operator().StatusAutoVisible()) Operator().StatusAutoShow("");
        e->ignore();
        return;
    }
    // Closed, the window stays loaded, hidden, and its timers keep running.
    e->accept();
    // The motion and position windows work through this window's tick.
    for (const char* name : {"FormMOVE", "FormPOSITION", "FormSTAGEMAP", "FormLOCATE"})
        MainWindow().UnloadWindow(name);
}

}  // namespace tarvelin
