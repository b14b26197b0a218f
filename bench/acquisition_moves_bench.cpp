// Work that runs inside one position-and-count tick (every 0.2 s): a move
// tick of five spectrometers and three stage axes on the simulated
// instrument (aim: under 0.5 ms), and recording a tuned element with the
// sample's element lines in a 1,000-line TARVELIN.ELM (aim: under 5 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <QTemporaryDir>

#include "acquisition/crystal_positions.h"
#include "acquisition/moves.h"
#include "acquisition/position_count_tick.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "instrument/demo/demo.h"

namespace {

using namespace tarvelin;

// Five spectrometers (PET, LIF) and a three-axis stage on the simulator, in
// a temporary program folder.
struct Instrument5x3 {
    QTemporaryDir dir;
    ManualClock* clock = new ManualClock();

    Instrument5x3() {
        SetClock(std::unique_ptr<ClockSource>(clock));
        SetEventPump([this] { clock->Advance(200); });
        Files.ProgramPath = dir.path().toStdString() + "/";
        Files.ProcessFile = Files.ProgramPath + "PROCESS.DAT";
        Settings.InterfaceType = 0;
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 5;
        Settings.NumberOfStageMotors = 3;
        Settings.XMotor = 6;
        Settings.YMotor = 7;
        Settings.ZMotor = 8;
        Settings.WMotor = 9;
        Settings.RealTimeInterval = 0.2f;
        Settings.FaradayWaitInTime = Settings.FaradayWaitOutTime = 0;
        for (int m = 1; m <= 8; ++m) {
            Tables.MotLoLimit[m] = m <= 5 ? 20000 : -10000;
            Tables.MotHiLimit[m] = m <= 5 ? 90000 : 10000;
            Tables.MotorTolerances[m] = 0.002f;
            Tables.MotorLabels[m] = "M" + std::to_string(m);
            Instrument.MotorPositions[m] = m <= 5 ? 30000 : 0;
        }
        for (int s = 1; s <= 5; ++s) {
            Tables.NumberOfCrystals[s] = 2;
            Tables.CrystalNames[s][1] = "PET";
            Tables.CrystalNames[s][2] = "LIF";
            Tables.ScalerLabels[s] = "Sp" + std::to_string(s);
            Tables.ScalerCrystalFlipFlags[s] = 1;
            Spectrometers.CurrentCrystals[s] = "PET";
        }
        DemoInitInterface();
        Demo.DemoNoiseFlag = false;
        Flags.RealTimeMode = true;
    }
    ~Instrument5x3() {
        Flags = {};
        SetEventPump({});
        SetClock(nullptr);
    }
};

void BM_MoveTickFiveSpectrometersThreeAxes(benchmark::State& state) {
    Instrument5x3 instrument;
    // Slow enough that no motor arrives while the benchmark runs.
    for (int m = 1; m <= 8; ++m) Demo.DemoTravelTimes[m] = Demo.DemoFullTravelTimes[m] = 1e9f;
    MoveLoadCurrent();
    for (std::int16_t m = 1; m <= 5; ++m) MoveLoadMotor(m, 80000);
    for (std::int16_t m = 6; m <= 8; ++m) MoveLoadMotor(m, 9000);
    Motion.MoveKeepFaradayFlag = true;
    MoveStartMove(true);
    // The clock stands still: the motors' five-minute time-out must not end
    // the move during the run.
    for (auto _ : state) AcquirePositionCountTick();
    if (!Flags.MoveInProgress) state.SkipWithError("the move ended");
}

void BM_RecordTunedElementIn1000LineFile(benchmark::State& state) {
    Instrument5x3 instrument;
    SampleRecord sample;
    for (std::int16_t c = 1; c <= 5; ++c) {
        sample.Symbol[c] = "Fe";
        sample.Xray[c] = "ka";
        sample.Motor[c] = c;
        sample.Order[c] = 1;
        sample.Crystal[c] = "LIF";
        sample.OnPeak[c] = 48100.25f;
        sample.HiPeak[c] = 48600;
        sample.LoPeak[c] = 47600.5f;
    }
    sample.AnalyzedChannelCount = sample.ChannelCount = 5;
    for (std::size_t i = 0; i < kElmLinesKept / 5; ++i) RecalbAppendSampleToELMFile(sample);
    for (auto _ : state) {
        RecalbUpdateElementXrayPositions(1, "Fe", "ka", "LIF");
        RecalbAppendSampleToELMFile(sample);
    }
}

BENCHMARK(BM_MoveTickFiveSpectrometersThreeAxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordTunedElementIn1000LineFile)->Unit(benchmark::kMicrosecond);

}  // namespace
