/*
 * Connects the program's general instrument operations to the Tracor controller functions. An
 * override either passes its arguments on, dropping those the controller function has no parameter
 * for, or is empty and sends nothing. The driver object holds no data: mailboxes, a partly read
 * frame and count times live in the global Tracor state. Only the raw text operations for clearing
 * and reading add steps of their own.
 */
#include "base/errors.h"
#include "base/globals.h"
#include "drivers/serial/serial_link.h"
#include "drivers/tracor/tracor.h"
#include "drivers/vendor_driver.h"

namespace tarvelin {

namespace {

class TracorDriver final : public ControllerDriver {
public:
    void InitInterface() override { TRACORInitInterface(); }
    void CloseInterface() override { TRACORCloseInterface(); }

    void MoveMotor(std::int16_t m, float p) override { TRACORMoveMotor(m, p); }
    float GetMotorPosition(std::int16_t m) override { return TRACORGetMotorPosition(m); }
    bool GetMotorStatus(std::int16_t m) override { return TRACORGetMotorStatus(m); }
    // The position goes on by value, so the caller's p comes back unchanged although the interface
    // takes it by reference.
    void SetMotor(std::int16_t m, float& p) override { TRACORSetMotor(m, p); }
    void StopAllMotors() override { TRACORStopAllMotors(); }

    // No motion is commanded here, and the position query below leaves the caller's four values as
    // they were.
    void MoveStageMotors(std::int16_t, float, float, float, float) override {}
    void GetStageMotorPositions(float&, float&, float&, float&) override {}

    void ChangeCrystal(std::int16_t s, const std::string& c) override { TRACORChangeCrystal(s, c); }
    bool GetCrystalStatus(std::int16_t s) override { return TRACORGetCrystalStatus(s); }
    void GetCrystalPosition(std::int16_t s, std::string& c) override { TRACORGetCrystalPosition(s, c); }

    void StartCounts(std::int16_t s, float time, std::int32_t, std::int16_t, const SampleRecord&) override {
        TRACORStartCounts(s, time);
    }
    bool GetCounts(std::int16_t s, double& counts, float& elapsed, std::int16_t) override {
        return TRACORGetCounts(s, counts, elapsed);
    }
    void StopAllCounters() override { TRACORStopAllCounters(); }

    void SetPHAParameters(std::int16_t s, const PHASettings& pha) override { TRACORSetPHAParameters(s, pha); }
    void GetPHAParameters(std::int16_t s, PHASettings& pha) override { TRACORGetPHAParameters(s, pha); }


    void Faraday(std::int16_t mode) override { TRACORFaraday(mode); }
    // Only the current is filled in; the second reference keeps whatever the caller put there,
    // here and in GetAbsorbed.
    bool GetFaraday(float& current, float&) override { return TRACORGetFaraday(current); }
    bool GetAbsorbed(float& current, float&) override { return TRACORGetAbsorbed(current); }
    void FilamentStandby(std::int16_t) override {}

    // The column is not the controller's: the conditions only set the
    // controller's peak-search point count.
    void SetConditions(float, float, float, float) override { TRACORSetConditions(); }
    void SetColumnCondition(float, float, float, float, const std::string&) override { TRACORSetConditions(); }
    void GetConditions(float&, float&, float&, float&) override {}
    void ROMStartPeak(std::int16_t s, float size) override { TRACORROMStartPeak(s, size); }
    bool ROMWaitPeak(std::int16_t s) override { return TRACORROMWaitPeak(s); }
    void ROMGetData(std::int16_t s, std::vector<float>& values, std::vector<float>& numbers) override {
        TRACORROMGetData(s, values, numbers);
    }
    // The controller is put back in remote mode and stopped after a clear.
    void StringClear() override {
        TRACORStringClear();
        TRACORSetRemote(true);
        TRACORStopAll();
    }
    void StringInput(std::int16_t, std::string& text) override {
        // Tested before the read, so an empty line ends in Abort with the reason in MessageText
        // and the caller's text untouched.
        if (SerialLinkWaiting() <= 0) {
            MessageText = "Serial input buffer is currently empty";
            throw Abort{};
        }
        text = TRACORStringInput();
    }
    // The text is passed on as a frame: no start byte or byte count is added here, so the caller
    // supplies them.
    void StringOutput(std::int16_t, const std::string& text) override { TRACORStringOutput(text); }
};

}  // namespace

std::unique_ptr<InstrumentDriver> MakeTracorDriver() { return std::make_unique<TracorDriver>(); }

}  // namespace tarvelin
