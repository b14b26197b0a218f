// The acquisition window's clock and its opening: an idle position-and-count
// tick on the simulated instrument (positions re-read, the five readout
// lines rebuilt; aim: under 0.3 ms), the process tick that reads
// PROCESS.DAT (aim: under 0.5 ms), and the activation of the window on a run
// of 2,000 samples, loading the run's last sample (aim: under 150 ms).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

#include "acquisition/acquire_window.h"
#include "acquisition/moves.h"
#include "acquisition/position_count_tick.h"
#include "app/tarv_form.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/main_form.h"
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

namespace {

using namespace tarvelin;

// Two fixed and five tunable spectrometers, a three-axis stage.
void Configure() {
    Settings.InterfaceType = 0;
    Settings.NumberOfFixedSpecs = 2;
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfStageMotors = 3;
    Settings.XMotor = 6;
    Settings.YMotor = 7;
    Settings.ZMotor = 8;
    Settings.WMotor = 9;
    Settings.FaradayCupPresent = true;
    for (int m = 1; m <= 8; ++m) {
        Tables.MotLoLimit[m] = m <= 5 ? 20000 : -10000;
        Tables.MotHiLimit[m] = m <= 5 ? 90000 : 10000;
        Tables.MotorLabels[m] = "M" + std::to_string(m);
        Instrument.MotorPositions[m] = m <= 5 ? 30000.5f : 12.25f;
    }
    for (int s = 1; s <= 7; ++s) {
        Tables.ScalerLabels[s] = Tables.SpecDisplayLabels[s] = "Sp" + std::to_string(s);
        Counting.ScalerCounts[s] = 123456;
        Counting.ScalerCountTimes[s] = 10;
    }
    DemoInitInterface();
    Demo.DemoNoiseFlag = false;
    Flags.RealTimeMode = true;
}

struct Folder {
    QTemporaryDir dir;
    ManualClock* clock = new ManualClock();
    Folder() {
        SetClock(std::unique_ptr<ClockSource>(clock));
        SetEventPump([this] { clock->Advance(200); });
        Files.ProgramPath = dir.path().toStdString() + "/";
        Files.ProcessFile = Files.ProgramPath + "PROCESS.DAT";
        Configure();
    }
    ~Folder() {
        Flags = {};
        SetEventPump({});
        SetClock(nullptr);
    }
};

void BM_IdleTick(benchmark::State& state) {
    Folder folder;
    AcquireRecords records;
    for (auto _ : state) AcquirePositionCountTick(records);
    benchmark::DoNotOptimize(AcquireForm.LabelRealTimeCounts);
}

void BM_ProcessTick(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) AcquireProcessTick();
    benchmark::DoNotOptimize(Motion.ProcessBusyFlag);
}

// A run of 2,000 unknowns of two channels each, opened.
void OpenRunOf2000Samples() {
    static QTemporaryDir dir;
    static std::string run;
    if (run.empty()) {
        const std::string folder = bench::StartProgramIn(dir);
        run = folder + "UserData/BIG.MDB";
        DataOpenNewFile(run);
        FileInfoLoadData(DatabaseKind::Run, run);
        Files.RunFileName = run;
        ProgramData.NominalBeam = 30;
        DataRun(2);
        for (int n = 1; n <= MAXSAMPLE; ++n) {
            SampleRecord s;
            InitSample(s);
            s.Names = "Unknown " + std::to_string(n);
            s.TakeOffs = 40;
            s.KiloVolts = 15;
            s.BeamCurrents = 30;
            const char* symbols[] = {"Fe", "Ni"};
            for (int c = 1; c <= 2; ++c) {
                s.Symbol[c] = symbols[c - 1];
                s.Xray[c] = "ka";
                s.Motor[c] = static_cast<std::int16_t>(c + 1);
                s.Crystal[c] = "LIF";
                s.NumCat[c] = 1;
                s.Order[c] = 1;
            }
            s.AnalyzedChannelCount = s.ChannelCount = 2;
            DataMakeNewSample(2, s);
            DataReplaceAddSample(2, SampleIndex.NumberOfSamples, s);
        }
    }
    TarvFormOpenOldFile(run);
}

// What the window's activation does: its buttons, the main window's state,
// the run's last sample and its readouts, the nominal beam check.
void BM_ActivateOnRunOf2000Samples(benchmark::State& state) {
    OpenRunOf2000Samples();
    Configure();
    AcquireRecords records;
    for (auto _ : state) {
        AcquireUpdateForm();
        TarvFormUpdateForm();
        AcquireLoad(records.WorkingSample);
        AcquireCheckNominal(records.NominalBeamChecked);
    }
    state.counters["samples"] = SampleIndex.NumberOfSamples;
    if (records.WorkingSample.AnalyzedChannelCount != 2) state.SkipWithError("the last sample was not loaded");
}

BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActivateOnRunOf2000Samples)->Unit(benchmark::kMillisecond);

}  // namespace
