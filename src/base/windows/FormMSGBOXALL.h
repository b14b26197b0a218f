#pragma once
// The four-button question box: Yes, No, Yes To All, Cancel. It ends only
// through its buttons.

#include <cstdint>

#include "base/windows/TarvDialog.h"

class QLabel;
class QPushButton;

namespace tarvelin {

class FormMSGBOXALL : public TarvDialog {
    Q_OBJECT

public:
    explicit FormMSGBOXALL(QWidget* parent = nullptr);

    // Shows the box modally; returns 6 Yes, 7 No, 8 Yes To All or 2 Cancel.
    std::int16_t Ask(const QString& caption, const QString& question);

    QLabel* Label1;
    QPushButton* Command1;  // Yes
    QPushButton* Command2;  // No
    QPushButton* Command3;  // Yes To All
    QPushButton* Command4;  // Cancel

    std::int16_t MsgBoxAllAnswer = 0;

public slots:
    void reject() override {}  // no close box, no Escape: only the buttons end it

private:
    void Answer(std::int16_t answer);
};

}  // namespace tarvelin
