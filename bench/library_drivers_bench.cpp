// The library drivers under the acquisition tick, against the scripted
// libraries: one tick's polls of five SX-50/51 spectrometers (motor status,
// voted position, voted counts) with both redundancy flags on should stay
// under 50 us, and an EDAX stage move with its status poll under 10 us.

#include <benchmark/benchmark.h>

#include <memory>

#include "base/config_tables.h"
#include "base/settings.h"
#include "drivers/edax_stage/edax_stage.h"
#include "drivers/sx50/sx50.h"
#include "instrument/scripted_libraries.h"

namespace {

using namespace tarvelin;

void BM_SX50TickOfFiveSpectrometersVoted(benchmark::State& state) {
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfStageMotors = 3;
    Settings.SX50UseTripleRedundancyMotor = true;
    Settings.SX50UseTripleRedundancyCounter = true;
    auto owned = std::make_unique<ScriptedSX50Library>();
    ScriptedSX50Library& lib = *owned;
    auto saved = SetSX50Library(std::move(owned));
    SX50 = {};
    SX50.SX50Handle = 1;
    for (std::int16_t s = 1; s <= 5; ++s) {
        lib.spectrometers[s].position = 40000 + s;
        SX50StartCounts(s, 1e6f, 0);
    }
    for (auto _ : state) {
        lib.calls.clear();
        for (std::int16_t s = 1; s <= 5; ++s) {
            benchmark::DoNotOptimize(SX50GetMotorStatus(s));
            benchmark::DoNotOptimize(SX50GetMotorPosition(s));
            double counts = 0;
            float elapsed = 0;
            benchmark::DoNotOptimize(SX50GetCounts(s, counts, elapsed));
        }
    }
    SetSX50Library(std::move(saved));
    SX50 = {};
}
BENCHMARK(BM_SX50TickOfFiveSpectrometersVoted);

void BM_EdaxStageMoveAndStatusPoll(benchmark::State& state) {
    Settings.NumberOfTunableSpecs = 1;
    Settings.NumberOfStageMotors = 3;
    Settings.XMotor = 2;
    Settings.YMotor = 3;
    Settings.ZMotor = 4;
    for (int m = 2; m <= 4; ++m) Tables.MotUnitsToAngstromMicron[m] = 10;
    auto owned = std::make_unique<ScriptedEdaxStageLibrary>();
    ScriptedEdaxStageLibrary& lib = *owned;
    auto saved = SetEdaxStageLibrary(std::move(owned));
    EdaxStage = {};
    EdaxStageOpen();
    float target = 0;
    for (auto _ : state) {
        lib.calls.clear();
        target = target > 100 ? 0 : target + 1;
        EdaxStageMoveMotor(3, target);
        benchmark::DoNotOptimize(EdaxStageGetMotorStatus(3));
    }
    EdaxStageClose();
    SetEdaxStageLibrary(std::move(saved));
}
BENCHMARK(BM_EdaxStageMoveAndStatusPoll);

}  // namespace
