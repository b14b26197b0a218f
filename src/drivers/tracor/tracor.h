#pragma once
// Interface type 4: the Tracor TN-5600 automation controller on the serial
// line. Every command is a frame (start byte 170, the byte count N, the
// command number and its data); most replies are collected later, each filed
// in a mailbox under its command number and taken by the operation's poll.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/one_based.h"
#include "drivers/serial/serial_link.h"
#include "drivers/vendor_driver.h"
#include "instrument/driver.h"

namespace tarvelin {

inline constexpr unsigned char kTracorStartByte = 170;
inline constexpr int kTracorCommands = 39;
inline constexpr int kTracorMaxReply = 32;
inline constexpr int kTracorMaxPoints = 50;
inline constexpr int kTracorCrystalCodes = 17;

struct TracorState {
    // Under each command number: the reply awaited and the replies the
    // controller still owes.
    SerialReplyLedger TracorMailboxes;
    std::array<int, kTracorCommands + 1> TracorLastSubcommands{};
    bool TracorReadInProgress = false;
    // The bytes of a frame whose read was cut off (a stop, a line error, the
    // reply time), and when its last byte came: the rest of it is read as
    // part of it, never as a frame of its own.
    std::string TracorPartialFrame;
    std::int64_t TracorPartialAt = 0;
    Array1<float, MAXSPEC> TracorCountTimes{};
    // When the count last started (the program clock's millisecond count).
    Array1<std::int64_t, MAXSPEC> TracorCountStarts{};
    Array1<int, MAXSPEC> TracorROMPointCount{};
    Array1<int, MAXSPEC> TracorROMPointIndex{};
    std::array<std::array<float, kTracorMaxPoints + 1>, MAXSPEC + 1> TracorROMPointValues{};
    std::array<std::array<float, kTracorMaxPoints + 1>, MAXSPEC + 1> TracorROMPointNumbers{};
};
inline TracorState Tracor;

// Index = code, 1..17.
const std::array<std::string, kTracorCrystalCodes + 1>& TracorCrystalCodes();

// Encodings: a real as four bytes, least significant first, 256 added to a
// non-zero upper half of its single-precision pattern.
std::string TRACOREncodeReal(float value);
float TRACORDecodeReal(const std::string& four);
std::string TRACOREncodeByte(int value);
// Each byte's value right-aligned in 4 characters.
std::string TRACORConvertASCII(const std::string& bytes);
std::int16_t TRACORConvertMotorToCommand(std::int16_t motor);

// The frame layer.
void TRACORStringOutput(const std::string& frame);
std::string TRACORStringInput();
// Mode 1 an outgoing frame, 2 an incoming body.
void TRACORStringCheck(int mode, int count, const std::string& frameOrBody);
// Files one waiting reply; the mailbox of `command` taken ("" when empty).
std::string TRACORCheckPACResponse(int command);
void TRACORStringClear();
// Builds the frame of a command body.
std::string TRACORFrame(const std::string& body);

float TRACORVariableRead(int device, int variable);
void TRACORVariableWrite(int device, int variable, float value);
std::string TRACORStatusText(int status);

void TRACORInitInterface();
void TRACORCloseInterface();
void TRACORSetRemote(bool remote);
void TRACORStopAll();
void TRACORMoveMotor(std::int16_t motor, float target);
bool TRACORGetMotorStatus(std::int16_t motor);
float TRACORGetMotorPosition(std::int16_t motor);
void TRACORSetMotor(std::int16_t motor, float position);
void TRACORStopAllMotors();
void TRACORChangeCrystal(std::int16_t spectrometer, const std::string& crystal);
bool TRACORGetCrystalStatus(std::int16_t spectrometer);
void TRACORGetCrystalPosition(std::int16_t spectrometer, std::string& crystal);
void TRACORStartCounts(std::int16_t scaler, float countTime);
bool TRACORGetCounts(std::int16_t scaler, double& counts, float& elapsed);
void TRACORStopAllCounters();
void TRACORSetPHAParameters(std::int16_t scaler, const PHASettings& pha);
void TRACORGetPHAParameters(std::int16_t scaler, PHASettings& pha);
void TRACORSetConditions();
void TRACORFaraday(std::int16_t mode);
bool TRACORGetFaraday(float& current);
bool TRACORGetAbsorbed(float& current);
void TRACORROMStartPeak(std::int16_t spectrometer, float size);
bool TRACORROMWaitPeak(std::int16_t spectrometer);
void TRACORROMGetData(std::int16_t spectrometer, std::vector<float>& values, std::vector<float>& numbers);

std::unique_ptr<InstrumentDriver> MakeTracorDriver();

}  // namespace tarvelin
