#pragma once
// Services every window uses: centring, staying on top, the program's icon,
// select-all on entry, and clearing and copying grids and lists.
//
// A grid is a QTableWidget whose horizontal header is its fixed row and whose
// vertical header, unless the window hides it, is its fixed column; a fixed
// cell's text is its header item's (empty without one).

#include <string_view>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QString;
class QTableWidget;
class QWidget;

namespace tarvelin {

// Places the window in the middle of its screen.
void MiscCenterForm(QWidget* window);
// Keeps the window above all others (or not), in place and without taking
// the focus.
void MiscAlwaysOnTop(bool onTop, QWidget* window);
// Gives the window the program's icon.
void MiscLoadIcon(QWidget* window);
// Selects the whole text of a text box; other controls are left alone.
void MiscSelectText(QWidget* control);

// Empties every cell, the fixed row and column included, and makes the first
// cell current.
void MiscBlankGrid(QTableWidget* grid);
// Copies the grid to the clipboard: mode 1 every cell, mode 2 the selected
// cells of each row (the header row always whole).
void MiscCopyGrid(int mode, QTableWidget* grid);
// The "OK" (Command1, the default button) and "Cancel" (Command2) buttons of
// a dialog, centred in a row for the caller's layout.
QHBoxLayout* MiscOkCancelRow(QWidget* window, QPushButton*& ok, QPushButton*& cancel);

// A push button named `name` that Enter does not press (the dialog's
// default button keeps Enter), added to `row` when one is given.
QPushButton* MiscButton(QWidget* parent, const QString& name, const char* caption, QBoxLayout* row = nullptr);

// An option-button array: `count` buttons named `name`_0, `name`_1 ..., in
// `group` with the ids 0, 1 ... and one below the other in `layout`.
void MiscOptionArray(const char* name, QRadioButton** options, int count, QButtonGroup* group, QBoxLayout* layout,
                     QWidget* parent);

// Copies a list to the clipboard: mode 1 every item, mode 2 the selected ones.
void MiscCopyList(int mode, QListWidget* list);

// Selects exactly the rows of `list` whose `selected` flag is set (a row
// past the flags is not selected), in one change of the selection: an item
// at a time, each change went through the whole list again, which over
// thousands of samples took seconds. The current row stays as it is.
// Returns the first selected row, -1 for none.
int MiscSelectListRows(QListWidget* list, const std::vector<bool>& selected);

}  // namespace tarvelin

namespace tarvelin {

struct QuantityRange;
struct TypedBox;

// Marks a box that the operator types a number into, as the window's
// refusals name it (`caption`) and with the range they state: that of its
// quantity, or the box's own. A box whose range depends on other boxes is
// marked by its caption alone; one where blank stands for a value says so.
// The marks (properties "numberCaption", "numberLow", "numberHigh",
// "numberLowOpen", "numberHighOpen", "numberRange", "numberBlank") let a
// check find every number box of every window.
void MiscNumberBox(QLineEdit* box, std::string_view caption, const QuantityRange& range);
void MiscNumberBox(QLineEdit* box, const TypedBox& range, bool blankHasMeaning = false);
void MiscNumberBox(QLineEdit* box, std::string_view caption, bool blankHasMeaning = false);
// The same for the text box of an editable list.
void MiscNumberBox(QComboBox* box, std::string_view caption, const QuantityRange& range);
// Marks the number boxes of a window that edits one grid row with the row as
// their refusals name it ("Fe ka"), or one box where it differs from the
// rest of its window; empty where they edit no single row.
void MiscNumberRow(QWidget* windowOrBox, std::string_view row);
// Marks the button that reads and stores a window's number boxes where it is
// not the window's default button.
void MiscNumberSave(QPushButton* button);
// Marks the button that reads a window's number boxes and, once they hold,
// starts an activity on the instrument (a run, a move): a check of the boxes
// clicks it only with a text it must refuse, and then nothing may start.
void MiscNumberStart(QPushButton* button);
// Marks a box that takes whole numbers only, refusing a fraction rather than
// rounding it (a spectrometer's number).
void MiscNumberWhole(QLineEdit* box);
// Marks a box read by a button of its own rather than by the window's (the
// Move window's increment, read by its arrows): the check presses that one.
void MiscNumberReadBy(QLineEdit* box, QAbstractButton* button);

}  // namespace tarvelin
