/*
 * Edits the count times held in the global CountTimes editor and shows an estimate of the
 * acquisition time as bars. GetTimLoad fills the editor, Refresh shows it, and GetTimSave stores
 * it on OK. The two beam texts and the grid's selection live in the controls until a handler
 * copies them to the editor, which must happen before anything that ends in Refresh. A row click
 * reaches FormSETTIM through a short timer, and the grid and the estimate are drawn again when
 * that dialog closes.
 */
#include "acquisition/windows/FormGETTIM.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/count_times.h"
#include "acquisition/windows/FormSETTIM.h"
#include "base/errors.h"
#include "base/window_registry.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

// The least width of the grid, wide enough for the columns of a few elements.
constexpr int kLeastGridWidth = 900;

// Every column as wide as its widest cell and its heading (a MaxCount of
// 100000000 shows whole), the last one taking what is left; the grid asks for
// the width of them all, as far as the screen allows, and scrolls beyond it.
void FitColumns(QTableWidget* grid) {
    QHeaderView* header = grid->horizontalHeader();
    // While the last column stretches, header->length() includes the space it fills up. Switching
    // that off first makes the length the sum of the widths the contents need.
    header->setStretchLastSection(false);
    grid->resizeColumnsToContents();
    // Adds what surrounds the columns: the frame on both sides and room for a vertical scroll bar,
    // without which the last column would be partly covered.
    int wanted = header->length() + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
    // Leaves 80 pixels of the screen's width for what stands around the grid. If the columns want
    // 2000 pixels on a screen 1920 wide, the grid asks for 1840 and scrolls sideways.
    if (const QScreen* screen = grid->screen()) wanted = std::min(wanted, screen->availableGeometry().width() - 80);
    // The least width wins over the screen limit: a screen 900 wide would allow 820, yet the grid
    // still asks for 900.
    grid->setMinimumWidth(std::max(kLeastGridWidth, wanted));
    header->setStretchLastSection(true);
}

}  // namespace

// Sets up the controls and leaves them empty; the caller fills them with Refresh.
FormGETTIM::FormGETTIM(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormGETTIM");
    setWindowTitle("Count Times");
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Click Element Row to Edit Count Times", this);
    auto* lf = new QVBoxLayout(frame);
    GridElementList = new QTableWidget(frame);
    MiscShowWhole(GridElementList);
    GridElementList->setObjectName("GridElementList");
    GridElementList->setColumnCount(kCountTimeGridColumns);
    GridElementList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridElementList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Allows several rows to be marked for "Update Selected Elements". CollectSelection passes
    // them on, while the row loaded is the current one.
    GridElementList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridElementList->verticalHeader()->setVisible(false);
    GridElementList->horizontalHeader()->setStretchLastSection(true);
    GridElementList->setMinimumWidth(kLeastGridWidth);
    lf->addWidget(GridElementList);
    CheckUpdateSelectedElements = new QCheckBox("Update Selected Elements", frame);
    CheckUpdateSelectedElements->setObjectName("CheckUpdateSelectedElements");
    lf->addWidget(CheckUpdateSelectedElements);
    layout->addWidget(frame, 1);

    auto* beam = new QHBoxLayout;
    LabelFaradayCountTime = new QLabel(this);
    LabelFaradayCountTime->setObjectName("LabelFaradayCountTime");
    TextFaradayCountTime = new QLineEdit(this);
    TextFaradayCountTime->setObjectName("TextFaradayCountTime");
    LabelNominalBeam = new QLabel(this);
    LabelNominalBeam->setObjectName("LabelNominalBeam");
    TextNominalBeam = new QLineEdit(this);
    TextNominalBeam->setObjectName("TextNominalBeam");
    beam->addWidget(LabelFaradayCountTime);
    beam->addWidget(TextFaradayCountTime);
    beam->addWidget(LabelNominalBeam);
    beam->addWidget(TextNominalBeam);
    layout->addLayout(beam);

    auto* estimate = new QGroupBox("Calculated Spectrometer Motion and Acquisition Time", this);
    auto* le = new QGridLayout(estimate);
    // Creates the full number of gauges once, each bar with its label below it. ShowEstimate later
    // hides those that are not in use, so nothing is created or deleted when the number of
    // spectrometers changes.
    for (int g = 0; g < kTimeEstimateGauges; ++g) {
        auto* bar = new QProgressBar(estimate);
        bar->setObjectName(QString("GaugeTime_%1").arg(g));
        bar->setOrientation(Qt::Vertical);
        // The scale is percent, matching the Percent values of the estimate.
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setMinimumHeight(90);
        bar->setStyleSheet("QProgressBar { background-color: black; border: 1px solid gray; }"
                           "QProgressBar::chunk { background-color: rgb(255, 255, 0); }");
        auto* label = new QLabel(estimate);
        label->setObjectName(QString("LabelTime_%1").arg(g));
        label->setAlignment(Qt::AlignCenter);
        le->addWidget(bar, 0, g, Qt::AlignHCenter);
        le->addWidget(label, 1, g);
        GaugeTime[static_cast<std::size_t>(g)] = bar;
        LabelTime[static_cast<std::size_t>(g)] = label;
    }
    LabelSeconds = new QLabel(estimate);
    LabelSeconds->setObjectName("LabelSeconds");
    LabelReturnTime = new QLabel(estimate);
    LabelReturnTime->setObjectName("LabelReturnTime");
    // The gauges take columns 0 to kTimeEstimateGauges - 1, so this index is the first free column
    // to their right.
    le->addWidget(LabelSeconds, 0, kTimeEstimateGauges);
    le->addWidget(new QLabel("Return To On-Peak Time", estimate), 1, kTimeEstimateGauges);
    le->addWidget(LabelReturnTime, 2, kTimeEstimateGauges);
    layout->addWidget(estimate);

    // The window's own names: Command2 is its OK, Command1 its Cancel.
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Command2");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Command1");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Another click before the 100 ms are over starts the wait again, so one dialog opens and not
    // one per click.
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &FormGETTIM::Timer1_Timer);
    connect(GridElementList, &QTableWidget::cellClicked, this, &FormGETTIM::GridElementList_Click);
    connect(ok, &QPushButton::clicked, this, &FormGETTIM::Command2_Click);
    connect(cancel, &QPushButton::clicked, this, &FormGETTIM::Command1_Click);
    MiscFitToScreen(this);
}

// Overwrites the text boxes and the check box with the editor's values. Whatever the user has
// typed must be in CountTimes by then, or it is lost.
void FormGETTIM::Refresh() {
    const CountTimesEditor& ed = CountTimes;
    LabelFaradayCountTime->setText(QString::fromStdString(ed.LabelFaradayCountTime));
    TextFaradayCountTime->setText(QString::fromStdString(ed.TextFaradayCountTime));
    LabelNominalBeam->setText(QString::fromStdString(ed.LabelNominalBeam));
    TextNominalBeam->setText(QString::fromStdString(ed.TextNominalBeam));
    // Set at each refresh and not once in the constructor, so the descriptions of the two boxes
    // are asked for again after the editor may have changed.
    MiscNumberBox(TextFaradayCountTime, BeamValueBox());
    MiscNumberBox(TextNominalBeam, NominalBeamBox());
    CheckUpdateSelectedElements->setChecked(ed.CheckUpdateSelectedElements);
    // The first grid row holds the headings, so 8 grid rows give 7 table rows; the test for an
    // empty grid avoids a count of -1.
    const int rows = ed.Grid.empty() ? 0 : static_cast<int>(ed.Grid.size()) - 1;
    const int current = GridElementList->currentRow();
    GridElementList->setRowCount(rows);
    if (!ed.Grid.empty()) {
        QStringList headers;
        for (const auto& h : ed.Grid[0]) headers << QString::fromStdString(h);
        GridElementList->setHorizontalHeaderLabels(headers);
    }
    // Items are reused where they exist and created for new rows. Grid rows are read up to
    // kCountTimeGridColumns without a check and must be at least that long.
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < kCountTimeGridColumns; ++c) {
            const QString text =
                QString::fromStdString(ed.Grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
            if (QTableWidgetItem* item = GridElementList->item(r - 1, c)) item->setText(text);
            else GridElementList->setItem(r - 1, c, new QTableWidgetItem(text));
        }
    // Must follow the loop above, because the widths are measured from the texts now in the cells.
    FitColumns(GridElementList);
    // Restores the row just when nothing is selected. setCurrentCell would otherwise reduce a
    // selection of several rows to a single one, and the next click with "Update Selected
    // Elements" would miss the rest.
    if (current >= 0 && current < rows && GridElementList->selectedItems().isEmpty())
        GridElementList->setCurrentCell(current, 0);
    ShowEstimate();
}

void FormGETTIM::ShowEstimate() {
    const TimeEstimate& e = CountTimes.Estimate;
    for (int g = 0; g < kTimeEstimateGauges; ++g) {
        // Gauges count from 0 and the scalers in Labels and Percent from 1. With 3 scalers, gauges
        // 0, 1 and 2 are shown with entries 1, 2 and 3, and the others are hidden without reading
        // their entries.
        const bool shown = g < e.Scalers;
        GaugeTime[static_cast<std::size_t>(g)]->setVisible(shown);
        LabelTime[static_cast<std::size_t>(g)]->setVisible(shown);
        if (!shown) continue;
        LabelTime[static_cast<std::size_t>(g)]->setText(QString::fromStdString(e.Labels[g + 1]));
        // Without computed gauges the bar keeps its former value. Percentages are rounded to the
        // nearest whole number, so 49.6 shows as 50. QProgressBar ignores a value outside its
        // range of 0 to 100.
        if (e.GaugesSet)
            GaugeTime[static_cast<std::size_t>(g)]->setValue(static_cast<int>(std::lround(e.Percent[g + 1])));
    }
    LabelSeconds->setText(QString::fromStdString(TimeUpdateSeconds(e.T)));
    LabelReturnTime->setText(QString::fromStdString(TimeUpdateSeconds(e.R)));
}

// Gives the editor the rows that one FormSETTIM run may apply to. It must run before
// GetTimSetTimLoadElement, which is called with the current row alone.
void FormGETTIM::CollectSelection() {
    CountTimesEditor& ed = CountTimes;
    ed.CheckUpdateSelectedElements = CheckUpdateSelectedElements->isChecked();
    // One entry per grid row, the heading included, so the index is the grid row itself. Entry 0
    // stays false because table row 0 is marked as 1. An empty grid gives an empty list, and the
    // bounds test below then skips every row.
    ed.GridSelected.assign(ed.Grid.size(), false);
    for (const QModelIndex& index : GridElementList->selectionModel()->selectedRows()) {
        const std::size_t row = static_cast<std::size_t>(index.row()) + 1;
        if (row < ed.GridSelected.size()) ed.GridSelected[row] = true;
    }
}

void FormGETTIM::Command2_Click() {
    // The two texts are handed over unconverted. If GetTimSave fails, the dialog stays open with
    // them still in the boxes.
    CountTimes.TextFaradayCountTime = TextFaradayCountTime->text().toStdString();
    CountTimes.TextNominalBeam = TextNominalBeam->text().toStdString();
    if (!EntryPoint("GetTimSave", [] { GetTimSave(); })) return;
    accept();
}

// Calls no save; texts and times left in CountTimes are replaced by GetTimLoad at the next
// opening.
void FormGETTIM::Command1_Click() { reject(); }

void FormGETTIM::GridElementList_Click() { Timer1->start(); }

void FormGETTIM::Timer1_Timer() {
    Timer1->stop();
    CollectSelection();
    // Kept before the dialog opens, since the Refresh at the end writes the editor's texts back
    // into these boxes and would undo an entry not yet saved.
    CountTimes.TextFaradayCountTime = TextFaradayCountTime->text().toStdString();
    CountTimes.TextNominalBeam = TextNominalBeam->text().toStdString();
    bool show = false;
    // Table row 0 is grid row 1. With no current row the result is 0, the heading row.
    const int row = GridElementList->currentRow() + 1;
    // Leaves without a Refresh when the call failed or the row is not to be edited, so the
    // controls stay as they are.
    if (!EntryPoint("GetTimSetTimLoadElement", [&] { show = GetTimSetTimLoadElement(row); }) || !show) return;
    FormSETTIM dialog(this);
    dialog.Refresh();
    dialog.exec();
    // Also brings the estimate up to date, as Refresh ends with ShowEstimate.
    Refresh();
}

void ShowFormGETTIM(QWidget* parent) {
    // A failed load ends here, before any window is built, so no dialog appears over a partly
    // filled editor.
    if (!EntryPoint("GetTimLoad", [] { GetTimLoad(); })) return;
    FormGETTIM form(parent);
    form.Refresh();
    form.exec();
}

}  // namespace tarvelin

// Registration happens as a side effect of initialising this constant. extern "C" gives it
// external linkage, which a const at this level would not have by itself, and an unmangled name
// that the linker can be told to keep.
extern "C" const bool tarvelin_count_times_window_installed =
    (tarvelin::RegisterWindow("FormGETTIM", [] { tarvelin::ShowFormGETTIM(); }), true);
