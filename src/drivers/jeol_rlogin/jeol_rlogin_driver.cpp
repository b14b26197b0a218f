/*
 * Connects the program's general controller interface to the free functions of the remote-login
 * driver. Each call is passed straight on with the arguments those functions take, and their
 * results come back unchanged. The class has no data members: motor, count and connection state
 * live in the driver's shared globals, so two of these objects would work on the same connections
 * and overwrite each other's state.
 */
#include <string>

#include "drivers/jeol_rlogin/jeol_column.h"
#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/jeol_rlogin/rlogin_link.h"
#include "drivers/vendor_driver.h"

namespace tarvelin {

namespace {

// Parameters left unnamed in an override are ones the remote-login functions do not take, so a
// value passed there has no effect with this interface.
class JeolRloginDriver final : public ControllerDriver {
public:
    // These two strings decide how received text is cut into lines and how the end of an answer is
    // recognised, so they must match what the instrument computer really sends.
    void InitInterface() override { JeolRloginInitInterface(kJeolRloginLineEnd, kJeolRloginPrompt); }
    void CloseInterface() override { JeolRloginCloseInterface(); }

    void MoveMotor(std::int16_t m, float p) override { JeolRloginMoveMotor(m, p); }
    float GetMotorPosition(std::int16_t m) override { return JeolRloginGetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t m) override { return JeolRloginGetMotorStatus(m); }
    // The instrument keeps its own positions: nothing to set, speed or free.
    void SetMotor(std::int16_t, float&) override {}
    void StopAllMotors() override { JeolRloginStopAllMotors(); }

    void MoveStageMotors(std::int16_t, float x, float y, float z, float w) override {
        JeolRloginMoveStageMotors(x, y, z, w);
    }
    void GetStageMotorPositions(float& x, float& y, float& z, float& w) override {
        JeolRloginGetStageMotorPositions(x, y, z, w);
    }

    void ChangeCrystal(std::int16_t s, const std::string& c) override { JeolRloginChangeCrystal(s, c); }
    bool GetCrystalStatus(std::int16_t s) override { return JeolRloginGetCrystalStatus(s); }
    void GetCrystalPosition(std::int16_t s, std::string& c) override { JeolRloginGetCrystalPosition(s, c); }

    // Only the spectrometer and the count time reach the instrument driver; the two integers and
    // the sample record are dropped.
    void StartCounts(std::int16_t s, float time, std::int32_t, std::int16_t, const SampleRecord&) override {
        JeolRloginStartCounts(s, time);
    }
    bool GetCounts(std::int16_t s, double& counts, float& elapsed, std::int16_t) override {
        return JeolRloginGetCounts(s, counts, elapsed);
    }
    // Each count ends by itself on the instrument; the column is restored.
    void StopAllCounters() override { JeolRloginStopAllCounters(); }

    void SetPHAParameters(std::int16_t s, const PHASettings& pha) override { JeolRloginSetPHAParameters(s, pha); }
    void GetPHAParameters(std::int16_t s, PHASettings& pha) override { JeolRloginGetPHAParameters(s, pha); }


    // The failure path of the link calls the same function with 1 to blank the beam, so a change
    // to its meaning also changes what happens after an error.
    void Faraday(std::int16_t mode) override { JeolRloginFaraday(mode); }
    // The currents are read directly: nothing to start (the base does nothing).
    bool GetFaraday(float& current, float&) override { return JeolRloginGetFaraday(current); }
    // The second reference is left as the caller passed it, here and in GetFaraday, so no elapsed
    // value may be expected from it.
    bool GetAbsorbed(float& current, float&) override { return JeolRloginGetAbsorbed(current); }
    void FilamentStandby(std::int16_t mode) override { JeolRloginFilamentStandby(mode); }

    void SetConditions(float t, float kv, float current, float size) override {
        JeolRloginSetConditions(t, kv, current, size);
    }
    void SetColumnCondition(float t, float kv, float current, float size, const std::string& name) override {
        JeolRloginSetColumnCondition(t, kv, current, size, name);
    }
    void GetConditions(float& t, float& kv, float& current, float& size) override {
        JeolRloginGetConditions(t, kv, current, size);
    }
    void SetMagnification(float m) override { JeolRloginSetMagnification(m); }
    void GetMagnification(float& m) override { JeolRloginGetMagnification(m); }
    void AutoFocus() override { JeolRloginAutoFocus(); }
    void ROMStartPeak(std::int16_t s, float) override { JeolRloginROMStartPeak(s); }
    bool ROMWaitPeak(std::int16_t s) override { return JeolRloginROMWaitPeak(s); }
    // Clears connection 0 only. Text unread on a spectrometer's connection stays until the next
    // line sent there discards it.
    void StringClear() override { JeolRloginStringClear(0); }
    // Uses the same function as SetColumnCondition, with zeros in the places of the four numeric
    // conditions; the file name is the only information passed.
    void ColumnConditionLoad(const std::string& file) override { JeolRloginSetColumnCondition(0, 0, 0, 0, file); }
    void ColumnConditionSave(const std::string& file) override { JeolRloginGetColumnCondition(file); }
};

}  // namespace

std::unique_ptr<InstrumentDriver> MakeJeolRloginDriver() { return std::make_unique<JeolRloginDriver>(); }

}  // namespace tarvelin
