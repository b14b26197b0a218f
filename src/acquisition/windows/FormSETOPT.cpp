/*
 * Shows the shared AcquisitionOptions editor in a dialog and copies the operator's choices back to
 * it on OK. The constructor only builds and wires the controls, so Refresh has to run before they
 * show the editor's values. Edits then stay in the controls until Command1_Click moves them to the
 * editor and calls GetOptSetOptSave.
 */
#include "acquisition/windows/FormSETOPT.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "acquisition/acquisition_options.h"
#include "base/errors.h"
#include "base/quantity_ranges.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

FormSETOPT::FormSETOPT(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormSETOPT");
    setWindowTitle("Acquisition Properties");
    auto* layout = new QVBoxLayout(this);
    Frame1 = new QGroupBox(this);
    auto* lf = new QVBoxLayout(Frame1);
    LabelSpectrometerOrderNumber = new QLabel("Spectrometer Order Number", Frame1);
    LabelSpectrometerOrderNumber->setObjectName("LabelSpectrometerOrderNumber");
    lf->addWidget(LabelSpectrometerOrderNumber);
    TextOrderNumber = new QLineEdit(Frame1);
    TextOrderNumber->setObjectName("TextOrderNumber");
    MiscNumberBox(TextOrderNumber, kOrderNumberCaption, quantity::kAcquisitionOrder);
    lf->addWidget(TextOrderNumber);
    LabelAcquisitionOrder = new QLabel(
        "To change the acquisition order to a user defined order, enter the desired acquisition order for all "
        "elements on that spectrometer",
        Frame1);
    LabelAcquisitionOrder->setObjectName("LabelAcquisitionOrder");
    LabelAcquisitionOrder->setWordWrap(true);
    lf->addWidget(LabelAcquisitionOrder);

    // Each pair of radio buttons gets a group box of its own because Qt makes buttons with the
    // same parent exclude each other. Placed directly in Frame1, the four would form one set, and
    // a choice for standards would clear the one for unknowns. The pointers come in by reference
    // so that the form's fields are set.
    auto background = [&](const char* title, QRadioButton*& off, QRadioButton*& man, const char* name) {
        auto* box = new QGroupBox(title, Frame1);
        auto* lb = new QVBoxLayout(box);
        off = new QRadioButton("Off Peak", box);
        off->setObjectName(QString(name) + "_0");
        man = new QRadioButton("MAN (mean atomic number)", box);
        man->setObjectName(QString(name) + "_1");
        lb->addWidget(off);
        lb->addWidget(man);
        lf->addWidget(box);
    };
    background("Background Type for Standards", OptionStdOffPeak, OptionStdMAN, "OptionStdBackgroundType");
    background("Background Type for Unknowns", OptionUnkOffPeak, OptionUnkMAN, "OptionUnkBackgroundType");

    CheckEDSWeightPercentsElement = new QCheckBox("Acquire Specified Element using EDS", Frame1);
    CheckEDSWeightPercentsElement->setObjectName("CheckEDSWeightPercentsElement");
    lf->addWidget(CheckEDSWeightPercentsElement);
    LabelEDS = new QLabel(
        "Make sure that the Acquire EDS Weight Percents check box is checked in the Acquisition Options Dialog to "
        "acquire EDS/WDS data",
        Frame1);
    LabelEDS->setObjectName("LabelEDS");
    LabelEDS->setWordWrap(true);
    lf->addWidget(LabelEDS);
    layout->addWidget(Frame1);
    QPushButton *ok = nullptr, *cancel = nullptr;
    layout->addLayout(MiscOkCancelRow(this, ok, cancel));
    connect(ok, &QPushButton::clicked, this, &FormSETOPT::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &FormSETOPT::Command2_Click);
    // The signal is clicked, not toggled, so a setChecked from Refresh does not colour the label;
    // only the operator ticking the box does.
    connect(CheckEDSWeightPercentsElement, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked) LabelEDS->setStyleSheet("color: blue;");
    });
}

// Copies one way, from editor to controls, so it overwrites whatever was typed since the last
// save.
void FormSETOPT::Refresh() {
    const AcquisitionOptionsEditor& ed = AcquisitionOptions;
    Frame1->setTitle(QString::fromStdString(ed.FrameCaption));
    TextOrderNumber->setText(QString::fromStdString(ed.TextOrderNumber));
    (ed.StdBackgroundMAN ? OptionStdMAN : OptionStdOffPeak)->setChecked(true);
    (ed.UnkBackgroundMAN ? OptionUnkMAN : OptionUnkOffPeak)->setChecked(true);
    CheckEDSWeightPercentsElement->setChecked(ed.CheckEDSWeightPercentsElement);
    CheckEDSWeightPercentsElement->setEnabled(ed.CheckEDSEnabled);
    TextOrderNumber->setEnabled(ed.OrderNumberEnabled);
    LabelSpectrometerOrderNumber->setEnabled(ed.OrderNumberEnabled);
    LabelAcquisitionOrder->setEnabled(ed.LabelAcquisitionOrderEnabled);
    // MAN needs only BackgroundOptionsEnabled, while off peak also needs OffPeakOptionsEnabled.
    // With the first true and the second false, MAN is the only type that can be clicked.
    OptionStdMAN->setEnabled(ed.BackgroundOptionsEnabled);
    OptionUnkMAN->setEnabled(ed.BackgroundOptionsEnabled);
    OptionStdOffPeak->setEnabled(ed.BackgroundOptionsEnabled && ed.OffPeakOptionsEnabled);
    OptionUnkOffPeak->setEnabled(ed.BackgroundOptionsEnabled && ed.OffPeakOptionsEnabled);
}

// The save takes no arguments, so the controls must be copied to the editor first. If EntryPoint
// returns false the dialog stays open with the entries still in place.
void FormSETOPT::Command1_Click() {
    AcquisitionOptionsEditor& ed = AcquisitionOptions;
    ed.TextOrderNumber = TextOrderNumber->text().toStdString();
    // Reading the MAN button is enough: Refresh checks one button of each pair, so MAN unchecked
    // means off peak.
    ed.StdBackgroundMAN = OptionStdMAN->isChecked();
    ed.UnkBackgroundMAN = OptionUnkMAN->isChecked();
    ed.CheckEDSWeightPercentsElement = CheckEDSWeightPercentsElement->isChecked();
    if (!EntryPoint("GetOptSetOptSave", [] { GetOptSetOptSave(); })) return;
    accept();
}

// Copies nothing, so what is in the controls is dropped.
void FormSETOPT::Command2_Click() { reject(); }

}  // namespace tarvelin
