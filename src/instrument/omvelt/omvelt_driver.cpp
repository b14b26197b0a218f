#include "instrument/demo/demo.h"
#include "instrument/omvelt/omvelt.h"
#include "instrument/omvelt/reporting.h"

namespace tarvelin {

namespace {

// A beam reading of the board: the counts of the beam counter, and the count
// time they took.
bool BeamReading(bool (*read)(double&, float&), float& current, float& time) {
    double counts = 0;
    float elapsed = 0;
    const bool done = read(counts, elapsed);
    current = static_cast<float>(counts);
    time = elapsed;
    return done;
}

// Type 1: motors, crystals, counters, PHA and the beam output go to the
// Omvelt procedures. The dispatchers send the counts to the simulated
// counters instead when there is no counter-timer board.
class OmveltDriver final : public DriverWithoutInstrumentFacilities {
public:
    void InitInterface() override { OmveltInitInterface(); }
    void CloseInterface() override { OmveltCloseInterface(); }

    void MoveMotor(std::int16_t m, float p) override { OmveltMoveMotor(m, p); }
    float GetMotorPosition(std::int16_t m) override { return OmveltGetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t m) override { return OmveltGetMotorStatus(m); }
    void SetMotor(std::int16_t m, float& p) override { OmveltSetMotor(m, p); }
    void StopAllMotors() override { OmveltStopAllMotors(); }
    void FreeAllMotors() override { OmveltFreeAllMotors(); }
    void ChangeSpeed(std::int16_t m, float percent) override { OmveltChangeSpeed(m, percent); }
    void PauseMotor(std::int16_t m, bool pause, float percent) override { OmveltPauseMotor(m, pause, percent); }
    void CheckMotor(std::int16_t m) override { OmveltCheckMotor(m); }
    void SetVelocity(std::int16_t m, float v) override { OmveltSetVelocity(m, v); }
    float GetVelocity(std::int16_t m) override { return OmveltGetVelocity(m); }
    void SetOperatingMode(std::int16_t m, std::int16_t mode) override { OmveltSetOperatingMode(m, mode); }
    std::int16_t GetOperatingMode(std::int16_t m) override { return OmveltGetOperatingMode(m); }
    bool GetTrajectoryComplete(std::int16_t m) override { return OmveltGetTrajectoryComplete(m); }
    void GetTargetActualDifference(std::int16_t m, double& t, double& a) override {
        OmveltGetTargetActualDifference(m, t, a);
    }
    void SetMotorOff(std::int16_t m) override { OmveltSetMotorOff(m); }
    // This interface has no Rowland circle drive and no console.
    void MoveRowland(std::int16_t, float) override {}
    void StringWriteRead(std::int16_t, std::int16_t, const std::string&, std::string&) override {}

    // The stage axes are single motors here; the dispatchers move them one
    // by one, and there is no tilt or rotation stage.
    void MoveStageMotors(std::int16_t, float, float, float, float) override {
        OmveltFail("OmveltMoveStageMotors", "The Omvelt interface moves the stage one axis at a time");
    }
    void GetStageMotorPositions(float&, float&, float&, float&) override {
        OmveltFail("OmveltGetStageMotorPositions", "The Omvelt interface reads the stage one axis at a time");
    }
    void SetTiltRotation(float, float) override {}
    void GetTiltRotation(float&, float&) override {}
    bool GetTiltRotationStatus() override { return true; }

    void ChangeCrystal(std::int16_t s, const std::string& c) override { OmveltChangeCrystal(s, c); }
    bool GetCrystalStatus(std::int16_t s) override { return OmveltGetCrystalStatus(s); }
    void GetCrystalPosition(std::int16_t s, std::string& c) override { OmveltGetCrystalPosition(s, c); }

    void StartCounts(std::int16_t scaler, float time, std::int32_t maxCounts, std::int16_t, const SampleRecord&) override {
        OmveltStartCounts(scaler, time, maxCounts);
    }
    bool GetCounts(std::int16_t scaler, double& counts, float& elapsed, std::int16_t) override {
        return OmveltGetCounts(scaler, counts, elapsed);
    }
    void StopAllCounters() override { OmveltStopAllCounters(); }

    void SetPHAParameters(std::int16_t scaler, const PHASettings& pha) override { OmveltSetPHAParameters(scaler, pha); }
    // The boards are written, never read back.
    void GetPHAParameters(std::int16_t, PHASettings&) override {}

    void SetDetector(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) override {}
    bool GetDetectorStatus(std::int16_t) override { return true; }

    void Faraday(std::int16_t mode) override { OmveltFaraday(mode); }

    // The beam current counts on the board's first counter; `value` is the
    // count time.
    void StartFaraday(float value) override { OmveltStartFaraday(value); }
    void StartAbsorbed(float value) override { OmveltStartAbsorbed(value); }
    bool GetFaraday(float& current, float& time) override { return BeamReading(OmveltGetFaraday, current, time); }
    bool GetAbsorbed(float& current, float& time) override { return BeamReading(OmveltGetAbsorbed, current, time); }
    void FilamentStandby(std::int16_t mode) override { OmveltFilamentStandby(mode); }

    void SetConditions(float t, float kv, float i, float s) override { OmveltSetConditions(t, kv, i, s); }
    void SetColumnCondition(float t, float kv, float i, float s, const std::string& name) override {
        OmveltSetColumnCondition(t, kv, i, s, name);
    }
    void GetConditions(float&, float&, float&, float&) override {}
    void SetMagnification(float m) override { OmveltSetMagnification(m); }
    void GetMagnification(float& m) override { OmveltGetMagnification(m); }
    // No position conversion or display of its own.
    void UpdateConversion(std::int16_t, const std::string&) override {}
    void UpdateRemoteDisplay(std::int16_t, const std::string&, const std::string&, const std::string&) override {}
};

}  // namespace

std::unique_ptr<InstrumentDriver> MakeOmveltDriver() { return std::make_unique<OmveltDriver>(); }

}  // namespace tarvelin
