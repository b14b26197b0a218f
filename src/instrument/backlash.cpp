/*
 * Makes motors reach their targets from one fixed side, so that mechanical play is taken up the
 * same way each time. RealTimeCheckBacklash judges a move by its direction and length and records
 * in a per-motor flag whether it already was such an approach. The single-motor jogs skip a motor
 * whose flag is set; otherwise they go to an offset position and come back to the target.
 * RealTimeBacklashSpecStage jogs a whole group at once and does not consult the flags. The offset
 * is the motor's travel divided by its backlash factor, whose sign picks the side.
 */
#include "instrument/backlash.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/config_tables.h"
#include "base/instrument_state.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/realtime.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

// Takes the stored motor position as the start of the move, so it has to run while that still
// holds the position before the move.
void RealTimeCheckBacklash(std::int16_t motor, float target) {
    try {
        const float factor = Tables.MotorBacklash[motor];
        const float p = Instrument.MotorPositions[motor];
        const float tol = Tables.MotorTolerances[motor];
        bool& doneFlag = Instrument.MotorBacklashDoneFlags[motor];
        // A factor of 0 is a motor without backlash (the W axis may have
        // one): no move of it ever counts as a backlash approach.
        if (factor == 0) {
            doneFlag = false;
            return;
        }
        const float d = std::fabs(target - p);
        // The length an approach needs. With limits 0 and 100 and a factor of 20 it is 5: a move
        // from 55 to 50 qualifies, one from 53 to 50 does not and clears the flag.
        const float b = std::fabs((Tables.MotHiLimit[motor] - Tables.MotLoLimit[motor]) / factor);
        // The return from a jog is just b long, so rounding could leave d slightly below b; the
        // tolerance test still accepts it.
        const bool longEnough = MiscDifferenceIsSmall(d, b, tol) || d > b;
        // A positive factor wants the final move downward, a negative one upward. A move that
        // fails this clears the flag only if it is larger than about a tenth of the tolerance, so
        // commanding the same position again keeps an earlier approach valid.
        if ((factor > 0 && target < p && longEnough) || (factor < 0 && target > p && longEnough))
            doneFlag = true;
        else if (!MiscDifferenceIsSmall(target, p, tol / 10))
            doneFlag = false;
    } catch (const std::exception& e) {
        IOMsgBox(e.what(), MsgBoxStyle::Stop, "RealTimeCheckBacklash");
    }
}

namespace {

// Motor numbers run through the tunable spectrometers first, from 1, and then through the stage
// axes.
bool IsSpectrometer(std::int16_t motor) { return motor >= 1 && motor <= TunableSpecs(); }

void CheckMotorNumber(std::string_view title, std::int16_t motor) {
    if (motor < 1 || motor > TunableSpecs() + StageMotors()) RealTimeFail(title, "Invalid motor number");
}

// Whether the program makes backlash moves for this motor now.
bool NeedsBacklash(std::int16_t motor) {
    if (!IsSpectrometer(motor) && motor == Settings.WMotor) return false;
    if (IsSpectrometer(motor) && Settings.SpecBacklashType == 2) return false;
    if (!IsSpectrometer(motor) && Settings.StageBacklashType == 2) return false;
    // A set flag means the last approach already came from the right side, so another jog would
    // gain nothing.
    return !Instrument.MotorBacklashDoneFlags[motor];
}

float Unclamped(std::int16_t motor, float target) {
    const float factor = Tables.MotorBacklash[motor];
    // Avoids dividing by zero; a motor without backlash gets the target itself as its backlash
    // position.
    if (factor == 0) return target;
    // With limits 0 and 100 and target 50, a factor of 20 gives 55 and a factor of -20 gives 45.
    return target + (Tables.MotHiLimit[motor] - Tables.MotLoLimit[motor]) / factor;
}

// A move to `target` from where the motor stands that comes from a backlash
// position cut short by a limit: that approach is the longest the travel
// allows, so it counts as done, or every later call would jog again.
bool ApproachFromClampedPosition(std::int16_t motor, float target) {
    const float wanted = Unclamped(motor, target);
    // Exact comparison is enough: both values come from the same calculation and differ only if a
    // limit cut one. With limits 0 and 100, factor 20 and target 98, 103 is wanted and 100 is
    // returned; the way back is 2, too short for the usual length test of 5.
    if (wanted == RealTimeBacklashPosition(motor, target)) return false;
    const float factor = Tables.MotorBacklash[motor];
    const float p = Instrument.MotorPositions[motor];
    return (factor > 0 && target < p) || (factor < 0 && target > p);
}

void MoveFromBacklash(std::int16_t motor, float target) {
    // Worked out before the move, while the stored position is still the starting point. The flag
    // is set after it, so it stands whatever the move did to the flag, and stays unset if the move
    // throws.
    const bool clamped = ApproachFromClampedPosition(motor, target);
    RealTimeMoveMotor(motor, target);
    if (clamped) Instrument.MotorBacklashDoneFlags[motor] = true;
}

void WaitForMotor(std::string_view title, std::int16_t motor) {
    WaitUntil(title, "The backlash move of " + Tables.MotorLabels[motor], kMoveTimeOutMs, [motor] {
        bool done = false;
        RealTimeGetMotorStatus(motor, done);
        return done;
    });
}

}  // namespace

float RealTimeBacklashPosition(std::int16_t motor, float target) {
    float p = Unclamped(motor, target);
    if (p > Tables.MotHiLimit[motor]) p = Tables.MotHiLimit[motor];
    if (p < Tables.MotLoLimit[motor]) p = Tables.MotLoLimit[motor];
    return p;
}

void RealTimeBacklash(std::int16_t motor, float target) {
    constexpr std::string_view title = "RealTimeBacklash";
    RealTimeGuard(title, [&] {
        CheckMotorNumber(title, motor);
        if (!NeedsBacklash(motor)) return;
        RealTimeTrace("Performing backlash on motor " + Str(motor) + " at " + Str(target));
        float backlash = RealTimeBacklashPosition(motor, target);
        RealTimeMoveMotor(motor, backlash);
        // The return must not start until the motor has reached the backlash position, or the
        // final approach would be shorter than planned.
        WaitForMotor(title, motor);
        MoveFromBacklash(motor, target);
        WaitForMotor(title, motor);
    });
}

// The jog of RealTimeBacklash split in two for callers that do their own waiting: mode 1 goes out,
// mode 2 comes back. Neither waits, so the caller must see the motor arrive between the two calls.
// Other modes move nothing.
void RealTimeBacklashMode(std::int16_t mode, std::int16_t motor, float target) {
    constexpr std::string_view title = "RealTimeBacklashMode";
    RealTimeGuard(title, [&] {
        CheckMotorNumber(title, motor);
        if (!NeedsBacklash(motor)) return;
        if (mode == 1) {
            float backlash = RealTimeBacklashPosition(motor, target);
            RealTimeTrace("Moving to backlash on motor " + Str(motor) + " to " + Str(backlash));
            RealTimeMoveMotor(motor, backlash);
        } else if (mode == 2) {
            RealTimeTrace("Moving from backlash on motor " + Str(motor) + " to " + Str(target));
            MoveFromBacklash(motor, target);
        }
    });
}

namespace {

// Moves every motor of the group to its position in `to`; with the stage
// moved as a whole, the axes go in one command at X (W kept).
void MoveGroup(const std::vector<std::int16_t>& group, Array1<float, MAXMOTOR>& to) {
    for (std::int16_t m : group) {
        const bool stage = !IsSpectrometer(m);
        if (stage && Settings.MoveAllStageMotorsHardwarePresent) {
            // One command carries all the axes, so it is sent once, when the loop meets X; the
            // other stage motors of the group are skipped.
            if (m != Settings.XMotor) continue;
            float w = to[Settings.WMotor];
            RealTimeMoveStageMotors(1, to[Settings.XMotor], to[Settings.YMotor], to[Settings.ZMotor], w);
        } else {
            RealTimeMoveMotor(m, to[m]);
        }
    }
}

void WaitForGroup(std::string_view title, const std::vector<std::int16_t>& group, std::string_view what) {
    WaitUntil(title, what, kMoveTimeOutMs, [&group] {
        bool all = true;
        for (std::int16_t m : group) {
            bool done = false;
            RealTimeGetMotorStatus(m, done);
            all = all && done;
        }
        return all;
    });
}

}  // namespace

// Mode 1 jogs the spectrometers, any other mode the stage. Mode 3 ends at the given positions, the
// others where the motors stand. Backlash type 2 stops modes 1 and 2 but not mode 3. Returns only
// after the whole group is back.
void RealTimeBacklashSpecStage(std::int16_t mode, const StageAxes4& positions) {
    constexpr std::string_view title = "RealTimeBacklashSpecStage";
    RealTimeGuard(title, [&] {
        if (mode == 1 && Settings.SpecBacklashType == 2) return;
        if (mode == 2 && Settings.StageBacklashType == 2) return;
        const int t = TunableSpecs();
        std::vector<std::int16_t> group;
        if (mode == 1) {
            RealTimeTrace("Performing spectrometer jog...");
            for (int m = 1; m <= t; ++m) group.push_back(static_cast<std::int16_t>(m));
        } else {
            RealTimeTrace("Performing stage jog...");
            for (int m = t + 1; m <= t + StageMotors(); ++m)
                if (!(StageMotors() == 4 && m == Settings.WMotor)) group.push_back(static_cast<std::int16_t>(m));
        }
        // Axes the group leaves alone are commanded where they stand.
        Array1<float, MAXMOTOR> base = Instrument.MotorPositions;
        for (std::int16_t m : group) {
            // Refreshes the stored position first, since it becomes the place to return to. In
            // mode 3 the stage axes are indexed from 1: with 5 spectrometers, motor 7 takes
            // positions[2].
            RealTimeGetMotorPosition(m);
            base[m] = mode == 3 ? positions[m - t] : Instrument.MotorPositions[m];
        }
        // W is not in the group, but the combined stage command includes it, so it is given its
        // present position.
        if (StageMotors() == 4) base[Settings.WMotor] = Instrument.MotorPositions[Settings.WMotor];
        Array1<float, MAXMOTOR> backlash = base;
        for (std::int16_t m : group) backlash[m] = RealTimeBacklashPosition(m, base[m]);
        const std::string what = mode == 1 ? "The spectrometer jog" : "The stage jog";
        MoveGroup(group, backlash);
        // Every motor has to be at its backlash position before any is sent back.
        WaitForGroup(title, group, what);
        MoveGroup(group, base);
        WaitForGroup(title, group, what);
    });
}

}  // namespace tarvelin
