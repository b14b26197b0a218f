#pragma once
// "Acquisition Properties": the order number, background types and EDS flag
// of one channel of the acquisition options' grid.

#include "base/windows/TarvDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tarvelin {

class FormSETOPT : public TarvDialog {
    Q_OBJECT

public:
    explicit FormSETOPT(QWidget* parent = nullptr);

    void Refresh();
    void Command1_Click();
    void Command2_Click();

    QGroupBox* Frame1 = nullptr;
    QLineEdit* TextOrderNumber = nullptr;
    QLabel* LabelSpectrometerOrderNumber = nullptr;
    QLabel* LabelAcquisitionOrder = nullptr;
    QRadioButton *OptionStdOffPeak = nullptr, *OptionStdMAN = nullptr;
    QRadioButton *OptionUnkOffPeak = nullptr, *OptionUnkMAN = nullptr;
    QCheckBox* CheckEDSWeightPercentsElement = nullptr;
    QLabel* LabelEDS = nullptr;
};

}  // namespace tarvelin
