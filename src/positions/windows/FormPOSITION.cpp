/*
 * Connects the position database window's widgets to the position procedures, which do the
 * loading, moving and updating. Those procedures see the window only through the PositionView that
 * WindowView implements, and share PositionTmpSample and PositionTmpPosition as their working
 * state. A click runs its handler inside EntryPoint, which finds the selected row and passes it on
 * with the view. Activating the window picks up pending list changes and the current move state.
 * One modeless instance exists at a time, created on demand and deleted when closed.
 */
#include "positions/windows/FormPOSITION.h"

#include <algorithm>

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "acquisition/moves.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/window_registry.h"
#include "base/windows/window_helpers.h"
#include "positions/position_editor.h"
#include "positions/position_lists.h"
#include "positions/position_updates.h"

namespace tarvelin {

// Extends the shared widget view with the two things only this window has, the position count and
// the Stage button. It refers back to the form that owns it through view_, so it cannot outlive
// the form.
class FormPOSITION::WindowView : public WidgetPositionView {
public:
    explicit WindowView(FormPOSITION& form)
        : WidgetPositionView(form.controls, [&form](int type) { form.Option_Click(type); }), form_(form) {}
    void SetNumberOfPositions(long count) override {
        form_.LabelNumberofPositions->setText(QString::number(count));
    }
    void SetStageEnabled(bool enabled) override { form_.CommandStage->setEnabled(enabled); }

private:
    FormPOSITION& form_;
};

FormPOSITION::FormPOSITION(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormPOSITION");
    setWindowTitle("Position Database");
    controls.Create(this, false);
    // Must follow controls.Create, because the view is built on those controls.
    view_ = std::make_unique<WindowView>(*this);

    CommandGo = MiscButton(this, "CommandGo", "Go");
    CommandGo->setDefault(true);
    CommandUpdate = MiscButton(this, "CommandUpdate", "Update");
    CommandEdit = MiscButton(this, "CommandEdit", "Edit");
    CommandReLoad = MiscButton(this, "CommandReLoad", "Re-Load");
    CommandStage = MiscButton(this, "CommandStage", "Stage");
    Command2 = MiscButton(this, "Command2", "Close");
    LabelNumberofPositions = new QLabel(this);
    LabelNumberofPositions->setObjectName("LabelNumberofPositions");

    auto* listFrame = new QGroupBox("Position Samples (double-click to see data)", this);
    auto* listLayout = new QGridLayout(listFrame);
    listLayout->addWidget(controls.ListDigitize, 0, 0, 1, 4);
    listLayout->addWidget(controls.SpinButtonOrder, 0, 4);
    listLayout->addWidget(controls.OptionStandard, 1, 0);
    listLayout->addWidget(controls.OptionUnknown, 1, 1);
    listLayout->addWidget(controls.OptionWavescan, 1, 2);
    listLayout->addWidget(controls.OptionAllSamples, 1, 3);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {CommandGo, CommandUpdate, CommandEdit, CommandReLoad, CommandStage, Command2})
        buttons->addWidget(b);
    buttons->addWidget(new QLabel("Number of Positions", this));
    buttons->addWidget(LabelNumberofPositions);
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(listFrame, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    for (QLabel* l : {controls.LabelConditions, controls.LabelSetups, controls.LabelFileSetups,
                      controls.LabelMultipleSetups})
        layout->addWidget(l);
    layout->addWidget(controls.GridDigitize, 1);
    resize(720, 640);

    // The sample types are 1 standard, 2 unknown, 3 wavescan and 0 for all. clicked is not emitted
    // when code calls setChecked, so only the operator's own choice arrives by this route; the
    // view has its own callback to Option_Click.
    connect(controls.OptionStandard, &QRadioButton::clicked, this, [this] { Option_Click(1); });
    connect(controls.OptionUnknown, &QRadioButton::clicked, this, [this] { Option_Click(2); });
    connect(controls.OptionWavescan, &QRadioButton::clicked, this, [this] { Option_Click(3); });
    connect(controls.OptionAllSamples, &QRadioButton::clicked, this, [this] { Option_Click(0); });
    connect(controls.ListDigitize, &QListWidget::itemDoubleClicked, this, [this] { ListDigitize_DblClick(); });
    connect(controls.GridDigitize, &QTableWidget::cellDoubleClicked, this, [this] { GridDigitize_DblClick(); });
    connect(controls.SpinUp, &QAbstractButton::clicked, this, &FormPOSITION::SpinButtonOrder_SpinUp);
    connect(controls.SpinDown, &QAbstractButton::clicked, this, &FormPOSITION::SpinButtonOrder_SpinDown);
    connect(CommandGo, &QPushButton::clicked, this, &FormPOSITION::CommandGo_Click);
    connect(CommandUpdate, &QPushButton::clicked, this, &FormPOSITION::CommandUpdate_Click);
    connect(CommandEdit, &QPushButton::clicked, this, &FormPOSITION::CommandEdit_Click);
    connect(CommandReLoad, &QPushButton::clicked, this, &FormPOSITION::CommandReLoad_Click);
    connect(CommandStage, &QPushButton::clicked, this, &FormPOSITION::CommandStage_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::close);
}

// Defined here rather than in the header because unique_ptr needs the complete WindowView type to
// delete it.
FormPOSITION::~FormPOSITION() = default;

PositionView& FormPOSITION::View() { return *view_; }

// A list can have a current item that is not selected, so both are tested. The handlers treat 0 as
// nothing to do and return quietly.
std::int16_t FormPOSITION::SelectedRow() const {
    const int index = view_->ListIndex();
    if (view_->ListCount() == 0 || index < 0 || !view_->ListSelected(index)) return 0;
    return view_->ListItem(index).Data;
}

void FormPOSITION::Option_Click(int type) {
    EntryPoint("Option_Click", [&] {
        PositionLoadType(static_cast<std::int16_t>(type), PositionTmpSample, *view_);
        PositionLoadNumberofPositions(static_cast<std::int16_t>(type), *view_);
    });
}

void FormPOSITION::ListDigitize_DblClick() {
    EntryPoint("ListDigitize_DblClick", [&] {
        if (const std::int16_t row = SelectedRow()) PositionGetSampleData(0, row, PositionTmpSample, *view_);
    });
}

void FormPOSITION::GridDigitize_DblClick() {
    EntryPoint("GridDigitize_DblClick", [&] { PositionGotoPosition2(*view_); });
}

void FormPOSITION::CommandGo_Click() {
    EntryPoint("CommandGo_Click", [&] {
        if (const std::int16_t row = SelectedRow()) PositionGotoPosition(row, PositionTmpPosition, *view_);
    });
}

void FormPOSITION::CommandUpdate_Click() {
    EntryPoint("CommandUpdate_Click", [&] {
        const std::int16_t row = SelectedRow();
        if (!row) return;
        // Read before the sample is loaded again, since refilling the grid can lose the selection.
        int gridRow = view_->GridSelectedRow();
        PositionGetSampleData(0, row, PositionTmpSample, *view_);
        const int last = view_->GridPointRows();
        // Grid rows count from 1 here. With row 5 remembered and 3 points loaded, the result is 3
        // and selectRow gets 2; a value below 1 becomes 1. The inner max keeps the upper bound
        // from falling below the lower one, which std::clamp does not allow: with no points the
        // range is 1 to 1 and nothing is selected.
        gridRow = std::clamp(gridRow, 1, std::max(last, 1));
        if (last >= 1) controls.GridDigitize->selectRow(gridRow - 1);
        // Lets pending events, such as the repaint of the new selection, be handled before the
        // update starts.
        PumpEvents();
        PositionUpdatePositions(1, 0, PositionTmpSample, PositionTmpPosition, *view_);
    });
}

void FormPOSITION::CommandEdit_Click() {
    EntryPoint("CommandEdit_Click", [&] {
        const std::int16_t row = SelectedRow();
        if (!row) return;
        const int index = view_->ListIndex();
        PositionGetSample(row, PositionTmpSample);
        // Hands the row to the editor, which takes no arguments. The editor is modal, so the lines
        // after the call run once it has closed, after Cancel as well as after OK.
        PositionEditRow = row;
        ShowRegisteredWindow("FormPOSEDIT", "position sample editor", "CommandEdit_Click");
        PositionLoadList(static_cast<std::int16_t>(view_->OptionType()), *view_);
        // The index is checked against the reloaded list, which may be shorter: index 3 is
        // restored in a list of four but not in one of three. The row is read again from the item
        // now at that place, not reused from before the edit.
        if (index >= 0 && index < view_->ListCount()) {
            view_->SetListIndex(index);
            PositionGetSampleData(0, view_->ListItem(index).Data, PositionTmpSample, *view_);
        }
    });
}

void FormPOSITION::CommandReLoad_Click() {
    EntryPoint("CommandReLoad_Click", [&] { PositionLoad(*view_); });
}

void FormPOSITION::CommandStage_Click() {
    EntryPoint("CommandStage_Click",
               [&] { ShowRegisteredWindow("FormSTAGEMAP", "stage map window", "CommandStage_Click"); });
}

// Direction 0 moves up and 1 moves down.
void FormPOSITION::SpinButtonOrder_SpinUp() {
    EntryPoint("SpinButtonOrder_SpinUp", [&] { PositionChangeOrder(0, *view_); });
}

void FormPOSITION::SpinButtonOrder_SpinDown() {
    EntryPoint("SpinButtonOrder_SpinDown", [&] { PositionChangeOrder(1, *view_); });
}

// Copies the shared motion flags to the buttons, so MoveSetEnables has to run first, as in
// Form_Activate.
void FormPOSITION::ShowEnables() {
    CommandGo->setEnabled(MotionForms.PositionCommandGo);
    CommandUpdate->setEnabled(MotionForms.PositionCommandUpdate);
}

void FormPOSITION::Form_Activate() {
    EntryPoint("Form_Activate", [&] {
        if (PositionLists.PositionReloadFlag) {
            PositionUpdateOption(static_cast<std::int16_t>(view_->OptionType()), *view_);
            // Cleared only after the update has returned, so one request causes one reload.
            PositionLists.PositionReloadFlag = false;
        }
        MoveSetEnables();
        ShowEnables();
    });
}

void FormPOSITION::changeEvent(QEvent* event) {
    TarvDialog::changeEvent(event);
    // This event arrives both when the window gains and when it loses activation; isActiveWindow()
    // keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

namespace {

// Shown by the Positions buttons: prepared (PositionLoad) and shown without
// being modal; closing it deletes it.
void ShowPositionWindow() {
    // QPointer turns null when the window deletes itself on closing, so the next call builds a new
    // one. While it is open the same window is loaded again and raised, keeping a single instance.
    static QPointer<FormPOSITION> window;
    if (!window) {
        window = new FormPOSITION();
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    PositionLoad(window->View());
    window->show();
    window->raise();
}

}  // namespace

// Registers the opener during static initialization, so the window can be requested by name
// without its class being known to the caller.
extern "C" const bool tarvelin_position_window_installed = (RegisterWindow("FormPOSITION", &ShowPositionWindow), true);

}  // namespace tarvelin
