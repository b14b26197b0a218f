#pragma once
// The work of the two motion windows: "Move Motors and Crystals", where the
// operator drives the instrument by hand, and "Confirm Motors and Crystal
// Positions", where at start-up the operator confirms where the motors and
// crystals are. The windows read and write their boxes as texts; what the
// texts mean is decided here.
//
// Box indexes count from 0: spectrometer n is index n-1, stage axis X, Y, Z,
// W are 0..3.

#include <array>
#include <cstdint>
#include <string>

#include "base/hardware_lookups.h"
#include "base/typed_number.h"

namespace tarvelin {

inline constexpr int kMoveStageBoxes = 4;
inline constexpr int kMoveSpecBoxes = 6;

// What the position boxes of either window hold.
struct MoveBoxes {
    std::array<std::string, kMoveStageBoxes> TextStageTargetPos;
    std::array<std::string, kMoveSpecBoxes> TextSpecTargetPos;
    // The crystal chosen in each spectrometer's list; empty when the list
    // has no entries.
    std::array<std::string, kMoveSpecBoxes> ComboSpecCrystalPos;
};

// The labels and present positions the windows show (MoveUpdateForm).
struct MovePositionTexts {
    std::array<std::string, kMoveStageBoxes> LabelStage;
    std::array<std::string, kMoveSpecBoxes> LabelSpec;
    std::array<std::string, kMoveStageBoxes> TextStageTargetPos;
    std::array<std::string, kMoveSpecBoxes> TextSpecTargetPos;
};
// The labels and present positions of every configured motor: the eight
// character automatic format, W as a whole number.
MovePositionTexts MovePresentPositions();

// The motor of a stage box or a spectrometer box; 0 when it is absent.
std::int16_t MoveStageBoxMotor(int index);
// A motor as the refusals of its target box name it ("<label> (motor <n>)"),
// and the bound they state ("between <low> and <high>"): its travel for a
// target, where it may read for the position confirmed.
std::string MoveMotorName(std::int16_t motor);
std::string MoveMotorRange(std::int16_t motor, MotorBound bound = MotorBound::Sent);
std::int16_t MoveSpecBoxMotor(int index);

// Builds the move request table from the boxes: a motor is requested when
// its target differs from where it is by a relative 1e-5 or more, a
// spectrometer also when another crystal is chosen. A box that is not a
// number is refused, naming it, and no request is changed.
void MoveGetMotorCrystalText(const MoveBoxes& boxes);

// The element's default line, when the text is a known element symbol;
// empty otherwise.
std::string MoveElementDefaultXray(const std::string& symbol);
// The first-order on-peak position of the element's line with the crystal on
// spectrometer box `index`; false when the element, line or crystal is
// unknown or the position lies past the spectrometer's limits.
bool MoveXrayTarget(int index, const std::string& symbol, const std::string& xray, const std::string& crystal,
                    float& target);
// The default element of the crystal type; empty when the crystal is not a
// known type.
std::string MoveCrystalDefaultElement(const std::string& crystal);

// The stage increment, kept while the program runs: at the first opening one
// two-thousandth of the X travel.
struct MoveWindowState {
    float Increment = 0;
};
inline MoveWindowState MoveWindow;
void MoveInitIncrement();
// The increment as its box shows it ("##.00000").
std::string MoveIncrementText(float increment);
// The increment box: a step is at most the travel of the axes it steps.
TypedBox MoveIncrementBox();
// Reads the increment box; refuses a text that is not a number.
float MoveReadIncrement(const std::string& text);
// Steps the stage axis (1 X, 2 Y) by the increment, up or down, reversed
// with the joystick polarity of that axis.
void MoveStepStage(int axis, bool up, float increment);

// After the operator confirmed it: clears PROCESS.DAT's flags for every
// instance, stops what waits on the abort flag, clears the interface link,
// stops and frees every motor.
void MoveFreeClear();

// The confirmation window: `MoveLoad` reads the crystals in place (file,
// then instrument); `MoveSave` checks every box first (a number within the
// motor's limits), then redefines the motors whose box the operator changed
// from `shown` (the others keep their full-precision position), records the
// chosen crystals and saves the positions file. A refused box changes
// nothing and fails.
void MoveLoad();
void MoveSave(const MoveBoxes& boxes, const MoveBoxes& shown);

// The confirmation window as core code shows it: true on OK, false on
// Cancel. Installed by the window; tests script it.
using MoveConfirmDialog = bool (*)();
MoveConfirmDialog SetMoveConfirmDialog(MoveConfirmDialog dialog);
bool ShowMoveConfirmDialog();

}  // namespace tarvelin
