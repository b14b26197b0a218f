#include "drivers/sesame/sesame.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/clock.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "drivers/serial/serial_link.h"
#include "drivers/vendor_driver.h"
#include "instrument/serial_port.h"

namespace tarvelin {

namespace {

int SesameTunable() { return Settings.NumberOfTunableSpecs; }
int SesameFixed() { return Settings.NumberOfFixedSpecs; }

void Blank() { SESAMEFaraday(1); }

[[noreturn]] void SesameDriverFail(std::string_view title, std::string_view text) { VendorFail(Blank, title, text); }

// A failure of the line: the box without a blank over the line that just
// failed, then the port is emptied.
[[noreturn]] void LineFail(std::string_view title, std::string_view text) {
    try {
        VendorReport(title, text);
    } catch (const Abort&) {
        SESAMEStringClear();
        throw;
    }
}

template <class F>
decltype(auto) SesameGuard(std::string_view title, F&& body) {
    return VendorGuard(Blank, title, std::forward<F>(body));
}

template <class F>
decltype(auto) LineGuard(std::string_view title, F&& body) {
    try {
        return VendorGuard(nullptr, title, std::forward<F>(body));
    } catch (const Abort&) {
        SESAMEStringClear();
        throw;
    }
}

std::string RightAligned(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string Digits(int n) { return std::to_string(n); }

std::string SesameLabel(std::int16_t motor) { return Trim(Tables.MotorLabels[motor]); }

void Say(const std::string& command) {
    std::string text = command;
    SESAMEString(0, text);
}

std::string Ask(const std::string& command) {
    std::string text = command;
    SESAMEString(1, text);
    return text;
}

// What a reply value may be: its name for the message and its range.
struct ReplyRange {
    const char* what;
    double lo, hi;
};
// A status: an error number below 0, 0 done, above 0 busy.
constexpr ReplyRange kStatusRange{"a status", -1e9, 1e9};
// Positions and PHA values as a single-precision number holds them.
constexpr ReplyRange kAnyValue{"a value", -3.4e38, 3.4e38};
// The counts are read from the reply's last 8 characters.
constexpr ReplyRange kCountsRange{"counts", 0, 99999999};
// The longest count of this interface, 4294 s, is 2^32 microseconds.
constexpr ReplyRange kSecondsRange{"an elapsed time", 0, 4294.967296};
constexpr ReplyRange kCurrentRange{"a beam current", 0, 3.4e38};
constexpr ReplyRange kDeadTimeRange{"a dead time", 0, 3.4e38};

// A reply that is not what its command asks for may be another command's:
// the count of what the line owes is in doubt until it has been drained.
[[noreturn]] void SesameRefuse(std::string_view title, std::string_view text) {
    Sesame.SESAMEReplies.Refused(kSesameReplyKey);
    SesameDriverFail(title, text);
}

// The number in `reply` from its character `from` (1-based) on, or in its
// last `last` characters; a reply too short for the column, without a
// number there, with more than one or with a number out of its range is
// refused with the command and the reply quoted, never read as 0.
double NumberIn(std::string_view title, const std::string& command, const std::string& reply, std::size_t from,
                const ReplyRange& range, std::size_t last = 0) {
    std::string part;
    if (last > 0) {
        if (reply.size() < last) SesameRefuse(title, "Reply \"" + reply + "\" to " + command + " is too short for its value");
        part = reply.substr(reply.size() - last);
    } else {
        if (reply.size() < from) SesameRefuse(title, "Reply \"" + reply + "\" to " + command + " is too short for its value");
        part = reply.substr(from - 1);
    }
    const std::string text = Trim(part);
    const auto v = ParseNumber(text);
    // Two numbers where one belongs is a reply of another shape: neither is
    // taken for the value.
    const auto blank = text.find_first_of(" \t");
    if (!v && blank != std::string::npos && ParseNumber(text.substr(0, blank)))
        SesameRefuse(title, "Reply \"" + reply + "\" to " + command + " holds more than its one value");
    if (!v || !std::isfinite(*v)) SesameRefuse(title, "Reply \"" + reply + "\" to " + command + " is not a number");
    if (*v < range.lo || *v > range.hi)
        SesameRefuse(title, "Reply \"" + reply + "\" to " + command + " is out of range for " + range.what + " (" +
                          Trim(Str(range.lo)) + " to " + Trim(Str(range.hi)) + ")");
    return *v;
}

double SesameReplyValue(std::string_view title, const std::string& command, const ReplyRange& range = kAnyValue) {
    return NumberIn(title, command, Ask(command), 1, range);
}

// -1 error, 0 done, 1 busy, from a status reply.
int SesameStatus(std::string_view title, const std::string& command, const std::string& errorText, std::string& reply) {
    reply = Ask(command);
    const double v = NumberIn(title, command, reply, 1, kStatusRange);
    if (v < 0) SesameDriverFail(title, errorText + reply);
    return v > 0 ? 1 : 0;
}

void SesameCheckMotor(std::string_view title, std::int16_t motor) {
    if (motor < 1 || motor > SesameTunable() + Settings.NumberOfStageMotors)
        SesameDriverFail(title, "Motor number " + Str(motor) + " is not valid");
}

void SesameCheckSpectrometer(std::string_view title, std::int16_t s) {
    if (s < 1 || s > SesameTunable()) SesameDriverFail(title, "Spectrometer number " + Str(s) + " is not valid");
}

float Factor(std::string_view title, float factor, const char* name, std::int16_t scaler) {
    if (factor == 0) SesameDriverFail(title, std::string(name) + " of scaler " + Str(scaler) + " is zero");
    return factor;
}

constexpr float kVoltTolerance = 0.001f;

// The last command written, named when its reply does not come.
std::string& LastCommand() {
    static std::string command;
    return command;
}
constexpr float kGains[] = {0, 0.75f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};

void SesameWait(double seconds) { MiscDelay(seconds, Clock().Now()); }

std::string NoReplyText(bool untold = false) { return SerialNoReplyText("SESAME", LastCommand(), untold); }

// The replies among bytes dropped from the line: each carriage return ends
// one. A line cut off by the drop ends later, and its end must not pass for
// a reply: when nothing is owed, the count is in doubt until the line has
// been drained.
void CountDroppedLines(std::string_view bytes) {
    for (char c : bytes)
        if (c == '\r') Sesame.SESAMEReplies.Arrived(kSesameReplyKey, std::string());
    if (!bytes.empty() && bytes.back() != '\r' && Sesame.SESAMEReplies.Owed(kSesameReplyKey) == 0)
        Sesame.SESAMEReplies.Refused(kSesameReplyKey);
}

// A line that came but cannot be used is refused; it is owed no more.
[[noreturn]] void BrokenLine(std::string_view title, std::string_view text) {
    Sesame.SESAMEReplies.Broken(kSesameReplyKey);
    LineFail(title, text);
}

// One reply line: the characters up to a carriage return, at most 32, not
// empty. Nothing when no character of it came by `deadline`; a line begun is
// read to its end within the reply time. With `owedAhead` an empty line is
// returned: it is the end of a line cut off, owed by an earlier command.
std::optional<std::string> ReadLine(std::string_view title, std::int64_t deadline, bool owedAhead = false) {
    std::string reply;
    bool begun = false;
    for (;;) {
        unsigned char c = 0;
        if (!SerialLinkReadByte(c, deadline)) {
            if (!begun) return std::nullopt;
            // A line whose characters stopped for the reply time is over.
            BrokenLine(title, NoReplyText());
        }
        if (!begun) deadline = std::max(deadline, SerialLinkReplyDeadline());
        begun = true;
        if (c == '\r') break;
        reply += static_cast<char>(c);
        if (reply.size() > kSesameReplyMaxLength) {
            // The rest of the line goes with it, or the next commands
            // would take its pieces for their replies.
            SerialLinkSkipLine('\r', deadline);
            BrokenLine(title, "Input string is too long");
        }
    }
    if (Flags.DebugMode) IOWriteLog("SESAME string input: " + reply);
    if (reply.empty() && !owedAhead) BrokenLine(title, "Input string is zero length");
    return reply;
}

// The inquiry that tells the line: the automatic blanking setting, whose
// reply (a yes or a no) has a shape no other reply has.
const std::string kSesameProbe = "INQ AUTOBL";

bool SesameIsYesOrNo(const std::string& reply) {
    const std::string word = UCase(Trim(reply));
    return word == "Y" || word == "N" || word == "YES" || word == "NO";
}

// The controller's automatic blanking setting, restored at the close: its
// reply is a yes or a no, and any other is refused rather than kept.
std::string AutoBlankSetting(std::string_view title) {
    const std::string command = kSesameProbe;
    const std::string reply = Ask(command);
    if (!SesameIsYesOrNo(reply)) {
        Sesame.SESAMEReplies.Refused(kSesameReplyKey);
        VendorReport(title, "Reply \"" + reply + "\" to " + command +
                                " is not an automatic blanking setting (Y or N); the setting is left as the "
                                "controller holds it");
    }
    return Trim(reply).substr(0, 1);
}

}  // namespace

std::string SesamePosition(float v) { return Trim(FormatNumber(v, "####.0000")); }
std::string SesameCountTime(float v) { return Trim(FormatNumber(v, "###.00")); }
std::string SesamePHAVolts(float v) { return RightAligned(FormatNumber(v, "##.00"), 6); }
std::string SesameGain(float v) { return RightAligned(FormatNumber(v, "#####.00"), 9); }
std::string SesameBias(float v) { return RightAligned(FormatNumber(v, "####0"), 6); }

namespace {

// Tells the line after a debt was written off: the controller answers in
// order, so every line that comes ahead of the reply to the inquiry sent now
// is an earlier command's, and none comes after it.
void SesameProbeLine(std::string_view title, const std::string& before) {
    SerialReplyLedger& replies = Sesame.SESAMEReplies;
    std::string error;
    if (!SerialLinkWrite(kSesameProbe + "\r", error)) LineFail(title, error);
    replies.Await(kSesameReplyKey, SerialLinkReplyDeadline());
    bool answered = false;
    try {
        for (;;) {
            std::optional<std::string> line = ReadLine(title, replies.Deadline(kSesameReplyKey), true);
            if (!line) break;
            if (!SesameIsYesOrNo(*line)) continue;  // an earlier command's
            replies.Arrived(kSesameReplyKey, std::move(*line));
            replies.Take(kSesameReplyKey);
            answered = true;
            if (!SerialLinkDrainBehindCheck([] { SerialLinkDiscard(CountDroppedLines); }))
                LineFail(title,
                         SerialKeptSendingText("SESAME", before + ", behind its reply to the check of the line,"));
            return;
        }
    } catch (const Abort&) {
        // A drain behind the check that did not end quiet leaves the line
        // in doubt: the next command settles it again.
        if (answered) replies.Refused(kSesameReplyKey);
        else replies.GiveUp(kSesameReplyKey);
        throw;
    }
    replies.TimedOut(kSesameReplyKey);
    LineFail(title,
             SerialNoReplyText("SESAME", kSesameProbe + " (the check of the line before " + before + ")", false));
}

// Settles what the line owes, or holds in doubt, before `before`: the lines
// carry no name of what they answer, so an owed one that came after a
// command that asks would pass for its reply.
void SesameSettleLine(std::string_view title, const std::string& before) {
    if (!Sesame.SESAMEReplies.Owing(kSesameReplyKey)) return;
    const SerialSettleEnd end = SerialLinkSettle(Sesame.SESAMEReplies, {kSesameReplyKey}, [] {
        SerialLinkDiscard(CountDroppedLines);
        SerialLinkAwaitBytes(kSerialLookMilliseconds);
    });
    if (end == SerialSettleEnd::KeptSending)
        LineFail(title, "The SESAME controller kept sending replies of earlier commands before " + before +
                            " (serial port " + SerialPortDevice() + ")");
    if (end == SerialSettleEnd::Quiet) SesameProbeLine(title, before);
}

// Writes the command `text`, which `asks` for a reply; a command that asks
// goes out only once the line is settled. One that does not (a stop among
// them) goes at once: nothing can answer it.
void SesameWriteLine(std::string& text, bool asks) {
    constexpr std::string_view title = "SESAMEStringOutput";
    LineGuard(title, [&] {
        if (Flags.DebugMode) IOWriteLog("SESAME string output: " + text);
        LastCommand() = Trim(text);
        text = LastCommand() + "\r";
        // Every reply answers the command just sent: what waits on the line
        // now is left from an earlier one, and a controller that keeps
        // sending could hand any of its lines to this command. The lines
        // dropped pay what the controller owes.
        std::int64_t stale = 0;
        if (!SerialLinkDiscardUntilQuiet(SerialLinkReplyDeadline(), stale, CountDroppedLines))
            LineFail(title, SerialKeptSendingText("SESAME", LastCommand()) +
                                ": none of its lines can be taken for a reply");
        if (stale > 0 && Flags.DebugMode)
            IOWriteLog("SESAME: " + std::to_string(stale) + " byte(s) left from an earlier command discarded");
        if (asks) SesameSettleLine(title, LastCommand());
        std::string error;
        if (!SerialLinkWrite(text, error)) LineFail(title, error);
    });
}

}  // namespace

// A command written here may be read by its caller: it asks.
void SESAMEStringOutput(std::string& text) { SesameWriteLine(text, true); }

std::string SESAMEStringInput() {
    constexpr std::string_view title = "SESAMEStringInput";
    return LineGuard(title, [&] {
        std::optional<std::string> reply = ReadLine(title, SerialLinkReplyDeadline());
        if (!reply) LineFail(title, NoReplyText());
        // A line read here is one the controller no longer owes.
        Sesame.SESAMEReplies.Arrived(kSesameReplyKey, *reply);
        return *reply;
    });
}

void SESAMEString(std::int16_t mode, std::string& text) {
    constexpr std::string_view title = "SESAMEString";
    LineGuard(title, [&] {
        SesameWriteLine(text, mode == 1);
        if (mode != 1) return;
        struct Reading {
            Reading() { Sesame.SESAMEReadInProgress = true; }
            ~Reading() { Sesame.SESAMEReadInProgress = false; }
        } reading;
        SerialReplyLedger& replies = Sesame.SESAMEReplies;
        replies.Await(kSesameReplyKey, SerialLinkReplyDeadline());
        try {
            // Lines owed by earlier commands come first; this command's own
            // is the one after them. One that cannot be told to be its own
            // by the reply time is never taken.
            for (;;) {
                if (auto own = replies.Take(kSesameReplyKey)) {
                    text = std::move(*own);
                    return;
                }
                std::optional<std::string> line = ReadLine("SESAMEStringInput", replies.Deadline(kSesameReplyKey),
                                                           replies.Owed(kSesameReplyKey) > 1);
                if (line) {
                    if (line->empty()) replies.Broken(kSesameReplyKey);
                    else replies.Arrived(kSesameReplyKey, std::move(*line));
                    continue;
                }
                const bool untold = replies.HoldsUntold(kSesameReplyKey);
                // Its reply may have been lost and a stray line may come in
                // its place: the next command settles the line first.
                replies.TimedOut(kSesameReplyKey);
                LineFail("SESAMEStringInput", NoReplyText(untold));
            }
        } catch (const Abort&) {
            replies.GiveUp(kSesameReplyKey);
            throw;
        }
    });
}

void SESAMEStringClear() { SerialLinkClear(CountDroppedLines); }

void SESAMEInitInterface() {
    constexpr std::string_view title = "SESAMEInitInterface";
    VendorGuard(nullptr, title, [&] {
        VendorStart(title, {.prefix = "SESAME"}, [&] {
            // What the controller owed when the port was closed may come
            // after it is opened again, or may have gone with the close: the
            // ledger is kept, and the first command settles it.
            SerialReplyLedger replies = std::move(Sesame.SESAMEReplies);
            replies.Reopened();
            Sesame = {};
            Sesame.SESAMEReplies = std::move(replies);
            IOWriteLog("Initializing Serial Port");
            std::string error;
            if (!SerialLinkOpen(error)) VendorReport(title, error);
            IOWriteLog("Initializing SESAME ROM Interface");
            Say("");
            Sesame.SESAMEAutoBlankSetting = AutoBlankSetting(title);
            Say("AUTOBL N");
            IOWriteLog("Initializing SESAME Spectrometer Idle Currents");
            for (int s = 1; s <= SesameTunable(); ++s) {
                Say("DEFSP " + Digits(s));
                Say("SPIDLE 1");
            }
            IOWriteLog("Setting SESAME Screen Blanking Timeout");
            Say("BLANK 30");
            IOWriteLog("SESAME ROM Interface Initialized");
            IOWriteLog("Setting PHA Deadtimes to Zero...");
            for (int s = 1; s <= SesameTunable(); ++s) {
                Say("DEFSP " + Digits(s));
                Say("DEDTIM 0");
            }
            IOWriteLog("PHA Deadtimes Set to Zero");
        });
    });
}

void SESAMECloseInterface() {
    constexpr std::string_view title = "SESAMECloseInterface";
    VendorGuard(nullptr, title, [&] {
        VendorCloseBoards();
        IOWriteLog("Closing SESAME interface");
        // Only a setting read and checked at the start goes back.
        if (!Sesame.SESAMEAutoBlankSetting.empty()) Say("AUTOBL " + Sesame.SESAMEAutoBlankSetting);
        SesameWait(Settings.RealTimeInterval);
        SerialLinkClose();
    });
}

void SESAMEMoveMotor(std::int16_t motor, float target) {
    constexpr std::string_view title = "SESAMEMoveMotor";
    SesameGuard(title, [&] {
        SesameCheckMotor(title, motor);
        if (!std::isfinite(target)) SesameDriverFail(title, NonFiniteTargetText(motor, target, "to move to"));
        if (motor <= SesameTunable())
            Say(SesameLabel(motor) + "SP " + SesamePosition(target));
        else
            Say(SesameLabel(motor) + " " + SesamePosition(target));
    });
}

bool SESAMEGetMotorStatus(std::int16_t motor) {
    constexpr std::string_view title = "SESAMEGetMotorStatus";
    return SesameGuard(title, [&] {
        SesameCheckMotor(title, motor);
        const int n = motor <= SesameTunable() ? motor : motor - SesameTunable() + 5;
        std::string reply;
        return SesameStatus(title, "STATUS " + Digits(n), "Motor status error, SESAME error number = ", reply) == 0;
    });
}

float SESAMEGetMotorPosition(std::int16_t motor) {
    constexpr std::string_view title = "SESAMEGetMotorPosition";
    return SesameGuard(title, [&] {
        SesameCheckMotor(title, motor);
        if (motor <= SesameTunable()) return static_cast<float>(SesameReplyValue(title, SesameLabel(motor) + "INQ SP"));
        const std::string command = "INQ " + SesameLabel(motor);
        return static_cast<float>(NumberIn(title, command, Ask(command), 14, kAnyValue));
    });
}

void SESAMESetMotor(std::int16_t motor, float position) {
    constexpr std::string_view title = "SESAMESetMotor";
    SesameGuard(title, [&] {
        SesameCheckMotor(title, motor);
        if (motor <= SesameTunable()) {
            Say("DEFSP " + Digits(motor));
            Say(SesameLabel(motor) + "SPRPOS " + SesamePosition(position));
        } else {
            Say("DEFST " + SesameLabel(motor));
            Say("STRPOS " + SesamePosition(position));
        }
    });
}

void SESAMEStopAllMotors() {
    constexpr std::string_view title = "SESAMEStopAllMotors";
    SesameGuard(title, [&] {
        Say("STOP ALL");
        SesameWait(0.2);
        // Whoever stops the controller settles what the commands it stopped
        // owed: a stopped activity answers at once or never.
        LineGuard(title, [&] { SesameSettleLine(title, "the end of the stop of all motors"); });
    });
}

void SESAMEChangeCrystal(std::int16_t spectrometer, const std::string& crystal) {
    constexpr std::string_view title = "SESAMEChangeCrystal";
    SesameGuard(title, [&] {
        SesameCheckSpectrometer(title, spectrometer);
        Say("DEFSP " + Digits(spectrometer));
        Say("XTAL " + Trim(crystal));
    });
}

bool SESAMEGetCrystalStatus(std::int16_t spectrometer) {
    constexpr std::string_view title = "SESAMEGetCrystalStatus";
    return SesameGuard(title, [&] {
        SesameCheckSpectrometer(title, spectrometer);
        const float time = Tables.ScalerCrystalChangeTimes[SesameFixed() + spectrometer];
        if (time != -1) {
            SesameWait(time <= 0 ? 2.0 : time);
            return true;
        }
        std::string reply;
        return SesameStatus(title, "STATUS " + Digits(spectrometer),
                            "Crystal status error, SESAME error number = ", reply) == 0;
    });
}

void SESAMEGetCrystalPosition(std::int16_t spectrometer, std::string& crystal) {
    constexpr std::string_view title = "SESAMEGetCrystalPosition";
    VendorGuard(nullptr, title, [&] {
        SesameCheckSpectrometer(title, spectrometer);
        const std::string reply = Ask(Digits(spectrometer) + "INQ XTAL");
        const std::string name = reply.substr(0, 6);
        const std::int16_t index = MiscGetCrystalIndex(static_cast<std::int16_t>(SesameFixed() + spectrometer), name);
        if (index == 0) {
            Sesame.SESAMEReplies.Refused(kSesameReplyKey);
            VendorReport(title, Trim(name) + " is not a valid crystal on spectrometer " + Str(spectrometer));
        }
        crystal = Tables.CrystalNames[SesameFixed() + spectrometer][index];
        Spectrometers.CurrentCrystals[spectrometer] = crystal;
    });
}

void SESAMEStartCounts(std::int16_t scaler, float countTime) {
    constexpr std::string_view title = "SESAMEStartCounts";
    SesameGuard(title, [&] {
        const std::int16_t s = static_cast<std::int16_t>(scaler - SesameFixed());
        SesameCheckSpectrometer(title, s);
        Say(Digits(s) + "PRTIME " + SesameCountTime(countTime));
        Say(SesameLabel(s) + "PREXEC");
    });
}

bool SESAMEGetCounts(std::int16_t scaler, double& counts, float& elapsed) {
    constexpr std::string_view title = "SESAMEGetCounts";
    return SesameGuard(title, [&] {
        const std::int16_t s = static_cast<std::int16_t>(scaler - SesameFixed());
        SesameCheckSpectrometer(title, s);
        std::string reply;
        const bool done = SesameStatus(title, "STATUS " + Digits(s),
                                       "Error reading x-ray counts, SESAME error number = ", reply) == 0;
        const std::string timeCommand = SesameLabel(s) + "INQ PRTIME";
        const double time = NumberIn(title, timeCommand, Ask(timeCommand), 12, kSecondsRange);
        const std::string countCommand = SesameLabel(s) + "INQ PRCNT";
        const double value = NumberIn(title, countCommand, Ask(countCommand), 0, kCountsRange, 8);
        // A count that has only just begun may show no time yet; a running
        // count reports a time above 0, which the dispatcher requires.
        elapsed = !done && time <= 0 ? 0.0001f : static_cast<float>(time);
        counts = value;
        return done;
    });
}

void SESAMEStopAllCounters() {
    constexpr std::string_view title = "SESAMEStopAllCounters";
    SesameGuard(title, [&] {
        Say("STOP ALL");
        SesameWait(0.2);
        // Whoever stops the controller settles what the commands it stopped
        // owed: a stopped activity answers at once or never.
        LineGuard(title, [&] { SesameSettleLine(title, "the end of the stop of all counters"); });
    });
}

void SESAMESetPHAParameters(std::int16_t scaler, const PHASettings& pha) {
    constexpr std::string_view title = "SESAMESetPHAParameters";
    SesameGuard(title, [&] {
        const std::int16_t s = static_cast<std::int16_t>(scaler - SesameFixed());
        SesameCheckSpectrometer(title, s);
        bool valid = false;
        for (float g : kGains) valid = valid || pha.gain == g;
        if (!valid) SesameDriverFail(title, Str(pha.gain) + " is not a valid value for the gain parameter");
        const float bf = Tables.ScalerBaselineFactors[scaler];
        const float wf = Tables.ScalerWindowFactors[scaler];
        Say("DEFSP " + Digits(s));
        if (Settings.PHAHardwarePresent) {
            Say(SesameLabel(s) + "BASELI" + SesamePHAVolts(pha.baseline * bf));
            Say("WINDOW" + SesamePHAVolts(pha.window * wf));
        }
        if (Settings.PHAGainBiasPresent) {
            Say("GAIN" + SesameGain(pha.gain * Tables.ScalerGainFactors[scaler]));
            Say("BIAS" + SesameBias(pha.bias * Tables.ScalerBiasFactors[scaler]));
        }
        if (Settings.PHAInteDiffPresent) {
            // The integral window reaches from the baseline to the top of the
            // range, in the window's own scale.
            const float window = pha.mode != 0 ? pha.window : ProgramData.PHAVoltageRange - pha.baseline;
            Say("WINDOW" + SesamePHAVolts(window * wf));
        }
    });
}

void SESAMEGetPHAParameters(std::int16_t scaler, PHASettings& pha) {
    constexpr std::string_view title = "SESAMEGetPHAParameters";
    SesameGuard(title, [&] {
        const std::int16_t s = static_cast<std::int16_t>(scaler - SesameFixed());
        SesameCheckSpectrometer(title, s);
        Say("DEFSP " + Digits(s));
        double baseline = 0, window = 0;
        if (Settings.PHAHardwarePresent) {
            baseline = SesameReplyValue(title, "INQ BASELI") /
                       Factor(title, Tables.ScalerBaselineFactors[scaler], "Baseline factor", scaler);
            window = SesameReplyValue(title, "INQ WINDOW") /
                     Factor(title, Tables.ScalerWindowFactors[scaler], "Window factor", scaler);
            pha.baseline = static_cast<float>(baseline);
            pha.window = static_cast<float>(window);
        }
        if (Settings.PHAGainBiasPresent) {
            pha.gain = static_cast<float>(SesameReplyValue(title, "INQ GAIN") /
                                          Factor(title, Tables.ScalerGainFactors[scaler], "Gain factor", scaler));
            pha.bias = static_cast<float>(SesameReplyValue(title, "INQ BIAS") /
                                          Factor(title, Tables.ScalerBiasFactors[scaler], "Bias factor", scaler));
        }
        if (Settings.PHAInteDiffPresent)
            pha.mode = std::fabs(window - (ProgramData.PHAVoltageRange - baseline)) <= kVoltTolerance ? 0 : -1;
        if (Settings.PHADeadtimePresent)
            pha.deadTime = static_cast<float>(SesameReplyValue(title, "INQ DEDTIM", kDeadTimeRange) / 1000000);
    });
}

void SESAMESetConditions() {
    SesameGuard("SESAMESetConditions", [&] {
        Say("EXIT");
        Say("EXIT");
        Say("EXIT");
        Say("SPECT");
        SesameWait(0.1);
        Say("PRESET");
    });
}

void SESAMEFaraday(std::int16_t mode) {
    VendorGuard(nullptr, "SESAMEFaraday", [&] { Say(mode == 1 ? "IN" : "OUT"); });
}

bool SESAMEGetFaraday(float& current) {
    return SesameGuard("SESAMEGetFaraday", [&] {
        current = static_cast<float>(SesameReplyValue("SESAMEGetFaraday", "INQ BECUR1", kCurrentRange));
        return true;
    });
}

bool SESAMEGetAbsorbed(float& current) {
    return SesameGuard("SESAMEGetAbsorbed", [&] {
        current = static_cast<float>(SesameReplyValue("SESAMEGetAbsorbed", "INQ BECUR2"));
        return true;
    });
}

void SESAMEROMStartPeak(std::int16_t spectrometer) {
    constexpr std::string_view title = "SESAMEROMStartPeak";
    SesameGuard(title, [&] {
        SesameCheckSpectrometer(title, spectrometer);
        Say(SesameLabel(spectrometer) + "PEAK");
    });
}

bool SESAMEROMWaitPeak(std::int16_t spectrometer) {
    constexpr std::string_view title = "SESAMEROMWaitPeak";
    return SesameGuard(title, [&] {
        SesameCheckSpectrometer(title, spectrometer);
        std::string reply;
        return SesameStatus(title, "STATUS " + Digits(spectrometer),
                            "ROM peak status error, SESAME error number = ", reply) == 0;
    });
}

}  // namespace tarvelin
