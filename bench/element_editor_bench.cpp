// The element editor's save, run on every OK of the element dialog, of a
// sample of 40 channels and 50 data lines into a run on disk (goal: below
// 5 ms), and the default standard assignments of 40 channels against 48 run
// standards of the shipped standards database (goal: below 100 ms).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <string>

#include "analysis/element_editor.h"
#include "analysis/standard_assignments.h"
#include "base/files.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "bench_program.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/standards.h"

namespace {

using namespace tarvelin;

// Times two element editor operations on the same kind of full sample, built in memory by
// FullSample. Both benchmarks go through OpenRun, so whichever runs first starts the program and
// creates the run, and the other reuses it. Each iteration works on a fresh copy of the sample,
// because the calls take it by non-const reference; the copying is therefore part of the measured
// time.
const char* const kSymbols[MAXCHAN] = {"Si", "Al", "Fe", "Mg", "Ca", "Na", "K",  "Ti", "Mn", "Cr",
                                       "Ni", "P",  "S",  "Cl", "F",  "Ba", "Sr", "Zr", "Zn", "Cu",
                                       "V",  "Co", "Ce", "La", "Nd", "Y",  "Rb", "Cs", "Pb", "Th",
                                       "U",  "Sc", "Ga", "Ge", "As", "Mo", "O",  "C",  "N",  "H"};

void OpenRun() {
    static QTemporaryDir dir;
    static std::string run;
    // The path doubles as the "already open" mark: it is empty only until the first call has
    // started the program.
    if (!run.empty()) return;
    const std::string folder = bench::StartProgramIn(dir);
    run = folder + "UserData/EDIT.MDB";
    DataOpenNewFile(run);
    FileInfoLoadData(DatabaseKind::Run, run);
    Files.RunFileName = run;
    DataRun(2);
}

SampleRecord FullSample() {
    SampleRecord s;
    InitSample(s);
    s.Types = 2;
    s.TakeOffs = 40;
    s.KiloVolts = 15;
    s.BeamCurrents = 20;
    s.DataRows = MAXROW;
    // This array gets its size at run time, so it must be dimensioned before the loop below writes
    // to it.
    s.WeightPercent.Redim(MAXCHAN, MAXROW);
    for (int c = 1; c <= MAXCHAN; ++c) {
        s.Symbol[c] = kSymbols[c - 1];
        // The last four symbols, O, C, N and H, get no X-ray line; the limit of 36 must match
        // AnalyzedChannelCount below.
        s.Xray[c] = c <= 36 ? "ka" : "";
        // Spreads the channels over motors 1 to 4, ten on each: channel 1 goes to motor 2, channel
        // 4 to motor 1.
        s.Motor[c] = static_cast<std::int16_t>(1 + c % 4);
        s.Crystal[c] = "LIF";
        s.OnPeak[c] = 30000.0f + static_cast<float>(c);
        s.NumCat[c] = 1;
        for (int l = 1; l <= MAXROW; ++l) {
            s.OnCount[c][l] = 1000;
            s.WeightPercent(c, l) = 1;
        }
    }
    s.AnalyzedChannelCount = 36;
    s.ChannelCount = MAXCHAN;
    return s;
}

void BM_GetElmSaveSample(benchmark::State& state) {
    OpenRun();
    const SampleRecord sample = FullSample();
    for (auto _ : state) {
        SampleRecord s = sample;
        GetElmSaveSample(s);
        benchmark::DoNotOptimize(s.ChannelCount);
    }
}
BENCHMARK(BM_GetElmSaveSample)->Unit(benchmark::kMillisecond);

void BM_GetElmLoadDefaultStds(benchmark::State& state) {
    OpenRun();
    StandardGetMDBIndex();
    RunStandardList = {};
    // Takes the first standards in index order and stops at 48, or earlier if the index holds
    // fewer; the "standards" counter reports the number actually used.
    for (int j = 1; j <= StandardIndex.StandardIndexCount && RunStandardList.NumberOfStandards < 48; ++j) {
        const int n = ++RunStandardList.NumberOfStandards;
        RunStandardList.StandardNumbers[n] = StandardIndex.StandardIndexNumbers[j];
        RunStandardList.StandardNames[n] = StandardIndex.StandardIndexNames[j];
    }
    const SampleRecord sample = FullSample();
    // Kept outside the loop, so one scratch record serves all iterations and its construction is
    // not timed.
    SampleRecord scratch;
    for (auto _ : state) {
        SampleRecord s = sample;
        GetElmLoadDefaultStds(s, scratch);
        benchmark::DoNotOptimize(s.StdAssign[1]);
    }
    state.counters["standards"] = RunStandardList.NumberOfStandards;
}
BENCHMARK(BM_GetElmLoadDefaultStds)->Unit(benchmark::kMillisecond);

}  // namespace
