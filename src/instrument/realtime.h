#pragma once
// The instrument operations. Every part of the program that drives the
// instrument calls these dispatchers; each checks its arguments, calls the
// driver of the configured interface type (Settings.InterfaceType) and keeps
// the program's picture of the instrument (base/instrument_state.h) up
// to date. A failure blanks the beam, shows its message titled with the
// dispatcher's name and raises a refusal.
//
// Motors are numbered 1..T for the tunable spectrometers, then the stage
// axes; scalers 1..F+T, fixed spectrometers first.

#include <cstdint>
#include <string>

#include "instrument/driver.h"

namespace tarvelin {

struct SampleRecord;

// --- Interface start and close (the start-up and shutdown of the program).
// Unless the instrument is already interfaced, asks whether to interface to
// it: No leaves RealTimeMode clear and returns; Yes sets RealTimeMode and
// initialises the driver, whose failure ends the program (EndProgram).
void RealTimeInitInterface();
void RealTimeCloseInterface();
// Refuses settings the configured interface cannot honour (ends the program).
void RealTimeCheckInterfaceSettings();
// The energy-dispersive and imaging interfaces, when configured present.
void RealTimeEDSOpen();
void RealTimeImageInit();
void RealTimeEDSClose();
void RealTimeImageClose();
// Reads every position, sends the default PHA and detector settings, turns
// the filament standby off and inserts the Faraday cup (DefaultBlankBeamFlag)
// or removes it.
void RealTimeSetDefaultState();
// The status window of the start-up: 1 shows that the interface is being
// initialised and waits a second, 2 hides it, 3 shows that the default state
// is being set.
void RealTimeInitStatus(std::int16_t mode);
// Reads every motor and the crystal of every tunable spectrometer; a motor
// newly found outside its limits sounds one beep.
void RealTimeGetAllPositions();
// Mode 1 inserts the Faraday cup or blanks the beam, 2 removes it or unblanks,
// then waits the configured Faraday-in or Faraday-out time; BeamOn follows.
void RealTimeFaraday(std::int16_t mode);

// --- Motors.
// Starts a move; the W target is rounded in place.
void RealTimeMoveMotor(std::int16_t motor, float& position);
void RealTimeGetMotorPosition(std::int16_t motor);
void RealTimeGetMotorPosition2(std::int16_t motor, float& position);
void RealTimeGetMotorStatus(std::int16_t motor, bool& done);
void RealTimeSetMotor(std::int16_t motor, float position);
void RealTimeStopAllMotors();
void RealTimeFreeAllMotors();
void RealTimeChangeSpeed(std::int16_t motor, float percent);
void RealTimeMoveStageMotors(std::int16_t keepW, float x, float y, float z, float& w);
void RealTimeGetStageMotorPositions();
void RealTimeGetStageMotorPositions2(float& x, float& y, float& z, float& w);
void RealTimePauseMotor(std::int16_t motor, bool pause, float percent);
void RealTimeCheckMotor(std::int16_t motor);
void RealTimeSetVelocity(std::int16_t motor, float velocity);
float RealTimeGetVelocity(std::int16_t motor);
void RealTimeSetOperatingMode(std::int16_t motor, std::int16_t mode);
std::int16_t RealTimeGetOperatingMode(std::int16_t motor);
bool RealTimeGetTrajectoryComplete(std::int16_t motor);
void RealTimeGetTargetActualDifference(std::int16_t motor, double& target, double& actual);
void RealTimeSetMotorOff(std::int16_t motor);
void RealTimeSetTiltRotation(float tilt, float rotation);
void RealTimeGetTiltRotation();
void RealTimeGetTiltRotationStatus(bool& done);
void RealTimeMoveRowland(std::int16_t spectrometer, float rowland);
void RealTimeGetRowlandStatus(std::int16_t spectrometer, bool& done);
void RealTimeGetRowlandPosition(std::int16_t spectrometer);
void RealTimeGetAllStatusCounts();

// --- Backlash: records whether a move about to start approaches its target
// from the backlash side over at least the backlash distance.
void RealTimeCheckBacklash(std::int16_t motor, float target);

// --- Crystals, counters, PHA, detectors.
void RealTimeChangeCrystal(std::int16_t spectrometer, const std::string& crystal);
void RealTimeGetCrystalStatus(std::int16_t spectrometer, bool& done);
void RealtimeGetCrystalPosition(std::int16_t spectrometer, std::string& crystal);
void RealTimeStartCounts(std::int16_t scaler, float countTime, std::int32_t maxCounts, std::int16_t channel,
                         const SampleRecord& sample);
void RealTimeGetCounts(std::int16_t scaler, std::int16_t channel, bool& done);
void RealTimeStopAllCounters();
void RealTimeSetPHAParameters(std::int16_t scaler, float baseline, float window, float gain, float bias,
                              std::int16_t mode, float deadTime);
void RealTimeGetPHA(std::int16_t scaler, PHASettings& pha);
void RealTimeSetDetector(std::int16_t scaler, const std::string& slitSize, const std::string& slitPosition,
                         const std::string& mode);
void RealTimeSetDetector2(std::int16_t kind, std::int16_t scaler, std::int16_t size, std::int16_t position,
                          std::int16_t mode);
void RealTimeGetDetectorStatus(std::int16_t scaler, bool& done);

// --- Detector exchange: the spectrometer's position and Rowland value, and a
// move of both that waits until both are done.
void DetectorExchangeSaveCurrent(std::int16_t spectrometer, float& position, float& rowland);
void DetectorExchangeMove(std::int16_t spectrometer, float position, float rowland);

}  // namespace tarvelin
