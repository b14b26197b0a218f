/*
 * Turns the toolkit-free operator calls into modal Qt dialogs and a wait cursor. A style number is
 * split into button set, icon and default button; the pressed Qt button is then mapped back to an
 * answer through the same list that built the box. Message boxes and the hourglass share
 * hourglassDepth_, which tells a box whether a wait cursor has to be lifted while it is open.
 */
#include "shell/windows/qt_operator.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tarvelin {

namespace {

// The size is passed along because a string_view need not end in a null character.
QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

struct ButtonSpec {
    QMessageBox::StandardButton button;
    MsgBoxAnswer answer;
};

// The order matters: the default button is picked by index, and the first entry is the last resort
// when a box is closed without a button.
std::vector<ButtonSpec> ButtonsOf(int style) {
    using B = QMessageBox;
    using A = MsgBoxAnswer;
    switch (MsgBoxStyle::Buttons(style)) {
        case MsgBoxStyle::OkCancel: return {{B::Ok, A::Ok}, {B::Cancel, A::Cancel}};
        case MsgBoxStyle::AbortRetryIgnore: return {{B::Abort, A::Abort}, {B::Retry, A::Retry}, {B::Ignore, A::Ignore}};
        case MsgBoxStyle::YesNoCancel: return {{B::Yes, A::Yes}, {B::No, A::No}, {B::Cancel, A::Cancel}};
        case MsgBoxStyle::YesNo: return {{B::Yes, A::Yes}, {B::No, A::No}};
        case MsgBoxStyle::RetryCancel: return {{B::Retry, A::Retry}, {B::Cancel, A::Cancel}};
        default: return {{B::Ok, A::Ok}};
    }
}

QMessageBox::Icon IconOf(int style) {
    switch (MsgBoxStyle::Icon(style)) {
        case MsgBoxStyle::Stop: return QMessageBox::Critical;
        case MsgBoxStyle::Question: return QMessageBox::Question;
        case MsgBoxStyle::Exclamation: return QMessageBox::Warning;
        case MsgBoxStyle::Information: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

}  // namespace

MsgBoxAnswer QtOperator::MsgBox(std::string_view text, int style, std::string_view title) {
    // A box must be readable even while the program shows the busy pointer.
    const bool busy = hourglassDepth_ > 0;
    // One restore is enough at any depth, since SetHourglass pushes a single cursor for all nested
    // requests.
    if (busy) QApplication::restoreOverrideCursor();

    QMessageBox box(IconOf(style), ToQ(title), ToQ(text), QMessageBox::NoButton, QApplication::activeWindow());
    const auto specs = ButtonsOf(style);
    for (const auto& s : specs) box.addButton(s.button);
    const std::size_t defaultIndex = MsgBoxStyle::DefaultButton(style) == MsgBoxStyle::DefaultButton3 ? 2
                                     : MsgBoxStyle::DefaultButton(style) == MsgBoxStyle::DefaultButton2 ? 1
                                                                                                        : 0;
    // A style may name a button the set lacks: YesNo with DefaultButton3 gives index 2 for two
    // entries, and no default is set.
    if (defaultIndex < specs.size()) box.setDefaultButton(specs[defaultIndex].button);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());

    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const auto& s : specs)
        if (s.button == pressed) return s.answer;
    // Closed with Escape or the title bar: Cancel where the box has one.
    for (const auto& s : specs)
        if (s.answer == MsgBoxAnswer::Cancel) return s.answer;
    // ButtonsOf returns at least one entry for every style, so front() is valid here.
    return specs.front().answer;
}

std::optional<std::string> QtOperator::InputBox(std::string_view prompt, std::string_view title,
                                                std::string_view defaultText) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(QApplication::activeWindow(), ToQ(title), ToQ(prompt), QLineEdit::Normal, ToQ(defaultText), &ok);
    // Cancelling gives nullopt, while accepting an empty line gives an empty string.
    if (!ok) return std::nullopt;
    return text.toStdString();
}

// Nested requests are counted, so two overlapping Hourglass objects take the depth through 1, 2,
// 1, 0 and the cursor changes at the first and last step. A surplus false at depth 0 is ignored.
void QtOperator::SetHourglass(bool busy) {
    if (busy) {
        if (hourglassDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (hourglassDepth_ > 0) {
        if (--hourglassDepth_ == 0) QApplication::restoreOverrideCursor();
    }
}

}  // namespace tarvelin
