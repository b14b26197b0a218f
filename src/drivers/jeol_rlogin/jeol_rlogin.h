#pragma once
// Interface type 7, the JEOL 8900 over remote-login connections: motors,
// crystals, counts, PHA, the Faraday cup and the beam current, and the
// instrument's own peak search. Each operation sends a command of the
// instrument's command program on the connection of its unit (the
// spectrometer, or 0 for the stage and the beam) and checks the reply; a
// failure blanks the beam before its message, except in the start, the close
// and the Faraday operation itself.

#include <cstdint>
#include <memory>
#include <string>

#include "base/config_tables.h"
#include "base/one_based.h"
#include "instrument/driver.h"

namespace tarvelin {

struct JeolRloginCommand;

inline constexpr double kJeolRloginMoveSeconds = 120;
inline constexpr double kJeolRloginCrystalSeconds = 20;
// A count without its final reply this long after its count time has failed.
inline constexpr double kJeolRloginCountGraceSeconds = 1000;
// A move is done within this distance of its target, whatever the relative
// difference says near 0; a stage axis this close is not moved at all.
inline constexpr float kJeolRloginSkipDistance = 0.0002f;

struct JeolRloginDriverState {
    Array1<float, MAXMOTOR> JeolRloginTargetPositions{};
    Array1<bool, MAXMOTOR> JeolRloginTargetSet{};        // a move asked for the target (0 is a target too)
    Array1<double, MAXMOTOR> JeolRloginMoveDeadlines{};  // 0: no move or crystal change watched
    Array1<std::int16_t, MAXSPEC> JeolRloginCrystalIndexes{};
    Array1<double, MAXSPEC> JeolRloginCountStartTimes{};
    Array1<double, MAXSPEC> JeolRloginCountDeadlines{};
    Array1<bool, MAXSPEC> JeolRloginCountFinalFound{};  // the final reply came with the start's poll
    Array1<double, MAXSPEC> JeolRloginFinalCountTimes{};
    Array1<double, MAXSPEC> JeolRloginFinalCounts{};
    Array1<double, MAXSPEC> JeolRloginPeakDeadlines{};
};
inline JeolRloginDriverState JeolRlogin;

inline constexpr const char* kJeolRloginLineEnd = "\r\n";
inline constexpr const char* kJeolRloginPrompt = "]%>";

void JeolRloginInitInterface(const std::string& lineEnd, const std::string& prompt);
void JeolRloginCloseInterface();
void JeolRloginInitSpectrometer(std::int16_t connection);

void JeolRloginMoveMotor(std::int16_t motor, float position);
float JeolRloginGetMotorPosition(std::int16_t motor);
bool JeolRloginGetMotorStatus(std::int16_t motor);
void JeolRloginStopAllMotors();
void JeolRloginMoveStageMotors(float x, float y, float z, float w);
void JeolRloginGetStageMotorPositions(float& x, float& y, float& z, float& w);

void JeolRloginChangeCrystal(std::int16_t spectrometer, const std::string& crystal);
bool JeolRloginGetCrystalStatus(std::int16_t spectrometer);
void JeolRloginGetCrystalPosition(std::int16_t spectrometer, std::string& crystal);
void JeolRloginGetCrystalName(std::int16_t spectrometer, std::int16_t position, std::string& name);

void JeolRloginStartCounts(std::int16_t spectrometer, float countTime);
bool JeolRloginGetCounts(std::int16_t spectrometer, double& counts, float& elapsed);

void JeolRloginSetPHAParameters(std::int16_t spectrometer, const PHASettings& pha);
void JeolRloginGetPHAParameters(std::int16_t spectrometer, PHASettings& pha);

// 1 inserts the Faraday cup (blanks the beam), anything else removes it.
void JeolRloginFaraday(std::int16_t mode);
// The beam and absorbed current in nA; done at once.
bool JeolRloginGetFaraday(float& current);
bool JeolRloginGetAbsorbed(float& current);

void JeolRloginROMStartPeak(std::int16_t spectrometer);
bool JeolRloginROMWaitPeak(std::int16_t spectrometer);

// A number as the command lines carry it: shortest form, no leading blank.
std::string JeolRloginNumber(float value);

std::unique_ptr<InstrumentDriver> MakeJeolRloginDriver();

}  // namespace tarvelin
