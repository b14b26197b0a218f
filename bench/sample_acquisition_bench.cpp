// Standard and unknown acquisition on the simulated instrument: one tick of
// five tunable spectrometers and a fixed counter all counting (aim: under
// 2 ms, 1 % of the 0.2 s tick), and the tick that finishes a 10-channel
// unknown's line in a run of 500 samples: stored, reloaded, corrected and
// printed (aim: under 50 ms).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdint>
#include <string>

#include "acquisition/acquire_sample.h"
#include "acquisition/acquire_window.h"
#include "acquisition/sample_machine.h"
#include "acquisition_bench_fixture.h"
#include "base/config_tables.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "instrument/realtime.h"

namespace {

using namespace tarvelin;

using bench::kTunable;

// One fixed and five tunable spectrometers (LIF), a two-axis stage.
void Configure() {
    bench::ConfigureTunableSpectrometers(1);
    RunOptions.StdUnkMeasureFaradayFlag = false;
    Tables.ScalerLabels[1] = "Si";
    Tables.NumberOfCrystals[1] = 1;
    Tables.CrystalNames[1][1] = "TAP";
    bench::StartSimulatedInstrument();
}

// An unknown with `perSpectrometer` channels on each tunable spectrometer and
// Si ka on the fixed one.
SampleRecord Unknown(const std::string& name, int perSpectrometer, float countTime) {
    SampleRecord s = bench::TunableSample(2, name, perSpectrometer);
    const int c = s.ChannelCount + 1;
    s.Symbol[c] = "Si";
    s.Xray[c] = "ka";
    s.Motor[c] = 0;
    s.Order[c] = 1;
    s.Crystal[c] = "TAP";
    s.Crystal2d[c] = 25.757f;
    s.BackgroundType[c] = 1;
    bench::SetChannelConditions(s, c);
    s.AnalyzedChannelCount = s.ChannelCount = static_cast<std::int16_t>(c);
    for (int i = 1; i <= c; ++i) bench::SetPeakAndBackgroundCounts(s, i, countTime);
    return s;
}

// Every spectrometer waiting on a count that lasts far longer than the run.
void BM_CountingTick(benchmark::State& state) {
    bench::Clocked clocked;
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
    bench::NewRunIn(dir, "FINISH.MDB");
    ProgramData.NominalBeam = 20;
    DataRun(2);
    bench::Clocked clocked;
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
