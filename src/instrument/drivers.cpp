#include <array>
#include <string>

#include "base/errors.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "instrument/demo/demo.h"
#include "instrument/driver.h"
#include "instrument/interface_types.h"
#include "instrument/omvelt/omvelt.h"

namespace tarvelin {

namespace {

// The interfaces whose drivers this program does not have yet: every
// operation says so and fails, so nothing is believed done that was not.
class NotBuiltDriver final : public InstrumentDriver {
public:
    // The name goes into the message text, while the prefix starts the message title.
    NotBuiltDriver(std::string name, std::string prefix) : name_(std::move(name)), prefix_(std::move(prefix)) {}

    void InitInterface() override { Refuse("InitInterface"); }
    // InitInterface refuses, so there is never an open link to close; refusing here as well would
    // make a plain shutdown fail.
    void CloseInterface() override {}

    void MoveMotor(std::int16_t, float) override { Refuse("MoveMotor"); }
    // No return statement is needed because Refuse is declared never to return. Were it ever to
    // return, this and the other overrides with a result would run off their end, which is
    // undefined behaviour.
    float GetMotorPosition(std::int16_t) override { Refuse("GetMotorPosition"); }
    bool GetMotorStatus(std::int16_t) override { Refuse("GetMotorStatus"); }
    // The reference arguments here and below are left untouched, since the refusal comes before
    // anything could be written to them.
    void SetMotor(std::int16_t, float&) override { Refuse("SetMotor"); }
    void StopAllMotors() override { Refuse("StopAllMotors"); }
    void FreeAllMotors() override { Refuse("FreeAllMotors"); }
    void ChangeSpeed(std::int16_t, float) override { Refuse("ChangeSpeed"); }
    void PauseMotor(std::int16_t, bool, float) override { Refuse("PauseMotor"); }
    void CheckMotor(std::int16_t) override { Refuse("CheckMotor"); }
    void SetVelocity(std::int16_t, float) override { Refuse("SetVelocity"); }
    float GetVelocity(std::int16_t) override { Refuse("GetVelocity"); }
    void SetOperatingMode(std::int16_t, std::int16_t) override { Refuse("SetOperatingMode"); }
    std::int16_t GetOperatingMode(std::int16_t) override { Refuse("GetOperatingMode"); }
    bool GetTrajectoryComplete(std::int16_t) override { Refuse("GetTrajectoryComplete"); }
    void GetTargetActualDifference(std::int16_t, double&, double&) override { Refuse("GetTargetActualDifference"); }
    void SetMotorOff(std::int16_t) override { Refuse("SetMotorOff"); }
    void MoveRowland(std::int16_t, float) override { Refuse("MoveRowland"); }
    void StringWriteRead(std::int16_t, std::int16_t, const std::string&, std::string&) override {
        Refuse("StringWriteRead");
    }
    void MoveStageMotors(std::int16_t, float, float, float, float) override { Refuse("MoveStageMotors"); }
    void GetStageMotorPositions(float&, float&, float&, float&) override { Refuse("GetStageMotorPositions"); }
    void SetTiltRotation(float, float) override { Refuse("SetTiltRotation"); }
    void GetTiltRotation(float&, float&) override { Refuse("GetTiltRotation"); }
    bool GetTiltRotationStatus() override { Refuse("GetTiltRotationStatus"); }
    void ChangeCrystal(std::int16_t, const std::string&) override { Refuse("ChangeCrystal"); }
    bool GetCrystalStatus(std::int16_t) override { Refuse("GetCrystalStatus"); }
    void GetCrystalPosition(std::int16_t, std::string&) override { Refuse("GetCrystalPosition"); }
    void StartCounts(std::int16_t, float, std::int32_t, std::int16_t, const SampleRecord&) override {
        Refuse("StartCounts");
    }
    bool GetCounts(std::int16_t, double&, float&, std::int16_t) override { Refuse("GetCounts"); }
    void StopAllCounters() override { Refuse("StopAllCounters"); }
    void SetPHAParameters(std::int16_t, const PHASettings&) override { Refuse("SetPHAParameters"); }
    void GetPHAParameters(std::int16_t, PHASettings&) override { Refuse("GetPHAParameters"); }
    void SetDetector(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) override {
        Refuse("SetDetector");
    }
    bool GetDetectorStatus(std::int16_t) override { Refuse("GetDetectorStatus"); }
    void Faraday(std::int16_t) override { Refuse("Faraday"); }
    void StartFaraday(float) override { Refuse("StartFaraday"); }
    void StartAbsorbed(float) override { Refuse("StartAbsorbed"); }
    bool GetFaraday(float&, float&) override { Refuse("GetFaraday"); }
    bool GetAbsorbed(float&, float&) override { Refuse("GetAbsorbed"); }
    void FilamentStandby(std::int16_t) override { Refuse("FilamentStandby"); }
    void SetConditions(float, float, float, float) override { Refuse("SetConditions"); }
    void SetColumnCondition(float, float, float, float, const std::string&) override {
        Refuse("SetColumnCondition");
    }
    void GetConditions(float&, float&, float&, float&) override { Refuse("GetConditions"); }
    void SetMagnification(float) override { Refuse("SetMagnification"); }
    void GetMagnification(float&) override { Refuse("GetMagnification"); }
    void AutoFocus() override { Refuse("AutoFocus"); }
    void ROMStartPeak(std::int16_t, float) override { Refuse("ROMStartPeak"); }
    // Refuses instead of answering true as DriverWithoutInstrumentFacilities does, since true
    // would tell the caller that a peak search had finished. That is why this class derives from
    // InstrumentDriver directly.
    bool ROMWaitPeak(std::int16_t) override { Refuse("ROMWaitPeak"); }
    // ROMGetData has an empty default in ColumnDriver and is not overridden here, so it leaves its
    // vectors alone without a message. A new operation in the driver interfaces needs an override
    // here to refuse; if it is pure virtual, this class will not compile without one.
    void UpdateConversion(std::int16_t, const std::string&) override { Refuse("UpdateConversion"); }
    void UpdateRemoteDisplay(std::int16_t, const std::string&, const std::string&, const std::string&) override {
        Refuse("UpdateRemoteDisplay");
    }
    void StringClear() override { Refuse("StringClear"); }
    void StringInput(std::int16_t, std::string&) override { Refuse("StringInput"); }
    void StringOutput(std::int16_t, const std::string&) override { Refuse("StringOutput"); }
    void ColumnConditionLoad(const std::string&) override { Refuse("ColumnConditionLoad"); }
    void ColumnConditionSave(const std::string&) override { Refuse("ColumnConditionSave"); }
    void Shutdown() override { Refuse("Shutdown"); }

private:
    // Relies on IOMsgBox leaving by an exception, because control must not come back out of a
    // noreturn function. The title joins prefix and operation, so the message shows which call was
    // refused.
    [[noreturn]] void Refuse(const char* operation) {
        IOMsgBox("The " + name_ + " interface is not built yet in this version of Tarvelin",
                 MsgBoxStyle::Exclamation, prefix_ + operation);
    }
    std::string name_;
    std::string prefix_;
};

// Indexed by interface type, so the order must follow the type numbers 0 to 8, and a further type
// needs its entry here.
const char* kPrefixes[] = {"Demo", "Omvelt", "Jeol", "SESAME", "TRACOR", "SX100", "SX50", "JeolRlogin", "Elionix"};

// A negative type stands for the separate stage driver, which has no type number. It has to be
// tested before the array is indexed; the upper bound is left to the callers.
std::unique_ptr<InstrumentDriver> MakeNotBuilt(std::int16_t type, std::string name) {
    return std::make_unique<NotBuiltDriver>(std::move(name), type < 0 ? "EdaxStage" : kPrefixes[type]);
}

// The one place that decides which types have a driver of their own. Both the first filling of the
// table and a restore come through here, so a newly written driver needs only a line in this
// function.
std::unique_ptr<InstrumentDriver> MakeBuiltIn(std::int16_t type) {
    if (type == 0) return MakeDemoDriver();
    if (type == 1) return MakeOmveltDriver();
    return MakeNotBuilt(type, RealTimeInterfaceName(type));
}

// Owns the drivers. The constructor fills every slot, which sets up the rule that none is null;
// code that replaces a driver has to keep it.
struct DriverTable {
    std::array<std::unique_ptr<InstrumentDriver>, kInterfaceTypes> byType;
    std::unique_ptr<InstrumentDriver> edaxStage;
    DriverTable() {
        for (std::int16_t t = 0; t < kInterfaceTypes; ++t) byType[t] = MakeBuiltIn(t);
        edaxStage = MakeNotBuilt(-1, "EDAX stage");
    }
};

// A local static is built on the first call, so code that runs during program start-up can ask for
// a driver without depending on the order in which files are initialised. That first call creates
// all the drivers at once, whichever one was asked for.
DriverTable& Table() {
    static DriverTable table;
    return table;
}

}  // namespace

InstrumentDriver& InterfaceDriver(std::int16_t type) {
    // The type is checked while still signed: -1 cast to size_t would become a huge index. The
    // stage driver is therefore out of reach here and has its own function.
    if (type < 0 || type >= kInterfaceTypes) ThrowRunTimeError(kSubscriptOutOfRange);
    return *Table().byType[static_cast<std::size_t>(type)];
}

InstrumentDriver& EdaxStageDriver() { return *Table().edaxStage; }

std::unique_ptr<InstrumentDriver> SetInterfaceDriver(std::int16_t type, std::unique_ptr<InstrumentDriver> driver) {
    if (type < 0 || type >= kInterfaceTypes) ThrowRunTimeError(kSubscriptOutOfRange);
    auto& slot = Table().byType[static_cast<std::size_t>(type)];
    // After the swap `driver` holds the replaced driver, which is what gets returned. Installing
    // one on type 2 returns the previous driver of type 2, and the caller then owns it.
    std::swap(slot, driver);
    // Reached with an empty slot when the caller passed nullptr. The built-in driver is made
    // afresh and has none of the state of an earlier one; to get that state back, pass in the
    // driver that was returned before.
    if (!slot) slot = MakeBuiltIn(type);
    return driver;
}

std::unique_ptr<InstrumentDriver> SetEdaxStageDriver(std::unique_ptr<InstrumentDriver> driver) {
    std::swap(Table().edaxStage, driver);
    // Refilled at once for the same reason as the typed slots: EdaxStageDriver dereferences this
    // pointer without a test.
    if (!Table().edaxStage) Table().edaxStage = MakeNotBuilt(-1, "EDAX stage");
    return driver;
}

}  // namespace tarvelin
