/*
 * Starts and closes the Omvelt interface and sets up its DCX boards, digital lines, beam blanking
 * and filament standby. OmveltInitInterface brings up motors, counters, PHA boards and the
 * column's serial port in that order, each only if the settings ask for it, and
 * OmveltCloseInterface makes matching tests to close them. The board handles and controller types
 * live in the shared Omvelt state; they are filled when a board is opened, and the line-switching
 * procedures depend on both. A library error code goes through OmveltDCXErrorMessage, which
 * returns for a harmless code and raises a refusal for the rest.
 */
#include <string>

#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/demo/demo.h"
#include "instrument/omvelt/board_libraries.h"
#include "instrument/omvelt/column_link.h"
#include "instrument/omvelt/counter_timer.h"
#include "instrument/omvelt/omvelt.h"
#include "instrument/omvelt/pha_boards.h"
#include "instrument/omvelt/reporting.h"

namespace tarvelin {

namespace {

// This count decides whether the controller is opened at all, whether a second board is needed,
// and which motor numbers are accepted.
int OmveltInterfaceMotors() { return Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors; }
// The number of counters to open. The beam channel is added as a number, so 2 fixed and 4 tunable
// spectrometers with beam channel 1 give 7.
int CountingSum() {
    return Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs + Settings.CounterTimerBeamChannel;
}
// One column function that is both present and of a type above 0 is enough. Start-up and close
// share this test, so a port opened by the one is closed by the other.
bool ColumnLinkWanted() {
    return (Settings.OperatingVoltageType > 0 && Settings.OperatingVoltagePresent) ||
           (Settings.BeamCurrentType > 0 && Settings.BeamCurrentPresent) ||
           (Settings.BeamSizeType > 0 && Settings.BeamSizePresent);
}

std::string HandleMessage(std::int16_t board) { return "DCX handle is not initialized for board " + Str(board); }

// The digital lines of board 0 in channel order: the mode each is configured
// with, whether it is switched off right after, and a mode it is configured
// with again after that.
struct DigitalLine {
    std::int16_t channel;
    std::int16_t mode;
    bool off;
    // 0 means that the line keeps its first mode.
    std::int16_t modeAgain = 0;
};

void ConfigureDigital(std::string_view title, std::initializer_list<DigitalLine> lines) {
    const std::int16_t h = Omvelt.DCXHandles[0];
    auto configure = [&](std::int16_t channel, std::int16_t mode) {
        if (MotionControlLib().MCConfigureDigitalIO(h, channel, mode) == 0)
            BoardFail(title, "Bad set digital I/O on channel " + Str(channel));
    };
    for (const DigitalLine& line : lines) {
        configure(line.channel, line.mode);
        if (line.off) {
            MotionControlLib().MCEnableDigitalIO(h, line.channel, false);
            OmveltDCXErrorMessage(MotionControlLib().MCGetError(h), std::string(title));
        }
        if (line.modeAgain != 0) configure(line.channel, line.modeAgain);
    }
}

// Opens one board and reads its configuration; returns its axis count.
std::int16_t OpenBoard(std::string_view title, std::int16_t board) {
    if (!MotionControlLib().Available())
        BoardFail(title, "The DCX motion-control library is not available on this computer, so the Omvelt "
                         "interface cannot drive its motors");
    const std::int16_t h = MotionControlLib().MCOpen(board, 2, "");
    // Stored before any check, so that ReleaseAfterFailedStart can close the board when one of the
    // later checks refuses it. A failed open therefore leaves a negative number here, which is why
    // users of the handle test for values above 0 and not just for 0.
    Omvelt.DCXHandles[board] = h;
    if (h < 0) BoardFail(title, "Unable to load DCX motor controller device driver for board " + Str(board));
    // The version is checked once, on board 0, and before the configuration is read, so that a
    // library too old for this interface is reported first.
    if (board == 0) OmveltDCXGetVersion(h);
    DCXConfiguration config;
    MotionControlLib().MCGetConfiguration(h, config);
    Omvelt.DCXControllerTypes[board] = config.ControllerType;
    OmveltDCXErrorMessage(MotionControlLib().MCGetError(h), std::string(title));
    if (config.ControllerType == 0)
        BoardFail(title, "No DCX motor controller setup configured for DCX board " + Str(board));
    // Code that picks digital lines tests for the PC-100 and takes anything else as a PCI-100;
    // this refusal is what makes that choice valid.
    if (config.ControllerType != kDCXPC100 && config.ControllerType != kDCXPCI100)
        BoardFail(title, "PC-100 or PCI-100 DCX motor controller type not found for DCX board " + Str(board));
    return config.NumberOfModules;
}

// After a failed start-up: everything this start opened is closed again, so
// that no board or port stays held by a program that is about to end. A close
// that fails here says nothing over the failure that caused it.
void ReleaseAfterFailedStart() {
    // Works from the shared handles and not from a record of steps, so it serves a start that
    // stopped at any point.
    for (int b = 0; b <= 1; ++b) CloseQuietly(Omvelt.DCXHandles[b], [](std::int16_t h) { MotionControlLib().MCClose(h); });
    for (int d = 1; d <= kCounterTimerDevices; ++d)
        CloseQuietly(CounterTimer.Handles[d], [](std::int32_t h) { CounterTimerLib().DCC20AX_Close(h); });
    for (std::int32_t* h : {&PHABoards.PHAHandle, &PHABoards.GainBiasHandle})
        CloseQuietly(*h, [](std::int32_t handle) { PHABoardLib().PHA_Close(handle); });
    OmveltJEOLClosePort();
}

}  // namespace

std::string DCXVersion::Text() const { return " " + std::to_string(major) + "." + std::to_string(minor); }

// The word 0x02030A03 has 0x03 in byte 0 and 0x0A in byte 1, which gives library version 3.10.
// Kept as two numbers, it passes a test for 3.2, where a decimal fraction 3.10 would fall below
// it.
DCXVersion DCXLibraryVersion(std::uint32_t word) {
    return {static_cast<int>(word & 0xFFu), static_cast<int>((word >> 8) & 0xFFu)};
}

// From the same word 0x02030A03, byte 2 is 0x03 and byte 3 is 0x02, which gives driver version
// 3.2.
DCXVersion DCXDriverVersion(std::uint32_t word) {
    return {static_cast<int>((word >> 16) & 0xFFu), static_cast<int>((word >> 24) & 0xFFu)};
}

// The empty text is the sign for "no error" that OmveltDCXErrorMessage tests, so a real error must
// never be given an empty text here.
std::string OmveltDCXErrorText(std::int32_t code) {
    switch (code) {
        case 0:
        case 11:
        case 16: return "";
        case 1: return "No controller assigned for this ID";
        case 2: return "Driver out of handles";
        case 3: return "Cannot open - exclusive";
        case 4: return "Controller already open in different mode";
        case 5: return "Controller doesn't support this mode";
        case 6: return "Couldn't initialize the device driver";
        case 7: return "Controller hardware not present";
        case 8: return "Memory allocation error";
        case 12: return "Function is obsolete";
        case 13: return "Invalid controller handle";
        case 14: return "Invalid window handle";
        case 15: return "Axis number out of range";
        case 17: return "Cannot select ALL AXES for function";
        case 18: return "Parameter was out of range";
        case 19: return "Constant value inappropriate";
        case 20: return "Unexpected or unknown reply";
        case 21: return "Controller failed to reply";
        case 22: return "Reply size incorrect";
        case 23: return "Wrong axis for reply";
        case 24: return "Reply is for different command";
        case 25: return "Controller failed to respond";
        case 26: return "Block mode error";
        case 27: return "Communications port error";
        // Codes without a text of their own, such as 9 and 10, also end here and are treated as
        // errors, with the number kept in the message.
        default: return "Unknown MCAPI error (number=" + Str(static_cast<int>(code)) + ")";
    }
}

// Meant to be called straight after a library call with the code of MCGetError: it returns only if
// the code is harmless, so callers need no test of their own.
void OmveltDCXErrorMessage(std::int32_t code, const std::string& caller) {
    const std::string text = OmveltDCXErrorText(code);
    if (text.empty()) return;
    OmveltFail("OmveltDCXErrorMessage (from " + caller + ")", text);
}

void OmveltInitInterface() {
    constexpr std::string_view title = "OmveltInitInterface";
    try {
        BoardGuard(title, [&] {
            // Without the beam counter the Faraday and absorbed-current reads
            // of the board never finish, and a beam measurement would wait
            // until stopped.
            if (Settings.CounterTimerType == 0 && Settings.CounterTimerBeamChannel == 0 &&
                Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs > 0)
                BoardFail(title, "CounterTimerBeamChannel=0 cannot be used with the Omvelt interface and its "
                                 "counter-timer board: the beam current would never be read. Set "
                                 "CounterTimerBeamChannel=1 in " + Files.ProgramIniFile);
            IOWriteLog("Initializing Omvelt Interface");
            // Without motors no board is opened and the handles stay 0, so blanking the beam and
            // filament standby are refused later for want of a handle.
            if (OmveltInterfaceMotors() > 0) OmveltDCXInitController();
            if (CountingSum() > 0) {
                // Any type but 0 means simulated counters, which the demo interface sets up; no
                // counter-timer board is opened then.
                if (Settings.CounterTimerType != 0) DemoInitInterface();
                else TCOpenTimerCounter(Settings.CounterTimerDeviceNames, static_cast<std::int16_t>(CountingSum()));
                if (Settings.PHAHardwarePresent) PHAInitHardware(Settings.PHAHardwareDeviceName);
                if (Settings.PHAGainBiasPresent) PHAInitGainBias(Settings.PHAGainBiasDeviceName);
                if (Settings.PHAInteDiffPresent) PHAInitInteDiff(Settings.PHAInteDiffDeviceName);
                if (Settings.PHADeadtimePresent) PHAInitDeadtime(Settings.PHADeadtimeDeviceName);
            }
            IOWriteLog("Omvelt Interface Initialized");
            if (ColumnLinkWanted()) OmveltJEOLOpenPort();
            if (Settings.OperatingVoltageType == 1 && Settings.OperatingVoltagePresent) {
                // The same string carries the command out and the reply back: after the call
                // "ACCS" has been replaced by the column's answer. The port must already be open,
                // hence the place after OmveltJEOLOpenPort.
                std::string reply = "ACCS";
                OmveltJEOLString(1, reply);
                IOWriteLog("JEOL Accelerating Voltage Status: " + reply);
            }
        });
    } catch (const Abort&) {
        // What was opened is released first and the failure then passed on, so the caller still
        // sees that the start did not succeed.
        ReleaseAfterFailedStart();
        throw;
    }
}

// The settings are tested again here, not remembered from the start, so the motor, counter and
// column settings must stay unchanged while the interface is open.
void OmveltCloseInterface() {
    BoardGuard("OmveltCloseInterface", [&] {
        if (OmveltInterfaceMotors() > 0) OmveltDCXCloseController();
        if (CountingSum() > 0) {
            if (Settings.CounterTimerType != -1) TCCloseTimerCounter();
            if (Settings.PHAHardwarePresent) PHACloseHardware();
            if (Settings.PHAGainBiasPresent) PHACloseGainBias();
            if (Settings.PHAInteDiffPresent) PHACloseInteDiff();
            if (Settings.PHADeadtimePresent) PHACloseDeadtime();
        }
        if (ColumnLinkWanted()) {
            IOWriteLog("Closing Serial Port for Omvelt JEOL Column Control...");
            OmveltJEOLClosePort();
        }
    });
}

// Goes over the motors in separate passes: all module types are checked before any filter or
// motion value is written, and all values are written before the first axis is enabled. A wrong
// module is thus found before an axis has been powered with settings meant for another.
void OmveltDCXInitController() {
    constexpr std::string_view title = "OmveltDCXInitController";
    BoardGuard(title, [&] {
        IOWriteLog("DCX initialization started...");
        int axes = OpenBoard(title, 0);
        // The second board is opened only when the motors do not fit on the first. With 10 motors,
        // boards of 8 and 2 modules are accepted, 8 and 1 are refused, and 8 and 4 pass with a
        // warning in the log.
        if (OmveltInterfaceMotors() > kDCXMaxAxes) axes += OpenBoard(title, 1);
        if (axes < OmveltInterfaceMotors()) BoardFail(title, "Insufficient motor modules on DCX board(s)");
        if (axes > OmveltInterfaceMotors()) IOWriteLog("Warning from OmveltDCXInitController: extra DCX modules found");

        for (std::int16_t m = 1; m <= OmveltInterfaceMotors(); ++m) {
            std::int16_t b = 0, a = 0;
            OmveltGetBoardMotorNumber(m, b, a);
            const std::int16_t h = Omvelt.DCXHandles[b];
            DCXConfiguration config;
            MotionControlLib().MCGetConfiguration(h, config);
            OmveltDCXErrorMessage(MotionControlLib().MCGetError(h), std::string(title));
            // The axis is checked before it is used as an index. Motor 17 would be axis 9 of board
            // 1, past the end of a board; it gets type 0 here and is refused below.
            const std::int16_t type = a >= 1 && a <= kDCXMaxAxes ? config.ModuleTypes[static_cast<std::size_t>(a)] : 0;
            if (Flags.DebugMode)
                IOWriteLog("Board " + Str(b) + ", motor " + Str(m) + ", module type " + Str(type));
            if (type != 4 && type != 5)
                BoardFail(title, "Incorrect module type on board " + Str(b) + " module number " + Str(a));
            OmveltSetOperatingMode(m, 0);
        }

        for (std::int16_t m = 1; m <= OmveltInterfaceMotors(); ++m) {
            std::int16_t b = 0, a = 0;
            OmveltGetBoardMotorNumber(m, b, a);
            const std::int16_t h = Omvelt.DCXHandles[b];
            DCXFilterConfig filter;
            // The present filter is read first and only four of its fields are replaced, so that
            // whatever else the structure holds goes back to the board unchanged. The motion
            // settings below are handled in the same way.
            if (MotionControlLib().MCGetFilterConfig(h, a, filter) == 0) BoardFail(title, "Bad get filter returned from motor " + Str(m));
            filter.Gain = Tables.MotorDCXFilter1[m];
            filter.DerivativeGain = Tables.MotorDCXFilter2[m];
            filter.IntegralGain = Tables.MotorDCXFilter3[m];
            filter.IntegrationLimit = Tables.MotorDCXFilter4[m];
            if (MotionControlLib().MCSetFilterConfig(h, a, filter) == 0) BoardFail(title, "Bad set filter returned from motor " + Str(m));
            DCXMotionConfig motion;
            if (MotionControlLib().MCGetMotionConfig(h, a, motion) == 0) BoardFail(title, "Bad get motion returned from motor " + Str(m));
            motion.Acceleration = Tables.MotorDCXAccelerations[m];
            motion.Velocity = Tables.MotorDCXVelocities[m];
            motion.MotionValue = Tables.MotorDCXMotionValues[m];
            motion.MotionFlags = Tables.MotorDCXMotionFlags[m];
            if (MotionControlLib().MCSetMotionConfig(h, a, motion) == 0) BoardFail(title, "Bad set motion returned from motor " + Str(m));
        }

        for (std::int16_t m = 1; m <= OmveltInterfaceMotors(); ++m) {
            std::int16_t b = 0, a = 0;
            OmveltGetBoardMotorNumber(m, b, a);
            const std::int16_t h = Omvelt.DCXHandles[b];
            // A trial of each axis: it is switched on and off again with the error flag read after
            // both steps. The axes are left off when the start-up ends.
            MotionControlLib().MCEnableAxis(h, a, true);
            if (OmveltGetMotorError(m)) BoardFail(title, "Motor error returned from motor " + Str(m));
            MotionControlLib().MCEnableAxis(h, a, false);
            if (OmveltGetMotorError(m)) BoardFail(title, "Motor error returned from motor " + Str(m));
            OmveltDCXErrorMessage(MotionControlLib().MCGetError(h), std::string(title));
        }

        // The controller type is known by now, since OpenBoard stored it, and it decides the
        // layout of the digital lines.
        if (Omvelt.DCXControllerTypes[0] == kDCXPC100) OmveltDCXInitDigitalPC();
        else OmveltDCXInitDigitalPCI();
        IOWriteLog("DCX initialization completed");
    });
}

void OmveltDCXInitDigitalPC() {
    constexpr std::string_view title = "OmveltDCXInitDigitalPC";
    BoardGuard(title, [&] {
        ConfigureDigital(title, {{1, 10, true}, {2, 10, true}, {3, 10, true}, {4, 9, false}, {5, 9, false},
                                 {6, 9, false}, {7, 9, false}, {8, 9, false}, {9, 9, false}, {10, 9, false},
                                 {11, 8, true, 2}, {12, 6, true}, {13, 6, true}, {14, 6, true}, {15, 6, true},
                                 {16, 6, true}});
    });
}

void OmveltDCXInitDigitalPCI() {
    constexpr std::string_view title = "OmveltDCXInitDigitalPCI";
    BoardGuard(title, [&] {
        ConfigureDigital(title, {{1, 8, false}, {2, 8, false}, {3, 8, false}, {4, 8, false}, {4, 8, false},
                                 {5, 8, false}, {6, 8, false}, {9, 8, true}, {10, 8, true}, {11, 8, true},
                                 {12, 4, true}, {13, 4, true}, {14, 4, true}, {15, 4, true}, {16, 4, true}});
    });
}

void OmveltDCXGetVersion(std::int16_t handle) {
    constexpr std::string_view title = "OmveltDCXGetVersion";
    BoardGuard(title, [&] {
        const std::uint32_t word = MotionControlLib().MCGetVersion(handle);
        const DCXVersion driver = DCXDriverVersion(word);
        const DCXVersion library = DCXLibraryVersion(word);
        IOWriteLog("DCX Driver version number " + driver.Text());
        IOWriteLog("DCX DLL version number " + library.Text());
        if (library < DCXVersion{2, 0})
            BoardFail(title, "DCX DLL version number " + library.Text() +
                                 " is installed. Please contact Omvelt immediately to upgrade to v. 2.0 or later of "
                                 "the MCAPI driver.");
        // A library from 2.0 up to but not including 3.2 is good enough as long as no joystick is
        // set.
        if (library < DCXVersion{3, 2} && Settings.JoyStickType > 0)
            BoardFail(title, "DCX DLL version number " + library.Text() +
                                 " of the MCAPI driver does not support some functions required by the "
                                 "JoyStickType=1 (velocity mode). Contact Omvelt for the necessary hardware and "
                                 "software upgrades.");
    });
}

void OmveltDCXCloseController() {
    constexpr std::string_view title = "OmveltDCXCloseController";
    BoardGuard(title, [&] {
        // Has to come before the boards are closed, because freeing the motors still needs their
        // handles.
        OmveltFreeAllMotors();
        IOWriteLog("Turning digital I/O channels off");
        std::int16_t& h0 = Omvelt.DCXHandles[0];
        if (h0 == 0) BoardFail(title, HandleMessage(0));
        if (Omvelt.DCXControllerTypes[0] == kDCXPC100) {
            for (std::int16_t c : {1, 2, 3}) MotionControlLib().MCEnableDigitalIO(h0, c, false);
        } else {
            for (std::int16_t c : {8, 9}) MotionControlLib().MCEnableDigitalIO(h0, c, false);
        }
        for (std::int16_t b = 0; b <= 1; ++b) {
            if (b == 1 && OmveltInterfaceMotors() <= kDCXMaxAxes) break;
            std::int16_t& h = Omvelt.DCXHandles[b];
            // Passes over a board that is not open or whose open failed with a negative handle.
            if (h <= 0) continue;
            IOWriteLog("Closing motor controller driver for board " + Str(b));
            MotionControlLib().MCClose(h);
            // `h` refers to the shared handle, so this marks the board as closed for everything
            // that tests it, and a later OmveltFaraday is refused instead of using a closed
            // handle.
            h = 0;
        }
    });
}

void OmveltDCXResetController() {
    constexpr std::string_view title = "OmveltDCXResetController";
    BoardGuard(title, [&] {
        if (OmveltInterfaceMotors() == 0) return;
        IOWriteLog("DCX general controller reset started...");
        // Handles of its own: the interface's open handles stay as they are.
        const int boards = OmveltInterfaceMotors() > kDCXMaxAxes ? 2 : 1;
        FixedArray<std::int16_t, 0, 1> handles{};
        for (std::int16_t b = 0; b < boards; ++b) {
            handles[b] = MotionControlLib().MCOpen(b, 2, "");
            if (handles[b] < 0) {
                // Board 0 was opened in the previous round and is held only by this local handle,
                // so it has to be closed before the failure ends the procedure.
                if (b == 1) MotionControlLib().MCClose(handles[0]);
                BoardFail(title, "Unable to load DCX motor controller device driver for board " + Str(b));
            }
        }
        MotionControlLib().MCWait(handles[0], 0.5);
        for (std::int16_t m = 1; m <= OmveltInterfaceMotors(); ++m) {
            std::int16_t b = 0, a = 0;
            OmveltGetBoardMotorNumber(m, b, a);
            // The controller's own count becomes 0, and the position shown so far is taken over as
            // the offset: a motor shown at 120.5 gets the offset 120.5.
            MotionControlLib().MCSetPosition(handles[b], a, 0.0);
            OmveltDCXErrorMessage(MotionControlLib().MCGetError(handles[b]), std::string(title));
            // The displayed position stays where it was.
            Instrument.MotorOffsets[m] = Instrument.MotorPositions[m];
        }
        for (std::int16_t b = 0; b < boards; ++b) MotionControlLib().MCClose(handles[b]);
        IOWriteLog("DCX motor controller reset and positions zeroed");
    });
}

// With eight axes to a board, motor 8 is board 0, axis 8, and motor 10 is board 1, axis 2. A
// number below 1 or above the configured motors is refused, so callers can use both results as
// they come.
void OmveltGetBoardMotorNumber(std::int16_t motor, std::int16_t& board, std::int16_t& axis) {
    if (motor < 1 || motor > OmveltInterfaceMotors())
        OmveltFail("OmveltGetBoardMotorNumber", "Motor number out of range");
    board = motor <= kDCXMaxAxes ? 0 : 1;
    axis = static_cast<std::int16_t>(motor <= kDCXMaxAxes ? motor : motor - kDCXMaxAxes);
}

void OmveltFaraday(std::int16_t mode) {
    constexpr std::string_view title = "OmveltFaraday";
    BoardGuard(title, [&] {
        const std::int16_t h = Omvelt.DCXHandles[0];
        if (h <= 0) BoardFail(title, HandleMessage(0));
        std::int16_t channel = 9;
        if (Omvelt.DCXControllerTypes[0] == kDCXPC100) channel = Settings.FaradayCupPresent ? 3 : 1;
        MotionControlLib().MCEnableDigitalIO(h, channel, mode == 1);
    });
}

void OmveltFilamentStandby(std::int16_t mode) {
    constexpr std::string_view title = "OmveltFilamentStandby";
    OmveltGuard(title, [&] {
        const std::int16_t h = Omvelt.DCXHandles[0];
        if (h <= 0) OmveltFail(title, HandleMessage(0));
        if (Omvelt.DCXControllerTypes[0] == kDCXPC100) {
            // Standby has a line of its own on the PC-100, so the state of the beam does not
            // matter here.
            MotionControlLib().MCEnableDigitalIO(h, 2, mode == 1);
            return;
        }
        // The PCI-100 blanks the beam and holds the filament in standby on one
        // output: taking the filament out of standby must not unblank a beam
        // that is meant to stay blanked.
        MotionControlLib().MCEnableDigitalIO(h, 9, mode == 1 || !Instrument.BeamOn);
    });
}

std::int16_t OmveltCrystalBusyChannel(std::int16_t spectrometer) {
    return static_cast<std::int16_t>(Omvelt.DCXControllerTypes[0] == kDCXPC100 ? spectrometer + 4 : spectrometer);
}

}  // namespace tarvelin
