#pragma once
// "Peak and Scan": the grid of the last sample's channels in four views and
// the run-wide stage step; a click on a tunable channel's row opens its
// "Peak and Scan Properties" a moment later.

#include <array>

#include "base/windows/TarvDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace tarvelin {

class FormGETPEAK : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormGETPEAK(QWidget* parent = nullptr);

    // Shows the editor's grid and stage step.
    void Refresh();

    void OptionDisplay_Click(int index);
    void GridElementList_Click();
    void Timer1_Timer();
    void Command9_Click();
    void Command10_Click();

    std::array<QRadioButton*, 4> OptionDisplay{};
    QTableWidget* GridElementList = nullptr;
    QTimer* Timer1 = nullptr;
    QCheckBox *CheckWavescanXIncrement = nullptr, *CheckPeakingXIncrement = nullptr;
    QLineEdit *TextWavescanXIncrement = nullptr, *TextWavescanXIncrementInterval = nullptr;
    QPushButton *Command9 = nullptr, *Command10 = nullptr;
};

// The "Peak/Scan Options" button: loads the editor and shows the window.
void ShowPeakScanWindow();

}  // namespace tarvelin
