#pragma once
// The "Move Motors and Crystals" window: targets for the stage axes and the
// tunable spectrometers, crystals, a spectrometer target from an element
// and line, stage steps, backlash jogs, the beam, and stopping everything.
// Shown without waiting from the acquisition and automation windows; the
// moves run through the move activity of the position-and-count tick.

#include <array>

#include <QWidget>

#include "acquisition/move_window.h"
#include "acquisition/moves.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarvelin {

// A spin button: a pair of arrow buttons.
struct SpinButton {
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    void setEnabled(bool on) const;
};

class FormMOVE : public QWidget, public MotionWindowsInterface {
    Q_OBJECT

public:
    explicit FormMOVE(QWidget* parent = nullptr);
    ~FormMOVE() override;

    std::array<QLabel*, kMoveStageBoxes> LabelStage{};
    std::array<QLineEdit*, kMoveStageBoxes> TextStageTargetPos{};
    std::array<QLabel*, kMoveSpecBoxes> LabelSpec{};
    std::array<QLineEdit*, kMoveSpecBoxes> TextSpecTargetPos{};
    std::array<QComboBox*, kMoveSpecBoxes> ComboSpecCrystalPos{};
    std::array<QComboBox*, kMoveSpecBoxes> ComboElement{};
    std::array<QComboBox*, kMoveSpecBoxes> ComboXRay{};
    SpinButton SpinX, SpinY, SpinIncrement;
    QLineEdit* TextIncrement;
    QCheckBox* CheckStageBacklash;
    QCheckBox* CheckSpectrometerBacklash;
    QPushButton* CommandGo;
    QPushButton* CommandBeamOnOff;
    QPushButton* CommandUpdatePositions;
    QPushButton* CommandFreeClear;
    QPushButton* CommandJogStage;
    QPushButton* CommandJogSpectrometers;
    QPushButton* CommandPositions;
    QPushButton* CommandStage;
    QPushButton* CommandClose;

    // Shows MotionForms (the enables and the beam caption).
    void Refresh() override;
    // Refreshes the whole window from the instrument state.
    void LoadMove() override;
    void MoveLoadMove();
    void Form_Activate();

    void CommandGo_Click();
    void CommandBeamOnOff_Click();
    void CommandUpdatePositions_Click();
    void CommandFreeClear_Click();
    void CommandJogStage_Click();
    void CommandJogSpectrometers_Click();
    void Spin_Click(int axis, bool up);
    void SpinIncrement_Click(bool up);
    void MoveElementUpdate(int index);
    void MoveXrayUpdate(int index);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MoveUpdateForm();
    // The backlash jog of group 1 (the spectrometers) or 2 (the stage).
    void Jog(std::int16_t group);
    MoveBoxes Boxes() const;
    // Every target box shows the present position again at the next refresh.
    void ForgetTypedTargets();
    MotionWindowsInterface* previous_ = nullptr;
    bool loading_ = false;
};

// Shows the window (loading it the first time) and raises it.
void ShowFormMOVE();
// Unloads the window when it is loaded.
void UnloadFormMOVE();
// The loaded window, or nullptr.
FormMOVE* LoadedFormMOVE();

}  // namespace tarvelin
