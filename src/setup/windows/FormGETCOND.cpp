/*
 * Edits the analytical conditions of samples in a modal dialog backed by the shared
 * SampleConditions. Refresh copies the editor's sample labels, captions and values into the
 * widgets; OK collects the values and runs GetCondSave. Two openers are registered: one shows the
 * dialog over whatever the editor holds, the other passes the Analyze window's sample list and the
 * dialog, as a callback, to GetCondAll and then updates that window.
 */
#include "setup/windows/FormGETCOND.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "analysis/windows/FormANALYZE.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/window_registry.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "instrument/faraday_stage.h"
#include "instrument/windows/FormFARADAYSTAGE.h"

namespace tarvelin {

FormGETCOND::FormGETCOND(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormGETCOND");
    setWindowTitle("Analytical Conditions");
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* selected = new QGroupBox("Selected Samples", content);
    auto* ls = new QVBoxLayout(selected);
    ListSelected = new QListWidget(selected);
    ListSelected->setObjectName("ListSelected");
    // The list only tells which samples are meant; no handler here reads a selection from it.
    ListSelected->setSelectionMode(QAbstractItemView::NoSelection);
    ListSelected->setMaximumHeight(90);
    ls->addWidget(ListSelected);
    layout->addWidget(selected);
    Conditions.Build(content, layout,
                     {"Enter Analytical Conditions For", "Enter Column Condition String", "Beam Current", "Beam Size",
                      "Column Condition"});
    CommandFaradayStage = new QPushButton("Faraday Stage", content);
    CommandFaradayStage->setObjectName("CommandFaradayStage");
    layout->addWidget(CommandFaradayStage);

    auto* outer = new QVBoxLayout(this);
    // Only the content scrolls. OK and Cancel lie outside the scroll area, so they stay in reach
    // when the screen is too short for the rest.
    outer->addWidget(MiscScrollArea(content, this), 1);
    QPushButton *ok = nullptr, *cancel = nullptr;
    outer->addLayout(MiscOkCancelRow(this, ok, cancel));
    connect(ok, &QPushButton::clicked, this, &FormGETCOND::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &FormGETCOND::Command2_Click);
    connect(CommandFaradayStage, &QPushButton::clicked, this, &FormGETCOND::CommandFaradayStage_Click);
    // Starts each dialog as not cancelled, whatever an earlier window left in the flag.
    Flags.CancelFlag = false;
    MiscFitToScreen(this);
}

void FormGETCOND::Refresh() {
    const SampleConditionsEditor& ed = SampleConditions;
    ListSelected->clear();
    for (const std::string& label : ed.ListSelected) ListSelected->addItem(QString::fromStdString(label));
    Conditions.FrameConditions->setTitle(QString::fromStdString(ed.FrameConditionsCaption));
    Conditions.FrameColumnConditionString->setTitle(QString::fromStdString(ed.FrameColumnConditionStringCaption));
    Conditions.Show(ed);
    CommandFaradayStage->setVisible(ed.FaradayStageVisible);
}

void FormGETCOND::Command1_Click() {
    Conditions.Collect(SampleConditions);
    // When EntryPoint returns false the dialog stays open and the flag is left as it was.
    if (!EntryPoint("GetCondSave", [] { GetCondSave(); })) return;
    Flags.CancelFlag = false;
    accept();
}

void FormGETCOND::Command2_Click() { reject(); }

void FormGETCOND::CommandFaradayStage_Click() {
    // The load comes first, and if it fails no stage window opens and the operator is back in this
    // dialog.
    if (!EntryPoint("FaradayStageLoad", [] { FaradayStageLoad(); })) return;
    FormFARADAYSTAGE window(this);
    window.exec();
}

bool ShowFormGETCOND(QWidget* parent) {
    FormGETCOND form(parent);
    form.Refresh();
    return form.exec() == QDialog::Accepted;
}

}  // namespace tarvelin

namespace {

// The Analyze window's "Conditions": its selected samples.
void ShowConditionsOfSelectedSamples() {
    using namespace tarvelin;
    FormANALYZE* analyze = nullptr;
    // With several Analyze windows the last one Qt lists is used. With none, a default-constructed
    // list is passed on and the dialog gets no parent.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<FormANALYZE*>(w)) analyze = a;
    SampleListBox none;
    const SampleListBox list = analyze ? analyze->AnalyzeList() : none;
    GetCondAll(list, [analyze] { return ShowFormGETCOND(analyze); });
    // Runs after a cancel as well as after OK, since no result is examined here.
    if (analyze) analyze->UpdateList(1);
}

}  // namespace

extern "C" const bool tarvelin_conditions_window_installed =
    (tarvelin::RegisterWindow("FormGETCOND", [] { tarvelin::ShowFormGETCOND(); }),
     tarvelin::RegisterWindow("GetCondAll", &ShowConditionsOfSelectedSamples), true);
