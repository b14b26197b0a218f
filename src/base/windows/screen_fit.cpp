#include "base/windows/screen_fit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tarvelin {

namespace {

// The least a scrolled part of a window keeps on screen.
constexpr int kLeastWidth = 320;
constexpr int kLeastHeight = 200;
// Room for a title bar and a frame around the window.
constexpr int kFrameHeight = 40;
constexpr int kFrameWidth = 16;

class FittingScrollArea final : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* parent) : QScrollArea(parent) {}
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
    QSize minimumSizeHint() const override {
        const QSize whole = sizeHint();
        // Where the content is cut a scroll bar takes room of its own.
        const int bar = verticalScrollBar()->sizeHint().width();
        return QSize(std::min(whole.width(), kLeastWidth + bar), std::min(whole.height(), kLeastHeight + bar));
    }
};

}  // namespace

QScrollArea* MiscScrollArea(QWidget* content, QWidget* parent) {
    auto* area = new FittingScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

void MiscFitToScreen(QWidget* window) {
    const QLayout* layout = window->layout();
    if (!layout) {
        MiscFitToScreen(window, window->sizeHint());
        return;
    }
    QSize wanted = layout->sizeHint();
    // Wrapped texts take the height they need at that width.
    if (layout->hasHeightForWidth()) wanted.setHeight(std::max(wanted.height(), layout->totalHeightForWidth(wanted.width())));
    MiscFitToScreen(window, wanted);
}

void MiscFitToScreen(QWidget* window, QSize wanted) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize free = screen->availableGeometry().size() - QSize(kFrameWidth, kFrameHeight);
        wanted = wanted.boundedTo(free);
    }
    window->resize(wanted.expandedTo(window->minimumSizeHint()));
}

}  // namespace tarvelin
