#include "drivers/tracor/tracor.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "drivers/serial/serial_link.h"
#include "instrument/realtime_beam.h"
#include "instrument/realtime_contract.h"
#include "instrument/serial_port.h"

namespace tarvelin {

namespace {

int TracorTunable() { return Settings.NumberOfTunableSpecs; }
int TracorFixed() { return Settings.NumberOfFixedSpecs; }

void TracorBlank() { TRACORFaraday(1); }

// An operation's failure: the beam blanked first, then the box.
[[noreturn]] void TracorFail(std::string_view title, std::string_view text) { VendorFail(TracorBlank, title, text); }

// A failure of the line or of a frame: the box without a blank over the line
// that just failed, then the port and the mailboxes are emptied.
[[noreturn]] void TracorLineFail(std::string_view title, std::string_view text) {
    try {
        VendorReport(title, text);
    } catch (const Abort&) {
        TRACORStringClear();
        throw;
    }
}

template <class F>
decltype(auto) TracorGuard(std::string_view title, F&& body) {
    return VendorGuard(TracorBlank, title, std::forward<F>(body));
}

template <class F>
decltype(auto) TracorLineGuard(std::string_view title, F&& body) {
    try {
        return VendorGuard(nullptr, title, std::forward<F>(body));
    } catch (const Abort&) {
        TRACORStringClear();
        throw;
    }
}

std::string Dump(const std::string& bytes) { return TRACORConvertASCII(bytes); }

int Byte(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The device of a motor: the spectrometer's, or the stage axis.
int DeviceOf(std::int16_t motor) { return motor <= TracorTunable() ? 15 + motor : motor - TracorTunable(); }

struct ReadFlag {
    ReadFlag() { Tracor.TracorReadInProgress = true; }
    ~ReadFlag() { Tracor.TracorReadInProgress = false; }
};

SerialReplyLedger& Replies() { return Tracor.TracorMailboxes; }

// A reply of `command` came but cannot be used: it is owed no more.
void ArrivedBroken(int command) {
    if (command >= 1 && command <= kTracorCommands) Replies().Broken(command);
}

// Reads one byte of a frame within the reply time.
unsigned char FrameByte(std::int64_t deadline) {
    unsigned char b = 0;
    if (!SerialLinkReadByte(b, deadline)) {
        // A frame whose bytes stopped for the reply time is over: its rest is
        // not coming, and what comes next begins a frame. The reply it began
        // came, broken, and is owed no more.
        std::string& got = Tracor.TracorPartialFrame;
        if (got.size() >= 3) ArrivedBroken(Byte(got, 2));
        got.clear();
        TracorLineFail("TRACORStringInput", SerialNoReplyText("TRACOR", {}, false, " while a frame was being read"));
    }
    return b;
}

// Waits, within the deadline the ledger holds for `command`, for the reply
// to the command just sent; its data out. Only a reply known to be its own
// is taken.
std::string Await(std::string_view title, int command, const std::string& what) {
    struct GiveUpUnlessTaken {
        int command;
        bool taken = false;
        ~GiveUpUnlessTaken() {
            if (!taken) Replies().GiveUp(command);
        }
    } wait{command};
    for (;;) {
        std::string reply = TRACORCheckPACResponse(command);
        wait.taken = !reply.empty();
        if (wait.taken) return reply;
        SerialLinkAwaitBytes(kSerialLookMilliseconds);
        if (Clock().Milliseconds() >= Replies().Deadline(command)) {
            reply = TRACORCheckPACResponse(command);
            wait.taken = !reply.empty();
            if (wait.taken) return reply;
            const bool untold = Replies().HoldsUntold(command);
            // Its reply may have been lost and another may come in its place:
            // the next command of the number settles the line first.
            Replies().TimedOut(command);
            TracorLineFail(title, SerialNoReplyText("TRACOR", what, untold));
        }
    }
}

void TracorSend(const std::string& body) { TRACORStringOutput(TRACORFrame(body)); }

// The spectrometer whose motor command `command` is (or whose search's
// centroid it answers), 0 for any other command.
int SpectrometerOf(int command) {
    const int s = command >= 32 ? command - 31 : command - 23;
    return command >= 24 && s >= 1 && s <= TracorTunable() ? s : 0;
}

// The command awaiting `command` is given up; a peak search under way still
// sends the points after the one it awaited, each at the pace its await
// carries (its dwell and the reply time).
void GiveUpCommand(int command) {
    const int s = command < 32 ? SpectrometerOf(command) : 0;
    // The command awaiting is the one sent last under its number.
    if (s > 0 && Replies().Awaiting(command) &&
        Tracor.TracorLastSubcommands[static_cast<std::size_t>(command)] == 3) {
        const int index = Tracor.TracorROMPointIndex[s];
        if (index >= 1 && index < Tracor.TracorROMPointCount[s])
            Replies().Owe(command, Tracor.TracorROMPointCount[s] - index, Replies().Pace(command));
    }
    Replies().GiveUp(command);
}

// The pace of a peak search's replies: each point a dwell after the one
// before, then the reply time.
std::int64_t SearchPaceMs(float dwellSeconds) {
    return kSerialReplyMs + static_cast<std::int64_t>(std::ceil(std::max(0.0f, dwellSeconds) * 1000.0f));
}

// Files what waits on the line now: a reply already there is no reply to a
// command not yet sent, so one that nobody awaits goes.
void FileWaiting(std::string_view title, const std::string& what) {
    const std::int64_t deadline = SerialLinkReplyDeadline();
    PumpEvents();
    if (WaitStopped()) throw Abort{};
    while (!Tracor.TracorReadInProgress && SerialLinkAwaitBytes(kSerialLookMilliseconds)) {
        if (Clock().Milliseconds() >= deadline) TracorLineFail(title, SerialKeptSendingText("TRACOR", what));
        TRACORCheckPACResponse(0);
    }
}

// The command that tells the line: remote mode, which the program keeps the
// controller in from its start; its reply names its command, and otherwise
// only the start and a clear of the line send it.
constexpr int kTracorProbeCommand = 2;

// Drains what `commands` owe, each debt at its own pace.
SerialSettleEnd DrainCommands(std::string_view title, const std::string& what, const std::vector<int>& commands) {
    bool owing = false;
    for (int c : commands) owing = owing || Replies().Owing(c);
    if (!owing) return SerialSettleEnd::Paid;
    const SerialSettleEnd end = SerialLinkSettle(Replies(), commands, [] {
        TRACORCheckPACResponse(0);
        SerialLinkAwaitBytes(kSerialLookMilliseconds);
    });
    if (end == SerialSettleEnd::KeptSending)
        TracorLineFail(title, "The TRACOR controller kept sending replies of earlier commands before " + what +
                                  " (serial port " + SerialPortDevice() + ")");
    return end;
}

// Tells the line after a debt was written off: the controller answers in
// order, so every reply that comes ahead of the reply to a command of
// another number sent now is an earlier command's, and none comes after it.
// A line that keeps sending behind the check's reply leaves `commands` in
// doubt.
void ProbeLine(std::string_view title, const std::string& what, const std::vector<int>& commands) {
    const int probe = kTracorProbeCommand;
    DrainCommands(title, what, {probe});
    TracorSend(std::string(1, static_cast<char>(probe)) + TRACOREncodeByte(1));
    Replies().Await(probe, Clock().Milliseconds() + kSerialReplyMs);
    bool answered = false;
    try {
        for (;;) {
            if (!TRACORCheckPACResponse(probe).empty()) {
                answered = true;
                if (!SerialLinkDrainBehindCheck([] { TRACORCheckPACResponse(0); }))
                    TracorLineFail(
                        title, SerialKeptSendingText("TRACOR", what + ", behind its reply to the check of the line,"));
                return;
            }
            if (Clock().Milliseconds() >= Replies().Deadline(probe)) break;
            SerialLinkAwaitBytes(kSerialLookMilliseconds);
        }
    } catch (const Abort&) {
        Replies().GiveUp(probe);
        // A drain behind the check that did not end quiet leaves the
        // commands it was made for in doubt: the next one settles again.
        if (answered)
            for (int c : commands) Replies().Refused(c);
        throw;
    }
    Replies().TimedOut(probe);
    TracorLineFail(title, SerialNoReplyText("TRACOR", "the check of the line before " + what, false));
}

// Settles what `commands` owe or hold in doubt before `what`: the line is
// read until their owed replies came, or stayed quiet for the pace each debt
// carries, and then told by the probe. A reply of the same number as the
// next command's, in the same shape, cannot be told from it once that
// command is out, so nothing goes out while one may still come. A stop or a
// failure of the settle leaves the line as any of its reads does: the
// port's bytes and the mailboxes dropped.
void SettleCommands(std::string_view title, const std::string& what, const std::vector<int>& commands) {
    TracorLineGuard(title, [&] {
        if (DrainCommands(title, what, commands) == SerialSettleEnd::Quiet) ProbeLine(title, what, commands);
    });
}

// Sends a command body whose reply comes under `commands` (a search's points
// and its centroid), awaited within `withinMs` of its sending or, without
// it, only polled for; given up, what is still to come may keep the line
// quiet for `paceMs` between replies before it counts as lost. What awaited
// the same commands is given up first, what waits on the line is filed, and
// what the commands still owe is settled.
void SendCommand(std::string_view title, const std::string& what, const std::vector<int>& commands,
                 const std::string& body, std::optional<std::int64_t> withinMs,
                 std::int64_t paceMs = kSerialReplyMs) {
    for (int c : commands) GiveUpCommand(c);
    FileWaiting(title, what);
    SettleCommands(title, what, commands);
    TracorSend(body);
    const std::int64_t deadline = withinMs ? Clock().Milliseconds() + *withinMs : SerialReplyLedger::kNoDeadline;
    for (int c : commands) Replies().Await(c, deadline, paceMs);
}

// The commands of the devices a stop of `devices` (the numbers written into
// variable 14 of device 255) ends: a spectrometer's motor command and its
// search's centroid, a stage axis's motor command.
std::vector<int> CommandsOfDevices(const std::vector<int>& devices) {
    std::vector<int> commands;
    for (int d : devices) {
        if (d > 15) {
            commands.push_back(23 + (d - 15));
            commands.push_back(31 + (d - 15));
        } else {
            commands.push_back(15 + d);
        }
    }
    return commands;
}

// Stops `devices` and settles what their commands owed: the controller
// answers a stopped activity at once or never, so a count's reply is no
// longer due at the count's end; a search may go on sending its points at
// its own pace. Once the stop is over, the first reply to a command of theirs
// is that command's own.
void StopDevices(std::string_view title, const std::string& what, const std::vector<int>& devices) {
    for (int d : devices) TRACORVariableWrite(255, 14, static_cast<float>(d));
    const std::vector<int> commands = CommandsOfDevices(devices);
    for (int c : commands) {
        GiveUpCommand(c);
        Replies().Stopped(c);
    }
    FileWaiting(title, what);
    SettleCommands(title, what, commands);
}

// A reply that is not what its command asks for may be another's: the
// count of what the command's number owes is in doubt until it is settled.
[[noreturn]] void TracorRefuse(std::string_view title, int command, std::string_view text) {
    Replies().Refused(command);
    TracorFail(title, text);
}

int StatusOf(std::string_view title, int command, const std::string& reply) {
    if (reply.empty()) TracorRefuse(title, command, "Empty reply from the TRACOR controller");
    return Byte(reply, 0);
}

float RealAt(std::string_view title, int command, const std::string& reply, std::size_t at) {
    if (reply.size() < at + 4)
        TracorRefuse(title, command, "Reply from the TRACOR controller is too short for its value: " + Dump(reply));
    const float v = TRACORDecodeReal(reply.substr(at, 4));
    if (!std::isfinite(v))
        TracorRefuse(title, command, "Reply from the TRACOR controller holds no number: " + Dump(reply));
    return v;
}

// The replies among bytes dropped from the line, counted as come so that
// what the controller owed is paid: whole frames, the first of them perhaps
// the rest of a frame cut off. Bytes out of step with the frames end the
// count, and no frame is begun from them.
class DroppedFrames {
public:
    void operator()(std::string_view bytes) {
        std::string& got = Tracor.TracorPartialFrame;
        for (char c : bytes) {
            if (lost_) return;
            got += c;
            if (Byte(got, 0) != kTracorStartByte ||
                (got.size() >= 2 && (Byte(got, 1) < 1 || Byte(got, 1) > kTracorMaxReply))) {
                got.clear();
                lost_ = true;
                return;
            }
            if (got.size() >= 3 && got.size() == static_cast<std::size_t>(Byte(got, 1)) + 2) {
                const int command = Byte(got, 2);
                if (command >= 1 && command <= kTracorCommands) Replies().Arrived(command, std::string());
                got.clear();
            }
        }
        if (!got.empty()) Tracor.TracorPartialAt = Clock().Milliseconds();
    }

private:
    bool lost_ = false;
};

void TracorCheckMotor(std::string_view title, std::int16_t motor) {
    if (motor < 1 || motor > TracorTunable() + Settings.NumberOfStageMotors)
        TracorFail(title, "Motor number " + Str(motor) + " is not valid");
}

void TracorCheckSpectrometer(std::string_view title, std::int16_t s) {
    if (s < 1 || s > TracorTunable()) TracorFail(title, "Spectrometer number " + Str(s) + " is not valid");
}

float TracorFactor(std::string_view title, float factor, const char* name, std::int16_t scaler) {
    if (factor == 0) TracorFail(title, std::string(name) + " of scaler " + Str(scaler) + " is zero");
    return factor;
}

// PHA windows are compared in volts to this tolerance.
constexpr float kTracorVoltTolerance = 0.001f;

}  // namespace

const std::array<std::string, kTracorCrystalCodes + 1>& TracorCrystalCodes() {
    static const std::array<std::string, kTracorCrystalCodes + 1> codes = {
        "",     "PET",  "LIF",  "RAP",  "TAP",  "MYR",  "STE",  "LAU",  "CER",
        "QUR",  "MICA", "LOD",  "ODPB", "AUTO", "LDE1", "LDEC", "LDEB", "SPCL"};
    return codes;
}

std::string TRACOREncodeReal(float value) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    std::uint32_t upper = bits >> 16;
    if (upper != 0) upper += 256;
    if (upper > 0xFFFF) ThrowRunTimeError(kOverflow);
    bits = (upper << 16) | (bits & 0xFFFF);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

float TRACORDecodeReal(const std::string& four) {
    if (four.size() != 4)
        ThrowRunTimeError("String is not the correct length\nTRACOR Integer String: " + TRACORConvertASCII(four));
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(Byte(four, static_cast<std::size_t>(i))) << (8 * i);
    std::uint32_t upper = bits >> 16;
    if (upper != 0) upper = (upper - 256) & 0xFFFF;
    return std::bit_cast<float>((upper << 16) | (bits & 0xFFFF));
}

std::string TRACOREncodeByte(int value) {
    if (value < 0) value += 256;
    if (value < 0 || value > 255) ThrowRunTimeError(kOverflow);
    return std::string(1, static_cast<char>(value));
}

std::string TRACORConvertASCII(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        std::string v = std::to_string(static_cast<int>(c));
        out += std::string(4 - std::min<std::size_t>(4, v.size()), ' ') + v;
    }
    return out;
}

std::int16_t TRACORConvertMotorToCommand(std::int16_t motor) {
    TracorCheckMotor("TRACORConvertMotorToCommand", motor);
    return static_cast<std::int16_t>(motor <= TracorTunable() ? 23 + motor : 15 + (motor - TracorTunable()));
}

std::string TRACORFrame(const std::string& body) {
    if (body.size() > 255) ThrowRunTimeError(kOverflow);
    return std::string(1, static_cast<char>(kTracorStartByte)) + static_cast<char>(body.size()) + body;
}

void TRACORStringCheck(int mode, int count, const std::string& frameOrBody) {
    constexpr std::string_view title = "TRACORStringCheck";
    const bool out = mode == 1;
    std::string body = frameOrBody;
    if (out) {
        if (frameOrBody.empty() || Byte(frameOrBody, 0) != kTracorStartByte)
            TracorLineFail(title, "Output string does not contain character <170> as the first character\nTRACOR String: " +
                                Dump(frameOrBody));
        if (static_cast<std::size_t>(count) + 2 != frameOrBody.size())
            TracorLineFail(title, "Output string is not equal to the byte count plus 2\nTRACOR String: " + Dump(frameOrBody));
        body = frameOrBody.substr(2);
    }
    const int command = body.empty() ? 0 : Byte(body, 0);
    if (command < 1 || command > kTracorCommands)
        TracorLineFail(title, "Command number " + Str(command) + " is invalid\nTRACOR String: " + Dump(frameOrBody));
    if (out && command >= 16 && command <= 31 && body.size() > 1)
        Tracor.TracorLastSubcommands[static_cast<std::size_t>(command)] = Byte(body, 1);
    const int sub = command >= 16 && command <= 31 ? Tracor.TracorLastSubcommands[static_cast<std::size_t>(command)] : 0;
    int needed = -1;
    if (out) {
        switch (command) {
            case 1: case 2: case 4: case 7: needed = 2; break;
            case 3: needed = 10; break;
            case 5: needed = 3; break;
            case 6: needed = 7; break;
            case 9: needed = 1; break;
            default:
                if (command >= 16 && command <= 23 && sub == 1) needed = 8;
                if (command >= 24 && command <= 31) {
                    switch (sub) {
                        case 1: needed = 6; break;
                        case 2: needed = 3; break;
                        case 3: needed = 14; break;
                        case 4: needed = 22; break;
                        case 6: needed = 12; break;
                        case 7: needed = 8; break;
                        default: break;
                    }
                }
        }
    } else {
        switch (command) {
            case 1: needed = 5; break;
            case 2: case 9: needed = 1; break;
            case 5: needed = 6; break;
            case 6: case 7: needed = 2; break;
            default:
                // Every reply the driver awaits has its one shape: a status
                // after a move or a crystal change, a status and a real after
                // a count and each point of a peak search and its centroid.
                if (command >= 16 && command <= 23 && sub == 1) needed = 2;
                if (command >= 24 && command <= 31) {
                    switch (sub) {
                        case 2: case 7: needed = 2; break;
                        case 1: case 3: needed = 6; break;
                        default: break;
                    }
                }
                if (command >= 32 && command <= kTracorCommands) needed = 6;
        }
    }
    if (needed >= 0 && needed != count)
        TracorLineFail(title, std::string(out ? "Output" : "Input") + " string command number " + Str(command) +
                            " does not match byte count of " + Str(count) + "\nTRACOR " + (out ? "Output" : "Input") +
                            " String: " + Dump(frameOrBody));
}

void TRACORStringOutput(const std::string& frame) {
    constexpr std::string_view title = "TRACORStringOutput";
    TracorLineGuard(title, [&] {
        if (Flags.DebugMode) IOWriteLog("TRACOR output string: " + Dump(frame));
        const int count = frame.size() > 1 ? Byte(frame, 1) : 0;
        TRACORStringCheck(1, count, frame);
        std::string error;
        if (!SerialLinkWrite(frame, error)) TracorLineFail(title, error);
    });
}

std::string TRACORStringInput() {
    constexpr std::string_view title = "TRACORStringInput";
    return TracorLineGuard(title, [&] {
        std::string& got = Tracor.TracorPartialFrame;
        // The rest of a frame cut off longer ago than the reply time is not
        // coming: what comes now begins a frame.
        if (!got.empty() && Clock().Milliseconds() - Tracor.TracorPartialAt > kSerialReplyMs) got.clear();
        const std::int64_t deadline = SerialLinkReplyDeadline();
        const auto more = [&] {
            got += static_cast<char>(FrameByte(deadline));
            Tracor.TracorPartialAt = Clock().Milliseconds();
        };
        while (got.size() < 2) more();
        const int b1 = Byte(got, 0);
        const int b2 = Byte(got, 1);
        const std::string bytes = "\nTRACOR Input String: 1st byte = " + Str(b1) + ", 2nd byte = " + Str(b2);
        if (b1 != kTracorStartByte || b2 < 1 || b2 > kTracorMaxReply) {
            got.clear();
            // Out of step with the frames: what waits is dropped without a
            // frame begun from it.
            SerialLinkClear();
            if (b1 != kTracorStartByte) TracorLineFail(title, "Input string does not begin with an ASCII <170>" + bytes);
            TracorLineFail(title, "Bad byte count " + Str(b2) + " in input string" + bytes);
        }
        while (got.size() < static_cast<std::size_t>(b2) + 2) more();
        const std::string body = got.substr(2);
        got.clear();
        try {
            TRACORStringCheck(2, b2, body);
        } catch (const Abort&) {
            // A frame of another shape came in the place of a reply: it is
            // counted, and whose it was is in doubt.
            ArrivedBroken(Byte(body, 0));
            if (const int command = Byte(body, 0); command >= 1 && command <= kTracorCommands)
                Replies().Refused(command);
            throw;
        }
        if (Flags.DebugMode) IOWriteLog("TRACOR input string: " + Dump(body));
        return body;
    });
}

std::string TRACORCheckPACResponse(int command) {
    constexpr std::string_view title = "TRACORCheckPACResponse";
    PumpEvents();
    if (WaitStopped()) throw Abort{};
    if (!Tracor.TracorReadInProgress && SerialLinkWaiting() > 0) {
        std::string body;
        {
            ReadFlag reading;
            body = TRACORStringInput();
        }
        const int n = Byte(body, 0);
        if (n < 1 || n > kTracorCommands)
            TracorLineFail(title, "Returned PAC command number " + Str(n) +
                                " is not a valid PAC command number\nTRACOR String: " + Dump(body));
        std::string data = body.substr(1);
        Replies().Arrived(n, data.empty() ? std::string(1, '\x01') : data);
    }
    return Replies().Take(command).value_or(std::string());
}

void TRACORStringClear() {
    SerialLinkClear(DroppedFrames());
    Tracor.TracorMailboxes.Clear();
}

std::string TRACORStatusText(int status) {
    switch (status) {
        case 255: return " (Generic failure or requested function not implemented)";
        case 254: return " (The axis has hit the lower limit switch (hardware limit))";
        case 252: return " (The axis has hit the upper limit switch (hardware limit))";
        case 248: return " (The axis position is at or below the configured low limit position (software limit))";
        case 240: return " (The axis position is at or above the configured high limit position (software limit))";
        case 246:
            return " (The axis position is at or below the configured low limit position (software limit) and the axis "
                   "has hit the lower limit switch (hardware limit))";
        case 236:
            return " (The axis position is at or above the configured high limit position (software limit) and the "
                   "axis has hit the upper limit switch (hardware limit))";
        case 133: return " (Current command was aborted from the TN-5600 keyboard STOP button)";
        case 132: return " (Crystal change error, for example, illegal crystal code or crystal not found)";
        case 131: return " (Specified position is below software lower limit)";
        case 130: return " (Specified position is above software upper limit)";
        case 129: return " (Busy performing previous command)";
        case 128: return " (Illegal command subtype)";
        default: return " (Unknown error, returned status byte is not equal to one)";
    }
}

float TRACORVariableRead(int device, int variable) {
    constexpr std::string_view title = "TRACORVariableRead";
    return TracorGuard(title, [&] {
        const std::string what =
            "the read of variable " + std::to_string(variable) + " of device " + std::to_string(device);
        SendCommand(title, what, {5}, std::string(1, '\x05') + TRACOREncodeByte(device) + TRACOREncodeByte(variable),
                    kSerialReplyMs);
        const std::string reply = Await(title, 5, what);
        const int status = StatusOf(title, 5, reply);
        if (status != 1) TracorFail(title, "Bad read status returned from PAC" + TRACORStatusText(status));
        return RealAt(title, 5, reply, 1);
    });
}

void TRACORVariableWrite(int device, int variable, float value) {
    constexpr std::string_view title = "TRACORVariableWrite";
    TracorGuard(title, [&] {
        const std::string what =
            "the write of variable " + std::to_string(variable) + " of device " + std::to_string(device);
        SendCommand(title, what, {6},
                    std::string(1, '\x06') + TRACOREncodeByte(device) + TRACOREncodeByte(variable) +
                        TRACOREncodeReal(value),
                    kSerialReplyMs);
        const std::string reply = Await(title, 6, what);
        const int status = StatusOf(title, 6, reply);
        if (status != 1) TracorFail(title, "Bad write status returned from PAC" + TRACORStatusText(status));
    });
}

void TRACORSetRemote(bool remote) {
    constexpr std::string_view title = "TRACORSetRemote";
    VendorGuard(nullptr, title, [&] {
        const float state = TRACORVariableRead(255, 10);
        const bool isRemote = std::trunc(state) == 1;
        if (remote == isRemote) return;
        SendCommand(title, remote ? "the change to remote mode" : "the change to local mode", {2},
                    std::string(1, '\x02') + TRACOREncodeByte(remote ? 1 : 0), 5000);
        const std::int64_t until = Replies().Deadline(2);
        // Other replies may come first: keep filing them through the wait.
        try {
            for (;;) {
                if (!TRACORCheckPACResponse(2).empty()) return;
                if (Clock().Milliseconds() >= until) break;
                SerialLinkAwaitBytes(kSerialLookMilliseconds);
            }
        } catch (const Abort&) {
            Replies().GiveUp(2);
            throw;
        }
        Replies().GiveUp(2);
        VendorReport(title, remote ? "Change to remote mode did not succeed" : "Change to local mode did not succeed");
    });
}

void TRACORStopAll() {
    constexpr std::string_view title = "TRACORStopAll";
    TracorGuard(title, [&] {
        const std::string what = "the stop of all activities";
        SendCommand(title, what, {9}, std::string(1, '\x09'), kSerialReplyMs);
        Await(title, 9, what);
    });
}

void TRACORInitInterface() {
    constexpr std::string_view title = "TRACORInitInterface";
    VendorGuard(nullptr, title, [&] {
        VendorStart(title, {.prefix = "TRACOR"}, [&] {
            // What the controller owed when the port was closed may come
            // after it is opened again, or may have gone with the close: the
            // ledger is kept, and a key that owes settles before its next
            // command.
            // So is the rest of a frame cut off before the close: it comes
            // after the open, and it is read as the rest of that frame.
            for (int c = 24; c < 24 + TracorTunable(); ++c) GiveUpCommand(c);
            SerialReplyLedger replies = std::move(Tracor.TracorMailboxes);
            replies.Reopened();
            std::string partial = std::move(Tracor.TracorPartialFrame);
            const std::int64_t partialAt = Tracor.TracorPartialAt;
            Tracor = {};
            Tracor.TracorMailboxes = std::move(replies);
            Tracor.TracorPartialFrame = std::move(partial);
            Tracor.TracorPartialAt = partialAt;
            IOWriteLog("Opening Serial Port...");
            IOWriteLog("Setting Port COM" + Trim(Str(static_cast<int>(Settings.SerialPort))));
            IOWriteLog("Comm Port Settings: " + SerialSettingsText());
            std::string error;
            if (!SerialLinkOpen(error)) VendorReport(title, error);
            IOWriteLog("Clearing Serial Port...");
            TRACORStringClear();
            IOWriteLog("Enabling TRACOR ROM Remote Control Interface...");
            TRACORSetRemote(true);
            IOWriteLog("Setting PHA Deadtimes to Zero...");
            for (int s = 1; s <= TracorTunable(); ++s) TRACORVariableWrite(15 + s, 10, 0);
            IOWriteLog("Getting Current Crystals From TRACOR");
            for (std::int16_t s = 1; s <= TracorTunable(); ++s) {
                const long code = std::lround(TRACORVariableRead(15 + s, 11));
                const std::string name = code >= 1 && code <= kTracorCrystalCodes
                                             ? TracorCrystalCodes()[static_cast<std::size_t>(code)]
                                             : "Code" + Str(static_cast<int>(code));
                const std::int16_t index = MiscGetCrystalIndex(static_cast<std::int16_t>(TracorFixed() + s), name);
                if (index == 0) VendorReport(title, name + " is not a valid crystal on spectrometer " + Str(s));
                Spectrometers.CurrentCrystals[s] = Tables.CrystalNames[TracorFixed() + s][index];
            }
        });
    });
}

void TRACORCloseInterface() {
    constexpr std::string_view title = "TRACORCloseInterface";
    VendorGuard(nullptr, title, [&] {
        VendorCloseBoards();
        IOWriteLog("Clearing Serial Port...");
        TRACORStringClear();
        SerialLinkClose();
    });
}

void TRACORMoveMotor(std::int16_t motor, float target) {
    constexpr std::string_view title = "TRACORMoveMotor";
    TracorGuard(title, [&] {
        TracorCheckMotor(title, motor);
        // A NaN would go out as a real the controller takes for a position.
        if (!std::isfinite(target)) TracorFail(title, NonFiniteTargetText(motor, target, "to move to"));
        const int command = TRACORConvertMotorToCommand(motor);
        const bool spectrometer = motor <= TracorTunable();
        const int type = spectrometer ? Settings.SpecBacklashType : Settings.StageBacklashType;
        const int backlash = type == 1 ? 2 : type == 2 ? 1 : 0;
        SendCommand(title, "the move of motor " + std::to_string(motor), {command},
                    TRACOREncodeByte(command) + TRACOREncodeByte(spectrometer ? 7 : 1) + TRACOREncodeByte(backlash) +
                        TRACOREncodeReal(target) + TRACOREncodeByte(7),
                    std::nullopt);
    });
}

bool TRACORGetMotorStatus(std::int16_t motor) {
    constexpr std::string_view title = "TRACORGetMotorStatus";
    return TracorGuard(title, [&] {
        TracorCheckMotor(title, motor);
        const std::string reply = TRACORCheckPACResponse(TRACORConvertMotorToCommand(motor));
        if (reply.empty()) return false;
        const int status = Byte(reply, 0);
        if (status != 1) TracorFail(title, "Bad status returned for motor " + Str(motor) + TRACORStatusText(status));
        return true;
    });
}

float TRACORGetMotorPosition(std::int16_t motor) {
    constexpr std::string_view title = "TRACORGetMotorPosition";
    return TracorGuard(title, [&] {
        TracorCheckMotor(title, motor);
        return TRACORVariableRead(DeviceOf(motor), 1);
    });
}

void TRACORSetMotor(std::int16_t motor, float position) {
    constexpr std::string_view title = "TRACORSetMotor";
    TracorGuard(title, [&] {
        TracorCheckMotor(title, motor);
        TRACORVariableWrite(DeviceOf(motor), 1, position);
    });
}

void TRACORStopAllMotors() {
    constexpr std::string_view title = "TRACORStopAllMotors";
    TracorGuard(title, [&] {
        std::vector<int> devices;
        for (int s = 1; s <= TracorTunable(); ++s) devices.push_back(15 + s);
        for (int a = 1; a <= Settings.NumberOfStageMotors; ++a) devices.push_back(a);
        StopDevices(title, "the stop of all motors", devices);
    });
}

void TRACORChangeCrystal(std::int16_t spectrometer, const std::string& crystal) {
    constexpr std::string_view title = "TRACORChangeCrystal";
    TracorGuard(title, [&] {
        TracorCheckSpectrometer(title, spectrometer);
        int code = 0;
        for (int c = 1; c <= kTracorCrystalCodes && code == 0; ++c)
            if (UCase(Trim(crystal)) == TracorCrystalCodes()[static_cast<std::size_t>(c)]) code = c;
        if (code == 0) TracorFail(title, "Crystal code for " + crystal + " not found");
        const int command = TRACORConvertMotorToCommand(spectrometer);
        SendCommand(title, "the crystal change of spectrometer " + std::to_string(spectrometer), {command},
                    TRACOREncodeByte(command) + TRACOREncodeByte(2) + TRACOREncodeByte(code), std::nullopt);
    });
}

bool TRACORGetCrystalStatus(std::int16_t spectrometer) {
    constexpr std::string_view title = "TRACORGetCrystalStatus";
    return TracorGuard(title, [&] {
        TracorCheckSpectrometer(title, spectrometer);
        const std::string reply = TRACORCheckPACResponse(TRACORConvertMotorToCommand(spectrometer));
        if (reply.empty()) return false;
        const int status = Byte(reply, 0);
        if (status < 1 || status > kTracorCrystalCodes)
            TracorFail(title, "Bad crystal status returned for spectrometer " + Str(spectrometer) + TRACORStatusText(status));
        return true;
    });
}

void TRACORGetCrystalPosition(std::int16_t spectrometer, std::string& crystal) {
    constexpr std::string_view title = "TRACORGetCrystalPosition";
    TracorGuard(title, [&] {
        TracorCheckSpectrometer(title, spectrometer);
        crystal = Spectrometers.CurrentCrystals[spectrometer];
    });
}

void TRACORStartCounts(std::int16_t scaler, float countTime) {
    constexpr std::string_view title = "TRACORStartCounts";
    TracorGuard(title, [&] {
        const std::int16_t s = static_cast<std::int16_t>(scaler - TracorFixed());
        TracorCheckSpectrometer(title, s);
        const int command = TRACORConvertMotorToCommand(s);
        // Its reply comes at the end of the count.
        SendCommand(title, "the count on scaler" + Str(scaler), {command},
                    TRACOREncodeByte(command) + TRACOREncodeByte(1) + TRACOREncodeReal(countTime),
                    static_cast<std::int64_t>((countTime + kSerialReplySeconds) * 1000.0));
        Tracor.TracorCountTimes[scaler] = countTime;
        Tracor.TracorCountStarts[scaler] = Clock().Milliseconds();
    });
}

bool TRACORGetCounts(std::int16_t scaler, double& counts, float& elapsed) {
    constexpr std::string_view title = "TRACORGetCounts";
    return TracorGuard(title, [&] {
        const std::int16_t s = static_cast<std::int16_t>(scaler - TracorFixed());
        TracorCheckSpectrometer(title, s);
        const int command = TRACORConvertMotorToCommand(s);
        const std::string reply = TRACORCheckPACResponse(command);
        if (reply.empty()) {
            // The controller answers only at the end: a running count reports
            // the time since its start, never 0, which the dispatcher refuses.
            const std::int64_t now = Clock().Milliseconds();
            const double seconds = static_cast<double>(now - Tracor.TracorCountStarts[scaler]) / 1000.0;
            if (now >= Replies().Deadline(command)) {
                const bool untold = Replies().HoldsUntold(command);
                Replies().TimedOut(command);
                TracorFail(title, SerialNoReplyText("TRACOR", "the count on scaler " + Str(scaler), untold,
                                                    " after its count time of" + Str(Tracor.TracorCountTimes[scaler]) +
                                                        " seconds"));
            }
            elapsed = seconds <= 0 ? 0.0001f : static_cast<float>(seconds);
            return false;
        }
        const int status = Byte(reply, 0);
        if (status != 1) TracorFail(title, "Bad status returned for scaler " + Str(scaler) + TRACORStatusText(status));
        const float value = RealAt(title, command, reply, 1);
        counts = value;
        elapsed = Tracor.TracorCountTimes[scaler];
        return true;
    });
}

void TRACORStopAllCounters() {
    constexpr std::string_view title = "TRACORStopAllCounters";
    TracorGuard(title, [&] {
        std::vector<int> devices;
        for (int s = 1; s <= TracorTunable(); ++s) devices.push_back(15 + s);
        StopDevices(title, "the stop of all counters", devices);
    });
}

void TRACORSetPHAParameters(std::int16_t scaler, const PHASettings& pha) {
    constexpr std::string_view title = "TRACORSetPHAParameters";
    TracorGuard(title, [&] {
        const int device = 15 + scaler;
        const float wf = Tables.ScalerWindowFactors[scaler];
        const float bf = Tables.ScalerBaselineFactors[scaler];
        if (Settings.PHAHardwarePresent) {
            TRACORVariableWrite(device, 7, pha.baseline * bf);
            TRACORVariableWrite(device, 8, pha.window * wf);
        }
        if (Settings.PHAGainBiasPresent) TRACORVariableWrite(device, 9, pha.bias * Tables.ScalerBiasFactors[scaler]);
        if (Settings.PHAInteDiffPresent) {
            // The integral window reaches from the baseline to the top of the
            // range, in the window's own scale.
            const float window = pha.mode != 0 ? pha.window : ProgramData.PHAVoltageRange - pha.baseline;
            TRACORVariableWrite(device, 8, window * wf);
        }
    });
}

void TRACORGetPHAParameters(std::int16_t scaler, PHASettings& pha) {
    constexpr std::string_view title = "TRACORGetPHAParameters";
    TracorGuard(title, [&] {
        const int device = 15 + scaler;
        float baseline = 0, window = 0;
        if (Settings.PHAHardwarePresent) {
            baseline = TRACORVariableRead(device, 7) /
                       TracorFactor(title, Tables.ScalerBaselineFactors[scaler], "Baseline factor", scaler);
            window = TRACORVariableRead(device, 8) /
                     TracorFactor(title, Tables.ScalerWindowFactors[scaler], "Window factor", scaler);
            pha.baseline = baseline;
            pha.window = window;
        }
        if (Settings.PHAGainBiasPresent)
            pha.bias = TRACORVariableRead(device, 9) /
                       TracorFactor(title, Tables.ScalerBiasFactors[scaler], "Bias factor", scaler);
        if (Settings.PHAInteDiffPresent)
            pha.mode = std::fabs(window - (ProgramData.PHAVoltageRange - baseline)) <= kTracorVoltTolerance ? 0 : -1;
        if (Settings.PHADeadtimePresent) pha.deadTime = TRACORVariableRead(device, 10);
    });
}

void TRACORSetConditions() {
    TracorGuard("TRACORSetConditions", [&] {
        for (int s = 1; s <= TracorTunable(); ++s) Tracor.TracorROMPointCount[s] = 40;
        TRACORVariableWrite(255, 3, 40);
    });
}

void TRACORFaraday(std::int16_t mode) {
    VendorGuard(nullptr, "TRACORFaraday", [&] { TRACORVariableWrite(0, 3, mode == 1 ? 0.0f : 1.0f); });
}

bool TRACORGetFaraday(float& current) {
    return TracorGuard("TRACORGetFaraday", [&] {
        current = TRACORVariableRead(0, 2) / 1000;
        return true;
    });
}

bool TRACORGetAbsorbed(float& current) {
    return TracorGuard("TRACORGetAbsorbed", [&] {
        current = TRACORVariableRead(0, 1) / 1000;
        return true;
    });
}

void TRACORROMStartPeak(std::int16_t spectrometer, float size) {
    constexpr std::string_view title = "TRACORROMStartPeak";
    TracorGuard(title, [&] {
        TracorCheckSpectrometer(title, spectrometer);
        // Before any conditions the controller has no point count yet.
        if (Tracor.TracorROMPointCount[spectrometer] <= 0) TRACORSetConditions();
        const int command = TRACORConvertMotorToCommand(spectrometer);
        const double step = std::clamp(static_cast<double>(Tables.MotorStepsPerUnit[spectrometer]) * size * 10 /
                                           Tracor.TracorROMPointCount[spectrometer],
                                       1.0, 400.0);
        const std::int16_t scaler = static_cast<std::int16_t>(TracorFixed() + spectrometer);
        const float dwell = Counting.ScalerCountTimes[scaler] / 4;
        // Each point is awaited in turn, then the centroid; a search given up
        // part way owes the points after the one it awaited, paced by its
        // own dwell.
        SendCommand(title, "the peak search of spectrometer " + std::to_string(spectrometer), {command, command + 8},
                    TRACOREncodeByte(command) + TRACOREncodeByte(3) +
                        TRACOREncodeReal(Instrument.MotorPositions[spectrometer]) +
                        TRACOREncodeReal(static_cast<float>(std::round(step))) + TRACOREncodeReal(dwell),
                    std::nullopt, SearchPaceMs(dwell));
        Tracor.TracorROMPointIndex[spectrometer] = 1;
    });
}

bool TRACORROMWaitPeak(std::int16_t spectrometer) {
    constexpr std::string_view title = "TRACORROMWaitPeak";
    return TracorGuard(title, [&] {
        TracorCheckSpectrometer(title, spectrometer);
        int& index = Tracor.TracorROMPointIndex[spectrometer];
        const bool final = index > Tracor.TracorROMPointCount[spectrometer];
        const int command = TRACORConvertMotorToCommand(spectrometer) + (final ? 8 : 0);
        const std::int64_t pace = Replies().Pace(command);
        const std::string reply = TRACORCheckPACResponse(command);
        if (reply.empty()) return false;
        if (!final) {
            // The search goes on sending whatever this point holds: the next
            // point is awaited, at the search's pace, before the point is
            // judged, so that a refusal leaves the rest owed.
            const int point = index++;
            if (index <= Tracor.TracorROMPointCount[spectrometer])
                Replies().Await(command, SerialReplyLedger::kNoDeadline, pace);
            const int status = Byte(reply, 0);
            if (status != 1)
                TracorFail(title, "Bad status returned for spectrometer " + Str(spectrometer) + TRACORStatusText(status));
            const float value = RealAt(title, command, reply, 1);
            // A garbled frame may decode to a finite number no counter holds:
            // the counts' one range says what a count may be.
            if (!kCountReading.Holds(value))
                TracorRefuse(title, command,
                             "Point" + Str(point) + " of the peak search of spectrometer" + Str(spectrometer) +
                                 " holds " + ReadingText(value) + " counts, beyond what a counter holds (" +
                                 kCountReading.Rule() + ")");
            if (point <= kTracorMaxPoints) {
                Tracor.TracorROMPointValues[spectrometer][point] = value;
                Tracor.TracorROMPointNumbers[spectrometer][point] = static_cast<float>(point);
                if (Flags.DebugMode)
                    IOWriteLog("ROM peak center on spectrometer " + Str(spectrometer) + " count " + Str(point) +
                               " is " + Str(value));
            }
            return false;
        }
        const int status = Byte(reply, 0);
        if (status != 1)
            TracorFail(title, "Bad status returned for spectrometer " + Str(spectrometer) + TRACORStatusText(status));
        const float value = RealAt(title, command, reply, 1);
        IOWriteLog("ROM peak center on spectrometer " + Str(spectrometer) + " centroid is " + Str(value));
        ROMPeakPositions[spectrometer] = value > 0 ? value : 0;
        return true;
    });
}

void TRACORROMGetData(std::int16_t spectrometer, std::vector<float>& values, std::vector<float>& numbers) {
    constexpr std::string_view title = "TRACORROMGetData";
    TracorGuard(title, [&] {
        TracorCheckSpectrometer(title, spectrometer);
        const int count = std::clamp(Tracor.TracorROMPointIndex[spectrometer] - 1, 0, kTracorMaxPoints);
        values.clear();
        numbers.clear();
        for (int i = 1; i <= count; ++i) {
            values.push_back(Tracor.TracorROMPointValues[spectrometer][i]);
            numbers.push_back(Tracor.TracorROMPointNumbers[spectrometer][i]);
        }
    });
}

}  // namespace tarvelin
