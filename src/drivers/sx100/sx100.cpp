/*
 * Stands in for an instrument without sending it anything. Conditions are read from the configured
 * defaults, compared with the request and kept in SX100LastConditions, with the configured delays
 * waited as for a real change. Motor moves, crystal changes and peak searches go to one refusal
 * that ends the call with an error, while the remaining driver methods do nothing or give fixed
 * answers.
 */
#include "drivers/sx100/sx100.h"

#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/waits.h"
#include "drivers/vendor_driver.h"

namespace tarvelin {

namespace {

// The interface's Faraday operation does nothing, so nothing is blanked.
constexpr VendorBlank kNoBlank = nullptr;

// Does not return: VendorFail ends the call. The text completes a sentence, so "motor moves" gives
// "The SX100 interface does not drive motor moves".
[[noreturn]] void Sx100Refuse(std::string_view title, const char* what) {
    VendorFail(kNoBlank, title, std::string("The SX100 interface does not drive ") + what);
}

}  // namespace

void SX100InitInterface() {
    constexpr std::string_view title = "SX100InitInterface";
    VendorGuard(kNoBlank, title, [&] {
        // The callback has no device to open and just writes the log lines; the start options and
        // the work around them belong to VendorStart.
        VendorStart(title, {.prefix = "SX100", .fixedSpectrometers = false, .rotationAxis = true}, [] {
            IOWriteLog("Initializing SX100 Serial Interface");
            IOWriteLog("SX100 Interface Initialized");
        });
    });
}

void SX100CloseInterface() {
    constexpr std::string_view title = "SX100CloseInterface";
    VendorGuard(kNoBlank, title, [&] {
        VendorCloseBoards();
        IOWriteLog("Closing SX100 interface");
    });
}

// The takeoff is set in each call, but an item whose setting says it is not present keeps the
// value the caller passed. SX100SetConditions and SX100SetColumnCondition rely on that.
void SX100GetConditions(float& takeoff, float& kiloVolts, float& beamCurrent, float& beamSize) {
    takeoff = Settings.DefaultTakeOff;
    if (Settings.OperatingVoltagePresent) kiloVolts = Settings.DefaultKiloVolts;
    if (Settings.BeamCurrentPresent) beamCurrent = Settings.DefaultBeamCurrent;
    if (Settings.BeamSizePresent) beamSize = Settings.DefaultBeamSize;
}

void SX100SetConditions(float, float kiloVolts, float beamCurrent, float beamSize) {
    constexpr std::string_view title = "SX100SetConditions";
    VendorGuard(kNoBlank, title, [&] {
        // The variables start at the requested values, so an item that is not present compares
        // equal to its request and is not marked off. With a default of 15 kV, a request of 20 and
        // a tolerance below 5, the voltage is marked off.
        float takeoff = 0, kv = kiloVolts, current = beamCurrent, size = beamSize;
        SX100GetConditions(takeoff, kv, current, size);
        ConditionReadBack readBack;
        readBack.kiloVoltsOff = !MiscDifferenceIsSmall(kv, kiloVolts, Settings.OperatingVoltageTolerance);
        readBack.beamCurrentOff = !MiscDifferenceIsSmall(current, beamCurrent, Settings.BeamCurrentTolerance);
        // Nothing is sent: each item is only kept, then its delay waited.
        VendorApplyConditions(SX100LastConditions, kiloVolts, beamCurrent, beamSize, readBack, {});
    });
}

void SX100SetColumnCondition(float, float kiloVolts, float beamCurrent, float, const std::string& name) {
    constexpr std::string_view title = "SX100SetColumnCondition";
    VendorGuard(kNoBlank, title, [&] {
        if (!Settings.ColumnConditionPresent) return;
        float takeoff = 0, kv = kiloVolts, current = beamCurrent, size = 0;
        SX100GetConditions(takeoff, kv, current, size);
        // A default that differs from the request means the remembered column condition cannot be
        // relied on, so its name is forgotten before the check whether a change is due.
        if (!MiscDifferenceIsSmall(kv, kiloVolts, Settings.OperatingVoltageTolerance) ||
            !MiscDifferenceIsSmall(current, beamCurrent, Settings.BeamCurrentTolerance))
            SX100LastConditions.LastColumnCondition.clear();
        if (!VendorColumnConditionDue(SX100LastConditions, name,
                                      [](const std::string& a, const std::string& b) { return a == b; }))
            return;
        // The name is kept after the delay, so a wait that ends in an exception leaves the earlier
        // entry in place.
        MiscDelay(Settings.ColumnConditionChangeDelay, Clock().Now());
        SX100LastConditions.LastColumnCondition = name;
    });
}

void SX100MoveMotor(std::int16_t, float) { Sx100Refuse("SX100MoveMotor", "motor moves"); }
void SX100ChangeCrystal(std::int16_t, const std::string&) { Sx100Refuse("SX100ChangeCrystal", "crystal changes"); }
void SX100ROMStartPeak(std::int16_t) { Sx100Refuse("SX100ROMStartPeak", "peak searches"); }

namespace {

class SX100Driver final : public ControllerDriver {
public:
    void InitInterface() override { SX100InitInterface(); }
    void CloseInterface() override { SX100CloseInterface(); }

    void MoveMotor(std::int16_t m, float p) override { SX100MoveMotor(m, p); }
    float GetMotorPosition(std::int16_t) override { return 0; }
    bool GetMotorStatus(std::int16_t) override { return false; }
    void SetMotor(std::int16_t, float&) override {}
    void StopAllMotors() override {}
    bool GetTrajectoryComplete(std::int16_t) override { return false; }

    void MoveStageMotors(std::int16_t, float, float, float, float) override {
        Sx100Refuse("SX100MoveStageMotors", "motor moves");
    }
    void GetStageMotorPositions(float&, float&, float&, float&) override {}

    void ChangeCrystal(std::int16_t s, const std::string& c) override { SX100ChangeCrystal(s, c); }
    bool GetCrystalStatus(std::int16_t) override { return false; }
    // With no instrument to ask, the answer is the crystal the program itself has recorded for
    // that spectrometer.
    void GetCrystalPosition(std::int16_t s, std::string& c) override { c = Spectrometers.CurrentCrystals[s]; }

    void StartCounts(std::int16_t, float, std::int32_t, std::int16_t, const SampleRecord&) override {}
    // Answers false without writing counts or elapsed, so the caller must not take either as a
    // reading.
    bool GetCounts(std::int16_t, double&, float&, std::int16_t) override { return false; }
    void StopAllCounters() override {}

    void SetPHAParameters(std::int16_t, const PHASettings&) override {}
    void GetPHAParameters(std::int16_t, PHASettings&) override {}


    void Faraday(std::int16_t) override {}
    // Returns true yet writes neither argument: the caller goes on with the numbers it passed in.
    // GetAbsorbed does the same.
    bool GetFaraday(float&, float&) override { return true; }
    bool GetAbsorbed(float&, float&) override { return true; }
    void FilamentStandby(std::int16_t) override {}

    void SetConditions(float t, float kv, float current, float size) override {
        SX100SetConditions(t, kv, current, size);
    }
    void SetColumnCondition(float t, float kv, float current, float size, const std::string& name) override {
        SX100SetColumnCondition(t, kv, current, size, name);
    }
    void GetConditions(float& t, float& kv, float& current, float& size) override {
        SX100GetConditions(t, kv, current, size);
    }
    void ROMStartPeak(std::int16_t s, float) override { SX100ROMStartPeak(s); }
    bool ROMWaitPeak(std::int16_t) override { return false; }
};

}  // namespace

std::unique_ptr<InstrumentDriver> MakeSX100Driver() { return std::make_unique<SX100Driver>(); }

}  // namespace tarvelin
