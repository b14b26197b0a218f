#pragma once
// "Analytical Conditions" of the run defaults that new samples take, with
// named column conditions recalled from COLUMN.DAT as their name is typed.
// Opened by name it first loads the run's defaults (CondLoad) and shows
// modally; Cancel sets Flags.CancelFlag.

#include "base/windows/TarvDialog.h"
#include "setup/windows/condition_widgets.h"

namespace tarvelin {

class FormCOND : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormCOND(QWidget* parent = nullptr);

    void Refresh();
    void Command1_Click();  // OK
    void Command2_Click();  // Cancel
    void TextColumnConditionString_Change();

    ConditionWidgets Conditions;

private:
    bool refreshing_ = false;
};

// Shows the dialog modally as CondLoad left it; true for its OK.
bool ShowFormCOND(QWidget* parent = nullptr);

}  // namespace tarvelin
