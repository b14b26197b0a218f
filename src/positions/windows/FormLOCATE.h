#pragma once
// "Locate Sample Positions": the run's samples by type, the stage
// coordinates of the chosen sample's data lines with its fiducial set, the
// move back to a line, the copy to the clipboard and the export of the
// selected samples' lines as a position file. Modeless, opened by the
// acquisition window's "Locate".

#include <array>

#include "base/windows/TarvDialog.h"
#include "positions/locate.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tarvelin {

class FormLOCATE : public TarvDialog {
    Q_OBJECT

public:
    explicit FormLOCATE(QWidget* parent = nullptr);

    QRadioButton *OptionStandard, *OptionUnknown, *OptionWavescan, *OptionAllSamples;
    QListWidget* ListLocate;
    QTableWidget* GridLocate;
    QGroupBox* FrameFiducial;
    QLineEdit* TextDescription;
    std::array<QLabel*, 3> LabelPoint{};
    std::array<std::array<QLineEdit*, 4>, 3> TextXYZW{};  // [point][X, Y, Z, W]
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5;

    LocateControls controls;

    // Prepares the window (TarvFormLocateLoad); false when it must not show.
    bool Prepare();
    void Option_Click(int type);
    void ListLocate_DblClick();
    void GridLocate_DblClick();
    void Command1_Click();  // Go
    void Command3_Click();  // copy
    void Output_Click(int mode);

private:
    // The controls' state into the widgets and the operator's choices back.
    void ShowList();
    void ShowGrid();
    void TakeSelection();
};

}  // namespace tarvelin
