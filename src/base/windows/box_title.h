#pragma once
// Boxes as wide as their titles: a window manager cuts a title that is wider
// than its window ("XrayGe… CTable"), and a box's title names the procedure
// that speaks.

class QDialog;
class QMessageBox;
class QString;
class QWidget;

namespace tarvelin {

// The width a box needs for its title bar to show `title` whole, measured
// with the box's own font: the text with room for a title font a little
// larger or bolder, and the frame's icon and buttons.
int TitleBarWidth(const QWidget& box, const QString& title);

// The message box at least as wide as the title it has now needs; once for
// a box (QMessageBox sizes itself as it is shown, and the room is kept in
// its layout).
void FitTitle(QMessageBox& box);

// A dialog at least as wide as its title needs. One of fixed size, its
// controls placed by hand, grows and keeps its controls centred; called
// again with another title it starts from its own width. One laid out keeps
// the room in its layout: once for such a box.
void FitTitle(QDialog& box);

}  // namespace tarvelin
