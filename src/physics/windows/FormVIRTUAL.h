#pragma once
// "Virtual Standards": made-up standard intensities of the run.

#include "base/windows/TarvDialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;

namespace tarvelin {

class FormVIRTUAL : public TarvDialog {
    Q_OBJECT

public:
    explicit FormVIRTUAL(QWidget* parent = nullptr);

    // Shows VirtualEditor.
    void Refresh();
    void Command1_Click();  // Close: cancels
    void Command2_Click();  // Delete
    void Command3_Click();  // Add
    void ListVirtual_Click();

    QComboBox *ComboElement = nullptr, *ComboXRay = nullptr, *ComboMotor = nullptr, *ComboCrystal = nullptr;
    QListWidget* ListStandard = nullptr;
    QLineEdit* TextKilovolts = nullptr;
    QComboBox *ComboFitElement1 = nullptr, *ComboFitElement2 = nullptr;
    QLineEdit *TextFitIntensity1 = nullptr, *TextFitIntensity2 = nullptr;
    QListWidget *ListFitStandard1 = nullptr, *ListFitStandard2 = nullptr;
    QListWidget* ListVirtual = nullptr;

private:
    // The boxes into VirtualEditor.
    void ReadBack();
    bool updating_ = false;
};

// Makes the window what the main window's menu command opens.
void RegisterFormVIRTUALWindow();

}  // namespace tarvelin
