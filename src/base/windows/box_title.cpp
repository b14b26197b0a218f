/*
 * Widens boxes to the room their titles need. Boxes with a layout get an empty spacer item, which
 * the layout counts in its least size; fixed ones are resized and their children moved, with the
 * original width and last shift kept as properties on the box.
 */
#include "base/windows/box_title.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QVariant>
#include <algorithm>

namespace tarvelin {

namespace {
constexpr const char* kOwnWidth = "boxOwnWidth";
constexpr const char* kShift = "boxTitleShift";
}  // namespace

int TitleBarWidth(const QWidget& box, const QString& title) {
    const QFontMetrics metrics = box.fontMetrics();
    // A text of 200 pixels in a font 16 high needs 200 * 5 / 4 + 8 * 16 = 378.
    return metrics.horizontalAdvance(title) * 5 / 4 + 8 * metrics.height();
}

void FitTitle(QMessageBox& box) {
    const int need = TitleBarWidth(box, box.windowTitle());
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      std::max(1, grid->columnCount()));
    else
        box.setMinimumWidth(need);
}

void FitTitle(QDialog& box) {
    const bool fixed = box.minimumWidth() == box.maximumWidth();
    const int need = TitleBarWidth(box, box.windowTitle());
    if (!fixed) {
        // A layout that sets its window's least size (as a dialog's often
        // does, built as late as its first size hint) keeps the room only
        // as one of its items.
        (void)box.sizeHint();
        if (QLayout* layout = box.layout())
            layout->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
        else
            box.setMinimumWidth(std::max(box.minimumWidth(), need));
        return;
    }
    // Stored at the first call only, as later calls find the width already changed.
    if (!box.property(kOwnWidth).isValid()) box.setProperty(kOwnWidth, box.width());
    const int own = box.property(kOwnWidth).toInt();
    const int width = std::max(own, need);
    const int shift = (width - own) / 2;
    // Only the difference to the last shift is applied. With an own width of 300, a need of 400
    // shifts the controls by 50; a later need of 340 calls for 20, so they move back by 30.
    const int moved = shift - box.property(kShift).toInt();
    if (moved != 0)
        for (QWidget* child : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow()) child->move(child->x() + moved, child->y());
    box.setProperty(kShift, shift);
    box.setFixedWidth(width);
}

}  // namespace tarvelin
