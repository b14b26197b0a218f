#pragma once
// Windows that fit a small screen: content taller or wider than the screen
// scrolls instead of running off its edge.

#include <QSize>

class QScrollArea;
class QWidget;

namespace tarvelin {

// A frameless scroll area holding `content`: it asks for the content's whole
// size, and makes do with a small part of it where the screen is smaller.
QScrollArea* MiscScrollArea(QWidget* content, QWidget* parent);

// Gives `window` the size its layout asks for, cut to the free area of its
// screen (less its title bar), so it opens whole where it fits and within
// the screen where it does not.
void MiscFitToScreen(QWidget* window);
// The same for a window that opens at `wanted` rather than at the size its
// layout asks for.
void MiscFitToScreen(QWidget* window, QSize wanted);

}  // namespace tarvelin
