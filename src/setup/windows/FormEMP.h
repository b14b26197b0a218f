#pragma once
// "Add Empirical": the run's empirical MACs or APFs chosen from EMPMAC.DAT
// or EMPAPF.DAT.

#include "base/windows/TarvDialog.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace tarvelin {

class FormEMP : public TarvDialog {
    Q_OBJECT

public:
    explicit FormEMP(QWidget* parent = nullptr);

    void Refresh();
    void Command1_Click();  // Cancel
    void Command2_Click();  // OK
    void Command3_Click();  // Add To Run >>
    void Command4_Click();  // Delete From Run

    QListWidget* ListAvailableEmp = nullptr;
    QListWidget* ListCurrentEmp = nullptr;
    QLabel* LabelAvailable = nullptr;
    QLabel* LabelCurrent = nullptr;
    QLabel* LabelReNormalizeFactor = nullptr;
    QLineEdit* TextReNormalizeFactor = nullptr;
    QLabel* LabelReNormalize = nullptr;

protected:
    QString HelpKey() const override;
};

// Makes the window what the empirical MAC and APF menu commands open.
void RegisterFormEMPWindow();

}  // namespace tarvelin
