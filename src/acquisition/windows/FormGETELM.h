#pragma once
// The element grid: one row per channel of the element editor's working
// sample; a click opens the row's Element Properties or Assignment
// Properties dialog a moment later, OK saves the normalised list.

#include "base/windows/TarvDialog.h"

class QGroupBox;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tarvelin {

class FormGETELM : public TarvDialog {
    Q_OBJECT

public:
    explicit FormGETELM(QWidget* parent = nullptr);

    // Shows the editor's grid and captions.
    void Refresh();

    void Command1_Click();
    void Command2_Click();
    void GridElementList_Click();
    void Timer1_Timer();
    void CommandSetupDatabase_Click();
    void CommandSetupSample_Click();

    QTableWidget* GridElementList = nullptr;
    QTimer* Timer1 = nullptr;
    QListWidget* ListSelected = nullptr;

protected:
    QString HelpKey() const override;
    void reject() override;

private:
    QGroupBox* Frame1 = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *CommandSetupDatabase = nullptr,
                *CommandSetupSample = nullptr;
    // The assignment dialog may switch these run options on; Cancel puts
    // them back.
    bool savedInterf_ = false, savedVolEl_ = false;
};

// Opens the dialog of grid row `row`: Element Properties in modes 0 and 1
// (rows 1 to 40), Assignment Properties in mode 2 (analysed rows); other
// rows do nothing.
void GetElmSetElmLoadElement(int row, QWidget* parent = nullptr);

}  // namespace tarvelin
