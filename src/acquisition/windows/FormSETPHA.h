#pragma once
// "PHA Properties": mirrors the PHA editor's dialog model; the model sends,
// reads, moves, scans and stores. The distribution is drawn in the x-y plot
// window through the editor's plot hook, installed here.

#include "acquisition/pha_editor.h"
#include "base/windows/TarvDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace tarvelin {

class FormPOLYGON;

class FormSETPHA : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormSETPHA(QWidget* parent = nullptr);
    ~FormSETPHA() override;

    // Shows the model in the controls.
    void Refresh();

    void Command1_Click();
    void Command2_Click();
    void CommandSetPHA_Click();
    void CommandGetPHA_Click();
    void CommandMoveOnPeak_Click();
    void CommandGraphPHA_Click();

    QLineEdit *TextBaseline = nullptr, *TextWindow = nullptr, *TextGain = nullptr, *TextBias = nullptr,
              *TextDeadTime = nullptr, *TextCountTime = nullptr, *TextIntervals = nullptr;
    QCheckBox *CheckInteDiffMode = nullptr, *CheckNoMoveOnPeak = nullptr;
    QComboBox *ComboSlitSize = nullptr, *ComboSlitPosition = nullptr, *ComboDetectorMode = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *CommandSetPHA = nullptr, *CommandGetPHA = nullptr,
                *CommandMoveOnPeak = nullptr, *CommandGraphPHA = nullptr;
    QGroupBox *FramePHA = nullptr, *FrameDetector = nullptr;

private:
    std::function<void()> previousRefresh_;
};

// Fills the plot window with a distribution: caption, titles, one set.
void PHALoadPlot(FormPOLYGON& form, const PHAPlotData& data);

}  // namespace tarvelin
