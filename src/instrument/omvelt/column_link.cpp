#include "instrument/omvelt/column_link.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QSerialPort>

#include "base/clock.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/least_squares.h"
#include "base/log.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/omvelt/omvelt.h"
#include "instrument/omvelt/reporting.h"
#include "instrument/serial_port.h"

namespace tarvelin {

namespace {

struct Link {
    std::unique_ptr<QSerialPort> port;
};

Link& TheLink() {
    static Link link;
    return link;
}

// How long one look for reply characters may block, so that the window stays
// responsive while the column answers.
constexpr int kReadPollMilliseconds = 10;

QSerialPort& Port(std::string_view title) {
    QSerialPort* port = TheLink().port.get();
    if (!port || !port->isOpen()) OmveltFail(title, "The column control serial port is not open");
    return *port;
}

void Delay(float seconds) { MiscDelay(seconds, Clock().Now()); }

std::string Send(const std::string& command) {
    std::string text = command;
    OmveltJEOLString(1, text);
    return text;
}

// The value of a query: the reply must begin with the command word and be
// longer than `minimum` characters; the number starts after the word and a
// blank.
// A value that is no finite number from `lowest` to `highest` fails the
// call: the column's word is never taken as 0 or as an infinite setting.
float QueryValue(std::string_view title, const std::string& word, std::size_t minimum, double lowest,
                 double highest) {
    const std::string reply = Send(word);
    if (reply.size() <= minimum) OmveltFail(title, word + " return string is short");
    if (reply.compare(0, word.size(), word) != 0)
        OmveltFail(title, "Command identification code returned (" + reply.substr(0, word.size()) + ") is not " + word);
    const auto value = ParseNumber(Trim(reply.substr(word.size() + 1)));
    if (!value || !std::isfinite(*value) || *value < lowest || *value > highest)
        OmveltFail(title, "The reply to command " + word + " (\"" + CutOutsideText(reply) +
                              "\") is not a number from " + StrNoBlank(lowest) + " to " + StrNoBlank(highest));
    return static_cast<float>(*value);
}

// A failed read empties what is left of the reply first.
[[noreturn]] void InputFail(const std::string& message) {
    OmveltJEOLStringClear();
    OmveltFail("OmveltJEOLStringInput", message);
}

std::string Arg(float v) { return StrNoBlank(v); }
std::string Arg(int v) { return StrNoBlank(v); }

// Sends the voltage unless it was sent last, nothing asks for it again and the
// column reads it back within the tolerance; then waits for the gun.
void SendKilovolts(float kilovolts, float read, float& last, const std::string& command) {
    if (last == kilovolts && !Instrument.ConditionsChangedFlag &&
        MiscDifferenceIsSmall(read, kilovolts, Settings.OperatingVoltageTolerance))
        return;
    Send(command);
    Delay(Settings.KilovoltChangeDelay);
    last = kilovolts;
}

// Sends one setting of control type 2 unless the same request was sent last
// and nothing asks for it again, then waits for the column.
void SendSetting(float value, std::int16_t setting, float& lastValue, std::int16_t& lastSetting,
                 const std::string& word, float delay) {
    if (lastValue == value && !Instrument.ConditionsChangedFlag && setting == lastSetting) return;
    Send(word + Arg(setting));
    Delay(delay);
    lastValue = value;
    lastSetting = setting;
}

// Control type 1 has no calibration of its coarse and fine lens settings:
// settings made up without one would drive the lenses blind, so the request
// is refused.
[[noreturn]] void RefuseUncalibrated(std::string_view title, const std::string& quantity, const std::string& lenses,
                                     const std::string& key) {
    OmveltFail(title, quantity + " control type 1 (" + lenses + " settings) has no calibration in this version of " +
                          "Tarvelin. Use " + key + "Type=2 or set " + key + "Present to 0 in " + Files.ProgramIniFile);
}

// A request of control type 1: its value and the coarse and fine lens
// settings it needs, and where the last ones sent are kept.
struct CoarseFine {
    float value;
    std::int16_t coarse, fine;
};
struct CoarseFineRecord {
    float& value;
    std::int16_t& coarse;
    std::int16_t& fine;
};

// Sends both settings unless the same request was sent last and nothing asks
// for it again, then waits for the lenses.
void SendCoarseFine(const CoarseFine& request, const CoarseFineRecord& last, const std::string& coarseWord,
                    const std::string& fineWord, float delay) {
    if (last.value == request.value && !Instrument.ConditionsChangedFlag && request.coarse == last.coarse &&
        request.fine == last.fine)
        return;
    Send(coarseWord + Arg(request.coarse));
    Send(fineWord + Arg(request.fine));
    Delay(delay);
    last.value = request.value;
    last.coarse = request.coarse;
    last.fine = request.fine;
}

// The condenser settings 1..25 of beam current control type 2 and the beam
// currents (nA) they give.
constexpr int kCurrentPoints = 25;
constexpr float kCondenserCurrents[kCurrentPoints] = {1690,  1040,  692,   407,   260,   155,  86.7f, 50.8f, 31.1f,
                                                      17.6f, 11.4f, 6.67f, 4.16f, 2.42f, 1.51f, .905f, .545f, .338f,
                                                      .199f, .112f, .059f, .035f, .012f, .01f,  .005f};

}  // namespace

std::string SetColumnPortDevice(std::string device) { return SetSerialPortDevice(std::move(device)); }

std::string ColumnPortDevice() { return SerialPortDevice(); }

void OmveltJEOLOpenPort() {
    constexpr std::string_view title = "OmveltInitInterface";
    OmveltJEOLClosePort();
    IOWriteLog("Initializing Serial Port for Omvelt JEOL Column Control...");
    std::string error;
    auto port = OpenSerialPort(error);
    if (!port) BoardFail(title, error + " (column control)");
    TheLink().port = std::move(port);
    // The column may have been restarted since anything was last sent.
    JEOLColumnControl = {};
    Omvelt.OmveltLastColumnCondition.clear();
    IOWriteLog("Omvelt JEOL column control Serial Interface Initialized");
}

void OmveltJEOLClosePort() {
    if (TheLink().port) TheLink().port->close();
    TheLink().port.reset();
}

bool OmveltJEOLPortIsOpen() { return TheLink().port && TheLink().port->isOpen(); }

void OmveltJEOLString(std::int16_t mode, std::string& text) {
    OmveltJEOLStringOutput(text);
    if (mode == 1) OmveltJEOLStringInput(text);
}

void OmveltJEOLStringOutput(const std::string& text) {
    constexpr std::string_view title = "OmveltJEOLStringOutput";
    try {
        OmveltGuard(title, [&] {
            QSerialPort& port = Port(title);
            if (Flags.DebugMode) IOWriteLog("Omvelt (JEOL column control) string output: " + text);
            const std::string frame = "\n" + Trim(text) + "\r";
            if (port.write(frame.data(), static_cast<qint64>(frame.size())) != static_cast<qint64>(frame.size()))
                OmveltFail(title, "Unable to write to the column control serial port: " + port.errorString().toStdString());
            port.flush();
        });
    } catch (const Abort&) {
        if (OmveltJEOLPortIsOpen()) OmveltJEOLStringClear();
        throw;
    }
}

void OmveltJEOLStringInput(std::string& text) {
    constexpr std::string_view title = "OmveltJEOLStringInput";
    OmveltGuard(title, [&] {
        QSerialPort& port = Port(title);
        std::string line;
        const std::int64_t start = Clock().Milliseconds();
        for (bool ended = false; !ended;) {
            PumpEvents();
            if (WaitStopped()) {
                OmveltJEOLStringClear();
                try {
                    OmveltFaraday(1);
                } catch (const Abort&) {
                }
                throw Abort{};
            }
            SerialPortLook(port, kReadPollMilliseconds);
            char c = 0;
            while (!ended && port.bytesAvailable() > 0 && port.read(&c, 1) == 1) {
                if (c == '\r') {
                    ended = true;
                    break;
                }
                line += c;
                if (line.size() > kColumnReplyMaxLength) InputFail("Input string is too long");
            }
            if (!ended && Clock().Milliseconds() - start > static_cast<std::int64_t>(kColumnReplyTimeoutSeconds * 1000))
                InputFail("No reply from the column control within" + Str(static_cast<int>(kColumnReplyTimeoutSeconds)) +
                     " seconds on serial port " + ColumnPortDevice());
        }
        if (Flags.DebugMode) IOWriteLog("Omvelt (JEOL column control) string input: " + line);
        if (line.empty()) InputFail("Input string is zero length");
        if (line[0] != '!') InputFail("Bang (!) was not returned as first character in input string");
        const char status = line.size() > 1 ? line[1] : ' ';
        const std::string reply = line.size() > 2 ? Trim(line.substr(2)) : std::string();
        switch (status) {
            case '0': text = reply; return;
            case '3': InputFail("Format error (a nonexistent command was specified)");
            case '4': InputFail("Argument error (an uninterpretable argument was specified)");
            case '5': InputFail("Command execution impossible (busy for other command execution)");
            case '6': InputFail("Command execution impossible (mismatch in interpretation of the entered command)");
            // Anything but an accepted status, a missing or garbled digit
            // included, is a failure: the command may not have been done.
            default: InputFail("Unknown error from Omvelt serial port (error code was " + std::string(1, status) + ")");
        }
    });
}

void OmveltJEOLStringClear() {
    QSerialPort* port = TheLink().port.get();
    if (!port || !port->isOpen()) return;
    port->clear(QSerialPort::Output);
    // A peer that keeps sending must not hold the program here: the clearing
    // ends after a bounded time or amount, whatever is still arriving.
    const std::int64_t start = Clock().Milliseconds();
    std::int64_t cleared = 0;
    while ((port->bytesAvailable() > 0 || port->waitForReadyRead(0)) && cleared < kColumnClearMaxBytes &&
           Clock().Milliseconds() - start < kColumnClearMilliseconds)
        cleared += port->read(kColumnClearMaxBytes - cleared).size();
}

void OmveltJEOLSetOperatingVoltage(float kilovolts) {
    constexpr std::string_view title = "OmveltJEOLSetOperatingVoltage";
    OmveltGuard(title, [&] {
        std::string state = Send("ACCS");
        if (state == "ACCS OFF VAC") OmveltFail(title, "Electron gun chamber vacuum is not sufficient for high voltage");
        if (state == "ACCS OFF SWITCH") OmveltFail(title, "ACCEL VOLTAGE switch on 2nd control panel is off");
        if (state == "ACCS OFF COMMAND") {
            Send("ACCS ON");
            Delay(Settings.KilovoltChangeDelay);
            if (Send("ACCS") == "ACCS OFF COMMAND") OmveltFail(title, "ACCS ON command did not work");
        }
        float read = 0;
        OmveltJEOLGetOperatingVoltage(read);
        SendKilovolts(kilovolts, read, JEOLColumnControl.LastAccKiloVolts, "ACC " + Arg(kilovolts));
    });
}

void OmveltJEOLGetOperatingVoltage(float& kilovolts) {
    constexpr std::string_view title = "OmveltJEOLGetOperatingVoltage";
    OmveltGuard(title, [&] { kilovolts = QueryValue(title, "ACC", 4, 0, kColumnMaxKilovolts); });
}

void OmveltJEOLSetOperatingVoltage2(float kilovolts) {
    constexpr std::string_view title = "OmveltJEOLSetOperatingVoltage2";
    OmveltGuard(title, [&] {
        float read = 0;
        OmveltJEOLGetOperatingVoltage2(read);
        std::int16_t code = 0;
        OmveltJEOLGetCalibrationKilovolts2(kilovolts, code);
        SendKilovolts(kilovolts, read, JEOLColumnControl.LastHTKiloVolts, "HT " + Arg(code));
    });
}

void OmveltJEOLGetOperatingVoltage2(float& value) {
    constexpr std::string_view title = "OmveltJEOLGetOperatingVoltage2";
    OmveltGuard(title, [&] { value = QueryValue(title, "HT", 3, 0, 32767); });
}

void OmveltJEOLGetCalibrationKilovolts2(float kilovolts, std::int16_t& code) {
    constexpr std::string_view title = "OmveltJEOLGetCalibrationKilovolts2";
    OmveltGuard(title, [&] {
        // Half-kilovolt steps.
        const double c = std::round(static_cast<double>(kilovolts) * 2.0);
        if (!(c >= 0 && c <= 100)) OmveltFail(title, "Kilovolts is out of range (must be between 0 and 50)");
        code = static_cast<std::int16_t>(c);
    });
}

void OmveltJEOLSetBeamCurrent(float current) {
    OmveltGuard("OmveltJEOLSetBeamCurrent", [&] {
        std::int16_t coarse = 0, fine = 0;
        OmveltJEOLGetCalibrationBeamCurrent(current, coarse, fine);
        auto& c = JEOLColumnControl;
        SendCoarseFine({current, coarse, fine}, {c.LastBeamCurrent, c.LastCoarseCurrent, c.LastFineCurrent}, "CL ",
                       "CF ", Settings.BeamCurrentChangeDelay);
    });
}

void OmveltJEOLGetCalibrationBeamCurrent(float, std::int16_t&, std::int16_t&) {
    RefuseUncalibrated("OmveltJEOLGetCalibrationBeamCurrent", "Beam current", "coarse and fine condenser", "BeamCurrent");
}

void OmveltJEOLSetBeamCurrent2(float current) {
    OmveltGuard("OmveltJEOLSetBeamCurrent2", [&] {
        std::int16_t setting = 0;
        OmveltJEOLGetCalibrationBeamCurrent2(current, setting);
        SendSetting(current, setting, JEOLColumnControl.LastBeamCurrent2, JEOLColumnControl.LastCurrentSetting, "CL ",
                    Settings.BeamCurrentChangeDelay);
    });
}

void OmveltJEOLGetCalibrationBeamCurrent2(float current, std::int16_t& setting) {
    constexpr std::string_view title = "OmveltJEOLGetCalibrationBeamCurrent2";
    OmveltGuard(title, [&] {
        const float lowest = kCondenserCurrents[kCurrentPoints - 1];
        const float highest = kCondenserCurrents[0];
        if (!(current >= lowest && current <= highest))
            OmveltFail(title, "Beam current of" + Str(current) + " nA is outside the condenser calibration (" +
                                  Trim(Str(lowest)) + " to " + Trim(Str(highest)) + " nA)");
        // The setting is what is sent, so it is fitted as a function of the
        // current: a quadratic in the logarithm of the current, over which the
        // condenser's current falls nearly straight (least squares over the
        // 25 calibration points), rounded to the nearest setting.
        Array1<float, kCurrentPoints> x{}, y{};
        for (int k = 1; k <= kCurrentPoints; ++k) {
            x[k] = std::log10(kCondenserCurrents[k - 1]);
            y[k] = static_cast<float>(k);
        }
        std::int16_t order = 2;
        Array1<float, MAXLEASTTERMS> c{};
        LeastSquares(order, kCurrentPoints, x, y, c);
        const double lx = std::log10(current);
        const double fitted = c[1] + c[2] * lx + c[3] * lx * lx;
        if (!std::isfinite(fitted)) OmveltFail(title, "The condenser calibration gives no setting for" + Str(current) + " nA");
        setting = static_cast<std::int16_t>(std::clamp(std::lround(fitted), 1L, static_cast<long>(kCurrentPoints)));
    });
}

void OmveltJEOLSetBeamSize(float size) {
    OmveltGuard("OmveltJEOLSetBeamSize", [&] {
        std::int16_t coarse = 0, fine = 0;
        OmveltJEOLGetCalibrationBeamSize(size, coarse, fine);
        auto& c = JEOLColumnControl;
        SendCoarseFine({size, coarse, fine}, {c.LastBeamSize, c.LastCoarseSize, c.LastFineSize}, "OL ", "OF ",
                       Settings.BeamSizeChangeDelay);
    });
}

void OmveltJEOLGetCalibrationBeamSize(float, std::int16_t&, std::int16_t&) {
    RefuseUncalibrated("OmveltJEOLGetCalibrationBeamSize", "Beam size", "coarse and fine objective", "BeamSize");
}

void OmveltJEOLSetBeamSize2(float size) {
    OmveltGuard("OmveltJEOLSetBeamSize2", [&] {
        auto& c = JEOLColumnControl;
        OmveltJEOLGetCalibrationBeamSize2(size, c.PendingSizeCode);
        SendSetting(size, c.PendingSizeCode, c.LastBeamSize2, c.LastSizeCode, "PD ", Settings.BeamSizeChangeDelay);
    });
}

void OmveltJEOLGetCalibrationBeamSize2(float size, std::int16_t& code) {
    constexpr std::string_view title = "OmveltJEOLGetCalibrationBeamSize2";
    OmveltGuard(title, [&] {
        // 5-micron steps.
        const double c = std::round(static_cast<double>(size) / 5.0);
        if (!(c >= 0 && c <= 60)) OmveltFail(title, "Beam size is out of range (must be between 0 and 300)");
        code = static_cast<std::int16_t>(c);
    });
}

void OmveltJEOLSetColumnCondition(float takeoff, float kilovolts, float current, float size, const std::string& name) {
    constexpr std::string_view title = "OmveltJEOLSetColumnCondition";
    OmveltGuard(title, [&] {
        // What the column cannot report compares equal to the request.
        float t = takeoff, kv = kilovolts, i = current, s = size;
        OmveltJeolGetConditions(t, kv, i, s);
        if (!MiscDifferenceIsSmall(kv, kilovolts, Settings.OperatingVoltageTolerance) ||
            !MiscDifferenceIsSmall(i, current, Settings.BeamCurrentTolerance))
            JEOLColumnControl.ColumnCondition.clear();
        const double menu = std::round(Val(name));
        if (!(menu >= 1 && menu <= 10))
            OmveltFail(title, "The specified columncondition string " + name +
                                  " does not evaluate to a menu number between 1 and 10");
        if (JEOLColumnControl.ColumnCondition == name && !Instrument.ConditionsChangedFlag) return;
        Send("MLOD " + Arg(static_cast<int>(menu)));
        Delay(Settings.ColumnConditionChangeDelay);
        JEOLColumnControl.ColumnCondition = name;
    });
}

void OmveltJeolGetConditions(float& takeoff, float& kilovolts, float& current, float& size) {
    OmveltGuard("OmveltJeolGetConditions", [&] {
        takeoff = Settings.DefaultTakeOff;
        if (Settings.OperatingVoltagePresent) OmveltJEOLGetOperatingVoltage(kilovolts);
        if (Settings.BeamCurrentPresent) current = Settings.DefaultBeamCurrent;
        if (Settings.BeamSizePresent) size = Settings.DefaultBeamSize;
    });
}

void OmveltJeolSetMagnification(float magnification) {
    OmveltGuard("OmveltJeolSetMagnification", [&] { Send("MG " + Arg(magnification)); });
}

void OmveltJeolGetMagnification(float& magnification) {
    constexpr std::string_view title = "OmveltJeolGetMagnification";
    OmveltGuard(title, [&] { magnification = QueryValue(title, "MG", 3, 0, kColumnMaxMagnification); });
}

}  // namespace tarvelin
