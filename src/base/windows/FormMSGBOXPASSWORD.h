#pragma once
// The password box of the remote-login interface: a label, a masked text
// box, OK and Cancel. The text is kept only in memory, for the caller.

#include <optional>
#include <string>

#include "base/windows/TarvDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvelin {

class FormMSGBOXPASSWORD : public TarvDialog {
    Q_OBJECT

public:
    explicit FormMSGBOXPASSWORD(QWidget* parent = nullptr);

    // Shows the box modally; the trimmed text on OK, nothing on Cancel.
    std::optional<std::string> Ask(const QString& caption, const QString& label);

    QLabel* Label1;
    QLineEdit* TextPassword;
    QPushButton* Command1;  // OK
    QPushButton* Command2;  // Cancel

private:
    void PasswordSave();
    std::optional<std::string> PasswordText;
};

}  // namespace tarvelin
