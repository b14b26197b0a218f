// Peak centering on the simulated instrument: one tick of five tunable
// spectrometers all waiting on their counts (aim: under 2 ms, 1 % of the
// 0.2 s tick), and the software time of a whole interval-halving peak center
// of five elements, one on each spectrometer, with the clock driven, so only
// the program's own work is timed (aim: under 0.5 s).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdint>
#include <string>

#include "acquisition/acquire_window.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/peak_center.h"
#include "acquisition/peak_selection.h"
#include "acquisition/sample_machine.h"
#include "acquisition_bench_fixture.h"
#include "base/config_tables.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "instrument/demo/demo_intensities.h"
#include "instrument/realtime.h"

namespace {

using namespace tarvelin;

using bench::kTunable;

// Five tunable spectrometers (LIF) on counters 1 to 5, a two-axis stage.
void Configure() {
    bench::ConfigureTunableSpectrometers(0);
    bench::ConfigureMotorSteps();
    Settings.SpecBacklashFlag = false;
    Settings.StageBacklashFlag = false;
    for (int m = 1; m <= 7; ++m) Tables.MotorTolerances[m] = 0.002f;
    for (int s = 1; s <= kTunable; ++s) {
        Tables.ScalerPeakingStartSizes[s] = 40;
        Tables.ScalerPeakingStopSizes[s] = 2;
        Tables.ScalerMinimumPeakToBackground[s] = 3;
        Tables.ScalerMinimumPeakCounts[s] = 1000;
        Tables.ScalerMaximumPeakAttempts[s] = 30;
    }
    bench::StartSimulatedInstrument();
    RunOptions.PeakCenterMethodFlag = 0;
    RunOptions.PeakCenterPreScanFlag = false;
}

// An unknown with one line on each tunable spectrometer, one second a count.
SampleRecord Unknown(const std::string& name) {
    SampleRecord s = bench::TunableSample(2, name);
    s.BeamSizes = 1;
    for (int c = 1; c <= kTunable; ++c) {
        bench::SetPeakAndBackgroundCounts(s, c, 1);
        s.BeamSizeArray[c] = 1;
        s.BaseLine[c] = 0.5f;
        s.Window[c] = 4.5f;
        s.Gain[c] = 32;
        s.Bias[c] = 1320;
        s.LastPeakCountTime[c] = 1;
    }
    return s;
}

// Every spectrometer waiting on a peak count that lasts far longer than the run.
void BM_PeakTickOfFiveCountingSpectrometers(benchmark::State& state) {
    bench::Clocked clocked;
    Configure();
    PeakCenter = {};
    PeakCenter.Sample = Unknown("Counting");
    SampleRecord& s = PeakCenter.Sample;
    ResetSampleEngine();
    InitRealTime();
    for (int c = 1; c <= kTunable; ++c) {
        PeakSelections.PeakSelectFlags[c] = true;
        PeakCenter.PeakSpecOrder[c] = 1;
        PeakCenter.PeakSpecState[c] = 22;  // "Wait Peak Counts"
        PeakCenter.PeakAttempts[c] = 1;
        s.LastPeakCountTime[c] = 1.0e6f;
        RealTimeStartCounts(static_cast<std::int16_t>(c), 1.0e6f, 100000000, static_cast<std::int16_t>(c), s);
    }
    for (auto _ : state) AcquireDoPeak(s);
    if (PeakCenter.PeakSpecState[1] != 22 || PeakCenter.PeakSpecState[kTunable] != 22)
        state.SkipWithError("the spectrometers stopped counting");
}

// From the start to the stored positions, the peaks shifted by 30 steps.
void BM_WholeIntervalPeakCenterOfFiveElements(benchmark::State& state) {
    static QTemporaryDir dir;
    bench::NewRunIn(dir, "PEAK.MDB");
    DataRun(2);
    bench::Clocked clocked;
    Configure();
    SampleRecord u = Unknown("Drifted");
    DataMakeNewSample(2, u);
    DataReplaceAddSample(0, SampleIndex.NumberOfSamples, u);
    CurrentUpdateCurrent(u);
    AcquireRecords records;
    int ticks = 0;
    bool centered = true;
    for (auto _ : state) {
        state.PauseTiming();
        for (int m = 1; m <= kTunable; ++m) Instrument.MotorPositions[m] = 48000;
        for (int c = 1; c <= kTunable; ++c) PeakSelections.PeakSelectFlags[c] = true;
        PeakCenter = {};
        IntervalWork = {};
        state.ResumeTiming();
        AcquireStartPeak(records.Context.Analysis, records.WorkingSample, records.StandardSample);
        for (int c = 1; c <= kTunable; ++c) {
            DemoIntensities.DemoPeakIntensities[c] = 200000;
            DemoIntensities.DemoBackgroundIntensities[c] = 200;
            DemoIntensities.DemoPeakShifts[c] = 30;
        }
        ticks = 0;
        while (Flags.PeakInProgress && ticks < 20000) {
            AcquireDoPeak(PeakCenter.Sample);
            clocked.clock->Advance(200);
            ++ticks;
        }
        state.PauseTiming();
        for (int c = 1; c <= kTunable; ++c) centered = centered && PeakCenter.PeakCenteredFlags[c];
        for (int m = 1; m <= 7; ++m) Instrument.MotorMovingFlags[m] = false;
        Flags.MoveInProgress = false;
        state.ResumeTiming();
    }
    state.counters["ticks"] = ticks;
    if (Flags.PeakInProgress || !centered) state.SkipWithError("the peak center did not center every element");
}

}  // namespace

BENCHMARK(BM_PeakTickOfFiveCountingSpectrometers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeIntervalPeakCenterOfFiveElements)->Unit(benchmark::kMillisecond)->Iterations(5);
