#pragma once
// The "Faraday Cup Stage" window: where on the stage the Faraday cup sits.
// The caller fills it with FaradayStageLoad, shows it modally and tests
// CancelFlag afterwards.

#include <array>

#include "base/windows/TarvDialog.h"

class QLineEdit;
class QPushButton;

namespace tarvelin {

class FormFARADAYSTAGE : public TarvDialog {
    Q_OBJECT

public:
    explicit FormFARADAYSTAGE(QWidget* parent = nullptr);

    std::array<QLineEdit*, 6> TextPosition{};
    QPushButton* Command1;  // OK
    QPushButton* Command2;  // Update
    QPushButton* Command3;  // Measure
    QPushButton* Command4;  // Cancel

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

public slots:
    void reject() override;  // Escape is Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void ShowTexts();
    void TakeTexts();
    // Takes the boxes and stores them; when they are all accepted goes on
    // with `next`.
    void SaveThen(void (FormFARADAYSTAGE::*next)());
    void Measure();
};

}  // namespace tarvelin
