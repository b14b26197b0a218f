#pragma once
// "Count Time Properties": the eight count-time values of one channel, or
// of every selected channel with "Update Selected Elements".

#include <array>

#include "acquisition/count_times.h"
#include "base/windows/TarvDialog.h"

class QGroupBox;
class QLineEdit;

namespace tarvelin {

class FormSETTIM : public TarvDialog {
    Q_OBJECT

public:
    explicit FormSETTIM(QWidget* parent = nullptr);

    void Refresh();
    void Command1_Click();  // OK
    void Command2_Click();  // Cancel

    QGroupBox* Frame1 = nullptr;
    // TextOnTime, TextHiTime, TextLoTime, TextUnknownMax, TextUnknownFactor,
    // TextWaveTime, TextPeakTime, TextQuickTime.
    std::array<QLineEdit*, kCountTimeBoxes> Text{};
};

}  // namespace tarvelin
