#pragma once
// "Matrix Correction Methods": the correction method of the run and the use
// of empirical alpha factors, with the ZAF selections ("Options") and the
// MAC table ("MACs") one level down. All three windows edit one copy of the
// selections; only this window's OK puts it in force, so a Cancel here
// leaves every selection as it was, whatever the sub-windows confirmed.

#include "base/windows/TarvDialog.h"
#include "physics/zaf_presets.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormGETZAFALL : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormGETZAFALL(QWidget* parent = nullptr);

    QRadioButton* Option6[5];  // index = CorrectionFlag
    QCheckBox* CheckEmpiricalAlphaFlag;
    QPushButton* Command1;  // OK
    QPushButton* Command2;  // Cancel
    QPushButton* CommandOptions;
    QPushButton* Command3;  // MACs

    // The selections being edited.
    const ZAFSelections& Working() const { return work_; }

    // The sub-windows, shown modally; a test replaces them to drive them.
    void GetZAFAllOptions();
    void Command3_Click();

private:
    void GetZAFAllLoad();
    void GetZAFAllSave();
    void Option6_Click(int index);
    void Command1_Click();

    QButtonGroup* group_;
    ZAFSelections work_;
};

// The matrix-correction step of the Analytical menu's "ZAF Selections": shows
// "Matrix Correction Methods" modally over `parent`. True when the operator
// confirmed a change (the selections are then in force and
// UpdateAlphaFactorsFlag is set); false and CancelFlag set when cancelled.
bool ShowFormGETZAFALL(QWidget* parent);

}  // namespace tarvelin
