#pragma once
// "Sample Name and Description" over the samples selected in the Analyze
// window.

#include "base/windows/TarvDialog.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace tarvelin {

class FormGETNAME : public TarvDialog {
    Q_OBJECT

public:
    explicit FormGETNAME(QWidget* parent = nullptr);

    void Command1_Click();

    QListWidget* ListSelected = nullptr;
    QGroupBox* Frame5 = nullptr;
    QLineEdit *TextNumber = nullptr, *TextSet = nullptr, *TextName = nullptr;
    QPlainTextEdit* TextDescription = nullptr;
};

// Makes the Analyze window's "Elements/Cations", "Standard Assignments",
// "Specified Concentrations" and "Name/Description" buttons open their editors.
void RegisterSampleEditWindows();

}  // namespace tarvelin
