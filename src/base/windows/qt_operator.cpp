#include "base/windows/qt_operator.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <utility>

#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/windows/FormMSGBOXALL.h"
#include "base/windows/box_title.h"
#include "base/windows/FormMSGBOXPASSWORD.h"
#include "base/windows/FormMSGBOXTIM.h"
#include "base/windows/FormSTATUS.h"
#include "base/windows/FormSTATUSANAL.h"
#include "base/windows/FormSTATUSAUTO.h"

namespace tarvelin {

namespace {

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

struct ButtonSpec {
    QMessageBox::StandardButton button;
    MsgBoxAnswer answer;
};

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

QPointer<QPlainTextEdit>& TextLog() {
    static QPointer<QPlainTextEdit> textLog;
    return textLog;
}

// The printer the log is printed on; the set-up dialog changes it for the
// rest of the session.
QPrinter& LogPrinter() {
    static QPrinter printer;
    return printer;
}

QTextCharFormat FormatOf(const LogFont& font) {
    QTextCharFormat f;
    f.setFont(LogWindowFont(font), QTextCharFormat::FontPropertiesAll);
    return f;
}

// A box must be readable even while the program shows the busy pointer: the
// pointer is lifted while the box is up and put back when it closes.
class HourglassLifted {
public:
    explicit HourglassLifted(int depth) : busy_(depth > 0) {
        if (busy_) QApplication::restoreOverrideCursor();
    }
    ~HourglassLifted() {
        if (busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    HourglassLifted(const HourglassLifted&) = delete;
    HourglassLifted& operator=(const HourglassLifted&) = delete;

private:
    bool busy_;
};

// The progress windows while they are loaded. Closing one unloads it; the
// next use loads it afresh (the caller is never one of its own handlers).
QPointer<FormSTATUS>& ProgressForm(ProgressWindow window) {
    static QPointer<FormSTATUS> status;
    static QPointer<FormSTATUS> analysisStatus;
    return window == ProgressWindow::Status ? status : analysisStatus;
}

FormSTATUS* LoadedProgressForm(ProgressWindow window) {
    QPointer<FormSTATUS>& form = ProgressForm(window);
    if (form && form->Unloaded) delete form;
    if (!form) {
        QWidget* parent = QApplication::activeWindow();
        if (window == ProgressWindow::Status) form = new FormSTATUS(parent);
        else form = new FormSTATUSANAL(parent);
    }
    return form;
}

}  // namespace

namespace {

// Constant-initialised: the window's static initialiser may run first.
constinit FileInfoWindowProcedure fileInfoWindow = nullptr;

}  // namespace

namespace {

bool GlyphsOfOneWidth(const QFont& font) {
    const QFontMetricsF m(font);
    const qreal narrow = m.horizontalAdvance(QLatin1Char('i'));
    return narrow > 0 && narrow == m.horizontalAdvance(QLatin1Char('W'));
}

QString FixedWidthFamily() {
    // Qt's fixed-pitch flag is not trusted: some families report it clear
    // although every glyph has one width, which is what the columns of the
    // log need. The widths themselves decide.
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (GlyphsOfOneWidth(system)) return system.family();
    for (const QString& family : QFontDatabase::families())
        if (GlyphsOfOneWidth(QFont(family))) return family;
    return system.family();
}

}  // namespace

QString LogFontFamily(std::string_view name) {
    const QString family = ToQ(name).trimmed();
    for (const QString& installed : QFontDatabase::families())
        if (installed.compare(family, Qt::CaseInsensitive) == 0) return installed;
    return FixedWidthFamily();
}

QFont LogWindowFont(const LogFont& font) {
    QFont f(LogFontFamily(font.name));
    if (font.size > 0) f.setPointSize(font.size);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikethru);
    return f;
}

FileInfoWindowProcedure SetFileInfoWindowProcedure(FileInfoWindowProcedure procedure) {
    return std::exchange(fileInfoWindow, procedure);
}

void QtOperator::ShowFileInfo() {
    if (!fileInfoWindow) ThrowRunTimeError(kInvalidCall);
    fileInfoWindow(QApplication::activeWindow());
}

void QtOperator::ProgressShow(ProgressWindow window) {
    FormSTATUS* form = LoadedProgressForm(window);
    if (form->isVisible()) {
        form->raise();
    } else {
        form->RestartLines();
        form->show();
    }
}

void QtOperator::ProgressHide(ProgressWindow window) {
    if (FormSTATUS* form = ProgressForm(window)) {
        // Shown again, it shows the last line written.
        form->ShowWaitingLine();
        form->hide();
    }
}

void QtOperator::ProgressLabel(ProgressWindow window, std::string_view text) {
    QString line = ToQ(text);
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    LoadedProgressForm(window)->ShowLine(line);
}

void QtOperator::ProgressEnableNext(bool enabled) {
    static_cast<FormSTATUSANAL*>(LoadedProgressForm(ProgressWindow::AnalysisStatus))->CommandNext->setEnabled(enabled);
}

namespace {

// The automation status window, loaded at its first use and kept.
QPointer<FormSTATUSAUTO>& StatusAutoForm() {
    static QPointer<FormSTATUSAUTO> form;
    return form;
}

FormSTATUSAUTO* LoadedStatusAutoForm() {
    QPointer<FormSTATUSAUTO>& form = StatusAutoForm();
    if (!form) form = new FormSTATUSAUTO();
    return form;
}

}  // namespace

void QtOperator::StatusAutoShow(std::string_view text) {
    FormSTATUSAUTO* form = LoadedStatusAutoForm();
    form->ShowText(ToQ(text));
    if (!form->isVisible()) form->show();
    form->raise();
}

void QtOperator::StatusAutoHide() {
    if (QWidget* form = StatusAutoForm()) form->hide();
}

bool QtOperator::StatusAutoVisible() {
    QWidget* form = StatusAutoForm();
    return form && form->isVisible();
}

void QtOperator::Beep() { QApplication::beep(); }

std::optional<std::string> QtOperator::PasswordBox(std::string_view prompt, std::string_view title) {
    const HourglassLifted lifted(hourglassDepth_);
    FormMSGBOXPASSWORD box(QApplication::activeWindow());
    return box.Ask(ToQ(title), ToQ(prompt));
}

void QtOperator::SetLogWindow(QPlainTextEdit* textLog) {
    // Without an undo history: the document would keep every character ever
    // appended or trimmed for it, a few kilobytes per automated point, all
    // night long, whatever LogWindowBufferSize keeps on screen.
    if (textLog) textLog->document()->setUndoRedoEnabled(false);
    TextLog() = textLog;
}

void QtOperator::MsgBoxTim(std::string_view caption, std::string_view text, float seconds) {
    const HourglassLifted lifted(hourglassDepth_);
    FormMSGBOXTIM box(QApplication::activeWindow());
    box.ShowFor(ToQ(caption), ToQ(text), seconds);
}

void QtOperator::Notice(std::string_view caption, std::string_view text) {
    // Modeless: the calculation that raised it goes on while it is read.
    auto* box = new QMessageBox(QMessageBox::Warning, ToQ(caption), ToQ(text), QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    FitTitle(*box);
    box->show();
}

std::int16_t QtOperator::MsgBoxAll(std::string_view caption, std::string_view question) {
    const HourglassLifted lifted(hourglassDepth_);
    FormMSGBOXALL box(QApplication::activeWindow());
    return box.Ask(ToQ(caption), ToQ(question));
}

std::optional<std::string> QtOperator::GetFileName(const FileDialogRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), ToQ(request.title), ToQ(request.startFolder),
                       ToQ(QtFilterFromFilter(request.filter)));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(ToQ(request.defaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // A pattern such as "*.mdb" is a hint for the filter, not a name.
    if (!request.fileName.empty() && request.fileName.find('*') == std::string::npos)
        dialog.selectFile(ToQ(request.fileName));
    const QString extension = ToQ(request.defaultExtension);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        QString chosen = dialog.selectedFiles().first();
        if (!request.save || extension.isEmpty()) return chosen.toStdString();
        // A name to save under gets the file's extension when it has none;
        // one with another extension is refused while the dialog can still
        // be answered again, so the operator does not start over.
        const QString suffix = QFileInfo(chosen).suffix();
        if (suffix.isEmpty()) {
            if (!chosen.endsWith('.')) chosen += '.';
            return (chosen + extension).toStdString();
        }
        if (suffix.compare(extension, Qt::CaseInsensitive) == 0) return chosen.toStdString();
        MsgBox((QFileInfo(chosen).fileName() + " has another extension than ." + extension +
                ": name the file with the ." + extension + " extension, or with none and ." + extension +
                " is added")
                   .toStdString(),
               MsgBoxStyle::Exclamation, request.title);
        dialog.selectFile(QFileInfo(chosen).completeBaseName() + "." + extension);
    }
}

std::optional<std::string> QtOperator::BrowseForFolder(std::string_view startFolder, std::string_view title) {
    const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), ToQ(title), ToQ(startFolder));
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

std::int64_t QtOperator::LogWindowLength() {
    if (!TextLog()) return 0;
    return TextLog()->document()->characterCount() - 1;
}

void QtOperator::LogWindowRemoveStart(std::int64_t count) {
    if (!TextLog() || count <= 0) return;
    QTextDocument* document = TextLog()->document();
    const int length = static_cast<int>(LogWindowLength());
    // Up to the end of the line that holds the last character to drop, its
    // line end with it: the window keeps whole lines only.
    const QTextBlock last = document->findBlock(static_cast<int>(std::min<std::int64_t>(count, length)) - 1);
    const int end = last.isValid() ? std::min(last.position() + last.length(), length) : length;
    QTextCursor cursor(document);
    cursor.setPosition(0);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void QtOperator::LogWindowAppend(std::string_view text, const LogFont& font) {
    if (!TextLog()) return;
    QString lines = ToQ(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The caret goes to the end first: the operator may have clicked into the
    // text since the last flush. The batch goes in as one insertion, which a
    // plain-text window lays out only as far as it is shown.
    QTextCursor cursor(TextLog()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(lines, FormatOf(font));
    TextLog()->setTextCursor(cursor);
    TextLog()->setCurrentCharFormat(FormatOf(font));
    TextLog()->ensureCursorVisible();
}

bool QtOperator::PrintLogWindow() {
    if (!TextLog()) return false;
    QPrinter& printer = LogPrinter();
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    const bool hasSelection = TextLog()->textCursor().hasSelection();
    dialog.setOption(QAbstractPrintDialog::PrintSelection, hasSelection);
    if (hasSelection) dialog.setPrintRange(QAbstractPrintDialog::Selection);
    if (dialog.exec() != QDialog::Accepted) return false;
    Hourglass busy;
    if (hasSelection && printer.printRange() == QPrinter::Selection) {
        QTextDocument selection;
        QTextCursor(&selection).insertFragment(TextLog()->textCursor().selection());
        selection.print(&printer);
    } else {
        TextLog()->document()->print(&printer);
    }
    return true;
}

bool QtOperator::PrintSetup() {
    QPrintDialog dialog(&LogPrinter(), QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    return dialog.exec() == QDialog::Accepted;
}

bool QtOperator::ChooseLogFont(LogFont& font) {
    // The dialog opens on the font the log is shown in.
    const QFont initial = LogWindowFont(font);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, QApplication::activeWindow());
    if (!ok) return false;
    if (TextLog()) {
        QTextCharFormat f;
        f.setFont(chosen);
        TextLog()->mergeCurrentCharFormat(f);
    }
    font.name = chosen.family().toStdString();
    font.size = chosen.pointSize();
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    font.strikethru = chosen.strikeOut();
    return true;
}

MsgBoxAnswer QtOperator::MsgBox(std::string_view text, int style, std::string_view title) {
    const HourglassLifted lifted(hourglassDepth_);
    QMessageBox box(IconOf(style), ToQ(title), ToQ(text), QMessageBox::NoButton, QApplication::activeWindow());
    const auto specs = ButtonsOf(style);
    for (const auto& s : specs) box.addButton(s.button);
    const std::size_t defaultIndex = MsgBoxStyle::DefaultButton(style) == MsgBoxStyle::DefaultButton3 ? 2
                                     : MsgBoxStyle::DefaultButton(style) == MsgBoxStyle::DefaultButton2 ? 1
                                                                                                        : 0;
    if (defaultIndex < specs.size()) box.setDefaultButton(specs[defaultIndex].button);
    FitTitle(box);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& s : specs)
        if (s.button == pressed) return s.answer;
    // Closed with Escape or the title bar: Cancel where the box has one.
    for (const auto& s : specs)
        if (s.answer == MsgBoxAnswer::Cancel) return s.answer;
    return specs.front().answer;
}

std::optional<std::string> QtOperator::InputBox(std::string_view prompt, std::string_view title,
                                                std::string_view defaultText) {
    const HourglassLifted lifted(hourglassDepth_);
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(ToQ(title));
    dialog.setLabelText(ToQ(prompt));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(ToQ(defaultText));
    FitTitle(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

void QtOperator::SetHourglass(bool busy) {
    if (busy) {
        if (hourglassDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (hourglassDepth_ > 0) {
        if (--hourglassDepth_ == 0) QApplication::restoreOverrideCursor();
    }
}

}  // namespace tarvelin
