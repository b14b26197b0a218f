// The acquisition-time estimate, recomputed after every count-time edit, for
// 40 channels on 9 counters (goal: below 20 us), and the "Count Times" OK on
// a 40-channel, 50-line sample in a run on disk: run options, Current table,
// sample rewrite, count correction and printout (goal: below 100 ms).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <string>

#include "acquisition/count_times.h"
#include "acquisition/time_estimate.h"
#include "base/config_tables.h"
#include "base/files.h"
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

namespace {

using namespace tarvelin;

// Times two operations on a synthetic sample that fills every channel. The estimate benchmark
// works in memory: it sets the global spectrometer settings and limits itself and passes a sample
// without data lines. The save benchmark needs a started program and an open run, so it stores a
// sample with MAXROW lines there first, loads the count-time state once and then times repeated
// saves. Both change the shared globals in Settings, and neither restores them.
const char* const kSymbols[MAXCHAN] = {"Si", "Al", "Fe", "Mg", "Ca", "Na", "K",  "Ti", "Mn", "Cr",
                                       "Ni", "P",  "S",  "Cl", "F",  "Ba", "Sr", "Zr", "Zn", "Cu",
                                       "V",  "Co", "Ce", "La", "Nd", "Y",  "Rb", "Cs", "Pb", "Th",
                                       "U",  "Sc", "Ga", "Ge", "As", "Mo", "O",  "C",  "N",  "H"};

// 40 channels spread over `spectrometers` tunable spectrometers, ordered
// along each, with off-peak backgrounds and two crystals.
SampleRecord FullSample(int spectrometers, int lines) {
    SampleRecord s;
    InitSample(s);
    s.Numbers = 1;
    s.Sets = 1;
    s.Types = 2;
    s.Names = "bench";
    s.TakeOffs = 40;
    s.KiloVolts = 15;
    s.BeamCurrents = 20;
    s.BeamSizes = 1;
    s.DataRows = s.GoodDataRows = static_cast<std::int16_t>(lines);
    // Holds the last order number given out on each spectrometer. It has nine slots, so
    // `spectrometers` must lie between 1 and 9.
    Array1<std::int16_t, 9> order{};
    for (int c = 1; c <= MAXCHAN; ++c) {
        // Deals the channels out in turn: with 9 spectrometers, channel 9 goes to 9, channel 10
        // back to 1 and channel 40 to 4, so the first four carry five channels and the others
        // four.
        const auto spec = static_cast<std::int16_t>(1 + (c - 1) % spectrometers);
        s.Symbol[c] = kSymbols[c - 1];
        s.Xray[c] = "ka";
        s.Motor[c] = spec;
        s.Order[c] = ++order[spec];
        s.Crystal[c] = c % 3 == 0 ? "LIF" : "PET";
        // Peaks run from 30500 for channel 1 to 50000 for channel 40; with the backgrounds 300 to
        // either side, all positions stay inside the 20000 to 90000 limits that BM_TimeUpdate
        // sets.
        s.OnPeak[c] = 30000.0f + 500.0f * static_cast<float>(c);
        s.HiPeak[c] = s.OnPeak[c] + 300;
        s.LoPeak[c] = s.OnPeak[c] - 300;
        s.TakeOffArray[c] = 40;
        s.KiloVoltsArray[c] = 15;
        s.BeamCurrentArray[c] = 20;
        s.BeamSizeArray[c] = 1;
        s.LastOnCountTime[c] = 10;
        s.LastHiCountTime[c] = 5;
        s.LastLoCountTime[c] = 5;
        s.LastCountFactor[c] = 1;
        s.LastMaxCount[c] = 100000000;
        s.LastWaveCountTime[c] = 1;
        s.LastPeakCountTime[c] = 1;
        s.LastQuickCountTime[c] = 1;
        // With `lines` 0 this loop is skipped, and the sample keeps only the Last... count times
        // set above.
        for (int l = 1; l <= lines; ++l) {
            s.OnCount[c][l] = 1000;
            s.HiCount[c][l] = 50;
            s.LoCount[c][l] = 40;
            s.OnCountTime[c][l] = 10;
            s.HiCountTime[c][l] = 5;
            s.LoCountTime[c][l] = 5;
            s.OnBeamCountsArray[l][c] = 20;
        }
    }
    for (int l = 1; l <= lines; ++l) {
        s.Number[l] = static_cast<std::int16_t>(l);
        s.Status[l] = -1;
        s.OnBeamCount[l] = 20;
        s.HiBeamCount[l] = 20;
        s.DateTime[l] = 46000 + l / 24.0;
    }
    s.AnalyzedChannelCount = s.ChannelCount = MAXCHAN;
    return s;
}

void BM_TimeUpdate(benchmark::State& state) {
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 9;
    Settings.ColumnConditionPresent = true;
    for (int m = 1; m <= 9; ++m) {
        Tables.ScalerLabels[m] = "Sp" + std::to_string(m);
        Tables.MotLoLimit[m] = 20000;
        Tables.MotHiLimit[m] = 90000;
    }
    // No data lines are needed here, and building the sample outside the loop keeps its cost out
    // of the timing.
    const SampleRecord sample = FullSample(9, 0);
    for (auto _ : state) {
        const TimeEstimate e = TimeUpdate(sample);
        benchmark::DoNotOptimize(e.T);
    }
}
BENCHMARK(BM_TimeUpdate)->Unit(benchmark::kMicrosecond);

// A run on disk holding the sample, opened once for all runs of the benchmark.
void OpenRunWithSample() {
    // Static, so the temporary folder outlives this call; the library may call a benchmark
    // function several times while it settles the iteration count.
    static QTemporaryDir dir;
    static bool done = false;
    if (done) return;
    done = true;
    const std::string folder = bench::StartProgramIn(dir);
    const std::string run = folder + "UserData/TIMES.MDB";
    DataOpenNewFile(run);
    FileInfoLoadData(DatabaseKind::Run, run);
    Files.RunFileName = run;
    ProgramData.NominalBeam = 20;
    // Falls back to one spectrometer if the started program has none tunable, and writes the
    // number back so that Settings agrees with the motors in the sample.
    const int spectrometers = Settings.NumberOfTunableSpecs > 0 ? Settings.NumberOfTunableSpecs : 1;
    Settings.NumberOfTunableSpecs = static_cast<std::int16_t>(spectrometers);
    DataRun(2);
    SampleRecord sample = FullSample(spectrometers, MAXROW);
    DataReplaceAddSample(0, 1, sample);
    // Comes after the store, so that the index is taken from a run that already holds the sample.
    DataGetMDBIndex(run);
}

void BM_GetTimSave(benchmark::State& state) {
    OpenRunWithSample();
    // Loaded once, outside the timing; every timed save then starts from the state the previous
    // one left.
    GetTimLoad();
    for (auto _ : state) {
        GetTimSave();
        benchmark::DoNotOptimize(CountTimes.TimeSample2.DataRows);
    }
}
BENCHMARK(BM_GetTimSave)->Unit(benchmark::kMillisecond);

}  // namespace
