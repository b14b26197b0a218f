/*
 * Lets the operator choose the elements, method and options of a peak center. PeakLoad fills
 * PeakWindow, the constructor copies it into the controls, and OK hands the choices to PeakSave
 * and the chosen channels to PeakLoadFlags. Nothing in the controls is written back before OK.
 * ShowFormPEAK then reads CancelFlag and the move option to decide whether to start the move to
 * the peaks. The plot button works on the current row and leaves the dialog open.
 */
#include "acquisition/windows/FormPEAK.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "acquisition/activity_start.h"
#include "acquisition/peak_window.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/window_registry.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/graph_adapter.h"

namespace tarvelin {

FormPEAK::FormPEAK(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormPEAK");
    setWindowTitle("Peak Center");
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    const PeakWindowState& w = PeakWindow;
    auto* layout = new QVBoxLayout(this);
    auto* elements = new QGroupBox("Elements to Peak (multi-select)", this);
    auto* le = new QVBoxLayout(elements);
    ListElements = new QListWidget(elements);
    ListElements->setObjectName("ListElements");
    ListElements->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (std::size_t i = 0; i < w.Items.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(w.Items[i]), ListElements);
        // The channel number travels with the row, because a row's place in the list need not
        // equal its channel: selected rows 0 and 2 holding channels 3 and 7 give {3, 7} on OK.
        item->setData(Qt::UserRole, static_cast<int>(w.Channels[i]));
        item->setSelected(w.Selected[i]);
    }
    // Gives the plot button a current row to start with; NoUpdate keeps the selection just loaded,
    // which a plain setCurrentRow would replace.
    if (ListElements->count() > 0) ListElements->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    le->addWidget(ListElements);
    CommandPlotPeakCenter = new QPushButton("Plot Selected Peak Center", elements);
    CommandPlotPeakCenter->setObjectName("CommandPlotPeakCenter");
    le->addWidget(CommandPlotPeakCenter);
    layout->addWidget(elements);

    auto* method = new QGroupBox("Peak Center Method", this);
    auto* lm = new QVBoxLayout(method);
    static const char* names[3] = {"Interval Halving", "Parabolic Fit", "ROM Based"};
    for (int i = 0; i < 3; ++i) {
        auto* o = new QRadioButton(names[i], method);
        o->setObjectName(QStringLiteral("OptionPeakCenterMethod%1").arg(i));
        lm->addWidget(o);
        OptionPeakCenterMethod[static_cast<std::size_t>(i)] = o;
    }
    OptionPeakCenterMethod[2]->setEnabled(w.ROMEnabled);
    // A method outside 0 to 2 checks no button, and OK then saves method 0 unless the operator
    // picks one.
    if (w.Method >= 0 && w.Method <= 2) OptionPeakCenterMethod[static_cast<std::size_t>(w.Method)]->setChecked(true);
    layout->addWidget(method);

    auto* options = new QGroupBox("Peak Center Options", this);
    auto* lo = new QVBoxLayout(options);
    CheckPeakCenterPrescan = new QCheckBox("Display Spectrometer Pre-Scan for Confirmation", options);
    CheckPeakCenterPrescan->setObjectName("CheckPeakCenterPrescan");
    CheckPeakCenterPrescan->setChecked(w.PreScan);
    CheckPeakCenterMoveToOnPeaks = new QCheckBox("Move To On Peaks If Selected", options);
    CheckPeakCenterMoveToOnPeaks->setObjectName("CheckPeakCenterMoveToOnPeaks");
    CheckPeakCenterMoveToOnPeaks->setChecked(w.PeakMoveToOnPeaksFlag);
    lo->addWidget(CheckPeakCenterPrescan);
    lo->addWidget(CheckPeakCenterMoveToOnPeaks);
    layout->addWidget(options);

    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    Command1->setDefault(true);
    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &FormPEAK::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FormPEAK::reject);
    connect(CommandPlotPeakCenter, &QPushButton::clicked, this, &FormPEAK::CommandPlotPeakCenter_Click);
    // Cleared here so that a flag left by an earlier window does not count as a cancel of this
    // one.
    Flags.CancelFlag = false;
}

void FormPEAK::Command1_Click() {
    int method = 0;
    for (int i = 0; i < 3; ++i)
        if (OptionPeakCenterMethod[static_cast<std::size_t>(i)]->isChecked()) method = i;
    std::vector<std::int16_t> channels;
    for (int i = 0; i < ListElements->count(); ++i)
        if (ListElements->item(i)->isSelected())
            channels.push_back(static_cast<std::int16_t>(ListElements->item(i)->data(Qt::UserRole).toInt()));
    const bool pre = CheckPeakCenterPrescan->isChecked(), move = CheckPeakCenterMoveToOnPeaks->isChecked();
    // PeakSave comes first: if it fails, PeakLoadFlags is not called and the dialog stays open for
    // a correction.
    if (!EntryPoint("PeakSave", [&] { PeakSave(method, pre, move, channels); })) return;
    PeakLoadFlags(channels);
    accept();
    Flags.CancelFlag = false;
}

void FormPEAK::CommandPlotPeakCenter_Click() {
    // The plot follows the current row, the one with the keyboard focus, which can differ from the
    // selected rows that OK uses.
    QListWidgetItem* item = ListElements->currentItem();
    if (!item) return;
    const auto c = static_cast<std::int16_t>(item->data(Qt::UserRole).toInt());
    EntryPoint("PeakPlotPeakCenter", [&] {
        const PeakPlotData d = PeakPlotPeakCenterData(c);
        FormPOLYGON form(this);
        form.setWindowTitle(QString::fromStdString(d.Caption));
        TarvGraph& g = *form.Graph1;
        const int n = static_cast<int>(d.Positions.size());
        g.SetSetsAndPoints(1, n);
        g.SetSetColour(1, 1);
        // The graph counts sets and points from 1 and the vectors from 0, so point 1 takes element
        // 0. Counts and PointLabels are indexed up to the size of Positions and must be at least
        // as long.
        for (int p = 1; p <= n; ++p) {
            g.SetXPosition(1, p, d.Positions[static_cast<std::size_t>(p - 1)]);
            g.SetValue(1, p, d.Counts[static_cast<std::size_t>(p - 1)]);
            g.SetPointLabel(p, QString::fromStdString(d.PointLabels[static_cast<std::size_t>(p - 1)]));
        }
        g.SetLabelsShown(true);
        g.SetBottomTitle(QString::fromStdString(d.XTitle));
        g.SetLeftTitle(QString::fromStdString(d.YTitle));
        g.SetGraphTitle(QString::fromStdString(d.GraphTitle));
        g.SetAxesAutomatic();
        g.Draw();
        form.exec();
    });
}

// Cancel and Escape both come through here, so the flag is set whichever of them dismisses the
// dialog.
void FormPEAK::reject() {
    Flags.CancelFlag = true;
    TarvDialog::reject();
}

void ShowFormPEAK() {
    // If loading fails the window is not opened, since its controls would have nothing valid to
    // show.
    if (!EntryPoint("PeakLoad", [] { PeakLoad(); })) return;
    FormPEAK form(QApplication::activeWindow());
    form.exec();
    // The move starts after the dialog has closed, and only on OK; the option is read from
    // PeakWindow, as the check box is no longer consulted once OK has saved.
    if (!Flags.CancelFlag && PeakWindow.PeakMoveToOnPeaksFlag) EntryPoint("PeakMoveToPeaks", [] { OperatorStart("PeakMoveToPeaks", [] { PeakMoveToPeaks(); }); });
}

}  // namespace tarvelin

// The "Peaking" buttons of the acquisition and automation windows open the
// window by name; the windows library's link options keep this symbol.
extern "C" const bool tarvelin_peak_window_installed =
    (tarvelin::RegisterWindow("FormPEAK", &tarvelin::ShowFormPEAK), true);
