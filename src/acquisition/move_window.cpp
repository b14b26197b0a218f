/*
 * Turns the texts of the move window's boxes into motor and crystal requests, and turns the
 * instrument's state back into texts. MovePresentPositions fills the boxes,
 * MoveGetMotorCrystalText turns edited boxes into entries of Motion.Requests, and MoveSave instead
 * redefines where the motors are and stores the crystals. These paths find a box's motor through
 * MoveSpecBoxMotor and MoveStageBoxMotor, so box indexes count from 0 while motor numbers count
 * from 1. The shared state is global: Settings, Instrument.MotorPositions, Motion.Requests and
 * Spectrometers.CurrentCrystals. MoveLoad should run before the crystals are shown or compared,
 * since it refreshes CurrentCrystals.
 */
#include "acquisition/move_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "acquisition/crystal_positions.h"
#include "acquisition/moves.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"
#include "physics/spectrometer_positions.h"

namespace tarvelin {

namespace {

// Null means that no dialog is installed; constant initialization puts that value in place before
// any dynamic initializer could install one.
constinit MoveConfirmDialog confirmDialog = nullptr;

// Capped at the number of boxes, so a configuration with more spectrometers than the window has
// boxes cannot drive the loops past the box arrays.
int MoveWindowTunable() { return std::min<int>(Settings.NumberOfTunableSpecs, kMoveSpecBoxes); }
int Axes() { return std::min<int>(Settings.NumberOfStageMotors, kMoveStageBoxes); }

// Every configured box with its motor and its text.
template <class F>
void ForEachBox(const MoveBoxes& boxes, F&& f) {
    for (int i = 0; i < MoveWindowTunable(); ++i) f(MoveSpecBoxMotor(i), boxes.TextSpecTargetPos[i]);
    for (int i = 0; i < Axes(); ++i) f(MoveStageBoxMotor(i), boxes.TextStageTargetPos[i]);
}

constexpr double kMostSingle = std::numeric_limits<float>::max();

// The number in a position box; a box that is not a number, or a number no
// single carries, is refused titled `title`, naming the motor and its range.
float BoxValue(std::string_view title, std::int16_t motor, const std::string& text,
               MotorBound bound = MotorBound::Sent) {
    // The bounds passed on are those of a single, not the motor's travel; the travel goes along
    // only as text for the message. Callers therefore test the travel themselves afterwards.
    const std::string caption = "The position of " + MoveMotorName(motor);
    const std::string range = MoveMotorRange(motor, bound);
    return CheckedTypedSingle(title, {.Caption = caption, .Low = -kMostSingle, .High = kMostSingle, .Range = range},
                              text);
}

}  // namespace

std::string MoveMotorName(std::int16_t motor) {
    return Tables.MotorLabels[motor] + " (motor " + StrNoBlank(static_cast<int>(motor)) + ")";
}

std::string MoveMotorRange(std::int16_t motor, MotorBound bound) {
    return MiscMotorTravel(motor, bound).RangeText();
}

// The order X, Y, Z, W is fixed, so W has a box only when four stage motors are configured. An
// index outside the configured axes gives 0, which is no motor.
std::int16_t MoveStageBoxMotor(int index) {
    if (index < 0 || index >= Axes()) return 0;
    const std::int16_t motors[] = {Settings.XMotor, Settings.YMotor, Settings.ZMotor, Settings.WMotor};
    return motors[index];
}

// Tunable spectrometers are motors 1 upward, so box 0 is motor 1; 0 reports an index without a
// configured box.
std::int16_t MoveSpecBoxMotor(int index) {
    return index >= 0 && index < MoveWindowTunable() ? static_cast<std::int16_t>(index + 1) : 0;
}

MovePositionTexts MovePresentPositions() {
    MovePositionTexts t;
    for (int i = 0; i < MoveWindowTunable(); ++i) {
        const std::int16_t m = MoveSpecBoxMotor(i);
        t.LabelSpec[i] = Tables.MotorLabels[m];
        t.TextSpecTargetPos[i] = Trim(MiscAutoFormat(Instrument.MotorPositions[m]));
    }
    for (int i = 0; i < Axes(); ++i) {
        const std::int16_t m = MoveStageBoxMotor(i);
        t.LabelStage[i] = Tables.MotorLabels[m];
        const float p = Instrument.MotorPositions[m];
        // W is shown as a whole number, with halves going up: 41.5 shows as 42.
        // MoveGetMotorCrystalText rounds a requested W target in the same way.
        t.TextStageTargetPos[i] = m == Settings.WMotor ? Trim(FormatNumber(std::floor(p + 0.5f), "#######0"))
                                                       : Trim(MiscAutoFormat(p));
    }
    return t;
}

// Works in passes: read all boxes, check the targets, then rewrite the requests. Keep the passes
// apart, because merging them would let a bad later box leave earlier motors already requested.
void MoveGetMotorCrystalText(const MoveBoxes& boxes) {
    constexpr std::string_view title = "MoveGetMotorCrystalText";
    // Every box is read before any request changes.
    Array1<float, MAXMOTOR> targets{};
    // The array is indexed by motor number, not by box, so spectrometers and stage axes share it
    // without overlap.
    ForEachBox(boxes, [&](std::int16_t m, const std::string& text) { targets[m] = BoxValue(title, m, text); });
    // A target the motor is to move to lies within its travel: refused
    // here, the text typed is still at hand to be named.
    ForEachBox(boxes, [&](std::int16_t m, const std::string& text) {
        // A motor that is to stay where it is skips the travel check, so one resting slightly
        // outside its limits does not block moves of the others.
        if (MiscDifferenceIsSmall(targets[m], Instrument.MotorPositions[m], 1e-5f)) return;
        if (!MiscMotorTravel(m).Holds(targets[m]))
            Fail(title, "Target position " + Trim(text) + " of " + MoveMotorName(m) +
                            " is outside its limits (must be " + MoveMotorRange(m) + ")",
                 MsgBoxStyle::Exclamation);
    });

    // Clears the requests of all motors, including those without a box, so nothing left from an
    // earlier move is carried along.
    for (int m = 1; m <= MAXMOTOR; ++m) Motion.Requests[m].MoveRequested = false;
    ForEachBox(boxes, [&](std::int16_t m, const std::string&) {
        MoveRequestEntry& r = Motion.Requests[m];
        r.MoveTargetPosition = targets[m];
        r.MoveRequested = !MiscDifferenceIsSmall(targets[m], Instrument.MotorPositions[m], 1e-5f);
    });
    // With this hardware setting, a request on any other axis also marks X as requested, even if
    // X's own target equals its position. The loop starts at 1 because box 0 is X itself.
    if (Settings.MoveAllStageMotorsHardwarePresent && Axes() > 1 && Settings.XMotor >= 1) {
        for (int i = 1; i < Axes(); ++i)
            if (Motion.Requests[MoveStageBoxMotor(i)].MoveRequested) Motion.Requests[Settings.XMotor].MoveRequested = true;
    }
    if (Axes() == 4) {
        MoveRequestEntry& w = Motion.Requests[Settings.WMotor];
        if (w.MoveRequested) w.MoveTargetPosition = std::floor(w.MoveTargetPosition + 0.5f);
    }
    // An empty crystal box means keep the current crystal. A different crystal requests the
    // spectrometer by itself, even when its position is unchanged.
    for (int i = 0; i < MoveWindowTunable(); ++i) {
        MoveRequestEntry& r = Motion.Requests[i + 1];
        r.MoveTargetCrystal = Spectrometers.CurrentCrystals[i + 1];
        if (!boxes.ComboSpecCrystalPos[i].empty()) r.MoveTargetCrystal = boxes.ComboSpecCrystalPos[i];
        if (!MiscStringsAreSame(r.MoveTargetCrystal, Spectrometers.CurrentCrystals[i + 1])) r.MoveRequested = true;
    }
}

std::string MoveElementDefaultXray(const std::string& symbol) {
    const std::int16_t e = IPOS1(MAXELM, symbol, Tables.ElementSymbols);
    return e > 0 ? Tables.ElementDefaultXrays[e] : std::string();
}

// Goes from element and line to wavelength, then through the crystal's 2d and k to a spectrometer
// position. It returns false for an unknown box, element, line or crystal, or an unreachable
// position, and leaves `target` untouched in each of these cases.
bool MoveXrayTarget(int index, const std::string& symbol, const std::string& xray, const std::string& crystal,
                    float& target) {
    const std::int16_t spectrometer = MoveSpecBoxMotor(index);
    if (spectrometer == 0) return false;
    if (IPOS1(MAXELM, symbol, Tables.ElementSymbols) <= 0) return false;
    const std::int16_t line = IPOS1(6, xray, Vocabularies.XrayNames);
    if (line <= 0) return false;
    if (CrystalTypeIndex(crystal) <= 0) return false;
    std::string lineName = Vocabularies.XrayNames[line];
    float keV = 0, angstroms = 0;
    XrayGetKevLambda(symbol, lineName, keV, angstroms);
    float twoD = 0, k = 0;
    std::string element, elementXray;
    MiscGetCrystalParameters(crystal, twoD, k, element, elementXray);
    float position = XrayCalculatePositions(0, spectrometer, 1, twoD, k, angstroms);
    // XrayNames is searched from 1 while this call takes the line counted from 0, so the third
    // line is passed as 2.
    if (Settings.UseMultiplePeakCalibrationOffset)
        position = XrayCalculateActualPosition(line - 1, spectrometer, crystal, position);
    // Tested before `target` is written, so a result that is infinite or not a number never
    // reaches the caller.
    if (!std::isfinite(position) || !MiscMotorInBounds(spectrometer, position)) return false;
    target = position;
    return true;
}

std::string MoveCrystalDefaultElement(const std::string& crystal) {
    const std::int16_t t = CrystalTypeIndex(crystal);
    return t > 0 ? Tables.CrystalTypeElements[t] : std::string();
}

// Sets a starting step of one 2000th of the X travel: limits of -50000 and 50000 give 50. A
// nonzero increment is kept, so calling this again does not undo the operator's choice.
void MoveInitIncrement() {
    if (MoveWindow.Increment != 0 || Settings.NumberOfStageMotors <= 0 || Settings.XMotor < 1) return;
    const int x = Settings.XMotor;
    MoveWindow.Increment = std::fabs(Tables.MotHiLimit[x] - Tables.MotLoLimit[x]) / 2000;
}

std::string MoveIncrementText(float increment) { return Trim(FormatNumber(increment, "##.00000")); }

TypedBox MoveIncrementBox() {
    // A step of the stage reaches at most across its longer travel.
    double travel = 0;
    // Axes without a valid motor number are skipped. With X from 0 to 80 and Y from -50 to 50, the
    // travel is 100 and the box accepts -100 to 100.
    for (const std::int16_t m : {Settings.XMotor, Settings.YMotor})
        if (m >= 1 && m <= MAXMOTOR) {
            const QuantityRange axis = MiscMotorTravel(m);
            travel = std::max(travel, std::fabs(axis.High - axis.Low));
        }
    // Without a usable axis the range would shrink to 0 alone, so any single is accepted instead.
    if (travel == 0) travel = std::numeric_limits<float>::max();
    return {.Caption = "The increment", .Low = -travel, .High = travel};
}

float MoveReadIncrement(const std::string& text) {
    return CheckedTypedSingle("MoveReadIncrement", MoveIncrementBox(), text);
}

void MoveStepStage(int axis, bool up, float increment) {
    const bool reversed = axis == 1 ? Settings.JoyStickXPolarity : Settings.JoyStickYPolarity;
    const std::int16_t motor = axis == 1 ? Settings.XMotor : Settings.YMotor;
    // The step is positive when exactly one of `up` and the reversed polarity holds: up on a
    // reversed axis gives -increment, down on it gives +increment. A negative increment turns the
    // direction round once more.
    const float step = (up != reversed) ? increment : -increment;
    MoveMotorIncrement(true, motor, step);
}

void MoveFreeClear() {
    // The flags are reset under the lock every instance takes, so none of
    // them loses what it writes meanwhile.
    RealtimeProcessFlagsSet(1, 0);
    RealtimeProcessFlagsSet(2, 0);
    // The abort flag is up only across MiscDoEvents, so code run within that call can see it, and
    // it is down again before the motors are stopped. The motors are stopped before they are
    // freed.
    Flags.AbortFlag = true;
    MiscDoEvents(3);
    Flags.AbortFlag = false;
    RealTimeStringClear();
    RealTimeStopAllMotors();
    RealTimeFreeAllMotors();
}

void MoveLoad() {
    // Must come first: the loop below then overrides single entries with what the instrument
    // reports, and the reverse order would lose those answers.
    RecalbGetCrystalPositionsOnly();
    // The instrument has the last word where it can tell.
    for (int s = 1; s <= std::min<int>(Settings.NumberOfTunableSpecs, MAXSPEC); ++s)
        RealtimeGetCrystalPosition(static_cast<std::int16_t>(s), Spectrometers.CurrentCrystals[s]);
}

// Redefines the motors' positions without requesting a move. `shown` holds the texts the boxes
// were filled with and serves to tell edited boxes from untouched ones. All boxes are checked
// before the first RealTimeSetMotor, so a refused one leaves every motor as it was.
void MoveSave(const MoveBoxes& boxes, const MoveBoxes& shown) {
    constexpr std::string_view title = "MoveSave";
    Array1<float, MAXMOTOR> values{};
    Array1<bool, MAXMOTOR> changed{};
    const auto check = [&](std::int16_t m, const std::string& text, const std::string& was) {
        // Texts are compared, not numbers: blanks around the text do not count, but 12.50 typed
        // over 12.5 does count as an edit.
        changed[m] = Trim(text) != Trim(was);
        if (!changed[m]) return;
        // The confirmation states where each motor is: a position it may
        // read, a little past an end it was sent to.
        const float v = BoxValue(title, m, text, MotorBound::Read);
        if (!MiscMotorInBounds(m, v, MotorBound::Read))
            Fail(title, "Motor position " + StrNoBlank(v) + " is out of range for motor " + Tables.MotorLabels[m] +
                            " (must be " + MoveMotorRange(m, MotorBound::Read) + ")");
        // Filled only for edited boxes; the others stay 0, so `values` may be used only together
        // with `changed`.
        values[m] = v;
    };
    for (int i = 0; i < MoveWindowTunable(); ++i)
        check(MoveSpecBoxMotor(i), boxes.TextSpecTargetPos[i], shown.TextSpecTargetPos[i]);
    for (int i = 0; i < Axes(); ++i)
        check(MoveStageBoxMotor(i), boxes.TextStageTargetPos[i], shown.TextStageTargetPos[i]);

    // An untouched box keeps the position the program holds, to the last
    // digit: redefining it to its rounded text would move the origin.
    for (int i = 0; i < MoveWindowTunable(); ++i) {
        const std::int16_t m = MoveSpecBoxMotor(i);
        RealTimeSetMotor(m, changed[m] ? values[m] : Instrument.MotorPositions[m]);
    }
    for (int i = 0; i < Axes(); ++i) {
        const std::int16_t m = MoveStageBoxMotor(i);
        RealTimeSetMotor(m, changed[m] ? values[m] : Instrument.MotorPositions[m]);
    }
    for (int i = 0; i < MoveWindowTunable(); ++i)
        if (!boxes.ComboSpecCrystalPos[i].empty()) Spectrometers.CurrentCrystals[i + 1] = boxes.ComboSpecCrystalPos[i];
    // Comes last, so that the write happens after the new positions and crystals are in place.
    RecalbGetSetCrystalMotorPositions(CrystalMotorFileMode::Write);
}

// Hands back the dialog installed before, so a caller can put it back later.
MoveConfirmDialog SetMoveConfirmDialog(MoveConfirmDialog dialog) { return std::exchange(confirmDialog, dialog); }

// With no dialog installed the answer is yes, so moves go ahead unasked.
bool ShowMoveConfirmDialog() { return confirmDialog ? confirmDialog() : true; }

}  // namespace tarvelin
