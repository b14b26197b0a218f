// Wavescans on the simulated instrument: the tick in which five
// spectrometers each store a point, in a run of 500 samples (aim: under
// 25 ms, an eighth of the 0.2 s tick).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdint>
#include <string>

#include "acquisition/sample_machine.h"
#include "acquisition/wavescan.h"
#include "acquisition_bench_fixture.h"
#include "base/globals.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "instrument/realtime.h"

namespace {

using namespace tarvelin;

using bench::kTunable;

// Five tunable spectrometers (LIF), a two-axis stage.
void Configure() {
    // With no fixed spectrometer in front, scaler, motor and channel numbers coincide, which is
    // why the loop below passes s for each of them.
    bench::ConfigureTunableSpectrometers(0);
    bench::ConfigureMotorSteps();
    bench::StartSimulatedInstrument();
}

// A wavescan of one channel on each tunable spectrometer.
SampleRecord Wavescan(const std::string& name) {
    SampleRecord s = bench::TunableSample(3, name);
    for (int c = 1; c <= kTunable; ++c) s.LastWaveCountTime[c] = 0.01f;
    return s;
}

// Fills a run with 500 stored wavescans, starts a scan on the last one and times single ticks,
// each prepared by hand so that all five spectrometers have a point to store.
void BM_WavescanTickStoringFivePointsInRunOf500Samples(benchmark::State& state) {
    static QTemporaryDir dir;
    bench::NewRunIn(dir, "WAVESCAN.MDB");
    DataRun(2);
    bench::Clocked clocked;
    Configure();
    for (int n = 1; n <= 500; ++n) {
        SampleRecord s = Wavescan("Scan " + std::to_string(n));
        DataMakeNewSample(3, s);
        DataReplaceAddSample(2, SampleIndex.NumberOfSamples, s);
    }
    SampleRecord sample;
    DataGetMDBSample(SampleIndex.NumberOfSamples, sample);
    for (int c = 1; c <= kTunable; ++c) {
        // A range of 2,000 motor units in 1,000 points, so a step is about 2 units.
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
            // Each pass starts fresh 0.01 s counts and puts the engine back to waiting on them;
            // the clock is then moved on, so the timed tick finds them finished.
            RealTimeStartCounts(static_cast<std::int16_t>(s), 0.01f, 100000000, static_cast<std::int16_t>(s), sample);
            SampleEngine.SpecAcquisitionState[s] = static_cast<std::int16_t>(ScanState::WaitCounts);
            SampleEngine.SpecCountTime[s] = 0.01f;
        }
        clocked.clock->Advance(1000);
        state.ResumeTiming();
        AcquireDoWavescan(sample);
    }
    // Catches a run whose ticks stored nothing and would look fast.
    if (WavescanEngine.ScanPoint[kTunable] < 2) state.SkipWithError("no point was stored");
}

}  // namespace

// Forty passes at a point each stay far below the 1,000 points of a scan, so no scan ends while it
// is timed.
BENCHMARK(BM_WavescanTickStoringFivePointsInRunOf500Samples)->Unit(benchmark::kMillisecond)->Iterations(40);
