/*
 * Lets the user pick samples of the run, calculate them and read the results in two grids.
 * Commands that calculate copy the controls into controls_, then run through Calculation, which
 * locks the commands, lets events through and hands the shared records_ to the analysis code. That
 * code reports back through the callbacks in controls_, through results_ and through the window's
 * own display methods. list_ is a copy of the list widget, rebuilt by AnalyzeList before it is
 * used. Since events run during a calculation, closing the window then only hides it, and
 * Calculation deletes it once the work has unwound.
 */
#include "analysis/windows/FormANALYZE.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>

#include "analysis/combined_samples.h"
#include "analysis/element_editor.h"
#include "analysis/kratio_export.h"
#include "analysis/run_header.h"
#include "analysis/sample_options.h"
#include "analysis/standard_intensities.h"
#include "analysis/windows/FormOPTIONS.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/excel_link.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/run_walk.h"
#include "base/window_registry.h"
#include "base/windows/window_helpers.h"
#include "database/run_lists_kept.h"
#include "database/samples.h"

namespace tarvelin {

namespace {

constexpr std::string_view kAnalyzeTitle = "FormANALYZE";

// Places are given in twips, 15 to the pixel.
// The layout is kept in twips; 12 twips to the pixel instead of the usual 15
// leaves room for this platform's wider sans-serif captions.
constexpr int kTwipsPerPixel = 12;

// Each of the four numbers is divided and cut to whole pixels by itself, so neighbouring edges can
// differ by a pixel. A button 855 wide becomes 71 pixels (71.25 cut), and one at 7800 ends at
// pixel 721 while its neighbour at 8640 starts at 720.
QRect Twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

// Returning the widget's own type lets a control be made, named, placed and stored in one
// statement. The object name is more than a label: SetLabelCaption finds labels by it, and
// CommandsEnabled passes over widgets without one.
template <class W>
W* Place(W* widget, const char* name, QRect place) {
    widget->setObjectName(name);
    widget->setGeometry(place);
    return widget;
}

// The parent owns the button, so the window never deletes its buttons itself.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, QRect place) {
    return Place(new QPushButton(caption, parent), name, place);
}

QLabel* ValueLabel(QWidget* parent, const char* name, QRect place) {
    auto* label = Place(new QLabel(parent), name, place);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A grid whose row 0 is the horizontal header and whose column 0 is an
// ordinary column that cannot be selected; whole rows are selected.
QTableWidget* Grid(QWidget* parent, const char* name, int rows, QRect place) {
    // The row count passed in includes the heading row, which the table keeps apart as its header,
    // so the body gets one row fewer.
    auto* grid = Place(new QTableWidget(rows - 1, kGridColumns, parent), name, place);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int c = 0; c < kGridColumns; ++c) grid->setHorizontalHeaderItem(c, new QTableWidgetItem);
    grid->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Every body cell gets its item here, because SetGridText writes into existing items and
    // creates none.
    for (int r = 0; r < rows - 1; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 0) item->setBackground(grid->palette().button());
            grid->setItem(r, c, item);
        }
    return grid;
}

// Grid rows are counted with the heading as row 0, so row 1 is the table's row 0. A row or column
// outside the grid yields no item, and its text is dropped without a message.
void SetGridText(QTableWidget* grid, int row, int column, const std::string& text) {
    QTableWidgetItem* item = row == 0 ? grid->horizontalHeaderItem(column) : grid->item(row - 1, column);
    if (item) item->setText(QString::fromStdString(text));
}

// The "Copy" button sits over the grid's corner cell: the cell's heading
// ("Stat", "Line") stands right of it, in a column wide enough for both.
void KeepHeadingBesideButton(QTableWidget* grid, const QPushButton* copy) {
    // The column is only ever widened, never narrowed, so a width set earlier survives if it is
    // large enough. The need is the button (615 twips, 51 pixels), the heading's text and a header
    // margin on both sides. Call it again whenever the corner text or the column width changes.
    const QHeaderView* header = grid->horizontalHeader();
    const QTableWidgetItem* corner = grid->horizontalHeaderItem(0);
    if (!corner) return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int need = copy->width() + header->fontMetrics().horizontalAdvance(corner->text()) + 2 * margin;
    if (grid->columnWidth(0) < need) grid->setColumnWidth(0, need);
}

// Writes just the cells it is given and leaves the others as they were, so a caller showing a new
// table blanks the grid first. Rows may differ in length.
void FillGrid(QTableWidget* grid, const std::vector<std::vector<std::string>>& cells) {
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c)
            SetGridText(grid, static_cast<int>(r), static_cast<int>(c), cells[r][c]);
}


}  // namespace

FormANALYZE::FormANALYZE(QWidget* parent) : QWidget(parent, Qt::Window), records_(std::make_shared<AnalyzeRecords>()) {
    setObjectName("FormANALYZE");
    setWindowTitle("Analyze!");
    // The font is set before the controls are made, as they take it from the window and the height
    // of the description box is measured from it further down. The constructor of QFont takes
    // whole points, hence the separate call for 8.25.
    QFont font("Sans Serif", 8);
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    // Qt holds back the resize event of a window that is not shown yet, so resizeEvent does not
    // run here, before the grids it moves exist. The opening size is settled at the end of the
    // constructor.
    resize(9615 / kTwipsPerPixel, 9420 / kTwipsPerPixel);

    auto* frame1 = Place(new QGroupBox("Sample List (multi-select) (double-click to see intensity data)", this),
                         "Frame1", Twips(120, 120, 5775, 2535));
    // The four options share one parent, which makes them exclude each other without a button
    // group.
    OptionStandard = Place(new QRadioButton("Standards", frame1), "OptionStandard", Twips(120, 360, 1335, 255));
    OptionUnknown = Place(new QRadioButton("Unknowns", frame1), "OptionUnknown", Twips(120, 600, 1335, 255));
    OptionWavescan = Place(new QRadioButton("Wavescans", frame1), "OptionWavescan", Twips(120, 840, 1335, 255));
    OptionAllSamples = Place(new QRadioButton("All Samples", frame1), "OptionAllSamples", Twips(120, 1080, 1335, 255));
    CommandSelectAll = Button(frame1, "CommandSelectAll", "Select All", Twips(120, 1440, 1335, 255));
    CommandAddToSetup = Button(frame1, "CommandAddToSetup", "Add To Setup", Twips(120, 1920, 1335, 255));
    CommandSaveSetups = Button(frame1, "CommandSaveSetups", "Save Setups", Twips(120, 2160, 1335, 255));
    ListAnalyze = Place(new QListWidget(frame1), "ListAnalyze", Twips(1560, 360, 4095, 2010));
    ListAnalyze->setSelectionMode(QAbstractItemView::ExtendedSelection);

    CommandAnalyze = Button(this, "CommandAnalyze", "Analyze", Twips(6000, 120, 1815, 375));
    CommandAnalyze->setDefault(true);
    CommandData = Button(this, "CommandData", "Data", Twips(7800, 120, 855, 375));
    CommandKRaws = Button(this, "CommandKRaws", "KRaws", Twips(8640, 120, 855, 375));
    CommandAnalyzeSelectedLines =
        Button(this, "CommandAnalyzeSelectedLines", "Analyze Selected Line(s)", Twips(6000, 480, 2655, 375));
    CommandExcel = Button(this, "CommandExcel", ">>Excel", Twips(8640, 480, 855, 375));
    CommandAnalyzeSelectedCombined = Button(this, "CommandAnalyzeSelectedCombined",
                                            "Analyze Selected Samples (Combined)", Twips(6000, 840, 3495, 375));
    CheckPauseBetweenSamples = Place(new QCheckBox("Pause Between Samples", this), "CheckPauseBetweenSamples",
                                     Twips(6120, 1320, 3255, 255));
    CommandDeleteSelectedSamples =
        Button(this, "CommandDeleteSelectedSamples", "Delete Selected Sample(s)", Twips(6000, 1800, 3495, 375));
    CommandUndeleteSelectedSamples =
        Button(this, "CommandUndeleteSelectedSamples", "Undelete Selected Sample(s)", Twips(6000, 2160, 3495, 375));
    CommandSpecifiedConcentrations =
        Button(this, "CommandSpecifiedConcentrations", "Specified Concentrations", Twips(120, 2760, 2295, 375));
    CommandStandardAssignments =
        Button(this, "CommandStandardAssignments", "Standard Assignments", Twips(2520, 2760, 2055, 375));
    CommandNameDescription = Button(this, "CommandNameDescription", "Name/Description", Twips(4680, 2760, 1695, 375));
    CommandConditions = Button(this, "CommandConditions", "Conditions", Twips(6480, 2760, 1215, 375));
    CommandCationsElements = Button(this, "CommandCationsElements", "Elements/Cations", Twips(7800, 2760, 1695, 375));

    LabelDescription = Place(new QLabel(this), "LabelDescription", Twips(120, 3240, 4095, 615));
    LabelDescription->setFrameStyle(QFrame::Box | QFrame::Plain);
    LabelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelDescription->setWordWrap(true);
    LabelDataType = Place(new QLabel(this), "LabelDataType", Twips(120, 3870, 4095, 210));
    LabelTotalOxygen = ValueLabel(this, "LabelTotalOxygen", Twips(4320, 3240, 855, 255));
    LabelCalculated = ValueLabel(this, "LabelCalculated", Twips(4320, 3480, 855, 255));
    LabelExcess = ValueLabel(this, "LabelExcess", Twips(4320, 3720, 855, 255));
    LabelTotal = ValueLabel(this, "LabelTotal", Twips(6960, 3240, 855, 255));
    LabelZbar = ValueLabel(this, "LabelZbar", Twips(6960, 3480, 855, 255));
    LabelAtomic = ValueLabel(this, "LabelAtomic", Twips(6960, 3720, 855, 255));
    // The captions of the total labels, right of them.
    const char* captions[] = {"Total Oxygen", "Calculated Oxygen", "Excess Oxygen",
                              "Total Weight %", "Z - Bar", "Atomic Weight"};
    // The first three captions stand at 5220, the other three at 7860, both in steps of 240. For k
    // = 4, "Z - Bar" lands at 7860, 3240 + 240 * 1 = 3480, level with LabelZbar.
    for (int k = 0; k < 6; ++k)
        (new QLabel(captions[k], this))->setGeometry(Twips(k < 3 ? 5220 : 7860, 3240 + 240 * (k % 3), 1700, 255));

    GridStat = Grid(this, "GridStat", kGridStatRows, Twips(0, 4080, 9615, 2175));
    GridStat->setSelectionMode(QAbstractItemView::NoSelection);
    // Made after the grid it shares a corner with, because a later sibling is stacked on top; made
    // earlier, it would be hidden under the grid. The same holds for Command8 and GridData.
    Command7 = Button(this, "Command7", "Copy", Twips(0, 4080, 615, 255));
    CommandDeleteSelectedLines =
        Button(this, "CommandDeleteSelectedLines", "Delete Selected Line(s)", Twips(120, 6360, 2415, 375));
    CommandUndeleteSelectedLines =
        Button(this, "CommandUndeleteSelectedLines", "Undelete Selected Line(s)", Twips(2640, 6360, 2415, 375));
    CommandListReport = Button(this, "CommandListReport", "List Report", Twips(5160, 6360, 2175, 375));
    CommandOptions = Button(this, "CommandOptions", "Calculation Options", Twips(7440, 6360, 2055, 375));
    GridData = Grid(this, "GridData", kGridDataRows, Twips(0, 6840, 9615, 1935));
    Command8 = Button(this, "Command8", "Copy", Twips(0, 6840, 615, 255));

    // The description box holds the sample's name, its conditions, which
    // wrap to a second line, and its description: it grows to five lines of
    // this font, and what lies below it moves down as much.
    const int descriptionHeight =
        5 * LabelDescription->fontMetrics().lineSpacing() + 2 * LabelDescription->frameWidth();
    // The box starts at 615 / 12 = 51 pixels. With a line spacing of 13 and a frame width of 1,
    // say, it needs 5 * 13 + 2 = 67, so it and what lies below move by 16. A Copy button must move
    // along with its grid, and the shift must come before the least height is worked out from the
    // place of GridData.
    if (const int grow = descriptionHeight - LabelDescription->height(); grow > 0) {
        LabelDescription->resize(LabelDescription->width(), descriptionHeight);
        for (QWidget* below : std::initializer_list<QWidget*>{
                 LabelDataType, GridStat, Command7, CommandDeleteSelectedLines, CommandUndeleteSelectedLines,
                 CommandListReport, CommandOptions, GridData, Command8})
            below->move(below->x(), below->y() + grow);
    }

    // The clicked signal answers the user alone; setChecked does not raise it. Code that switches
    // an option itself, as AnalyzeLoad does, has to call UpdateList afterwards.
    for (QRadioButton* option : {OptionStandard, OptionUnknown, OptionWavescan, OptionAllSamples})
        connect(option, &QRadioButton::clicked, this, [this] { Option_Click(); });
    connect(CommandSelectAll, &QPushButton::clicked, this, [this] {
        ListAnalyze->selectAll();
        // selectAll raises no selection signal when nothing changes, so the enables are refreshed
        // explicitly.
        EntryPoint("AnalyzeSetEnables", [this] { AnalyzeSetEnables(); });
    });
    connect(CommandAddToSetup, &QPushButton::clicked, this, [this] {
        EntryPoint("CommandAddToSetup_Click", [this] { AnalyzeAddToSetups(AnalyzeList().SelectedRows()); });
    });
    connect(CommandSaveSetups, &QPushButton::clicked, this, [this] {
        EntryPoint("SetupLoadAssignedStandardSetups", [this] {
            // Filled in by SampleCheckSampleList, so the check has to come before
            // AnalyzeSaveSetups uses the value.
            std::int16_t first = 0;
            SampleCheckSampleList(AnalyzeList(), first);
            AnalyzeSaveSetups(first);
        });
    });
    // Selection and current row can change independently, for instance when the current item moves
    // with Ctrl held. The enables depend on the current item, so both signals refresh them.
    connect(ListAnalyze, &QListWidget::itemSelectionChanged, this,
            [this] { EntryPoint("AnalyzeSetEnables", [this] { AnalyzeSetEnables(); }); });
    connect(ListAnalyze, &QListWidget::currentRowChanged, this,
            [this] { EntryPoint("AnalyzeSetEnables", [this] { AnalyzeSetEnables(); }); });
    connect(ListAnalyze, &QListWidget::itemDoubleClicked, this, [this] { CommandData_Click(); });
    // Mode 0 is the plain analysis; mode 1, on the next button, is the one for selected lines.
    connect(CommandAnalyze, &QPushButton::clicked, this, [this] { CommandAnalyze_Click(0); });
    connect(CommandAnalyzeSelectedLines, &QPushButton::clicked, this, [this] { CommandAnalyze_Click(1); });
    connect(CommandAnalyzeSelectedCombined, &QPushButton::clicked, this,
            [this] { CommandAnalyzeSelectedCombined_Click(); });
    connect(CommandData, &QPushButton::clicked, this, [this] { CommandData_Click(); });
    connect(CommandKRaws, &QPushButton::clicked, this,
            [this] { EntryPoint("AnalyzeGetKRaws", [this] { AnalyzeGetKRaws(*this, *records_); }); });
    connect(CommandExcel, &QPushButton::clicked, this, [this] { CommandExcel_Click(); });
    // The first argument tells the two directions apart, here and in SampleDeleteLines: 1 deletes,
    // 2 undeletes.
    connect(CommandDeleteSelectedSamples, &QPushButton::clicked, this,
            [this] { EntryPoint("SampleDeleteSample", [this] { SampleDeleteSample(1, *this, *records_); }); });
    connect(CommandUndeleteSelectedSamples, &QPushButton::clicked, this,
            [this] { EntryPoint("SampleDeleteSample", [this] { SampleDeleteSample(2, *this, *records_); }); });
    connect(CommandDeleteSelectedLines, &QPushButton::clicked, this,
            [this] { EntryPoint("SampleDeleteLines", [this] { SampleDeleteLines(1, *this, *records_); }); });
    connect(CommandUndeleteSelectedLines, &QPushButton::clicked, this,
            [this] { EntryPoint("SampleDeleteLines", [this] { SampleDeleteLines(2, *this, *records_); }); });
    connect(CommandSpecifiedConcentrations, &QPushButton::clicked, this,
            [this] { Editor("GetSpecAll", "specified concentrations editor", -1); });
    // This button and Elements/Cations open the same registered editor, "GetElmAll"; the mode, 2
    // here and 1 there, tells it which was pressed. The editors given -1 leave the stored mode
    // alone.
    connect(CommandStandardAssignments, &QPushButton::clicked, this,
            [this] { Editor("GetElmAll", "standard assignments editor", 2); });
    connect(CommandNameDescription, &QPushButton::clicked, this,
            [this] { Editor("GetNameAll", "name and description editor", -1); });
    connect(CommandConditions, &QPushButton::clicked, this,
            [this] { Editor("GetCondAll", "analytical conditions editor", -1); });
    connect(CommandCationsElements, &QPushButton::clicked, this,
            [this] { Editor("GetElmAll", "elements and cations editor", 1); });
    connect(CommandListReport, &QPushButton::clicked, this, [this] { CommandListReport_Click(); });
    connect(CommandOptions, &QPushButton::clicked, this, [this] { CommandOptions_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { EntryPoint("MiscCopyGrid", [this] { MiscCopyGrid(1, GridStat); }); });
    connect(Command8, &QPushButton::clicked, this, [this] { EntryPoint("MiscCopyGrid", [this] { MiscCopyGrid(1, GridData); }); });

    // The calculation code sees controls_ instead of the widgets, and calls this after altering it
    // so that the list and the pause box follow.
    controls_.Changed = [this] { ShowControls(); };
    controls_.Show = [this] {
        // The pause between samples shows the sample it waits after.
        results_.Flush();
        showNormal();
        raise();
    };
    // The window's own enables come back when the calculation has ended.
    controls_.SetEnables = [] {};
    controls_.ShowResults = [this](const AnalysisContext& context, const SampleRecord& sample) {
        results_.Show(context, sample);
    };
    // The pause box stays usable during a calculation, so its state is copied at once and a change
    // made midway reaches the running analysis.
    connect(CheckPauseBetweenSamples, &QCheckBox::toggled, this,
            [this](bool checked) { controls_.CheckPauseBetweenSamples = checked; });

    // A line stored outside an analysis shows its sample selected, while
    // the window is shown.
    listRefresh_ = SubscribeSampleListRefresh([this] {
        if (isVisible() && !Flags.AnalyzeInProgress) UpdateList(0);
    });

    // The grids take the height left below the controls: the window opens
    // as high as the screen allows, and never so low that the data grid's
    // first lines go.
    const int least = GridData->y() + GridData->horizontalHeader()->sizeHint().height() +
                      4 * GridData->verticalHeader()->defaultSectionSize();
    setMinimumSize(9615 / kTwipsPerPixel, least);
    QSize opening(9615 / kTwipsPerPixel, 9420 / kTwipsPerPixel);
    // On a screen with 1366 x 768 available, the wanted 801 x 785 is cut to 801 x 728, as 16 and
    // 40 pixels are held back for the window frame. The minimum size is applied last and wins over
    // the screen's limit.
    if (const QScreen* shownOn = screen()) opening = opening.boundedTo(shownOn->availableGeometry().size() - QSize(16, 40));
    resize(opening.expandedTo(minimumSize()));

    // As the window loads.
    MiscCenterForm(this);
    MiscLoadIcon(this);
    InitStandards(records_->Context.Analysis);
}

// Without this, the next list refresh would call into a destroyed window.
FormANALYZE::~FormANALYZE() { UnsubscribeSampleListRefresh(listRefresh_); }

// Lists all samples first, then narrows the list to the type of the last sample in the run. Type
// 1, 2 or 3 picks standards, unknowns or wavescans; another type, or an empty run, leaves All
// Samples chosen.
void FormANALYZE::AnalyzeLoad() {
    EntryPoint("AnalyzeLoad", [this] {
        OptionAllSamples->setChecked(true);
        UpdateList(0);
        const int last = SampleIndex.NumberOfSamples;
        if (last > 0) {
            // Samples are counted from 1, so the number of samples is also the index of the last
            // one.
            const int type = SampleIndex.SampleTypes[last];
            QRadioButton* option = type == 1 ? OptionStandard : type == 2 ? OptionUnknown : type == 3 ? OptionWavescan
                                                                                                       : nullptr;
            if (option) {
                option->setChecked(true);
                UpdateList(0);
            }
        }
        // 1100 / 12 gives 91 pixels. Both grids have the same number of columns, so one loop
        // serves them. The corner columns are widened after it, since the loop would undo that.
        const int width = 1100 / kTwipsPerPixel;
        for (int c = 0; c < GridData->columnCount(); ++c) {
            GridData->setColumnWidth(c, width);
            GridStat->setColumnWidth(c, width);
        }
        KeepHeadingBesideButton(GridData, Command8);
        KeepHeadingBesideButton(GridStat, Command7);
        AnalyzeSetEnables();
    });
}

// All Samples has no member of its own: it is the case where the three are false.
SampleTypeOptions FormANALYZE::TypeOptions() const {
    return {OptionStandard->isChecked(), OptionUnknown->isChecked(), OptionWavescan->isChecked()};
}

void FormANALYZE::Option_Click() {
    EntryPoint("AnalyzeUpdateList", [this] { UpdateList(0); });
}

// Rebuilds the list for the chosen type and shows it. With keep = 0 it is listed afresh; with keep
// = 1 the selection and current sample are carried over.
void FormANALYZE::UpdateList(int keep) {
    // Called for its effect on list_, which AnalyzeUpdateList then works from; without it a kept
    // selection would be an old one.
    AnalyzeList();  // the selection as it is now
    AnalyzeUpdateList(keep, TypeOptions(), list_);
    // Remembers which reading of the run's lists this one came from, so that FillControls can tell
    // when it is out of date.
    listedFrom_ = list_.FilledFrom;
    {
        // Clearing and refilling would otherwise raise selection and current-row signals and run
        // AnalyzeSetEnables on a half-filled list. It is called once after the block instead.
        const QSignalBlocker block(ListAnalyze);
        ListAnalyze->clear();
        for (std::size_t k = 0; k < list_.ListCount(); ++k) {
            auto* item = new QListWidgetItem(QString::fromStdString(list_.Items[k]), ListAnalyze);
            // The item carries its sample's row in the run, because its position in a list
            // narrowed by type says nothing about that row.
            item->setData(Qt::UserRole, static_cast<int>(list_.ItemData[k]));
        }
        // NoUpdate moves the current row without selecting it, so the selection comes from
        // list_.Selected alone.
        if (list_.ListIndex >= 0) ListAnalyze->setCurrentRow(list_.ListIndex, QItemSelectionModel::NoUpdate);
        MiscSelectListRows(ListAnalyze, list_.Selected);
    }
    // As the click that a refill raises on the new current item.
    AnalyzeSetEnables();
}

// Returns a reference to list_, which the next call or UpdateList overwrites; copy it to keep it,
// as FillControls does. With no current item ListIndex is -1.
const SampleListBox& FormANALYZE::AnalyzeList() {
    list_.Clear();
    for (int i = 0; i < ListAnalyze->count(); ++i) {
        const QListWidgetItem* item = ListAnalyze->item(i);
        list_.AddItem(item->text().toStdString(), static_cast<std::int16_t>(item->data(Qt::UserRole).toInt()));
        list_.Selected.back() = item->isSelected();
    }
    list_.ListIndex = ListAnalyze->currentRow();
    return list_;
}

// Works in layers, and the order matters: a current item switches the sample commands on, then a
// wavescan switches some of them off again. It also has to undo CommandsEnabled(false), so a new
// named button needs a place here or it stays disabled after the first calculation.
void FormANALYZE::AnalyzeSetEnables() {
    RunTimeGuard("AnalyzeSetEnables", [this] {
        const bool samples = SampleIndex.NumberOfSamples > 0;
        for (QWidget* w : std::initializer_list<QWidget*>{OptionStandard, OptionUnknown, OptionWavescan,
                                                           OptionAllSamples, ListAnalyze})
            w->setEnabled(samples);
        const QListWidgetItem* current = ListAnalyze->currentItem();
        const bool item = current != nullptr;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 CommandAnalyze, CommandAnalyzeSelectedLines, CommandAnalyzeSelectedCombined, CommandData,
                 CommandOptions, CommandSpecifiedConcentrations, CommandStandardAssignments, CommandNameDescription,
                 CommandConditions, CommandCationsElements, CommandDeleteSelectedSamples,
                 CommandUndeleteSelectedSamples, CommandDeleteSelectedLines, CommandUndeleteSelectedLines,
                 CommandListReport})
            w->setEnabled(item);
        // These two depend on what the last analysis left behind, so any change of selection turns
        // them off. Calculation turns them on afterwards where they apply.
        CommandKRaws->setEnabled(false);
        CommandExcel->setEnabled(false);
        CheckPauseBetweenSamples->setEnabled(true);
        if (!item) CheckPauseBetweenSamples->setChecked(false);
        // Row 0 stands for no sample. The range test keeps an item listed from an older state of
        // the run from indexing past the present samples.
        const int row = item ? current->data(Qt::UserRole).toInt() : 0;
        if (row > 0 && row <= SampleIndex.NumberOfSamples && SampleIndex.SampleTypes[row] == 3)
            for (QWidget* w : std::initializer_list<QWidget*>{
                     CommandAnalyze, CommandAnalyzeSelectedLines, CommandAnalyzeSelectedCombined, CommandOptions,
                     CommandSpecifiedConcentrations, CommandStandardAssignments, CommandListReport})
                w->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{CommandSelectAll, CommandAddToSetup, CommandSaveSetups,
                                                           Command7, Command8})
            w->setEnabled(true);
    });
}

// Takes the snapshot of the window that an analysis or a report works from, so it has to run
// before either starts.
void FormANALYZE::FillControls() {
    // A list shown before another program changed the run's samples is
    // listed again, its selection and current sample kept.
    DataRunListsCurrent();
    if (listedFrom_ != RunListsReadFrom) UpdateList(1);
    controls_.ListAnalyze = AnalyzeList();
    controls_.Options = TypeOptions();
    controls_.CheckPauseBetweenSamples = CheckPauseBetweenSamples->isChecked();
    // The rows of the data grid stand for the lines of the sample it shows.
    controls_.GridDataSelectedLines.clear();
    const SampleRecord& shown = records_->Sample;
    for (int line = 1; line <= shown.DataRows; ++line)
        if (DataLineSelected(line)) controls_.GridDataSelectedLines.push_back(shown.Number[line]);
    // Cleared beforehand, so that a calculation that does not set them leaves both buttons off.
    controls_.CommandKRawsEnabled = controls_.CommandExcelEnabled = false;
}

void FormANALYZE::ShowControls() {
    const SampleListBox& list = controls_.ListAnalyze;
    // Selections are matched by position, so they are applied only while both lists have the same
    // length.
    if (static_cast<int>(list.ListCount()) == ListAnalyze->count()) {
        // Without the block the selection signal would run AnalyzeSetEnables, which would switch
        // the commands back on if a calculation is under way.
        const QSignalBlocker block(ListAnalyze);
        MiscSelectListRows(ListAnalyze, list.Selected);
    }
    CheckPauseBetweenSamples->setChecked(controls_.CheckPauseBetweenSamples);
}

void FormANALYZE::CommandsEnabled(bool enabled) {
    // The window's own controls: the grids' parts keep their state, and the
    // windows opened over it (the status window with its Cancel) are not
    // its controls.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->window() == this && w != CheckPauseBetweenSamples && !w->objectName().isEmpty() &&
            (qobject_cast<QAbstractButton*>(w) || qobject_cast<QListWidget*>(w)))
            w->setEnabled(enabled);
}

// Runs body as the one calculation of this window. Events are let through meanwhile, so the user
// can press Cancel or close the window; running_ and unloadPending_ carry that across. With
// analysis false the progress flag stays down and KRaws and >>Excel end up disabled.
template <class F>
void FormANALYZE::Calculation(std::string_view title, bool analysis, F&& body) {
    // An event handled during a calculation can ask for another one; it is dropped, as both would
    // work on the same records.
    if (running_ > 0) return;
    // The command keeps the records, whatever becomes of the window.
    const std::shared_ptr<AnalyzeRecords> records = records_;
    ++running_;
    CommandsEnabled(false);
    bool done = false;
    {
        // The calculation reads the run sample by sample and lets events run
        // between them: no file command may close or replace the run under it.
        const RunWalkScope walk;
        const StatusFormShown status(ProgressWindow::AnalysisStatus);
        PumpEvents();
        results_.Restart();
        if (analysis) Flags.AnalyzeInProgress = true;
        // The result of EntryPoint tells whether body ran to its end; KRaws and >>Excel are
        // offered only then.
        done = EntryPoint(title, [&] { body(*records); });
        if (analysis) Flags.AnalyzeInProgress = false;
        // However the calculation ended (its end, Stop, a refusal), the
        // window shows the last sample it analysed.
        results_.Flush();
    }
    // running_ is still raised here, so a close handled by this pump takes the deferred way
    // through Unload and is caught by the test below.
    PumpEvents();
    --running_;
    // The controls are left alone from here on. deleteLater waits for the event loop, because this
    // method and the button's signal are still on the stack.
    if (unloadPending_) {
        deleteLater();
        return;
    }
    EntryPoint("AnalyzeSetEnables", [this] { AnalyzeSetEnables(); });
    // What an analysis leaves enabled: KRaws under ZAF or phi-rho-z,
    // >>Excel while the spreadsheet link is open.
    if (analysis && done) {
        // Must follow AnalyzeSetEnables, which turns both buttons off.
        CommandKRaws->setEnabled(controls_.CommandKRawsEnabled);
        CommandExcel->setEnabled(controls_.CommandExcelEnabled);
    }
}

void FormANALYZE::CommandAnalyze_Click(int mode) {
    FillControls();
    Calculation("AnalyzeAll", true, [this, mode](AnalyzeRecords& records) {
        AnalyzeAll(mode, records.Context, records.Sample, records.StdSample, controls_);
    });
}

void FormANALYZE::CommandAnalyzeSelectedCombined_Click() {
    FillControls();
    Calculation("AnalyzeCombined", true, [this](AnalyzeRecords& records) {
        AnalyzeCombined(records.Context, records.Sample, records.StdSample, controls_);
    });
}

// Also reached by a double click in the list. No snapshot is taken: SampleGetData gets the window
// itself.
void FormANALYZE::CommandData_Click() {
    Calculation("SampleGetData", false, [this](AnalyzeRecords& records) { SampleGetData(*this, records); });
}

void FormANALYZE::CommandExcel_Click() {
    // Hands over the context and sample as records_ holds them, without calculating anew.
    EntryPoint("AnalyzeGetExcel", [this] {
        AnalyzeGetExcel(1, &AnalyzeList(), records_->Context, records_->Sample);
    });
}

void FormANALYZE::CommandListReport_Click() {
    EntryPoint("CommandListReport", [this] {
        // Holds for the whole report, so the run cannot be closed or replaced while its samples
        // are read.
        const RunWalkScope walk;
        std::int16_t first = 0;
        SampleCheckSampleList(AnalyzeList(), first);
        TypeInfo();
        TypeZAFSelections();
        FillControls();
        SampleTypeIntensities(controls_);
    });
}

void FormANALYZE::CommandOptions_Click() {
    // Lowered again after EntryPoint returns, not restored to its former value, so this must not
    // be nested in other work that relies on the flag.
    Flags.BusyFlag = true;
    EntryPoint("OptionsAll", [this] {
        OptionsAll(AnalyzeList(), [this](OptionsRecords& records, const std::vector<std::string>& labels) {
            FormOPTIONS form(records, labels, this);
            // Both conditions must hold for the options to count as confirmed: the window was
            // accepted and nothing raised CancelFlag.
            return form.exec() == QDialog::Accepted && !Flags.CancelFlag;
        });
    });
    Flags.BusyFlag = false;
}

void FormANALYZE::Editor(std::string_view name, std::string_view caption, int getElmMode) {
    Flags.BusyFlag = true;
    // Set before the window opens, so that the editor finds its mode in place.
    if (getElmMode > 0) ElementEditor.GetElmMode = getElmMode;
    EntryPoint(name, [&] { ShowRegisteredWindow(name, caption, kAnalyzeTitle); });
    Flags.BusyFlag = false;
}

void FormANALYZE::Clear(const AnalysisRecord& analysis) {
    {
        // Emptying the list would raise signals that change the enables; they are left as they are
        // here.
        const QSignalBlocker block(ListAnalyze);
        ListAnalyze->clear();
    }
    MiscBlankGrid(GridData);
    MiscBlankGrid(GridStat);
    LabelDescription->clear();
    LabelDataType->clear();
    EntryPoint("ZAFCalZbarLoadText", [&] { ZAFCalZbarLoadText(*this, analysis); });
}

// With no calculation running the window goes at once. Otherwise it asks the calculation to stop,
// hides, and leaves the deletion to the end of Calculation, whose code still uses this object.
void FormANALYZE::Unload() {
    if (running_ == 0) {
        deleteLater();
        return;
    }
    StatusFlags.AnalysisCancelFlag = true;
    unloadPending_ = true;
    hide();
}

bool FormANALYZE::DataLineSelected(int line) {
    return line >= 1 && line < kGridDataRows && GridData->selectionModel()->isRowSelected(line - 1, QModelIndex());
}

void FormANALYZE::ShowDescription(std::string_view text) {
    // A string_view need not end in a null character, so the length is passed along.
    LabelDescription->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// Rewrites column 0 alone, heading included, and leaves the intensities beside it untouched. The
// heading may have changed, so the column's width is checked again.
void FormANALYZE::ShowLineStatus(const SampleRecord& sample) {
    GridCells column;
    SampleLoadLineStatus(column, sample);
    for (std::size_t line = 0; line < column.size() && line < kGridDataRows; ++line)
        SetGridText(GridData, static_cast<int>(line), 0, column[line][0]);
    KeepHeadingBesideButton(GridData, Command8);
}

bool FormANALYZE::IsShown() { return isVisible(); }

void FormANALYZE::RefreshList() { UpdateList(1); }

// Reads the box again just before waiting, so the choice as it stands now decides.
void FormANALYZE::PauseBetweenSamples() {
    controls_.CheckPauseBetweenSamples = CheckPauseBetweenSamples->isChecked();
    AnalyzeNextSample(1, controls_);
}

void FormANALYZE::ShowSampleGrid(const SampleGridTable& table) {
    // Blanked first, since FillGrid leaves cells it gets no text for: after a sample of ten lines,
    // one of four would still show lines five to ten.
    MiscBlankGrid(GridData);
    MiscBlankGrid(GridStat);
    ShowDescription(table.Description);
    LabelDataType->setText(QString::fromStdString(table.DataType));
    FillGrid(GridData, table.Data);
    FillGrid(GridStat, table.Stat);
    KeepHeadingBesideButton(GridData, Command8);
    KeepHeadingBesideButton(GridStat, Command7);
    GridData->scrollToTop();
    GridStat->scrollToTop();
}

// The label is found by the object name given in the constructor, so renaming one there breaks its
// updates. An unknown name is ignored silently.
void FormANALYZE::SetLabelCaption(std::string_view label, std::string_view caption) {
    if (auto* target = findChild<QLabel*>(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()))))
        target->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

// Counts rows as SetGridText does, with the heading as row 0. A cell outside the grid reads as
// empty text.
QString FormANALYZE::GridText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = row == 0 ? grid->horizontalHeaderItem(column) : grid->item(row - 1, column);
    return item ? item->text() : QString();
}

void FormANALYZE::closeEvent(QCloseEvent* event) {
    // An analysis of one sample or of several, also one waiting between
    // samples: it stops first, and the window goes when it has unwound.
    const bool running = Flags.AnalyzeInProgress || Flags.AnalyzeSingleInProgress;
    // Stays false if the guarded call ends early, and the window then remains open.
    bool stop = false;
    EntryPoint("Analyze",
               [&] { stop = AnalyzeStopToClose("Analyze", "Are you sure you want to cancel the analysis?"); });
    if (!stop) {
        event->ignore();
        return;
    }
    // Gives pending events a turn before the window unloads. If the calculation is still on the
    // stack, Unload defers the deletion.
    if (running) PumpEvents();
    event->accept();
    Unload();
}

// Both grids take the full width, and GridData also the height left below its top edge. In a
// window 785 high with that edge at 586, it gets 199 pixels. GridStat keeps its height, so the
// controls between the grids never have to move.
void FormANALYZE::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = this->width();
    const int height = this->height();
    GridStat->move(0, GridStat->y());
    if (width > 0) {
        GridData->setGeometry(0, GridData->y(), width, GridData->height());
        GridStat->setGeometry(0, GridStat->y(), width, GridStat->height());
    }
    if (height - GridData->y() > 0) GridData->resize(GridData->width(), height - GridData->y());
}

}  // namespace tarvelin
