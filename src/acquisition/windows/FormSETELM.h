#pragma once
// "Element Properties": mirrors the form model of one channel; the model
// carries every reaction and the save.

#include <QPointer>

#include "base/windows/TarvDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QPlainTextEdit;

namespace tarvelin {

class FormSETELM : public TarvDialog {
    Q_OBJECT

public:
    explicit FormSETELM(QWidget* parent = nullptr);

    // Shows the model in the controls.
    void Refresh();

    void Command1_Click();
    void Command2_Click();
    void CommandDelete_Click();
    void CommandInterferences_Click(int mode);

protected:
    QString HelpKey() const override;

private:
    QComboBox* Combo(const char* name, bool editable = true);
    QLineEdit* Text(const char* name);
    void ReadBack();
    template <class F>
    void React(F&& reaction);

    QGroupBox* Frame1 = nullptr;
    QComboBox *ComboElement = nullptr, *ComboXRay = nullptr, *ComboCations = nullptr, *ComboOxygens = nullptr,
              *ComboMotor = nullptr, *ComboCrystal = nullptr, *ComboSlitSize = nullptr, *ComboSlitPosition = nullptr,
              *ComboDetectorMode = nullptr;
    QLineEdit *TextCharge = nullptr, *TextExponentialBase = nullptr, *TextSlopeHighCoefficient = nullptr,
              *TextSlopeLowCoefficient = nullptr, *TextOnPeak = nullptr, *TextHiPeak = nullptr, *TextLoPeak = nullptr,
              *TextBaseLine = nullptr, *TextWindow = nullptr, *TextGain = nullptr, *TextBias = nullptr,
              *TextDeadTime = nullptr, *TextIntegratedIntensitiesInitial = nullptr,
              *TextIntegratedIntensitiesMinimum = nullptr, *TextSpecifiedAPF = nullptr;
    QLineEdit* TextPolynomialCoefficient[3] = {};
    QRadioButton* OptionOffPeakCorrectionType[8] = {};
    QRadioButton *OptionOffPeak = nullptr, *OptionMAN = nullptr, *OptionAbsolute = nullptr, *OptionRelative = nullptr;
    QCheckBox *CheckDisableQuant = nullptr, *CheckDisableAcq = nullptr, *CheckInteDiffMode = nullptr,
              *CheckIntegratedIntensities = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *CommandDelete = nullptr, *CommandHighInterferences = nullptr,
                *CommandLowInterferences = nullptr;
    QPlainTextEdit* TextInterference = nullptr;
    // Set while the controls are being written, so the change cascades of
    // the model run once per operator edit.
    bool updating_ = false;
};

}  // namespace tarvelin
