/*
 * Asks the operator to confirm or correct the current positions and crystals before going on. The
 * constructor fills the boxes once and keeps a copy of their texts in shown_; OK hands the edited
 * texts together with that copy to MoveSave, while Cancel saves nothing. Core reaches the dialog
 * through ShowFormMOVE2, which the constant at the end installs during static initialization.
 */
#include "acquisition/windows/FormMOVE2.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/settings.h"
#include "base/windows/qt_text.h"
#include "instrument/realtime_beam.h"

namespace tarvelin {

// Each call of ShowFormMOVE2 builds a new dialog, so all loading happens here and nothing
// refreshes the boxes later. The order counts: lists and texts are filled before shown_ is taken.
FormMOVE2::FormMOVE2(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormMOVE2");
    setWindowTitle("Confirm Motors and Crystal Positions");
    // No close box: OK or Cancel.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* stage = new QGroupBox("Current Stage Positions", this);
    auto* stageGrid = new QGridLayout(stage);
    for (int i = 0; i < kMoveStageBoxes; ++i) {
        LabelStage[i] = new QLabel(stage);
        LabelStage[i]->setObjectName(QString("LabelStage_%1").arg(i));
        TextStageTargetPos[i] = new QLineEdit(stage);
        TextStageTargetPos[i]->setObjectName(QString("TextStageTargetPos_%1").arg(i));
        stageGrid->addWidget(LabelStage[i], 0, i);
        stageGrid->addWidget(TextStageTargetPos[i], 1, i);
    }
    layout->addWidget(stage);
    auto* spec = new QGroupBox("Current Spectrometer Positions", this);
    auto* specGrid = new QGridLayout(spec);
    for (int i = 0; i < kMoveSpecBoxes; ++i) {
        LabelSpec[i] = new QLabel(spec);
        LabelSpec[i]->setObjectName(QString("LabelSpec_%1").arg(i));
        TextSpecTargetPos[i] = new QLineEdit(spec);
        TextSpecTargetPos[i]->setObjectName(QString("TextSpecTargetPos_%1").arg(i));
        ComboSpecCrystalPos[i] = new QComboBox(spec);
        ComboSpecCrystalPos[i]->setObjectName(QString("ComboSpecCrystalPos_%1").arg(i));
        specGrid->addWidget(LabelSpec[i], 0, i);
        specGrid->addWidget(TextSpecTargetPos[i], 1, i);
        specGrid->addWidget(ComboSpecCrystalPos[i], 2, i);
        // Runs as soon as the user picks a crystal, without waiting for OK. Filling the list below
        // does not send activated.
        connect(ComboSpecCrystalPos[i], &QComboBox::activated, this, [this, i] {
            EntryPoint("FormMOVE2", [&] {
                RealTimeUpdateConversion(static_cast<std::int16_t>(i + 1),
                                         ComboSpecCrystalPos[i]->currentText().toStdString());
            });
        });
    }
    layout->addWidget(spec);
    CommandOK = new QPushButton("OK", this);
    CommandOK->setObjectName("CommandOK");
    CommandCancel = new QPushButton("Cancel", this);
    CommandCancel->setObjectName("CommandCancel");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(CommandOK);
    row->addWidget(CommandCancel);
    row->addStretch();
    layout->addLayout(row);
    connect(CommandOK, &QPushButton::clicked, this, &FormMOVE2::CommandOK_Click);
    connect(CommandCancel, &QPushButton::clicked, this, &FormMOVE2::CommandCancel_Click);

    // What MoveLoad leaves: the boxes, their enables and the crystal lists.
    CommandOK->setDefault(true);
    const int axes = Settings.NumberOfStageMotors, tunable = Settings.NumberOfTunableSpecs;
    for (int i = 0; i < kMoveStageBoxes; ++i)
        TextStageTargetPos[i]->setEnabled(!Settings.ReadOnlyStagePositions && i + 1 <= axes);
    for (int i = 0; i < kMoveSpecBoxes; ++i) {
        // The read-only setting locks the position text only; the crystal list of a present
        // spectrometer stays enabled.
        TextSpecTargetPos[i]->setEnabled(!Settings.ReadOnlySpecPositions && i + 1 <= tunable);
        ComboSpecCrystalPos[i]->setEnabled(i + 1 <= tunable);
        // Fixed spectrometers come first in the tables, so with 1 fixed one box 0 reads scaler 2,
        // while CurrentCrystals still uses entry 1.
        const int scaler = Settings.NumberOfFixedSpecs + i + 1;
        if (i + 1 > tunable || scaler > MAXSPEC) continue;
        for (int c = 1; c <= Tables.NumberOfCrystals[scaler] && c <= MAXCRYS; ++c)
            ComboSpecCrystalPos[i]->addItem(Q(Tables.CrystalNames[scaler][c]));
        const std::int16_t inPlace =
            MiscGetCrystalIndex(static_cast<std::int16_t>(scaler), Spectrometers.CurrentCrystals[i + 1]);
        // The table index counts from 1 and the rows from 0; a crystal that is not found selects
        // the first row.
        ComboSpecCrystalPos[i]->setCurrentIndex(inPlace > 0 ? inPlace - 1 : 0);
    }
    const MovePositionTexts t = MovePresentPositions();
    for (int i = 0; i < kMoveStageBoxes; ++i) {
        LabelStage[i]->setText(Q(t.LabelStage[i]));
        TextStageTargetPos[i]->setText(Q(t.TextStageTargetPos[i]));
    }
    for (int i = 0; i < kMoveSpecBoxes; ++i) {
        LabelSpec[i]->setText(Q(t.LabelSpec[i]));
        TextSpecTargetPos[i]->setText(Q(t.TextSpecTargetPos[i]));
    }
    // Taken through the same Boxes call that OK uses, and after the last setText, so a box the
    // operator leaves alone gives identical text in both sets.
    shown_ = Boxes();
}

MoveBoxes FormMOVE2::Boxes() const {
    MoveBoxes b;
    for (int i = 0; i < kMoveStageBoxes; ++i) b.TextStageTargetPos[i] = TextStageTargetPos[i]->text().toStdString();
    for (int i = 0; i < kMoveSpecBoxes; ++i) {
        b.TextSpecTargetPos[i] = TextSpecTargetPos[i]->text().toStdString();
        // A spectrometer without a list keeps the initial crystal entry of MoveBoxes, in shown_ as
        // well as at OK.
        if (ComboSpecCrystalPos[i]->count() > 0)
            b.ComboSpecCrystalPos[i] = ComboSpecCrystalPos[i]->currentText().toStdString();
    }
    return b;
}

// The dialog closes only when EntryPoint returns true; otherwise it stays open with the entries as
// typed.
void FormMOVE2::CommandOK_Click() {
    if (EntryPoint("FormMOVE2", [this] { MoveSave(Boxes(), shown_); })) accept();
}

// The call names QDialog because reject is overridden below to come back here; an unqualified call
// would recurse without end.
void FormMOVE2::CommandCancel_Click() { QDialog::reject(); }

// QDialog calls reject for the Escape key, so that key takes the same path as the Cancel button.
void FormMOVE2::reject() { CommandCancel_Click(); }

// Blocks in exec until the dialog is closed, and returns true only after OK. The dialog lives on
// the stack and is gone when this returns.
bool ShowFormMOVE2() {
    FormMOVE2 window(QApplication::activeWindow());
    return window.exec() == QDialog::Accepted;
}

}  // namespace tarvelin

// Core shows the confirmation through this hook at start-up; the windows
// library's link options keep this symbol.
extern "C" const bool tarvelin_move_confirm_window_installed =
    (tarvelin::SetMoveConfirmDialog(&tarvelin::ShowFormMOVE2), true);
