/*
 * Gives instrument tests a driver that logs calls and a fixture that fills the global settings and
 * tables with known values. A test calls UseRecorder to put the recorder behind an interface type,
 * or UseSimulator for the built-in instrument, then runs the code and reads the log or the last
 * box shown. The recorder logs a call before it answers or fails, so a failed call is in the log
 * too. Replaced drivers are kept by the fixture and put back in TearDown.
 */
#pragma once
// A small instrument for the tests of the instrument layer: two tunable
// spectrometers behind one fixed one, a four-axis stage, and a recording
// driver that a test installs as the driver of any interface type.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/demo_counts.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/message_boxes.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "instrument/demo/demo.h"
#include "instrument/driver.h"
#include "instrument/realtime.h"
#include "support/fixtures.h"

namespace tarvelin::test {

// Records every call, with whether BusyFlag was set during it, and answers
// from what the test put in.
class RecordingDriver : public InstrumentDriver {
public:
    // The text is the method's name followed by the arguments chosen for the log, separated by
    // spaces, for example "MoveMotor 3 100". Tests compare it whole, so a change of format breaks
    // them.
    struct Call {
        std::string what;
        bool busy = false;
        std::size_t boxesBefore = 0;  // boxes the operator had seen when the call was made
    };
    std::vector<Call> calls;
    std::deque<float> positions;  // answers of GetMotorPosition, the last one repeats
    // The answer to each status poll, whichever motor is asked about.
    bool motorDone = true;
    std::int16_t operatingMode = 0;
    float velocity = 0;
    float magnification = 0;  // what the instrument reports, when above 0
    // Works once: Record clears it before it throws.
    bool failNext = false;  // the next call reports its own failure
    // The call named so (its first word) fails with this run-time fault, as
    // a vendor library's error would reach the dispatcher.
    std::string faultCall, faultText;
    // Not owned. UseRecorder points it at the operator's boxes; while it is null, boxesBefore is
    // logged as 0.
    const std::vector<ShownBox>* shownBoxes = nullptr;
    // Stays set, unlike the two faults above. It is a plain prefix, so "MoveMotor 1" would also
    // match motor 12.
    std::string failWhen;   // every call whose text starts with it fails

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Call& c : calls) names.push_back(c.what);
        return names;
    }

    void InitInterface() override { Record("InitInterface"); }
    void CloseInterface() override { Record("CloseInterface"); }
    void MoveMotor(std::int16_t m, float p) override { Record("MoveMotor " + std::to_string(m) + " " + Num(p)); }
    // The motor number does not choose the answer, so a test must list positions in the order in
    // which they are read. With 5 and 7 queued the answers are 5, 7, 7; with none queued the
    // answer is 0.
    float GetMotorPosition(std::int16_t m) override {
        Record("GetMotorPosition " + std::to_string(m));
        const float p = positions.empty() ? 0.0f : positions.front();
        if (positions.size() > 1) positions.pop_front();
        return p;
    }
    bool GetMotorStatus(std::int16_t m) override {
        Record("GetMotorStatus " + std::to_string(m));
        return motorDone;
    }
    // The position is passed by reference but left as it was, as if the instrument had accepted it
    // unchanged.
    void SetMotor(std::int16_t m, float& p) override { Record("SetMotor " + std::to_string(m) + " " + Num(p)); }
    void StopAllMotors() override { Record("StopAllMotors"); }
    void FreeAllMotors() override { Record("FreeAllMotors"); }
    // The speed is left out of the log, so a test can check which motor was changed but not to
    // what.
    void ChangeSpeed(std::int16_t m, float) override { Record("ChangeSpeed " + std::to_string(m)); }
    void PauseMotor(std::int16_t, bool, float) override { Record("PauseMotor"); }
    void CheckMotor(std::int16_t) override { Record("CheckMotor"); }
    void SetVelocity(std::int16_t, float) override { Record("SetVelocity"); }
    float GetVelocity(std::int16_t) override {
        Record("GetVelocity");
        return velocity;
    }
    void SetOperatingMode(std::int16_t, std::int16_t mode) override { Record("SetOperatingMode " + std::to_string(mode)); }
    std::int16_t GetOperatingMode(std::int16_t) override {
        Record("GetOperatingMode");
        return operatingMode;
    }
    // Not logged, so it cannot be made to fail from a test. The same holds for the target
    // difference and for the tilt, crystal and detector status calls, whose answers are ready at
    // once.
    bool GetTrajectoryComplete(std::int16_t) override { return true; }
    void GetTargetActualDifference(std::int16_t, double&, double&) override {}
    void SetMotorOff(std::int16_t) override { Record("SetMotorOff"); }
    void MoveRowland(std::int16_t, float) override { Record("MoveRowland"); }
    void StringWriteRead(std::int16_t, std::int16_t, const std::string& command, std::string&) override {
        Record("StringWriteRead " + command);
    }
    // The four target positions are not logged, so a test sees the keepW argument but not where
    // the stage was sent.
    void MoveStageMotors(std::int16_t keepW, float, float, float, float) override {
        Record("MoveStageMotors " + std::to_string(keepW));
    }
    // The outputs are not written: the caller keeps the values it passed in.
    void GetStageMotorPositions(float&, float&, float&, float&) override { Record("GetStageMotorPositions"); }
    void SetTiltRotation(float, float) override { Record("SetTiltRotation"); }
    void GetTiltRotation(float&, float&) override { Record("GetTiltRotation"); }
    bool GetTiltRotationStatus() override { return true; }
    void ChangeCrystal(std::int16_t s, const std::string& c) override {
        Record("ChangeCrystal " + std::to_string(s) + " " + c);
    }
    bool GetCrystalStatus(std::int16_t) override { return true; }
    void GetCrystalPosition(std::int16_t, std::string&) override { Record("GetCrystalPosition"); }
    void StartCounts(std::int16_t s, float, std::int32_t, std::int16_t, const SampleRecord&) override {
        Record("StartCounts " + std::to_string(s));
    }
    // A count is complete at the first poll, with 1000 counts in 1 second for whichever
    // spectrometer is asked.
    bool GetCounts(std::int16_t s, double& counts, float& elapsed, std::int16_t) override {
        Record("GetCounts " + std::to_string(s));
        counts = 1000;
        elapsed = 1;
        return true;
    }
    void StopAllCounters() override { Record("StopAllCounters"); }
    void SetPHAParameters(std::int16_t s, const PHASettings&) override { Record("SetPHAParameters " + std::to_string(s)); }
    void GetPHAParameters(std::int16_t, PHASettings&) override { Record("GetPHAParameters"); }
    void SetDetector(std::int16_t kind, std::int16_t, std::int16_t, std::int16_t, std::int16_t) override {
        Record("SetDetector " + std::to_string(kind));
    }
    bool GetDetectorStatus(std::int16_t) override { return true; }
    void Faraday(std::int16_t mode) override { Record("Faraday " + std::to_string(mode)); }
    void StartFaraday(float v) override { Record("StartFaraday " + Num(v)); }
    void StartAbsorbed(float v) override { Record("StartAbsorbed " + Num(v)); }
    // Logged first, so a failure set by the test leaves current and time unwritten.
    bool GetFaraday(float& current, float& time) override {
        Record("GetFaraday");
        return Reading(current, time);
    }
    bool GetAbsorbed(float& current, float& time) override {
        Record("GetAbsorbed");
        return Reading(current, time);
    }
    void FilamentStandby(std::int16_t mode) override { Record("FilamentStandby " + std::to_string(mode)); }
    void SetConditions(float t, float kv, float i, float s) override {
        Record("SetConditions " + Num(t) + " " + Num(kv) + " " + Num(i) + " " + Num(s));
    }
    void SetColumnCondition(float, float, float, float, const std::string& name) override {
        Record("SetColumnCondition " + name);
    }
    void GetConditions(float&, float&, float&, float&) override { Record("GetConditions"); }
    void SetMagnification(float m) override { Record("SetMagnification " + Num(m)); }
    // At 0 the caller's value is left alone, as from an instrument that does not report its
    // magnification.
    void GetMagnification(float& m) override {
        Record("GetMagnification");
        if (magnification > 0) m = magnification;
    }
    void AutoFocus() override { Record("AutoFocus"); }
    void ROMStartPeak(std::int16_t s, float) override { Record("ROMStartPeak " + std::to_string(s)); }
    bool ROMWaitPeak(std::int16_t s) override {
        Record("ROMWaitPeak " + std::to_string(s));
        return true;
    }
    void UpdateConversion(std::int16_t s, const std::string&) override {
        Record("UpdateConversion " + std::to_string(s));
    }
    void UpdateRemoteDisplay(std::int16_t s, const std::string&, const std::string&, const std::string&) override {
        Record("UpdateRemoteDisplay " + std::to_string(s));
    }
    void StringClear() override { Record("StringClear"); }
    void StringInput(std::int16_t, std::string&) override { Record("StringInput"); }
    void StringOutput(std::int16_t, const std::string& text) override { Record("StringOutput " + text); }
    void ColumnConditionLoad(const std::string& file) override { Record("ColumnConditionLoad " + file); }
    void ColumnConditionSave(const std::string& file) override { Record("ColumnConditionSave " + file); }
    void Shutdown() override { Record("Shutdown"); }

    // Answers of GetFaraday and GetAbsorbed in turn, the last one repeats:
    // the current, the count time (0 leaves it alone) and whether it is complete.
    struct Current {
        float current = 0, time = 0;
        bool done = true;
    };
    std::deque<Current> currents;

private:
    // to_string gives six decimals. The zeros are removed from the end, then a point left bare:
    // 20.000000 becomes "20." and then "20", while 0.500000 becomes "0.5". The point stops the
    // removal, so the zeros of 100 stay.
    static std::string Num(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    bool Reading(float& current, float& time) {
        // Copied, not referenced, because the entry may be removed on the next line. With nothing
        // queued the reading is 0 and complete.
        const Current c = currents.empty() ? Current{} : currents.front();
        if (currents.size() > 1) currents.pop_front();
        current = c.current;
        if (c.time != 0) time = c.time;
        return c.done;
    }
    void Record(std::string what) {
        // Compares the whole first word, or the whole text when there is no space. Both tests come
        // before the text is moved into the log, since it cannot be read afterwards.
        const bool fault = !faultCall.empty() && what.substr(0, what.find(' ')) == faultCall;
        const bool failing = !failWhen.empty() && what.rfind(failWhen, 0) == 0;
        calls.push_back({std::move(what), Flags.BusyFlag, shownBoxes ? shownBoxes->size() : 0});
        if (fault) {
            // Cleared before the throw, so the fault happens once and a repeat of the call
            // succeeds.
            faultCall.clear();
            throw RunTimeError(faultText);
        }
        // Tested before failNext, so a call that fails here leaves failNext set for a later one.
        if (failing) throw Abort{};
        if (failNext) {
            failNext = false;
            throw Abort{};
        }
    }
};

// Spectrometer 1 is the fixed one; motors 1 and 2 belong to spectrometers 2 and 3, and motors 3 to
// 6 are the stage axes. Derived fixtures must call this SetUp first and then change what they
// need, because it overwrites these settings.
class InstrumentTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        Instrument = {};
        Demo = {};
        Counting = {};
        DemoIntensities = {};
        Settings.InterfaceType = 0;
        Settings.NumberOfFixedSpecs = 1;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 4;
        Settings.XMotor = 3;
        Settings.YMotor = 4;
        Settings.ZMotor = 5;
        Settings.WMotor = 6;
        Settings.RealTimeInterval = 0.2f;
        // With no waiting time for the cup, tests that move it do not pause.
        Settings.FaradayWaitInTime = 0;
        Settings.FaradayWaitOutTime = 0;
        Settings.RotationMotorIndexNumber = 4;
        Settings.DefaultBeamCurrent = 20;
        for (int m = 1; m <= 2; ++m) {
            Tables.MotorLabels[m] = "Spec" + std::to_string(m);
            Tables.MotLoLimit[m] = 20000;
            Tables.MotHiLimit[m] = 90000;
            Tables.MotorBacklash[m] = 100;
            Tables.MotorTolerances[m] = 0.002f;
        }
        const char* axes[] = {"X", "Y", "Z", "W"};
        for (int m = 3; m <= 6; ++m) {
            Tables.MotorLabels[m] = axes[m - 3];
            Tables.MotLoLimit[m] = -10000;
            Tables.MotHiLimit[m] = 10000;
            Tables.MotorBacklash[m] = -100;
            Tables.MotorTolerances[m] = 0.002f;
        }
        // W has a narrower range than the other axes. These lines must follow the loop, which has
        // just given motor 6 the limits -10000 and 10000.
        Tables.MotLoLimit[6] = 0;
        Tables.MotHiLimit[6] = 6;
        Tables.MotorBacklash[6] = 0;
        Tables.CrystalType2d[3] = 8.742f;
        // Crystal tables are indexed by spectrometer, not by motor, and their positions count from
        // 1.
        for (int s = 2; s <= 3; ++s) {
            Tables.NumberOfCrystals[s] = 2;
            Tables.CrystalNames[s][1] = "PET";
            Tables.CrystalNames[s][2] = "LIF";
        }
    }
    // If a test installs two recorders for one type, the list holds the original and then the
    // first recorder. Going backwards puts the first recorder back and then the original, which is
    // left in place.
    void TearDown() override {
        // Latest first, so that each type gets back its own driver.
        for (auto it = savedDrivers_.rbegin(); it != savedDrivers_.rend(); ++it)
            SetInterfaceDriver(it->first, std::move(it->second));
        savedDrivers_.clear();
        ProgramFolderTest::TearDown();
    }

    // Installs a recording driver as the driver of `type` and selects it.
    RecordingDriver& UseRecorder(std::int16_t type) {
        auto driver = std::make_unique<RecordingDriver>();
        // Taken before the pointer is moved. The object itself stays where it is, so the reference
        // is good until TearDown.
        RecordingDriver& ref = *driver;
        ref.shownBoxes = &op().boxes;
        // SetInterfaceDriver hands back the driver it replaces. It is kept with its type, since a
        // test may replace drivers of several types.
        savedDrivers_.emplace_back(type, SetInterfaceDriver(type, std::move(driver)));
        Settings.InterfaceType = type;
        return ref;
    }

    // The simulated instrument, initialised, noise off.
    void UseSimulator() {
        Settings.InterfaceType = 0;
        DemoInitInterface();
        // Comes after the initialisation, so that nothing set there can turn the noise back on.
        Demo.DemoNoiseFlag = false;
    }

    // Needs at least one box: back() on an empty list is undefined. The reference does not outlast
    // a change to the list, such as a clear or a further box.
    const ShownBox& LastBox() { return op().boxes.back(); }

private:
    // Owns the replaced drivers, in the order in which they were replaced.
    std::vector<std::pair<std::int16_t, std::unique_ptr<InstrumentDriver>>> savedDrivers_;
    // These members are built before SetUp runs, so they take the globals as they were before the
    // fixture changed them. TearDown does not reset the settings or tables itself.
    Restore<ProgramSettings> settings_{Settings};
    Restore<ConfigTables> tables_{Tables};
    Restore<ProgramDataState> data_{ProgramData};
    Restore<RunOptionSet> options_{RunOptions};
    Restore<SpectrometerState> crystals_{Spectrometers};
    Restore<EMailOptions> email_{EMail};
};

}  // namespace tarvelin::test
