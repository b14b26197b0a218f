/*
 * Moves spectrometers and stage, flips crystals, runs counts and reads beam current by sending
 * text commands to the instrument and checking its replies. Most operations go through
 * JeolRloginExchange, which waits for the reply; counts and peak searches outlast a wait, so a
 * start call sends the command and a status call is polled until it returns true. Start calls
 * leave targets, deadlines and start times in the shared JeolRlogin state, indexed by motor or
 * spectrometer, and polls compare against them. JeolRloginInitInterface must come first, as it
 * opens the connections and checks the crystals. Unit 0 carries stage and beam commands, units
 * from 1 the tunable spectrometers.
 */
#include "drivers/jeol_rlogin/jeol_rlogin.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "drivers/jeol_rlogin/jeol_column.h"
#include "drivers/jeol_rlogin/rlogin_channel.h"
#include "drivers/jeol_rlogin/rlogin_link.h"
#include "drivers/vendor_driver.h"

namespace tarvelin {

namespace {

// The clock counts in days, so seconds are divided by this before they are added to a time, and
// differences are multiplied by it.
constexpr double kDay = 86400.0;

double Now() { return Clock().Now(); }
// A deadline as a clock time: After(43200) is Now() + 0.5, half a day ahead.
double After(double seconds) { return Now() + seconds / kDay; }

[[noreturn]] void DriverFail(std::string_view title, std::string_view text) { RloginFail(title, text); }

int JeolRloginFixed() { return Settings.NumberOfFixedSpecs; }
int JeolRloginTunable() { return Settings.NumberOfTunableSpecs; }
// Crystal tables number the fixed spectrometers first, while the instrument knows just the tunable
// ones. With two fixed spectrometers, unit 1 is entry 3 in the tables. Use this for table lookups
// and the plain number for commands.
std::int16_t Scaler(std::int16_t spectrometer) { return static_cast<std::int16_t>(JeolRloginFixed() + spectrometer); }

// A reply code one operation can explain, with the text to fail with when it comes back.
struct Code {
    std::int16_t code;
    std::string message;
};

// Sends one command and waits for its reply; then the codes the operation
// knows, any other negative code, and for reads the number of values.
JeolRloginCommand JeolRloginExchange(std::string_view title, const char* name, std::int16_t option, std::int16_t unit,
                                     std::vector<std::string> data, std::initializer_list<Code> codes,
                                     int values = -1) {
    JeolRloginCommand command;
    // Name, option and unit together identify the reply to wait for, so they must be set before
    // the command is sent.
    command.CommandName = name;
    command.SetReadOption = option;
    command.UnitNumber = unit;
    command.Data = std::move(data);
    JeolRloginSendCommand(command);
    JeolRloginWaitResponse(command);
    // Each refusal names the reply as the peer sent it and where it came from.
    const std::string where = RloginReplyWhere(command, unit);
    // These come before the general negative test, since the listed codes are negative too and
    // would otherwise end in the unknown-code message.
    for (const Code& c : codes)
        if (command.ErrorCode == c.code) DriverFail(title, c.message + where);
    if (command.ErrorCode < 0)
        DriverFail(title, "Unknown error code returned from Jeol Rlogin interface " + Str(command.ErrorCode) + where);
    // The default of -1 skips this test, which suits commands that only set something. Reads pass
    // the count they expect, so that ReplyValue can index the data afterwards.
    if (values >= 0 && command.NumberOfData != values)
        DriverFail(title, "Wrong number of data values returned: " + Str(command.NumberOfData) + where);
    return command;
}

// Value i (from 1) of a reply as a number; a value that is not one leaves
// everything as it was.
double ReplyValue(std::string_view title, const JeolRloginCommand& reply, int i, bool single = true) {
    // There is no bounds test here: the caller must already have checked that the reply holds at
    // least i values.
    const std::string& text = reply.Data[static_cast<std::size_t>(i - 1)];
    // Text that parses to an infinity or a NaN is refused along with text that does not parse, so
    // callers can calculate with the result.
    const auto v = ParseNumber(text);
    if (!v || !std::isfinite(*v))
        DriverFail(title, "Value" + Str(i) + " (" + text + ") of the " + reply.CommandName +
                              " reply on Jeol Rlogin interface [" + std::to_string(reply.UnitNumber) +
                              "] is not a number" + RloginWhere());
    // A value kept as a single: one beyond it would reach the program as an
    // infinity, the reply that held it lost.
    if (single && !std::isfinite(static_cast<float>(*v)))
        DriverFail(title, "Value" + Str(i) + " of the " + reply.CommandName + " reply is beyond the range of a number" +
                              RloginReplyWhere(reply, reply.UnitNumber));
    return *v;
}

std::string NotExist(std::int16_t s) { return "Spectrometer " + Str(s) + " does not exist"; }

// The stage value (1 X, 2 Y, 3 Z) of a motor.
int StageAxis(std::string_view title, std::int16_t motor) {
    // The axis number is the place of the value in a stg_posit reply and in the data of a
    // stg_displ command, counted from 1.
    if (motor == Settings.XMotor) return 1;
    if (motor == Settings.YMotor) return 2;
    if (motor == Settings.ZMotor) return 3;
    DriverFail(title, "Motor" + Str(motor) + " is not a stage axis of the Jeol Rlogin interface");
}

// Motor numbers up to the tunable count are spectrometers, and the number is also the unit asked.
// Higher ones must be a stage axis, and those are read together on unit 0, with the wanted one
// picked from the three values. A spectrometer reply has two values, of which the second is the
// position.
float ReadPosition(std::string_view title, std::int16_t motor) {
    if (motor <= JeolRloginTunable()) {
        const JeolRloginCommand r = JeolRloginExchange(title, "spc_posit", 2, motor, {}, {{-6, NotExist(motor)}}, 2);
        return static_cast<float>(ReplyValue(title, r, 2));
    }
    const int axis = StageAxis(title, motor);
    const JeolRloginCommand r = JeolRloginExchange(title, "stg_posit", 2, 0, {}, {}, 3);
    return static_cast<float>(ReplyValue(title, r, axis));
}

// Records what the status poll will wait for. Call it only once the instrument has accepted the
// move: a refused command then leaves the former target and deadline in place.
void Watch(std::int16_t motor, float target, double seconds) {
    JeolRlogin.JeolRloginTargetPositions[motor] = target;
    JeolRlogin.JeolRloginTargetSet[motor] = true;
    JeolRlogin.JeolRloginMoveDeadlines[motor] = After(seconds);
}

std::int16_t ReadCrystalIndex(std::string_view title, std::int16_t s) {
    const JeolRloginCommand r =
        JeolRloginExchange(title, "spc_cryst", 2, s, {}, {{-6, "Spectrometer number is out of range"}}, 2);
    // The reply is read as a number and rounded, so "2" and "2.0" both give 2. The range test
    // follows the rounding and comes before the narrowing to 16 bits.
    const double position = std::nearbyint(ReplyValue(title, r, 2));
    // A crystal position is a small whole number: one beyond a 16-bit
    // integer would wrap onto a crystal that exists.
    if (position < -32768 || position > 32767)
        DriverFail(title, "Returned crystal index is out of range: " + Trim(r.Data[1]) + RloginReplyWhere(r, s));
    return static_cast<std::int16_t>(position);
}

bool Current(std::string_view title, float& current) {
    const JeolRloginCommand r = JeolRloginExchange(title, "stg_bmcur", 2, 0, {}, {}, 2);
    // The instrument answers in amperes and the program works in nanoamperes: a reply of 2E-08
    // becomes 20.
    const double nA = ReplyValue(title, r, 2) * 1e9;
    // ReplyValue has checked the value before scaling, but the factor can still push it past a
    // single: 1E30 passes there and becomes 1E39 here. The caller's variable is written only after
    // this test.
    if (!std::isfinite(static_cast<float>(nA)))
        DriverFail(title, "Beam current " + r.Data[1] + " is out of range" + RloginReplyWhere(r, 0));
    current = static_cast<float>(nA);
    return true;
}

// Puts the full path of the running program into the setcap command, so that the operator can use
// the line as it stands.
std::string RefusalText() {
    const std::string program = Files.ProgramPath + Files.ExecutableName;
    return "The Jeol Rlogin interface must connect from a reserved local port (1023 down to 512), and this program "
           "may not bind one: it runs without the CAP_NET_BIND_SERVICE capability while "
           "net.ipv4.ip_unprivileged_port_start is above 512. Either give the program the capability (sudo setcap "
           "cap_net_bind_service=+ep " +
           program +
           ") or lower that limit (sudo sysctl -w net.ipv4.ip_unprivileged_port_start=512), then start the "
           "program again. The program goes on without the instrument.";
}

}  // namespace

// Gives the shortest text that reads back as the same float, whatever the locale: 0.1f becomes
// "0.1" and not a long tail of digits, and the decimal sign stays a point.
std::string JeolRloginNumber(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the end of the text has to come from result.ptr.
    return std::string(text, result.ptr);
}

void JeolRloginInitInterface(const std::string& lineEnd, const std::string& prompt) {
    constexpr std::string_view title = "JeolRloginInitInterface";
    RloginNoBlank beamAlone;
    VendorGuard(nullptr, title, [&] {
        VendorStart(title, {.prefix = "JeolRlogin"}, [&] {
            switch (RloginProbeLocalPort()) {
                case RloginBindRefusal::None: break;
                case RloginBindRefusal::NotPrivileged: VendorReport(title, RefusalText());
                case RloginBindRefusal::AllInUse:
                    VendorReport(title,
                                 "Every reserved local port from 1023 down to 512 is in use, so the Jeol "
                                 "Rlogin interface cannot connect");
            }
            // A final count kept from an earlier session would otherwise be handed out by the
            // first JeolRloginGetCounts of this one.
            for (int s = 1; s <= MAXSPEC; ++s) JeolRlogin.JeolRloginCountFinalFound[s] = false;
            try {
                JeolRloginOpenConnection("", Settings.RloginIPAddress, Settings.RloginLogin, lineEnd, prompt);
                // The crystal check is passed in as a callback, so a mismatch between instrument
                // and configuration fails the start like a failed login does.
                JeolRloginAwaitLogins(JeolRloginInitSpectrometer);
            } catch (...) {
                // Connections opened before the failure are closed here, then the error goes on to
                // the enclosing guards, which still have to see it.
                JeolRloginCloseConnection();
                throw;
            }
            // Reached only when the connections are open and the crystals have been checked.
            JeolRloginBuildKilovoltTable();
        });
    });
}

// The log line is written only when both closing steps have returned without an error.
void JeolRloginCloseInterface() {
    constexpr std::string_view title = "JeolRloginCloseInterface";
    RloginNoBlank beamAlone;
    VendorGuard(nullptr, title, [&] {
        VendorCloseBoards();
        JeolRloginCloseConnection();
        if (Flags.DebugMode) IOWriteLog("Jeol Rlogin interface closed");
    });
}

// Checks that program and instrument agree on the crystal now in place. The reported position is
// turned into a configured name through the program's table, and the instrument is then asked for
// its own name at that position. Differing names stop the start, since positions would otherwise
// be worked out for the wrong crystal.
void JeolRloginInitSpectrometer(std::int16_t c) {
    constexpr std::string_view title = "JeolRloginInitSpectrometer";
    // Connection 0 serves the stage and column and has no crystal to check.
    if (c < 1) return;
    std::string configured;
    JeolRloginGetCrystalPosition(c, configured);
    const std::int16_t position = MiscGetCrystalIndex(Scaler(c), configured);
    std::string jeol;
    JeolRloginGetCrystalName(c, position, jeol);
    if (!MiscStringsAreSame(jeol, configured))
        DriverFail(title, "Jeol crystal name " + jeol + ", and KRX crystal name " + configured + ", do not match" +
                              RloginWhere());
}

// A spectrometer is sent its target as an absolute position. A single stage axis is moved by a
// displacement instead, because the absolute stage command takes all three axes at once. The call
// returns when the command is accepted, not when the motor arrives: poll JeolRloginGetMotorStatus
// for that.
void JeolRloginMoveMotor(std::int16_t motor, float position) {
    constexpr std::string_view title = "JeolRloginMoveMotor";
    VendorGuard(JeolRloginBlank, title, [&] {
        // The command line would carry "nan" or "inf" to the instrument.
        if (!std::isfinite(position)) DriverFail(title, NonFiniteTargetText(motor, position, "to move to"));
        if (motor <= JeolRloginTunable()) {
            JeolRloginExchange(title, "spc_posit", 1, motor, {JeolRloginNumber(position)},
                               {{-2, "Position " + Str(position) + " is out of range for spectrometer " + Str(motor)},
                                {-6, NotExist(motor)}});
            Watch(motor, position, kJeolRloginMoveSeconds);
            return;
        }
        const int axis = StageAxis(title, motor);
        const JeolRloginCommand r = JeolRloginExchange(title, "stg_posit", 2, 0, {}, {}, 3);
        const float reading = static_cast<float>(ReplyValue(title, r, axis));
        // Taken from a fresh reading, not from the last target, so an axis that stopped elsewhere
        // still ends at the requested position.
        const float displacement = position - reading;
        // An axis already there is not moved; the status poll still watches
        // this target, not an older one.
        if (std::fabs(displacement) >= kJeolRloginSkipDistance) {
            // Zeros hold the other two axes still. For Y with a target of 12.5 and a reading of
            // 10, the data sent are 0, 2.5, 0.
            std::vector<std::string> data{"0", "0", "0"};
            data[static_cast<std::size_t>(axis - 1)] = JeolRloginNumber(displacement);
            JeolRloginExchange(title, "stg_displ", 1, 0, std::move(data),
                               {{-1, "One or more stage positions is out of range"}});
        }
        Watch(motor, position, kJeolRloginMoveSeconds);
    });
}

// Sends the three axes as one absolute command, so they start together. The fourth argument is
// ignored, as the interface has no such axis.
void JeolRloginMoveStageMotors(float x, float y, float z, float) {
    constexpr std::string_view title = "JeolRloginMoveStageMotors";
    VendorGuard(JeolRloginBlank, title, [&] {
        const std::pair<std::int16_t, float> axes[] = {{Settings.XMotor, x}, {Settings.YMotor, y}, {Settings.ZMotor, z}};
        // All three targets are tested before anything is sent, so one bad value moves no axis.
        for (const auto& [motor, target] : axes)
            if (!std::isfinite(target)) DriverFail(title, NonFiniteTargetText(motor, target, "to move to"));
        JeolRloginExchange(title, "stg_posit", 1, 0, {JeolRloginNumber(x), JeolRloginNumber(y), JeolRloginNumber(z)},
                           {{-1, "One or more stage positions is out of range"}});
        // Each axis gets its own target and deadline, as the status is polled motor by motor.
        Watch(Settings.XMotor, x, kJeolRloginMoveSeconds);
        Watch(Settings.YMotor, y, kJeolRloginMoveSeconds);
        Watch(Settings.ZMotor, z, kJeolRloginMoveSeconds);
    });
}

float JeolRloginGetMotorPosition(std::int16_t motor) {
    constexpr std::string_view title = "JeolRloginGetMotorPosition";
    return VendorGuard(JeolRloginBlank, title, [&] { return ReadPosition(title, motor); });
}

void JeolRloginGetStageMotorPositions(float& x, float& y, float& z, float&) {
    constexpr std::string_view title = "JeolRloginGetStageMotorPositions";
    VendorGuard(JeolRloginBlank, title, [&] {
        const JeolRloginCommand r = JeolRloginExchange(title, "stg_posit", 2, 0, {}, {}, 3);
        // The values are parsed into locals first: if the third is not a number, the caller's x
        // and y are still unchanged.
        const float vx = static_cast<float>(ReplyValue(title, r, 1));
        const float vy = static_cast<float>(ReplyValue(title, r, 2));
        const float vz = static_cast<float>(ReplyValue(title, r, 3));
        x = vx;
        y = vy;
        z = vz;
    });
}

// Returns true when the motor is at its target and false while it is on the way, and fails once
// the deadline has passed. Each call costs one exchange with the instrument.
bool JeolRloginGetMotorStatus(std::int16_t motor) {
    constexpr std::string_view title = "JeolRloginGetMotorStatus";
    return VendorGuard(JeolRloginBlank, title, [&] {
        const float reading = ReadPosition(title, motor);
        // With no move ordered yet there is nothing to compare with, so the present reading
        // becomes the target and the motor counts as arrived.
        if (!JeolRlogin.JeolRloginTargetSet[motor]) {
            JeolRlogin.JeolRloginTargetPositions[motor] = reading;
            JeolRlogin.JeolRloginTargetSet[motor] = true;
        }
        const float target = JeolRlogin.JeolRloginTargetPositions[motor];
        // The second test matches the skip in JeolRloginMoveMotor: an axis left alone for being
        // this close must count as arrived, or its poll would run to the deadline.
        const bool done =
            MiscDifferenceIsSmall(reading, target, 0.00005f) || std::fabs(reading - target) <= kJeolRloginSkipDistance;
        double& deadline = JeolRlogin.JeolRloginMoveDeadlines[motor];
        if (done) {
            // Zero means that no time limit is running.
            deadline = 0;
            return true;
        }
        if (deadline != 0 && Now() > deadline) DriverFail(title, "Motor move on motor " + Str(motor) + " timed out");
        return false;
    });
}

void JeolRloginStopAllMotors() {
    // The command program has no stop: say so rather than seem to stop.
    IOWriteLog(
        "JeolRloginStopAllMotors: the Jeol Rlogin interface has no stop command; the motors run on to their "
        "targets");
}

void JeolRloginChangeCrystal(std::int16_t s, const std::string& crystal) {
    constexpr std::string_view title = "JeolRloginChangeCrystal";
    VendorGuard(JeolRloginBlank, title, [&] {
        // Turns the crystal name into its position on this spectrometer; 0 means the name is not
        // in the table.
        const std::int16_t position = MiscGetCrystalIndex(Scaler(s), crystal);
        if (position == 0) DriverFail(title, "Crystal " + crystal + " is not valid for spectrometer " + Str(s));
        JeolRloginExchange(title, "spc_cryst", 1, s, {std::to_string(position)},
                           {{-1, "Crystal number is out of range for spectrometer " + Str(s)},
                            {-6, "Spectrometer number is out of range"}});
        // Recorded only after the instrument accepted the command, so a refused flip does not
        // leave the poll waiting for a crystal that was never ordered.
        JeolRlogin.JeolRloginCrystalIndexes[s] = position;
        // Moves and flips of a spectrometer share this one deadline, so the later order sets the
        // limit.
        JeolRlogin.JeolRloginMoveDeadlines[s] = After(kJeolRloginCrystalSeconds);
    });
}

// Works like JeolRloginGetMotorStatus, but compares whole positions, so no tolerance is needed.
bool JeolRloginGetCrystalStatus(std::int16_t s) {
    constexpr std::string_view title = "JeolRloginGetCrystalStatus";
    return VendorGuard(JeolRloginBlank, title, [&] {
        const std::int16_t reported = ReadCrystalIndex(title, s);
        std::int16_t& asked = JeolRlogin.JeolRloginCrystalIndexes[s];
        // Positions start at 1, so 0 stands for no flip ordered yet; the reported crystal is then
        // taken as the wanted one.
        if (asked == 0) asked = reported;
        double& deadline = JeolRlogin.JeolRloginMoveDeadlines[s];
        if (reported == asked) {
            deadline = 0;
            return true;
        }
        if (deadline != 0 && Now() > deadline)
            DriverFail(title, "Crystal flip on spectrometer " + Str(s) + " timed out");
        return false;
    });
}

// Despite its name this gives the crystal's name, taken from the program's table and not from the
// instrument.
void JeolRloginGetCrystalPosition(std::int16_t s, std::string& crystal) {
    constexpr std::string_view title = "JeolRloginGetCrystalPosition";
    VendorGuard(JeolRloginBlank, title, [&] {
        const std::int16_t position = ReadCrystalIndex(title, s);
        // The reported position indexes the table below, so it must lie between 1 and the number
        // of crystals configured for this spectrometer.
        if (position < 1 || position > Tables.NumberOfCrystals[Scaler(s)])
            DriverFail(title, "Returned crystal index is out of range: " + Str(position) + RloginWhere());
        crystal = Tables.CrystalNames[Scaler(s)][position];
    });
}

void JeolRloginGetCrystalName(std::int16_t s, std::int16_t position, std::string& name) {
    constexpr std::string_view title = "JeolRloginGetCrystalName";
    VendorGuard(JeolRloginBlank, title, [&] {
        const JeolRloginCommand r =
            JeolRloginExchange(title, "spc_cryname", 2, s, {std::to_string(position)},
                               {{-1, "Crystal number is out of range for spectrometer " + Str(s)},
                                {-6, "Spectrometer number is out of range"}},
                               3);
        // The name is the third value of the reply; it is trimmed so that padding does not spoil a
        // comparison.
        name = Trim(r.Data[2]);
    });
}

namespace {

// Takes the final count reply when it is there; false when not yet.
bool FinalCount(std::string_view title, std::int16_t s, const JeolRloginCommand& r, double& time, double& counts) {
    const std::string where = RloginReplyWhere(r, s);
    if (r.ErrorCode == -6) DriverFail(title, NotExist(r.UnitNumber) + where);
    if (r.ErrorCode < 0)
        DriverFail(title, "Unknown error code returned from Jeol Rlogin interface " + Str(r.ErrorCode) + where);
    if (r.NumberOfData != 3) DriverFail(title, "Wrong number of data values returned: " + Str(r.NumberOfData) + where);
    // Counts and times are doubles; the dispatcher checks their range.
    time = ReplyValue(title, r, 2, false);
    counts = ReplyValue(title, r, 3, false);
    return true;
}

// Asks for the reply of a running count. Callers tell from an empty SetOrReadString that none has
// arrived yet.
JeolRloginCommand CountPoll(std::int16_t s) {
    JeolRloginCommand r;
    r.CommandName = "spc_xrcnt";
    r.SetReadOption = 2;
    r.UnitNumber = s;
    JeolRloginGetResponse(2, s, r);
    return r;
}

}  // namespace

// Starts a count without JeolRloginExchange, because the spc_xrcnt reply with the totals comes
// only when the count has ended. JeolRloginGetCounts collects it later.
void JeolRloginStartCounts(std::int16_t s, float countTime) {
    constexpr std::string_view title = "JeolRloginStartCounts";
    VendorGuard(JeolRloginBlank, title, [&] {
        // A late reply of an earlier count must not end this one.
        JeolRloginMailboxes().Empty({"spc_xrcnt", 2, s});
        JeolRlogin.JeolRloginCountFinalFound[s] = false;
        JeolRloginCommand command;
        command.CommandName = "spc_xrcnt";
        command.SetReadOption = 2;
        command.UnitNumber = s;
        command.Data = {JeolRloginNumber(countTime)};
        JeolRloginSendCommand(command);
        // Gives a refusal, or the result of a very short count, time to arrive before the first
        // look.
        MiscDelay(0.2, Now());
        const JeolRloginCommand r = CountPoll(s);
        // A short count may have ended already: its final reply is kept for
        // the next poll rather than dropped.
        if (!r.SetOrReadString.empty()) {
            if (r.ErrorCode == -6) DriverFail(title, NotExist(s) + RloginReplyWhere(r, s));
            if (r.ErrorCode == 0 && r.NumberOfData == 3) {
                double time = 0, counts = 0;
                FinalCount(title, s, r, time, counts);
                JeolRlogin.JeolRloginFinalCountTimes[s] = time;
                JeolRlogin.JeolRloginFinalCounts[s] = counts;
                JeolRlogin.JeolRloginCountFinalFound[s] = true;
            }
        }
        JeolRlogin.JeolRloginCountStartTimes[s] = Now();
        // A count of 10 s may take 10 s plus the grace period before JeolRloginGetCounts gives it
        // up.
        JeolRlogin.JeolRloginCountDeadlines[s] = After(static_cast<double>(countTime) + kJeolRloginCountGraceSeconds);
    });
}

// Returns true once, with the final counts and the time the instrument reported. While the count
// runs it returns false, leaves counts alone and sets elapsed to an estimate from the clock.
bool JeolRloginGetCounts(std::int16_t s, double& counts, float& elapsed) {
    constexpr std::string_view title = "JeolRloginGetCounts";
    return VendorGuard(JeolRloginBlank, title, [&] {
        double time = 0, total = 0;
        bool found = false;
        if (JeolRlogin.JeolRloginCountFinalFound[s]) {
            // Cleared on use, so the same result cannot be taken for that of the next count.
            JeolRlogin.JeolRloginCountFinalFound[s] = false;
            time = JeolRlogin.JeolRloginFinalCountTimes[s];
            total = JeolRlogin.JeolRloginFinalCounts[s];
            found = true;
        } else {
            const JeolRloginCommand r = CountPoll(s);
            if (!r.SetOrReadString.empty()) found = FinalCount(title, s, r, time, total);
        }
        if (found) {
            counts = total;
            elapsed = static_cast<float>(time);
            return true;
        }
        // A connection that closed brings no final reply: the count fails now,
        // once what arrived before is read, not at its deadline.
        const RloginState state = RloginLink.States[s];
        // A full line still in the buffer may be the final reply, so a closed connection fails the
        // count only when no line end is left there.
        if ((state == RloginState::Closed || state == RloginState::Failed) &&
            RloginLink.RloginBuffers[s].find(RloginLink.RloginLineEnd) == std::string::npos)
            DriverFail(title, "The connection of Jeol Rlogin interface [" + std::to_string(s) +
                                  "] closed before the count on spectrometer " + Str(s) + " ended" + RloginWhere());
        const double deadline = JeolRlogin.JeolRloginCountDeadlines[s];
        if (deadline != 0 && Now() > deadline)
            DriverFail(title, "Count on spectrometer " + Str(s) + " timed out: no final spc_xrcnt reply arrived" +
                                  RloginWhere());
        const double seconds = (Now() - JeolRlogin.JeolRloginCountStartTimes[s]) * kDay;
        // Keeps elapsed above zero even when the clock has not advanced since the start, so a
        // caller may divide by it.
        elapsed = seconds <= 0 ? 0.0001f : static_cast<float>(seconds);
        return false;
    });
}

void JeolRloginSetPHAParameters(std::int16_t s, const PHASettings& pha) {
    constexpr std::string_view title = "JeolRloginSetPHAParameters";
    VendorGuard(JeolRloginBlank, title, [&] {
        JeolRloginExchange(title, "spc_pha", 1, s,
                           {JeolRloginNumber(pha.baseline * 10), JeolRloginNumber(pha.window * 10),
                            std::to_string(std::abs(pha.mode)), JeolRloginNumber(pha.gain), JeolRloginNumber(pha.bias)},
                           {{-6, NotExist(s)}});
    });
}

void JeolRloginGetPHAParameters(std::int16_t s, PHASettings& pha) {
    constexpr std::string_view title = "JeolRloginGetPHAParameters";
    VendorGuard(JeolRloginBlank, title, [&] {
        const JeolRloginCommand r = JeolRloginExchange(title, "spc_pha", 2, s, {}, {{-6, NotExist(s)}}, 6);
        // Works on a copy, so a bad value halfway leaves the caller's settings whole, and fields
        // that the reply does not carry keep their contents.
        PHASettings read = pha;
        // Undoes the scaling of JeolRloginSetPHAParameters: 5 comes back as 0.5. Change the two
        // together.
        read.baseline = static_cast<float>(ReplyValue(title, r, 2) / 10);
        read.window = static_cast<float>(ReplyValue(title, r, 3) / 10);
        read.mode = ReplyValue(title, r, 4) != 0 ? -1 : 0;
        read.gain = static_cast<float>(ReplyValue(title, r, 5));
        read.bias = static_cast<float>(ReplyValue(title, r, 6));
        pha = read;
    });
}

void JeolRloginFaraday(std::int16_t mode) {
    constexpr std::string_view title = "JeolRloginFaraday";
    RloginNoBlank own;
    // Mode 1 sends 1 and any other mode sends 0.
    VendorGuard(nullptr, title, [&] { JeolRloginExchange(title, "eos_pcd", 1, 0, {mode == 1 ? "1" : "0"}, {}); });
}

bool JeolRloginGetFaraday(float& current) {
    constexpr std::string_view title = "JeolRloginGetFaraday";
    return VendorGuard(JeolRloginBlank, title, [&] { return Current(title, current); });
}

// Reads the same stg_bmcur value as JeolRloginGetFaraday; only the title in error messages
// differs.
bool JeolRloginGetAbsorbed(float& current) {
    constexpr std::string_view title = "JeolRloginGetAbsorbed";
    return VendorGuard(JeolRloginBlank, title, [&] { return Current(title, current); });
}

// Starts a peak search by sending a pksk command line as plain text, with the spectrometer, its
// crystal position and the last known motor position. The answer is program output and not a coded
// reply, so JeolRloginROMWaitPeak has to look for it in the lines that come back.
void JeolRloginROMStartPeak(std::int16_t s) {
    constexpr std::string_view title = "JeolRloginROMStartPeak";
    VendorGuard(JeolRloginBlank, title, [&] {
        const std::string& crystal = Spectrometers.CurrentCrystals[s];
        const std::int16_t position = MiscGetCrystalIndex(Scaler(s), crystal);
        if (position == 0)
            DriverFail(title, "Crystal " + crystal + " is not a valid crystal for spectrometer " + Str(s));
        JeolRloginStringOutput(s, "pksk -c " + std::to_string(s) + " -x " + std::to_string(position) + " -n 2 -p " +
                                      JeolRloginNumber(Instrument.MotorPositions[s]) + " -l");
        JeolRlogin.JeolRloginPeakDeadlines[s] = After(kRloginPromptSeconds);
    });
}

bool JeolRloginROMWaitPeak(std::int16_t s) {
    constexpr std::string_view title = "JeolRloginROMWaitPeak";
    return VendorGuard(JeolRloginBlank, title, [&] {
        std::string line;
        JeolRloginStringInput(s, line);
        // Tested before the connection state and the deadline, so a finishing line that arrived
        // just before a close or timeout still counts as success. The match ignores case.
        if (UCase(line).find("PKSK XMGET") != std::string::npos) {
            RloginLink.Unsettled[s] = false;
            return true;
        }
        const RloginState state = RloginLink.States[s];
        if (state == RloginState::Closed || state == RloginState::Failed)
            DriverFail(title, "The connection of Jeol Rlogin interface [" + std::to_string(s) + "] is closed" +
                                  RloginWhere());
        if (Now() > JeolRlogin.JeolRloginPeakDeadlines[s])
            DriverFail(title, "Peak search on spectrometer " + Str(s) + " timed out" + RloginWhere());
        return false;
    });
}

}  // namespace tarvelin
