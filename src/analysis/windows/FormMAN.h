#pragma once
// "MAN Assignment and Fit": the MAN background standards of every channel
// measured in the run at one take-off angle and voltage, with the fit of the
// selected channel plotted against Z-bar. OK writes every channel's
// assignments to the run; Cancel writes nothing.

#include <memory>

#include "analysis/man_assignment.h"
#include "base/windows/TarvDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tarvelin {

class TarvGraph;

class FormMAN : public TarvDialog {
    Q_OBJECT

public:
    explicit FormMAN(QWidget* parent = nullptr);
    ~FormMAN() override;

    TarvGraph* Graph1;
    QLabel* LabelFitCoefficients;
    QTableWidget* GridElementList;
    QListWidget* ListCurrentStandards;
    QCheckBox *CheckContinuumAbsorption, *CheckForceStraightLineFit, *CheckPlotLastSetOnly;
    QLineEdit *TextTakeOff, *TextKev;
    QPushButton *Command4, *Command3, *Command5, *CommandPrint, *Command1, *Command2;

    MANWindowState& State() { return *state_; }

    // MANLoad and MANLoadAll from the menu; Abort when the window cannot open.
    void Load();

    void GridElementList_Click(int row);
    void Command3_Click();  // "Update Fit"
    void Command5_Click();  // "Defaults"
    void Command4_Click();  // "Re-Load >>"
    void Command1_Click();  // "OK"

public slots:
    void reject() override;  // "Cancel"

private:
    // The controls into the window's state, and the state onto the controls.
    void ReadControls();
    void ShowState();
    void ShowPlot();
    // Runs a handler's procedure on the state, showing the state however it ends.
    template <class F>
    bool Run(std::string_view title, F&& body);

    std::unique_ptr<MANWindowState> state_;
    bool showing_ = false;
};

// The main menu's MAN fits: loads the window, hides the analysis status
// window and shows it modally over `parent`.
void ShowFormMAN(QWidget* parent);

}  // namespace tarvelin
