#pragma once
// What an operator sees of a window at the size it opens with: whether the
// window fits a small laptop screen, and which of its texts are cut.
//
// Every measure is taken with the font metrics and the style the window
// really uses, so the verdict holds for whichever fonts the machine has.

#include <QSize>

#include <string>
#include <vector>

class QWidget;

namespace tarvelin::test {

// The small laptop screen every window must fit, less the room of a title
// bar and frame.
inline constexpr int kLaptopWidth = 1280;
inline constexpr int kLaptopHeight = 800;
inline constexpr QSize kLaptopFree(kLaptopWidth - 16, kLaptopHeight - 40);
// The smallest screen the program is used on: a window may open larger than
// it leaves, but must shrink into it (its content scrolling where needed).
inline constexpr QSize kSmallFree(1024 - 16, 768 - 40);

// The faults of `window` as it is shown now, one line each, naming the
// control, its text and the pixels it has and needs:
// - the window asks for, or opens at, more than the free laptop screen, or
//   opens smaller than its layout's least size, or cannot shrink into the
//   free room of the smallest screen;
// - a control lies partly outside the window, or outside the content of the
//   scroll area it lies in;
// - a scroll area over controls shows a scroll bar;
// - a table or list shows a scroll bar where the window, grown by what it
//   lacks of its rows and columns, would still fit the free laptop screen;
// - a label, button, check box, option, group box title, combo box or text
//   box is narrower (or, for a label, lower) than its text;
// - a table or tree column is narrower than the widest cell it shows, or
//   than its header's text;
// - a button covers the text of a header cell.
std::vector<std::string> WindowFaults(QWidget* window);

}  // namespace tarvelin::test
