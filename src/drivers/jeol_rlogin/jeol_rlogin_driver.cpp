#include <string>

#include "base/message_boxes.h"
#include "base/operator.h"
#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/jeol_rlogin/rlogin_link.h"

namespace tarvelin {

namespace {

// The column operations of this interface (conditions, magnification,
// focus, filament, condition files) are not built yet: each says so, and
// nothing is believed done that was not.
[[noreturn]] void NotYet(const char* operation) {
    IOMsgBox(
        "The column operations of the Jeol 8900 (Rlogin) interface are not built yet in this version of "
        "Tarvelin",
        MsgBoxStyle::Exclamation, std::string("JeolRlogin") + operation);
}

class JeolRloginDriver final : public InstrumentDriver {
public:
    void InitInterface() override { JeolRloginInitInterface(kJeolRloginLineEnd, kJeolRloginPrompt); }
    void CloseInterface() override { JeolRloginCloseInterface(); }

    void MoveMotor(std::int16_t m, float p) override { JeolRloginMoveMotor(m, p); }
    float GetMotorPosition(std::int16_t m) override { return JeolRloginGetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t m) override { return JeolRloginGetMotorStatus(m); }
    // The instrument keeps its own positions: nothing to set, speed or free.
    void SetMotor(std::int16_t, float&) override {}
    void StopAllMotors() override { JeolRloginStopAllMotors(); }
    void FreeAllMotors() override {}
    void ChangeSpeed(std::int16_t, float) override {}
    void PauseMotor(std::int16_t, bool, float) override {}
    void CheckMotor(std::int16_t) override {}
    void SetVelocity(std::int16_t, float) override {}
    float GetVelocity(std::int16_t) override { return 0; }
    void SetOperatingMode(std::int16_t, std::int16_t) override {}
    std::int16_t GetOperatingMode(std::int16_t) override { return 0; }
    bool GetTrajectoryComplete(std::int16_t) override { return true; }
    void GetTargetActualDifference(std::int16_t, double&, double&) override {}
    void SetMotorOff(std::int16_t) override {}
    void MoveRowland(std::int16_t, float) override {}
    void StringWriteRead(std::int16_t, std::int16_t, const std::string&, std::string&) override {}

    void MoveStageMotors(std::int16_t, float x, float y, float z, float w) override {
        JeolRloginMoveStageMotors(x, y, z, w);
    }
    void GetStageMotorPositions(float& x, float& y, float& z, float& w) override {
        JeolRloginGetStageMotorPositions(x, y, z, w);
    }
    void SetTiltRotation(float, float) override {}
    void GetTiltRotation(float&, float&) override {}
    bool GetTiltRotationStatus() override { return true; }

    void ChangeCrystal(std::int16_t s, const std::string& c) override { JeolRloginChangeCrystal(s, c); }
    bool GetCrystalStatus(std::int16_t s) override { return JeolRloginGetCrystalStatus(s); }
    void GetCrystalPosition(std::int16_t s, std::string& c) override { JeolRloginGetCrystalPosition(s, c); }

    void StartCounts(std::int16_t s, float time, std::int32_t, std::int16_t, const SampleRecord&) override {
        JeolRloginStartCounts(s, time);
    }
    bool GetCounts(std::int16_t s, double& counts, float& elapsed, std::int16_t) override {
        return JeolRloginGetCounts(s, counts, elapsed);
    }
    // Each count ends by itself on the instrument.
    void StopAllCounters() override {}

    void SetPHAParameters(std::int16_t s, const PHASettings& pha) override { JeolRloginSetPHAParameters(s, pha); }
    void GetPHAParameters(std::int16_t s, PHASettings& pha) override { JeolRloginGetPHAParameters(s, pha); }

    void SetDetector(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) override {}
    bool GetDetectorStatus(std::int16_t) override { return true; }

    void Faraday(std::int16_t mode) override { JeolRloginFaraday(mode); }
    // The currents are read directly: nothing to start.
    void StartFaraday(float) override {}
    void StartAbsorbed(float) override {}
    bool GetFaraday(float& current, float&) override { return JeolRloginGetFaraday(current); }
    bool GetAbsorbed(float& current, float&) override { return JeolRloginGetAbsorbed(current); }
    void FilamentStandby(std::int16_t) override { NotYet("FilamentStandby"); }

    void SetConditions(float, float, float, float) override { NotYet("SetConditions"); }
    void SetColumnCondition(float, float, float, float, const std::string&) override { NotYet("SetColumnCondition"); }
    void GetConditions(float&, float&, float&, float&) override { NotYet("GetConditions"); }
    void SetMagnification(float) override { NotYet("SetMagnification"); }
    void GetMagnification(float&) override { NotYet("GetMagnification"); }
    void AutoFocus() override { NotYet("AutoFocus"); }
    void ROMStartPeak(std::int16_t s, float) override { JeolRloginROMStartPeak(s); }
    bool ROMWaitPeak(std::int16_t s) override { return JeolRloginROMWaitPeak(s); }
    void UpdateConversion(std::int16_t, const std::string&) override {}
    void UpdateRemoteDisplay(std::int16_t, const std::string&, const std::string&, const std::string&) override {}
    void StringClear() override { JeolRloginStringClear(0); }
    void StringInput(std::int16_t, std::string&) override {}
    void StringOutput(std::int16_t, const std::string&) override {}
    void ColumnConditionLoad(const std::string&) override { NotYet("SetColumnCondition"); }
    void ColumnConditionSave(const std::string&) override { NotYet("GetColumnCondition"); }
    void Shutdown() override {}
};

}  // namespace

std::unique_ptr<InstrumentDriver> MakeJeolRloginDriver() { return std::make_unique<JeolRloginDriver>(); }

}  // namespace tarvelin
