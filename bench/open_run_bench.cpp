// Opening a run of 2,000 samples: the run-file command that reads the
// sample index, the run's options and per-run tables and its last sample,
// and the index alone.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <iostream>

#include "app/startup.h"
#include "app/tarv_form.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "bench_program.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/samples.h"

namespace {


// A program folder with a run of 2,000 unknowns of two channels each.
const std::string& RunOf2000Samples() {
    // Static, so the folder stays on disk for both benchmarks and is removed when the program
    // exits.
    static QTemporaryDir dir;
    static std::string run;
    // An empty path means the run is not built yet, so whichever benchmark comes first pays for
    // it, outside its timed loop.
    if (!run.empty()) return run;
    const std::string folder = tarvelin::bench::StartProgramIn(dir);
    run = folder + "UserData/BIG.MDB";
    tarvelin::DataOpenNewFile(run);
    tarvelin::FileInfoLoadData(tarvelin::DatabaseKind::Run, run);
    // Set before the calls below, which are given no path of their own.
    tarvelin::Files.RunFileName = run;
    tarvelin::DataRun(2);
    // Fills the run up to the program's own limit on samples.
    for (int n = 1; n <= tarvelin::MAXSAMPLE; ++n) {
        tarvelin::SampleRecord s;
        tarvelin::InitSample(s);
        s.Names = "Unknown " + std::to_string(n);
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 30;
        const char* symbols[] = {"Fe", "Ni"};
        for (int c = 1; c <= 2; ++c) {
            // Channels count from 1 and the array from 0, hence c - 1.
            s.Symbol[c] = symbols[c - 1];
            s.Xray[c] = "ka";
            s.Motor[c] = static_cast<std::int16_t>(c + 1);
            s.Crystal[c] = "LIF";
            s.NumCat[c] = 1;
            s.Order[c] = 1;
        }
        s.AnalyzedChannelCount = s.ChannelCount = 2;
        tarvelin::DataMakeNewSample(2, s);
        // NumberOfSamples is read after DataMakeNewSample, so it names the row of the sample just
        // made; the two calls must keep this order.
        tarvelin::DataReplaceAddSample(2, tarvelin::SampleIndex.NumberOfSamples, s);
    }
    // Leaves no run file named as current, so the first timed open does not start with this one
    // already set.
    tarvelin::Files.RunFileName.clear();
    return run;
}

void BM_OpenRunOf2000Samples(benchmark::State& state) {
    const std::string run = RunOf2000Samples();
    for (auto _ : state) {
        // Nothing is closed between passes, so from the second pass on the run is opened again
        // over itself.
        tarvelin::TarvFormOpenOldFile(run);
        benchmark::DoNotOptimize(tarvelin::SampleIndex.NumberOfSamples);
    }
    // Reported so that a reader can see the whole run was indexed.
    state.counters["samples"] = tarvelin::SampleIndex.NumberOfSamples;
}
BENCHMARK(BM_OpenRunOf2000Samples)->Unit(benchmark::kMillisecond);

void BM_SampleIndexOf2000Samples(benchmark::State& state) {
    const std::string run = RunOf2000Samples();
    for (auto _ : state) {
        // Takes the path directly, so this benchmark works whether or not the one above has opened
        // the run.
        tarvelin::DataGetMDBIndex(run);
        benchmark::DoNotOptimize(tarvelin::SampleIndex.NumberOfSamples);
    }
}
BENCHMARK(BM_SampleIndexOf2000Samples)->Unit(benchmark::kMillisecond);

}  // namespace
