/*
 * Drives spectrometer and stage axes through a motion control library, converting between user
 * units and motor steps and turning board status into answers or raised failures. OmveltMoveMotor
 * only issues a relative move; a caller then polls OmveltGetMotorStatus until it returns true or
 * fails on a limit, a following error or a settle time out. Most routines look up the board handle
 * and axis afresh through AxisOf, so no axis object outlives a call. The settle start times in
 * Omvelt carry state from one poll to the next, and OmveltStopAllMotors clears them.
 */
#include <cmath>
#include <string>

#include "base/clock.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/omvelt/board_libraries.h"
#include "instrument/omvelt/omvelt.h"
#include "instrument/omvelt/reporting.h"
#include "instrument/realtime.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

// How long an axis whose trajectory is complete may stay off target.
constexpr double kSettleSeconds = 2.0;
constexpr double kAxisOnWaitSeconds = 0.05;

// Motors are numbered from 1 with the tunable spectrometers first: with 5 of them, motor 5 is a
// spectrometer and motor 6 the first stage axis.
bool IsStage(std::int16_t motor) { return motor > Settings.NumberOfTunableSpecs; }
bool OmveltMotorsIsW(std::int16_t motor) { return IsStage(motor) && motor == Settings.WMotor; }

void OmveltMotorsTrace(const std::string& line) {
    if (Flags.DebugMode) IOWriteLog(line);
}

// A motor's board and axis, its board open.
struct Axis {
    std::int16_t handle = 0, board = 0, axis = 0;
};

// Fails when the handle is zero or negative, so the routines that go through here never pass an
// unopened board to the library.
Axis AxisOf(std::string_view title, std::int16_t motor) {
    Axis a;
    OmveltGetBoardMotorNumber(motor, a.board, a.axis);
    a.handle = Omvelt.DCXHandles[a.board];
    if (a.handle <= 0) OmveltFail(title, "DCX handle is not initialized for board " + Str(a.board));
    return a;
}

std::uint32_t Status(const Axis& a) { return MotionControlLib().MCGetStatus(a.handle, a.axis); }

// The pause after switching on is skipped when stage motors are kept on, and that setting decides
// it for spectrometer axes too.
void AxisOnWithSettle(const Axis& a) {
    MotionControlLib().MCEnableAxis(a.handle, a.axis, true);
    if (!Settings.StageMotorsAlwaysOn) MotionControlLib().MCWait(a.handle, kAxisOnWaitSeconds);
}

// A fault inside the status and velocity reads switches the axis off first.
template <class F>
decltype(auto) OffOnFault(std::string_view title, std::int16_t motor, F&& body) {
    return GuardedBy(
        [motor](std::string_view t, const std::exception& e) {
            // A second failure while switching off is dropped, so the fault reported is the one
            // that started this.
            try {
                OmveltSetMotorOff(motor);
            } catch (const Abort&) {
            }
            OmveltFault(t, e);
        },
        title, std::forward<F>(body));
}

}  // namespace

// Steps count from the motor's offset: at 100 steps per unit with an offset of 2, position 5 is
// 100 * (5 - 2) = 300 steps. OmveltPositionFromSteps must stay its exact inverse.
double OmveltStepsFromPosition(std::int16_t motor, double position) {
    return static_cast<double>(Tables.MotorStepsPerUnit[motor]) * (position - Instrument.MotorOffsets[motor]);
}

double OmveltPositionFromSteps(std::int16_t motor, double steps) {
    const float perUnit = Tables.MotorStepsPerUnit[motor];
    // Floating-point division by zero would yield infinity or NaN and carry on, so a zero scale is
    // raised as a run-time error instead.
    if (perUnit == 0) ThrowRunTimeError(kDivisionByZero);
    return steps / perUnit + Instrument.MotorOffsets[motor];
}

void OmveltMoveMotor(std::int16_t motor, float position) {
    constexpr std::string_view title = "OmveltMoveMotor";
    OmveltGuard(title, [&] {
        // A NaN or infinite target is refused before the hardware is touched.
        if (!std::isfinite(position)) OmveltFail(title, NonFiniteTargetText(motor, position, "to move to"));
        // Only spectrometers have crystals to flip. Their busy lines are read on board 0,
        // whichever board drives the motor itself.
        if (!IsStage(motor)) {
            const std::int16_t h0 = Omvelt.DCXHandles[0];
            if (h0 <= 0) OmveltFail(title, "DCX handle is not initialized for board " + Str(0));
            if (MotionControlLib().MCGetDigitalIO(h0, OmveltCrystalBusyChannel(motor)) != 0)
                OmveltFail(title, "Cannot move spectrometer " + Str(motor) + " because a crystal flip is in progress");
        }
        // The command sent below is relative, so any error in the starting position becomes an
        // error in the end point. The position is therefore refreshed before it is read.
        RealTimeGetMotorPosition(motor);
        const float old = Instrument.MotorPositions[motor];
        double d = static_cast<double>(position) - old;
        if (OmveltMotorsIsW(motor)) {
            // With a turn of 360, type 0 sends d = -30 as 330 and leaves 30 alone, while type 1
            // sends 30 as -330 and leaves -30 alone. Other types keep the signed difference and
            // may turn either way.
            const double turn = Settings.RotationMotorIndexNumber;
            // The rotation stage turns one way only.
            if (Settings.RotationMotorDirectionType == 0) d = d < 0 ? turn - std::fabs(d) : std::fabs(d);
            else if (Settings.RotationMotorDirectionType == 1) d = d < 0 ? -std::fabs(d) : -(turn - std::fabs(d));
        }
        // Rounds to the nearest whole step with halves going up: 2.5 becomes 3 and -2.5 becomes
        // -2.
        const double steps = std::floor(d * Tables.MotorStepsPerUnit[motor] + 0.5);
        if (!std::isfinite(steps)) ThrowRunTimeError(kOverflow);
        // Moves shorter than the motor's minimum are dropped without an error: with a minimum of
        // 5, a request for 4 steps leaves the axis where it is. OmveltGetMotorStatus uses the same
        // figure as its tolerance.
        if (std::fabs(steps) < Tables.MotorMinimumSteps[motor]) return;
        OmveltMotorsTrace("Moving motor " + Str(motor) + " " + Str(steps) + " relative steps from " +
                          Str(OmveltStepsFromPosition(motor, old)) + " to " +
                          Str(OmveltStepsFromPosition(motor, position)) + " (" + Str(d) + " relative units from " +
                          Str(old) + " to " + Str(position) + ")");
        const Axis a = AxisOf(title, motor);
        // OmveltSetVelocity may already have switched the stage axis on, so the status is read
        // again on the next line. A spectrometer skips this call and is switched on there if
        // needed.
        if (IsStage(motor)) OmveltSetVelocity(motor, static_cast<float>(Tables.MotorDCXVelocities[motor]));
        if ((Status(a) & kMCStatusAxisOn) == 0) AxisOnWithSettle(a);
        MotionControlLib().MCMoveRelative(a.handle, a.axis, steps);
    });
}

// True means there is nothing left to wait for, false means poll again, and trouble is raised as a
// failure after the axis has been switched off. The limit test comes before the early return for
// velocity mode, so a tripped limit also stops an axis that has no target.
bool OmveltGetMotorStatus(std::int16_t motor) {
    constexpr std::string_view title = "OmveltGetMotorStatus";
    return OffOnFault(title, motor, [&] {
        RealTimeGetMotorPosition(motor);
        const Axis a = AxisOf(title, motor);
        if (OmveltGetMotorLimit(motor)) {
            OmveltSetMotorOff(motor);
            OmveltFail(title, "Motor limit switch tripped on motor " + Str(motor));
        }
        // An axis in velocity mode has no target to arrive at, so it counts as finished.
        if (OmveltGetOperatingMode(motor) != 0) return true;
        if (OmveltGetMotorFollowingError(motor)) {
            OmveltSetMotorOff(motor);
            OmveltFail(title, "Following error on motor " + Str(motor));
        }
        // An axis that is off cannot approach its target any further. A stage axis reaches this on
        // polls after its arrival, because the code below switches it off.
        if (!OmveltGetMotorOn(motor)) return true;
        OmveltDCXErrorMessage(MotionControlLib().MCGetError(a.handle), std::string(title));
        double target = 0, actual = 0;
        MotionControlLib().MCGetTargetEx(a.handle, a.axis, target);
        MotionControlLib().MCGetPositionEx(a.handle, a.axis, actual);
        // Both values are in steps. With a tolerance of 5 and a target of 1000, an actual position
        // of 997 counts as arrived and 990 does not.
        const double diff = std::round(target - actual);
        const std::int32_t tolerance = Tables.MotorMinimumSteps[motor];
        if (std::fabs(diff) > tolerance) {
            OmveltMotorsTrace("Waiting motor " + Str(motor) + ", target: " + Str(target) + ", actual: " + Str(actual) +
                              ", tolerance: " + Str(static_cast<int>(tolerance)) + ", difference: " + Str(diff));
            // The settle time runs only once the trajectory is complete, so a long move still
            // under way cannot time out here.
            if (OmveltGetTrajectoryComplete(motor)) {
                double& since = Omvelt.MotorSettleStartTimes[motor];
                // Zero means that no settle time is running. The clock counts in days, hence the
                // factor 86400: a difference of 0.00003 is 2.592 seconds, which is past the 2
                // second limit.
                if (since == 0) since = Clock().Now();
                else if ((Clock().Now() - since) * 86400.0 > kSettleSeconds) {
                    OmveltSetMotorOff(motor);
                    OmveltFail(title, "Time out error on motor " + Str(motor));
                }
            }
            return false;
        }
        // Arrival resets the timer, so the next wait on this motor starts from its own beginning.
        Omvelt.MotorSettleStartTimes[motor] = 0;
        if (IsStage(motor) && !Settings.StageMotorsAlwaysOn &&
            (OmveltGetMotorOn(motor) || OmveltGetMotorLimit(motor)))
            OmveltSetMotorOff(motor);
        if (OmveltMotorsIsW(motor)) {
            // Keeps the rotation index whole.
            MiscDelay(Settings.RealTimeInterval, Clock().Now());
            // This redefines the board's position count and does not turn the axis: a reading of
            // 89.7 is stored as 90, and so is 90.4.
            OmveltSetMotor(motor, std::floor(Instrument.MotorPositions[motor] + 0.5f));
        }
        return true;
    });
}

// Clears a motor error before reading, so asking for a position can cycle the axis off and on.
float OmveltGetMotorPosition(std::int16_t motor) {
    constexpr std::string_view title = "OmveltGetMotorPosition";
    return OmveltGuard(title, [&] {
        OmveltMotorClearError(motor);
        const Axis a = AxisOf(title, motor);
        double steps = 0;
        MotionControlLib().MCGetPositionEx(a.handle, a.axis, steps);
        return static_cast<float>(OmveltPositionFromSteps(motor, steps));
    });
}

// Tells the board what its present location is called; nothing moves. The value is in user units
// and is converted with the motor's offset and scale.
void OmveltSetMotor(std::int16_t motor, float position) {
    constexpr std::string_view title = "OmveltSetMotor";
    OmveltGuard(title, [&] {
        const Axis a = AxisOf(title, motor);
        MotionControlLib().MCSetPosition(a.handle, a.axis, OmveltStepsFromPosition(motor, position));
    });
}

// Makes the fault checks of OmveltGetMotorStatus without judging arrival, so it can be called
// while an axis is still moving.
void OmveltCheckMotor(std::int16_t motor) {
    constexpr std::string_view title = "OmveltCheckMotor";
    OmveltGuard(title, [&] {
        const Axis a = AxisOf(title, motor);
        if (OmveltGetMotorLimit(motor)) {
            OmveltSetMotorOff(motor);
            OmveltFail(title, "Motor limit switch tripped on motor " + Str(motor));
        }
        if (OmveltGetMotorFollowingError(motor)) {
            OmveltSetMotorOff(motor);
            OmveltFail(title, "Following error on motor " + Str(motor));
        }
        OmveltDCXErrorMessage(MotionControlLib().MCGetError(a.handle), std::string(title));
    });
}

bool OmveltGetMotorLimit(std::int16_t motor) {
    constexpr std::string_view title = "OmveltGetMotorLimit";
    return OmveltGuard(title, [&] {
        // A motor flagged as having no limits reports false without its board being read, so stray
        // limit bits cannot stop it.
        if (Instrument.MotorNoLimitFlags[motor]) return false;
        return (Status(AxisOf(title, motor)) & kMCStatusLimits) != 0;
    });
}

bool OmveltGetMotorOn(std::int16_t motor) {
    constexpr std::string_view title = "OmveltGetMotorOn";
    return OmveltGuard(title, [&] { return (Status(AxisOf(title, motor)) & kMCStatusAxisOn) != 0; });
}

bool OmveltGetTrajectoryComplete(std::int16_t motor) {
    constexpr std::string_view title = "OmveltGetTrajectoryComplete";
    return OmveltGuard(title, [&] { return (Status(AxisOf(title, motor)) & kMCStatusTrajectoryComplete) != 0; });
}

bool OmveltGetMotorError(std::int16_t motor) {
    return OmveltGuard("OmveltGetMotorError", [&] {
        std::int16_t board = 0, axis = 0;
        OmveltGetBoardMotorNumber(motor, board, axis);
        return (MotionControlLib().MCGetStatus(Omvelt.DCXHandles[board], axis) & kMCStatusMotorError) != 0;
    });
}

// Clears the error by switching the axis off and on again; without an error the axis is left
// untouched.
void OmveltMotorClearError(std::int16_t motor) {
    constexpr std::string_view title = "OmveltMotorClearError";
    OmveltGuard(title, [&] {
        if (!OmveltGetMotorError(motor)) return;
        const Axis a = AxisOf(title, motor);
        if (OmveltGetMotorOn(motor)) MotionControlLib().MCEnableAxis(a.handle, a.axis, false);
        MotionControlLib().MCEnableAxis(a.handle, a.axis, true);
        // A stage axis ends switched off, whereas a spectrometer stays on.
        if (IsStage(motor)) MotionControlLib().MCEnableAxis(a.handle, a.axis, false);
    });
}

// Compares where the trajectory says the axis should be now with where it is, not with the final
// target. The limit is half the filter's figure: for 1024, a lag of 512 steps passes and 513 in
// either direction is an error.
bool OmveltGetMotorFollowingError(std::int16_t motor) {
    constexpr std::string_view title = "OmveltGetMotorFollowingError";
    return OmveltGuard(title, [&] {
        const Axis a = AxisOf(title, motor);
        double optimal = 0, actual = 0;
        MotionControlLib().MCGetOptimalEx(a.handle, a.axis, optimal);
        MotionControlLib().MCGetPositionEx(a.handle, a.axis, actual);
        const double diff = std::round(optimal - actual);
        DCXFilterConfig filter;
        // This call returns zero on failure, and the limit below would then rest on a
        // configuration that was not read.
        if (MotionControlLib().MCGetFilterConfig(a.handle, a.axis, filter) == 0)
            OmveltFail(title, "Get filter error returned from motor " + Str(motor));
        const double half = filter.FollowingError / 2.0;
        // An axis lagging behind its trajectory in either direction.
        const bool error = std::fabs(diff) > half;
        if (error && Flags.DebugMode) {
            const std::string crlf = "\r\n";
            try {
                OmveltFail(title, "Following error data on motor: " + Str(motor) + crlf + "Board #    " + Str(a.board) +
                                      crlf + "Motor #    " + Str(a.axis) + crlf + "DCX Handle " + Str(a.handle) + crlf +
                                      "Optimal    " + Str(optimal) + crlf + "Current    " + Str(actual) + crlf +
                                      "Difference " + Str(diff) + crlf + "Allowed    " + Str(filter.FollowingError) +
                                      crlf + "Allowed /2 " + Str(half));
            } catch (const Abort&) {
                // Shown for the record; the caller reports the error itself.
            }
        }
        return error;
    });
}

void OmveltSetMotorOff(std::int16_t motor) {
    constexpr std::string_view title = "OmveltSetMotorOff";
    OmveltGuard(title, [&] {
        const Axis a = AxisOf(title, motor);
        MotionControlLib().MCEnableAxis(a.handle, a.axis, false);
    });
}

// The wait is carried out through board 0, so that board must be open whichever axes are in use.
void OmveltWait(double seconds) {
    constexpr std::string_view title = "OmveltWait";
    OmveltGuard(title, [&] {
        const std::int16_t h0 = Omvelt.DCXHandles[0];
        if (h0 <= 0) OmveltFail(title, "DCX handle is not initialized for board " + Str(0));
        MotionControlLib().MCWait(h0, seconds);
    });
}

void OmveltStopAllMotors() {
    constexpr std::string_view title = "OmveltStopAllMotors";
    OmveltGuard(title, [&] {
        const int motors = Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors;
        for (std::int16_t m = 1; m <= motors; ++m) {
            // Axes at the end of their trajectory are skipped and keep their present on or off
            // state and mode.
            if (OmveltGetTrajectoryComplete(m)) continue;
            OmveltMotorsTrace("Stopping motor " + Str(m));
            const Axis a = AxisOf(title, m);
            // The axis is stopped and switched off before its mode is changed, then switched on
            // again. An axis caught in velocity mode therefore ends powered and in position mode.
            MotionControlLib().MCStop(a.handle, a.axis);
            MotionControlLib().MCEnableAxis(a.handle, a.axis, false);
            MotionControlLib().MCSetOperatingMode(a.handle, a.axis, 0, kMCModePosition);
            MotionControlLib().MCEnableAxis(a.handle, a.axis, true);
        }
        // Cleared for all motors, so a later poll does not count time from a wait that was cut
        // short here.
        Omvelt.MotorSettleStartTimes.fill(0);
    });
}

// Unlike OmveltStopAllMotors, this leaves the axes switched off and does not touch their mode or
// settle times.
void OmveltFreeAllMotors() {
    OmveltGuard("OmveltFreeAllMotors", [&] {
        const int motors = Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors;
        for (std::int16_t m = 1; m <= motors; ++m) {
            if (!OmveltGetMotorOn(m)) continue;
            OmveltMotorsTrace("Freeing motor " + Str(m));
            OmveltSetMotorOff(m);
        }
    });
}

// Leaves the axis switched off; OmveltMoveMotor switches it on again. The percentage applies to
// the table velocity, not the present one, so repeated calls do not compound: 50 percent of 2000
// is 1000 each time.
void OmveltChangeSpeed(std::int16_t motor, float percent) {
    constexpr std::string_view title = "OmveltChangeSpeed";
    OmveltGuard(title, [&] {
        const Axis a = AxisOf(title, motor);
        MotionControlLib().MCEnableAxis(a.handle, a.axis, false);
        DCXMotionConfig motion;
        // The whole configuration is read first and written back with only the velocity changed,
        // which preserves its other fields.
        if (MotionControlLib().MCGetMotionConfig(a.handle, a.axis, motion) == 0)
            OmveltFail(title, "Bad get motion returned from motor " + Str(motor));
        motion.Velocity = Tables.MotorDCXVelocities[motor] * percent / 100.0;
        if (MotionControlLib().MCSetMotionConfig(a.handle, a.axis, motion) == 0)
            OmveltFail(title, "Bad set motion returned from motor " + Str(motor));
        MotionControlLib().MCWait(a.handle, 0.02);
    });
}

// Pausing sets the velocity to zero instead of stopping the axis, so a second call with pause
// false can resume it. The percentage is ignored while pausing.
void OmveltPauseMotor(std::int16_t motor, bool pause, float percent) {
    constexpr std::string_view title = "OmveltPauseMotor";
    OmveltGuard(title, [&] {
        const Axis a = AxisOf(title, motor);
        MotionControlLib().MCSetVelocity(a.handle, a.axis, pause ? 0.0 : Tables.MotorDCXVelocities[motor] * percent / 100.0);
        MotionControlLib().MCGo(a.handle, a.axis);
    });
}

void OmveltSetVelocity(std::int16_t motor, float velocity) {
    constexpr std::string_view title = "OmveltSetVelocity";
    OmveltGuard(title, [&] {
        const Axis a = AxisOf(title, motor);
        if ((Status(a) & kMCStatusAxisOn) == 0) AxisOnWithSettle(a);
        // The sign selects the direction and only the magnitude is sent as speed: -500 gives
        // direction 2 at 500. Zero counts as direction 1.
        MotionControlLib().MCDirection(a.handle, a.axis, velocity < 0 ? 2 : 1);
        MotionControlLib().MCSetVelocity(a.handle, a.axis, std::fabs(velocity));
        MotionControlLib().MCGo(a.handle, a.axis);
    });
}

float OmveltGetVelocity(std::int16_t motor) {
    constexpr std::string_view title = "OmveltGetVelocity";
    return OffOnFault(title, motor, [&] {
        const Axis a = AxisOf(title, motor);
        double v = 0;
        MotionControlLib().MCGetVelocityEx(a.handle, a.axis, v);
        return static_cast<float>(v);
    });
}

// Mode 0 asks for position mode and any other value for velocity mode. Without a joystick the call
// does nothing.
void OmveltSetOperatingMode(std::int16_t motor, std::int16_t mode) {
    constexpr std::string_view title = "OmveltSetOperatingMode";
    OmveltGuard(title, [&] {
        if (Settings.JoyStickType == 0) return;
        const Axis a = AxisOf(title, motor);
        const std::int16_t current = MotionControlLib().MCGetOperatingMode(a.handle, a.axis);
        // Returning when the mode already fits spares the axis being switched off and on.
        if ((mode == 0 && current == kMCModePosition) || (mode != 0 && current == kMCModeVelocity)) return;
        MotionControlLib().MCEnableAxis(a.handle, a.axis, false);
        MotionControlLib().MCSetOperatingMode(a.handle, a.axis, 0, mode != 0 ? kMCModeVelocity : kMCModePosition);
        MotionControlLib().MCEnableAxis(a.handle, a.axis, true);
    });
}

// Answers 1 for velocity mode and 0 otherwise, not the library's own mode value. Without a
// joystick it is 0 with no board read, so OmveltGetMotorStatus goes on to its target checks.
std::int16_t OmveltGetOperatingMode(std::int16_t motor) {
    constexpr std::string_view title = "OmveltGetOperatingMode";
    return OmveltGuard(title, [&]() -> std::int16_t {
        if (Settings.JoyStickType == 0) return 0;
        const Axis a = AxisOf(title, motor);
        return MotionControlLib().MCGetOperatingMode(a.handle, a.axis) == kMCModeVelocity ? 1 : 0;
    });
}

// Both results are in motor steps, not user units.
void OmveltGetTargetActualDifference(std::int16_t motor, double& target, double& actual) {
    constexpr std::string_view title = "OmveltGetTargetActualDifference";
    OmveltGuard(title, [&] {
        const Axis a = AxisOf(title, motor);
        MotionControlLib().MCGetTargetEx(a.handle, a.axis, target);
        MotionControlLib().MCGetPositionEx(a.handle, a.axis, actual);
    });
}

}  // namespace tarvelin
