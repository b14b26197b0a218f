// Re-analysing a whole run: 100 unknowns of 10 lines and 10 elements
// against 10 pure-element standards each standardised twice, through the
// Analyze window's "Analyze" with every unknown selected; and the same for a
// run at the run size limit of 2,000 samples. The counters give the seconds
// of each phase of one re-analysis.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <iostream>
#include <memory>
#include <random>

#include "analysis/analysis_driver.h"
#include "analysis/analysis_phases.h"
#include "app/startup.h"
#include "app/tarv_form.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "bench_program.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/samples.h"
#include "physics/element_checks.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_record.h"

namespace {

using namespace tarvelin;

constexpr int kElements = 10;
constexpr int kLines = 10;
// Ka lines of Si and Ti to Zn, each with its pure standard (numbered by Z).
const int kZ[kElements] = {14, 22, 23, 24, 25, 26, 27, 28, 29, 30};
const char* const kSymbols[kElements] = {"Si", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn"};

SampleRecord Layout(int type, int number) {
    SampleRecord s;
    InitSample(s);
    s.Types = static_cast<std::int16_t>(type);
    s.Numbers = static_cast<std::int16_t>(number);
    s.Sets = 1;
    s.Names = type == 1 ? "Standard" : "Alloy " + std::to_string(number);
    s.TakeOffs = 40;
    s.KiloVolts = 20;
    s.BeamCurrents = 20;
    for (int c = 1; c <= kElements; ++c) {
        s.Symbol[c] = kSymbols[c - 1];
        s.Xray[c] = "ka";
        s.Motor[c] = static_cast<std::int16_t>(c == 1 ? 1 : 2 + c % 4);
        s.Crystal[c] = c == 1 ? "TAP" : "LIF";
        s.NumCat[c] = 1;
        s.Order[c] = 1;
        s.StdAssign[c] = static_cast<std::int16_t>(kZ[c - 1]);
        s.TakeOffArray[c] = 40;
        s.KiloVoltsArray[c] = 20;
        s.OnPeak[c] = 100;
        s.HiPeak[c] = 110;
        s.LoPeak[c] = 90;
    }
    s.AnalyzedChannelCount = s.ChannelCount = kElements;
    return s;
}

// The k-ratios of 10 % of each element, by the run's own correction.
std::vector<double> KRatios() {
    SampleRecord u = Layout(2, 999), t = Layout(1, 999);
    for (int c = 1; c <= kElements; ++c) t.ElmPercent[c] = 10;
    ElementGetData(u);
    ElementGetData(t);
    auto a = std::make_unique<AnalysisRecord>();
    InitStandards(*a);
    ZAFStd(MAXSTD, *a, u, t, ZAF);
    std::vector<double> k;
    for (int c = 1; c <= kElements; ++c) k.push_back(a->StdPercents[MAXSTD][c] / 100.0 / a->StdFactors(c, MAXSTD, 4));
    return k;
}

int lineNumber = 0;

void Store(SampleRecord& s, int row, int lines, double hours, const std::vector<double>& k, std::mt19937& random) {
    s.DataRows = s.GoodDataRows = static_cast<std::int16_t>(lines);
    for (int j = 1; j <= lines; ++j) {
        s.Number[j] = static_cast<std::int16_t>(++lineNumber);
        s.Status[j] = -1;
        s.DateTime[j] = 46000 + (hours + j / 600.0) / 24;
        s.OnBeamCount[j] = 20;
        const double drift = 1 + 0.05 * hours / 10;
        for (int c = 1; c <= kElements; ++c) {
            const double rate = k[static_cast<std::size_t>(c - 1)] * 10000 * drift + 50;
            s.OnCount[c][j] = static_cast<float>(std::normal_distribution<double>(rate, std::sqrt(rate / 10))(random));
            s.HiCount[c][j] = s.LoCount[c][j] = 50;
            s.OnCountTime[c][j] = s.HiCountTime[c][j] = s.LoCountTime[c][j] = 10;
            s.OnBeamCountsArray[j][c] = 20;
        }
    }
    DataReplaceAddSample(0, static_cast<std::int16_t>(row), s);
}

// A program folder with the runs: each pure standard at 0 and 10 hours, the
// unknowns in between. Opens the run of `unknowns` unknowns, making it first.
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
    lineNumber = 0;
    DataOpenNewFile(run);
    FileInfoLoadData(DatabaseKind::Run, run);
    Files.RunFileName = run;
    RunOptions.UseDeadtimeCorrectionFlag = false;
    RunOptions.UseBeamDriftCorrectionFlag = false;
    DataRun(2);

    const std::vector<double> unknown = KRatios();
    std::mt19937 random(24);
    int row = 0;
    for (double hours : {0.0, 10.0}) {
        for (int e = 0; e < kElements; ++e) {
            SampleRecord s = Layout(1, kZ[e]);
            s.Sets = static_cast<std::int16_t>(hours == 0 ? 1 : 2);
            std::vector<double> pure(kElements, 0.0);
            pure[static_cast<std::size_t>(e)] = 1;
            Store(s, ++row, 2, hours, pure, random);
        }
    }
    for (int n = 1; n <= unknowns; ++n) {
        SampleRecord s = Layout(2, n);
        Store(s, ++row, kLines, 10.0 * n / unknowns, unknown, random);
    }
    DataGetMDBIndex(run);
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
void BM_ReanalyseRunOf2000Samples(benchmark::State& state) { Reanalyse(state, 2000 - 2 * kElements); }
BENCHMARK(BM_ReanalyseRunOf2000Samples)->Unit(benchmark::kMillisecond);

}  // namespace
