#pragma once
// "Peak Center": the method, the pre-scan and move options and the elements
// the next peak center works on; plots the last search of one element.

#include <array>

#include "base/windows/TarvDialog.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormPEAK : public TarvDialog {
    Q_OBJECT

public:
    explicit FormPEAK(QWidget* parent = nullptr);

    void Command1_Click();
    void CommandPlotPeakCenter_Click();

    QListWidget* ListElements = nullptr;
    QPushButton *CommandPlotPeakCenter = nullptr, *Command1 = nullptr, *Command2 = nullptr;
    std::array<QRadioButton*, 3> OptionPeakCenterMethod{};
    QCheckBox *CheckPeakCenterPrescan = nullptr, *CheckPeakCenterMoveToOnPeaks = nullptr;

protected:
    void reject() override;
};

// The "Peaking" buttons: loads, shows the window and, after OK with the move
// option, moves the selected elements to their peaks.
void ShowFormPEAK();

}  // namespace tarvelin
