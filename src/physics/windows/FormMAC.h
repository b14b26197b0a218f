#pragma once
// "Mass Absorption Coefficients": the MAC table of the run, chosen among the
// five tables of the program folder. OK takes a table whose file exists into
// the caller's copy of the selections; a missing file is refused, naming it,
// and the window stays open with the earlier choice kept. A note says that
// the second table's file holds the first table's coefficients.

#include "base/windows/TarvDialog.h"
#include "physics/zaf_presets.h"

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace tarvelin {

// The window's note on the second table, also the tip of its option.
inline constexpr const char* kCitzmuNote =
    "CITZMU.DAT holds the coefficients of LINEMU.DAT: the published coefficients of Heinrich (1966) and Henke "
    "and Ebisu (1974) are not shipped, so choosing CITZMU gives the same values as LINEMU.";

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
