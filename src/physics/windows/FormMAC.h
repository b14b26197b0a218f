#pragma once
// "Mass Absorption Coefficients": the MAC table of the run, chosen among the
// five tables of the program folder. OK takes a table whose file exists into
// the caller's copy of the selections; a missing file is refused, naming it,
// and the window stays open with the earlier choice kept.

#include "base/windows/TarvDialog.h"
#include "physics/zaf_presets.h"

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormMAC : public TarvDialog {
    Q_OBJECT

public:
    FormMAC(ZAFSelections& work, QWidget* parent = nullptr);

    QRadioButton* Option6[5];  // option k is MACTypeFlag k + 1
    QPushButton* Command1;     // OK
    QPushButton* Command2;     // Cancel

private:
    void GetZAFAllLoadMAC();
    void Command1_Click();

    ZAFSelections& work_;
    QButtonGroup* group_;
};

}  // namespace tarvelin
