#pragma once
// "Add Standards to Run": standards of the standards database added to the
// run's list and removed from it.

#include "base/windows/TarvDialog.h"

class QListWidget;
class QPushButton;

namespace tarvelin {

class FormADDSTD : public TarvDialog {
    Q_OBJECT

public:
    explicit FormADDSTD(QWidget* parent = nullptr);

    // Shows the state of AddStd.
    void Refresh();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    QListWidget* ListAvailableStandards = nullptr;
    QListWidget* ListCurrentStandards = nullptr;
};

// Makes the window what its menu command or button opens.
void RegisterFormADDSTDWindow();

}  // namespace tarvelin
