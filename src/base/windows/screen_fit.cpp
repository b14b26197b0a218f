#include "base/windows/screen_fit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cstdlib>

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

namespace {

constexpr const char* kMustRead = "tarvelinMustRead";

// The places along one axis where a window of `length` may start: against
// either edge of the free range and against either side of each obstacle.
std::vector<int> Starts(int low, int high, int length, int now, const std::vector<std::pair<int, int>>& sides) {
    std::vector<int> starts{low, high - length + 1, now};
    for (const auto& [first, last] : sides) {
        starts.push_back(last + 1);
        starts.push_back(first - length);
    }
    std::vector<int> inside;
    for (int s : starts)
        if (s >= low && s + length - 1 <= high) inside.push_back(s);
    return inside;
}

}  // namespace

void MiscMustRead(QWidget* widget) { widget->setProperty(kMustRead, true); }

std::vector<QRect> MiscMustReadAreas(const QWidget* window) {
    std::vector<QRect> areas;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || top->isMinimized()) continue;
        for (QWidget* w : top->findChildren<QWidget*>())
            if (w->property(kMustRead).toBool() && w->isVisible())
                areas.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    return areas;
}

QRect MiscOuterFrame(const QWidget* window) {
    // Where the platform draws no frame yet, room for a title bar and border.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (frame != inner) return frame;
    return QRect(inner.x() - kFrameWidth / 2, inner.y() - (kFrameHeight - kFrameWidth / 2),
                 inner.width() + kFrameWidth, inner.height() + kFrameHeight);
}

bool MiscPlaceClear(QWidget* window, QRect keepFree) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QRect area = screen->availableGeometry();
    std::vector<QRect> avoid = MiscMustReadAreas(window);
    if (!keepFree.isEmpty()) avoid.push_back(keepFree);
    const QRect outer = MiscOuterFrame(window);
    const QSize border = outer.size() - window->size();
    const QPoint offset = window->geometry().topLeft() - outer.topLeft();
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize()).boundedTo(window->size());

    std::vector<std::pair<int, int>> across, down;
    for (const QRect& r : avoid) {
        across.emplace_back(r.left(), r.right());
        down.emplace_back(r.top(), r.bottom());
    }
    // The window's own size first, then less in eighths of what it may give up,
    // the larger sizes before the smaller.
    std::vector<QSize> sizes;
    for (int w = 0; w <= 8; ++w)
        for (int h = 0; h <= 8; ++h)
            sizes.emplace_back(window->width() - (window->width() - least.width()) * w / 8,
                               window->height() - (window->height() - least.height()) * h / 8);
    std::stable_sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        return static_cast<long>(a.width()) * a.height() > static_cast<long>(b.width()) * b.height();
    });
    for (const QSize& size : sizes) {
        const QSize frame = size + border;
        QPoint best;
        long nearest = LONG_MAX;
        for (int x : Starts(area.left(), area.right(), frame.width(), outer.x(), across))
            for (int y : Starts(area.top(), area.bottom(), frame.height(), outer.y(), down)) {
                const QRect place(QPoint(x, y), frame);
                if (std::any_of(avoid.begin(), avoid.end(), [&](const QRect& r) { return place.intersects(r); }))
                    continue;
                const long distance = std::labs(x - outer.x()) + std::labs(y - outer.y());
                if (distance < nearest) {
                    nearest = distance;
                    best = QPoint(x, y);
                }
            }
        if (nearest == LONG_MAX) continue;
        if (size != window->size()) window->resize(size);
        window->move(best + offset - (window->geometry().topLeft() - window->pos()));
        return true;
    }
    return false;
}

}  // namespace tarvelin
