#pragma once
// Interface type 6: an SX-50/51 microprobe through its interface library.
// Spectrometers 1..NumberOfTunableSpecs and stage X, Y, Z move through the
// library's direct calls, as do the counters, PHA, beam current and focus;
// column conditions, the sample light, magnification, crystal names and
// shutdown go through the instrument's two text consoles (1 SEM, 2 WDS).
// Every wait runs on the program clock and ends: a move after 100 s, a
// crystal change, a named condition and the auto focus after 300 s.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/one_based.h"
#include "base/config_tables.h"
#include "drivers/last_conditions.h"
#include "instrument/driver.h"

namespace tarvelin {

struct SX50State {
    std::int32_t SX50Handle = 0;  // 0: not initialised
    Array1<std::int16_t, MAXMOTOR> SX50ReducedSpeedFlags{};
    Array1<float, MAXMOTOR> SX50ReducedSpeedPercents{};
    Array1<double, MAXMOTOR> SX50MoveDeadlines{};         // 0: no move watched
    Array1<double, MAXSPEC> SX50CrystalFlipDeadlines{};   // 0: no change watched
    bool SX50SampleLightDimmed = false;
    VendorLastConditions SX50LastConditions;
};
inline SX50State SX50;

// The longest a move, a crystal change, a named condition's settling and an
// auto focus may take, in seconds.
inline constexpr double kSX50MoveSeconds = 100;
inline constexpr double kSX50CrystalSeconds = 300;
inline constexpr double kSX50SettleSeconds = 300;

void SX50InitInterface();
void SX50CloseInterface();
void SX50MoveMotor(std::int16_t motor, float target);
bool SX50GetMotorStatus(std::int16_t motor);
float SX50GetMotorPosition(std::int16_t motor);
void SX50SetMotor(std::int16_t motor, float& position);
void SX50StopMotor(std::int16_t motor);
void SX50StopAllMotors();
void SX50ChangeSpeed(std::int16_t motor, float percent);
// The speed a reduced move starts at, 3..127.
std::int16_t SX50ReducedSpeed(float percent);
void SX50ChangeCrystal(std::int16_t spectrometer, const std::string& crystal);
bool SX50GetCrystalStatus(std::int16_t spectrometer);
void SX50GetCrystalPosition(std::int16_t spectrometer, std::string& crystal);
void SX50StartCounts(std::int16_t scaler, float countTime, std::int32_t maxCounts);
bool SX50GetCounts(std::int16_t scaler, double& counts, float& elapsed);
void SX50StopAllCounters();
void SX50SetPHAParameters(std::int16_t scaler, float baseline, float window, float gain, float bias,
                          std::int16_t mode, float deadTime);
void SX50GetPHAParameters(std::int16_t scaler, float& baseline, float& window, float& gain, float& bias,
                          std::int16_t& mode, float& deadTime);
// The whole part of value x factor, formed so that a product meant to be a
// whole number (4.3 x 10) is not cut one lower by the binary form.
std::int32_t SX50ScaledValue(float value, float factor);
void SX50SetConditions(float takeoff, float kiloVolts, float beamCurrent, float beamSize);
void SX50SetColumnCondition(float takeoff, float kiloVolts, float beamCurrent, float beamSize,
                            const std::string& name);
void SX50GetConditions(float& takeoff, float& kiloVolts, float& beamCurrent, float& beamSize);
void SX50Faraday(std::int16_t mode);
bool SX50GetFaraday(float& current);
void SX50FilamentStandby(std::int16_t mode);
void SX50SetMagnification(float magnification);
void SX50GetMagnification(float& magnification);
void SX50AutoFocus();
void SX50ROMStartPeak(std::int16_t spectrometer, float peakSize);
bool SX50ROMWaitPeak(std::int16_t spectrometer);
void SX50UpdateRemoteDisplay(std::int16_t scaler, const std::string& element);
void SX50Shutdown();
void SX50StringWriteRead(std::int16_t device, std::int16_t mode, const std::string& command, std::string& reply);
void SX50StringOutput(std::int16_t device, const std::string& text);
void SX50StringInput(std::int16_t device, std::string& text);
// Checks one library result: after a 0 the library's error number, when
// above 0, is reported titled `title` after the beam is blanked.
void SX50GetError(std::int32_t result, std::string_view title);
std::string SX50GetErrorText(std::int32_t number);

// The choice among repeated readings: a second reading agreeing with the
// first keeps the first; otherwise `disagree` is told and a third decides
// (agreeing with the first, then with the second); when all three differ
// `threeDiffer` is told and a fourth reading is the result.
double SX50Vote(double first, const std::function<double()>& read, const std::function<void(double, double)>& disagree,
                const std::function<void(double, double, double)>& threeDiffer);

std::unique_ptr<InstrumentDriver> MakeSX50Driver();

}  // namespace tarvelin
