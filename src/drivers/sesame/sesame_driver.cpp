/*
 * Adapts the driver interface to the free SESAME functions, which do the serial traffic and keep
 * the state. The class holds no data of its own: a call arrives through a virtual method, loses
 * the arguments this controller has no use for, and goes on to the matching function. Operations
 * without a counterpart here have empty bodies and leave their reference arguments as the caller
 * passed them.
 */
#include "base/errors.h"
#include "base/globals.h"
#include "drivers/serial/serial_link.h"
#include "drivers/sesame/sesame.h"
#include "drivers/vendor_driver.h"

namespace tarvelin {

namespace {

class SesameDriver final : public ControllerDriver {
public:
    void InitInterface() override { SESAMEInitInterface(); }
    void CloseInterface() override { SESAMECloseInterface(); }

    void MoveMotor(std::int16_t m, float p) override { SESAMEMoveMotor(m, p); }
    float GetMotorPosition(std::int16_t m) override { return SESAMEGetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t m) override { return SESAMEGetMotorStatus(m); }
    // SESAMESetMotor takes the position by value, so the caller's variable keeps its number
    // although it is passed by reference here.
    void SetMotor(std::int16_t m, float& p) override { SESAMESetMotor(m, p); }
    void StopAllMotors() override { SESAMEStopAllMotors(); }

    void MoveStageMotors(std::int16_t, float, float, float, float) override {}
    void GetStageMotorPositions(float&, float&, float&, float&) override {}

    void ChangeCrystal(std::int16_t s, const std::string& c) override { SESAMEChangeCrystal(s, c); }
    bool GetCrystalStatus(std::int16_t s) override { return SESAMEGetCrystalStatus(s); }
    void GetCrystalPosition(std::int16_t s, std::string& c) override { SESAMEGetCrystalPosition(s, c); }

    // The maximum count and the sample are dropped, so the count time alone is handed on.
    void StartCounts(std::int16_t s, float time, std::int32_t, std::int16_t, const SampleRecord&) override {
        SESAMEStartCounts(s, time);
    }
    bool GetCounts(std::int16_t s, double& counts, float& elapsed, std::int16_t) override {
        return SESAMEGetCounts(s, counts, elapsed);
    }
    void StopAllCounters() override { SESAMEStopAllCounters(); }

    void SetPHAParameters(std::int16_t s, const PHASettings& pha) override { SESAMESetPHAParameters(s, pha); }
    void GetPHAParameters(std::int16_t s, PHASettings& pha) override { SESAMEGetPHAParameters(s, pha); }


    void Faraday(std::int16_t mode) override { SESAMEFaraday(mode); }
    bool GetFaraday(float& current, float&) override { return SESAMEGetFaraday(current); }
    bool GetAbsorbed(float& current, float&) override { return SESAMEGetAbsorbed(current); }
    void FilamentStandby(std::int16_t) override {}

    // The column is not the controller's: the conditions only bring the
    // controller back to its spectrometer presets.
    void SetConditions(float, float, float, float) override { SESAMESetConditions(); }
    void SetColumnCondition(float, float, float, float, const std::string&) override { SESAMESetConditions(); }
    void GetConditions(float&, float&, float&, float&) override {}
    void ROMStartPeak(std::int16_t s, float) override { SESAMEROMStartPeak(s); }
    bool ROMWaitPeak(std::int16_t s) override { return SESAMEROMWaitPeak(s); }
    void StringClear() override { SESAMEStringClear(); }
    void StringInput(std::int16_t, std::string& text) override {
        // Input is refused before reading when nothing has arrived: MessageText carries the reason
        // and Abort unwinds to the caller. A text is therefore assigned only when at least one
        // byte was waiting.
        if (SerialLinkWaiting() <= 0) {
            MessageText = "Serial input buffer is currently empty";
            throw Abort{};
        }
        text = SESAMEStringInput();
    }
    void StringOutput(std::int16_t, const std::string& text) override {
        // SESAMEStringOutput takes a reference it may write to, so it gets a copy and the caller's
        // constant text stays untouched.
        std::string line = text;
        SESAMEStringOutput(line);
    }
};

}  // namespace

std::unique_ptr<InstrumentDriver> MakeSesameDriver() { return std::make_unique<SesameDriver>(); }

}  // namespace tarvelin
