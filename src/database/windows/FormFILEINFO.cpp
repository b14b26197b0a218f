/*
 * Lays out the file information dialog and moves its texts between the widgets and the shared
 * FileInfoWindow. ShowTexts fills the widgets at the end of the constructor, so FileInfoWindow
 * must be loaded before the form is made. TakeTexts is the way back: it runs before FileInfoSave
 * on OK and before FileInfoUserChange on each edit of the user, so both work on what is on the
 * screen. A static initializer hands ShowFileInfoWindow to core code as the procedure that opens
 * the window.
 */
#include "database/windows/FormFILEINFO.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/windows/qt_operator.h"
#include "base/windows/qt_text.h"
#include "base/windows/window_helpers.h"
#include "database/file_information.h"

namespace tarvelin {

namespace {

// In pixels. It is the least width of the fields and, less 8, the width to which ShowTexts
// shortens the file name.
constexpr int kFieldWidth = 420;

// The multi-line box shows line breaks as the editor has them; the stored
// text keeps the program's CR LF.
QString FromStored(const std::string& s) { return Q(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// The reverse of FromStored: "a\nb" becomes "a\r\nb". The input must have bare LF breaks, as
// toPlainText gives them; a CR LF would come out as CR CR LF.
std::string ToStored(const QString& s) {
    QString text = s;
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
}

QLabel* FormFileinfoValueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(kFieldWidth);
    return label;
}

QLineEdit* TextBox(const char* name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMinimumWidth(kFieldWidth);
    return box;
}

}  // namespace

FormFILEINFO::FormFILEINFO(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormFILEINFO");
    setWindowTitle("File Information");
    // Replaces the window flags as a whole: with CustomizeWindowHint only the hints named here
    // apply, so the title bar has no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Flags.CancelFlag = false;  // as the window loads

    LabelFileName = FormFileinfoValueLabel("LabelFileName", this);
    LabelVersion = FormFileinfoValueLabel("LabelVersion", this);
    LabelType = FormFileinfoValueLabel("LabelType", this);
    TextUser = TextBox("TextUser", this);
    TextTitle = TextBox("TextTitle", this);
    LabelCustom1 = new QLabel(this);
    LabelCustom1->setObjectName("LabelCustom1");
    LabelCustom2 = new QLabel(this);
    LabelCustom2->setObjectName("LabelCustom2");
    LabelCustom3 = new QLabel(this);
    LabelCustom3->setObjectName("LabelCustom3");
    TextCustom1 = TextBox("TextCustom1", this);
    TextCustom2 = TextBox("TextCustom2", this);
    TextCustom3 = TextBox("TextCustom3", this);
    TextDescription = new QPlainTextEdit(this);
    TextDescription->setObjectName("TextDescription");
    TextDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next field instead of typing a tab into the description.
    TextDescription->setTabChangesFocus(true);
    // Room for four lines plus 12 pixels: a line spacing of 15 gives 72. Longer texts scroll.
    TextDescription->setFixedHeight(QFontMetrics(TextDescription->font()).lineSpacing() * 4 + 12);
    TextDescription->installEventFilter(this);  // selects its text on entry, as the one-line boxes do
    LabelDateCreated = FormFileinfoValueLabel("LabelDateCreated", this);
    LabelDateModified = FormFileinfoValueLabel("LabelDateModified", this);
    LabelLastUpdated = FormFileinfoValueLabel("LabelLastUpdated", this);

    auto* fields = new QGridLayout;
    int row = 0;
    // Puts a caption and its field in the next grid row, so the order of the calls is the order on
    // the screen. The description's caption is aligned to the top because its field is several
    // lines high.
    auto add = [&](QLabel* caption, QWidget* field) {
        caption->setAlignment(Qt::AlignRight | (field == TextDescription ? Qt::AlignTop : Qt::AlignVCenter));
        caption->setBuddy(field);
        fields->addWidget(caption, row, 0);
        fields->addWidget(field, row, 1);
        ++row;
    };
    add(new QLabel("File Name", this), LabelFileName);
    add(new QLabel("Version", this), LabelVersion);
    add(new QLabel("Type", this), LabelType);
    add(new QLabel("User", this), TextUser);
    add(new QLabel("Title", this), TextTitle);
    // These three captions are members because their words come from FileInfoWindow in ShowTexts;
    // the others are fixed.
    add(LabelCustom1, TextCustom1);
    add(LabelCustom2, TextCustom2);
    add(LabelCustom3, TextCustom3);
    add(new QLabel("Description", this), TextDescription);
    add(new QLabel("Date Created", this), LabelDateCreated);
    add(new QLabel("Date Modified", this), LabelDateModified);
    add(new QLabel("Last Updated", this), LabelLastUpdated);

    // Sets Command1 and Command2, which have no value until then, so the connects must come after
    // it.
    QHBoxLayout* buttons = MiscOkCancelRow(this, Command1, Command2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The window keeps to the size its contents need and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &FormFILEINFO::reject);
    // Only the operator's typing looks the user up, not the texts loaded.
    connect(TextUser, &QLineEdit::textEdited, this, [this] { TextUser_Change(); });

    ShowTexts();
}

void FormFILEINFO::ShowTexts() {
    const FileInfoWindowTexts& w = FileInfoWindow;
    // A long name is shortened in its middle; the whole name is its tip.
    const QString name = Q(w.LabelFileName);
    LabelFileName->setText(QFontMetrics(LabelFileName->font()).elidedText(name, Qt::ElideMiddle, kFieldWidth - 8));
    LabelFileName->setToolTip(name);
    LabelVersion->setText(Q(w.LabelVersion));
    LabelType->setText(Q(w.LabelType));
    TextUser->setText(Q(w.TextUser));
    LabelCustom1->setText(Q(w.LabelCustom1));
    LabelCustom2->setText(Q(w.LabelCustom2));
    LabelCustom3->setText(Q(w.LabelCustom3));
    LabelDateCreated->setText(Q(w.LabelDateCreated));
    LabelDateModified->setText(Q(w.LabelDateModified));
    LabelLastUpdated->setText(Q(w.LabelLastUpdated));
    ShowEditableTexts();
}

// Kept apart from ShowTexts because TextUser_Change calls it during typing: TextUser is left out,
// since setText would throw the cursor to the end of the box.
void FormFILEINFO::ShowEditableTexts() {
    const FileInfoWindowTexts& w = FileInfoWindow;
    TextTitle->setText(Q(w.TextTitle));
    TextCustom1->setText(Q(w.TextCustom1));
    TextCustom2->setText(Q(w.TextCustom2));
    TextCustom3->setText(Q(w.TextCustom3));
    TextDescription->setPlainText(FromStored(w.TextDescription));
}

// Only the editable texts go back. The labels cannot change, and LabelFileName may hold a
// shortened name that must not replace the whole one.
void FormFILEINFO::TakeTexts() {
    FileInfoWindowTexts& w = FileInfoWindow;
    w.TextUser = TextUser->text().toStdString();
    w.TextTitle = TextTitle->text().toStdString();
    w.TextCustom1 = TextCustom1->text().toStdString();
    w.TextCustom2 = TextCustom2->text().toStdString();
    w.TextCustom3 = TextCustom3->text().toStdString();
    w.TextDescription = ToStored(TextDescription->toPlainText());
}

void FormFILEINFO::Command1_Click() {
    TakeTexts();
    // After a failed save the window stays open with the texts as typed.
    if (EntryPoint("Command1_Click", [] { FileInfoSave(); })) accept();
}

void FormFILEINFO::TextUser_Change() {
    // Edits in the other boxes must be in FileInfoWindow before the lookup, or ShowEditableTexts
    // would overwrite them with older texts.
    TakeTexts();
    if (EntryPoint("TextUser_Change", [] { FileInfoUserChange(); })) ShowEditableTexts();
}

}  // namespace tarvelin

namespace {

// The form lives for one showing only. The result of exec() is not passed on; a caller learns of a
// cancel from Flags.CancelFlag.
void ShowFileInfoWindow(QWidget* parent) {
    tarvelin::FormFILEINFO form(parent);
    form.exec();
}

}  // namespace

// The Qt operator shows this window when core code asks for the file
// information; the windows library's link options keep this symbol.
extern "C" const bool tarvelin_file_info_window_installed =
    (tarvelin::SetFileInfoWindowProcedure(&ShowFileInfoWindow), true);
