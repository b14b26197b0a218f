/*
 * Connects the program's general driver interface to the simulated instrument by passing each
 * operation to the matching Demo procedure. The driver object holds no data of its own: motor
 * targets, counts and conditions live in the global Demo state, so they outlast any one driver
 * object. InitInterface has to run before the operations that check for an initialised model.
 * Operations the model has no counterpart for are empty and leave their output arguments as they
 * were.
 */
#include "instrument/demo/demo.h"

namespace tarvelin {

namespace {

// Type 0: every operation goes to the simulated instrument.
class DemoDriver final : public DriverWithoutInstrumentFacilities {
public:
    void InitInterface() override { DemoInitInterface(); }
    void CloseInterface() override { DemoCloseInterface(); }

    void MoveMotor(std::int16_t m, float p) override { DemoMoveMotor(m, p); }
    float GetMotorPosition(std::int16_t m) override { return DemoGetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t m) override { return DemoGetMotorStatus(m); }
    // The interface passes the position by reference, but DemoSetMotor takes a copy, so the
    // caller's value does not change.
    void SetMotor(std::int16_t m, float& p) override { DemoSetMotor(m, p); }
    void StopAllMotors() override { DemoStopAllMotors(); }
    void FreeAllMotors() override {}
    void ChangeSpeed(std::int16_t m, float percent) override { DemoChangeSpeed(m, percent); }
    void PauseMotor(std::int16_t m, bool pause, float percent) override { DemoPauseMotor(m, pause, percent); }
    void CheckMotor(std::int16_t) override {}
    void SetVelocity(std::int16_t m, float v) override { DemoSetVelocity(m, v); }
    float GetVelocity(std::int16_t m) override { return DemoGetVelocity(m); }
    void SetOperatingMode(std::int16_t m, std::int16_t mode) override { DemoSetOperatingMode(m, mode); }
    std::int16_t GetOperatingMode(std::int16_t m) override { return DemoGetOperatingMode(m); }
    bool GetTrajectoryComplete(std::int16_t m) override { return DemoGetTrajectoryComplete(m); }
    void GetTargetActualDifference(std::int16_t m, double& t, double& a) override {
        DemoGetTargetActualDifference(m, t, a);
    }
    void SetMotorOff(std::int16_t) override {}
    void MoveRowland(std::int16_t, float) override {}
    // The reply string is not touched, so the caller finds in it whatever it held before the call.
    void StringWriteRead(std::int16_t, std::int16_t, const std::string&, std::string&) override {}

    void MoveStageMotors(std::int16_t keepW, float x, float y, float z, float w) override {
        DemoMoveStageMotors(keepW, x, y, z, w);
    }
    void GetStageMotorPositions(float& x, float& y, float& z, float& w) override {
        DemoGetStageMotorPositions(x, y, z, w);
    }
    void SetTiltRotation(float t, float r) override { DemoSetTiltRotation(t, r); }
    void GetTiltRotation(float& t, float& r) override { DemoGetTiltRotation(t, r); }
    bool GetTiltRotationStatus() override { return DemoGetTiltRotationStatus(); }

    void ChangeCrystal(std::int16_t s, const std::string& c) override { DemoChangeCrystal(s, c); }
    bool GetCrystalStatus(std::int16_t s) override { return DemoGetCrystalStatus(s); }
    void GetCrystalPosition(std::int16_t s, std::string& c) override { DemoGetCrystalPosition(s, c); }

    // The count to be reached is worked out during this call from the motor position, the beam
    // current and the beam state of that moment. Motors and conditions must therefore be set
    // beforehand; a later change does not alter a count already started.
    void StartCounts(std::int16_t scaler, float time, std::int32_t maxCounts, std::int16_t channel,
                     const SampleRecord& sample) override {
        DemoStartCounts(scaler, time, maxCounts, channel, sample);
    }
    // The model counts in float and the interface in double, so the value goes through a local
    // copy both ways. A float holds whole numbers exactly up to 16,777,216; larger counts may come
    // back rounded. The result is true once the preset time or the maximum count is reached.
    bool GetCounts(std::int16_t scaler, double& counts, float& elapsed, std::int16_t channel) override {
        // Starts from the caller's value because DemoGetCounts does not write the counts on every
        // path.
        float c = static_cast<float>(counts);
        const bool done = DemoGetCounts(scaler, c, elapsed, channel);
        counts = c;
        return done;
    }
    // Has no effect on the model: the count of each scaler stays in Demo until its next
    // StartCounts resets it.
    void StopAllCounters() override { DemoStopAllCounters(); }

    void SetPHAParameters(std::int16_t, const PHASettings&) override {}
    // The settings passed in come back unchanged, so a caller has to fill them before relying on
    // them.
    void GetPHAParameters(std::int16_t, PHASettings&) override {}

    void SetDetector(std::int16_t kind, std::int16_t scaler, std::int16_t size, std::int16_t position,
                     std::int16_t mode) override {
        DemoSetDetector(kind, scaler, size, position, mode);
    }
    bool GetDetectorStatus(std::int16_t scaler) override { return DemoGetDetectorStatus(scaler); }

    void Faraday(std::int16_t mode) override { DemoFaraday(mode); }
    void StartFaraday(float nominal) override { DemoStartFaraday(nominal); }
    void StartAbsorbed(float nominal) override { DemoStartAbsorbed(nominal); }
    // The second reference is not written here or in GetAbsorbed; only the current is returned,
    // and the result is true at the first poll.
    bool GetFaraday(float& current, float&) override { return DemoGetFaraday(current); }
    bool GetAbsorbed(float& current, float&) override { return DemoGetAbsorbed(current); }
    // The simulated instrument has no filament, magnification, focus, peak
    // search of its own, text link, column condition files or shutdown.
    void FilamentStandby(std::int16_t) override {}

    // The takeoff is passed on for the sake of the common signature, but DemoSetConditions ignores
    // it.
    void SetConditions(float t, float kv, float i, float s) override { DemoSetConditions(t, kv, i, s); }
    void SetColumnCondition(float t, float kv, float i, float s, const std::string& name) override {
        DemoSetColumnCondition(t, kv, i, s, name);
    }
    // Not a read-back of SetConditions: with a default of 15 kV, the answer is still 15 after 20
    // kV has been set.
    void GetConditions(float& t, float& kv, float& i, float& s) override { DemoGetConditions(t, kv, i, s); }
    void SetMagnification(float) override {}
    // The caller's value stays as it was, since the model keeps no magnification.
    void GetMagnification(float&) override {}
    // Ends in the same empty procedure that ChangeCrystal calls, so a conversion added there would
    // take effect on both ways in.
    void UpdateConversion(std::int16_t s, const std::string& crystal) override { DemoUpdateConversion(s, crystal); }
    void UpdateRemoteDisplay(std::int16_t scaler, const std::string& element, const std::string& xray,
                             const std::string& crystal) override {
        DemoUpdateRemoteDisplay(scaler, element, xray, crystal);
    }
};

}  // namespace

// The caller owns the driver. Creating it does not initialise the model; InitInterface does that,
// and a second driver would work on the same Demo state.
std::unique_ptr<InstrumentDriver> MakeDemoDriver() { return std::make_unique<DemoDriver>(); }

}  // namespace tarvelin
