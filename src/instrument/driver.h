#pragma once
// What the dispatchers ask of an interface's driver, one interface per kind
// of device: motors, the stage as a whole, crystals, counters, PHA,
// detectors, the beam. Each interface type has one driver implementing all
// of them (InstrumentDriver); a driver reports its own failures and throws
// Abort. Out-values a driver does not write keep what the caller passed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvelin {

struct SampleRecord;

class MotorDriver {
public:
    virtual ~MotorDriver() = default;
    virtual void MoveMotor(std::int16_t motor, float position) = 0;
    virtual float GetMotorPosition(std::int16_t motor) = 0;
    virtual bool GetMotorStatus(std::int16_t motor) = 0;
    virtual void SetMotor(std::int16_t motor, float& position) = 0;
    virtual void StopAllMotors() = 0;
    virtual void FreeAllMotors() = 0;
    virtual void ChangeSpeed(std::int16_t motor, float percent) = 0;
    virtual void PauseMotor(std::int16_t motor, bool pause, float percent) = 0;
    virtual void CheckMotor(std::int16_t motor) = 0;
    virtual void SetVelocity(std::int16_t motor, float velocity) = 0;
    virtual float GetVelocity(std::int16_t motor) = 0;
    virtual void SetOperatingMode(std::int16_t motor, std::int16_t mode) = 0;
    virtual std::int16_t GetOperatingMode(std::int16_t motor) = 0;
    virtual bool GetTrajectoryComplete(std::int16_t motor) = 0;
    virtual void GetTargetActualDifference(std::int16_t motor, double& target, double& actual) = 0;
    virtual void SetMotorOff(std::int16_t motor) = 0;
    virtual void MoveRowland(std::int16_t spectrometer, float rowland) = 0;
    // A console command and its reply, for links that have a console.
    virtual void StringWriteRead(std::int16_t device, std::int16_t replies, const std::string& command,
                                 std::string& reply) = 0;
};

class StageDriver {
public:
    virtual ~StageDriver() = default;
    // keepW 1 leaves W where it is.
    virtual void MoveStageMotors(std::int16_t keepW, float x, float y, float z, float w) = 0;
    virtual void GetStageMotorPositions(float& x, float& y, float& z, float& w) = 0;
    virtual void SetTiltRotation(float tilt, float rotation) = 0;
    virtual void GetTiltRotation(float& tilt, float& rotation) = 0;
    virtual bool GetTiltRotationStatus() = 0;
};

class CrystalDriver {
public:
    virtual ~CrystalDriver() = default;
    virtual void ChangeCrystal(std::int16_t spectrometer, const std::string& crystal) = 0;
    virtual bool GetCrystalStatus(std::int16_t spectrometer) = 0;
    virtual void GetCrystalPosition(std::int16_t spectrometer, std::string& crystal) = 0;
};

class CounterDriver {
public:
    virtual ~CounterDriver() = default;
    // The channel and sample serve the simulated counters only.
    virtual void StartCounts(std::int16_t scaler, float countTime, std::int32_t maxCounts, std::int16_t channel,
                             const SampleRecord& sample) = 0;
    // True when the count has ended; counts and the elapsed count time out.
    // Counts are whole counts, exact up to the 32-bit counters of the boards.
    virtual bool GetCounts(std::int16_t scaler, double& counts, float& elapsed, std::int16_t channel) = 0;
    virtual void StopAllCounters() = 0;
};

struct PHASettings {
    float baseline = 0, window = 0, gain = 0, bias = 0;
    std::int16_t mode = 0;  // 0 integral, -1 differential
    float deadTime = 0;     // seconds
};

class PHADriver {
public:
    virtual ~PHADriver() = default;
    virtual void SetPHAParameters(std::int16_t scaler, const PHASettings& pha) = 0;
    virtual void GetPHAParameters(std::int16_t scaler, PHASettings& pha) = 0;
};

class DetectorDriver {
public:
    virtual ~DetectorDriver() = default;
    // kind 1 slit size, 2 slit position, 3 mode; the three indexes of the scaler.
    virtual void SetDetector(std::int16_t kind, std::int16_t scaler, std::int16_t size, std::int16_t position,
                             std::int16_t mode) = 0;
    virtual bool GetDetectorStatus(std::int16_t scaler) = 0;
};

class BeamDriver {
public:
    virtual ~BeamDriver() = default;
    // 1 inserts the Faraday cup or blanks the beam, 2 removes it or unblanks.
    virtual void Faraday(std::int16_t mode) = 0;
    // Starts a beam or absorbed current reading. `value` is the nominal beam
    // current for the simulated instrument, the number of averages or the
    // count time for a counting interface; others ignore it.
    virtual void StartFaraday(float value) = 0;
    virtual void StartAbsorbed(float value) = 0;
    // One reading (nA, or counts per second). True when it is complete; a
    // counting interface answers False until its count has ended. `time` is
    // the count time of the reading, left alone when there is none.
    virtual bool GetFaraday(float& current, float& time) = 0;
    virtual bool GetAbsorbed(float& current, float& time) = 0;
    // 1 standby on, 2 off.
    virtual void FilamentStandby(std::int16_t mode) = 0;
};

// The column and the instrument's own facilities: conditions, magnification,
// focus, the instrument's peak search, its displays and text links.
class ColumnDriver {
public:
    virtual ~ColumnDriver() = default;
    virtual void SetConditions(float takeoff, float kilovolts, float current, float size) = 0;
    virtual void SetColumnCondition(float takeoff, float kilovolts, float current, float size,
                                    const std::string& condition) = 0;
    virtual void GetConditions(float& takeoff, float& kilovolts, float& current, float& size) = 0;
    virtual void SetMagnification(float magnification) = 0;
    virtual void GetMagnification(float& magnification) = 0;
    virtual void AutoFocus() = 0;
    virtual void ROMStartPeak(std::int16_t spectrometer, float peakSize) = 0;
    virtual bool ROMWaitPeak(std::int16_t spectrometer) = 0;
    // The points of the last peak search, where the instrument reports them.
    virtual void ROMGetData(std::int16_t, std::vector<float>&, std::vector<float>&) {}
    virtual void UpdateConversion(std::int16_t spectrometer, const std::string& crystal) = 0;
    virtual void UpdateRemoteDisplay(std::int16_t scaler, const std::string& element, const std::string& xray,
                                     const std::string& crystal) = 0;
    virtual void StringClear() = 0;
    virtual void StringInput(std::int16_t device, std::string& text) = 0;
    virtual void StringOutput(std::int16_t device, const std::string& text) = 0;
    // A column condition file: load it into the column, or save the column's
    // present condition into it.
    virtual void ColumnConditionLoad(const std::string& file) = 0;
    virtual void ColumnConditionSave(const std::string& file) = 0;
    virtual void Shutdown() = 0;
};

class InstrumentDriver : public MotorDriver,
                         public StageDriver,
                         public CrystalDriver,
                         public CounterDriver,
                         public PHADriver,
                         public DetectorDriver,
                         public BeamDriver,
                         public ColumnDriver {
public:
    virtual void InitInterface() = 0;
    virtual void CloseInterface() = 0;
};

// A driver whose instrument has no autofocus or peak search of its own, no
// text link, no column-condition files and no shutdown command: those
// operations do nothing (the peak search is done at once).
class DriverWithoutInstrumentFacilities : public InstrumentDriver {
public:
    void AutoFocus() override {}
    void ROMStartPeak(std::int16_t, float) override {}
    bool ROMWaitPeak(std::int16_t) override { return true; }
    void StringClear() override {}
    void StringInput(std::int16_t, std::string&) override {}
    void StringOutput(std::int16_t, const std::string&) override {}
    void ColumnConditionLoad(const std::string&) override {}
    void ColumnConditionSave(const std::string&) override {}
    void Shutdown() override {}
};

// The driver of an interface type 0..8, and the EDAX stage driver that type 8
// uses for its stage when EdaxStagePresent. Tests install their own.
InstrumentDriver& InterfaceDriver(std::int16_t type);
InstrumentDriver& EdaxStageDriver();
std::unique_ptr<InstrumentDriver> SetInterfaceDriver(std::int16_t type, std::unique_ptr<InstrumentDriver> driver);
std::unique_ptr<InstrumentDriver> SetEdaxStageDriver(std::unique_ptr<InstrumentDriver> driver);

}  // namespace tarvelin
