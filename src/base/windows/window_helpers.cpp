/*
 * Places, pins and marks windows, clears and copies grids and lists, builds buttons and option
 * arrays, and tags number boxes. The copying functions gather the widget's texts and a matching
 * set of selection flags, have the mode applied by MiscCopyGridText or MiscCopyListText, and pass
 * the result to PutOnClipboard. The number marks are kept as dynamic properties on the widgets
 * themselves, so a later call simply overwrites what an earlier one set.
 */
#include "base/windows/window_helpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QVariant>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "base/errors.h"
#include "base/windows/screen_fit.h"
#include "base/operator.h"
#include "base/quantity_ranges.h"
#include "base/search.h"

namespace tarvelin {

namespace {

// The icon is drawn at the first call and shared by later ones. A QPixmap needs a running
// QGuiApplication, so this must not be called while globals are still being initialised.
const QIcon& ProgramIcon() {
    static const QIcon icon = [] {
        QPixmap picture(32, 32);
        picture.fill(QColor(0, 70, 130));
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(24);
        painter.setFont(font);
        painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("T"));
        // The painter has to let go of the pixmap before the icon takes its copy.
        painter.end();
        return QIcon(picture);
    }();
    return icon;
}

// The text of a fixed cell is what the window put there: a header without an
// item of its own is empty (not the row or column number Qt would show).
std::string HeaderText(const QTableWidget* grid, int section, Qt::Orientation orientation) {
    // Qt returns null for a section that was never given an item, which is told apart here from an
    // item with empty text only to avoid reading through the null.
    const QTableWidgetItem* item =
        orientation == Qt::Horizontal ? grid->horizontalHeaderItem(section) : grid->verticalHeaderItem(section);
    return item ? item->text().toStdString() : std::string();
}

// A grid has a fixed column when its window defines one (the vertical header
// is not hidden), whether or not the window is on the screen at the moment.
bool HasFixedColumn(const QTableWidget* grid) { return grid->verticalHeader()->isVisibleTo(grid); }

// The text must be UTF-8, as the toStdString calls that feed it produce.
void PutOnClipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

}  // namespace

void MiscCenterForm(QWidget* window) {
    // A window centred by its load is also kept on its screen when shown.
    MiscKeepWindowsOnScreen();
    RunTimeGuard("MiscCenterForm", [&] {
        // A window without a screen falls back to the primary one; with no screen at all it stays
        // where it is.
        const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        // This is the whole screen, task bar included, and the size below counts the window's
        // frame. On a screen starting at x 1920 and 1920 wide, a frame 800 wide goes to 1920 +
        // (1920 - 800) / 2 = 2480. A frame wider than the screen gets a negative offset and starts
        // left of it.
        const QRect area = screen->geometry();
        const QSize size = window->frameGeometry().size();
        window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    });
}

void MiscAlwaysOnTop(bool onTop, QWidget* window) {
    RunTimeGuard("MiscAlwaysOnTop", [&] {
        // Visibility, geometry and the attribute are read first, because changing the flag hides
        // the window and may cost it its place.
        const bool visible = window->isVisible();
        const QRect place = window->geometry();
        const bool withoutActivating = window->testAttribute(Qt::WA_ShowWithoutActivating);
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);  // hides the window
        window->setGeometry(place);
        if (visible) {
            // The attribute is on for this one show, so that the window does not take the focus,
            // and then goes back to what the window had before.
            window->setAttribute(Qt::WA_ShowWithoutActivating, true);
            window->show();
            window->setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
        }
    });
}

void MiscLoadIcon(QWidget* window) {
    RunTimeGuard("MiscLoadIcon", [&] { window->setWindowIcon(ProgramIcon()); });
}

void MiscSelectText(QWidget* control) {
    RunTimeGuard("MiscSelectText", [&] {
        // The text widgets share no select-all in a common base class, so each type is tried in
        // turn. A null control fails each cast and nothing happens.
        if (auto* line = qobject_cast<QLineEdit*>(control)) line->selectAll();
        else if (auto* text = qobject_cast<QTextEdit*>(control)) text->selectAll();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->selectAll();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->selectAll();
    });
}

void MiscBlankGrid(QTableWidget* grid) {
    // Declared outside the guarded body, so it lasts until that body has ended, also when it ends
    // early.
    Hourglass busy;
    RunTimeGuard("MiscBlankGrid", [&] {
        // Only texts are emptied: items stay in place with their colours and flags, and cells
        // without an item are not given one.
        for (int c = 0; c < grid->columnCount(); ++c)
            if (auto* item = grid->horizontalHeaderItem(c)) item->setText(QString());
        for (int r = 0; r < grid->rowCount(); ++r)
            if (auto* item = grid->verticalHeaderItem(r)) item->setText(QString());
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (auto* item = grid->item(r, c)) item->setText(QString());
        grid->clearSelection();
        // An empty grid has no cell to make current. This comes after clearSelection because
        // making a cell current normally selects it as well.
        if (grid->rowCount() > 0 && grid->columnCount() > 0) grid->setCurrentCell(0, 0);
    });
}

void MiscCopyGrid(int mode, QTableWidget* grid) {
    RunTimeGuard("MiscCopyGrid", [&] {
        // Both tables get the same shape, row 0 being the header, so that a flag and its cell
        // share their indices. With a fixed column, a grid of 2 columns and 5 rows gives 6 rows of
        // 3 cells.
        const bool fixedColumn = HasFixedColumn(grid);
        std::vector<std::vector<std::string>> cells;
        std::vector<std::vector<bool>> selected;
        std::vector<std::string> header;
        // The blank corner cell keeps the column headings above their own columns.
        if (fixedColumn) header.emplace_back();
        for (int c = 0; c < grid->columnCount(); ++c) header.push_back(HeaderText(grid, c, Qt::Horizontal));
        cells.push_back(std::move(header));
        // The width is read from the stored row, since header has been moved from by now.
        selected.emplace_back(cells.back().size(), false);
        for (int r = 0; r < grid->rowCount(); ++r) {
            std::vector<std::string> row;
            std::vector<bool> rowSelected;
            if (fixedColumn) {
                row.push_back(HeaderText(grid, r, Qt::Vertical));
                // Fixed cells are never flagged as selected; what becomes of them in mode 2 is
                // left to MiscCopyGridText.
                rowSelected.push_back(false);
            }
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QTableWidgetItem* item = grid->item(r, c);
                row.push_back(item ? item->text().toStdString() : std::string());
                // A cell without an item counts as not selected, even where the selection on the
                // screen covers it.
                rowSelected.push_back(item && item->isSelected());
            }
            cells.push_back(std::move(row));
            selected.push_back(std::move(rowSelected));
        }
        PutOnClipboard(MiscCopyGridText(mode, cells, selected));
    });
}

void MiscCopyList(int mode, QListWidget* list) {
    RunTimeGuard("MiscCopyList", [&] {
        // Items are gathered in list order, whatever order they were selected in, with one flag
        // for each.
        std::vector<std::string> items;
        std::vector<bool> selected;
        for (int i = 0; i < list->count(); ++i) {
            items.push_back(list->item(i)->text().toStdString());
            selected.push_back(list->item(i)->isSelected());
        }
        PutOnClipboard(MiscCopyListText(mode, items, selected));
    });
}

int MiscSelectListRows(QListWidget* list, const std::vector<bool>& selected) {
    QItemSelection selection;
    int first = -1;
    // Flags beyond the end of the list are ignored, just as rows beyond the flags are.
    const int n = std::min(list->count(), static_cast<int>(selected.size()));
    for (int i = 0; i < n;) {
        if (!selected[static_cast<std::size_t>(i)]) {
            ++i;
            continue;
        }
        // Neighbouring flagged rows are joined into one range, which keeps the selection small.
        // Flags 0, 1, 1, 0, 1 give the ranges 1 to 2 and 4 to 4, and the answer is 1.
        int end = i;
        while (end + 1 < n && selected[static_cast<std::size_t>(end + 1)]) ++end;
        if (first < 0) first = i;
        selection.select(list->model()->index(i, 0), list->model()->index(end, 0));
        i = end + 1;
    }
    // ClearAndSelect replaces the old selection, so with no flag set the list ends up with nothing
    // selected.
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    return first;
}

QPushButton* MiscButton(QWidget* parent, const QString& name, const char* caption, QBoxLayout* row) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Qt turns autoDefault on for push buttons inside a dialog, and Enter would then press
    // whichever of them has the focus.
    b->setAutoDefault(false);
    if (row) row->addWidget(b);
    return b;
}

// Both buttons are handed back through the references for the caller to connect; no signal is
// connected here. The window owns the buttons, while the row has no parent until the caller adds
// it to a layout.
QHBoxLayout* MiscOkCancelRow(QWidget* window, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton("OK", window);
    ok->setObjectName("Command1");
    ok->setDefault(true);
    cancel = new QPushButton("Cancel", window);
    cancel->setObjectName("Command2");
    auto* row = new QHBoxLayout;
    // Equal stretches before and after the buttons keep them centred.
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

// The caller's array must have room for `count` pointers. The group id equals the array index, so
// the group's checked id can index `options` directly.
void MiscOptionArray(const char* name, QRadioButton** options, int count, QButtonGroup* group, QBoxLayout* layout,
                     QWidget* parent) {
    for (int k = 0; k < count; ++k) {
        options[k] = new QRadioButton(parent);
        options[k]->setObjectName(QString("%1_%2").arg(name).arg(k));
        group->addButton(options[k], k);
        layout->addWidget(options[k]);
    }
}

// Writes all the range marks as well as caption and blank, so nothing of an earlier marking
// survives. The caption is passed with its length because a view need not end in a null character.
void MiscNumberBox(QLineEdit* box, const TypedBox& range, bool blankHasMeaning) {
    box->setProperty("numberBlank", blankHasMeaning);
    box->setProperty("numberCaption", QString::fromUtf8(range.Caption.data(), static_cast<int>(range.Caption.size())));
    box->setProperty("numberLow", range.Low);
    box->setProperty("numberHigh", range.High);
    box->setProperty("numberLowOpen", range.LowOpen);
    box->setProperty("numberHighOpen", range.HighOpen);
    box->setProperty("numberRange", QString::fromStdString(range.RangeText()));
}

// Leaves blankHasMeaning at its default, so a box marked this way has its blank mark set to false.
void MiscNumberBox(QLineEdit* box, std::string_view caption, const QuantityRange& range) {
    MiscNumberBox(box, range.Box(caption));
}

// Setting an invalid QVariant removes a dynamic property, so a reader finds no range at all rather
// than a range of zero.
void MiscNumberBox(QLineEdit* box, std::string_view caption, bool blankHasMeaning) {
    box->setProperty("numberCaption", QString::fromUtf8(caption.data(), static_cast<int>(caption.size())));
    box->setProperty("numberBlank", blankHasMeaning);
    // A box marked again as its window changes mode keeps no range of before.
    for (const char* mark : {"numberLow", "numberHigh", "numberLowOpen", "numberHighOpen", "numberRange"})
        box->setProperty(mark, QVariant());
}

// A combo box that is not editable has no line edit and is left unmarked.
void MiscNumberBox(QComboBox* box, std::string_view caption, const QuantityRange& range) {
    if (box->lineEdit()) MiscNumberBox(box->lineEdit(), caption, range);
}

// An empty row still sets the property, which lets one box differ from its window by naming no
// row.
void MiscNumberRow(QWidget* windowOrBox, std::string_view row) {
    windowOrBox->setProperty("numberRow", QString::fromUtf8(row.data(), static_cast<int>(row.size())));
}

void MiscNumberSave(QPushButton* button) { button->setProperty("numberSave", true); }

void MiscNumberStart(QPushButton* button) { button->setProperty("numberStart", true); }

void MiscNumberWhole(QLineEdit* box) { box->setProperty("numberWhole", true); }

// The button is remembered by its object name as it is now, so it must be named before this call
// and keep that name.
void MiscNumberReadBy(QLineEdit* box, QAbstractButton* button) {
    box->setProperty("numberButton", button->objectName());
}

}  // namespace tarvelin
