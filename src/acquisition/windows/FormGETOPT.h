#pragma once
// "Acquisition Options": the run-wide acquisition options and, in its grid,
// the order number, background types and EDS flag of each channel of the
// run's current sample. A click on a channel row opens "Acquisition
// Properties" a moment later; OK stores all, Cancel nothing.

#include <array>

#include "acquisition/acquisition_options.h"
#include "base/windows/TarvDialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace tarvelin {

class FormGETOPT : public TarvDialog {
    Q_OBJECT

public:
    explicit FormGETOPT(QWidget* parent = nullptr);

    // Shows the editor's state.
    void Refresh();
    // Writes the controls back into the editor's state.
    void Collect();

    void Command1_Click();
    void Command2_Click();
    void GridElementList_Click();
    void Timer1_Timer();

    std::array<QRadioButton*, 4> OptionAcquisitionOrder{};
    std::array<QRadioButton*, 2> OptionAcquisitionMotion{};
    std::array<QRadioButton*, 2> OptionExcelMethod{};
    std::array<QCheckBox*, kOptionChecks> Checks{};
    QLineEdit* TextSMTPAddressTo = nullptr;
    QTableWidget* GridElementList = nullptr;
    QTimer* Timer1 = nullptr;
    QGroupBox* FrameAcquisitionOrder = nullptr;

private:
    QButtonGroup *orderGroup_ = nullptr, *motionGroup_ = nullptr, *excelGroup_ = nullptr;
};

// Loads the editor and shows the dialog modally; nothing when the load failed.
void ShowFormGETOPT(QWidget* parent = nullptr);

}  // namespace tarvelin
