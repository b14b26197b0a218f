// Standard and unknown acquisition on the simulated instrument: one tick of
// five tunable spectrometers and a fixed counter all counting (aim: under
// 2 ms, 1 % of the 0.2 s tick), and the tick that finishes a 10-channel
// unknown's line in a run of 500 samples: stored, reloaded, corrected and
// printed (aim: under 50 ms).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

#include "acquisition/acquire_sample.h"
#include "acquisition/acquire_window.h"
#include "acquisition/sample_machine.h"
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
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/samples.h"
#include "instrument/demo/demo.h"
#include "instrument/realtime.h"

namespace {

using namespace tarvelin;

constexpr int kTunable = 5;

// One fixed and five tunable spectrometers (LIF), a two-axis stage.
void Configure() {
    Settings.InterfaceType = 0;
    Settings.NumberOfFixedSpecs = 1;
    Settings.NumberOfTunableSpecs = kTunable;
    Settings.NumberOfStageMotors = 2;
    Settings.XMotor = 6;
    Settings.YMotor = 7;
    Settings.RealTimeInterval = 0.2f;
    RunOptions.StdUnkMeasureFaradayFlag = false;
    Tables.ScalerLabels[1] = "Si";
    for (int m = 1; m <= 7; ++m) {
        Tables.MotLoLimit[m] = m <= kTunable ? 20000 : -10000;
        Tables.MotHiLimit[m] = m <= kTunable ? 90000 : 10000;
        Tables.MotorLabels[m] = "M" + std::to_string(m);
        Instrument.MotorPositions[m] = m <= kTunable ? 48000 : 0;
    }
    for (int s = 1; s <= kTunable; ++s) {
        Spectrometers.CurrentCrystals[s] = "LIF";
        Tables.ScalerLabels[s + 1] = "Sp" + std::to_string(s);
        Tables.NumberOfCrystals[s + 1] = 1;
        Tables.CrystalNames[s + 1][1] = "LIF";
        Tables.ScalerCrystalFlipFlags[s + 1] = 1;
    }
    Tables.NumberOfCrystals[1] = 1;
    Tables.CrystalNames[1][1] = "TAP";
    DemoInitInterface();
    Demo.DemoNoiseFlag = false;
    Flags.RealTimeMode = true;
}

// An unknown with `perSpectrometer` channels on each tunable spectrometer and
// Si ka on the fixed one.
SampleRecord Unknown(const std::string& name, int perSpectrometer, float countTime) {
    static const char* const symbols[] = {"Fe", "Ni", "Mn", "Cr", "Co", "Cu", "Zn", "Ti", "V", "Ga"};
    SampleRecord s;
    InitSample(s);
    s.Types = 2;
    s.Names = name;
    s.TakeOffs = 40;
    s.KiloVolts = 15;
    s.BeamCurrents = 20;
    int c = 0;
    for (int order = 1; order <= perSpectrometer; ++order)
        for (int m = 1; m <= kTunable; ++m) {
            ++c;
            s.Symbol[c] = symbols[(c - 1) % 10];
            s.Xray[c] = "ka";
            s.Motor[c] = static_cast<std::int16_t>(m);
            s.Order[c] = static_cast<std::int16_t>(order);
            s.Crystal[c] = "LIF";
            s.Crystal2d[c] = 4.0267f;
        }
    ++c;
    s.Symbol[c] = "Si";
    s.Xray[c] = "ka";
    s.Motor[c] = 0;
    s.Order[c] = 1;
    s.Crystal[c] = "TAP";
    s.Crystal2d[c] = 25.757f;
    s.BackgroundType[c] = 1;
    s.AnalyzedChannelCount = s.ChannelCount = static_cast<std::int16_t>(c);
    for (int i = 1; i <= c; ++i) {
        s.OnPeak[i] = 48000;
        s.HiPeak[i] = 48300;
        s.LoPeak[i] = 47700;
        s.TakeOffArray[i] = 40;
        s.KiloVoltsArray[i] = 15;
        s.BeamCurrentArray[i] = 20;
        s.DeadTime[i] = 2.5e-6f;
        s.LastOnCountTime[i] = countTime;
        s.LastHiCountTime[i] = countTime;
        s.LastLoCountTime[i] = countTime;
        s.LastCountFactor[i] = 1;
        s.LastMaxCount[i] = 100000000;
    }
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

// Every spectrometer waiting on a count that lasts far longer than the run.
void BM_CountingTick(benchmark::State& state) {
    Clocked clocked;
    Configure();
    AcquireRecords records;
    records.WorkingSample = Unknown("Counting", 1, 1.0e6f);
    SampleRecord& s = records.WorkingSample;
    ResetSampleEngine();
    InitRealTime();
    for (int m = 1; m <= kTunable; ++m) {
        RealTimeStartCounts(static_cast<std::int16_t>(m + 1), 1.0e6f, 100000000, static_cast<std::int16_t>(m), s);
        SampleEngine.SpecAcquisitionState[m] = static_cast<std::int16_t>(SampleState::WaitOnCounts);
        SampleEngine.SpecCountTime[m] = 1.0e6f;
    }
    for (auto _ : state) AcquireDoSample(records);
    if (SampleEngine.SpecAcquisitionState[1] != static_cast<std::int16_t>(SampleState::WaitOnCounts) ||
        !(Counting.ScalerCountTimes[2] > 0))
        state.SkipWithError("the spectrometers stopped counting");
}

// A run of 500 unknowns of 11 channels, the last one ready to be finished.
void BM_FinishLineInRunOf500Samples(benchmark::State& state) {
    static QTemporaryDir dir;
    const std::string folder = bench::StartProgramIn(dir);
    const std::string run = folder + "UserData/FINISH.MDB";
    DataOpenNewFile(run);
    FileInfoLoadData(DatabaseKind::Run, run);
    Files.RunFileName = run;
    ProgramData.NominalBeam = 20;
    DataRun(2);
    Clocked clocked;
    Configure();
    for (int n = 1; n <= 500; ++n) {
        SampleRecord s = Unknown("Unknown " + std::to_string(n), 2, 1);
        DataMakeNewSample(2, s);
        DataReplaceAddSample(2, SampleIndex.NumberOfSamples, s);
    }
    AcquireRecords records;
    for (auto _ : state) {
        state.PauseTiming();
        SampleRecord s = Unknown("Finished", 2, 1);
        DataMakeNewSample(2, s);
        DataReplaceAddSample(2, SampleIndex.NumberOfSamples, s);
        DataGetMDBSample(SampleIndex.NumberOfSamples, s);
        for (int c = 1; c <= s.AnalyzedChannelCount; ++c) {
            s.OnCount[c][1] = 1000;
            s.HiCount[c][1] = s.LoCount[c][1] = 10;
            s.OnCountTime[c][1] = s.HiCountTime[c][1] = s.LoCountTime[c][1] = 1;
            s.UnknownCountFactor[1][c] = 1;
            s.UnknownMaxCount[1][c] = 100000000;
        }
        records.WorkingSample = s;
        Flags.SampleInProgress = true;
        state.ResumeTiming();
        AcquireFinishLine(records);
    }
    if (records.WorkingSample.DataRows != 1) state.SkipWithError("the line was not stored");
}

}  // namespace

BENCHMARK(BM_CountingTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinishLineInRunOf500Samples)->Unit(benchmark::kMillisecond)->Iterations(20);
