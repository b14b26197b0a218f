/*
 * Builds the cluster settings dialog and moves values between its controls and a ClusterFields
 * value. The caller passes the stored settings to ShowFields before exec(), because the
 * constructor checks neither shape button. OK hands Fields() to DigitizeClusterSave and closes the
 * dialog only when that succeeds, while Cancel closes it without saving. Flags.CancelFlag is
 * shared with the caller, which reads it beside the dialog result.
 */
#include "positions/windows/FormCLUSTER.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/windows/window_helpers.h"
#include "positions/digitize.h"
#include "positions/windows/digitize_widgets.h"

namespace tarvelin {

using namespace digitize_widgets;

FormCLUSTER::FormCLUSTER(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormCLUSTER");
    setWindowTitle("Digitize Cluster (of Random Points)");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The flag is global and may still be set from an earlier dialog, so it is cleared before this
    // one can be answered; the Cancel button below sets it again.
    Flags.CancelFlag = false;
    auto* options = new QGroupBox("Cluster Options", this);
    auto* o = new QGridLayout(options);
    TextClusterNumberofPoints = Box(this, "TextClusterNumberofPoints");
    TextMinimumDistance = Box(this, "TextMinimumDistance");
    TextBoundaryNumberofPoints = Box(this, "TextBoundaryNumberofPoints");
    CheckSaveBoundary = new QCheckBox("Save Boundary Coordinates to Position File", this);
    CheckSaveBoundary->setObjectName("CheckSaveBoundary");
    Row(o, "Number of Cluster Points To Digitize", TextClusterNumberofPoints);
    Row(o, "Minimum Distance Between Points (microns)", TextMinimumDistance);
    o->addWidget(CheckSaveBoundary, o->rowCount(), 0, 1, 2);
    Row(o, "Number of Boundary Points To Digitize", TextBoundaryNumberofPoints);

    auto* type = new QGroupBox("Cluster Type", this);
    auto* t = new QGridLayout(type);
    OptionRoundOrSquare[0] = new QRadioButton("Use Round Boundary", type);
    OptionRoundOrSquare[1] = new QRadioButton("Use Square Boundary", type);
    OptionRoundOrSquare[0]->setObjectName("OptionRoundOrSquare_0");
    OptionRoundOrSquare[1]->setObjectName("OptionRoundOrSquare_1");
    TextDiameterofCluster = Box(this, "TextDiameterofCluster");
    TextWidthofCluster = Box(this, "TextWidthofCluster");
    t->addWidget(OptionRoundOrSquare[0], 0, 0, 1, 2);
    Row(t, "Diameter of Cluster (microns)", TextDiameterofCluster);
    t->addWidget(OptionRoundOrSquare[1], t->rowCount(), 0, 1, 2);
    Row(t, "Width of Cluster (microns)", TextWidthofCluster);

    CommandOK = Button(this, "CommandOK", "OK");
    CommandOK->setDefault(true);
    CommandCancel = Button(this, "CommandCancel", "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CommandOK);
    buttons->addWidget(CommandCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(type);
    layout->addLayout(buttons);
    const ClusterBoxes& boxes = DigitizeClusterBoxes();
    MiscNumberBox(TextClusterNumberofPoints, boxes.Points);
    MiscNumberBox(TextMinimumDistance, boxes.MinimumDistance);
    MiscNumberBox(TextBoundaryNumberofPoints, boxes.BoundaryPoints);
    MiscNumberBox(TextDiameterofCluster, boxes.Diameter);
    MiscNumberBox(TextWidthofCluster, boxes.Width);
    connect(CommandOK, &QPushButton::clicked, this, &FormCLUSTER::CommandOK_Click);
    connect(CommandCancel, &QPushButton::clicked, this, [this] {
        Flags.CancelFlag = true;
        reject();
    });
}

// Starts from the settings last shown, so whatever the controls do not cover is carried over, and
// then takes the present state of each control. Number texts are not checked here; that is left to
// the save.
ClusterFields FormCLUSTER::Fields() const {
    ClusterFields f = shown_;
    f.NumberOfPoints = S(TextClusterNumberofPoints);
    f.MinimumDistance = S(TextMinimumDistance);
    f.BoundaryNumberOfPoints = S(TextBoundaryNumberofPoints);
    f.SaveBoundary = CheckSaveBoundary->isChecked();
    f.Shape = OptionRoundOrSquare[1]->isChecked() ? 1 : 0;
    f.Diameter = S(TextDiameterofCluster);
    f.Width = S(TextWidthofCluster);
    return f;
}

// Keeps f before filling the controls, since Fields() builds its answer on it. A Shape other than
// 1 selects the round button: 0 and 5 both give index 0, so the index stays inside the two-button
// array.
void FormCLUSTER::ShowFields(const ClusterFields& f) {
    shown_ = f;
    TextClusterNumberofPoints->setText(Q(f.NumberOfPoints));
    TextMinimumDistance->setText(Q(f.MinimumDistance));
    TextBoundaryNumberofPoints->setText(Q(f.BoundaryNumberOfPoints));
    CheckSaveBoundary->setChecked(f.SaveBoundary);
    OptionRoundOrSquare[f.Shape == 1 ? 1 : 0]->setChecked(true);
    TextDiameterofCluster->setText(Q(f.Diameter));
    TextWidthofCluster->setText(Q(f.Width));
}

// accept() depends on EntryPoint's result, so a save that fails leaves the dialog open with the
// typed values still in the boxes.
void FormCLUSTER::CommandOK_Click() {
    if (EntryPoint("DigitizeClusterSave", [&] { DigitizeClusterSave(Fields()); })) accept();
}

}  // namespace tarvelin
