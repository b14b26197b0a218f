#pragma once
// Interface type 1: the Omvelt motion-control interface. One or two DCX
// boards (PC-100 or PCI-100) drive the spectrometer and stage motors; the
// first board's digital lines blank the beam or insert the Faraday cup, put
// the filament in standby and strobe crystal changes. Counts come from the
// counter-timer boards (counter_timer.h) or the simulated counters, PHA
// settings go to the PHA boards (pha_boards.h), and the column of the
// microscope is set over the serial link of column_link.h.
//
// Motors 1..8 are axes 1..8 of board 0, motors 9 and on axes 1.. of board 1.
// Every procedure reports its own failure (IOMsgBox titled with its name) and
// raises a refusal; the operations blank the beam before they report.

#include <cstdint>
#include <string>

#include "base/config_tables.h"
#include "base/one_based.h"
#include "instrument/driver.h"

namespace tarvelin {

struct OmveltInterfaceState {
    FixedArray<std::int16_t, 0, 1> DCXHandles{};          // 0 not open, negative a failed open
    FixedArray<std::int16_t, 0, 1> DCXControllerTypes{};  // 1 PC-100, 8 PCI-100
    // The day count at which a motor's trajectory was first found complete
    // while the axis was still off target; 0 when not waiting.
    Array1<double, MAXMOTOR> MotorSettleStartTimes{};
    std::string OmveltLastColumnCondition;
};
inline OmveltInterfaceState Omvelt;

inline constexpr std::int16_t kDCXPC100 = 1;
inline constexpr std::int16_t kDCXPCI100 = 8;

// --- Start-up, close and board set-up.
void OmveltInitInterface();
void OmveltCloseInterface();
void OmveltDCXInitController();
void OmveltDCXInitDigitalPC();
void OmveltDCXInitDigitalPCI();
void OmveltDCXGetVersion(std::int16_t handle);
// Codes 0, 11 and 16 are no error; any other blanks the beam and is reported
// titled "OmveltDCXErrorMessage (from <caller>)".
void OmveltDCXErrorMessage(std::int32_t code, const std::string& caller);
void OmveltDCXCloseController();
void OmveltDCXResetController();
void OmveltGetBoardMotorNumber(std::int16_t motor, std::int16_t& board, std::int16_t& axis);
// 1 blanks the beam or inserts the Faraday cup, anything else the opposite.
void OmveltFaraday(std::int16_t mode);
// 1 puts the filament in standby, anything else takes it out.
void OmveltFilamentStandby(std::int16_t mode);

// The text of a library error code ("" for the codes that are no error).
std::string OmveltDCXErrorText(std::int32_t code);

// A version of the motion-control library or its driver: the major number
// and the minor digits, compared as numbers ("3.10" is after "3.2").
struct DCXVersion {
    int major = 0;
    int minor = 0;
    friend auto operator<=>(const DCXVersion&, const DCXVersion&) = default;
    // " 3.10", with the leading blank of a number in a message.
    std::string Text() const;
};
// Bytes 0 and 1 of the version word (library), bytes 2 and 3 (driver).
DCXVersion DCXLibraryVersion(std::uint32_t word);
DCXVersion DCXDriverVersion(std::uint32_t word);

// The digital input that reads a tunable spectrometer's crystal-flip-busy
// signal on board 0's controller type.
std::int16_t OmveltCrystalBusyChannel(std::int16_t spectrometer);

// --- Motors.
void OmveltMoveMotor(std::int16_t motor, float position);
bool OmveltGetMotorStatus(std::int16_t motor);
float OmveltGetMotorPosition(std::int16_t motor);
void OmveltSetMotor(std::int16_t motor, float position);
void OmveltCheckMotor(std::int16_t motor);
bool OmveltGetMotorLimit(std::int16_t motor);
bool OmveltGetMotorOn(std::int16_t motor);
bool OmveltGetTrajectoryComplete(std::int16_t motor);
bool OmveltGetMotorError(std::int16_t motor);
void OmveltMotorClearError(std::int16_t motor);
bool OmveltGetMotorFollowingError(std::int16_t motor);
void OmveltSetMotorOff(std::int16_t motor);
void OmveltWait(double seconds);
void OmveltStopAllMotors();
void OmveltFreeAllMotors();
void OmveltChangeSpeed(std::int16_t motor, float percent);
void OmveltPauseMotor(std::int16_t motor, bool pause, float percent);
void OmveltSetVelocity(std::int16_t motor, float velocity);
float OmveltGetVelocity(std::int16_t motor);
void OmveltSetOperatingMode(std::int16_t motor, std::int16_t mode);
std::int16_t OmveltGetOperatingMode(std::int16_t motor);
void OmveltGetTargetActualDifference(std::int16_t motor, double& target, double& actual);

// Steps of the controller for a position in motor units, and back.
double OmveltStepsFromPosition(std::int16_t motor, double position);
double OmveltPositionFromSteps(std::int16_t motor, double steps);

// --- Crystals, counters, PHA, beam current.
void OmveltChangeCrystal(std::int16_t spectrometer, const std::string& crystal);
bool OmveltGetCrystalStatus(std::int16_t spectrometer);
void OmveltGetCrystalPosition(std::int16_t spectrometer, std::string& crystal);
void OmveltStartCounts(std::int16_t scaler, float countTime, std::int32_t maxCounts);
// Counts are whole counts of the board, exact up to its 32-bit limit.
bool OmveltGetCounts(std::int16_t scaler, double& counts, float& elapsed);
void OmveltStopAllCounters();
void OmveltSetPHAParameters(std::int16_t scaler, const PHASettings& pha);
void OmveltStartFaraday(float countTime);
void OmveltStartAbsorbed(float countTime);
bool OmveltGetFaraday(double& counts, float& elapsed);
bool OmveltGetAbsorbed(double& counts, float& elapsed);

// --- Column.
void OmveltSetConditions(float takeoff, float kilovolts, float current, float size);
void OmveltSetColumnCondition(float takeoff, float kilovolts, float current, float size, const std::string& name);
void OmveltSetMagnification(float magnification);
void OmveltGetMagnification(float& magnification);

// The driver of interface type 1 over the procedures above.
std::unique_ptr<InstrumentDriver> MakeOmveltDriver();

}  // namespace tarvelin
