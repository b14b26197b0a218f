#pragma once
// "Confirm Motors and Crystal Positions": at start-up the operator confirms
// or corrects where the program believes the motors are and which crystal
// each tunable spectrometer has in place. Filled by MoveLoad, shown modally.

#include <array>

#include "acquisition/move_window.h"
#include "base/windows/TarvDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvelin {

class FormMOVE2 : public TarvDialog {
    Q_OBJECT

public:
    explicit FormMOVE2(QWidget* parent = nullptr);

    std::array<QLabel*, kMoveStageBoxes> LabelStage{};
    std::array<QLineEdit*, kMoveStageBoxes> TextStageTargetPos{};
    std::array<QLabel*, kMoveSpecBoxes> LabelSpec{};
    std::array<QLineEdit*, kMoveSpecBoxes> TextSpecTargetPos{};
    std::array<QComboBox*, kMoveSpecBoxes> ComboSpecCrystalPos{};
    QPushButton* CommandOK;
    QPushButton* CommandCancel;

    void CommandOK_Click();
    void CommandCancel_Click();

public slots:
    void reject() override;  // Escape is Cancel

private:
    MoveBoxes Boxes() const;
    MoveBoxes shown_;
};

// Shows the window modally after MoveLoad; true on OK.
bool ShowFormMOVE2();

}  // namespace tarvelin
