#pragma once
// The serial link to a JEOL column on interface type 1. Each command goes out
// as a line feed, the command word (and for a setting a blank and its
// argument) and a carriage return; the column answers one line: "!", a
// status digit (0 accepted), then the reply text, ended by a carriage return.
// Settings already sent are remembered so that an unchanged request is not
// sent again; the memory is cleared whenever the port is opened, because the
// column may have been restarted meanwhile.

#include <cstdint>
#include <string>

namespace tarvelin {

// What was last sent to the column.
struct JEOLColumnControlState {
    float LastAccKiloVolts = 0;
    float LastHTKiloVolts = 0;
    float LastBeamCurrent = 0;
    std::int16_t LastCoarseCurrent = 0, LastFineCurrent = 0;
    float LastBeamCurrent2 = 0;
    std::int16_t LastCurrentSetting = 0;
    float LastBeamSize = 0;
    std::int16_t LastCoarseSize = 0, LastFineSize = 0;
    float LastBeamSize2 = 0;
    std::int16_t PendingSizeCode = 0, LastSizeCode = 0;
    std::string ColumnCondition;
};
inline JEOLColumnControlState JEOLColumnControl;

// The longest reply the column sends before its carriage return.
inline constexpr std::size_t kColumnReplyMaxLength = 32;
// How long a command waits for its reply before it is given up.
inline constexpr double kColumnReplyTimeoutSeconds = 10.0;
// The most a clearing of the link's input reads, and how long it may take.
inline constexpr std::int64_t kColumnClearMaxBytes = 64 * 1024;
inline constexpr std::int64_t kColumnClearMilliseconds = 1000;
// The ranges a column query's value can have: accelerating voltage (kV) and
// magnification.
inline constexpr double kColumnMaxKilovolts = 100;
inline constexpr double kColumnMaxMagnification = 1e7;

// The serial device of SerialPort n is /dev/ttyS(n-1), unless a device was
// set here (tests point it at a pseudo-terminal); "" restores the default.
// Returns the previous setting.
std::string SetColumnPortDevice(std::string device);
std::string ColumnPortDevice();

// Opens the port with the Serial settings (baud, parity, data and stop bits,
// handshaking) and forgets what was last sent; closes it again.
void OmveltJEOLOpenPort();
void OmveltJEOLClosePort();
bool OmveltJEOLPortIsOpen();

// Sends `text`; with mode 1 then reads the reply into `text`.
void OmveltJEOLString(std::int16_t mode, std::string& text);
void OmveltJEOLStringOutput(const std::string& text);
void OmveltJEOLStringInput(std::string& text);
void OmveltJEOLStringClear();

// Accelerating voltage, control type 1 ("ACC" in kV) and 2 ("HT" codes).
void OmveltJEOLSetOperatingVoltage(float kilovolts);
void OmveltJEOLGetOperatingVoltage(float& kilovolts);
void OmveltJEOLSetOperatingVoltage2(float kilovolts);
void OmveltJEOLGetOperatingVoltage2(float& value);
void OmveltJEOLGetCalibrationKilovolts2(float kilovolts, std::int16_t& code);

// Beam current, control type 1 (coarse and fine condenser) and 2 (one
// condenser setting).
void OmveltJEOLSetBeamCurrent(float current);
void OmveltJEOLGetCalibrationBeamCurrent(float current, std::int16_t& coarse, std::int16_t& fine);
void OmveltJEOLSetBeamCurrent2(float current);
void OmveltJEOLGetCalibrationBeamCurrent2(float current, std::int16_t& setting);

// Beam size, control type 1 (coarse and fine objective) and 2 ("PD" codes).
void OmveltJEOLSetBeamSize(float size);
void OmveltJEOLGetCalibrationBeamSize(float size, std::int16_t& coarse, std::int16_t& fine);
void OmveltJEOLSetBeamSize2(float size);
void OmveltJEOLGetCalibrationBeamSize2(float size, std::int16_t& code);

void OmveltJEOLSetColumnCondition(float takeoff, float kilovolts, float current, float size, const std::string& name);
void OmveltJeolGetConditions(float& takeoff, float& kilovolts, float& current, float& size);
void OmveltJeolSetMagnification(float magnification);
void OmveltJeolGetMagnification(float& magnification);

}  // namespace tarvelin
