/*
 * Builds and runs the window from which the operator picks position samples, sets the automation's
 * actions and options, and starts a run on them. Commands act on the sample list and point grid
 * through one view object, which hands the widgets to the position and automation procedures.
 * Options travel as one AutomateFields record: loading shows it in the widgets, and Run reads it
 * back, saves it, unloads windows that could disturb the run and calls the start callback the
 * constructor registered. Enables are worked out again on load and activation, and closing is
 * refused while an automation is in progress.
 */
#include "positions/windows/FormAUTOMATE.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "acquisition/activity_start.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/main_form.h"
#include "base/operator.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/graph_adapter.h"
#include "base/windows/qt_text.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "database/position_database.h"
#include "database/run_options.h"
#include "positions/automate_engine.h"
#include "positions/automate_lists.h"
#include "positions/position_files.h"
#include "positions/position_lists.h"
#include "positions/position_updates.h"
#include "positions/windows/FormDIGITIZE.h"
#include "setup/sample_setup_window.h"

namespace tarvelin {

// Joins the shared widget view to this form, so that list procedures which switch a type option
// from code reach the same Option_Click as the operator's own click.
class FormAUTOMATE::WindowView : public WidgetPositionView {
public:
    explicit WindowView(FormAUTOMATE& form)
        : WidgetPositionView(form.controls, [&form](int type) { form.Option_Click(type); }) {}
};

namespace {

// The index into these captions is also the button id and the value of NewSampleBasis. Entries 1
// to 4 follow the order of the four labels in AutomateNewSampleBasisEnable, so the two lists have
// to be reordered together.
const char* kBasisCaptions[5] = {"Use Last Unknown (or Standard)", "Use Digitized Conditions",
                                 "Use Digitized Sample Setups", "Use Digitized File Setups",
                                 "Use Digitized Multiple Setups"};
// The index here is the value of AutoFocusStyleIndex, so moving a caption changes what an already
// stored index selects.
const char* kStyleCaptions[4] = {"New Sample", "Every Point", "Digitized", "Interval"};

}  // namespace

// Works in a fixed order: widgets first, then the layouts that hold them, then the size
// measurements that need those layouts, and last the signal connections and the callbacks other
// modules use to reach this window. The option check boxes get their grid cells late, in
// ArrangeChoices, and not where they are made.
FormAUTOMATE::FormAUTOMATE(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormAUTOMATE");
    setWindowTitle("Automate!");
    controls.Create(this, true);
    // The view is built on the controls, so they have to be created before it.
    view_ = std::make_unique<WindowView>(*this);
    // The setup choosers write what they chose into the selected position
    // samples of this window.
    SetSetupPositionUpdate([this](std::int16_t mode) {
        // Read when a chooser calls back, so the values are those RunOptions holds at that moment.
        // The condition fields of the record stay at their defaults, which means this callback
        // carries values for modes 2 to 4 but none for mode 1.
        const auto& o = RunOptions;
        PositionSetupValues values;
        values.SetupNumber = o.SetupNumber;
        values.FileSetupName = o.FileSetupName;
        values.FileSetupNumber = o.FileSetupNumber;
        values.MultipleSetupCount = o.MultipleSetupCount;
        values.MultipleSetupNumbers = o.MultipleSetupNumbers;
        PositionUpdateSelectedSetups(mode, values, *view_);
    });

    // The box starts as a child of the dialog. Adding it later to a layout inside the options
    // frame makes Qt move it under that frame.
    auto check = [&](const char* name, const char* caption) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(name);
        return c;
    };
    auto box = [&](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(name);
        return b;
    };

    auto* actionsFrame = new QGroupBox("Automation Actions", this);
    auto* actionsLayout = new QVBoxLayout(actionsFrame);
    // The box at index i stands for element i of AutomateFields::Actions, in the order of
    // kAutomationActionCaptions. Fields and AutomateSetEnables both rely on this match.
    for (int i = 0; i < 8; ++i) {
        CheckAutomation[i] = new QCheckBox(kAutomationActionCaptions[i], actionsFrame);
        CheckAutomation[i]->setObjectName(QString("CheckAutomation_%1").arg(i));
        actionsLayout->addWidget(CheckAutomation[i]);
        connect(CheckAutomation[i], &QCheckBox::clicked, this, [this] { AutomateSetEnables(); });
    }

    auto* basisFrame = new QGroupBox("New Sample Basis", this);
    auto* basisLayout = new QVBoxLayout(basisFrame);
    auto* basisGroup = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        OptionNewSampleBasis[i] = new QRadioButton(kBasisCaptions[i], basisFrame);
        OptionNewSampleBasis[i]->setObjectName(QString("OptionNewSampleBasis_%1").arg(i));
        basisGroup->addButton(OptionNewSampleBasis[i], i);
        basisLayout->addWidget(OptionNewSampleBasis[i]);
        // Qt emits clicked for the operator's click but not for setChecked. Code that checks one
        // of these buttons therefore has to call AutomateNewSampleBasisEnable itself, or the
        // labels keep the enables of the former basis.
        connect(OptionNewSampleBasis[i], &QRadioButton::clicked, this, [this, i] { AutomateNewSampleBasisEnable(i); });
    }

    CheckPeakOnAssignedStandards = check("CheckPeakOnAssignedStandards", "Calibrate on Assigned Standards");
    CheckUseQuickStandards = check("CheckUseQuickStandards", "Use \"Quick\" Standards");
    CheckUseFilamentStandby = check("CheckUseFilamentStandby", "Use Filament Standby Afterwards");
    CheckConfirm = check("CheckConfirm", "Use Confirm During Acquisition");
    CheckUseBeamDeflection = check("CheckUseBeamDeflection", "Use Beam Deflection For Position");
    CheckConfirmAllPositionsInSample = check("CheckConfirmAllPositionsInSample", "Confirm All Positions In Sample");
    CheckCombineMultipleSampleSetups = check("CheckCombineMultipleSampleSetups", "Combine Multiple Sample Setups");
    CheckUseAutoFocus = check("CheckUseAutoFocus", "Use ROM Auto Focus");
    TextAutoFocusInterval = box("TextAutoFocusInterval");
    TextStandardPointsToAcquire = box("TextStandardPointsToAcquire");
    TextAutomateConfirmDelay = box("TextAutomateConfirmDelay");
    TextIncrementXForAdditional = box("TextIncrementXForAdditional");
    TextIncrementYForReStandard = box("TextIncrementYForReStandard");
    // Combining setups needs the multiple setups basis, so ticking the box selects basis 4 as
    // well. Clearing it leaves the basis where it is, and the operator may still pick another one
    // afterwards.
    connect(CheckCombineMultipleSampleSetups, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            OptionNewSampleBasis[4]->setChecked(true);
            AutomateNewSampleBasisEnable(4);
        }
    });

    auto* optionsFrame = new QGroupBox("Automation Options", this);
    auto* optionsLayout = new QGridLayout(optionsFrame);
    // The check boxes in two columns where the window is wide enough, so that
    // the options fit a laptop screen's height beside the lists (ArrangeChoices).
    optionChecks_ = new QGridLayout;
    optionChecks_->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addLayout(optionChecks_, 0, 0, 1, 2);
    // Row 0 belongs to the check box grid. The focus styles then take row 1 and the five number
    // boxes rows 2 to 6.
    int r = 1;
    auto* styleGroup = new QButtonGroup(this);
    focusStyles_ = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        OptionAutoFocusStyle[i] = new QRadioButton(kStyleCaptions[i], optionsFrame);
        OptionAutoFocusStyle[i]->setObjectName(QString("OptionAutoFocusStyle_%1").arg(i));
        styleGroup->addButton(OptionAutoFocusStyle[i], i);
        focusStyles_->addWidget(OptionAutoFocusStyle[i]);
    }
    optionsLayout->addLayout(focusStyles_, r++, 0, 1, 2);
    const std::pair<const char*, QLineEdit*> boxes[] = {
        {"Auto Focus Interval", TextAutoFocusInterval},
        {"Standard Points To Acquire", TextStandardPointsToAcquire},
        {"Automate Confirm Delay (sec)", TextAutomateConfirmDelay},
        {"Standard X Increment (um)", TextIncrementXForAdditional},
        {"Re-Standard Y Increment (um)", TextIncrementYForReStandard}};
    for (const auto& [caption, b] : boxes) {
        optionsLayout->addWidget(new QLabel(caption, optionsFrame), r, 0);
        // The increment stands in the second call so that the caption and its box share one row
        // before r moves on.
        optionsLayout->addWidget(b, r++, 1);
    }

    CommandRun = MiscButton(this, "CommandRun", "Run Selected Samples");
    // Run checks the option boxes before anything starts.
    MiscNumberBox(TextAutoFocusInterval, kAutoFocusIntervalCaption, quantity::kAutoFocusInterval);
    MiscNumberBox(TextStandardPointsToAcquire, kStandardPointsCaption, quantity::kStandardPoints);
    MiscNumberBox(TextAutomateConfirmDelay, kConfirmDelayCaption, quantity::kConfirmDelay);
    MiscNumberBox(TextIncrementXForAdditional, kIncrementXCaption, quantity::kStageIncrement);
    MiscNumberBox(TextIncrementYForReStandard, kIncrementYCaption, quantity::kStageIncrement);
    MiscNumberStart(CommandRun);
    CommandSelectAll = MiscButton(this, "CommandSelectAll", "Select All");
    CommandSelectStandards = MiscButton(this, "CommandSelectStandards", "Select Stds");
    CommandDeleteAll = MiscButton(this, "CommandDeleteAll", "Delete All");
    CommandReLoad = MiscButton(this, "CommandReLoad", "Re-Load");
    CommandDigitize = MiscButton(this, "CommandDigitize", "Digitize");
    CommandMove = MiscButton(this, "CommandMove", "Move");
    CommandPlot = MiscButton(this, "CommandPlot", "Plot");
    CommandConditions = MiscButton(this, "CommandConditions", "Conditions");
    CommandSampleSetups = MiscButton(this, "CommandSampleSetups", "Sample Setups");
    CommandFileSetups = MiscButton(this, "CommandFileSetups", "File Setups");
    CommandMultipleSetups = MiscButton(this, "CommandMultipleSetups", "Multiple Setups");
    CommandFiducials = MiscButton(this, "CommandFiducials", "Fiducials");
    CommandPeaking = MiscButton(this, "CommandPeaking", "Peaking");
    CommandDeleteSelected = MiscButton(this, "CommandDeleteSelected", "Delete Selected Samples");
    CommandDeletePositions = MiscButton(this, "CommandDeletePositions", "Delete Selected Positions");
    CommandExport = MiscButton(this, "CommandExport", "Export Selected Samples");
    CommandImport = MiscButton(this, "CommandImport", "Import from ASCII File");
    CommandClose = MiscButton(this, "CommandClose", "Close");

    auto* listFrame = new QGroupBox("Position Samples (double-click to see data)", this);
    auto* listLayout = new QGridLayout(listFrame);
    listLayout->addWidget(controls.ListDigitize, 0, 0, 1, 4);
    listLayout->addWidget(controls.SpinButtonOrder, 0, 4);
    listLayout->addWidget(controls.OptionStandard, 1, 0);
    listLayout->addWidget(controls.OptionUnknown, 1, 1);
    listLayout->addWidget(controls.OptionWavescan, 1, 2);
    listLayout->addWidget(controls.OptionAllSamples, 1, 3);
    auto* listButtons = new QGridLayout;
    int b = 0;
    for (QPushButton* p : {CommandSelectAll, CommandSelectStandards, CommandDeleteAll, CommandReLoad,
                           CommandDeleteSelected, CommandDeletePositions, CommandDigitize, CommandMove, CommandPlot,
                           CommandConditions, CommandSampleSetups, CommandFileSetups, CommandMultipleSetups,
                           CommandFiducials, CommandPeaking, CommandExport, CommandImport}) {
        // Fills three columns row by row. The 17 buttons take six rows: the first lands in row 0,
        // column 0, and the last, number 16, in row 5, column 1. A button inserted in the list
        // shifts those after it.
        listButtons->addWidget(p, b / 3, b % 3);
        ++b;
    }
    listLayout->addLayout(listButtons, 2, 0, 1, 5);

    auto* left = new QVBoxLayout;
    left->addWidget(listFrame, 1);
    for (QLabel* l : {controls.LabelConditions, controls.LabelSetups, controls.LabelFileSetups,
                      controls.LabelMultipleSetups})
        left->addWidget(l);
    left->addWidget(controls.GridDigitize, 1);
    // Where the screen is lower than the actions and options they scroll
    // down, while Run and Close stay in sight below them. They never scroll
    // across: on a screen narrower than they ask for beside the lists they
    // stand one under the other (ArrangeChoices).
    auto* choices = new QWidget;
    auto* choicesLayout = new QVBoxLayout(choices);
    choicesLayout->setContentsMargins(0, 0, 0, 0);
    actionsAndBasis_ = new QHBoxLayout;
    actionsAndBasis_->addWidget(actionsFrame, 0, Qt::AlignTop);
    actionsAndBasis_->addWidget(basisFrame, 0, Qt::AlignTop);
    choicesLayout->addLayout(actionsAndBasis_);
    choicesLayout->addWidget(optionsFrame);
    choicesLayout->addStretch();
    auto* right = new QVBoxLayout;
    // The scroll area has to exist before the first ArrangeChoices call, which climbs from the
    // moved controls up to its viewport.
    ChoicesArea = MiscScrollArea(choices, this);
    ChoicesArea->setObjectName("ChoicesArea");
    ChoicesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    right->addWidget(ChoicesArea, 1);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(CommandRun);
    runRow->addWidget(CommandClose);
    right->addLayout(runRow);
    auto* layout = new QHBoxLayout(this);
    // The choices keep the width they ask for while the window has it; the
    // list and its grid take the rest.
    layout->addLayout(left, 1);
    layout->addLayout(right, 0);
    // The least width of the panel is that of the narrow arrangement, with
    // room for the scroll bar down; the wide one is taken where it fits.
    ArrangeChoices(true);
    // Width the panel needs besides its content: the vertical scroll bar and the frame on both
    // sides. With a bar of 14 and a frame of 1 this gives 14 + 2 = 16 pixels.
    const int bar = ChoicesArea->verticalScrollBar()->sizeHint().width() + 2 * ChoicesArea->frameWidth();
    // Measured while the narrow arrangement is in place. Taken after the switch back to the wide
    // one, the minimum would be the wide width, and the window could no longer shrink to where the
    // narrow arrangement is needed.
    ChoicesArea->setMinimumWidth(choices->minimumSizeHint().width() + bar);
    ArrangeChoices(false);
    // As tall as the screen allows, and wide enough for the grid's columns
    // where the screen has the room.
    MiscFitToScreen(this);
    // Aims at 1200 pixels but keeps 16 free of the screen's available width: 1366 gives min(1200,
    // 1350) = 1200, while 1024 gives 1008. The next line widens the window to this and never makes
    // it narrower.
    const int roomy = screen() ? std::min(1200, screen()->availableGeometry().width() - 16) : 1200;
    if (width() < roomy) resize(roomy, height());

    // After each command the grid is checked against the file: whatever the
    // command wrote (an update, a transform, an import) is shown.
    auto entry = [this](const char* title, auto body) {
        // Title and body are captured by value because the returned handler outlives the
        // constructor call that made it. The grid check runs as a separate step once EntryPoint
        // has returned from the body.
        return [this, title, body] {
            EntryPoint(title, [&] { body(); });
            ShowCurrentPoints();
        };
    };
    // Opens a window by its registered name, so this form needs no knowledge of its class. The
    // captured pointers stay valid because the callers pass string literals. There is no grid
    // check here: the window opened may change points later, and Form_Activate looks again when
    // this form becomes active.
    auto later = [](const char* name, const char* caption, const char* title) {
        return [name, caption, title] { EntryPoint(title, [&] { ShowRegisteredWindow(name, caption, title); }); };
    };
    // The numbers are the view's type codes, with 0 for all samples. These handlers do without the
    // entry wrapper because Option_Click brings its own EntryPoint.
    connect(controls.OptionStandard, &QRadioButton::clicked, this, [this] { Option_Click(1); });
    connect(controls.OptionUnknown, &QRadioButton::clicked, this, [this] { Option_Click(2); });
    connect(controls.OptionWavescan, &QRadioButton::clicked, this, [this] { Option_Click(3); });
    connect(controls.OptionAllSamples, &QRadioButton::clicked, this, [this] { Option_Click(0); });
    connect(controls.SpinUp, &QAbstractButton::clicked, this,
            entry("SpinButtonOrder_SpinUp", [this] { PositionChangeOrder(0, *view_); }));
    connect(controls.SpinDown, &QAbstractButton::clicked, this,
            entry("SpinButtonOrder_SpinDown", [this] { PositionChangeOrder(1, *view_); }));
    connect(controls.ListDigitize, &QListWidget::itemDoubleClicked, this,
            entry("ListDigitize_DblClick", [this] { AutomateDisplayData(AutomateTmpSample, *view_); }));
    connect(controls.GridDigitize, &QTableWidget::cellDoubleClicked, this,
            entry("GridDigitize_DblClick", [this] { PositionGotoPosition2(*view_); }));
    connect(CommandRun, &QPushButton::clicked, this, &FormAUTOMATE::CommandRun_Click);
    connect(CommandSelectAll, &QPushButton::clicked, this, [this] { controls.ListDigitize->selectAll(); });
    connect(CommandSelectStandards, &QPushButton::clicked, this,
            entry("CommandSelectStandards_Click", [this] { AutomateSelectStandards(AutomateTmpSample, *view_); }));
    connect(CommandDeleteAll, &QPushButton::clicked, this,
            entry("CommandDeleteAll_Click", [this] { AutomateDeleteAll(*view_); }));
    connect(CommandReLoad, &QPushButton::clicked, this, entry("CommandReLoad_Click", [this] { PositionLoad(*view_); }));
    connect(CommandDeleteSelected, &QPushButton::clicked, this,
            entry("CommandDeleteSelected_Click", [this] { AutomateDeleteSelected(*view_); }));
    connect(CommandDeletePositions, &QPushButton::clicked, this, entry("CommandDeletePositions_Click", [this] {
                std::vector<int> rows;
                // Table rows count from 0 while the view's point rows count from 1, so table row 0
                // is passed as 1. The rows are gathered before the deletion starts, since it may
                // change the grid and with it the selection.
                for (const QModelIndex& i : controls.GridDigitize->selectionModel()->selectedRows())
                    rows.push_back(i.row() + 1);
                AutomateDeletePositions(AutomateTmpSample, rows, *view_);
            }));
    connect(CommandPlot, &QPushButton::clicked, this, &FormAUTOMATE::CommandPlot_Click);
    connect(CommandDigitize, &QPushButton::clicked, this, later("FormDIGITIZE", "Digitize window", "CommandDigitize_Click"));
    connect(CommandMove, &QPushButton::clicked, this, later("FormMOVE", "move window", "CommandMove_Click"));
    connect(CommandConditions, &QPushButton::clicked, this, &FormAUTOMATE::CommandConditions_Click);
    // The last argument of the three setup commands is the basis to select afterwards: 2 for
    // sample setups, 3 for file setups and 4 for multiple setups.
    connect(CommandSampleSetups, &QPushButton::clicked, this, [this] {
        CommandSetups_Click("AutomateGetSampleSetup", "sample setup window", "CommandSampleSetups_Click", 2);
    });
    connect(CommandMultipleSetups, &QPushButton::clicked, this, [this] {
        CommandSetups_Click("AutomateGetMultipleSetup", "multiple setup window", "CommandMultipleSetups_Click", 4);
    });
    connect(CommandFileSetups, &QPushButton::clicked, this,
            [this] { CommandSetups_Click("AutomateGetFileSetup", "file setup window", "CommandFileSetups_Click", 3); });
    connect(CommandFiducials, &QPushButton::clicked, this,
            later("FormFIDUSELE", "fiducial set window", "CommandFiducials_Click"));
    connect(CommandPeaking, &QPushButton::clicked, this, later("FormPEAK", "peak center window", "CommandPeaking_Click"));
    connect(CommandExport, &QPushButton::clicked, this, entry("CommandExport_Click", [this] {
                PositionRecord point;
                AutomateExportFile(AutomateTmpSample, point, *view_);
            }));
    connect(CommandImport, &QPushButton::clicked, this, entry("CommandImport_Click", [this] {
                PositionRecord point;
                AutomateImportFile(AutomateTmpSample, point, *view_);
            }));
    // Goes through closeEvent, so the button is refused during an automation just like the
    // window's own close box.
    connect(CommandClose, &QPushButton::clicked, this, &QWidget::close);
    // The acquisition's starts and stops reach the commands' enables.
    SetAutomateWindow(this);
    // "Run Selected Samples": the acquisition window's tick serves the run.
    RegisterWindow("AutomateStart", [this] {
        // The acquisition window is shown and pending events are handled before the run starts,
        // because that window's tick drives it. The actions are read from the check boxes at this
        // late point, not taken from the record that CommandRun_Click saved.
        OperatorStart("AcquireStartAutomate", [this] {
            ShowRegisteredWindow("FormACQUIRE", "acquisition window", "CommandRun_Click");
            PumpEvents();
            AcquireStartAutomate(*view_, Fields().Actions);
        });
    });
}

// Moves the existing widgets between a one-column and a two-column arrangement; none is created or
// destroyed. It does not resize anything itself, so a caller that wants to measure the result has
// to activate the window's layout afterwards.
void FormAUTOMATE::ArrangeChoices(bool narrow) {
    narrowChoices_ = narrow;
    actionsAndBasis_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    focusStyles_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The order here is the reading order on screen. Index 5 goes to row 2, column 1 in the wide
    // arrangement and to row 5, column 0 in the narrow one.
    QCheckBox* const checks[] = {CheckPeakOnAssignedStandards, CheckUseQuickStandards, CheckUseFilamentStandby,
                                 CheckConfirm, CheckUseBeamDeflection, CheckConfirmAllPositionsInSample,
                                 CheckCombineMultipleSampleSetups, CheckUseAutoFocus};
    const int columns = narrow ? 1 : 2;
    for (int i = 0; i < 8; ++i) {
        // Takes the box out of its former cell before it is placed again. On the first call, from
        // the constructor, the box is not in the grid yet and the removal finds nothing.
        optionChecks_->removeWidget(checks[i]);
        optionChecks_->addWidget(checks[i], i / columns, i % columns);
    }
    // A layout keeps the sizes it worked out until it is told: every layout
    // from the moved controls up to the scrolled content works them out anew.
    for (QLayout* changed : {static_cast<QLayout*>(optionChecks_), static_cast<QLayout*>(focusStyles_),
                             static_cast<QLayout*>(actionsAndBasis_)}) {
        // A nested layout has a layout as its parent, and the outermost one has a widget, so the
        // cast yields null there and ends the climb. The next loop carries on from that widget up
        // to the scrolled content and stops at the viewport.
        for (QLayout* l = changed; l; l = qobject_cast<QLayout*>(l->parent())) l->invalidate();
        for (QWidget* w = changed->parentWidget(); w && w != ChoicesArea->viewport(); w = w->parentWidget()) {
            if (w->layout()) w->layout()->invalidate();
            w->updateGeometry();
        }
    }
    ChoicesArea->updateGeometry();
}

// Chooses the arrangement afresh on each resize by trying the wide one first and falling back to
// the narrow one. Growing the window thus brings the two columns back without any remembered
// threshold width.
void FormAUTOMATE::resizeEvent(QResizeEvent* event) {
    TarvDialog::resizeEvent(event);
    if (!ChoicesArea || !layout()) return;
    // Side by side where the panel the window's layout gives them at this
    // size shows them whole, else one under the other.
    const auto whole = [this] {
        // The scroll bar takes width only when the content is taller than the panel. With a panel
        // 500 wide, a frame of 1 and a bar of 14, 484 pixels remain; content that needs 480 is
        // whole, and content that needs 490 is not.
        const QWidget* content = ChoicesArea->widget();
        const int frame = 2 * ChoicesArea->frameWidth();
        const bool scrollsDown = content->sizeHint().height() > ChoicesArea->height() - frame;
        const int bar = scrollsDown ? ChoicesArea->verticalScrollBar()->sizeHint().width() : 0;
        return ChoicesArea->width() - frame - bar >= content->minimumSizeHint().width();
    };
    // The test below has to measure the wide arrangement, so a narrow panel is switched back
    // first. Activating the layout applies the new sizes at once; without it the test would
    // compare against widths from before the switch.
    if (narrowChoices_) {
        ArrangeChoices(false);
        layout()->activate();
    }
    if (!whole()) {
        ArrangeChoices(true);
        layout()->activate();
    }
}

// SetAutomateWindow hands back the window it held, so setting null first shows whose entry it was.
// If it belonged to another window, that one is put back.
FormAUTOMATE::~FormAUTOMATE() {
    // Another Automate window made since keeps its place.
    if (AutomateWindowInterface* current = SetAutomateWindow(nullptr); current != this) SetAutomateWindow(current);
    // The registered start callback and the setup callback both capture this window, so empty ones
    // replace them before the object is gone and a later call cannot reach a destroyed form.
    RegisterWindow("AutomateStart", {});
    SetSetupPositionUpdate({});
}

PositionView& FormAUTOMATE::View() { return *view_; }

// Serves the operator's clicks and the view's ClickOption alike. The type is 1 standards, 2
// unknowns, 3 wavescans or 0 for all samples.
void FormAUTOMATE::Option_Click(int type) {
    EntryPoint("Option_Click",
               [&] { PositionLoadType(static_cast<std::int16_t>(type), AutomateTmpSample, *view_); });
}

// Brings the window up to date each time it is opened, not just when it is first made. The order
// matters: options are shown before the enables, because AutomateSetEnables reads the check boxes,
// and AutomateUpdateForm comes last so that its command enables are the ones that stand.
void FormAUTOMATE::AutomateLoad() {
    if (!Files.RunFileName.empty()) DataRun(1);
    PositionLoad(*view_);
    ShowFields(AutomateLoadFields());
    CheckUseFilamentStandby->setEnabled(Settings.FilamentStandbyPresent);
    CheckUseAutoFocus->setEnabled(Settings.AutoFocusPresent);
    for (QRadioButton* o : OptionAutoFocusStyle) o->setEnabled(Settings.AutoFocusPresent);
    TextAutoFocusInterval->setEnabled(Settings.AutoFocusPresent);
    CheckUseBeamDeflection->setEnabled(Settings.ImageInterfacePresent);
    // Sets the beam deflection box a second time, so that it ends up enabled only if the image
    // interface is present and the ticked actions allow it.
    AutomateSetEnables();
    AutomateUpdateForm();
    // Loaded, not shown: its tick serves the moves, and it offers the Move
    // window that the "Move" command opens.
    MainWindow().LoadAcquireWindow();
}

// Keeps the whole record in shown_ as the starting point for Fields. The action check boxes are
// not written, so ticks the operator made survive a reload. AutoFocusStyleIndex must be 0 to 3 and
// NewSampleBasis 0 to 4, since both index button arrays directly.
void FormAUTOMATE::ShowFields(const AutomateFields& f) {
    shown_ = f;
    CheckPeakOnAssignedStandards->setChecked(f.PeakOnAssignedStandards);
    CheckUseQuickStandards->setChecked(f.UseQuickStandards);
    CheckUseFilamentStandby->setChecked(f.UseFilamentStandby);
    CheckConfirm->setChecked(f.UseConfirm);
    CheckUseBeamDeflection->setChecked(f.UseBeamDeflection);
    CheckConfirmAllPositionsInSample->setChecked(f.ConfirmAllPositionsInSample);
    CheckCombineMultipleSampleSetups->setChecked(f.CombineMultipleSampleSetups);
    if (Settings.AutoFocusPresent) {
        CheckUseAutoFocus->setChecked(f.UseAutoFocus);
        OptionAutoFocusStyle[f.AutoFocusStyleIndex]->setChecked(true);
        TextAutoFocusInterval->setText(Q(f.AutoFocusInterval));
    }
    TextStandardPointsToAcquire->setText(Q(f.StandardPointsToAcquire));
    TextAutomateConfirmDelay->setText(Q(f.AutomateConfirmDelay));
    TextIncrementXForAdditional->setText(Q(f.IncrementX));
    TextIncrementYForReStandard->setText(Q(f.IncrementY));
    OptionNewSampleBasis[f.NewSampleBasis]->setChecked(true);
    AutomateNewSampleBasisEnable(f.NewSampleBasis);
}

// Gathers the widgets into a record without checking it: the number boxes are passed on as the
// text the operator typed, and AutomateSave receives them in that form.
AutomateFields FormAUTOMATE::Fields() const {
    // Starting from the record last shown matters for the radio groups. Without autofocus hardware
    // no style button is ever checked, so the loop below finds none and the style index keeps its
    // loaded value.
    AutomateFields f = shown_;
    for (int i = 0; i < 8; ++i) f.Actions[static_cast<std::size_t>(i)] = CheckAutomation[i]->isChecked();
    f.PeakOnAssignedStandards = CheckPeakOnAssignedStandards->isChecked();
    f.UseQuickStandards = CheckUseQuickStandards->isChecked();
    f.UseFilamentStandby = CheckUseFilamentStandby->isChecked();
    f.UseConfirm = CheckConfirm->isChecked();
    f.UseBeamDeflection = CheckUseBeamDeflection->isChecked();
    f.ConfirmAllPositionsInSample = CheckConfirmAllPositionsInSample->isChecked();
    f.CombineMultipleSampleSetups = CheckCombineMultipleSampleSetups->isChecked();
    f.UseAutoFocus = CheckUseAutoFocus->isChecked();
    for (int i = 0; i < 4; ++i)
        if (OptionAutoFocusStyle[i]->isChecked()) f.AutoFocusStyleIndex = i;
    f.AutoFocusInterval = TextAutoFocusInterval->text().toStdString();
    f.StandardPointsToAcquire = TextStandardPointsToAcquire->text().toStdString();
    f.AutomateConfirmDelay = TextAutomateConfirmDelay->text().toStdString();
    f.IncrementX = TextIncrementXForAdditional->text().toStdString();
    f.IncrementY = TextIncrementYForReStandard->text().toStdString();
    for (int i = 0; i < 5; ++i)
        if (OptionNewSampleBasis[i]->isChecked()) f.NewSampleBasis = i;
    return f;
}

// Greys options that the ticked actions give no use for. Disabling a box does not clear it, so
// Fields still reports its tick, and the tick is there again when the box is enabled.
void FormAUTOMATE::AutomateSetEnables() {
    std::array<bool, 8> actions{};
    for (int i = 0; i < 8; ++i) actions[static_cast<std::size_t>(i)] = CheckAutomation[i]->isChecked();
    const AutomateEnables e = AutomateGetEnables(actions);
    CheckPeakOnAssignedStandards->setEnabled(e.PeakOnAssignedStandards);
    CheckUseQuickStandards->setEnabled(e.UseQuickStandards);
    CheckUseBeamDeflection->setEnabled(e.UseBeamDeflection && Settings.ImageInterfacePresent);
    CheckCombineMultipleSampleSetups->setEnabled(e.CombineMultipleSampleSetups);
}

// Switches the commands on or off together, by the state AutomateGetEnables reports and without
// regard to the ticked actions, hence the empty argument. Close is left out of the list so that it
// stays available; closeEvent decides whether it takes effect.
void FormAUTOMATE::AutomateUpdateForm() {
    const AutomateEnables e = AutomateGetEnables({});
    for (QWidget* w : std::initializer_list<QWidget*>{
             controls.ListDigitize, controls.OptionStandard, controls.OptionUnknown, controls.OptionWavescan,
             controls.OptionAllSamples, CommandSelectStandards, CommandSelectAll, CommandDeleteAll, CommandReLoad,
             CommandDigitize, CommandMove, CommandPlot, CommandConditions, CommandSampleSetups, CommandFileSetups,
             CommandMultipleSetups, CommandFiducials, CommandPeaking, CommandRun, CommandDeleteSelected,
             CommandDeletePositions, CommandExport, CommandImport})
        w->setEnabled(e.Commands);
    // Order can be changed for unknowns and wavescans only. With standards or all samples shown
    // the buttons stay disabled even when the other commands are enabled.
    controls.SpinButtonOrder->setEnabled(e.Commands && (view_->OptionType() == 2 || view_->OptionType() == 3));
    for (QRadioButton* o : OptionNewSampleBasis) o->setEnabled(e.Commands);
    // Has to follow the loops above, which would otherwise enable the Conditions button and its
    // basis option again.
    if (!e.Conditions) {
        CommandConditions->setEnabled(false);
        OptionNewSampleBasis[1]->setEnabled(false);
    }
}

// Label i belongs to basis i + 1, so basis 3 enables the file setups label at index 2 and greys
// the other three. Basis 0 uses no digitized setting and greys all four.
void FormAUTOMATE::AutomateNewSampleBasisEnable(int basis) {
    QLabel* labels[4] = {controls.LabelConditions, controls.LabelSetups, controls.LabelFileSetups,
                         controls.LabelMultipleSetups};
    for (int i = 0; i < 4; ++i) labels[i]->setEnabled(basis == i + 1);
}

// Catches up with whatever changed while another window was in front: a requested list reload
// first, then the enables, then the points in the grid.
void FormAUTOMATE::Form_Activate() {
    EntryPoint("Form_Activate", [&] {
        if (Flags.AutomateReloadFlag) {
            PositionUpdateOption(static_cast<std::int16_t>(view_->OptionType()), *view_);
            // Cleared after the reload has returned. If the reload throws, the flag stays set and
            // the next activation tries again.
            Flags.AutomateReloadFlag = false;
        }
        AutomateUpdateForm();
    });
    ShowCurrentPoints();
}

void FormAUTOMATE::ShowCurrentPoints() {
    // Not while the automation runs: it keeps the grid on its own points.
    if (Flags.AutomateInProgress || !view_) return;
    EntryPoint("PositionShowCurrent", [this] { PositionShowCurrent(*view_); });
}

void FormAUTOMATE::changeEvent(QEvent* event) {
    TarvDialog::changeEvent(event);
    // Qt sends this event both when the window gains activation and when it loses it; the second
    // test keeps the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

// During an automation the event is ignored without reaching the base class, so the window and the
// callbacks the run depends on stay in place.
void FormAUTOMATE::closeEvent(QCloseEvent* event) {
    if (Flags.AutomateInProgress) {
        Operator().MsgBox("Please cancel the sample automation before closing the Automate window",
                          MsgBoxStyle::Exclamation, "Automate");
        event->ignore();
        return;
    }
    TarvDialog::closeEvent(event);
    // The base class may refuse the close as well. The image and digitize windows are unloaded
    // only once this window is really closing.
    if (!event->isAccepted()) return;
    for (const char* name : {"FormIMAGE", "FormDIGITIZE"}) MainWindow().UnloadWindow(name);
}

// Saves the options first and starts the run last, so an Abort from the save leaves the other
// windows open and nothing started.
void FormAUTOMATE::CommandRun_Click() {
    EntryPoint("CommandRun_Click", [&] {
        AutomateFields f = Fields();
        try {
            AutomateSave(f);
        } catch (const Abort&) {
            // AutomateSave may have changed the record before it aborted. Showing it again makes
            // the widgets agree with it, and the rethrow ends the command before the run is
            // reached.
            ShowFields(f);
            throw;
        }
        // The save can change this choice too, so the box is brought into line with the record the
        // run was saved under.
        CheckUseQuickStandards->setChecked(f.UseQuickStandards);
        // The Digitize window's options could reload the list the run works
        // from; the others move the stage or edit the positions it visits.
        for (const char* name : {"FormDIGITIZE", "FormMOVE", "FormPOSITION", "FormSTAGEMAP"})
            MainWindow().UnloadWindow(name);
        // Calls the callback the constructor registered under this name, which shows the
        // acquisition window and starts the run from there.
        ShowRegisteredWindow("AutomateStart", "automation", "CommandRun_Click");
    });
}

// The basis switches to digitized conditions after AutomateGetConditions returns, so if that call
// throws, the former basis stays selected.
void FormAUTOMATE::CommandConditions_Click() {
    EntryPoint("CommandConditions_Click", [&] {
        AutomateGetConditions(*view_);
        OptionNewSampleBasis[1]->setChecked(true);
        AutomateNewSampleBasisEnable(1);
    });
}

// Shared by the three setup commands. The chooser opened by name writes its choice into the
// selected samples through the callback set in the constructor; here only the new sample basis
// follows it.
void FormAUTOMATE::CommandSetups_Click(const char* name, const char* caption, const char* title, int basis) {
    EntryPoint(title, [&] {
        // When the chooser could not be shown, the basis stays as it was.
        if (!ShowRegisteredWindow(name, caption, title)) return;
        // The Digitize window names the setups its next samples take.
        if (auto* digitize = findChild<FormDIGITIZE*>("FormDIGITIZE", Qt::FindDirectChildrenOnly))
            digitize->RefreshFiducialSetupNumber();
        OptionNewSampleBasis[basis]->setChecked(true);
        AutomateNewSampleBasisEnable(basis);
    });
}

// Draws the sample's stored points with its boundary in a polygon window of its own. The points
// come from the database and not from the grid's texts, so they are not limited to the digits the
// grid shows.
void FormAUTOMATE::CommandPlot_Click() {
    EntryPoint("CommandPlot_Click", [&] {
        const std::int16_t row = DigitizeCheckSample(*view_);
        PositionSampleRecord sample;
        PositionGetSample(row, sample);
        const auto points = PositionGetSamplePoints(row);
        int count = 0;
        PositionPointArrays boundary;
        PositionDigitize(1, row, count, boundary);
        FormPOLYGON form(this);
        form.setWindowTitle("Position Plot");
        TarvGraph& g = *form.Graph1;
        {
            // The inner block ends the busy cursor before form.exec, which otherwise would keep it
            // up for as long as the plot is open.
            Hourglass busy;
            g.SetGraphType(9);
            g.SetSetsAndPoints(1, static_cast<int>(points.size()));
            std::vector<float> xs, ys;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const PositionRecord& p = points[i].second;
                // The graph counts points from 1 and the vector from 0, so points[0] becomes graph
                // point 1. The label below uses the number stored with the point instead of k.
                const int k = static_cast<int>(i) + 1;
                g.SetXPosition(1, k, p.StageX);
                g.SetValue(1, k, p.StageY);
                g.SetThird(1, k, p.StageZ);
                g.SetPointLabel(k, Q(Str(static_cast<int>(points[i].first))));
                xs.push_back(p.StageX);
                ys.push_back(p.StageY);
            }
            g.SetLabelsShown(true);
            g.SetBottomTitle("X Stage");
            g.SetLeftTitle("Y Stage");
            g.SetGraphTitle(Q(sample.Names));
            const PlotRanges r = AutomatePlotRanges(xs, ys);
            // A sample without points has no extent to scale to, so the graph keeps its own axis
            // ranges.
            if (!points.empty()) {
                g.SetXAxisRange(r.XMin, r.XMax);
                g.SetYAxisRange(r.YMin, r.YMax);
            }
            g.SetPaintEvents(true);
            // The boundary is drawn over the points from the graph's paint callback, so it is
            // there again after a repaint. Boundary and count are copied into the callback; the
            // graph is held by reference, which holds because it belongs to the form that calls
            // it.
            g.SDKPaint = [&g, boundary, count] { AutomatePlotBoundary(g, boundary, count, false); };
            g.Draw();
        }
        form.exec();
    });
}

namespace {

// The main window's "Automate!": prepared (AutomateLoad) and shown in its
// normal state; it stays loaded.
void ShowAutomateWindow() {
    // QPointer turns null by itself when the window is destroyed, so the next call makes a new
    // window instead of using a dangling pointer.
    static QPointer<FormAUTOMATE> window;
    if (!window) window = new FormAUTOMATE();
    window->AutomateLoad();
    window->showNormal();
    window->raise();
}

}  // namespace

// The comma expression registers the opener as a side effect of initialising the constant. This
// happens during static initialisation, when no widget may be made yet, so only the function is
// handed over and the window is built on the first call. The extern gives the constant external
// linkage, which a namespace-scope const would otherwise lack.
extern "C" const bool tarvelin_automate_window_installed = (RegisterWindow("FormAUTOMATE", &ShowAutomateWindow), true);

}  // namespace tarvelin
