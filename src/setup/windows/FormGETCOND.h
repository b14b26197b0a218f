#pragma once
// "Analytical Conditions" of samples: the acquisition's current sample, or
// every selected sample of the Analyze window. The caller fills it with
// GetCondLoad, shows it modally and, unless Flags.CancelFlag is set, takes
// the result with GetCondReturn.

#include "base/windows/TarvDialog.h"
#include "setup/windows/condition_widgets.h"

class QListWidget;
class QPushButton;

namespace tarvelin {

class FormGETCOND : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormGETCOND(QWidget* parent = nullptr);

    void Refresh();
    void Command1_Click();  // OK
    void Command2_Click();  // Cancel
    void CommandFaradayStage_Click();

    QListWidget* ListSelected = nullptr;
    ConditionWidgets Conditions;
    QPushButton* CommandFaradayStage = nullptr;
};

// Shows the dialog modally as GetCondLoad left it; true for its OK.
bool ShowFormGETCOND(QWidget* parent = nullptr);

}  // namespace tarvelin
