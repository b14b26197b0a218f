/*
 * Shows the editor's element list as a grid and lets the operator edit it row by row, fill it from
 * a setup, and then keep or drop the result. The data lives in the shared ElementEditor; the
 * widgets only mirror it, so a handler changes the editor first and calls Refresh after.
 * GetElmMode steers the help page, the row editor and the checks after OK. A caller fills
 * ElementEditor, then calls Refresh and exec, and learns the outcome from the dialog result and
 * Flags.CancelFlag.
 */
#include "acquisition/windows/FormGETELM.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/element_properties.h"
#include "analysis/element_editor.h"
#include "analysis/standard_assignments.h"
#include "analysis/windows/FormSETSTD.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/window_registry.h"
#include "base/windows/grid_rows.h"
#include "database/run_options.h"
#include "setup/sample_setup_window.h"
#include "setup/windows/FormSETUP.h"
#include "setup/windows/selected_samples.h"

namespace tarvelin {

FormGETELM::FormGETELM(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormGETELM");
    setWindowTitle("Analyzed and Specified Elements");
    auto* layout = new QVBoxLayout(this);
    ListSelected = AddSelectedSamplesFrame(this, layout);
    Frame1 = new QGroupBox("Click Channel Row to Edit", this);
    auto* lf = new QVBoxLayout(Frame1);
    GridElementList = new QTableWidget(Frame1);
    GridElementList->setObjectName("GridElementList");
    GridElementList->setColumnCount(7);
    GridElementList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridElementList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridElementList->setSelectionMode(QAbstractItemView::SingleSelection);
    GridElementList->verticalHeader()->setVisible(false);
    GridElementList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    lf->addWidget(GridElementList);
    layout->addWidget(Frame1);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    Command1 = button("OK", "Command1");
    Command1->setDefault(true);
    Command2 = button("Cancel", "Command2");
    CommandSetupDatabase = button("Load Element Setup", "CommandSetupDatabase");
    CommandSetupSample = button("Load Sample Setup", "CommandSetupSample");
    layout->addLayout(buttons);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Each click on a row arms one shot of 100 ms, so the row's editor opens from the timer and
    // not from inside the grid's click signal.
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &FormGETELM::Timer1_Timer);
    connect(GridElementList, &QTableWidget::cellClicked, this, &FormGETELM::GridElementList_Click);
    connect(Command1, &QPushButton::clicked, this, &FormGETELM::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FormGETELM::Command2_Click);
    connect(CommandSetupDatabase, &QPushButton::clicked, this, &FormGETELM::CommandSetupDatabase_Click);
    connect(CommandSetupSample, &QPushButton::clicked, this, &FormGETELM::CommandSetupSample_Click);
    Flags.CancelFlag = false;
    // The two run options as they stood on opening; reject puts them back, since the row editors
    // may change them while the window is up.
    savedInterf_ = RunOptions.UseInterfFlag;
    savedVolEl_ = RunOptions.UseVolElFlag;
    resize(720, 560);
}

QString FormGETELM::HelpKey() const {
    switch (ElementEditor.GetElmMode) {
        case 2: return QStringLiteral("FormGETELMSETSTD");
        case 1: return QStringLiteral("FormGETELMSETELMAnalyze");
        default: return QStringLiteral("FormGETELMSETELMAcquire");
    }
}

// Clears the sample list before filling it, so repeated calls do not add the labels twice.
void FormGETELM::Refresh() {
    const auto& ed = ElementEditor;
    setWindowTitle(QString::fromStdString(ed.WindowCaption));
    Frame1->setTitle(QString::fromStdString(ed.FrameCaption));
    CommandSetupDatabase->setText(QString::fromStdString(ed.SetupDatabaseCaption));
    CommandSetupSample->setText(QString::fromStdString(ed.SetupSampleCaption));
    CommandSetupDatabase->setEnabled(ed.SetupButtonsEnabled);
    CommandSetupSample->setEnabled(ed.SetupButtonsEnabled);
    ListSelected->clear();
    for (const auto& label : ed.SelectedSamples) ListSelected->addItem(QString::fromStdString(label));
    ShowGridRows(GridElementList, ed.GridRows);
}

void FormGETELM::Command1_Click() {
    // The list is saved into the editor; the caller stores it with the run
    // options the assignments chose, in one save. The editor's save reads
    // the run options again, which would drop that choice.
    const bool interferences = RunOptions.UseInterfFlag, volatiles = RunOptions.UseVolElFlag;
    // A save that fails leaves the window open, with the options kept for Cancel unchanged.
    if (!EntryPoint("GetElmSaveAll", [] { GetElmSaveAll(); })) return;
    if (ElementEditor.GetElmMode == 2) {
        RunOptions.UseInterfFlag = interferences;
        RunOptions.UseVolElFlag = volatiles;
    }
    // From here the accepted options are the ones a later reject would restore.
    savedInterf_ = RunOptions.UseInterfFlag;
    savedVolEl_ = RunOptions.UseVolElFlag;
    accept();
    Flags.CancelFlag = false;
    // These checks run after accept but before exec returns to the caller, which waits for this
    // handler to end. Mode 1 has no check.
    if (ElementEditor.GetElmMode == 0) EntryPoint("GetElmCheckPHAStd", [] { GetElmCheckPHAStd(); });
    else if (ElementEditor.GetElmMode == 2) EntryPoint("GetElmCheckStdAssigns", [] { GetElmCheckStdAssigns(); });
}

void FormGETELM::Command2_Click() { reject(); }

// Escape and the title bar's close button also end here through QDialog, so they restore the
// options just as Cancel does. The flag is set before the base class ends the dialog.
void FormGETELM::reject() {
    RunOptions.UseInterfFlag = savedInterf_;
    RunOptions.UseVolElFlag = savedVolEl_;
    Flags.CancelFlag = true;
    TarvDialog::reject();
}

// A second click within the 100 ms restarts the wait, and the row is read only when the timer
// fires: clicking row 2 and then row 5 quickly opens row 5 alone.
void FormGETELM::GridElementList_Click() { Timer1->start(); }

void FormGETELM::Timer1_Timer() {
    Timer1->stop();
    // Grid rows count from 0 and channels from 1, so the top row gives 1. With no current row Qt
    // returns -1, which becomes 0 and is turned away by the range test.
    GetElmSetElmLoadElement(GridElementList->currentRow() + 1, this);
    Refresh();
}

void FormGETELM::CommandSetupDatabase_Click() {
    EntryPoint("GetElmLoadSetup", [this] {
        SampleRecord& work = ElementEditor.ElementWorkSample;
        // Leaving the setup window without a choice skips the save and the reload; the Refresh
        // below still runs.
        if (!SetupShowWindow(work, 1)) return;
        GetElmSaveAll();
        GetElmLoadList(ElementEditor.ElementWorkSample);
    });
    Refresh();
}

void FormGETELM::CommandSetupSample_Click() {
    EntryPoint("GetElmLoadSetupSample", [] {
        // From the analysis the edited sample may be added as a setup; from
        // the acquisition a setup is chosen for it.
        SampleSetupWindow.SetupSamMode = ElementEditor.GetElmMode == 1 ? 0 : 1;
        SetupSampleLoad(ElementEditor.ElementWorkSample);
        // Cleared first, so that a value left by an earlier dialog is not taken for a cancel of
        // this one.
        Flags.CancelFlag = false;
        if (!ShowRegisteredWindow("FormSETUPSAM", "sample setup window", "GetElmLoadSetupSample")) return;
        // In mode 1 the edited sample was the source and not the target, so there is no list to
        // reload.
        if (ElementEditor.GetElmMode == 1 || Flags.CancelFlag) return;
        GetElmSaveAll();
        GetElmLoadList(ElementEditor.ElementWorkSample);
    });
    Refresh();
}

// The row counts from 1. Mode 2 accepts analyzed channels only: with 5 of them, row 6 does
// nothing. The other modes accept rows up to MAXCHAN, so a row past the analyzed channels can be
// opened too.
void GetElmSetElmLoadElement(int row, QWidget* parent) {
    auto& ed = ElementEditor;
    EntryPoint("GetElmSetElmLoadElement", [&] {
        if (ed.GetElmMode == 2) {
            if (row < 1 || row > ed.ElementWorkSample.AnalyzedChannelCount) return;
            GetElmSetStdLoad(row, ed.ElementWorkSample);
            FormSETSTD form(parent);
            form.Refresh();
            form.exec();
            return;
        }
        if (row < 1 || row > MAXCHAN) return;
        GetElmSetElmLoad(row, ed.ElementWorkSample);
        ShowElementProperties();
    });
}

}  // namespace tarvelin

namespace {

// True only after OK. The window lives on the stack for this one call, so what was edited remains
// in ElementEditor and not in the form.
bool ShowElementListWindow() {
    tarvelin::FormGETELM form;
    form.Refresh();
    return form.exec() == QDialog::Accepted;
}

}  // namespace

// The acquisition's element change shows the grid through its hook; the
// windows library's link options keep this symbol.
extern "C" const bool tarvelin_element_list_window_installed =
    (tarvelin::SetElementListDialog(&ShowElementListWindow), true);
