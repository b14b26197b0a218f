#pragma once
// Interface type 8: one tunable spectrometer of an Elionix instrument through
// its spectrometer library, with a Rowland circle that follows the crystal,
// slits and detector modes. Its moves return when they are over, so the
// commanded position is kept as the actual one; since the instrument cannot
// report its spectrometer back, the positions are saved to TARVELIN.COR
// after the start and before the close. The stage is the EDAX stage
// driver's.

#include <cstdint>
#include <memory>
#include <string>

#include "base/config_tables.h"
#include "base/one_based.h"
#include "instrument/driver.h"

namespace tarvelin {

struct ElionixDetectorRecord {
    std::int16_t LastSlitSize = 0;
    std::int16_t LastSlitPosition = 0;
    std::int16_t LastDetectorMode = 0;
};

struct ElionixState {
    bool ElionixInitialized = false;
    Array1<float, MAXMOTOR> ElionixMotorTargets{};
    Array1<std::int32_t, MAXCRYS> ElionixCrystalRowlandRadii{};
    ElionixDetectorRecord ElionixDetectorSettings;
    double ElionixCountStart = 0;  // day count
    float ElionixCountTime = 0;
};
inline ElionixState Elionix;

// Where the close parks the spectrometer.
inline constexpr float kElionixParkPosition = 250;

// The Rowland circle radius of a crystal: 200 for LIF, PET and TAP, 185 for
// LSM, 0 for any other.
std::int32_t ElionixRowlandRadius(const std::string& crystal);

void ElionixInitInterface();
void ElionixInitSpectrometer();
void ElionixCloseInterface();
void ElionixMoveMotor(std::int16_t motor, float target);
bool ElionixGetMotorStatus(std::int16_t motor);
float ElionixGetMotorPosition(std::int16_t motor);
void ElionixChangeCrystal(std::int16_t spectrometer, const std::string& crystal);
bool ElionixGetCrystalStatus(std::int16_t spectrometer);
void ElionixUpdateConversion(std::int16_t spectrometer, const std::string& crystal);
void ElionixMoveRowland(std::int16_t spectrometer, float rowland);
void ElionixSetDetector(std::int16_t kind, std::int16_t scaler, std::int16_t size, std::int16_t position,
                        std::int16_t mode);
bool ElionixGetDetectorStatus(std::int16_t scaler);
void ElionixStartCounts(std::int16_t scaler, float countTime);
bool ElionixGetCounts(std::int16_t scaler, double& counts, float& elapsed);
void ElionixSetPHAParameters(std::int16_t scaler, float baseline, float window, float gain, float bias);
bool ElionixGetFaraday(float& current);
void ElionixFilamentStandby(std::int16_t mode);

std::unique_ptr<InstrumentDriver> MakeElionixDriver();

}  // namespace tarvelin
