/*
 * Declares two Qt dialogs whose handlers and widgets are public, so code outside the classes can
 * call and read them. Both offer a Refresh and a Command1_Click; the list dialog adds a clear
 * handler and a timer with a handler of its own. The widget pointers start as null, so nothing may
 * be read through them until they have been set.
 */
#pragma once
// "Specified Element Concentrations" over the samples selected in the
// Analyze window, and its one-element dialog "Specified Element Properties".

#include "base/windows/TarvDialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace tarvelin {

class FormGETSPEC : public TarvDialog {
    Q_OBJECT

public:
    explicit FormGETSPEC(QWidget* parent = nullptr);

    void Refresh();
    void Command1_Click();
    void CommandClear_Click();
    void Timer1_Timer();

    QListWidget* ListSelected = nullptr;
    QRadioButton *OptionEnterOxide = nullptr, *OptionEnterElemental = nullptr;
    QPushButton* CommandClear = nullptr;
    QTableWidget* GridElementList = nullptr;
    QTimer* Timer1 = nullptr;
};

class FormSETSPEC : public TarvDialog {
    Q_OBJECT

public:
    explicit FormSETSPEC(QWidget* parent = nullptr);

    void Refresh();
    void Command1_Click();

    QGroupBox* Frame1 = nullptr;
    QComboBox *ComboElement = nullptr, *ComboXRay = nullptr, *ComboCations = nullptr, *ComboOxygens = nullptr;
    QLabel* LabelComposition = nullptr;
    QLineEdit* TextComposition = nullptr;
};

}  // namespace tarvelin
