#pragma once
// Interface type 3: the SESAME spectrometer and stage controller on the
// serial line. Every command is one text line ended by a carriage return; a
// command that asks for something is answered by one line of at most 32
// characters. Activities return at once and are polled for their status.

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/serial/serial_link.h"
#include "instrument/driver.h"

namespace tarvelin {

inline constexpr std::size_t kSesameReplyMaxLength = 32;

// Every reply is a line and the lines carry no name of what they answer:
// one key holds them all.
inline constexpr int kSesameReplyKey = 0;

struct SesameState {
    std::string SESAMEAutoBlankSetting;
    bool SESAMEReadInProgress = false;
    // The replies the controller owes and the one a command awaits.
    SerialReplyLedger SESAMEReplies;
};
inline SesameState Sesame;

// The number formats of the commands.
std::string SesamePosition(float v);     // "####.0000", trimmed
std::string SesameCountTime(float v);    // "###.00", trimmed
std::string SesamePHAVolts(float v);     // "##.00" right-aligned in 6
std::string SesameGain(float v);         // "#####.00" right-aligned in 9
std::string SesameBias(float v);         // "####0" right-aligned in 6

void SESAMEStringOutput(std::string& text);
std::string SESAMEStringInput();
// Mode 1 also reads the reply into `text`.
void SESAMEString(std::int16_t mode, std::string& text);
void SESAMEStringClear();

void SESAMEInitInterface();
void SESAMECloseInterface();
void SESAMEMoveMotor(std::int16_t motor, float target);
bool SESAMEGetMotorStatus(std::int16_t motor);
float SESAMEGetMotorPosition(std::int16_t motor);
void SESAMESetMotor(std::int16_t motor, float position);
void SESAMEStopAllMotors();
void SESAMEChangeCrystal(std::int16_t spectrometer, const std::string& crystal);
bool SESAMEGetCrystalStatus(std::int16_t spectrometer);
void SESAMEGetCrystalPosition(std::int16_t spectrometer, std::string& crystal);
void SESAMEStartCounts(std::int16_t scaler, float countTime);
bool SESAMEGetCounts(std::int16_t scaler, double& counts, float& elapsed);
void SESAMEStopAllCounters();
void SESAMESetPHAParameters(std::int16_t scaler, const PHASettings& pha);
void SESAMEGetPHAParameters(std::int16_t scaler, PHASettings& pha);
void SESAMESetConditions();
void SESAMEFaraday(std::int16_t mode);
bool SESAMEGetFaraday(float& current);
bool SESAMEGetAbsorbed(float& current);
void SESAMEROMStartPeak(std::int16_t spectrometer);
bool SESAMEROMWaitPeak(std::int16_t spectrometer);

std::unique_ptr<InstrumentDriver> MakeSesameDriver();

}  // namespace tarvelin
