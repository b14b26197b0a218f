/*
 * Runs the dialog that sets up a linear traverse between two stage positions and keeps the figures
 * it shows in step with what is typed. An edit goes through Fields(), which gathers the controls
 * into a TraverseFields, then through one of the Digitize procedures and back through
 * ShowFields(). ShowFields() writes the boxes with their signals blocked, so a recalculation does
 * not set off another one. Which of the point count and step size boxes is enabled decides the
 * mode of the recalculation. DigitizeLoadTraverse() fills the controls and sets that state, so it
 * has to run before the dialog is used.
 */
#include "positions/windows/FormTRAVERSE.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/windows/window_helpers.h"
#include "positions/windows/digitize_widgets.h"

namespace tarvelin {

using namespace digitize_widgets;

FormTRAVERSE::FormTRAVERSE(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormTRAVERSE");
    setWindowTitle("Linear Traverse Parameters");
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for
    // again, so the bar shows no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* ends = new QGroupBox("Enter Stage Coordinates For Traverse End Points", this);
    auto* g = new QGridLayout(ends);
    // The handler reads labels and boxes that are made further down, so no end point box may
    // change its text before they exist.
    const EndPointControls e = AddEndPoints(this, g, [this] { EndPoint_Change(); });
    TextXStartPosition = e.Start[0];
    TextYStartPosition = e.Start[1];
    TextZStartPosition = e.Start[2];
    TextXStopPosition = e.Stop[0];
    TextYStopPosition = e.Stop[1];
    TextZStopPosition = e.Stop[2];
    Command3 = e.UpdateStart;
    Command4 = e.UpdateStop;
    LabelTotalDistance = Result(this, "LabelTotalDistance");
    LabelDistanceInMicrons = Result(this, "LabelDistanceInMicrons");
    // The captions need no parent here: the grid is installed on the group box, which takes over
    // each widget added to it.
    g->addWidget(new QLabel("Total Distance"), 4, 0);
    g->addWidget(LabelTotalDistance, 4, 1);
    g->addWidget(new QLabel("Distance in Microns"), 4, 2);
    g->addWidget(LabelDistanceInMicrons, 4, 3);

    auto* options = new QGroupBox("Traverse Interpolate Position Options", this);
    auto* o = new QGridLayout(options);
    // Sharing one parent makes the two radio buttons exclusive, so checking one unchecks the
    // other.
    OptionUseNumberOfPoints = new QRadioButton("Use Number Of Points Per Traverse", options);
    OptionUseNumberOfPoints->setObjectName("OptionUseNumberOfPoints");
    OptionUseStepSizeInMicrons = new QRadioButton("Use Step Size In Microns Per Step", options);
    OptionUseStepSizeInMicrons->setObjectName("OptionUseStepSizeInMicrons");
    TextNumberOfPoints = Box(this, "TextNumberOfPoints");
    TextStepSizeInMicrons = Box(this, "TextStepSizeInMicrons");
    LabelFractionalStepsRemaining = Result(this, "LabelFractionalStepsRemaining");
    LabelMicronsRemaining = Result(this, "LabelMicronsRemaining");
    o->addWidget(OptionUseNumberOfPoints, 0, 0, 1, 2);
    o->addWidget(new QLabel("Number Of Points"), 1, 0);
    o->addWidget(TextNumberOfPoints, 1, 1);
    o->addWidget(OptionUseStepSizeInMicrons, 2, 0, 1, 2);
    o->addWidget(new QLabel("Step Size in Microns"), 3, 0);
    o->addWidget(TextStepSizeInMicrons, 3, 1);
    o->addWidget(new QLabel("Fractional Steps Remaining"), 4, 0);
    o->addWidget(LabelFractionalStepsRemaining, 4, 1);
    o->addWidget(new QLabel("Microns Remaining"), 5, 0);
    o->addWidget(LabelMicronsRemaining, 5, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ends);
    layout->addWidget(options);
    layout->addLayout(MiscOkCancelRow(this, Command1, Command2));

    // As DigitizeSaveTraverse names them; an end's range is its axis's.
    const char* axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        MiscNumberBox(e.Start[static_cast<std::size_t>(i)], std::string(axes[i]) + " Start Position");
        MiscNumberBox(e.Stop[static_cast<std::size_t>(i)], std::string(axes[i]) + " Stop Position");
    }
    MiscNumberBox(TextNumberOfPoints, "Number Of Points");
    connect(Command1, &QPushButton::clicked, this, &FormTRAVERSE::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    // ShowFields() fills the boxes quietly, so the change handler has to be called by hand or the
    // distance would stay that of the old start. If DigitizeGetPosition throws, the boxes keep
    // their texts.
    connect(Command3, &QPushButton::clicked, this, [this] {
        EntryPoint("Command3_Click", [&] {
            TraverseFields f = Fields();
            DigitizeGetPosition(1, f.Start);
            ShowFields(f);
            EndPoint_Change();
        });
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        EntryPoint("Command4_Click", [&] {
            TraverseFields f = Fields();
            DigitizeGetPosition(2, f.Stop);
            ShowFields(f);
            EndPoint_Change();
        });
    });
    // One connection is enough: the buttons are exclusive, so this one toggles whichever of them
    // is clicked to change the choice.
    connect(OptionUseNumberOfPoints, &QRadioButton::toggled, this, &FormTRAVERSE::Option_Click);
    connect(TextNumberOfPoints, &QLineEdit::textChanged, this, [this] {
        if (TextNumberOfPoints->isEnabled()) Recalculate(2);
    });
    connect(TextStepSizeInMicrons, &QLineEdit::textChanged, this, [this] {
        if (TextStepSizeInMicrons->isEnabled()) Recalculate(1);
    });
}

void FormTRAVERSE::DigitizeLoadTraverse() {
    EntryPoint("DigitizeLoadTraverse", [&] {
        TraverseFields f;
        ::tarvelin::DigitizeLoadTraverse(f);
        // An exclusive button cannot be unchecked directly, so the point count option is checked
        // first and the step size option then takes over if the settings ask for it.
        OptionUseNumberOfPoints->setChecked(true);
        if (f.UseStepSize) OptionUseStepSizeInMicrons->setChecked(true);
        ShowFields(f);
        // Called directly because toggled is not emitted when the option was already checked.
        Option_Click();
    });
}

TraverseFields FormTRAVERSE::Fields() const {
    // Starts from the fields last shown, so that each number text is laid over the stored value
    // its box was filled with, and members without a control keep their values.
    TraverseFields f = shown_;
    ReadBoxes({TextXStartPosition, TextYStartPosition, TextZStartPosition}, f.Start);
    ReadBoxes({TextXStopPosition, TextYStopPosition, TextZStopPosition}, f.Stop);
    f.TotalDistance = S(LabelTotalDistance);
    f.DistanceInMicrons = S(LabelDistanceInMicrons);
    f.UseStepSize = OptionUseStepSizeInMicrons->isChecked();
    f.NumberOfPoints = S(TextNumberOfPoints);
    f.StepSizeInMicrons = S(TextStepSizeInMicrons);
    f.FractionalStepsRemaining = S(LabelFractionalStepsRemaining);
    f.MicronsRemaining = S(LabelMicronsRemaining);
    return f;
}

void FormTRAVERSE::ShowFields(const TraverseFields& f) {
    // Has to change together with the boxes; otherwise Fields() would lay the new texts over old
    // stored values.
    shown_ = f;
    SetQuietly({TextXStartPosition, TextYStartPosition, TextZStartPosition}, f.Start);
    SetQuietly({TextXStopPosition, TextYStopPosition, TextZStopPosition}, f.Stop);
    LabelTotalDistance->setText(Q(f.TotalDistance));
    LabelDistanceInMicrons->setText(Q(f.DistanceInMicrons));
    SetQuietly(TextNumberOfPoints, f.NumberOfPoints);
    SetQuietly(TextStepSizeInMicrons, f.StepSizeInMicrons);
    LabelFractionalStepsRemaining->setText(Q(f.FractionalStepsRemaining));
    LabelMicronsRemaining->setText(Q(f.MicronsRemaining));
}

// Mode 2 is used when the number of points was typed and mode 1 when the step size was. If the
// update throws, ShowFields() is skipped and the shown figures stay.
void FormTRAVERSE::Recalculate(int mode) {
    EntryPoint("DigitizeUpdateTraverse", [&] {
        TraverseFields f = Fields();
        DigitizeUpdateTraverse(mode, f);
        ShowFields(f);
    });
}

// The distance is shown first because Recalculate() reads it back from the labels through
// Fields(). After Option_Click() exactly one of the two boxes is enabled, so one recalculation
// follows.
void FormTRAVERSE::EndPoint_Change() {
    EntryPoint("DigitizeUpdateDistance", [&] {
        TraverseFields f = Fields();
        DigitizeUpdateDistance(f);
        ShowFields(f);
    });
    if (TextNumberOfPoints->isEnabled()) Recalculate(2);
    if (TextStepSizeInMicrons->isEnabled()) Recalculate(1);
}

// Only switches which box takes input; the figures stay as they are until the next edit.
void FormTRAVERSE::Option_Click() {
    const bool byNumber = OptionUseNumberOfPoints->isChecked();
    TextNumberOfPoints->setEnabled(byNumber);
    TextStepSizeInMicrons->setEnabled(!byNumber);
}

void FormTRAVERSE::Command1_Click() {
    // The dialog closes only when EntryPoint returns true; otherwise it stays open with the
    // entries in place.
    if (EntryPoint("DigitizeSaveTraverse", [&] { DigitizeSaveTraverse(Fields()); })) accept();
}

}  // namespace tarvelin
