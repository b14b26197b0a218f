#pragma once
// "Digitize Sample Positions": creates position samples (a standard of the
// run, or a new unknown or wavescan) and records stage points into the
// sample selected in the Automate window, one at a time or as traverses,
// grids, polygons, clusters and points on an image. Every point shows at
// once in the Automate window's list and grid.

#include "base/windows/TarvDialog.h"
#include "positions/digitize.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormAUTOMATE;

class FormDIGITIZE : public TarvDialog {
    Q_OBJECT

public:
    explicit FormDIGITIZE(FormAUTOMATE* automate);

    QPushButton *Command2, *Command6, *Command5, *CommandPolygon, *CommandCluster, *CommandDigitizeImage, *Command4,
        *CommandNewSample, *CommandPositions, *CommandStage;
    QCheckBox* CheckAutoFocusOn;
    QListWidget* ListStandards;
    QRadioButton *OptionStandard, *OptionUnknown, *OptionWavescan;
    QLineEdit *TextSampleName, *TextSampleDescription;
    QLabel *LabelGrainNumber, *LabelFiducialSetupNumber;

    FormAUTOMATE* Automate() const { return automate_; }

    void DigitizeLoad();
    // Rewrites the fiducial and setup label from the defaults for new samples.
    void RefreshFiducialSetupNumber();

    void Command2_Click();  // Random Point
    void Command6_Click();  // Linear Traverse
    void Command5_Click();  // Rectangular Grid
    void CommandPolygon_Click();
    void CommandCluster_Click();
    void CommandDigitizeImage_Click();
    void Command4_Click();  // Increment Grain
    void CommandNewSample_Click();
    void ListStandards_Click();
    void Option_Click(int type);

private:
    // Runs a command on the window's fields and shows them again after it.
    template <class F>
    void Run(const char* title, F&& body);
    DigitizeFields ReadFields();
    void ShowFields();
    DigitizeContext Context();

    FormAUTOMATE* automate_;
    DigitizeFields fields_;
    PositionSampleRecord sample_;
};

// Shows the Digitize window of the open Automate window (loading it first).
void ShowDigitizeWindow();

}  // namespace tarvelin
