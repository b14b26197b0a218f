#pragma once
// Windows that fit a small screen: content taller or wider than the screen
// scrolls instead of running off its edge.

#include <QRect>
#include <QSize>

#include <vector>

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

namespace tarvelin {

// A frameless scroll area holding `content`: it asks for the content's whole
// size, and makes do with a small part of it where the screen is smaller.
QScrollArea* MiscScrollArea(QWidget* content, QWidget* parent);

// A table or list that asks for the room of all its rows and columns: in a
// window fitted with MiscFitToScreen it shows them whole where the screen
// has the room, and scrolls only beyond it.
void MiscShowWhole(QAbstractScrollArea* view);

// Gives `window` the size its layout asks for, cut to the free area of its
// screen (less its title bar), so it opens whole where it fits and within
// the screen where it does not. Each time the window is shown it grows
// again to what its content asks for by then (within the screen), so that
// captions and lists filled in after it was built are not cut.
void MiscFitToScreen(QWidget* window);
// The same for a window that opens at `wanted` rather than at the size its
// layout asks for.
void MiscFitToScreen(QWidget* window, QSize wanted);

// Marks `widget` as one the operator reads or uses while an activity runs
// (a readout, a graph, the status line and its Cancel): a window placed with
// MiscPlaceClear does not cover it.
void MiscMustRead(QWidget* widget);
// The screen rectangles of the marked widgets shown now, outside `window`.
std::vector<QRect> MiscMustReadAreas(const QWidget* window);
// The frame of `window` on the screen, its title bar and border included.
QRect MiscOuterFrame(const QWidget* window);

// Where a window whose frame stands at `frame` (title bar and border
// included) goes to lie within `area`, the free part of its screen: moved
// the least, and cut to the area where it is larger, but never below
// `least` (a frame larger than that then starts at the area's top left).
QRect MiscFrameWithin(QRect frame, QRect area, QSize least);
// Keeps every top-level window the program shows within the free area of
// its screen, whatever placed or sized it: one filter on the application
// moves (and, where the screen is smaller, cuts) each window as it is shown.
// Installed once; later calls do nothing.
void MiscKeepWindowsOnScreen();

// Moves `window` where its frame covers no marked widget of another shown
// window nor the strip `keepFree` (an empty rectangle: none), as near as
// can be to where it stands; where its size leaves no such place, it gives
// up size down to its least. Where no place is clear even then, it stays
// and the answer is false.
bool MiscPlaceClear(QWidget* window, QRect keepFree = {});

}  // namespace tarvelin
