#pragma once
// The simulated instrument (interface type 0): a software model of the whole
// microprobe, so that every acquisition, scan and automation runs without
// hardware. Motors travel one step each time they are polled, counts grow
// with each poll in proportion to the count time and follow a Gaussian peak
// around the channel's on-peak position, the beam current scales them and
// dead time reduces them, and condition changes wait their delays. Time
// follows the program's clock and the acquisition's polls, never the wall
// clock. Noise comes from the program's seedable random generator
// (base/random.h); a test switches it off with DemoNoiseFlag.
//
// The model is split by device kind: motors (demo_motors.cpp), counters
// (demo_counters.cpp), beam and column (demo_beam.cpp), crystals, detectors
// and tilt (demo_crystals.cpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/config_tables.h"
#include "base/one_based.h"
#include "base/sample_record.h"
#include "instrument/driver.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

struct DemoInstrumentRecord {
    float LastRotationPosition = 0;  // the W position of the previous W step
    bool RotationMotorSet = false;
    float KiloVolts = 0, BeamCurrent = 0, BeamSize = 0;
    std::string ColumnCondition;
};

struct DemoState {
    bool DemoInitialized = false;
    bool DemoNoiseFlag = false;
    float DemoReferenceBeamCurrent = 0;  // nA
    Array1<float, MAXMOTOR> DemoTargetPositions{};
    Array1<float, MAXMOTOR> DemoFullTravelTimes{};  // seconds across the whole range at 100 %
    Array1<float, MAXMOTOR> DemoTravelTimes{};
    Array1<std::int16_t, MAXMOTOR> DemoOperatingModes{};  // 0 position, else velocity
    Array1<float, MAXMOTOR> DemoVelocities{};
    PerChannel<float> DemoChannelCounts{};
    // What each counter's running count reaches: a counter counts what it
    // was started on, whatever channel a later read names.
    Array1<float, MAXSPEC> DemoScalerCounts{};
    Array1<float, MAXSPEC> DemoCountTimes{};
    Array1<std::int32_t, MAXSPEC> DemoMaxCounts{};
    float DemoFaradayCurrent = 0;
    Array1<float, 2> DemoTiltRotation{};
    DemoInstrumentRecord DemoInstrumentState;
};

inline DemoState Demo;

// Set by the acquisition: re-send the beam size or the column condition even
// when unchanged.
struct DemoConditionFlags {
    bool ForceSizeFlag = false;
    bool ForceConditionFlag = false;
};
inline DemoConditionFlags ConditionForce;

// A uniform random number in [0, 1) for the noise terms: the program's
// generator, or the source a test installs (an empty one restores it).
float DemoRandom();
void SetDemoRandomSource(std::function<float()> source);

void DemoInitInterface();
void DemoCloseInterface();

void DemoMoveMotor(std::int16_t motor, float position);
void DemoMoveStageMotors(std::int16_t keepW, float x, float y, float z, float w);
void DemoSetMotor(std::int16_t motor, float position);
float DemoGetMotorPosition(std::int16_t motor);
float DemoGetMotorPosition1(std::int16_t motor);
float DemoGetMotorPosition2(std::int16_t motor);
bool DemoGetMotorStatus(std::int16_t motor);
void DemoGetStageMotorPositions(float& x, float& y, float& z, float& w);
void DemoStopAllMotors();
void DemoChangeSpeed(std::int16_t motor, float percent);
void DemoPauseMotor(std::int16_t motor, bool pause, float percent);
void DemoSetVelocity(std::int16_t motor, float velocity);
float DemoGetVelocity(std::int16_t motor);
void DemoSetOperatingMode(std::int16_t motor, std::int16_t mode);
std::int16_t DemoGetOperatingMode(std::int16_t motor);
bool DemoGetTrajectoryComplete(std::int16_t motor);
void DemoGetTargetActualDifference(std::int16_t motor, double& target, double& actual);

void DemoChangeCrystal(std::int16_t spectrometer, const std::string& crystal);
void DemoUpdateConversion(std::int16_t spectrometer, const std::string& crystal);
bool DemoGetCrystalStatus(std::int16_t spectrometer);
void DemoGetCrystalPosition(std::int16_t spectrometer, std::string& crystal);
void DemoSetTiltRotation(float tilt, float rotation);
void DemoGetTiltRotation(float& tilt, float& rotation);
bool DemoGetTiltRotationStatus();
void DemoSetDetector(std::int16_t kind, std::int16_t scaler, std::int16_t size, std::int16_t position,
                     std::int16_t mode);
bool DemoGetDetectorStatus(std::int16_t scaler);
void DemoUpdateRemoteDisplay(std::int16_t scaler, const std::string& element, const std::string& xray,
                             const std::string& crystal);

void DemoStartCounts(std::int16_t scaler, float countTime, std::int32_t maxCounts, std::int16_t channel,
                     const SampleRecord& sample);
bool DemoGetCounts(std::int16_t scaler, float& counts, float& elapsed, std::int16_t channel);
void DemoStopAllCounters();
// The fraction of the peak intensity counted with the spectrometer where it
// stands: 1 on the peak, a Gaussian around it.
float DemoGetPositionFactor(std::int16_t motor, float onPeak, float twoD);

void DemoFaraday(std::int16_t mode);
void DemoStartFaraday(float nominal);
void DemoStartAbsorbed(float nominal);
bool DemoGetFaraday(float& current);
bool DemoGetAbsorbed(float& current);
void DemoSetConditions(float takeoff, float kilovolts, float current, float size);
void DemoGetConditions(float& takeoff, float& kilovolts, float& current, float& size);
void DemoSetColumnCondition(float takeoff, float kilovolts, float current, float size, const std::string& name);

// The driver of interface type 0 over the procedures above.
std::unique_ptr<InstrumentDriver> MakeDemoDriver();

namespace demo_detail {
// The common check of the drivers: fails with `message` titled `title`
// unless the model is initialised.
void CheckInitialized(std::string_view title, std::string_view message = "Demonstration interface not initialized");
// A run-time fault inside a simulated driver blanks the simulated beam and
// is shown with the stop icon titled with the driver's name.
[[noreturn]] void Fault(std::string_view title, const std::exception& e);
template <class F>
decltype(auto) Guard(std::string_view title, F&& body) {
    return GuardedBy(Fault, title, std::forward<F>(body));
}
}  // namespace demo_detail

}  // namespace tarvelin
