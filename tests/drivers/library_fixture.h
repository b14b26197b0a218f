#pragma once
// The instrument tests' small instrument on interface types 6 and 8, with a
// scripted library installed in place of each vendor library: no fixed
// spectrometer, tunable spectrometers 1..T and a stage of X, Y and Z after
// them. The libraries run on the test's ManualClock, which each pass of the
// event pump moves forward.

#include <memory>
#include <string>
#include <vector>

#include "drivers/edax_stage/edax_stage.h"
#include "drivers/elionix/elionix.h"
#include "drivers/sx50/sx50.h"
#include "instrument/demo/demo.h"
#include "instrument/instrument_fixture.h"
#include "instrument/scripted_libraries.h"

namespace tarvelin::test {

class LibraryDriverTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        SX50 = {};
        Elionix = {};
        EdaxStage = {};
        ConditionForce = {};
        auto sx50 = std::make_unique<ScriptedSX50Library>();
        auto elionix = std::make_unique<ScriptedElionixLibrary>();
        auto stage = std::make_unique<ScriptedEdaxStageLibrary>();
        sx50_ = sx50.get();
        elionix_ = elionix.get();
        stage_ = stage.get();
        savedSX50_ = SetSX50Library(std::move(sx50));
        savedElionix_ = SetElionixLibrary(std::move(elionix));
        savedStage_ = SetEdaxStageLibrary(std::move(stage));
        Settings.CounterTimerType = -1;
        Settings.NumberOfFixedSpecs = 0;
        pumpStepMs = 100;
    }
    void TearDown() override {
        onPump = nullptr;
        Flags.AbortFlag = false;
        SetSX50Library(std::move(savedSX50_));
        SetElionixLibrary(std::move(savedElionix_));
        SetEdaxStageLibrary(std::move(savedStage_));
        SX50 = {};
        Elionix = {};
        EdaxStage = {};
        ConditionForce = {};
        InstrumentTest::TearDown();
    }

    // Tunable spectrometers 1..tunable, then stage X, Y, Z; each
    // spectrometer's crystals as given.
    void Configure(int tunable, const std::vector<std::string>& crystals) {
        Settings.NumberOfTunableSpecs = static_cast<std::int16_t>(tunable);
        Settings.NumberOfStageMotors = 3;
        Settings.XMotor = static_cast<std::int16_t>(tunable + 1);
        Settings.YMotor = static_cast<std::int16_t>(tunable + 2);
        Settings.ZMotor = static_cast<std::int16_t>(tunable + 3);
        Settings.WMotor = static_cast<std::int16_t>(tunable + 4);
        for (int m = 1; m <= tunable; ++m) {
            Tables.MotorLabels[m] = "Spec" + std::to_string(m);
            Tables.MotLoLimit[m] = 20000;
            Tables.MotHiLimit[m] = 90000;
        }
        const char* axes[] = {"X", "Y", "Z"};
        for (int a = 0; a < 3; ++a) {
            const int m = tunable + 1 + a;
            Tables.MotorLabels[m] = axes[a];
            Tables.MotLoLimit[m] = -10000;
            Tables.MotHiLimit[m] = 10000;
            Tables.MotorBacklash[m] = 0;
        }
        for (int s = 1; s <= tunable; ++s) {
            Tables.NumberOfCrystals[s] = static_cast<std::int16_t>(crystals.size());
            for (int c = 1; c <= MAXCRYS; ++c)
                Tables.CrystalNames[s][c] = c <= static_cast<int>(crystals.size()) ? crystals[c - 1] : "";
            Spectrometers.CurrentCrystals[s] = crystals.empty() ? "" : crystals[0];
        }
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const ShownBox& b : const_cast<LibraryDriverTest*>(this)->op().boxes) texts.push_back(b.text);
        return texts;
    }

    ScriptedSX50Library* sx50_ = nullptr;
    ScriptedElionixLibrary* elionix_ = nullptr;
    ScriptedEdaxStageLibrary* stage_ = nullptr;

private:
    std::unique_ptr<SX50Library> savedSX50_;
    std::unique_ptr<ElionixLibrary> savedElionix_;
    std::unique_ptr<EdaxStageLibrary> savedStage_;
};

// The same with the program's own drivers of types 6 and 8 and of the EDAX
// stage installed, in real-time mode: tests through the dispatchers.
class LibraryDispatchedTest : public LibraryDriverTest {
protected:
    void SetUp() override {
        LibraryDriverTest::SetUp();
        saved6_ = SetInterfaceDriver(6, MakeSX50Driver());
        saved8_ = SetInterfaceDriver(8, MakeElionixDriver());
        savedStage_ = SetEdaxStageDriver(MakeEdaxStageDriver());
        Flags.RealTimeMode = true;
    }
    void TearDown() override {
        SetInterfaceDriver(6, std::move(saved6_));
        SetInterfaceDriver(8, std::move(saved8_));
        SetEdaxStageDriver(std::move(savedStage_));
        Flags.RealTimeMode = false;
        LibraryDriverTest::TearDown();
    }

private:
    std::unique_ptr<InstrumentDriver> saved6_, saved8_, savedStage_;
};

}  // namespace tarvelin::test
