#pragma once
// "Calculation Options": the calculation options of one sample, edited on a
// working copy; OK checks them and stores them (OptionsSave), Cancel leaves
// the sample as it was.

#include "analysis/sample_options.h"
#include "base/windows/TarvDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormOPTIONS : public CancellableDialog {
    Q_OBJECT

public:
    // Edits `records` (OptionsSample filled by the caller); `labels` are the
    // selected samples the options will be written to.
    FormOPTIONS(OptionsRecords& records, const std::vector<std::string>& labels, QWidget* parent = nullptr);

    QListWidget* ListSelected;
    QPushButton* Command1;  // OK
    QPushButton* Command2;  // Cancel
    QRadioButton* OptionEDSWeightPercentsUse[2];
    QRadioButton* OptionIntegratedIntensitiesUse[2];
    QCheckBox* CheckDisplayAsOxide;
    QCheckBox* CheckAtomicPercent;
    QCheckBox* CheckDetectionLimits;
    QRadioButton* OptionOxide;
    QRadioButton* OptionElemental;
    QCheckBox* CheckDifference;
    QComboBox* ComboDifference;
    QCheckBox* CheckStoichiometry;
    QLineEdit* TextStoichiometry;
    QComboBox* ComboStoichiometry;
    QCheckBox* CheckRelative;
    QLineEdit* TextRelative;
    QComboBox* ComboRelative;
    QComboBox* ComboRelativeTo;
    QCheckBox* CheckFormula;
    QLineEdit* TextFormula;
    QComboBox* ComboFormula;
    QRadioButton* OptionMineral[6];

private:
    void Show(const OptionsDialogState& state);
    OptionsDialogState Read() const;
    void Command1_Click();
    void CheckDisplayAsOxide_Click();
    void CheckFormula_Click();
    void OptionMineral_Click(int group);

    OptionsRecords& records_;
    OptionsDialogState state_;  // the combo items and enables of the last load
    QButtonGroup* edsGroup_;
    QButtonGroup* integratedGroup_;
    QButtonGroup* mineralGroup_;
};

}  // namespace tarvelin
