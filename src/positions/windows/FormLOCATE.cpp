/*
 * Shows samples and their position coordinates and passes the operator's choices to routines that
 * load, export or go to them. The state lives in controls, not in the widgets: TakeSelection
 * copies the selected rows into it, the TarvFormLocate routines work on it, and ShowList and
 * ShowGrid copy it back. Handlers that depend on a selection therefore call TakeSelection first.
 * Prepare has to succeed before the window is shown.
 */
#include "positions/windows/FormLOCATE.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "acquisition/activity_start.h"
#include "base/errors.h"
#include "base/window_registry.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

FormLOCATE::FormLOCATE(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormLOCATE");
    setWindowTitle("Locate Sample Positions");
    setModal(false);
    auto* top = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    auto* listFrame = new QGroupBox("Sample List (double-click to see data)", this);
    auto* listLayout = new QVBoxLayout(listFrame);
    auto option = [&](const char* name, const char* caption) {
        auto* b = new QRadioButton(caption, listFrame);
        b->setObjectName(name);
        listLayout->addWidget(b);
        return b;
    };
    OptionStandard = option("OptionStandard", "Standards");
    OptionUnknown = option("OptionUnknown", "Unknowns");
    OptionWavescan = option("OptionWavescan", "Wavescans");
    OptionAllSamples = option("OptionAllSamples", "All Samples");
    ListLocate = new QListWidget(listFrame);
    ListLocate->setObjectName("ListLocate");
    ListLocate->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listLayout->addWidget(ListLocate);
    left->addWidget(listFrame);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    GridLocate = new QTableWidget(kLocateGridLines, 4, this);
    GridLocate->setObjectName("GridLocate");
    GridLocate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridLocate->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridLocate->setSelectionMode(QAbstractItemView::SingleSelection);
    GridLocate->setMinimumSize(460, 260);
    right->addWidget(GridLocate);

    FrameFiducial = new QGroupBox("Fiducial Positions For Fiducial Set ", this);
    auto* fid = new QGridLayout(FrameFiducial);
    TextDescription = new QLineEdit(FrameFiducial);
    TextDescription->setObjectName("TextDescription");
    TextDescription->setReadOnly(true);
    fid->addWidget(TextDescription, 0, 0, 1, 5);
    static const char* axes[] = {"TextX", "TextY", "TextZ", "TextW"};
    for (int p = 0; p < 3; ++p) {
        LabelPoint[static_cast<std::size_t>(p)] = new QLabel(" " + QString::number(p + 1), FrameFiducial);
        LabelPoint[static_cast<std::size_t>(p)]->setObjectName(QString("LabelPoint_%1").arg(p));
        fid->addWidget(LabelPoint[static_cast<std::size_t>(p)], p + 1, 0);
        for (int a = 0; a < 4; ++a) {
            auto* box = new QLineEdit(FrameFiducial);
            // Names run from TextX_0 to TextW_2: point p = 1 with axis a = 2 is TextZ_1, in row 2
            // and column 3 of the layout.
            box->setObjectName(QString("%1_%2").arg(axes[a]).arg(p));
            box->setReadOnly(true);
            TextXYZW[static_cast<std::size_t>(p)][static_cast<std::size_t>(a)] = box;
            fid->addWidget(box, p + 1, a + 1);
        }
    }
    right->addWidget(FrameFiducial);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    Command1 = button("Command1", "Go");
    Command1->setDefault(true);
    Command2 = button("Command2", "Close");
    Command3 = button("Command3", "Copy Position Coordinates To Clipboard");
    Command4 = button("Command4", "Export All Positions");
    Command5 = button("Command5", "Export \"G\" Positions");
    right->addLayout(buttons);
    top->addLayout(right);

    // clicked comes from the operator only: the setChecked in ShowList does not raise it, so a
    // refresh cannot run Option_Click again. The numbers have to match the order of the options
    // array there, with 0 for all samples.
    connect(OptionStandard, &QRadioButton::clicked, this, [this] { Option_Click(1); });
    connect(OptionUnknown, &QRadioButton::clicked, this, [this] { Option_Click(2); });
    connect(OptionWavescan, &QRadioButton::clicked, this, [this] { Option_Click(3); });
    connect(OptionAllSamples, &QRadioButton::clicked, this, [this] { Option_Click(0); });
    connect(ListLocate, &QListWidget::itemDoubleClicked, this, [this] { ListLocate_DblClick(); });
    connect(GridLocate, &QTableWidget::cellDoubleClicked, this, [this] { GridLocate_DblClick(); });
    connect(Command1, &QPushButton::clicked, this, &FormLOCATE::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
    connect(Command3, &QPushButton::clicked, this, &FormLOCATE::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, [this] { Output_Click(0); });
    connect(Command5, &QPushButton::clicked, this, [this] { Output_Click(1); });
    ShowGrid();
}

// Loads controls and shows them; on failure the widgets keep their former contents and the caller
// gets false.
bool FormLOCATE::Prepare() {
    const bool ok = EntryPoint("TarvFormLocateLoad", [this] { TarvFormLocateLoad(controls); });
    if (!ok) return false;
    ShowList();
    ShowGrid();
    return true;
}

void FormLOCATE::ShowList() {
    QRadioButton* options[] = {OptionAllSamples, OptionStandard, OptionUnknown, OptionWavescan};
    options[controls.OptionType]->setChecked(true);
    const SampleListBox& l = controls.ListLocate;
    const QSignalBlocker block(ListLocate);
    ListLocate->clear();
    for (std::size_t i = 0; i < l.ListCount(); ++i) ListLocate->addItem(QString::fromStdString(l.Items[i]));
    MiscSelectListRows(ListLocate, l.Selected);
    // NoUpdate moves the current row without touching the selection restored just before, which a
    // plain setCurrentRow could change. A ListIndex of -1 or past the end is passed over.
    if (l.ListIndex >= 0 && l.ListIndex < ListLocate->count())
        ListLocate->setCurrentRow(l.ListIndex, QItemSelectionModel::NoUpdate);
}

// Row 0 of the cells holds the column headings and column 0 the row labels, so cell (r, c) lands
// in table item (r - 1, c - 1).
void FormLOCATE::ShowGrid() {
    const GridCells& cells = controls.GridLocate;
    // One row is taken off for the headings, so 61 cell rows need 60 lines. The cast comes before
    // the subtraction: an empty grid gives -1, not a huge unsigned number, and kLocateGridLines
    // wins.
    const int rows = std::max<int>(kLocateGridLines, static_cast<int>(cells.size()) - 1);
    GridLocate->setRowCount(rows);
    // Missing rows or cells are shown blank, which also wipes what an earlier, longer grid left
    // there.
    auto cell = [&](std::size_t r, std::size_t c) {
        return r < cells.size() && c < cells[r].size() ? QString::fromStdString(cells[r][c]) : QString();
    };
    QStringList headings;
    for (std::size_t c = 1; c <= 4; ++c) headings << cell(0, c);
    GridLocate->setHorizontalHeaderLabels(headings);
    QStringList lines;
    for (int r = 1; r <= rows; ++r) lines << cell(static_cast<std::size_t>(r), 0);
    GridLocate->setVerticalHeaderLabels(lines);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 4; ++c)
            GridLocate->setItem(r - 1, c - 1, new QTableWidgetItem(cell(static_cast<std::size_t>(r), static_cast<std::size_t>(c))));
    // Each column as wide as its widest number and heading, and at least an
    // equal share of the grid: a coordinate is never shown cut.
    GridLocate->resizeColumnsToContents();
    // A viewport 522 pixels wide gives (522 - 22) / 5 = 100 for each column; the share does not go
    // below 40.
    const int share = std::max(40, static_cast<int>(std::lround((GridLocate->viewport()->width() - 22) / 5.0)));
    for (int c = 0; c < 4; ++c) GridLocate->setColumnWidth(c, std::max(GridLocate->columnWidth(c), share));
    GridLocate->scrollToTop();
    FrameFiducial->setTitle(QString::fromStdString(controls.FrameCaption.empty()
                                                       ? std::string("Fiducial Positions For Fiducial Set ")
                                                       : controls.FrameCaption));
    TextDescription->setText(QString::fromStdString(controls.TextDescription));
    for (std::size_t p = 0; p < 3; ++p)
        for (std::size_t a = 0; a < 4; ++a) TextXYZW[p][a]->setText(QString::fromStdString(controls.FiducialTexts[p][a]));
}

// Copies the widgets' selection into controls. It has to run before the routines that act on a
// selection, which would otherwise use the one from an earlier call.
void FormLOCATE::TakeSelection() {
    SampleListBox& l = controls.ListLocate;
    for (std::size_t i = 0; i < l.ListCount() && i < static_cast<std::size_t>(ListLocate->count()); ++i) {
        if (l.Selected.size() <= i) l.Selected.resize(i + 1);
        l.Selected[i] = ListLocate->item(static_cast<int>(i))->isSelected();
    }
    l.ListIndex = ListLocate->currentRow();
    // Counts from 1 like the cell rows, where 0 is the heading; no current row, -1 in Qt, becomes
    // 0.
    controls.GridRow = GridLocate->currentRow() + 1;
    controls.GridRowSelected = GridLocate->currentRow() >= 0 &&
                               GridLocate->selectionModel()->isRowSelected(GridLocate->currentRow(), QModelIndex());
}

// Refills only the list; the grid on screen stays until a later ShowGrid, such as after a
// double-click on a sample.
void FormLOCATE::Option_Click(int type) {
    EntryPoint("Option_Click", [&] {
        TarvFormLocateOption(type, controls);
        ShowList();
    });
}

void FormLOCATE::ListLocate_DblClick() {
    TakeSelection();
    EntryPoint("ListLocate_DblClick", [&] { TarvFormLocateLoadGrid(controls); });
    ShowGrid();
}

void FormLOCATE::GridLocate_DblClick() {
    TakeSelection();
    EntryPoint("GridLocate_DblClick",
               [&] { OperatorStart("TarvFormLocateGotoGridRow", [&] { TarvFormLocateGotoGridRow(controls); }); });
}

void FormLOCATE::Command1_Click() {
    TakeSelection();
    EntryPoint("Command1_Click", [&] { OperatorStart("TarvFormLocateGo", [&] { TarvFormLocateGo(controls); }); });
}

// Works from controls as last filled and does not take over the selection first.
void FormLOCATE::Command3_Click() {
    EntryPoint("Command3_Click", [&] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(TarvFormLocateCopyGrid(controls)));
    });
}

void FormLOCATE::Output_Click(int mode) {
    TakeSelection();
    EntryPoint("TarvFormLocateOutput", [&] { TarvFormLocateOutput(mode, controls); });
}

namespace {

// Keeps one window for repeated calls. QPointer turns null if the window is destroyed, and the
// next call then builds a new one. Each call loads afresh; if that fails, a window still open is
// hidden rather than left with old data.
void ShowLocateWindow() {
    static QPointer<FormLOCATE> window;
    if (!window) window = new FormLOCATE();
    if (!window->Prepare()) {
        window->hide();
        return;
    }
    window->show();
    // show() does not bring forward a window that is already visible, so raise() follows.
    window->raise();
}

}  // namespace

// Registers the window during static initialisation; the comma operator then yields true. A const
// at namespace scope would normally be local to its file, and extern "C" gives this one external
// linkage.
extern "C" const bool tarvelin_locate_window_installed = (RegisterWindow("FormLOCATE", &ShowLocateWindow), true);

}  // namespace tarvelin
