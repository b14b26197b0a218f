// Re-analysing a whole run: 100 unknowns of 10 lines and 10 elements
// against 10 pure-element standards each standardised twice, through the
// Analyze window's "Analyze" with every unknown selected; and the same for a
// run at the run size limit of 2,000 samples. The counters give the seconds
// of each phase of one re-analysis.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>

#include "analysis/analysis_driver.h"
#include "analysis/analysis_phases.h"
#include "analysis_run_fixture.h"
#include "app/tarv_form.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "database/file_info.h"
#include "database/samples.h"

namespace {

using namespace tarvelin;

// A program folder with the runs. Opens the run of `unknowns` unknowns,
// making it first; the unknowns spread over the 10 hours between the
// standards.
std::string OpenRun(int unknowns) {
    static QTemporaryDir dir;
    static std::string folder;
    if (folder.empty()) folder = bench::StartProgramIn(dir);
    const std::string run = folder + "UserData/ANALYSE" + std::to_string(unknowns) + ".MDB";
    Files.RunFileName = run;
    if (std::filesystem::exists(run)) {
        FileInfoLoadData(DatabaseKind::Run, run);
        DataRun(1);
        DataGetMDBIndex(run);
        return run;
    }
    bench::MakeAnalysisRun(run, unknowns, bench::RunCrystals::TapLif, [unknowns](int n) { return 10.0 * n / unknowns; });
    return run;
}

void Reanalyse(benchmark::State& state, int unknowns) {
    OpenRun(unknowns);
    auto context = std::make_unique<AnalysisContext>();
    auto sample = std::make_unique<SampleRecord>();
    auto standard = std::make_unique<SampleRecord>();
    AnalyzeWindowControls window;
    SampleTypeOptions unknownsOnly;
    unknownsOnly.OptionUnknown = true;
    AnalyzeUpdateList(0, unknownsOnly, window.ListAnalyze);
    window.ListAnalyze.Selected.assign(window.ListAnalyze.ListCount(), true);
    AnalyzeAll(0, *context, *sample, *standard, window);  // the standard side, once
    AnalysisPhaseTimes phases;
    AnalysisPhaseRecord = &phases;
    for (auto _ : state) {
        AnalyzeAll(0, *context, *sample, *standard, window);
        benchmark::DoNotOptimize(context->Analysis.TotalPercent);
    }
    AnalysisPhaseRecord = nullptr;
    state.counters["samples"] = static_cast<double>(window.ListAnalyze.ListCount());
    state.counters["total"] = context->Analysis.TotalPercent;
    const char* const names[kAnalysisPhaseCount] = {"loading_s", "count_corrections_s", "drift_s",
                                                    "setup_s",   "iterations_s",        "printing_s"};
    for (std::size_t p = 0; p < kAnalysisPhaseCount; ++p)
        state.counters[names[p]] = benchmark::Counter(phases.Seconds[p], benchmark::Counter::kAvgIterations);
}

void BM_ReanalyseRunOf100Samples(benchmark::State& state) { Reanalyse(state, 100); }
BENCHMARK(BM_ReanalyseRunOf100Samples)->Unit(benchmark::kMillisecond);

// 20 standard samples and 1,980 unknowns.
void BM_ReanalyseRunOf2000Samples(benchmark::State& state) { Reanalyse(state, 2000 - 2 * bench::kRunElements); }
BENCHMARK(BM_ReanalyseRunOf2000Samples)->Unit(benchmark::kMillisecond);

}  // namespace
