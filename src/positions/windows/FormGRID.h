#pragma once
// "Rectangular Grid Parameters": two corners of the grid (taken from the
// stage when it opens), the X and Y step sizes in microns and the estimated
// point counts. OK accepts the parameters only when they pass.

#include "base/windows/TarvDialog.h"
#include "positions/digitize.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvelin {

class FormGRID : public TarvDialog {
    Q_OBJECT

public:
    explicit FormGRID(QWidget* parent = nullptr);

    QLineEdit *TextXStartPosition, *TextYStartPosition, *TextZStartPosition, *TextXStopPosition,
        *TextYStopPosition, *TextZStopPosition, *TextXGridStepSizeInMicrons, *TextYGridStepSizeInMicrons;
    QLabel *LabelXTotalDistance, *LabelXDistanceInMicrons, *LabelYTotalDistance, *LabelYDistanceInMicrons,
        *LabelXNumberOfPoints, *LabelYNumberOfPoints, *LabelTotalPoints;
    QPushButton *Command1, *Command2, *Command3, *Command4;

    void DigitizeLoadGrid();
    GridFields Fields() const;
    void ShowFields(const GridFields& fields);

    void Command1_Click();
    void EndPoint_Change();
    void Step_Change();

private:
    // The fields as last shown: their number boxes remember the stored
    // values they were filled with.
    GridFields shown_;
};

}  // namespace tarvelin
