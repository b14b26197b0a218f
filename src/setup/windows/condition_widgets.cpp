/*
 * Creates one set of condition controls and moves their values to and from a ConditionControls
 * record. Build has to run first, because the pointers are null until then. Show writes the
 * record's values and its enabled and visible flags into the controls, and Collect reads the
 * values back. Numbers travel as text in both directions, so nothing is parsed here.
 */
#include "setup/windows/condition_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/quantity_ranges.h"
#include "base/windows/qt_text.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

namespace {

// The object name equals the member's name, so that the box can be found by it from outside.
QLineEdit* Box(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

}  // namespace

// The widgets belong to Qt parents, either the given parent or one of the frames, and this struct
// only points at them. It must not be used after the parent is destroyed. The captions differ
// between the dialogs, while the object names stay the same.
void ConditionWidgets::Build(QWidget* parent, QVBoxLayout* layout, const ConditionWidgetCaptions& captions) {
    FrameConditions = new QGroupBox(captions.Conditions, parent);
    FrameConditions->setObjectName("FrameConditions");
    auto* form = new QFormLayout(FrameConditions);
    TextTakeOff = Box("TextTakeOff", FrameConditions);
    TextKiloVolts = Box("TextKiloVolts", FrameConditions);
    TextBeamCurrent = Box("TextBeamCurrent", FrameConditions);
    TextBeamSize = Box("TextBeamSize", FrameConditions);
    // As CheckConditionValues names them in its refusals.
    MiscNumberBox(TextTakeOff, "Takeoff", quantity::kTakeoff);
    MiscNumberBox(TextKiloVolts, "Kilovolts", quantity::kKilovolts);
    MiscNumberBox(TextBeamCurrent, "Beam Current", quantity::kBeamCurrent);
    MiscNumberBox(TextBeamSize, "Beam Size", quantity::kBeamSize);
    form->addRow("Take Off", TextTakeOff);
    form->addRow("Kilovolts", TextKiloVolts);
    form->addRow(captions.BeamCurrent, TextBeamCurrent);
    form->addRow(captions.BeamSize, TextBeamSize);
    CheckForceSize = new QCheckBox("Force Size", FrameConditions);
    CheckForceSize->setObjectName("CheckForceSize");
    form->addRow(CheckForceSize);
    layout->addWidget(FrameConditions);

    MethodGroup = new QButtonGroup(parent);
    auto* methods = new QVBoxLayout;
    // Fills both entries of the array and puts the buttons in the group, so the captions can be
    // set only after it. The array index is also the value stored in the record: 0 for the
    // analytical conditions, 1 for the string.
    MiscOptionArray("OptionColumnConditionMethod", OptionColumnConditionMethod.data(), 2, MethodGroup, methods,
                    parent);
    OptionColumnConditionMethod[0]->setText("Use Analytical Conditions (TKCS)");
    OptionColumnConditionMethod[1]->setText("Use Column Condition String");
    layout->addLayout(methods);

    FrameColumnConditionString = new QGroupBox(captions.Column, parent);
    FrameColumnConditionString->setObjectName("FrameColumnConditionString");
    auto* lc = new QVBoxLayout(FrameColumnConditionString);
    LabelColumnCondition = new QLabel(captions.StringLabel, FrameColumnConditionString);
    lc->addWidget(LabelColumnCondition);
    TextColumnConditionString = Box("TextColumnConditionString", FrameColumnConditionString);
    lc->addWidget(TextColumnConditionString);
    auto* note = new QLabel(
        "Note: When using a column condition string for the analytical setup, be sure that the analytical conditions "
        "(Kilovolts, Beam Current and Beam Size) are specified correctly.",
        FrameColumnConditionString);
    note->setWordWrap(true);
    lc->addWidget(note);
    layout->addWidget(FrameColumnConditionString);

    // These two boxes stand outside the column condition frame, so disabling that frame does not
    // disable them; Show switches them by a flag of their own.
    auto* sx = new QVBoxLayout;
    TextSX50PreAcquireString = Box("TextSX50PreAcquireString", parent);
    TextSX50PostAcquireString = Box("TextSX50PostAcquireString", parent);
    sx->addWidget(new QLabel("SX50 Pre Acquire String (e.g., MODE FIX)", parent));
    sx->addWidget(TextSX50PreAcquireString);
    sx->addWidget(new QLabel("SX50/51 Post Acquire String (e.g., MODE TV)", parent));
    sx->addWidget(TextSX50PostAcquireString);
    layout->addLayout(sx);
}

// Takes everything from the record, including which controls are enabled, so it can be called
// again whenever the record changes. What was typed since the last Collect is overwritten.
void ConditionWidgets::Show(const ConditionControls& c) {
    TextTakeOff->setText(Q(c.TextTakeOff));
    TextKiloVolts->setText(Q(c.TextKiloVolts));
    TextBeamCurrent->setText(Q(c.TextBeamCurrent));
    TextBeamSize->setText(Q(c.TextBeamSize));
    CheckForceSize->setChecked(c.CheckForceSize);
    // Any value other than 1 selects option 0, so the index stays inside the array: 2 or -1 gives
    // the analytical conditions. Checking one button clears the other through their group.
    OptionColumnConditionMethod[c.OptionColumnConditionMethod == 1 ? 1 : 0]->setChecked(true);
    TextColumnConditionString->setText(Q(c.TextColumnConditionString));
    TextSX50PreAcquireString->setText(Q(c.TextSX50PreAcquireString));
    TextSX50PostAcquireString->setText(Q(c.TextSX50PostAcquireString));

    TextTakeOff->setEnabled(c.TakeOffEnabled);
    TextKiloVolts->setEnabled(c.KiloVoltsEnabled);
    TextBeamCurrent->setEnabled(c.BeamCurrentEnabled);
    TextBeamSize->setEnabled(c.BeamSizeEnabled);
    // The box has no flag of its own and follows the beam size.
    CheckForceSize->setEnabled(c.BeamSizeEnabled);
    OptionColumnConditionMethod[0]->setEnabled(c.MethodOption0Enabled);
    // The second option and the string frame share one flag, so the string method can be chosen
    // only while its box can be edited. Disabling the frame also disables the label, box and note
    // inside it.
    OptionColumnConditionMethod[1]->setEnabled(c.ColumnStringEnabled);
    for (QRadioButton* o : OptionColumnConditionMethod) o->setVisible(c.MethodOptionsVisible);
    FrameColumnConditionString->setEnabled(c.ColumnStringEnabled);
    TextSX50PreAcquireString->setEnabled(c.SX50Enabled);
    TextSX50PostAcquireString->setEnabled(c.SX50Enabled);
}

// Copies the texts as typed, with no range check. Only the values are written; the enabled and
// visible flags in the record keep what they held, so it can go back to Show afterwards.
void ConditionWidgets::Collect(ConditionControls& c) const {
    c.TextTakeOff = TextTakeOff->text().toStdString();
    c.TextKiloVolts = TextKiloVolts->text().toStdString();
    c.TextBeamCurrent = TextBeamCurrent->text().toStdString();
    c.TextBeamSize = TextBeamSize->text().toStdString();
    c.CheckForceSize = CheckForceSize->isChecked();
    c.OptionColumnConditionMethod = OptionColumnConditionMethod[1]->isChecked() ? 1 : 0;
    c.TextColumnConditionString = TextColumnConditionString->text().toStdString();
    c.TextSX50PreAcquireString = TextSX50PreAcquireString->text().toStdString();
    c.TextSX50PostAcquireString = TextSX50PostAcquireString->text().toStdString();
}

}  // namespace tarvelin
