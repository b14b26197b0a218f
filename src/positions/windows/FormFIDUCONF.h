#pragma once
// The "Modify Fiducial Positions" window: the description and the X, Y, Z
// and W of the three points of the fiducial set being worked on, with an
// "Update" per point that takes the current stage position and "Stage" for
// the stage map. OK closes only when the points are accepted; Cancel stops
// the command that showed it.

#include "base/windows/TarvDialog.h"
#include "positions/fiducial_sets.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvelin {

class FormFIDUCONF : public TarvDialog {
    Q_OBJECT

public:
    explicit FormFIDUCONF(QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QLineEdit* TextDescription;
    QLabel* LabelPoint[3];
    QLineEdit *TextX[3], *TextY[3], *TextZ[3], *TextW[3];
    QPushButton* CommandUpdate[3];
    QPushButton *CommandOK, *CommandCancel, *CommandStage;

    // Fills the window from the working set (mode 1 edit, 0 view).
    void FiducialConfirmLoad(std::int16_t mode);
    FiducialConfirmFields Fields() const;
    void CommandOK_Click();
    void CommandCancel_Click();
    void CommandUpdate_Click(int row);
    void CommandStage_Click();

private:
    void Show(const FiducialConfirmFields& fields);
    FiducialConfirmFields loaded_;
};

}  // namespace tarvelin
