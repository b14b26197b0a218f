/*
 * Edits the run's default analytical conditions in a modal dialog backed by the shared
 * DefaultConditions. The registered opener calls CondLoad(0), and ShowFormCOND fills the boxes
 * before it runs the dialog. OK collects the boxes and saves them. Typing a column condition name
 * collects them too, looks the name up and shows the values the lookup left in DefaultConditions.
 */
#include "setup/windows/FormCOND.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/window_registry.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

FormCOND::FormCOND(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormCOND");
    setWindowTitle("Analytical Conditions");
    auto* layout = new QVBoxLayout(this);
    Conditions.Build(this, layout,
                     {"Enter Default Analytical Conditions", "Enter Default Column Condition", "Beam Current (nA)",
                      "Beam Size (u)", "Column Condition String"});
    QPushButton *ok = nullptr, *cancel = nullptr;
    layout->addLayout(MiscOkCancelRow(this, ok, cancel));
    connect(ok, &QPushButton::clicked, this, &FormCOND::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &FormCOND::Command2_Click);
    connect(Conditions.TextColumnConditionString, &QLineEdit::textChanged, this,
            &FormCOND::TextColumnConditionString_Change);
    Flags.CancelFlag = false;
    // High enough for the note as it wraps at the window's width.
    MiscFitToScreen(this);
}

void FormCOND::Refresh() {
    refreshing_ = true;
    Conditions.Show(DefaultConditions);
    refreshing_ = false;
}

void FormCOND::TextColumnConditionString_Change() {
    // Filling the boxes in Refresh fires textChanged; without this check they could be collected
    // into DefaultConditions while Show is still filling them.
    if (refreshing_) return;
    Conditions.Collect(DefaultConditions);
    if (!EntryPoint("CondLoadColumn", [this] { CondLoadColumn(Conditions.TextColumnConditionString->text().toStdString()); }))
        return;
    // Four boxes are rewritten and the name box is left alone, so the handler does not set itself
    // off again and the typing position is kept.
    const ConditionControls& c = DefaultConditions;
    Conditions.TextKiloVolts->setText(QString::fromStdString(c.TextKiloVolts));
    Conditions.TextTakeOff->setText(QString::fromStdString(c.TextTakeOff));
    Conditions.TextBeamCurrent->setText(QString::fromStdString(c.TextBeamCurrent));
    Conditions.TextBeamSize->setText(QString::fromStdString(c.TextBeamSize));
}

void FormCOND::Command1_Click() {
    Conditions.Collect(DefaultConditions);
    // When EntryPoint returns false the dialog stays open with the typed values in its boxes.
    if (!EntryPoint("CondSave", [] { CondSave(); })) return;
    Flags.CancelFlag = false;
    accept();
}

void FormCOND::Command2_Click() { reject(); }

bool ShowFormCOND(QWidget* parent) {
    FormCOND form(parent);
    form.Refresh();
    return form.exec() == QDialog::Accepted;
}

}  // namespace tarvelin

extern "C" const bool tarvelin_default_conditions_window_installed =
    (tarvelin::RegisterWindow("FormCOND",
                              [] {
                                  // The run's defaults, as every opening shows them.
                                  tarvelin::CondLoad(0);
                                  tarvelin::ShowFormCOND();
                              }),
     true);
