#pragma once
// The About window: the program's icon, name and version, and the
// disclaimer. Shown modally from the Help menu.

#include "base/windows/TarvDialog.h"

class QLabel;
class QPushButton;

namespace tarvelin {

class FormABOUT : public TarvDialog {
    Q_OBJECT

public:
    explicit FormABOUT(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* LabelAbout;
    QLabel* LabelDisclaimer;
    QPushButton* Command1;  // OK

    // The text of LabelAbout: the executable's name and the version first.
    static QString AboutText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Activate();
};

}  // namespace tarvelin
