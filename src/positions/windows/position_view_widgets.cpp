/*
 * Builds the controls of a position list and lets the list procedures work on them through the
 * PositionView interface, without touching Qt themselves. Create() has to run before a
 * WidgetPositionView is used, and the controls must outlive the view, which keeps only a reference
 * to them. Grid rows are counted from 1 at this interface, with 0 for no row, while list indexes
 * start at 0 as in Qt. Texts cross the boundary as std::string and are converted on the way in and
 * out.
 */
#include "positions/windows/position_view_widgets.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "base/windows/qt_text.h"

namespace tarvelin {

void PositionControls::Create(QWidget* parent, bool multiSelect) {
    ListDigitize = new QListWidget(parent);
    ListDigitize->setObjectName("ListDigitize");
    ListDigitize->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);
    // The style hint lets Qt fall back on another typewriter font where none has this name, so the
    // characters keep equal widths.
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    ListDigitize->setFont(fixed);

    // The seven columns are also the bound of the loops in GridAppend, GridAppendAll and GridRow;
    // a change here has to be made there too.
    GridDigitize = new QTableWidget(0, 7, parent);
    GridDigitize->setObjectName("GridDigitize");
    GridDigitize->setHorizontalHeaderLabels({"Row", "X", "Y", "Z", "W", "Grain #", "Focus"});
    GridDigitize->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDigitize->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDigitize->verticalHeader()->hide();
    GridDigitize->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A value is never broken over two lines nor cut: a grid narrower than
    // its columns need scrolls across (see KeepValuesWhole).
    GridDigitize->setWordWrap(false);

    auto option = [&](const char* name, const char* caption) {
        auto* o = new QRadioButton(caption, parent);
        o->setObjectName(name);
        return o;
    };
    OptionStandard = option("OptionStandard", "Standards");
    OptionUnknown = option("OptionUnknown", "Unknowns");
    OptionWavescan = option("OptionWavescan", "Wavescans");
    OptionAllSamples = option("OptionAllSamples", "All Samples");
    // The group makes the four options exclusive among themselves, apart from other radio buttons
    // that share the parent.
    auto* group = new QButtonGroup(parent);
    for (QRadioButton* o : {OptionStandard, OptionUnknown, OptionWavescan, OptionAllSamples}) group->addButton(o);

    // Both arrow buttons are children of this frame, so SetOrderEnabled can switch them together
    // by enabling or disabling it.
    SpinButtonOrder = new QWidget(parent);
    SpinButtonOrder->setObjectName("SpinButtonOrder");
    auto* spinLayout = new QVBoxLayout(SpinButtonOrder);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    auto* up = new QToolButton(SpinButtonOrder);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName("SpinButtonOrderUp");
    auto* down = new QToolButton(SpinButtonOrder);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName("SpinButtonOrderDown");
    spinLayout->addWidget(up);
    spinLayout->addWidget(down);
    SpinUp = up;
    SpinDown = down;

    auto label = [&](const char* name) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        l->setWordWrap(true);
        return l;
    };
    LabelConditions = label("LabelConditions");
    LabelSetups = label("LabelSetups");
    LabelFileSetups = label("LabelFileSetups");
    LabelMultipleSetups = label("LabelMultipleSetups");
    TextSampleRow = new QLineEdit(parent);
    TextSampleRow->setObjectName("TextSampleRow");
    TextSampleRow->hide();
    for (int a = 0; a < 4; ++a) {
        TextBeamCenterXYZW[a] = new QLineEdit(parent);
        // The names run from TextBeamCenterXYZW_0 to TextBeamCenterXYZW_3, matching the axis index
        // that BeamCenterText takes.
        TextBeamCenterXYZW[a]->setObjectName(QString("TextBeamCenterXYZW_%1").arg(a));
        TextBeamCenterXYZW[a]->hide();
    }
}

WidgetPositionView::WidgetPositionView(PositionControls& controls, std::function<void(int)> optionClick)
    : c_(controls), optionClick_(std::move(optionClick)) {}

void WidgetPositionView::ListClear() { c_.ListDigitize->clear(); }
void WidgetPositionView::ListAdd(const PositionListEntry& e) {
    // Giving the list as parent appends the item and hands it over to the list, so it is not
    // deleted here.
    auto* item = new QListWidgetItem(Q(e.Text), c_.ListDigitize);
    item->setData(Qt::UserRole, static_cast<int>(e.Data));
}
int WidgetPositionView::ListCount() const { return c_.ListDigitize->count(); }
PositionListEntry WidgetPositionView::ListItem(int index) const {
    const QListWidgetItem* item = c_.ListDigitize->item(index);
    // An index outside the list gives an empty entry instead of a null dereference.
    if (!item) return {};
    return {item->text().toStdString(), static_cast<std::int16_t>(item->data(Qt::UserRole).toInt())};
}
bool WidgetPositionView::ListSelected(int index) const {
    const QListWidgetItem* item = c_.ListDigitize->item(index);
    return item && item->isSelected();
}
void WidgetPositionView::ListSetSelected(int index, bool selected) {
    if (QListWidgetItem* item = c_.ListDigitize->item(index)) item->setSelected(selected);
}
// Gives -1 when the list has no current item.
int WidgetPositionView::ListIndex() const { return c_.ListDigitize->currentRow(); }
// Makes one item both current and selected. The old selection is cleared first because a
// multi-select list could otherwise keep other items selected; an index outside the list, such as
// -1, leaves nothing selected.
void WidgetPositionView::SetListIndex(int index) {
    c_.ListDigitize->clearSelection();
    c_.ListDigitize->setCurrentRow(index);
    if (QListWidgetItem* item = c_.ListDigitize->item(index)) {
        item->setSelected(true);
        c_.ListDigitize->scrollToItem(item);
    }
}
// All Samples has no test of its own: 0 stands for it and also for no option checked.
int WidgetPositionView::OptionType() const {
    if (c_.OptionStandard->isChecked()) return 1;
    if (c_.OptionUnknown->isChecked()) return 2;
    if (c_.OptionWavescan->isChecked()) return 3;
    return 0;
}
// Does what a user's click would do. setChecked does not emit clicked, so the window's handler is
// called by hand, even when the option was already checked. A type other than 1 to 3 checks All
// Samples.
void WidgetPositionView::ClickOption(int type) {
    QRadioButton* o = type == 1 ? c_.OptionStandard
                      : type == 2 ? c_.OptionUnknown
                      : type == 3 ? c_.OptionWavescan
                                  : c_.OptionAllSamples;
    o->setChecked(true);
    if (optionClick_) optionClick_(type);
}
void WidgetPositionView::SetOrderEnabled(bool enabled) { c_.SpinButtonOrder->setEnabled(enabled); }
namespace {

// The columns share the grid's width but none gets less than the widest
// value or caption of any column needs.
void KeepValuesWhole(QTableWidget* g) {
    // The widths the columns' contents ask for, as the view measures them.
    QHeaderView* header = g->horizontalHeader();
    header->resizeSections(QHeaderView::ResizeToContents);
    int widest = 0;
    for (int col = 0; col < g->columnCount(); ++col) widest = std::max(widest, header->sectionSize(col));
    // With a widest column of 80 pixels, a 700 pixel view still stretches its seven columns to 100
    // each, while a 400 pixel view keeps them at 80 and scrolls across their 560.
    header->setMinimumSectionSize(widest);
    header->resizeSections(QHeaderView::Stretch);
}

}  // namespace

// Dropping the rows keeps the column captions, which QTableWidget::clear() would remove as well.
void WidgetPositionView::GridClear() { c_.GridDigitize->setRowCount(0); }
void WidgetPositionView::GridAppend(const PositionGridRow& row) {
    QTableWidget* g = c_.GridDigitize;
    const int r = g->rowCount();
    // The row has to exist before its cells are set, since setItem does not reach outside the
    // table. The table owns the new items.
    g->setRowCount(r + 1);
    for (int col = 0; col < 7; ++col) g->setItem(r, col, new QTableWidgetItem(Q(row[static_cast<std::size_t>(col)])));
    KeepValuesWhole(g);
    // The newest points stay in view while they are digitized.
    if (r + 1 >= 12) g->scrollToItem(g->item(r, 0), QAbstractItemView::PositionAtBottom);
}
// Grows the table and measures the columns once for the whole batch, where repeated GridAppend
// calls would do both for each row.
void WidgetPositionView::GridAppendAll(const std::vector<PositionGridRow>& rows) {
    QTableWidget* g = c_.GridDigitize;
    const int first = g->rowCount();
    g->setRowCount(first + static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int col = 0; col < 7; ++col)
            g->setItem(first + static_cast<int>(i), col, new QTableWidgetItem(Q(rows[i][static_cast<std::size_t>(col)])));
    KeepValuesWhole(g);
    // Here last + 1 is the row count: 11 rows do not scroll, 12 do. An empty batch leaves the view
    // where it was.
    const int last = g->rowCount() - 1;
    if (!rows.empty() && last + 1 >= 12) g->scrollToItem(g->item(last, 0), QAbstractItemView::PositionAtBottom);
}
int WidgetPositionView::GridPointRows() const { return c_.GridDigitize->rowCount(); }
// A cell without an item reads as empty text, so row 0 or a row past the end gives seven empty
// texts.
PositionGridRow WidgetPositionView::GridRow(int row) const {
    PositionGridRow text;
    for (int col = 0; col < 7; ++col) {
        const QTableWidgetItem* item = c_.GridDigitize->item(row - 1, col);
        text[static_cast<std::size_t>(col)] = item ? item->text().toStdString() : "";
    }
    return text;
}
void WidgetPositionView::GridSetText(int row, int column, const std::string& text) {
    if (QTableWidgetItem* item = c_.GridDigitize->item(row - 1, column)) item->setText(Q(text));
}
// Finds the topmost selected row, as the order of selectedItems is not relied on. With the third
// and fifth rows selected it gives 3 whichever comes first, and 0 when nothing is selected.
int WidgetPositionView::GridSelectedRow() const {
    int first = 0;
    for (const QTableWidgetItem* item : c_.GridDigitize->selectedItems())
        if (first == 0 || item->row() + 1 < first) first = item->row() + 1;
    return first;
}
// Qt's -1 for no current cell becomes 0.
int WidgetPositionView::GridCurrentRow() const { return c_.GridDigitize->currentRow() + 1; }
void WidgetPositionView::GridSetCurrentRow(int row) {
    // NoUpdate moves the current cell without changing the selection. Column 0 stands in when
    // there is no current column, because a cell with column -1 could not become current.
    c_.GridDigitize->setCurrentCell(row - 1, c_.GridDigitize->currentColumn() < 0 ? 0 : c_.GridDigitize->currentColumn(),
                                    QItemSelectionModel::NoUpdate);
}
QLabel* WidgetPositionView::LabelOf(PositionLabel label) const {
    switch (label) {
        case PositionLabel::Conditions: return c_.LabelConditions;
        case PositionLabel::Setups: return c_.LabelSetups;
        case PositionLabel::FileSetups: return c_.LabelFileSetups;
        case PositionLabel::MultipleSetups: return c_.LabelMultipleSetups;
    }
    // Reached only by a value outside the enumerators, which then falls back on the conditions
    // label.
    return c_.LabelConditions;
}
void WidgetPositionView::SetLabel(PositionLabel label, const std::string& text) { LabelOf(label)->setText(Q(text)); }
std::string WidgetPositionView::Label(PositionLabel label) const { return LabelOf(label)->text().toStdString(); }
std::string WidgetPositionView::SampleRowText() const { return c_.TextSampleRow->text().toStdString(); }
void WidgetPositionView::SetSampleRowText(const std::string& text) { c_.TextSampleRow->setText(Q(text)); }
ShownNumber WidgetPositionView::BeamCenterText(int axis) const {
    // The text is assigned over a copy of the number the box was filled with, as the end point
    // boxes of a traverse are read, so the stored value is not replaced by this read.
    ShownNumber box = beamCenter_[static_cast<std::size_t>(axis)];
    box = c_.TextBeamCenterXYZW[axis]->text().toStdString();
    return box;
}
void WidgetPositionView::SetBeamCenterText(int axis, const ShownNumber& text) {
    // The number and the text have to be set together, since BeamCenterText combines the two.
    beamCenter_[static_cast<std::size_t>(axis)] = text;
    c_.TextBeamCenterXYZW[axis]->setText(Q(text));
}

}  // namespace tarvelin
