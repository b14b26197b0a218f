#pragma once
// The "Automate!" window: the position list with its type filter, ordering
// and selection commands, the points of the shown sample, the commands that
// change position samples, the eight automation actions and the automation
// options. "Run Selected Samples" checks and stores the options and starts
// the automation.

#include <memory>

#include "acquisition/acquire_window.h"
#include "base/windows/TarvDialog.h"
#include "database/position_samples.h"
#include "positions/automate_options.h"
#include "positions/windows/position_view_widgets.h"

class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace tarvelin {

class FormAUTOMATE : public TarvDialog, public AutomateWindowInterface {
    Q_OBJECT

public:
    explicit FormAUTOMATE(QWidget* parent = nullptr);
    ~FormAUTOMATE() override;

    PositionControls controls;
    QCheckBox* CheckAutomation[8];
    QRadioButton* OptionNewSampleBasis[5];
    QRadioButton* OptionAutoFocusStyle[4];
    QCheckBox *CheckPeakOnAssignedStandards, *CheckUseQuickStandards, *CheckUseFilamentStandby, *CheckConfirm,
        *CheckUseBeamDeflection, *CheckConfirmAllPositionsInSample, *CheckCombineMultipleSampleSetups,
        *CheckUseAutoFocus;
    QLineEdit *TextAutoFocusInterval, *TextStandardPointsToAcquire, *TextAutomateConfirmDelay,
        *TextIncrementXForAdditional, *TextIncrementYForReStandard;
    QPushButton *CommandRun, *CommandSelectAll, *CommandSelectStandards, *CommandDeleteAll, *CommandReLoad,
        *CommandDigitize, *CommandMove, *CommandPlot, *CommandConditions, *CommandSampleSetups, *CommandFileSetups,
        *CommandMultipleSetups, *CommandFiducials, *CommandPeaking, *CommandDeleteSelected,
        *CommandDeletePositions, *CommandExport, *CommandImport, *CommandClose;

    PositionView& View();
    PositionSampleRecord AutomateTmpSample;

    void AutomateLoad();
    // The options as the window shows them, and back.
    AutomateFields Fields() const;
    void ShowFields(const AutomateFields& fields);
    void AutomateSetEnables();
    void AutomateUpdateForm();
    void AutomateNewSampleBasisEnable(int basis);
    void Form_Activate();
    // The grid as the position database holds the current sample's points.
    void ShowCurrentPoints();
    // The acquisition's refresh when an activity starts or stops.
    void UpdateForm() override { AutomateUpdateForm(); }

    void CommandRun_Click();
    void CommandPlot_Click();
    void CommandConditions_Click();
    // "Sample Setups", "Multiple Setups" and "File Setups": the chooser
    // `name`, then the Digitize window's reference label and the basis that
    // takes the chosen setups.
    void CommandSetups_Click(const char* name, const char* caption, const char* title, int basis);
    void Option_Click(int type);

    // The scrolled panel of the actions and options beside the lists.
    QScrollArea* ChoicesArea = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class WindowView;
    std::unique_ptr<WindowView> view_;
    // The actions and options side by side and in two columns where the
    // window has the room, else one under the other: the panel then scrolls
    // down but never sideways.
    void ArrangeChoices(bool narrow);
    QBoxLayout* actionsAndBasis_ = nullptr;
    QGridLayout* optionChecks_ = nullptr;
    QBoxLayout* focusStyles_ = nullptr;
    bool narrowChoices_ = false;
    // The options as last shown: their number boxes remember the stored
    // values they were filled with.
    AutomateFields shown_;
};

}  // namespace tarvelin
