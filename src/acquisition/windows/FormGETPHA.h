#pragma once
// "PHA": the PHA and detector settings of the last sample's channels; a
// click on a row opens its "PHA Properties" a moment later, for that row or,
// with "Update Selected Elements", for every selected row.

#include "base/windows/TarvDialog.h"

class QCheckBox;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tarvelin {

class FormGETPHA : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormGETPHA(QWidget* parent = nullptr);

    // Shows the editor's grid.
    void Refresh();

    void GridElementList_Click();
    void Timer1_Timer();
    void Command2_Click();
    void Command1_Click();

    QTableWidget* GridElementList = nullptr;
    QTimer* Timer1 = nullptr;
    QCheckBox* CheckUpdateSelectedElements = nullptr;
    QPushButton *Command2 = nullptr, *Command1 = nullptr;
};

// The "PHA" button: loads the editor with the acquisition window's records
// and shows the window.
void ShowPHAWindow();

}  // namespace tarvelin
