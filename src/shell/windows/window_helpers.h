#pragma once
// Services every window uses: centring, staying on top, the program's icon,
// select-all on entry, and clearing and copying grids and lists.
//
// A grid is a QTableWidget whose horizontal header is its fixed row and whose
// vertical header, unless the window hides it, is its fixed column; a fixed
// cell's text is its header item's (empty without one).

class QListWidget;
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
// Copies a list to the clipboard: mode 1 every item, mode 2 the selected ones.
void MiscCopyList(int mode, QListWidget* list);

}  // namespace tarvelin
