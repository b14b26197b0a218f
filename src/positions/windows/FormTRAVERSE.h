#pragma once
// "Linear Traverse Parameters": the traverse's end points (taken from the
// stage when it opens), the distance between them and either the number of
// points or the step size in microns. OK accepts the parameters only when
// they pass; Cancel leaves them as they were.

#include "base/windows/TarvDialog.h"
#include "positions/digitize.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormTRAVERSE : public TarvDialog {
    Q_OBJECT

public:
    explicit FormTRAVERSE(QWidget* parent = nullptr);

    QLineEdit *TextXStartPosition, *TextYStartPosition, *TextZStartPosition, *TextXStopPosition,
        *TextYStopPosition, *TextZStopPosition, *TextNumberOfPoints, *TextStepSizeInMicrons;
    QLabel *LabelTotalDistance, *LabelDistanceInMicrons, *LabelFractionalStepsRemaining, *LabelMicronsRemaining;
    QRadioButton *OptionUseNumberOfPoints, *OptionUseStepSizeInMicrons;
    QPushButton *Command1, *Command2, *Command3, *Command4;

    // Prepares the dialog from the stage and the settings.
    void DigitizeLoadTraverse();
    TraverseFields Fields() const;
    void ShowFields(const TraverseFields& fields);

    void Command1_Click();
    void EndPoint_Change();
    void Option_Click();

private:
    void Recalculate(int mode);
    // The fields as last shown: their number boxes remember the stored
    // values they were filled with.
    TraverseFields shown_;
};

}  // namespace tarvelin
