#pragma once
// "Save StrataGem Output Format": the operator selects a group of samples
// measured at several voltages, chooses the output options and clicks
// "Output" for each group; "Close" ends. The options stay chosen for the
// next time the dialog opens in this program run.

#include "base/windows/TarvDialog.h"
#include "reports/stratagem_export.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormOUTPUT5 : public TarvDialog {
    Q_OBJECT

public:
    explicit FormOUTPUT5(QWidget* parent = nullptr);

    QListWidget* ListSelected;
    QLabel* LabelStatus;
    QRadioButton* OptionOutputType[2];
    QRadioButton* OptionAllOrAverage[2];
    QRadioButton* OptionSkipOrSetZeroValues[2];
    QCheckBox* CheckDoNotExportStandardCompositions;
    QPushButton* CommandOutput;
    QPushButton* CommandClose;

    // Prepares the dialog from the run and the kept options; false when the
    // run has nothing to output (the warning was shown).
    bool Load();
    void CommandOutput_Click();

private:
    void ShowView();
    void ReadView();
    StrataGemView view_;
    QButtonGroup *typeGroup_, *averageGroup_, *zeroGroup_;
};

// The Output menu's "Save StrataGem Format".
void TarvFormOutputSaveStrataGem();

}  // namespace tarvelin
