/*
 * Asks for a password in a masked field and returns it to the caller. Ask empties the field and
 * PasswordText, runs the box, and takes out whatever PasswordSave put there. Only OK reaches
 * PasswordSave, so Cancel and the close button both give no value.
 */
#include "base/windows/FormMSGBOXPASSWORD.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/text.h"
#include "base/windows/box_title.h"

namespace tarvelin {

FormMSGBOXPASSWORD::FormMSGBOXPASSWORD(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormMSGBOXPASSWORD");
    setWindowTitle("Password Required");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(401, 185);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 8, 385, 105);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);

    TextPassword = new QLineEdit(this);
    TextPassword->setObjectName("TextPassword");
    TextPassword->setGeometry(8, 120, 385, 23);
    TextPassword->setEchoMode(QLineEdit::Password);

    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(120, 152, 73, 25);
    Command1->setDefault(true);
    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");
    Command2->setGeometry(208, 152, 73, 25);
    connect(Command1, &QPushButton::clicked, this, [this] { PasswordSave(); });
    connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
}

std::optional<std::string> FormMSGBOXPASSWORD::Ask(const QString& caption, const QString& label) {
    setWindowTitle(caption);
    FitTitle(*this);
    Label1->setText(label);
    TextPassword->clear();
    // Without this reset a Cancel could return the text of an earlier call.
    PasswordText.reset();
    exec();
    // The typed text leaves the box with the answer and nowhere else.
    TextPassword->clear();
    // Exchanging leaves the member without a value; a plain move would leave it holding a
    // moved-from string.
    return std::exchange(PasswordText, std::nullopt);
}

void FormMSGBOXPASSWORD::PasswordSave() {
    // OK on an empty field still stores a value, the empty string, which the caller can tell from
    // Cancel's nullopt.
    PasswordText = Trim(TextPassword->text().toStdString());
    accept();
}

}  // namespace tarvelin
