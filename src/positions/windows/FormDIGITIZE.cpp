/*
 * Builds the window that adds positions to the automation's samples and links its buttons to the
 * digitizing routines. Run is the common path: it reads the controls into fields_, calls a routine
 * with a DigitizeContext inside EntryPoint, keeps the resulting sample and writes the fields back
 * to the controls. The position list itself belongs to the parent FormAUTOMATE, reached through
 * automate_. ShowDigitizeWindow creates the window as a child of FormAUTOMATE and fills it with
 * DigitizeLoad before it is first shown.
 */
#include "positions/windows/FormDIGITIZE.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "positions/position_lists.h"
#include "positions/windows/FormAUTOMATE.h"
#include "positions/windows/FormCLUSTER.h"
#include "positions/windows/FormGRID.h"
#include "positions/windows/FormGRIDP.h"
#include "positions/windows/FormIMAGE.h"
#include "positions/windows/FormTRAVERSE.h"
#include "positions/windows/digitize_widgets.h"

namespace tarvelin {

using namespace digitize_widgets;

FormDIGITIZE::FormDIGITIZE(FormAUTOMATE* automate) : TarvDialog(automate), automate_(automate) {
    setObjectName("FormDIGITIZE");
    setWindowTitle("Digitize Sample Positions");
    setModal(false);

    Command2 = Button(this, "Command2", "Random Point");
    Command6 = Button(this, "Command6", "Linear Traverse");
    Command5 = Button(this, "Command5", "Rectangular Grid");
    CommandPolygon = Button(this, "CommandPolygon", "Polygon Grid");
    CommandCluster = Button(this, "CommandCluster", "Digitize Cluster (of Random Points)");
    CommandDigitizeImage = Button(this, "CommandDigitizeImage", "Digitize Image");
    Command4 = Button(this, "Command4", "Increment Grain");
    CommandNewSample = Button(this, "CommandNewSample", "Create New Unknown or Wavescan");
    CommandNewSample->setAutoDefault(true);
    CommandNewSample->setDefault(true);
    CommandPositions = Button(this, "CommandPositions", "Positions");
    CommandStage = Button(this, "CommandStage", "Stage");
    CheckAutoFocusOn = new QCheckBox("AutoFocus", this);
    CheckAutoFocusOn->setObjectName("CheckAutoFocusOn");
    LabelGrainNumber = Result(this, "LabelGrainNumber");
    LabelFiducialSetupNumber = new QLabel(this);
    LabelFiducialSetupNumber->setObjectName("LabelFiducialSetupNumber");
    LabelFiducialSetupNumber->setWordWrap(true);

    auto* standards = new QGroupBox("Standard Position Samples", this);
    auto* s = new QVBoxLayout(standards);
    ListStandards = new QListWidget(standards);
    ListStandards->setObjectName("ListStandards");
    ListStandards->setSortingEnabled(true);
    s->addWidget(ListStandards);

    auto* type = new QGroupBox("Sample Type", this);
    auto* t = new QVBoxLayout(type);
    OptionStandard = new QRadioButton("Standard", type);
    OptionUnknown = new QRadioButton("Unknown", type);
    OptionWavescan = new QRadioButton("Wavescan", type);
    OptionStandard->setObjectName("OptionStandard");
    OptionUnknown->setObjectName("OptionUnknown");
    OptionWavescan->setObjectName("OptionWavescan");
    for (QRadioButton* o : {OptionStandard, OptionUnknown, OptionWavescan}) t->addWidget(o);
    auto* instructions = new QLabel(
        "To create a new unknown position, click the Unknown Sample Type option, enter a sample name and click the "
        "Create New Unknown or Wavescan button. To create a new standard position, click the Standard Sample Type "
        "option and select a standard from the Standard List.",
        this);
    instructions->setWordWrap(true);

    auto* names = new QGroupBox("Unknown or Wavescan Position Samples (Name/Description)", this);
    auto* n = new QVBoxLayout(names);
    TextSampleName = Box(this, "TextSampleName");
    TextSampleDescription = Box(this, "TextSampleDescription");
    n->addWidget(TextSampleName);
    n->addWidget(TextSampleDescription);
    n->addWidget(CommandNewSample);

    auto* digitize = new QGroupBox(this);
    auto* d = new QGridLayout(digitize);
    d->addWidget(Command2, 0, 0);
    d->addWidget(Command6, 0, 1);
    d->addWidget(Command5, 1, 0);
    d->addWidget(CommandPolygon, 1, 1);
    d->addWidget(CommandCluster, 2, 0);
    d->addWidget(CommandDigitizeImage, 2, 1);
    auto* grain = new QHBoxLayout;
    grain->addWidget(Command4);
    grain->addWidget(LabelGrainNumber);
    grain->addWidget(CheckAutoFocusOn);
    d->addLayout(grain, 3, 0, 1, 2);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(type);
    typeRow->addWidget(instructions, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(typeRow);
    left->addWidget(names);
    left->addWidget(digitize);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CommandPositions);
    bottom->addWidget(CommandStage);
    left->addLayout(bottom);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addWidget(standards, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LabelFiducialSetupNumber);

    connect(Command2, &QPushButton::clicked, this, &FormDIGITIZE::Command2_Click);
    connect(Command6, &QPushButton::clicked, this, &FormDIGITIZE::Command6_Click);
    connect(Command5, &QPushButton::clicked, this, &FormDIGITIZE::Command5_Click);
    connect(CommandPolygon, &QPushButton::clicked, this, &FormDIGITIZE::CommandPolygon_Click);
    connect(CommandCluster, &QPushButton::clicked, this, &FormDIGITIZE::CommandCluster_Click);
    connect(CommandDigitizeImage, &QPushButton::clicked, this, &FormDIGITIZE::CommandDigitizeImage_Click);
    connect(Command4, &QPushButton::clicked, this, &FormDIGITIZE::Command4_Click);
    connect(CommandNewSample, &QPushButton::clicked, this, &FormDIGITIZE::CommandNewSample_Click);
    connect(ListStandards, &QListWidget::itemClicked, this, &FormDIGITIZE::ListStandards_Click);
    // The clicked signal does not come from setChecked, so Option_Click can check its button
    // without being called again.
    connect(OptionStandard, &QRadioButton::clicked, this, [this] { Option_Click(1); });
    connect(OptionUnknown, &QRadioButton::clicked, this, [this] { Option_Click(2); });
    connect(OptionWavescan, &QRadioButton::clicked, this, [this] { Option_Click(3); });
    connect(CommandPositions, &QPushButton::clicked, this, [] {
        EntryPoint("CommandPositions_Click",
                   [] { ShowRegisteredWindow("FormPOSITION", "position database window", "CommandPositions_Click"); });
    });
    connect(CommandStage, &QPushButton::clicked, this, [] {
        EntryPoint("CommandStage_Click",
                   [] { ShowRegisteredWindow("FormSTAGEMAP", "stage map window", "CommandStage_Click"); });
    });
}

// Made anew for each command, so the routine gets the parent's view as it is now. The callback
// lets a routine hide the automation window and bring it back; it captures this window, so a
// context must not outlive it.
DigitizeContext FormDIGITIZE::Context() {
    return DigitizeContext{automate_->View(), fields_,
                           [this](bool visible) {
                               if (visible)
                                   automate_->show();
                               else
                                   automate_->hide();
                           },
                           sample_};
}

// Type is 2 for Unknown, 3 for Wavescan and 1 otherwise, also when no button is checked yet. The
// current list item may be unselected, so both conditions are tested, and 0 means no standard.
// With the third standard of the run list selected, SelectedStandard is 3 wherever sorting has put
// its row.
DigitizeFields FormDIGITIZE::ReadFields() {
    fields_.Type = OptionUnknown->isChecked() ? 2 : OptionWavescan->isChecked() ? 3 : 1;
    QListWidgetItem* item = ListStandards->currentItem();
    fields_.SelectedStandard = item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
    fields_.SampleName = S(TextSampleName);
    fields_.SampleDescription = S(TextSampleDescription);
    fields_.GrainNumber = S(LabelGrainNumber);
    fields_.AutoFocus = CheckAutoFocusOn->isChecked();
    fields_.FiducialSetupNumber = S(LabelFiducialSetupNumber);
    return fields_;
}

// The counterpart of ReadFields, except that Type and SelectedStandard are not written back: the
// radio buttons and the list keep what the user chose.
void FormDIGITIZE::ShowFields() {
    TextSampleName->setText(Q(fields_.SampleName));
    TextSampleDescription->setText(Q(fields_.SampleDescription));
    LabelGrainNumber->setText(Q(fields_.GrainNumber));
    CheckAutoFocusOn->setChecked(fields_.AutoFocus);
    LabelFiducialSetupNumber->setText(Q(fields_.FiducialSetupNumber));
}

// ReadFields comes first so that the body sees what is on the screen, and ShowFields last so that
// its changes to the fields appear. The sample is taken over only when the body returns; an
// exception skips that assignment. A body must change context.fields and not the text boxes, since
// ShowFields would overwrite them.
template <class F>
void FormDIGITIZE::Run(const char* title, F&& body) {
    ReadFields();
    EntryPoint(title, [&] {
        DigitizeContext context = Context();
        body(context);
        sample_ = context.sample;
    });
    ShowFields();
}

void FormDIGITIZE::DigitizeLoad() {
    PositionView& view = automate_->View();
    ListStandards->clear();
    // The run list counts from 1, and MAXSTD bounds the loop should NumberOfStandards be larger.
    // The item stores i because sorting moves the rows.
    for (int i = 1; i <= RunStandardList.NumberOfStandards && i <= MAXSTD; ++i) {
        auto* item = new QListWidgetItem(Q(FormatText(StrNoBlank(static_cast<int>(RunStandardList.StandardNumbers[i])), FmtA4) + " " +
                                           RunStandardList.StandardNames[i]));
        item->setData(Qt::UserRole, i);
        ListStandards->addItem(item);
    }
    const int type = view.OptionType();
    // This has to precede the loading below: for Unknown and Wavescan, Option_Click writes default
    // names, which would otherwise replace those of the selected position. For Standard it creates
    // no sample, since the list has just been refilled and has no selected item. Types other than
    // 2 and 3 count as Standard.
    Option_Click(type == 2 ? 2 : type == 3 ? 3 : 1);
    Run("DigitizeLoad", [&](DigitizeContext& context) {
        // Without a valid, selected row the body returns early and the fields keep what
        // Option_Click left. Otherwise the item's Data value, not its place in the list,
        // identifies the position for the calls below.
        const int current = view.ListIndex();
        if (current < 0 || current >= view.ListCount() || !view.ListSelected(current)) return;
        const std::int16_t row = view.ListItem(current).Data;
        PositionGetSampleData(0, row, context.sample, view);
        context.fields.FiducialSetupNumber = DigitizeLoadFiducialSetupNumber();
        context.fields.SampleName = context.sample.Names;
        context.fields.SampleDescription = context.sample.Descriptions;
        DigitizeGrainFromGrid(context, row);
    });
    // A polygon grid needs more than two stage motors: with 2 the button is off, with 3 it is on.
    CommandPolygon->setEnabled(Settings.NumberOfStageMotors > 2);
    CheckAutoFocusOn->setEnabled(Settings.AutoFocusPresent);
}

// Updates the label as well as fields_, because ReadFields takes the number back from the label at
// the next command. Typed names are left alone.
void FormDIGITIZE::RefreshFiducialSetupNumber() {
    fields_.FiducialSetupNumber = DigitizeLoadFiducialSetupNumber();
    LabelFiducialSetupNumber->setText(Q(fields_.FiducialSetupNumber));
}

void FormDIGITIZE::Option_Click(int type) {
    QRadioButton* option = type == 2 ? OptionUnknown : type == 3 ? OptionWavescan : OptionStandard;
    // Checked before Run, so that the ReadFields inside it already stores the new type.
    option->setChecked(true);
    const bool standard = type == 1;
    ListStandards->setEnabled(standard);
    CommandNewSample->setEnabled(!standard);
    TextSampleName->setEnabled(!standard);
    TextSampleDescription->setEnabled(!standard);
    Run("Option_Click", [&](DigitizeContext& context) {
        if (!standard) {
            context.fields.FiducialSetupNumber = DigitizeLoadFiducialSetupNumber();
            context.fields.SampleName = type == 2 ? "unknown sample" : "wavescan sample";
            context.fields.SampleDescription.clear();
            context.view.ClickOption(type);
            automate_->AutomateUpdateForm();
            return;
        }
        PositionUpdateOption(1, context.view);
        // Choosing Standard with no standard selected selects and creates
        // nothing: a click on the list does that.
        QListWidgetItem* item = ListStandards->currentItem();
        if (ListStandards->count() > 0 && item && item->isSelected()) {
            ListStandards->setCurrentRow(ListStandards->count() - 1);
            // ReadFields ran before the row changed, so SelectedStandard is set again from the
            // item that is now current.
            context.fields.SelectedStandard = ListStandards->currentItem()->data(Qt::UserRole).toInt();
            DigitizeNewSample(context);
        }
    });
}

void FormDIGITIZE::Command2_Click() {
    Run("DigitizeRandomPosition", [](DigitizeContext& context) { DigitizeRandomPosition(context); });
}

void FormDIGITIZE::Command6_Click() {
    // The inner lambda is handed to the routine as its way to ask for the settings, and true means
    // they were accepted. The form lives only for that call and is loaded before exec() shows it.
    // The two grid commands work the same way, with 1 for the rectangular and 2 for the polygon
    // grid.
    Run("DigitizeLinearTraverse", [this](DigitizeContext& context) {
        DigitizeLinearTraverse(context, [this] {
            FormTRAVERSE form(this);
            form.DigitizeLoadTraverse();
            return form.exec() == QDialog::Accepted;
        });
    });
}

void FormDIGITIZE::Command5_Click() {
    Run("DigitizeGrid", [this](DigitizeContext& context) {
        DigitizeGrid(1, context, [this] {
            FormGRID form(this);
            form.DigitizeLoadGrid();
            return form.exec() == QDialog::Accepted;
        });
    });
}

void FormDIGITIZE::CommandPolygon_Click() {
    Run("DigitizeGrid", [this](DigitizeContext& context) {
        DigitizeGrid(2, context, [this] {
            FormGRIDP form(this);
            form.DigitizeLoadGrid();
            return form.exec() == QDialog::Accepted;
        });
    });
}

void FormDIGITIZE::CommandCluster_Click() {
    Run("DigitizeCluster", [this](DigitizeContext& context) {
        DigitizeCluster(context, [this] {
            FormCLUSTER form(this);
            // The constructor leaves no shape checked, so the stored settings go in before exec().
            // Success needs both an Accepted result and a clear CancelFlag, which the Cancel
            // button sets.
            form.ShowFields(DigitizeClusterLoad());
            return form.exec() == QDialog::Accepted && !Flags.CancelFlag;
        });
    });
}

void FormDIGITIZE::CommandDigitizeImage_Click() {
    // No context is needed here, so the controls are read and written back without Run.
    // DigitizeCheckPositions comes first: if it throws, the image form is not opened.
    ReadFields();
    EntryPoint("DigitizeImageLoad", [&] {
        DigitizeCheckPositions(automate_->View());
        FormIMAGE form(this);
        form.DigitizeImageLoad();
        form.exec();
    });
    ShowFields();
}

void FormDIGITIZE::Command4_Click() {
    // The label itself holds the grain number: "3" becomes 4, and ReadFields passes the new value
    // on with the next command.
    const long grain = std::lround(Val(S(LabelGrainNumber)));
    LabelGrainNumber->setText(Q(Str(static_cast<double>(grain + 1))));
}

void FormDIGITIZE::CommandNewSample_Click() {
    Run("DigitizeNewSample", [](DigitizeContext& context) { DigitizeNewSample(context); });
}

void FormDIGITIZE::ListStandards_Click() {
    QListWidgetItem* item = ListStandards->currentItem();
    // A Ctrl click can take the selection off the current item, and without this test it would
    // still create a sample. Clicking the same standard again does reach DigitizeNewSample.
    if (!item || !item->isSelected()) return;
    Run("DigitizeNewSample", [](DigitizeContext& context) { DigitizeNewSample(context); });
}

void ShowDigitizeWindow() {
    FormAUTOMATE* automate = nullptr;
    // A visible automation window is preferred. If there is none, the registry is asked to open
    // one, and then any FormAUTOMATE is accepted, shown or not; if that finds none either, nothing
    // opens. Neither loop stops at its first hit, so the last match counts.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<FormAUTOMATE*>(w); a && a->isVisible()) automate = a;
    if (!automate) {
        ShowRegisteredWindow("FormAUTOMATE", "automation window", "CommandDigitize_Click");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<FormAUTOMATE*>(w)) automate = a;
    }
    if (!automate) return;
    // The window is found again by its object name, so the name set in the constructor must match.
    // Closing does not delete it, which keeps typed values for the next time; DigitizeLoad
    // therefore runs only for a new window.
    auto* window = automate->findChild<FormDIGITIZE*>("FormDIGITIZE", Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new FormDIGITIZE(automate);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->DigitizeLoad();
    }
    window->show();
    window->raise();
}

// Registered during static initialisation, so that ShowRegisteredWindow can open this window by
// its name.
extern "C" const bool tarvelin_digitize_window_installed = (RegisterWindow("FormDIGITIZE", &ShowDigitizeWindow), true);

}  // namespace tarvelin
