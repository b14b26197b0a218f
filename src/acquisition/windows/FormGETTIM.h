#pragma once
// "Count Times": the count times of every channel of the run's last sample,
// the beam count time (or averages) and nominal beam, and the estimate of
// each spectrometer's acquisition time as yellow bars on black. A click on a
// channel row opens "Count Time Properties" a moment later.

#include <array>

#include "acquisition/time_estimate.h"
#include "base/windows/TarvDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableWidget;
class QTimer;

namespace tarvelin {

class FormGETTIM : public TarvDialog {
    Q_OBJECT

public:
    explicit FormGETTIM(QWidget* parent = nullptr);

    void Refresh();
    // Shows the editor's time estimate.
    void ShowEstimate();
    // The grid's selected rows and the check box into the editor's state.
    void CollectSelection();

    void Command2_Click();  // OK
    void Command1_Click();  // Cancel
    void GridElementList_Click();
    void Timer1_Timer();

    QTableWidget* GridElementList = nullptr;
    QTimer* Timer1 = nullptr;
    QCheckBox* CheckUpdateSelectedElements = nullptr;
    QLabel* LabelFaradayCountTime = nullptr;
    QLineEdit* TextFaradayCountTime = nullptr;
    QLabel* LabelNominalBeam = nullptr;
    QLineEdit* TextNominalBeam = nullptr;
    std::array<QProgressBar*, kTimeEstimateGauges> GaugeTime{};
    std::array<QLabel*, kTimeEstimateGauges> LabelTime{};
    QLabel* LabelSeconds = nullptr;
    QLabel* LabelReturnTime = nullptr;
};

// Loads the editor and shows the window modally; nothing when the load failed.
void ShowFormGETTIM(QWidget* parent = nullptr);

}  // namespace tarvelin
