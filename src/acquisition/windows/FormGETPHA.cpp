/*
 * Shows the global PHAEditor as a grid and opens FormSETPHA for the row clicked. ShowPHAWindow
 * first loads the editor from the acquisition records, because the constructor refreshes the grid
 * at once. When the timer set by a click runs out, the selected rows and the check box are handed
 * to the editor, the row is loaded and edited, and the grid is drawn again. OK stores the editor
 * with GetPHASave.
 */
#include "acquisition/windows/FormGETPHA.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "acquisition/acquire_window.h"
#include "acquisition/pha_editor.h"
#include "acquisition/windows/FormSETPHA.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/window_registry.h"

namespace tarvelin {

// The editor must be loaded before this runs, as the last step fills the grid from it.
FormGETPHA::FormGETPHA(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormGETPHA");
    setWindowTitle("PHA");
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Click Element Row to Edit PHA Parameters", this);
    auto* lf = new QVBoxLayout(frame);
    GridElementList = new QTableWidget(frame);
    GridElementList->setObjectName("GridElementList");
    // The same 13 is the column limit in Refresh, and the two must change together. Each row of
    // the editor's grid needs at least that many cells, since they are read without a check.
    GridElementList->setColumnCount(13);
    GridElementList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridElementList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected with Ctrl or Shift, which "Update Selected Elements" depends
    // on. The single row that opens the dialog is the current one, not the selection.
    GridElementList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridElementList->verticalHeader()->setVisible(false);
    GridElementList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lf->addWidget(GridElementList);
    layout->addWidget(frame);
    CheckUpdateSelectedElements = new QCheckBox("Update Selected Elements", this);
    CheckUpdateSelectedElements->setObjectName("CheckUpdateSelectedElements");
    layout->addWidget(CheckUpdateSelectedElements);
    auto* buttons = new QHBoxLayout;
    Command2 = new QPushButton("OK", this);
    Command2->setObjectName("Command2");
    Command2->setDefault(true);
    Command1 = new QPushButton("Cancel", this);
    Command1->setObjectName("Command1");
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    layout->addLayout(buttons);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &FormGETPHA::Timer1_Timer);
    connect(GridElementList, &QTableWidget::cellClicked, this, &FormGETPHA::GridElementList_Click);
    connect(Command2, &QPushButton::clicked, this, &FormGETPHA::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &FormGETPHA::Command1_Click);
    Flags.CancelFlag = false;
    resize(900, 520);
    Refresh();
}

void FormGETPHA::Refresh() {
    const PHAEditorState& e = PHAEditor;
    // The heading row is not counted: a grid of 6 rows shows 5 channels, and an empty grid shows
    // none.
    const int rows = e.Grid.empty() ? 0 : static_cast<int>(e.Grid.size()) - 1;
    GridElementList->setRowCount(rows);
    if (!e.Grid.empty()) {
        QStringList headings;
        for (const auto& h : e.Grid[0]) headings << QString::fromStdString(h);
        GridElementList->setHorizontalHeaderLabels(headings);
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < 13; ++c) {
            const QString text =
                QString::fromStdString(e.Grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
            // A cell that already has an item just gets the new text. Cells of rows added by
            // setRowCount have no item yet, so item returns null and one is created, which the
            // table then owns.
            if (QTableWidgetItem* item = GridElementList->item(r - 1, c))
                item->setText(text);
            else
                GridElementList->setItem(r - 1, c, new QTableWidgetItem(text));
        }
}

void FormGETPHA::GridElementList_Click() { Timer1->start(); }

void FormGETPHA::Timer1_Timer() {
    Timer1->stop();
    PHAEditorState& e = PHAEditor;
    e.CheckUpdateSelectedElements = CheckUpdateSelectedElements->isChecked();
    // Sized for row numbers from 1, with entry 0 left unused, and reset to false so that no
    // selection from an earlier click remains. This has to be done before the row is loaded, which
    // is when the editor gets control.
    e.Selected.assign(static_cast<std::size_t>(e.Sample.AnalyzedChannelCount) + 1, false);
    // selectedRows returns rows whose cells are all selected; the SelectRows behaviour set in the
    // constructor ensures that a click selects a whole row.
    for (const QModelIndex& index : GridElementList->selectionModel()->selectedRows()) {
        const auto r = static_cast<std::size_t>(index.row() + 1);
        // With 3 analysed channels there are 4 entries. Table row 2 becomes 3 and is marked, while
        // table row 3 becomes 4 and is left out.
        if (r < e.Selected.size()) e.Selected[r] = true;
    }
    const int row = GridElementList->currentRow() + 1;
    // Returning from the lambda when the row cannot be edited skips the dialog but not the Refresh
    // after it.
    EntryPoint("GetPHASetPHALoadElement", [this, row] {
        if (!GetPHASetPHALoadElement(row)) return;
        FormSETPHA form(this);
        form.exec();
    });
    Refresh();
}

void FormGETPHA::Command2_Click() {
    // The selection and the check box are not read here; they matter at a row click. If saving
    // fails the window stays open.
    if (!EntryPoint("GetPHASave", [] { GetPHASave(); })) return;
    accept();
    // Follows accept so that the flag reads false once OK has closed the window.
    Flags.CancelFlag = false;
}

void FormGETPHA::Command1_Click() { reject(); }

void ShowPHAWindow() {
    AcquireRecords* records = AcquireWindowRecords();
    // Without the acquisition window (never from its button) the editor
    // works on records of its own.
    std::unique_ptr<AcquireRecords> local;
    // The assignment gives local the ownership and its get fills records in the same step. Because
    // local is declared in the function's scope and before the form, these records outlive the
    // dialog.
    if (!records) records = (local = std::make_unique<AcquireRecords>()).get();
    GetPHALoad(records->Context.Analysis, records->WorkingSample, records->StandardSample);
    FormGETPHA form;
    form.exec();
}

}  // namespace tarvelin

// The acquisition window's "PHA" button opens the window by name; the
// windows library's link options keep this symbol.
extern "C" const bool tarvelin_pha_window_installed =
    (tarvelin::RegisterWindow("FormGETPHA", &tarvelin::ShowPHAWindow), true);
