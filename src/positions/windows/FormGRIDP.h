#pragma once
// "Polygon Grid Parameters": the boundary of an irregular area recorded from
// the stage (or loaded from another sample, or the simulator's test file),
// the Z source, the step sizes, the count of the raster points inside and
// the plane fit's statistics. OK accepts the parameters only when they pass.

#include "base/windows/TarvDialog.h"
#include "positions/digitize.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tarvelin {

class FormGRIDP : public TarvDialog {
    Q_OBJECT

public:
    explicit FormGRIDP(QWidget* parent = nullptr);

    QTableWidget* GridDigitize;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *CommandTest;
    QRadioButton *OptionUseAveragedZPosition, *OptionUse3DPlaneFitZPosition;
    QLineEdit *TextXGridStepSizeInMicrons, *TextYGridStepSizeInMicrons;
    QLabel *LabelXNumberOfPoints, *LabelYNumberOfPoints, *LabelNumberOfPoints;
    QPlainTextEdit* TextTilt;

    void DigitizeLoadGrid();
    PolygonFields Fields() const;
    void ShowFields(const PolygonFields& fields);
    // The boundary grid from the boundary in memory, its last rows in view.
    void ShowBoundary();

    void Command1_Click();  // OK
    void Command3_Click();  // Add Polygon Boundary Coordinate
    void Command4_Click();  // Calculate Number Of Points In Polygon
    void Command5_Click();  // Plot Polygon Boundary
    void Command6_Click();  // Load
    void CommandTest_Click();
    void Step_Change();

private:
    // The fields as last shown: their number boxes remember the stored
    // values they were filled with.
    PolygonFields shown_;
};

}  // namespace tarvelin
