#pragma once
// The "Edit Position Sample" window: edits the stored parameters of one
// position sample. OK checks and rewrites it and closes only when that
// succeeded; Cancel closes without change.

#include "base/windows/TarvDialog.h"
#include "database/position_samples.h"
#include "positions/position_editor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormPOSEDIT : public TarvDialog {
    Q_OBJECT

public:
    explicit FormPOSEDIT(QWidget* parent = nullptr);

    QLabel *LabelSampleRow, *LabelSampleType, *LabelSampleNumber, *LabelMultipleSetups;
    QLineEdit *TextSampleName, *TextTakeOff, *TextKiloVolts, *TextBeamCurrent, *TextBeamSize;
    QPlainTextEdit* TextSampleDescription;
    QComboBox *ComboFiducialSets, *ComboSetupNumber;
    QRadioButton* OptionColumnConditionMethod[2];
    QLineEdit *TextColumnConditionString, *TextFileSetupName, *TextFileSetupNumber, *TextMagnification;
    QLineEdit* TextBeamCenter[4];  // TextBeamCenterX .. TextBeamCenterW
    QPushButton *Command3, *Command1, *Command2;

    // Fills the window from the record (the sample as read).
    void PositionEditLoad(const PositionSampleRecord& sample);
    // What the window shows, as the checks read it.
    PositionEditFields Fields() const;
    void Command1_Click();  // OK
    void Command3_Click();  // Browse

    PositionSampleRecord Sample;

private:
    void MarkNumberBoxes();
    void ShowSetups(const PositionEditFields& fields);
    PositionEditFields loaded_;
};

}  // namespace tarvelin
