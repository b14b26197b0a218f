/*
 * Asks for the start position of one element's peak center with a scroll bar. Moving the bar calls
 * PeakUpdatePosition, and the text then held in PeakSelectWindow is shown below the bar; OK calls
 * PeakSelectAccept. On showing, the window tries to find a clear place and moves the wavescan
 * window aside if there is none. PeakSelectWindow needs its caption before the form is made, and
 * OK is signalled by a false CancelFlag.
 */
#include "acquisition/windows/FormSELECT.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "acquisition/peak_select.h"
#include "acquisition/windows/FormWAVESCAN.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/window_registry.h"
#include "base/windows/screen_fit.h"

namespace tarvelin {

FormSELECT::FormSELECT(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormSELECT");
    setWindowTitle("Peak Center Start Position Selection");
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    Frame1 = new QGroupBox(QString::fromStdString(PeakSelectWindow.Frame1Caption), this);
    Frame1->setObjectName("Frame1");
    auto* inner = new QVBoxLayout(Frame1);
    LabelSelectPosition = new QLabel(
        "Use the scroll bar to select the starting peak center position. Click OK when ready or click Cancel to "
        "skip this element.",
        Frame1);
    LabelSelectPosition->setObjectName("LabelSelectPosition");
    LabelSelectPosition->setWordWrap(true);
    inner->addWidget(LabelSelectPosition);
    HScrollPosition = new QScrollBar(Qt::Horizontal, Frame1);
    HScrollPosition->setObjectName("HScrollPosition");
    // The range goes in before the value, which would otherwise be clamped to the scroll bar's
    // default range. The signal is connected later, so setting the start value here triggers no
    // update.
    HScrollPosition->setRange(kSelectScrollMin, kSelectScrollMax);
    HScrollPosition->setSingleStep(kSelectScrollSmallChange);
    HScrollPosition->setPageStep(kSelectScrollLargeChange);
    HScrollPosition->setValue(kSelectScrollStart);
    inner->addWidget(HScrollPosition);
    LabelPosition = new QLabel(Frame1);
    LabelPosition->setObjectName("LabelPosition");
    LabelPosition->setAlignment(Qt::AlignCenter);
    inner->addWidget(LabelPosition);
    layout->addWidget(Frame1);

    auto* buttons = new QHBoxLayout;
    CommandOK = new QPushButton("OK", this);
    CommandOK->setObjectName("CommandOK");
    CommandOK->setDefault(true);
    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");
    buttons->addStretch();
    buttons->addWidget(CommandOK);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    connect(HScrollPosition, &QScrollBar::valueChanged, this, &FormSELECT::HScrollPosition_Change);
    connect(CommandOK, &QPushButton::clicked, this, &FormSELECT::CommandOK_Click);
    connect(Command2, &QPushButton::clicked, this, &FormSELECT::reject);
    setMinimumWidth(460);
    Flags.CancelFlag = false;
}

void FormSELECT::HScrollPosition_Change() {
    EntryPoint("PeakUpdatePosition", [this] {
        PeakUpdatePosition(HScrollPosition->value());
        // Read after PeakUpdatePosition has run; if that throws, the old text stays.
        LabelPosition->setText(QString::fromStdString(PeakSelectWindow.LabelPosition));
    });
}

void FormSELECT::CommandOK_Click() {
    // The position is not passed here: PeakUpdatePosition received it at the last movement, or on
    // showing if the bar was never moved.
    PeakSelectAccept();
    Flags.CancelFlag = false;
    accept();
}

void FormSELECT::showEvent(QShowEvent* event) {
    CancellableDialog::showEvent(event);
    // Beside the scan, not over the line it moves; where the scan leaves no
    // room, it goes against the screen's left edge to make some.
    if (!MiscPlaceClear(this))
        if (FormWAVESCAN* scan = LoadedFormWAVESCAN(); scan && scan->isVisible()) {
            const QRect area = scan->screen()->availableGeometry();
            // Shifts the scan sideways until its outer frame meets the screen's left edge, without
            // moving it up or down: an edge at 0 and a frame starting at 300 give a move of -300.
            scan->move(scan->pos() + QPoint(area.left() - MiscOuterFrame(scan).left(), 0));
            MiscPlaceClear(this);
        }
    // The start value raised no signal, so the first update is made by hand; without it the label
    // would stay empty until the bar moves.
    HScrollPosition_Change();
}

namespace {

void ShowFormSELECT() {
    FormSELECT form(QApplication::activeWindow());
    form.exec();
}

}  // namespace

}  // namespace tarvelin

// The start-position selection after a pre-scan opens the window by name;
// the windows library's link options keep this symbol.
extern "C" const bool tarvelin_select_window_installed =
    (tarvelin::RegisterWindow("FormSELECT", &tarvelin::ShowFormSELECT), true);
