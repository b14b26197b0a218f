#pragma once
// "Update Sample Dead Time Constants": one scaler's dead time replaced in
// stored samples.

#include "base/windows/TarvDialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;

namespace tarvelin {

class FormGETDEAD : public TarvDialog {
    Q_OBJECT

public:
    explicit FormGETDEAD(QWidget* parent = nullptr);

    void Refresh();
    void Command2_Click();  // Update
    void Command3_Click();  // Select All

    QListWidget* ListSelected = nullptr;
    QComboBox* ComboScaler = nullptr;
    QLineEdit* TextDeadTime = nullptr;

private:
    void ReadBack();
};

// Makes the window what its menu command or button opens.
void RegisterFormGETDEADWindow();

}  // namespace tarvelin
