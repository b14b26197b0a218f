// Wavescans on the simulated instrument: the tick in which five
// spectrometers each store a point, in a run of 500 samples (aim: under
// 25 ms, an eighth of the 0.2 s tick).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

#include "acquisition/sample_machine.h"
#include "acquisition/wavescan.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "bench_program.h"
#include "database/current_parameters.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/samples.h"
#include "instrument/demo/demo.h"
#include "instrument/realtime.h"

namespace {

using namespace tarvelin;

constexpr int kTunable = 5;

void Configure() {
    Settings.InterfaceType = 0;
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = kTunable;
    Settings.NumberOfStageMotors = 2;
    Settings.XMotor = 6;
    Settings.YMotor = 7;
    Settings.RealTimeInterval = 0.2f;
    for (int m = 1; m <= 7; ++m) {
        Tables.MotLoLimit[m] = m <= kTunable ? 20000 : -10000;
        Tables.MotHiLimit[m] = m <= kTunable ? 90000 : 10000;
        Tables.MotorBacklash[m] = 100;
        Tables.MotorLabels[m] = "M" + std::to_string(m);
        Tables.MotUnitsToAngstromMicron[m] = 0.00025757f;
        Instrument.MotorPositions[m] = m <= kTunable ? 48000 : 0;
    }
    for (int s = 1; s <= kTunable; ++s) {
        Spectrometers.CurrentCrystals[s] = "LIF";
        Tables.ScalerLabels[s] = "Sp" + std::to_string(s);
        Tables.NumberOfCrystals[s] = 1;
        Tables.CrystalNames[s][1] = "LIF";
        Tables.ScalerCrystalFlipFlags[s] = 1;
    }
    DemoInitInterface();
    Demo.DemoNoiseFlag = false;
    Flags.RealTimeMode = true;
}

// A wavescan of one channel on each tunable spectrometer.
SampleRecord Wavescan(const std::string& name) {
    static const char* const symbols[] = {"Fe", "Ni", "Mn", "Cr", "Co"};
    SampleRecord s;
    InitSample(s);
    s.Types = 3;
    s.Names = name;
    s.TakeOffs = 40;
    s.KiloVolts = 15;
    s.BeamCurrents = 20;
    for (int c = 1; c <= kTunable; ++c) {
        s.Symbol[c] = symbols[c - 1];
        s.Xray[c] = "ka";
        s.Motor[c] = static_cast<std::int16_t>(c);
        s.Order[c] = 1;
        s.Crystal[c] = "LIF";
        s.Crystal2d[c] = 4.0267f;
        s.OnPeak[c] = 48000;
        s.TakeOffArray[c] = 40;
        s.KiloVoltsArray[c] = 15;
        s.BeamCurrentArray[c] = 20;
        s.DeadTime[c] = 2.5e-6f;
        s.LastWaveCountTime[c] = 0.01f;
    }
    s.AnalyzedChannelCount = s.ChannelCount = kTunable;
    return s;
}

struct Clocked {
    ManualClock* clock = new ManualClock();
    Clocked() {
        SetClock(std::unique_ptr<ClockSource>(clock));
        SetEventPump([this] { clock->Advance(200); });
    }
    ~Clocked() {
        Flags = {};
        SetEventPump({});
        SetClock(nullptr);
    }
};

void BM_WavescanTickStoringFivePointsInRunOf500Samples(benchmark::State& state) {
    static QTemporaryDir dir;
    const std::string folder = bench::StartProgramIn(dir);
    const std::string run = folder + "UserData/WAVESCAN.MDB";
    DataOpenNewFile(run);
    FileInfoLoadData(DatabaseKind::Run, run);
    Files.RunFileName = run;
    DataRun(2);
    Clocked clocked;
    Configure();
    for (int n = 1; n <= 500; ++n) {
        SampleRecord s = Wavescan("Scan " + std::to_string(n));
        DataMakeNewSample(3, s);
        DataReplaceAddSample(2, SampleIndex.NumberOfSamples, s);
    }
    SampleRecord sample;
    DataGetMDBSample(SampleIndex.NumberOfSamples, sample);
    for (int c = 1; c <= kTunable; ++c) {
        CurrentParameters.CurWaveScanLoPeak[c] = 47000;
        CurrentParameters.CurWaveScanHiPeak[c] = 49000;
        CurrentParameters.CurWaveScanPoint[c] = 1000;
    }
    WavescanResetEngine(kWavescanPurposeStored, sample, "bench");
    InitRealTime();
    Flags.WavescanInProgress = true;
    for (auto _ : state) {
        state.PauseTiming();
        for (int s = 1; s <= kTunable; ++s) {
            RealTimeStartCounts(static_cast<std::int16_t>(s), 0.01f, 100000000, static_cast<std::int16_t>(s), sample);
            SampleEngine.SpecAcquisitionState[s] = static_cast<std::int16_t>(ScanState::WaitCounts);
            SampleEngine.SpecCountTime[s] = 0.01f;
        }
        clocked.clock->Advance(1000);
        state.ResumeTiming();
        AcquireDoWavescan(sample);
    }
    if (WavescanEngine.ScanPoint[kTunable] < 2) state.SkipWithError("no point was stored");
}

}  // namespace

BENCHMARK(BM_WavescanTickStoringFivePointsInRunOf500Samples)->Unit(benchmark::kMillisecond)->Iterations(40);
