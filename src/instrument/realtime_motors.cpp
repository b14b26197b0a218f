/*
 * Sends motor, stage, tilt and Rowland circle commands to the driver that the configured interface
 * type selects, and keeps the shared Instrument tables in step with what was commanded or read. A
 * command typically paces itself, checks its arguments, calls the driver under a BusyCall, traces,
 * and only then updates Instrument, so a failure on the way leaves the tables as they were. Moves
 * clear a done flag; the status calls set it again and refresh the stored position. Calls nest
 * freely, and velocity control goes to the driver only on types 0 and 1.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/config_tables.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/interface_types.h"
#include "instrument/realtime.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

std::int16_t MotorsInterfaceType() { return Settings.InterfaceType; }
// Motors are numbered with the tunable spectrometers first and the stage after them. With 5
// tunable spectrometers and 4 stage motors, 1 to 5 are spectrometers and 6 to 9 the stage.
bool IsStageMotor(std::int16_t motor) { return motor > TunableSpecs(); }
bool RealtimeMotorsIsW(std::int16_t motor) { return motor == Settings.WMotor; }

void RealtimeMotorsCheckMotorNumber(std::string_view title, std::int16_t motor,
                                    std::string_view message = "Bad motor number") {
    // Has to run before the number is used as an index into the motor tables. With 5 spectrometers
    // and 4 stage motors it refuses 0 and 10.
    if (motor < 1 || motor > TunableSpecs() + StageMotors()) RealTimeFail(title, message);
}

std::string Limits(std::int16_t motor) {
    return " (must be " + MiscMotorTravelText(motor, true) + ")";
}

// Does not return: the retry loop in RealTimeGetMotorPosition relies on this call to end it. The
// text quotes the wider Read bounds because those are the ones the reading was tested against.
[[noreturn]] void ReadingOutOfLimits(std::string_view title, std::int16_t motor, float value) {
    RealTimeFail(title, "Motor position " + Str(value) + " is out of limits for motor " + Tables.MotorLabels[motor] +
                            " (must be " + MiscMotorTravelText(motor, true, MotorBound::Read) + ")");
}

// Paces, checks the motor number and, for a target, its limits; `what` says
// what the target is for ("to move to", "to set"). A move is held to the
// travel (MotorBound::Sent); a redefinition states where the motor is, which
// may be a reading's width past an end it was sent to (MotorBound::Read).
void BeginMotorCommand(std::string_view title, std::int16_t motor, float target, std::string_view what,
                       MotorBound bound) {
    // The order matters: the number is checked before the messages below look up
    // Tables.MotorLabels[motor].
    RealTimePace();
    RealtimeMotorsCheckMotorNumber(title, motor);
    // Before the limits: a motor free of its limits would take any value,
    // and the number cannot be shown as one.
    if (!std::isfinite(target)) RealTimeFail(title, NonFiniteTargetText(motor, target, what));
    if (!MiscMotorInBounds(motor, target, bound))
        RealTimeFail(title, "Motor position " + Str(target) + " " + std::string(what) + " is out of limits for motor " +
                                Tables.MotorLabels[motor] + " (must be " + MiscMotorTravelText(motor, true, bound) +
                                ")");
}

// The driver that moves `motor`: on type 8 the spectrometers are the
// Elionix driver's and the stage the EDAX stage's, when there is one.
MotorDriver* MotorDriverFor(std::int16_t motor) {
    // Stage motors are split off only on type 8; on the other types one driver moves everything. A
    // null result is possible only for a type 8 stage motor without an EDAX stage, and callers
    // have to test for it.
    if (MotorsInterfaceType() != 8 || !IsStageMotor(motor)) return &ConfiguredDriver();
    return Settings.EdaxStagePresent ? &EdaxStageDriver() : nullptr;
}

// The name of the interface that drives `motor`, for the messages.
std::string InterfaceOf(std::int16_t motor) {
    return MotorsInterfaceType() == 8 && IsStageMotor(motor) ? "EDAX stage" : RealTimeInterfaceName(MotorsInterfaceType());
}

// Picks the driver for calls that handle the stage as a whole. On types other than 0, 7 and 8 it
// returns null, and the whole-stage move then skips the driver but still traces and clears the
// done flags.
StageDriver* StageDriverFor() {
    switch (MotorsInterfaceType()) {
        case 0:
        case 7: return &ConfiguredDriver();
        case 8: return Settings.EdaxStagePresent ? &EdaxStageDriver() : nullptr;
        default: return nullptr;
    }
}

// Readings from types 2 and up are held to the travel limits; those from types 0 and 1 are stored
// without that check.
bool VendorType() { return MotorsInterfaceType() >= 2; }

// The W axis turns in whole index positions 1..RotationMotorIndexNumber.
float RoundW(float w) {
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. With 6 index positions, 6.7 rounds
    // to 7 and is cut to 6, while 0.3 rounds to 0 and is raised to 1. The lower bound is applied
    // last, so the result is at least 1.
    float r = std::rint(w);  // halves to the even neighbour
    if (r > Settings.RotationMotorIndexNumber) r = Settings.RotationMotorIndexNumber;
    if (r < 1) r = 1;
    return r;
}

// A reading of W past its limit has gone once round: bring it back and move
// the origin with it.
void WrapW(float& w) {
    // Example for direction type 0 with 6 positions and a high limit of 6.5: a reading of 7
    // becomes 1 and the motor's offset drops by 6. At most one turn is taken off or added per
    // call, and w and the offset must change together or the next reading would be a turn out.
    const std::int16_t wm = Settings.WMotor;
    const float turn = Settings.RotationMotorIndexNumber;
    if (Settings.RotationMotorDirectionType == 0 && w > Tables.MotHiLimit[wm]) {
        w -= turn;
        Instrument.MotorOffsets[wm] -= turn;
    } else if (Settings.RotationMotorDirectionType == 1 && w < Tables.MotLoLimit[wm]) {
        w += turn;
        Instrument.MotorOffsets[wm] += turn;
    }
}

// The automation's "continuing normally" notice, at most one per 0.333 day.
// A failed e-mail is logged and does not fail the read: a mail outage must
// not stop an unattended run.
void AutomationNotice(std::string_view procedure) {
    if (!EMail.EMailNotificationFlag || !Flags.AutomateInProgress) return;
    const double now = Clock().Now();
    // StagePositionReadTime holds the earliest time for the next notice, not the time of the last
    // one.
    if (!(now > Instrument.StagePositionReadTime)) return;
    // Moved on before the e-mail is tried, so that a failing mail server is tried again after
    // about 8 hours and not on each position read.
    Instrument.StagePositionReadTime = now + 0.333;
    try {
        IOSendEMail(1, "Automation continuing normally, no action required by the user", procedure);
    } catch (const Abort&) {
        IOWriteLog("Warning in " + std::string(procedure) +
                   ": the automation notice could not be e-mailed, the automation goes on");
    }
}

// The delay is counted from the moment of the call.
void RealtimeMotorsWait(double seconds) { MiscDelay(seconds, Clock().Now()); }

}  // namespace

// Position is both input and output: for the W axis the caller gets back the whole index position
// that was really commanded. The checks, the mode switch and the backlash step all come before the
// driver is told to move.
void RealTimeMoveMotor(std::int16_t motor, float& position) {
    constexpr std::string_view title = "RealTimeMoveMotor";
    RealTimeGuard(title, [&] {
        BeginMotorCommand(title, motor, position, "to move to", MotorBound::Sent);
        const std::int16_t mode = RealTimeGetOperatingMode(motor);
        const float velocity = RealTimeGetVelocity(motor);
        // Both conditions must hold to refuse the move. Velocity mode at -1500 is refused, since
        // the sign is ignored; at exactly 1000 the motor is switched to position mode and moved.
        // On types above 1 both queries return 0, so this test never stops a move there.
        if (mode != 0 && std::fabs(velocity) > 1000) {
            // A move now would fight the running velocity move; the caller
            // must know that nothing moved.
            RealTimeFail(title, "Cannot move motor " + Str(motor) +
                                    " to a new position because it is still moving in velocity mode (Velocity=" +
                                    Str(velocity) + ")");
        }
        // The motor has to be back in position mode before it is given a target;
        // RealTimeSetVelocity may have left it in velocity mode.
        RealTimeSetOperatingMode(motor, 0);
        if (RealtimeMotorsIsW(motor)) position = RoundW(position);
        RealTimeCheckBacklash(motor, position);
        if (MotorDriver* driver = MotorDriverFor(motor)) {
            BusyCall busy(RealTimeOp::MoveMotor, MotorsInterfaceType());
            driver->MoveMotor(motor, position);
        }
        // MotorPositions still holds the last stored reading, which is why it serves as the
        // starting point in the trace.
        RealTimeTrace("Moving motor " + Str(motor) + " from " + Str(Instrument.MotorPositions[motor]) + " to " +
                      Str(position));
        // Marks the motor as moving until RealTimeGetMotorStatus reports otherwise. An exception
        // from the driver skips this line and leaves the flag as it was.
        Instrument.MotorDoneFlags[motor] = false;
    });
}

// The raw read, without pacing, number check or travel limits; the caller has to supply those.
// Without a driver, position keeps the value it came in with.
void RealTimeGetMotorPosition2(std::int16_t motor, float& position) {
    RealTimeGuard("RealTimeGetMotorPosition2", [&] {
        if (MotorDriver* driver = MotorDriverFor(motor)) {
            // Read into a local first, so that a reading refused by the check below does not reach
            // the caller's variable.
            float read = 0;
            {
                BusyCall busy(RealTimeOp::GetMotorPosition, MotorsInterfaceType());
                read = driver->GetMotorPosition(motor);
            }
            RealTimeCheckReading("RealTimeGetMotorPosition2", InterfaceOf(motor),
                                 "GetMotorPosition of motor " + StrNoBlank(static_cast<int>(motor)), "a position", read,
                                 kAnyReading);
            position = read;
        }
    });
}

void RealTimeGetMotorPosition(std::int16_t motor) {
    constexpr std::string_view title = "RealTimeGetMotorPosition";
    RealTimeGuard(title, [&] {
        RealTimePace();
        RealtimeMotorsCheckMotorNumber(title, motor);
        // Starts from the stored position, so a motor without a driver simply keeps its last
        // value.
        float value = Instrument.MotorPositions[motor];
        RealTimeGetMotorPosition2(motor, value);
        if (StageMotors() == 4 && RealtimeMotorsIsW(motor)) WrapW(value);
        // A vendor link may return a stale or garbled reading: read again a
        // few times before calling it out of limits.
        if (!RealtimeMotorsIsW(motor) && VendorType()) {
            // Four readings at most. Failures 1, 2 and 3 wait 0.2, 0.4 and 0.6 seconds and read
            // again; the fourth failure raises the error. A good reading ends the loop at once.
            for (int attempt = 1; !MiscMotorInBounds(motor, value, MotorBound::Read); ++attempt) {
                RealTimeTrace("WARNING in RealTimeGetPosition- position " + Str(value) + ", is out of bounds for motor " +
                              Str(motor) + " in RealTimeGetMotorPosition (attempt " + Str(attempt) + ")");
                if (attempt == 4) ReadingOutOfLimits(title, motor, value);
                // Type 6 gets an extra command and 5 more seconds before the third and the fourth
                // reading. The reply is not looked at; only the next reading decides.
                if (MotorsInterfaceType() == 6 && (attempt == 2 || attempt == 3)) {
                    const std::string command = attempt == 2 ? "mov stag" : "rmov " + StrNoBlank(motor) + " 0";
                    std::string reply;
                    ConfiguredDriver().StringWriteRead(2, 1, command, reply);
                    RealtimeMotorsWait(5);
                }
                RealtimeMotorsWait(attempt / 5.0);
                RealTimeGetMotorPosition2(motor, value);
            }
        }
        // Reached only with an accepted reading, so a failed read leaves the previous position in
        // the table.
        Instrument.MotorPositions[motor] = value;
        AutomationNotice(title);
    });
}

// The caller should set done beforehand: when the motor has no driver, the value passed in is what
// gets stored.
void RealTimeGetMotorStatus(std::int16_t motor, bool& done) {
    constexpr std::string_view title = "RealTimeGetMotorStatus";
    RealTimeGuard(title, [&] {
        RealTimePace();
        RealtimeMotorsCheckMotorNumber(title, motor);
        if (MotorDriver* driver = MotorDriverFor(motor)) {
            BusyCall busy(RealTimeOp::GetMotorStatus, MotorsInterfaceType());
            done = driver->GetMotorStatus(motor);
        }
        // Types 6 and 7 refresh the position on each status call, even during a move; the others
        // only once the motor is done.
        if (done || MotorsInterfaceType() == 6 || MotorsInterfaceType() == 7) RealTimeGetMotorPosition(motor);
        // Stored after the position read, so a flag that turns true goes with a position read
        // after the stop. If that read fails, the flag is not changed.
        Instrument.MotorDoneFlags[motor] = done;
    });
}

// Redefines where the motor is without moving it.
void RealTimeSetMotor(std::int16_t motor, float position) {
    constexpr std::string_view title = "RealTimeSetMotor";
    RealTimeGuard(title, [&] {
        BeginMotorCommand(title, motor, position, "to set", MotorBound::Read);
        // Stored ahead of the read-only tests below: with read-only positions the new value is
        // kept in the table but not sent to the interface.
        Instrument.MotorPositions[motor] = position;
        if (!IsStageMotor(motor) && Settings.ReadOnlySpecPositions) return;
        if (IsStageMotor(motor) && Settings.ReadOnlyStagePositions) return;
        // Type 8 redefines through the Elionix driver whatever the motor.
        MotorDriver* driver = MotorsInterfaceType() == 8 ? &ConfiguredDriver() : MotorDriverFor(motor);
        {
            BusyCall busy(RealTimeOp::SetMotor, MotorsInterfaceType());
            // The pointer cannot be null here: MotorDriverFor returns null only on type 8, and
            // that type takes the configured driver above.
            driver->SetMotor(motor, position);
        }
        RealTimeTrace("Motor " + Str(motor) + " position set to " + Str(position));
    });
}

void RealTimeStopAllMotors() {
    RealTimeGuard("RealTimeStopAllMotors", [&] {
        RealTimePace();
        // Both sets of flags are cleared before the drivers are called, so they are down even if a
        // stop command fails.
        Instrument.MotorMovingFlags.fill(false);
        Instrument.MotorNoLimitFlags.fill(false);
        {
            BusyCall busy(RealTimeOp::StopAllMotors, MotorsInterfaceType());
            ConfiguredDriver().StopAllMotors();
            // On type 8 the configured driver does not drive the stage, so the EDAX stage needs
            // its own stop.
            if (MotorsInterfaceType() == 8 && Settings.EdaxStagePresent) EdaxStageDriver().StopAllMotors();
        }
        RealTimeTrace("All motors stopped");
    });
}

void RealTimeFreeAllMotors() {
    RealTimeGuard("RealTimeFreeAllMotors", [&] {
        RealTimePace();
        // Only types 1 and 8 pass this on; on the others the call does no more than pace and
        // trace.
        if (MotorsInterfaceType() == 1 || MotorsInterfaceType() == 8) ConfiguredDriver().FreeAllMotors();
        if (MotorsInterfaceType() == 8 && Settings.EdaxStagePresent) EdaxStageDriver().FreeAllMotors();
        RealTimeTrace("All motors free");
    });
}

void RealTimeChangeSpeed(std::int16_t motor, float percent) {
    constexpr std::string_view title = "RealTimeChangeSpeed";
    RealTimeGuard(title, [&] {
        RealTimePace();
        RealtimeMotorsCheckMotorNumber(title, motor, "Invalid motor number");
        // Type 8 takes no speed change: the motor number is still checked, then the request is
        // dropped without an error.
        if (MotorsInterfaceType() == 8) return;
        BusyCall busy(RealTimeOp::ChangeSpeed, MotorsInterfaceType());
        ConfiguredDriver().ChangeSpeed(motor, percent);
    });
}

// Moves the stage axes with one driver call. W is in/out as in RealTimeMoveMotor: when it takes
// part, the caller gets the rounded index back.
void RealTimeMoveStageMotors(std::int16_t keepW, float x, float y, float z, float& w) {
    constexpr std::string_view title = "RealTimeMoveStageMotors";
    RealTimeGuard(title, [&] {
        RealTimePace();
        const bool withZ = StageMotors() >= 3;
        // With keepW equal to 1, or fewer than four stage motors, W is left out of the limits,
        // rounding, backlash, trace and done flag. The driver still receives w together with
        // keepW.
        const bool withW = StageMotors() == 4 && keepW != 1;
        const auto check = [&](std::int16_t motor, float value, const char* axis) {
            if (!std::isfinite(value)) RealTimeFail(title, NonFiniteTargetText(motor, value, "to move to"));
            if (!MiscMotorInBounds(motor, value))
                RealTimeFail(title, std::string(axis) + " motor position " + Str(value) + " to move to is out of limits" +
                                        Limits(motor));
        };
        // Each axis taking part is checked before anything moves, so one bad target stops the
        // whole move and not just its own axis.
        check(Settings.XMotor, x, "X");
        check(Settings.YMotor, y, "Y");
        if (withZ) check(Settings.ZMotor, z, "Z");
        if (withW) check(Settings.WMotor, w, "W");
        if (withW) w = RoundW(w);
        if (withZ) {
            RealTimeCheckBacklash(Settings.XMotor, x);
            RealTimeCheckBacklash(Settings.YMotor, y);
            RealTimeCheckBacklash(Settings.ZMotor, z);
        }
        if (withW) RealTimeCheckBacklash(Settings.WMotor, w);
        if (StageDriver* driver = StageDriverFor()) {
            BusyCall busy(RealTimeOp::MoveStageMotors, MotorsInterfaceType());
            driver->MoveStageMotors(keepW, x, y, z, w);
        }
        const auto& p = Instrument.MotorPositions;
        std::string line = "Moving stage motors from " + Str(p[Settings.XMotor]) + " to " + Str(x) + ", " +
                           Str(p[Settings.YMotor]) + " to " + Str(y);
        if (withZ) line += ", " + Str(p[Settings.ZMotor]) + " to " + Str(z);
        if (withW) line += ", " + Str(p[Settings.WMotor]) + " to " + Str(w);
        RealTimeTrace(line);
        // Only the axes that were commanded lose their done flag. With three stage motors the W
        // flag is not touched.
        Instrument.MotorDoneFlags[Settings.XMotor] = false;
        Instrument.MotorDoneFlags[Settings.YMotor] = false;
        if (withZ) Instrument.MotorDoneFlags[Settings.ZMotor] = false;
        if (withW) Instrument.MotorDoneFlags[Settings.WMotor] = false;
    });
}

// The raw read of all four axes, without pacing or travel limits. When no driver serves the stage
// as a whole, the arguments come back unchanged.
void RealTimeGetStageMotorPositions2(float& x, float& y, float& z, float& w) {
    RealTimeGuard("RealTimeGetStageMotorPositions2", [&] {
        if (StageDriver* driver = StageDriverFor()) {
            // Seeded with the caller's values, so an axis the driver does not fill in keeps its
            // old value.
            float read[4] = {x, y, z, w};
            {
                BusyCall busy(RealTimeOp::GetStageMotorPositions, MotorsInterfaceType());
                driver->GetStageMotorPositions(read[0], read[1], read[2], read[3]);
            }
            const char* axes[] = {"X", "Y", "Z", "W"};
            for (int a = 0; a < 4; ++a)
                RealTimeCheckReading("RealTimeGetStageMotorPositions2", InterfaceOf(Settings.XMotor),
                                     std::string("GetStageMotorPositions of axis ") + axes[a], "a position", read[a],
                                     kAnyReading);
            // Copied back only after all four readings have passed, so the caller never gets a
            // mixture of new and refused values.
            x = read[0];
            y = read[1];
            z = read[2];
            w = read[3];
        }
    });
}

void RealTimeGetStageMotorPositions() {
    constexpr std::string_view title = "RealTimeGetStageMotorPositions";
    RealTimeGuard(title, [&] {
        RealTimePace();
        auto& p = Instrument.MotorPositions;
        // The stored positions go in as starting values and come out unchanged when no driver
        // reads the stage.
        float x = p[Settings.XMotor], y = p[Settings.YMotor], z = p[Settings.ZMotor], w = p[Settings.WMotor];
        RealTimeGetStageMotorPositions2(x, y, z, w);
        if (StageMotors() == 4) WrapW(w);
        // The limits the read of one motor holds a vendor's reading to hold
        // here too, before any axis is kept.
        if (VendorType()) {
            const std::pair<std::int16_t, float> axes[] = {
                {Settings.XMotor, x}, {Settings.YMotor, y}, {Settings.ZMotor, z}};
            // Covers only the axes that exist: two stage motors give X and Y, four give X, Y and
            // Z. W is left out, as in the read of one motor. There is no second reading here: the
            // first one out of limits ends the call with an error.
            for (int a = 0; a < std::min(StageMotors(), 3); ++a) {
                const auto [motor, value] = axes[a];
                if (!MiscMotorInBounds(motor, value, MotorBound::Read)) ReadingOutOfLimits(title, motor, value);
            }
        }
        p[Settings.XMotor] = x;
        p[Settings.YMotor] = y;
        p[Settings.ZMotor] = z;
        p[Settings.WMotor] = w;
        AutomationNotice(title);
    });
}

void RealTimePauseMotor(std::int16_t motor, bool pause, float percent) {
    RealTimeGuard("RealTimePauseMotor", [&] {
        RealTimePace();
        if (MotorsInterfaceType() == 0 || MotorsInterfaceType() == 1) ConfiguredDriver().PauseMotor(motor, pause, percent);
    });
}

void RealTimeCheckMotor(std::int16_t motor) {
    // A fault here is reported without blanking the beam.
    RunTimeGuard("RealTimeCheckMotor", [&] {
        RealTimePace();
        if (MotorsInterfaceType() != 1) return;
        BusyCall busy(RealTimeOp::CheckMotor, MotorsInterfaceType());
        ConfiguredDriver().CheckMotor(motor);
    });
}

float RealTimeGetVelocity(std::int16_t motor) {
    return RealTimeGuard("RealTimeGetVelocity", [&] {
        RealTimePace();
        // The zero keeps RealTimeMoveMotor from refusing a move on interfaces without velocity
        // control.
        if (MotorsInterfaceType() > 1) return 0.0f;
        float v = 0;
        {
            BusyCall busy(RealTimeOp::Velocity, MotorsInterfaceType());
            v = ConfiguredDriver().GetVelocity(motor);
        }
        RealTimeTrace("Getting motor " + Str(motor) + ", velocity: " + Str(v));
        return v;
    });
}

void RealTimeSetOperatingMode(std::int16_t motor, std::int16_t mode) {
    RealTimeGuard("RealTimeSetOperatingMode", [&] {
        RealTimePace();
        // Ignored on types above 1, so RealTimeMoveMotor can call this without looking at the
        // type.
        if (MotorsInterfaceType() > 1) return;
        {
            BusyCall busy(RealTimeOp::Velocity, MotorsInterfaceType());
            ConfiguredDriver().SetOperatingMode(motor, mode);
        }
        RealTimeTrace("Setting motor " + Str(motor) + ", operating mode: " + Str(mode) + " (position=0, velocity=1)");
    });
}

std::int16_t RealTimeGetOperatingMode(std::int16_t motor) {
    return RealTimeGuard("RealTimeGetOperatingMode", [&] {
        RealTimePace();
        // Reports position mode, the only mode these interfaces are treated as having.
        if (MotorsInterfaceType() > 1) return std::int16_t{0};
        std::int16_t mode = 0;
        {
            BusyCall busy(RealTimeOp::Velocity, MotorsInterfaceType());
            mode = ConfiguredDriver().GetOperatingMode(motor);
        }
        RealTimeTrace("Getting motor " + Str(motor) + ", operating mode: " + Str(mode) + " (position=0, velocity=1)");
        return mode;
    });
}

bool RealTimeGetTrajectoryComplete(std::int16_t motor) {
    return RealTimeGuard("RealTimeGetTrajectoryComplete", [&] {
        RealTimePace();
        // False here means "not supported", not "still moving". RealTimeSetVelocity returns before
        // asking on these types.
        if (MotorsInterfaceType() > 1) return false;
        BusyCall busy(RealTimeOp::Velocity, MotorsInterfaceType());
        return ConfiguredDriver().GetTrajectoryComplete(motor);
    });
}

void RealTimeGetTargetActualDifference(std::int16_t motor, double& target, double& actual) {
    RealTimeGuard("RealTimeGetTargetActualDifference", [&] {
        RealTimePace();
        // Target and actual are left as passed in on types above 1, so a caller should initialise
        // them.
        if (MotorsInterfaceType() > 1) return;
        {
            BusyCall busy(RealTimeOp::Velocity, MotorsInterfaceType());
            ConfiguredDriver().GetTargetActualDifference(motor, target, actual);
        }
        RealTimeTrace("Getting motor " + Str(motor) + ", target: " + Str(target) + ", actual: " + Str(actual));
    });
}

// Unlike RealTimeMoveMotor, which raises an error, a motor busy in the other mode only gives a log
// warning here, and the velocity is not set. Callers are not told.
void RealTimeSetVelocity(std::int16_t motor, float velocity) {
    RealTimeGuard("RealTimeSetVelocity", [&] {
        RealTimePace();
        if (MotorsInterfaceType() > 1) return;
        // Only an unfinished position move blocks the change. A motor already in velocity mode
        // skips the trajectory question and takes the new velocity at once.
        if (RealTimeGetOperatingMode(motor) == 0 && !RealTimeGetTrajectoryComplete(motor)) {
            double target = 0, actual = 0;
            RealTimeGetTargetActualDifference(motor, target, actual);
            IOWriteLog("Warning in RealTimeSetVelocity: cannot set velocity for motor " + Str(motor) +
                       " because it is still moving in position mode (Target=" + Str(target) + ", Actual=" +
                       Str(actual) + ")");
            return;
        }
        // The mode must be switched before the velocity is sent. This is the counterpart of the
        // switch back to mode 0 in RealTimeMoveMotor.
        RealTimeSetOperatingMode(motor, 1);
        {
            BusyCall busy(RealTimeOp::Velocity, MotorsInterfaceType());
            ConfiguredDriver().SetVelocity(motor, velocity);
        }
        RealTimeTrace("Setting motor " + Str(motor) + ", velocity: " + Str(velocity));
    });
}

void RealTimeSetMotorOff(std::int16_t motor) {
    RealTimeGuard("RealTimeSetMotorOff", [&] {
        RealTimePace();
        if (MotorsInterfaceType() != 1) return;
        BusyCall busy(RealTimeOp::SetMotorOff, MotorsInterfaceType());
        // Let the joystick's buffered travel run out before the drive goes off.
        if (motor == Settings.XMotor) RealtimeMotorsWait(Settings.JoyStickXBufferSize / 1000.0);
        // Dividing by 1000 turns the buffer size into seconds: a size of 500 waits 0.5 s. Motors
        // other than X, Y and Z are switched off without a wait.
        if (motor == Settings.YMotor) RealtimeMotorsWait(Settings.JoyStickYBufferSize / 1000.0);
        if (motor == Settings.ZMotor) RealtimeMotorsWait(Settings.JoyStickZBufferSize / 1000.0);
        ConfiguredDriver().SetMotorOff(motor);
        RealTimeTrace("Setting motor " + Str(motor) + " off");
    });
}

void RealTimeSetTiltRotation(float tilt, float rotation) {
    constexpr std::string_view title = "RealTimeSetTiltRotation";
    RealTimeGuard(title, [&] {
        RealTimePace();
        // The ranges a reading of the same position is held to.
        const auto shown = [](float v) { return std::isfinite(v) ? Str(v) : ReadingText(v); };
        if (!kTiltReading.Holds(tilt))
            RealTimeFail(title, "Tilt position " + shown(tilt) + " is out of range (must be " +
                                    kTiltReading.range.RangeText() + ")");
        if (!kRotationReading.Holds(rotation))
            RealTimeFail(title, "Rotation position " + shown(rotation) + " is out of range (must be " +
                                    kRotationReading.range.RangeText() + ")");
        RealTimeTrace("Setting tilt/rotation, " + Str(tilt) + Str(rotation));
        // Type 7 has a stage driver as well, but tilt and rotation are sent only on types 0 and 8.
        if (MotorsInterfaceType() == 0 || MotorsInterfaceType() == 8)
            if (StageDriver* driver = StageDriverFor()) driver->SetTiltRotation(tilt, rotation);
        // Slot 1 is tilt and slot 2 rotation. The targets are kept even when no driver took them,
        // because RealTimeGetTiltRotationStatus copies them into the positions.
        Instrument.TiltRotationTargets[1] = tilt;
        Instrument.TiltRotationTargets[2] = rotation;
    });
}

void RealTimeGetTiltRotation() {
    constexpr std::string_view title = "RealTimeGetTiltRotation";
    RealTimeGuard(title, [&] {
        RealTimePace();
        // These zeros are what gets stored when no driver supplies a reading.
        float tilt = 0, rotation = 0;
        if (MotorsInterfaceType() == 0 || MotorsInterfaceType() == 8)
            if (StageDriver* driver = StageDriverFor()) {
                driver->GetTiltRotation(tilt, rotation);
                const std::string name = InterfaceOf(Settings.XMotor);
                // Both values must pass before either is stored, so the position pair is replaced
                // as a whole or not at all.
                RealTimeCheckReading(title, name, "GetTiltRotation", "a tilt", tilt, kTiltReading);
                RealTimeCheckReading(title, name, "GetTiltRotation", "a rotation", rotation, kRotationReading);
            }
        Instrument.TiltRotationPositions[1] = tilt;
        Instrument.TiltRotationPositions[2] = rotation;
    });
}

void RealTimeGetTiltRotationStatus(bool& done) {
    RealTimeGuard("RealTimeGetTiltRotationStatus", [&] {
        RealTimePace();
        if (MotorsInterfaceType() == 0 || MotorsInterfaceType() == 8) {
            if (StageDriver* driver = StageDriverFor()) done = driver->GetTiltRotationStatus();
        } else {
            // With no tilt drive to wait for, the move counts as finished at once.
            done = true;
        }
        // On completion the positions are taken from the targets, not read back.
        // RealTimeGetTiltRotation is the call that asks the driver.
        if (done) Instrument.TiltRotationPositions = Instrument.TiltRotationTargets;
    });
}

void RealTimeMoveRowland(std::int16_t spectrometer, float rowland) {
    constexpr std::string_view title = "RealTimeMoveRowland";
    RealTimeGuard(title, [&] {
        RealTimePace();
        RealtimeMotorsCheckMotorNumber(title, spectrometer);
        // Only finiteness is tested here; the value is not held to a range.
        if (!std::isfinite(rowland))
            RealTimeFail(title, "Rowland circle " + ReadingText(rowland) + " to move to is not a number for spectrometer " +
                                    std::to_string(spectrometer));
        // Only type 8 drives the Rowland circle. On the other types the move exists only as the
        // target and done flag set below.
        if (MotorsInterfaceType() == 8) ConfiguredDriver().MoveRowland(spectrometer, rowland);
        RealTimeTrace("Moving Rowland " + Str(spectrometer) + " from " + Str(Instrument.RowlandCircles[spectrometer]) +
                      " to " + Str(rowland));
        Instrument.RowlandDoneFlags[spectrometer] = false;
        Instrument.RowlandTargets[spectrometer] = rowland;
    });
}

void RealTimeGetRowlandStatus(std::int16_t spectrometer, bool& done) {
    constexpr std::string_view title = "RealTimeGetRowlandStatus";
    RealTimeGuard(title, [&] {
        RealTimePace();
        RealtimeMotorsCheckMotorNumber(title, spectrometer);
        done = true;
        Instrument.RowlandDoneFlags[spectrometer] = done;
        Instrument.RowlandCircles[spectrometer] = Instrument.RowlandTargets[spectrometer];
    });
}

void RealTimeGetRowlandPosition(std::int16_t spectrometer) {
    constexpr std::string_view title = "RealTimeGetRowlandPosition";
    RealTimeGuard(title, [&] {
        RealTimePace();
        // Narrower than the usual motor check: stage motors are refused too, since they have no
        // entry among the scaler Rowland circles.
        if (spectrometer < 1 || spectrometer > TunableSpecs()) RealTimeFail(title, "Bad motor number");
        // Zero means that no circle has been set yet, and the table then supplies it; a value
        // already present is kept. The table counts the fixed spectrometers first, so with 2 fixed
        // ones tunable spectrometer 3 takes entry 5.
        if (Instrument.RowlandCircles[spectrometer] == 0)
            Instrument.RowlandCircles[spectrometer] = Tables.ScalerRowlandCircles[FixedSpecs() + spectrometer];
    });
}

// Refreshes everything in one pass, motors first and then counts. The local done values are thrown
// away; the motor results are left in Instrument.
void RealTimeGetAllStatusCounts() {
    RealTimeGuard("RealTimeGetAllStatusCounts", [&] {
        RealTimePace();
        for (std::int16_t m = 1; m <= TunableSpecs() + StageMotors(); ++m) {
            // Must be false on each round: a motor without a driver would otherwise inherit
            // whatever value was there.
            bool done = false;
            RealTimeGetMotorStatus(m, done);
        }
        // This loop runs over fixed and tunable spectrometers together, a different numbering from
        // the motors above, where 1 is the first tunable one.
        for (std::int16_t s = 1; s <= FixedSpecs() + TunableSpecs(); ++s) {
            bool done = false;
            RealTimeGetCounts(s, s, done);
        }
    });
}

}  // namespace tarvelin
