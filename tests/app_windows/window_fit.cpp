/*
 * Measures a window as it stands on the screen and tells in plain lines what does not fit: the
 * window against the free screen, and texts against the room their controls leave them.
 * WindowFaults judges the window's own sizes first, then goes once through the widgets below it
 * and hands each to the checks for its Qt type, which append to one shared list. Headers and
 * buttons are gathered on the way and compared at the end. Sizes and scroll bars are read live, so
 * the window must be shown and laid out before the call.
 */
#include "app_windows/window_fit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

#include "base/windows/box_title.h"

namespace tarvelin::test {

namespace {

// Runs of white space, line breaks included, become one blank, so a label of several lines still
// gives a fault of one line.
std::string Text(const QString& text) { return text.simplified().toStdString(); }

// The control as a fault names it: its object name (or kind) and its text.
std::string Name(const QWidget* w, const QString& text = {}) {
    std::string name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
    if (!text.isEmpty()) name += " \"" + Text(text) + "\"";
    return name;
}

// Goes on from what Name returns, hence the leading blank. `have` is the room left for the text,
// which for a button or a box is less than the width of the control.
std::string Pixels(int have, int need) {
    return " is " + std::to_string(have) + " px, its text needs " + std::to_string(need);
}

std::string Place(QRect r) {
    return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at " + std::to_string(r.x()) + ", " +
           std::to_string(r.y());
}

// The scroll area `w` lies in, nearest first; none when it lies in none.
const QAbstractScrollArea* ScrolledArea(const QWidget* w, const QWidget* window) {
    // The walk starts at the parent, so a scroll area does not count as lying in itself, and ends
    // at `window`, so an area further out does not count either. Tables, lists and trees are
    // scroll areas too: their headers and cell widgets get the view as their answer.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* a = qobject_cast<const QAbstractScrollArea*>(p)) return a;
    return nullptr;
}

QRect InWindow(const QWidget* w, const QWidget* window, QRect r) {
    // Only the corner is moved, as widgets of one window share one scale. `window` must be an
    // ancestor of `w`, or `w` itself, for mapTo to work.
    return QRect(w->mapTo(window, r.topLeft()), r.size());
}

std::string Size(QSize s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); }

// At least one of the two must be true: with neither, the answer would still be the vertical bar.
// Both callers return before that.
std::string Bars(bool across, bool down) {
    return across && down ? "scroll bars" : across ? "horizontal scroll bar" : "vertical scroll bar";
}

// The controls of a window are laid out to fit the laptop screen: a scroll
// bar over them hides some of them there.
void CheckScrollBars(const QScrollArea* a, std::vector<std::string>& faults) {
    const QWidget* content = a->widget();
    if (!content) return;
    const bool across = a->horizontalScrollBar()->isVisible();
    const bool down = a->verticalScrollBar()->isVisible();
    if (!across && !down) return;
    // The larger hint in each direction. It serves the wording alone: a bar in sight is already
    // the fault, whatever the sizes say.
    const QSize need = content->sizeHint().expandedTo(content->minimumSizeHint());
    faults.push_back("the " + Bars(across, down) + " of " + Name(a) + " hide some of its controls: they need " +
                     Size(need) + " px, it shows " + Size(a->viewport()->size()));
}

// The whole content of a table or list, its headings and frame included.
QSize ItemViewContent(const QAbstractItemView* v) {
    // The frame runs along both sides, so it counts twice in each direction.
    const int frame = 2 * v->frameWidth();
    if (const auto* t = qobject_cast<const QTableView*>(v)) {
        const QHeaderView* across = t->horizontalHeader();
        const QHeaderView* down = t->verticalHeader();
        // The length of a header is the sum of its sections, scrolled out of sight or not. With a
        // frame of 1, two columns of 100 and row headings 20 wide, the width is 2 + 200 + 20 =
        // 222. A hidden header takes no room.
        return {frame + across->length() + (down->isVisible() ? down->width() : 0),
                frame + down->length() + (across->isVisible() ? across->height() : 0)};
    }
    // This size is -1 x -1, which the caller's clamp turns into a lack of nothing.
    if (!v->model()) return {};
    int width = 0, height = 0;
    // A list has no header to ask for its length, so its rows are added up one by one, and the
    // width comes from its single column.
    for (int r = 0; r < v->model()->rowCount(v->rootIndex()); ++r) height += v->sizeHintForRow(r);
    width = v->sizeHintForColumn(0);
    return {frame + width, frame + height};
}

// A table or list scrolls only where the screen is too small for what it
// holds: where the window, grown by what the view lacks, would still fit the
// free laptop screen, its rows and columns are there to be shown whole.
void CheckItemViewScrollBars(const QAbstractItemView* v, const QWidget* window, std::vector<std::string>& faults) {
    // Trees are passed over here; their columns are still measured by CheckColumns.
    if (!qobject_cast<const QTableView*>(v) && !qobject_cast<const QListView*>(v)) return;
    const bool across = v->horizontalScrollBar()->isVisible();
    const bool down = v->verticalScrollBar()->isVisible();
    if (!across && !down) return;
    const QSize need = ItemViewContent(v);
    // Room to spare in one direction must not count as a negative lack, which would make the
    // window seem smaller. A view of 280 x 100 that needs 220 x 200 lacks 0 x 100, so a window of
    // 300 x 120 would grow to 300 x 220.
    const QSize lack = (need - v->size()).expandedTo(QSize(0, 0));
    const QSize whole = window->size() + lack;
    // Being too large in one direction excuses the bars in both. The limit is 1264 x 760, so a
    // grid 12000 px high may scroll.
    if (whole.width() > kLaptopFree.width() || whole.height() > kLaptopFree.height()) return;
    faults.push_back("the " + Bars(across, down) + " of " + Name(v) + " hide some of its rows or columns: they need " +
                     Size(need) + " px, it is " + Size(v->size()) + "; the window would be " + Size(whole) +
                     " px, within the " + Size(kLaptopFree) + " the screen leaves");
}

void CheckLabel(const QLabel* l, std::vector<std::string>& faults) {
    if (l->text().isEmpty()) return;
    if (l->wordWrap()) {
        // A wrapped label fits its lines to whatever width it has, so its height alone can fall
        // short. The return below keeps it from the width test meant for labels that do not wrap.
        const int need = l->heightForWidth(l->width());
        if (need > l->height()) faults.push_back(Name(l, l->text()) + " is " + std::to_string(l->height()) +
                                                 " px high, its lines need " + std::to_string(need));
        return;
    }
    // Without wrapping, the minimum hint holds the text uncut, with the label's margins. Width and
    // height are judged apart, so one label can give two faults.
    const QSize need = l->minimumSizeHint();
    if (need.width() > l->width()) faults.push_back(Name(l, l->text()) + Pixels(l->width(), need.width()));
    if (need.height() > l->height())
        faults.push_back(Name(l, l->text()) + " is " + std::to_string(l->height()) + " px high, its text needs " +
                         std::to_string(need.height()));
}

// The text of a button is drawn in the style's contents rectangle of the
// button; beyond it the frame or the window cuts it.
void CheckButton(const QAbstractButton* b, std::vector<std::string>& faults) {
    if (b->text().isEmpty()) return;
    // The option is filled by hand because the button's own initStyleOption is protected. What is
    // set here must match what the button draws with, or the style answers for a different button.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement contents;
    if (const auto* push = qobject_cast<const QPushButton*>(b)) {
        contents = QStyle::SE_PushButtonContents;
        // A style may keep room for the mark of a default button, which narrows the contents, so
        // these flags have to be set before the rectangle is asked for.
        if (push->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isFlat()) opt.features |= QStyleOptionButton::Flat;
    } else if (qobject_cast<const QCheckBox*>(b)) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(b)) {
        contents = QStyle::SE_RadioButtonContents;
    } else {
        return;  // tool buttons show icons
    }
    const QRect room = b->style()->subElementRect(contents, &opt, b);
    // With this flag the ampersand of a shortcut is not counted, as it is not drawn: "&Close" is
    // as wide as "Close".
    const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    int need = text.width();
    // The icon stands beside the text in the same rectangle: a text of 60 px with an icon of 16
    // needs 60 + 16 + 4 = 80.
    if (!b->icon().isNull()) need += b->iconSize().width() + 4;
    if (need > room.width()) faults.push_back(Name(b, b->text()) + Pixels(room.width(), need));
    // The height is held against the whole button, not against the contents rectangle used for the
    // width.
    if (text.height() > b->height())
        faults.push_back(Name(b, b->text()) + " is " + std::to_string(b->height()) + " px high, its text needs " +
                         std::to_string(text.height()));
}

void CheckGroupBox(const QGroupBox* g, std::vector<std::string>& faults) {
    if (g->title().isEmpty()) return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = g->alignment();
    // The style places the title by the parts named here; a check box in front moves the title
    // along, so it is named when there is one.
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
    const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    // Depending on its alignment, a title too wide can run out at either end, so both are tested.
    // The need reported is the title's right edge: a title 200 px wide that starts at 9 needs 209.
    if (title.x() + title.width() > g->width() || title.x() < 0)
        faults.push_back("group box " + Name(g, g->title()) + Pixels(g->width(), title.x() + title.width()));
}

void CheckCombo(const QComboBox* c, std::vector<std::string>& faults) {
    // An editable box shows its text in its own text box, checked as one.
    if (c->isEditable() || c->currentText().isEmpty()) return;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.frame = c->hasFrame();
    opt.currentText = c->currentText();
    opt.subControls = QStyle::SC_All;
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    // The label is drawn one pixel in from either side of the field.
    const int room = field.width() - 2;
    // The entry chosen now is what the closed box shows, so the others in its list are not
    // measured.
    int need = c->fontMetrics().horizontalAdvance(c->currentText());
    if (!c->itemIcon(c->currentIndex()).isNull()) need += c->iconSize().width() + 4;
    if (need > room) faults.push_back(Name(c, c->currentText()) + Pixels(room, need));
}

void CheckLineEdit(const QLineEdit* e, std::vector<std::string>& faults) {
    // The text as drawn, so a password is measured by its mask characters. A placeholder is not
    // part of it, and an empty box passes.
    const QString text = e->displayText();
    if (text.isEmpty()) return;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->contentsRect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    // The option repeats what the text box sets up for its own drawing; its text margins are not
    // known to the style and come off afterwards.
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    // The text box keeps two pixels either side of its text, and one for the cursor.
    const int room = contents.width() - 2 * 2;
    // A text of 70 px needs 71, and contents 75 px wide leave just that: 75 - 4 = 71.
    const int need = e->fontMetrics().horizontalAdvance(text) + 1;
    if (need > room) faults.push_back(Name(e, text) + Pixels(room, need));
}

QString HeaderText(const QHeaderView* h, int section) {
    return h->model() ? h->model()->headerData(section, h->orientation(), Qt::DisplayRole).toString() : QString();
}

void CheckColumns(const QAbstractItemView* view, QHeaderView* header, std::vector<std::string>& faults) {
    if (!view->model() || !header) return;
    for (int c = 0; c < view->model()->columnCount(view->rootIndex()); ++c) {
        // A column of no width is taken as hidden on purpose, not as one that cuts its cells.
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0) continue;
        const int width = header->sectionSize(c);
        const std::string column = Name(view) + " column " + std::to_string(c) + " \"" + Text(HeaderText(header, c)) + "\"";
        // The widest cell of the rows in sight, with the cell's own margins.
        const int cells = view->sizeHintForColumn(c);
        if (cells > width)
            faults.push_back(column + " is " + std::to_string(width) + " px, its widest cell needs " +
                             std::to_string(cells));
        // The heading is judged apart from the cells, so one column can give two faults. A hidden
        // header or an empty heading has nothing to cut.
        if (header->isVisible() && !HeaderText(header, c).isEmpty()) {
            const int head = header->sectionSizeHint(c);
            if (head > width)
                faults.push_back(column + " is " + std::to_string(width) + " px, its heading needs " +
                                 std::to_string(head));
        }
    }
}

// The text of each header cell in sight, in the window's coordinates.
std::vector<std::pair<QString, QRect>> HeaderTexts(QHeaderView* h, const QWidget* window) {
    std::vector<std::pair<QString, QRect>> texts;
    // Row headings are left out: an empty list comes back for a vertical header.
    if (h->orientation() != Qt::Horizontal) return texts;
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int c = 0; c < h->count(); ++c) {
        const QString text = HeaderText(h, c);
        if (h->isSectionHidden(c) || text.isEmpty()) continue;
        // The position allows for scrolling and may be negative, so the rectangle is in viewport
        // coordinates, as the clipping below expects.
        const QRect section(h->sectionViewportPosition(c), 0, h->sectionSize(c), h->height());
        const QVariant aligned = h->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
        const Qt::Alignment alignment =
            aligned.isValid() ? Qt::Alignment(aligned.toInt()) : h->defaultAlignment();
        const QSize size = h->fontMetrics().size(0, text);
        QRect inner = section.adjusted(margin, 0, -margin, 0);
        // Where the text itself stands, not its whole cell. A section at 100, 80 wide with margins
        // of 4, leaves 72 from 104 on; a centred text of 30 then starts at 104 + 36 - 15 = 125.
        QRect drawn = QStyle::alignedRect(h->layoutDirection(), alignment, size, inner);
        // Headings scrolled out of sight become empty here and are dropped, so nothing can be said
        // to cover them.
        drawn = drawn.intersected(h->viewport()->rect());
        if (!drawn.isEmpty()) texts.emplace_back(text, InWindow(h->viewport(), window, drawn));
    }
    return texts;
}

}  // namespace

std::vector<std::string> WindowFaults(QWidget* window) {
    std::vector<std::string> faults;
    QSize least = window->minimumSize();
    // The stricter of the two in each direction. A window whose controls are placed by hand has no
    // layout, and then its set minimum alone counts.
    if (window->layout()) least = least.expandedTo(window->layout()->totalMinimumSize());
    const auto size = [](QSize s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); };
    // One fault at most comes from this pair: a least size of 1100 x 700 passes the laptop's 1264
    // x 760 but not the 1008 x 728 of the smaller screen.
    if (least.width() > kLaptopFree.width() || least.height() > kLaptopFree.height())
        faults.push_back("the window needs at least " + size(least) + " px; the screen leaves " + size(kLaptopFree));
    else if (least.width() > kSmallFree.width() || least.height() > kSmallFree.height())
        faults.push_back("the window needs at least " + size(least) + " px; a 1024 x 768 screen leaves " +
                         size(kSmallFree));
    if (window->width() > kLaptopFree.width() || window->height() > kLaptopFree.height())
        faults.push_back("the window opens at " + size(window->size()) + " px; the screen leaves " + size(kLaptopFree));
    if (window->width() < least.width() || window->height() < least.height())
        faults.push_back("the window opens at " + size(window->size()) + " px, less than the " + size(least) +
                         " its controls need");

    // A window manager cuts a title wider than its window.
    if (!window->windowTitle().isEmpty()) {
        // A title wider than the laptop screen cannot be shown whole by any window that fits it,
        // so no more than the screen's free width is asked for.
        const int title = std::min(TitleBarWidth(*window, window->windowTitle()), kLaptopFree.width());
        if (window->width() < title)
            faults.push_back("the title \"" + window->windowTitle().toStdString() + "\" needs " +
                             std::to_string(title) + " px; the window opens at " + std::to_string(window->width()));
    }

    std::vector<QAbstractButton*> buttons;
    std::vector<QHeaderView*> headers;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A window within the window is measured as a window of its own.
        if (w->window() != window || !w->isVisibleTo(window)) continue;
        // Within a scroll area a control must lie within the content the
        // area scrolls over (the parts of item views are theirs to place).
        const QAbstractScrollArea* area = ScrolledArea(w, window);
        const auto* scroll = qobject_cast<const QScrollArea*>(area);
        // Three cases: outside any area the window is the bound; inside a QScrollArea's content
        // that content is, since it may be larger than what is in sight; the content itself,
        // viewports, scroll bars and parts of item views get null and no test of place.
        const QWidget* within = !area ? window : scroll && scroll->widget() && scroll->widget()->isAncestorOf(w) ? scroll->widget() : nullptr;
        if (within && !within->rect().contains(InWindow(w, within, w->rect())))
            faults.push_back(Name(w) + " lies partly outside the " + (within == window ? "window" : "content of " + Name(area)) +
                             ": " + Place(InWindow(w, within, w->rect())) + " in " + Place(within->rect()));
        if (auto* a = qobject_cast<QScrollArea*>(w)) CheckScrollBars(a, faults);
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) CheckItemViewScrollBars(v, window, faults);
        if (auto* l = qobject_cast<QLabel*>(w)) CheckLabel(l, faults);
        // Kept even where CheckButton passes it over, as a tool button can cover a heading too.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            CheckButton(b, faults);
            buttons.push_back(b);
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) CheckGroupBox(g, faults);
        if (auto* c = qobject_cast<QComboBox*>(w)) CheckCombo(c, faults);
        if (auto* e = qobject_cast<QLineEdit*>(w)) CheckLineEdit(e, faults);
        if (auto* t = qobject_cast<QTableView*>(w)) CheckColumns(t, t->horizontalHeader(), faults);
        if (auto* t = qobject_cast<QTreeView*>(w)) CheckColumns(t, t->header(), faults);
        // A header is a child widget of its table or tree, so this walk meets it by itself.
        if (auto* h = qobject_cast<QHeaderView*>(w)) headers.push_back(h);
    }
    // A button laid over a grid must leave the grid's headings readable.
    for (QHeaderView* h : headers)
        for (const auto& [text, drawn] : HeaderTexts(h, window))
            for (const QAbstractButton* b : buttons) {
                // A button placed inside the header belongs to it and is not held to cover it.
                if (h->isAncestorOf(b)) continue;
                // Both rectangles are in the window's coordinates. The blank part of a heading
                // cell may be covered; touching its text is the fault, one line for each button
                // and heading.
                if (InWindow(b, window, b->rect()).intersects(drawn))
                    faults.push_back(Name(b, b->text()) + " covers the heading \"" + Text(text) + "\" of " +
                                     Name(h->parentWidget()));
            }
    return faults;
}

}  // namespace tarvelin::test
