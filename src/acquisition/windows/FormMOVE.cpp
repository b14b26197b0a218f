/*
 * Gathers stage and spectrometer targets from the operator and hands them to the move functions.
 * Targets go out through Boxes, MoveGetMotorCrystalText and MoveStartMove; positions come back
 * through MoveLoadMove and MoveUpdateForm, which overwrite a target box only while its modified
 * flag is clear. loading_ separates defaults set during a refresh from the operator's own choices,
 * since both arrive through the same combo box signals. One window exists at a time, held by a
 * QPointer, and it is registered with SetMotionWindows from the end of its constructor until its
 * destructor.
 */
#include "acquisition/windows/FormMOVE.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "acquisition/acquire_window.h"
#include "acquisition/activity_start.h"
#include "acquisition/channel_lookups.h"
#include "base/activity_start.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/number_format.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/window_registry.h"
#include "base/windows/qt_text.h"
#include "base/windows/window_helpers.h"
#include "instrument/backlash.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"

namespace tarvelin {

namespace {

// The QPointer turns null by itself when the window is deleted, so a later ShowFormMOVE builds a
// new one instead of using a dangling pointer.
QPointer<FormMOVE>& Window() {
    static QPointer<FormMOVE> window;
    return window;
}

// The parent owns both buttons; the returned struct only carries their pointers and may be copied
// freely. The name "SpinX" gives the object names "SpinXUp" and "SpinXDown".
SpinButton MakeSpin(QWidget* parent, const QString& name) {
    SpinButton s;
    s.up = new QToolButton(parent);
    s.up->setObjectName(name + "Up");
    s.up->setArrowType(Qt::UpArrow);
    s.down = new QToolButton(parent);
    s.down->setObjectName(name + "Down");
    s.down->setArrowType(Qt::DownArrow);
    return s;
}

// The row is returned without a parent, so the caller has to add it to another layout, which then
// owns it.
QHBoxLayout* SpinRow(const QString& caption, const SpinButton& s, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, parent));
    row->addWidget(s.up);
    row->addWidget(s.down);
    return row;
}

}  // namespace

// Const because the buttons change and the two pointers do not. Both pointers must already be set,
// as neither is checked.
void SpinButton::setEnabled(bool on) const {
    up->setEnabled(on);
    down->setEnabled(on);
}

// Qt::Window keeps this a top-level window even when a parent is given. The order matters towards
// the end: the event filter goes on once the controls exist, and registration with
// SetMotionWindows comes last because Refresh uses the control pointers without checking them.
FormMOVE::FormMOVE(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("FormMOVE");
    setWindowTitle("Move Motors and Crystals");
    auto* layout = new QVBoxLayout(this);

    auto* stage = new QGroupBox("Stage Target Positions", this);
    auto* stageGrid = new QGridLayout(stage);
    for (int i = 0; i < kMoveStageBoxes; ++i) {
        LabelStage[i] = new QLabel(stage);
        LabelStage[i]->setObjectName(QString("LabelStage_%1").arg(i));
        TextStageTargetPos[i] = new QLineEdit(stage);
        TextStageTargetPos[i]->setObjectName(QString("TextStageTargetPos_%1").arg(i));
        stageGrid->addWidget(LabelStage[i], 0, i);
        stageGrid->addWidget(TextStageTargetPos[i], 1, i);
    }
    SpinX = MakeSpin(stage, "SpinX");
    SpinY = MakeSpin(stage, "SpinY");
    SpinIncrement = MakeSpin(stage, "SpinIncrement");
    TextIncrement = new QLineEdit(stage);
    TextIncrement->setObjectName("TextIncrement");
    CheckStageBacklash = new QCheckBox("Stage Backlash", stage);
    CheckStageBacklash->setObjectName("CheckStageBacklash");
    auto* steps = new QHBoxLayout;
    steps->addLayout(SpinRow("X", SpinX, stage));
    steps->addLayout(SpinRow("Y", SpinY, stage));
    steps->addWidget(new QLabel("Increment", stage));
    steps->addWidget(TextIncrement);
    steps->addWidget(SpinIncrement.up);
    steps->addWidget(SpinIncrement.down);
    steps->addWidget(CheckStageBacklash);
    // The step controls span the full width of the grid, so they do not stretch the column of a
    // single axis.
    stageGrid->addLayout(steps, 2, 0, 1, kMoveStageBoxes);
    layout->addWidget(stage);

    auto* spec = new QGroupBox("Spectrometer Target Positions", this);
    auto* specGrid = new QGridLayout(spec);
    for (int i = 0; i < kMoveSpecBoxes; ++i) {
        LabelSpec[i] = new QLabel(spec);
        LabelSpec[i]->setObjectName(QString("LabelSpec_%1").arg(i));
        TextSpecTargetPos[i] = new QLineEdit(spec);
        TextSpecTargetPos[i]->setObjectName(QString("TextSpecTargetPos_%1").arg(i));
        ComboSpecCrystalPos[i] = new QComboBox(spec);
        ComboSpecCrystalPos[i]->setObjectName(QString("ComboSpecCrystalPos_%1").arg(i));
        ComboElement[i] = new QComboBox(spec);
        ComboElement[i]->setObjectName(QString("ComboElement_%1").arg(i));
        ComboElement[i]->setEditable(true);
        ComboXRay[i] = new QComboBox(spec);
        ComboXRay[i]->setObjectName(QString("ComboXRay_%1").arg(i));
        ComboXRay[i]->setEditable(true);
        specGrid->addWidget(LabelSpec[i], 0, i);
        specGrid->addWidget(TextSpecTargetPos[i], 1, i);
        specGrid->addWidget(ComboSpecCrystalPos[i], 2, i);
        specGrid->addWidget(ComboElement[i], 3, i);
        specGrid->addWidget(ComboXRay[i], 4, i);
        // currentTextChanged also fires when code sets the text, so an element set during a
        // refresh runs the same chain as a typed one: MoveElementUpdate sets the line, which runs
        // MoveXrayUpdate. The index is captured by value because the loop variable is gone by the
        // time a signal arrives.
        connect(ComboElement[i], &QComboBox::currentTextChanged, this, [this, i] { MoveElementUpdate(i); });
        connect(ComboXRay[i], &QComboBox::currentTextChanged, this, [this, i] { MoveXrayUpdate(i); });
        // activated comes only from a choice by the user, so the setCurrentIndex in MoveLoadMove
        // does not run the conversion. Boxes count from 0 and spectrometers from 1, so box 0
        // passes 1.
        connect(ComboSpecCrystalPos[i], &QComboBox::activated, this, [this, i] {
            EntryPoint("FormMOVE", [&] {
                RealTimeUpdateConversion(static_cast<std::int16_t>(i + 1),
                                         ComboSpecCrystalPos[i]->currentText().toStdString());
            });
        });
    }
    CheckSpectrometerBacklash = new QCheckBox("Spectrometer Backlash", spec);
    CheckSpectrometerBacklash->setObjectName("CheckSpectrometerBacklash");
    specGrid->addWidget(CheckSpectrometerBacklash, 5, 0, 1, kMoveSpecBoxes);
    layout->addWidget(spec);

    // Takes the member pointer by reference, so one call both creates the button and stores it in
    // the class.
    const auto command = [this](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(name);
    };
    command(CommandGo, "CommandGo", "Go");
    command(CommandBeamOnOff, "CommandBeamOnOff", "Insert Faraday");
    command(CommandUpdatePositions, "CommandUpdatePositions", "Update Positions");
    command(CommandFreeClear, "CommandFreeClear", "Free/Clear");
    command(CommandJogStage, "CommandJogStage", "Jog Stage");
    command(CommandJogSpectrometers, "CommandJogSpectrometers", "Jog Spectrometers");
    command(CommandPositions, "CommandPositions", "Positions");
    command(CommandStage, "CommandStage", "Stage");
    command(CommandClose, "CommandClose", "Close");
    auto* buttons = new QGridLayout;
    QPushButton* all[] = {CommandGo,      CommandBeamOnOff, CommandUpdatePositions, CommandFreeClear, CommandJogStage,
                          CommandJogSpectrometers, CommandPositions, CommandStage, CommandClose};
    // Five buttons to a row: index 4 lands in row 0, column 4, and index 5 in row 1, column 0. The
    // bound has to match the length of the array above.
    for (int b = 0; b < 9; ++b) buttons->addWidget(all[b], b / 5, b % 5);
    layout->addLayout(buttons);
    CommandGo->setDefault(true);

    connect(CommandGo, &QPushButton::clicked, this, &FormMOVE::CommandGo_Click);
    connect(CommandBeamOnOff, &QPushButton::clicked, this, &FormMOVE::CommandBeamOnOff_Click);
    connect(CommandUpdatePositions, &QPushButton::clicked, this, &FormMOVE::CommandUpdatePositions_Click);
    connect(CommandFreeClear, &QPushButton::clicked, this, &FormMOVE::CommandFreeClear_Click);
    connect(CommandJogStage, &QPushButton::clicked, this, &FormMOVE::CommandJogStage_Click);
    connect(CommandJogSpectrometers, &QPushButton::clicked, this, &FormMOVE::CommandJogSpectrometers_Click);
    connect(CommandPositions, &QPushButton::clicked, this, [] {
        EntryPoint("FormMOVE", [] { ShowWindowOrStop("FormPOSITION", "position window", "FormMOVE"); });
    });
    connect(CommandStage, &QPushButton::clicked, this, [] {
        EntryPoint("FormMOVE", [] { ShowWindowOrStop("FormSTAGEMAP", "stage map", "FormMOVE"); });
    });
    // Without Qt::WA_DeleteOnClose a close only hides the window, so typed targets and filled
    // lists are still there when it is shown again.
    connect(CommandClose, &QPushButton::clicked, this, &QWidget::close);
    connect(SpinX.up, &QToolButton::clicked, this, [this] { Spin_Click(1, true); });
    connect(SpinX.down, &QToolButton::clicked, this, [this] { Spin_Click(1, false); });
    connect(SpinY.up, &QToolButton::clicked, this, [this] { Spin_Click(2, true); });
    connect(SpinY.down, &QToolButton::clicked, this, [this] { Spin_Click(2, false); });
    connect(SpinIncrement.up, &QToolButton::clicked, this, [this] { SpinIncrement_Click(true); });
    connect(SpinIncrement.down, &QToolButton::clicked, this, [this] { SpinIncrement_Click(false); });
    // clicked, unlike toggled, is not sent by setChecked, so showing the setting in MoveLoadMove
    // does not write it back.
    connect(CheckStageBacklash, &QCheckBox::clicked, this,
            [](bool on) { Settings.StageBacklashFlag = on; });
    connect(CheckSpectrometerBacklash, &QCheckBox::clicked, this,
            [](bool on) { Settings.SpecBacklashFlag = on; });

    // Escape stops whatever moves, from any control of the window.
    installEventFilter(this);
    // findChildren searches all levels, including the line edits inside the editable combo boxes.
    // A control created after this point would have no filter, and Escape pressed in it would not
    // raise the abort flag here.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    MiscCenterForm(this);
    MiscLoadIcon(this);
    MoveInitIncrement();
    TextIncrement->setText(Q(MoveIncrementText(MoveWindow.Increment)));
    // The interface registered before is kept so that the destructor can put it back.
    previous_ = SetMotionWindows(this);
}

// This body runs before QWidget deletes the child controls, so the registered interface never
// points at a window whose controls are already gone.
FormMOVE::~FormMOVE() { SetMotionWindows(previous_); }

// Escape is consumed, so the focused control never sees it. A focus event is passed on after the
// text is selected, because the line edit still needs it to take the focus.
bool FormMOVE::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        // Only raises the flag; nothing is stopped from inside the event filter itself.
        Flags.AbortFlag = true;
        return true;
    }
    if (e->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) MiscSelectText(edit);
    }
    return QWidget::eventFilter(watched, e);
}

// The base class handles the activation first, and its result is returned unchanged whatever
// Form_Activate does.
bool FormMOVE::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return handled;
}

// The enables are brought up to date even while a tick activity runs, but the positions are then
// neither read nor reloaded, so activating the window does not cut into a running move.
void FormMOVE::Form_Activate() {
    EntryPoint("FormMOVE", [this] {
        MoveSetEnables();
        if (AnyTickActivity()) return;
        // For interface types 3 and 4 the read is skipped and the window shows the positions
        // already held.
        if (Settings.InterfaceType != 3 && Settings.InterfaceType != 4) RealTimeGetAllPositions();
        MoveLoadMove();
    });
}

// Copies the shared MotionForms state to the controls and decides nothing itself, so a changed
// rule for an enable belongs where that state is set. CommandFreeClear and CommandClose are not
// touched here.
void FormMOVE::Refresh() {
    const MotionFormsState& f = MotionForms;
    CommandBeamOnOff->setText(Q(f.MoveCommandBeamOnOffCaption));
    CommandBeamOnOff->setEnabled(f.MoveCommandBeamOnOff);
    CommandUpdatePositions->setEnabled(f.CommandUpdatePositions);
    CommandJogStage->setEnabled(f.CommandJogStage);
    CommandJogSpectrometers->setEnabled(f.CommandJogSpectrometers);
    CommandGo->setEnabled(f.CommandGo);
    CommandStage->setEnabled(f.CommandStage);
    SpinX.setEnabled(f.SpinX);
    SpinY.setEnabled(f.SpinY);
    SpinIncrement.setEnabled(f.SpinIncrement);
    TextIncrement->setEnabled(f.TextIncrement);
    CommandPositions->setEnabled(f.CommandPositions);
}

// A hidden window is skipped; ShowFormMOVE calls Form_Activate when it is next shown.
void FormMOVE::LoadMove() {
    if (isVisible()) MoveLoadMove();
}

// Sets the enables and number ranges first, then the crystal, element and line lists, and the
// positions last. MoveUpdateForm has to follow the lists, because choosing a default element
// writes a calculated target into the position box.
void FormMOVE::MoveLoadMove() {
    loading_ = true;
    // Clears loading_ on every way out, an exception included. Were it left set, later choices by
    // the operator would count as defaults and the next refresh would wipe them.
    struct Loaded {
        bool& flag;
        ~Loaded() { flag = false; }
    } loaded{loading_};
    MoveSetEnables();
    CommandGo->setDefault(true);
    const int tunable = Settings.NumberOfTunableSpecs, axes = Settings.NumberOfStageMotors;
    // Box i stands for axis i + 1: with three stage motors, boxes 0 to 2 are enabled and the rest
    // are greyed.
    for (int i = 0; i < kMoveStageBoxes; ++i) TextStageTargetPos[i]->setEnabled(i + 1 <= axes);
    for (int i = 0; i < kMoveSpecBoxes; ++i) {
        const bool present = i + 1 <= tunable;
        for (QWidget* w : {static_cast<QWidget*>(TextSpecTargetPos[i]), static_cast<QWidget*>(ComboSpecCrystalPos[i]),
                           static_cast<QWidget*>(ComboElement[i]), static_cast<QWidget*>(ComboXRay[i])})
            w->setEnabled(present);
    }
    CheckStageBacklash->setEnabled(axes > 0);
    CheckSpectrometerBacklash->setEnabled(tunable > 0);
    // Go holds each target to its motor's travel before anything moves.
    const auto mark = [](QLineEdit* box, std::int16_t motor) {
        // A box without a motor number from 1 to MAXMOTOR gets no travel range, and the travel
        // lookup is not made for it.
        if (motor < 1 || motor > MAXMOTOR) return;
        MiscNumberBox(box, MiscMotorTravel(motor).Box(MoveMotorName(motor)));
    };
    for (int i = 0; i < kMoveSpecBoxes && i < tunable; ++i) mark(TextSpecTargetPos[i], MoveSpecBoxMotor(i));
    for (int i = 0; i < kMoveStageBoxes && i < axes; ++i) mark(TextStageTargetPos[i], MoveStageBoxMotor(i));
    MiscNumberStart(CommandGo);
    // The increment is read by its own arrows, which step it and move nothing.
    MiscNumberBox(TextIncrement, MoveIncrementBox());
    MiscNumberReadBy(TextIncrement, SpinIncrement.up);

    for (int i = 0; i < kMoveSpecBoxes && i < tunable; ++i) {
        // The tables list the fixed spectrometers first: with 2 fixed ones, box 0 is scaler 3.
        // CurrentCrystals counts only the tunable ones, so the same box reads entry 1 there.
        const int scaler = Settings.NumberOfFixedSpecs + i + 1;
        if (scaler > MAXSPEC) break;
        QComboBox* list = ComboSpecCrystalPos[i];
        list->clear();
        // Items must be added in table order, since the row selected below is worked out from the
        // crystal's table index.
        for (int c = 1; c <= Tables.NumberOfCrystals[scaler] && c <= MAXCRYS; ++c)
            list->addItem(Q(Tables.CrystalNames[scaler][c]));
        const std::int16_t inPlace = MiscGetCrystalIndex(static_cast<std::int16_t>(scaler),
                                                         Spectrometers.CurrentCrystals[i + 1]);
        // Table index 2 becomes row 1. An index of 0 or less falls back to the first row.
        list->setCurrentIndex(inPlace > 0 ? inPlace - 1 : 0);
        // A box filled with its list still shows no element or line.
        const auto fill = [](QComboBox* box, auto&& items) {
            // A list that already has items is left alone, so the element and line the operator
            // chose survive a refresh.
            if (box->count() > 0) return;
            // Adding the first item to an empty combo box makes it current and would send
            // currentTextChanged, which would calculate a target for the first element of the
            // table.
            const QSignalBlocker quiet(box);
            items(box);
            box->setCurrentIndex(-1);
        };
        fill(ComboElement[i], [](QComboBox* box) {
            for (int e = 1; e <= MAXELM; ++e) box->addItem(Q(Tables.ElementDisplaySymbols[e]));
        });
        fill(ComboXRay[i], [](QComboBox* box) {
            for (int x = 1; x <= 6; ++x) box->addItem(Q(Vocabularies.XrayNames[x]));
        });
        // A default goes only into a blank element box. Setting it runs MoveElementUpdate and
        // MoveXrayUpdate at once; as loading_ is true, the target they write stays unmodified, and
        // MoveUpdateForm then shows the present position over it.
        if (ComboElement[i]->currentText().trimmed().isEmpty()) {
            const std::string element = MoveCrystalDefaultElement(Spectrometers.CurrentCrystals[i + 1]);
            if (!element.empty()) ComboElement[i]->setCurrentText(Q(element));
        }
        // Overrides the enable set earlier: a present spectrometer offers its crystal list only
        // when its flip flag is above zero.
        list->setEnabled(Tables.ScalerCrystalFlipFlags[scaler] > 0);
    }
    CheckStageBacklash->setChecked(Settings.StageBacklashFlag);
    CheckSpectrometerBacklash->setChecked(Settings.SpecBacklashFlag);
    MoveUpdateForm();
    MoveUpdateFaraday(BeamButtonWindow::Move);
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
}

// Leaves labels and boxes alike untouched while MoveModalFlag is set.
void FormMOVE::MoveUpdateForm() {
    if (Motion.MoveModalFlag) return;
    const MovePositionTexts t = MovePresentPositions();
    // A target the operator typed (or chose by element) and no Go has taken
    // yet stays: a move that ends, or the window's activation, must not
    // wipe it while Go waits for the motors.
    const auto show = [](QLineEdit* box, const std::string& text) {
        // Typing sets the modified flag and setText clears it, so a box filled here keeps
        // following the present position at later refreshes.
        if (!box->isModified()) box->setText(Q(text));
    };
    for (int i = 0; i < kMoveStageBoxes; ++i) {
        LabelStage[i]->setText(Q(t.LabelStage[i]));
        show(TextStageTargetPos[i], t.TextStageTargetPos[i]);
    }
    for (int i = 0; i < kMoveSpecBoxes; ++i) {
        LabelSpec[i]->setText(Q(t.LabelSpec[i]));
        show(TextSpecTargetPos[i], t.TextSpecTargetPos[i]);
    }
}

// Clears only the flags. The typed text stays visible until MoveUpdateForm next writes the boxes.
void FormMOVE::ForgetTypedTargets() {
    for (QLineEdit* box : TextStageTargetPos) box->setModified(false);
    for (QLineEdit* box : TextSpecTargetPos) box->setModified(false);
}

// Takes the texts exactly as they stand, without parsing or range checks.
MoveBoxes FormMOVE::Boxes() const {
    MoveBoxes b;
    for (int i = 0; i < kMoveStageBoxes; ++i) b.TextStageTargetPos[i] = TextStageTargetPos[i]->text().toStdString();
    for (int i = 0; i < kMoveSpecBoxes; ++i) {
        b.TextSpecTargetPos[i] = TextSpecTargetPos[i]->text().toStdString();
        // The lists of absent spectrometers are never filled, so their crystal entry keeps its
        // initial value in MoveBoxes.
        if (ComboSpecCrystalPos[i]->count() > 0)
            b.ComboSpecCrystalPos[i] = ComboSpecCrystalPos[i]->currentText().toStdString();
    }
    return b;
}

// An element with no default line, such as a half-typed symbol, leaves the line and the target as
// they are.
void FormMOVE::MoveElementUpdate(int index) {
    const std::string xray = MoveElementDefaultXray(ComboElement[index]->currentText().trimmed().toStdString());
    if (xray.empty()) return;
    // The line is blanked first so that setting it always counts as a change. When two elements
    // share the same default line, currentTextChanged would otherwise not fire and the target
    // would still belong to the previous element.
    ComboXRay[index]->setCurrentText(QString());
    ComboXRay[index]->setCurrentText(Q(xray));
}

// Writes a target only when MoveXrayTarget returns true; otherwise the box keeps its text. The
// crystal comes from the list's current choice.
void FormMOVE::MoveXrayUpdate(int index) {
    EntryPoint("FormMOVE", [&] {
        float target = 0;
        if (MoveXrayTarget(index, ComboElement[index]->currentText().trimmed().toStdString(),
                           ComboXRay[index]->currentText().trimmed().toStdString(),
                           ComboSpecCrystalPos[index]->currentText().toStdString(), target)) {
            // setText clears the modified flag, so the flag has to be set after it and not before.
            TextSpecTargetPos[index]->setText(Q(Trim(MiscAutoFormat(target))));
            // The operator's choice is a target typed; the refresh's own
            // default is not.
            TextSpecTargetPos[index]->setModified(!loading_);
        }
    });
}

// The boxes are read at the click and handed over before the move starts. The typed targets are
// released last: if an earlier call throws, they keep their modified flags and a refresh does not
// wipe them.
void FormMOVE::CommandGo_Click() {
    EntryPoint("FormMOVE", [this] {
        OperatorStart("MoveStartMove", [this] {
            MoveGetMotorCrystalText(Boxes());
            MoveStartMove(false);
            ForgetTypedTargets();
        });
    });
}

// The branch follows the beam state at the moment of the click, not the button's caption. The
// confirmation belongs only to the branch taken with the beam off, and comes before the Faraday
// call. Both windows that have a beam button are updated afterwards.
void FormMOVE::CommandBeamOnOff_Click() {
    EntryPoint("FormMOVE", [] {
        if (Instrument.BeamOn) {
            RealTimeFaraday(1);
        } else {
            RealTimeConfirmFaraday();
            RealTimeFaraday(2);
        }
        MoveUpdateFaraday(BeamButtonWindow::Move);
        MoveUpdateFaraday(BeamButtonWindow::StageMap);
    });
}

// Unlike an activation, this drops typed targets. They are dropped only after the positions have
// been read, so a read that throws leaves them in place.
void FormMOVE::CommandUpdatePositions_Click() {
    EntryPoint("FormMOVE", [this] {
        RealTimeGetAllPositions();
        ForgetTypedTargets();
        MoveLoadMove();
    });
}

void FormMOVE::CommandJogSpectrometers_Click() { Jog(1); }

void FormMOVE::CommandJogStage_Click() { Jog(2); }

// Typed targets are not forgotten here, so the reload after the jog leaves them in their boxes.
void FormMOVE::Jog(std::int16_t group) {
    EntryPoint("FormMOVE", [this, group] {
        OperatorStart("RealTimeBacklashSpecStage", [group] { RealTimeBacklashSpecStage(group); });
        MoveLoadMove();
    });
}

void FormMOVE::CommandFreeClear_Click() {
    EntryPoint("FormMOVE", [] {
        // The second button, No, is the default, so pressing Enter by reflex stops nothing. Any
        // answer but Yes leaves the motors alone.
        if (Operator().MsgBox("Are you sure you want to clear the interface buffers and stop all motor motion?",
                              MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                              "FormMOVE") != MsgBoxAnswer::Yes)
            return;
        MoveFreeClear();
    });
}

// Axis 1 uses the X arrows and any other value the Y arrows.
void FormMOVE::Spin_Click(int axis, bool up) {
    const SpinButton& spin = axis == 1 ? SpinX : SpinY;
    // Off and on again, so that a held mouse button steps once.
    spin.setEnabled(false);
    spin.setEnabled(true);
    EntryPoint("FormMOVE", [&] {
        // The increment is read from the box at each click, so a newly typed value counts without
        // being confirmed first.
        const float increment = MoveReadIncrement(TextIncrement->text().toStdString());
        OperatorStart("MoveStepStage", [&] { MoveStepStage(axis, up, increment); });
        MoveLoadMove();
    });
}

void FormMOVE::SpinIncrement_Click(bool up) {
    EntryPoint("FormMOVE", [&] {
        const float increment = MoveReadIncrement(TextIncrement->text().toStdString());
        // The two steps do not cancel out: 10 goes up to 11, and back down to 9.9. Each starts
        // from the text in the box, so any rounding in MoveIncrementText carries over into the
        // next one.
        MoveWindow.Increment = increment * (up ? 1.1f : 0.9f);
        TextIncrement->setText(Q(MoveIncrementText(MoveWindow.Increment)));
    });
}

FormMOVE* LoadedFormMOVE() { return Window(); }

// The window has no parent and lives until UnloadFormMOVE deletes it. Form_Activate is called
// directly because a window that is already active gets no new activation event; otherwise it may
// simply run twice.
void ShowFormMOVE() {
    QPointer<FormMOVE>& w = Window();
    if (!w) w = new FormMOVE();
    w->showNormal();
    w->raise();
    w->activateWindow();
    w->Form_Activate();
}

// Deleting a null pointer does nothing, so this may be called when no window is loaded.
void UnloadFormMOVE() { delete Window().data(); }

}  // namespace tarvelin
