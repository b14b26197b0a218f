#pragma once
// The condition controls that the sample and default "Analytical Conditions"
// dialogs share: the four boxes, "Force Size", the two method options, the
// column condition string and the SX50 strings.

#include <array>

#include "setup/conditions.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace tarvelin {

struct ConditionWidgetCaptions {
    const char* Conditions;    // the frame of the four boxes
    const char* Column;        // the frame of the string
    const char* BeamCurrent;   // the label of the beam current box
    const char* BeamSize;      // the label of the beam size box
    const char* StringLabel;   // the label of the string box
};

struct ConditionWidgets {
    QGroupBox* FrameConditions = nullptr;
    QGroupBox* FrameColumnConditionString = nullptr;
    QLineEdit *TextTakeOff = nullptr, *TextKiloVolts = nullptr, *TextBeamCurrent = nullptr, *TextBeamSize = nullptr;
    QCheckBox* CheckForceSize = nullptr;
    std::array<QRadioButton*, 2> OptionColumnConditionMethod{};
    QButtonGroup* MethodGroup = nullptr;
    QLabel* LabelColumnCondition = nullptr;
    QLineEdit* TextColumnConditionString = nullptr;
    QLineEdit *TextSX50PreAcquireString = nullptr, *TextSX50PostAcquireString = nullptr;

    // Builds the controls into `layout`.
    void Build(QWidget* parent, QVBoxLayout* layout, const ConditionWidgetCaptions& captions);
    void Show(const ConditionControls& c);
    void Collect(ConditionControls& c) const;
};

}  // namespace tarvelin
