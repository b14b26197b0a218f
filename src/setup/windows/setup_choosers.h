#pragma once
// The choosers of new samples' setups and the special options: the
// sample-setup window, the file-setup browser and the special acquisition
// options dialog. Each is registered by its window name and shown modally
// over the state its procedures keep (setup/sample_setup_window.h,
// setup/setup_run_window.h, setup/special_options.h); a Cancel sets
// CancelFlag.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "base/windows/TarvDialog.h"
#include "setup/special_options.h"

namespace tarvelin {

class FormSETUPSAM : public TarvDialog {
public:
    explicit FormSETUPSAM(QWidget* parent = nullptr);
    // Shows the procedures' state in the controls.
    void Refresh();

    QListWidget *ListSetupSample, *ListElements;
    QCheckBox* CheckLoadInReverseOrder;
    QPushButton *Command1, *Command2, *Command3, *Command4, *CommandAddToSampleSetups;
    QLineEdit* TextSetupSampleDescription;
    QLabel *LabelSetupSampleDescription, *LabelSampleName, *LabelInstructions, *Label1;

protected:
    QString HelpKey() const override;

private:
    void TakeSelection();
    bool refreshing_ = false;
};

class FormSETUPRUN : public TarvDialog {
public:
    explicit FormSETUPRUN(QWidget* parent = nullptr);
    void Refresh();

    QLabel *FrameUserDataDirectory, *LabelNameTitle, *LabelDescription;
    QListWidget *ListRun, *ListSamples, *ListElements;
    QPushButton *Command1, *Command2, *Command3;

protected:
    QString HelpKey() const override;

private:
    bool refreshing_ = false;
};

class FormSPECIAL : public TarvDialog {
public:
    explicit FormSPECIAL(QWidget* parent = nullptr);
    void Refresh();

    QRadioButton *OptionNormal, *OptionSelfCalibrationVolatile, *OptionAssignedCalibrationVolatile,
        *OptionQuickWavescan;
    QLineEdit *TextVolatileCountIntervals1, *TextVolatileCountIntervals2, *TextName1, *TextVolatileXIncrement,
        *TextVolatileYIncrement, *TextName2, *TextQuickscanSpeed;
    QPushButton *Command1, *Command2, *Command3;
    SpecialView View;

private:
    void Take();
};

// Opens each modally as its registered name does; false when cancelled.
bool ShowFormSETUPSAM(QWidget* parent = nullptr);
bool ShowFormSETUPRUN(QWidget* parent = nullptr);
bool ShowFormSPECIAL(QWidget* parent = nullptr);

}  // namespace tarvelin
