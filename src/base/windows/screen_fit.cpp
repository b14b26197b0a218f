#include "base/windows/screen_fit.h"

#include "base/windows/box_title.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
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
constexpr int kScreenFitFrameHeight = 40;
constexpr int kScreenFitFrameWidth = 16;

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

void MiscShowWhole(QAbstractScrollArea* view) { view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents); }

namespace {

// The free area of the window's screen, less a title bar and frame.
QSize FreeArea(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return QSize(INT_MAX, INT_MAX);
    return screen->availableGeometry().size() - QSize(kScreenFitFrameWidth, kScreenFitFrameHeight);
}

// The width the window's title bar needs to show its title whole, within the
// screen: a window manager cuts a title wider than its window.
int TitleWidth(const QWidget* window) {
    if (window->windowTitle().isEmpty()) return 0;
    return std::min(TitleBarWidth(*window, window->windowTitle()), FreeArea(window).width());
}

// The size the window's content asks for now. A scroll area's wish follows
// its content, which its layout item does not hear of by itself.
QSize WantedSize(QWidget* window) {
    QLayout* layout = window->layout();
    if (!layout) return window->sizeHint();
    for (QScrollArea* area : window->findChildren<QScrollArea*>())
        if (area->window() == window) area->updateGeometry();
    // A list lays out its rows only when it is next painted: those of one
    // that shows them whole are laid out now, to be measured, and the frames
    // and layouts around them hear of their new wish.
    bool grown = false;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        if (view->window() == window && view->sizeAdjustPolicy() == QAbstractScrollArea::AdjustToContents) {
            view->doItemsLayout();
            for (QWidget* w = view; w && w != window; w = w->parentWidget()) w->updateGeometry();
            grown = true;
        }
    if (grown)
        for (QLayout* l : window->findChildren<QLayout*>()) l->invalidate();
    layout->invalidate();
    QSize wanted = layout->sizeHint();
    // Wrapped texts take the height they need at that width.
    if (layout->hasHeightForWidth()) wanted.setHeight(std::max(wanted.height(), layout->totalHeightForWidth(wanted.width())));
    return wanted;
}

// Fits the window again each time it is shown, when its content is in: the
// captions and lists a window gets after it is built (a sample's name, the
// selected samples) widen it, and a scroll bar stays only where the screen
// is too small. A window is never made smaller than it stands, so that a size
// the code or the operator gave it is kept.
class FitOnShow final : public QObject {
public:
    explicit FitOnShow(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show || o != parent()) return false;
        auto* window = static_cast<QWidget*>(o);
        const QSize before = window->size();
        const QSize wanted = WantedSize(window).expandedTo(QSize(TitleWidth(window), 0));
        const QSize after = before.expandedTo(wanted.boundedTo(FreeArea(window))).expandedTo(window->minimumSizeHint());
        if (after == before) return false;
        // A window placed by the program (a dialog over its owner, a window
        // moved) grows about its centre and stays on its screen; one the
        // window system places is left to it.
        const bool placed = window->testAttribute(Qt::WA_Moved) || qobject_cast<QDialog*>(window);
        window->resize(after);
        if (!placed) return false;
        QPoint at = window->pos() - QPoint((after.width() - before.width()) / 2, (after.height() - before.height()) / 2);
        if (const QScreen* screen = window->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - after.width() - kScreenFitFrameWidth)));
            at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - after.height() - kScreenFitFrameHeight)));
        }
        window->move(at);
        return false;
    }
};

void FitAgainOnShow(QWidget* window) {
    constexpr const char* kFitted = "tarvelinFitOnShow";
    if (window->property(kFitted).toBool()) return;
    window->setProperty(kFitted, true);
    new FitOnShow(window);
}

}  // namespace

void MiscFitToScreen(QWidget* window) {
    MiscFitToScreen(window, WantedSize(window));
}

void MiscFitToScreen(QWidget* window, QSize wanted) {
    wanted = wanted.expandedTo(QSize(TitleWidth(window), 0));
    window->resize(wanted.boundedTo(FreeArea(window)).expandedTo(window->minimumSizeHint()));
    FitAgainOnShow(window);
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
    return QRect(inner.x() - kScreenFitFrameWidth / 2, inner.y() - (kScreenFitFrameHeight - kScreenFitFrameWidth / 2),
                 inner.width() + kScreenFitFrameWidth, inner.height() + kScreenFitFrameHeight);
}

QRect MiscFrameWithin(QRect frame, QRect area, QSize least) {
    const QSize size = frame.size().boundedTo(area.size()).expandedTo(least);
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

namespace {

void KeepOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect outer = MiscOuterFrame(window);
    const QSize border = outer.size() - window->size();
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint()) + border;
    const QRect within = MiscFrameWithin(outer, screen->availableGeometry(), least);
    if (within == outer) return;
    if (within.size() != outer.size()) window->resize(within.size() - border);
    window->move(window->pos() + (within.topLeft() - outer.topLeft()));
}

// Sees each window once it is shown, after its own show handlers (the
// centring at its load, the growing to its content) have placed it.
class OnScreenFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShowToParent || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        const Qt::WindowType type = w->windowType();
        if (!w->isWindow() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) return false;
        KeepOnScreen(w);
        return false;
    }
};

}  // namespace

void MiscKeepWindowsOnScreen() {
    static QPointer<OnScreenFilter> installed;
    if (installed || !qApp) return;
    installed = new OnScreenFilter(qApp);
    qApp->installEventFilter(installed);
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
    // A window gives up width its title needs only where no place is clear
    // without: the readouts it would cover come first.
    const QSize plain = window->minimumSizeHint().expandedTo(window->minimumSize()).boundedTo(window->size());
    const QSize titled = plain.expandedTo(QSize(TitleWidth(window), 0)).boundedTo(window->size());

    std::vector<std::pair<int, int>> across, down;
    for (const QRect& r : avoid) {
        across.emplace_back(r.left(), r.right());
        down.emplace_back(r.top(), r.bottom());
    }
    for (const QSize& least : {titled, plain}) {
        // The window's own size first, then less in eighths of what it may
        // give up, the larger sizes before the smaller.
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
        if (least == plain) break;
    }
    return false;
}

}  // namespace tarvelin
