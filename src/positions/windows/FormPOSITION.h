#pragma once
// The "Position Database" window: browses the position database by sample
// type, shows a sample's conditions, setups and points, drives the stage to
// a point, re-orders unknowns and wavescans, shifts a sample's points to the
// stage and opens the sample editor. It stays open beside the other windows.

#include <memory>

#include "base/windows/TarvDialog.h"
#include "database/position_samples.h"
#include "positions/windows/position_view_widgets.h"

class QLabel;
class QPushButton;

namespace tarvelin {

class FormPOSITION : public TarvDialog {
    Q_OBJECT

public:
    explicit FormPOSITION(QWidget* parent = nullptr);
    ~FormPOSITION() override;

    PositionControls controls;
    QPushButton *CommandGo, *CommandUpdate, *CommandEdit, *CommandReLoad, *CommandStage, *Command2;
    QLabel* LabelNumberofPositions;

    PositionView& View();
    // The procedures' window state: the sample shown and the last point read.
    PositionSampleRecord PositionTmpSample;
    PositionRecord PositionTmpPosition;

    void Option_Click(int type);
    void ListDigitize_DblClick();
    void GridDigitize_DblClick();
    void CommandGo_Click();
    void CommandUpdate_Click();
    void CommandEdit_Click();
    void CommandReLoad_Click();
    void CommandStage_Click();
    void SpinButtonOrder_SpinUp();
    void SpinButtonOrder_SpinDown();
    void Form_Activate();
    // Go and Update as the move state allows.
    void ShowEnables();

protected:
    void changeEvent(QEvent* event) override;

private:
    class WindowView;
    std::unique_ptr<WindowView> view_;
    // The selected list item's row; 0 when the list is empty or nothing is selected.
    std::int16_t SelectedRow() const;
};

}  // namespace tarvelin
