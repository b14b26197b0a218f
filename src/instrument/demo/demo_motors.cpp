/*
 * Simulates motors by polling: a move only stores a target, and each position reading works out
 * one step onward from Instrument.MotorPositions. The readings do not write that array themselves,
 * so motion progresses only as the result is stored there. In operating mode 0 a motor heads for
 * its target at a pace set by its travel time; in other modes it drifts by its velocity and takes
 * the target along. Stopping, pausing and changing speed work by altering the target or the travel
 * time.
 */
#include <cmath>

#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/demo/demo.h"
#include "instrument/realtime.h"

namespace tarvelin {

using demo_detail::CheckInitialized;
using demo_detail::Guard;

namespace {

// The rotation axis is an exception throughout: its targets get no landing error, it turns one
// way, and it does not drift in velocity mode.
bool IsW(std::int16_t motor) { return motor == Settings.WMotor; }

// A motor lands a little off the requested target, at most
// kMotorLandingFraction of it.
float Jitter(float target) {
    // The offset scales with the target, so a target of 0 is hit exactly. A draw of 0.75 on a
    // target of 100 adds 50 times the landing fraction, half the permitted error.
    return Demo.DemoNoiseFlag ? target + (DemoRandom() - 0.5f) * target * (2 * kMotorLandingFraction) : target;
}

float Range(std::int16_t motor) { return Tables.MotHiLimit[motor] - Tables.MotLoLimit[motor]; }

}  // namespace

// Returns at once with the motor still where it was; later position readings do the travelling.
void DemoMoveMotor(std::int16_t motor, float position) {
    Guard("DemoMoveMotor", [&] {
        CheckInitialized("DemoMoveMotor");
        Demo.DemoTargetPositions[motor] = IsW(motor) ? position : Jitter(position);
    });
}

void DemoMoveStageMotors(std::int16_t keepW, float x, float y, float z, float w) {
    Guard("DemoMoveStageMotors", [&] {
        CheckInitialized("DemoMoveStageMotors");
        auto& t = Demo.DemoTargetPositions;
        const int axes = Settings.NumberOfStageMotors;
        t[Settings.XMotor] = x;
        t[Settings.YMotor] = y;
        if (axes > 2) t[Settings.ZMotor] = z;
        // With keepW at 1 the earlier W target stands, so a rotation still under way carries on.
        if (axes > 3 && keepW != 1) t[Settings.WMotor] = w;
        t[Settings.XMotor] = Jitter(t[Settings.XMotor]);
        t[Settings.YMotor] = Jitter(t[Settings.YMotor]);
        if (axes >= 3) t[Settings.ZMotor] = Jitter(t[Settings.ZMotor]);
    });
}

void DemoSetMotor(std::int16_t motor, float position) {
    Guard("DemoSetMotor", [&] {
        CheckInitialized("DemoSetMotor");
        // The rotation axis keeps the index it was given first.
        if (IsW(motor)) {
            // A repeated call for the rotation axis is ignored without a message while this flag
            // is set.
            if (Demo.DemoInstrumentState.RotationMotorSet) return;
            Demo.DemoInstrumentState.RotationMotorSet = true;
        }
        // Stored exactly, without the landing error that DemoMoveMotor adds.
        Demo.DemoTargetPositions[motor] = position;
    });
}

float DemoGetMotorPosition(std::int16_t motor) {
    return Guard("DemoGetMotorPosition", [&] {
        CheckInitialized("DemoGetMotorPosition");
        // The mode alone picks the kind of motion: 0 travels to a target, anything else drifts by
        // velocity.
        return Demo.DemoOperatingModes[motor] != 0 ? DemoGetMotorPosition2(motor) : DemoGetMotorPosition1(motor);
    });
}

float DemoGetMotorPosition1(std::int16_t motor) {
    constexpr std::string_view title = "DemoGetMotorPosition1";
    return Guard(title, [&] {
        if (Demo.DemoTravelTimes[motor] == 0) {
            DemoFaraday(1);
            IOMsgBox("Demo interface is not initialized yet", MsgBoxStyle::Exclamation, title);
        }
        // Distance covered in one poll: a range of 100, an interval of 0.5 and a travel time of 25
        // give a step of 2. A longer travel time means a slower motor.
        const float step = Range(motor) * Settings.RealTimeInterval / Demo.DemoTravelTimes[motor];
        const float target = Demo.DemoTargetPositions[motor];
        float p = Instrument.MotorPositions[motor];
        auto& last = Demo.DemoInstrumentState.LastRotationPosition;
        if (!IsW(motor)) {
            // The clamp stops the motor from overshooting and swinging about its target: at 99
            // with a step of 2 and a target of 100 it lands on 100, and the second test then finds
            // nothing to do.
            if (p < target) p = std::min(p + step, target);
            if (p > target) p = std::max(p - step, target);
        } else if (Settings.RotationMotorDirectionType == 0) {
            // The rotation turns one way only.
            if (p != target) {
                p += step;
                // Landing needs the position saved at the last rotation step as well as the new
                // one, to tell that the target was crossed. From 88 with a step of 5 and a target
                // of 90, 93 is cut back to 90.
                if (last < target && p > target) p = target;
                last = p;
            }
        } else if (p != target) {
            p -= step;
            // Mirror image for the other direction: from 12 with a step of 5 and a target of 10, 7
            // is brought back to 10.
            if (last > target && p < target) p = target;
            last = p;
        }
        return p;
    });
}

float DemoGetMotorPosition2(std::int16_t motor) {
    return Guard("DemoGetMotorPosition2", [&] {
        float p = Instrument.MotorPositions[motor];
        const float v = Demo.DemoVelocities[motor];
        if (!IsW(motor)) {
            // One unit of velocity moves a ten-millionth of the range per poll, so a range of 100
            // at velocity 50000 steps by 0.5. The sign is applied separately below.
            const float step = Range(motor) / 10000000.0f * std::fabs(v);
            if (v > 0) p += step;
            if (v < 0) p -= step;
        }
        // The target follows the drift, so a return to mode 0 does not send the motor back to an
        // old target.
        Demo.DemoTargetPositions[motor] = p;
        return p;
    });
}

bool DemoGetMotorStatus(std::int16_t motor) {
    return Guard("DemoGetMotorStatus", [&] {
        CheckInitialized("DemoGetMotorStatus");
        // Done describes the position before this poll's step: a motor that
        // arrives on a poll reports done on the next one.
        const bool done = MiscDifferenceIsSmall(Instrument.MotorPositions[motor], Demo.DemoTargetPositions[motor], 0.00001f);
        // The answer is already decided, so rounding affects later polls only: a target of 89.9999
        // becomes 90.
        if (done && IsW(motor)) Demo.DemoTargetPositions[motor] = std::rint(Demo.DemoTargetPositions[motor]);
        // Called for its effect on the motion; the position it returns is not needed here.
        RealTimeGetMotorPosition(motor);
        return done;
    });
}

void DemoGetStageMotorPositions(float& x, float& y, float& z, float& w) {
    Guard("DemoGetStageMotorPositions", [&] {
        CheckInitialized("DemoGetStageMotorPositions");
        x = DemoGetMotorPosition(Settings.XMotor);
        y = DemoGetMotorPosition(Settings.YMotor);
        // On a stage with fewer axes z or w keeps the value the caller passed in.
        if (Settings.NumberOfStageMotors > 2) z = DemoGetMotorPosition(Settings.ZMotor);
        if (Settings.NumberOfStageMotors > 3) w = DemoGetMotorPosition(Settings.WMotor);
    });
}

void DemoStopAllMotors() {
    Guard("DemoStopAllMotors", [&] {
        CheckInitialized("DemoStopAllMotors");
        // Stops by making the last stored position the target, which leaves no distance to travel.
        for (int m = 1; m <= Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors; ++m)
            Demo.DemoTargetPositions[m] = Instrument.MotorPositions[m];
    });
}

// Works from the full travel time, not the present one, so repeated calls do not compound: 50
// percent turns 25 into 50, and 100 percent brings back 25.
void DemoChangeSpeed(std::int16_t motor, float percent) {
    constexpr std::string_view title = "DemoChangeSpeed";
    Guard(title, [&] {
        CheckInitialized(title);
        // A speed of 0 % would make the travel time infinite; standing still
        // is what pausing the motor is for.
        if (!(percent > 0))
            IOMsgBox("Speed of " + Str(percent) + " percent on motor " + Str(motor) +
                         " is invalid (must be above 0)",
                     MsgBoxStyle::Exclamation, title);
        Demo.DemoTravelTimes[motor] = Demo.DemoFullTravelTimes[motor] / (percent / 100.0f);
    });
}

void DemoPauseMotor(std::int16_t motor, bool pause, float percent) {
    Guard("DemoPauseMotor", [&] {
        CheckInitialized("DemoPauseMotor");
        // Pausing keeps the target and makes the step negligible: a range of 100 and an interval
        // of 0.5 give 0.000005 per poll. The percent counts only on resuming.
        if (pause) Demo.DemoTravelTimes[motor] = 10000000.0f;
        else DemoChangeSpeed(motor, percent);
    });
}

void DemoSetVelocity(std::int16_t motor, float velocity) {
    Guard("DemoSetVelocity", [&] {
        CheckInitialized("DemoSetVelocity");
        // Has an effect on motion only while the operating mode is not 0; a negative value drifts
        // downward.
        Demo.DemoVelocities[motor] = velocity;
    });
}

float DemoGetVelocity(std::int16_t motor) {
    return Guard("DemoGetVelocity", [&] { return Demo.DemoVelocities[motor]; });
}

void DemoSetOperatingMode(std::int16_t motor, std::int16_t mode) {
    Guard("DemoSetOperatingMode", [&] {
        CheckInitialized("DemoSetOperatingMode");
        Demo.DemoOperatingModes[motor] = mode;
    });
}

std::int16_t DemoGetOperatingMode(std::int16_t motor) {
    return Guard("DemoGetOperatingMode", [&] {
        CheckInitialized("DemoGetOperatingMode");
        return Demo.DemoOperatingModes[motor];
    });
}

bool DemoGetTrajectoryComplete(std::int16_t motor) {
    return Guard("DemoGetTrajectoryComplete", [&] {
        // Velocity mode has no destination, so the motion counts as complete once the velocity is
        // 0.
        if (Demo.DemoOperatingModes[motor] != 0) return Demo.DemoVelocities[motor] == 0;
        // Only compares, without advancing the motor as a status poll does, and with a wider
        // tolerance than that poll uses.
        return MiscDifferenceIsSmall(Demo.DemoTargetPositions[motor], Instrument.MotorPositions[motor], 0.0001f);
    });
}

// Hands back both values and leaves the subtraction to the caller.
void DemoGetTargetActualDifference(std::int16_t motor, double& target, double& actual) {
    Guard("DemoGetTargetActualDifference", [&] {
        target = Demo.DemoTargetPositions[motor];
        actual = Instrument.MotorPositions[motor];
    });
}

}  // namespace tarvelin
