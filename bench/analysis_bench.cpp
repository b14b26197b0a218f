// Re-analysing a whole run: 100 unknowns of 10 lines and 10 elements
// against 10 pure-element standards each standardised twice, through the
// Analyze window's "Analyze" with every unknown selected; and the same for a
// run at the run size limit of 2,000 samples. The counters give the seconds
// of each phase of one re-analysis. For the loading phase's measure, SQLite
// itself reads the same rows of every unknown, keyed by its row, with
// statements prepared once.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// After the re-analyses, which make the runs as they always have.
// Every column of each unknown's rows of the tables a load reads, as SQLite
// hands them out, keyed by the sample's row.
void KeyedRead(benchmark::State& state, int unknowns) {
    const std::string run = OpenRun(unknowns);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(run.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the run");
        return;
    }
    const char* const queries[] = {"SELECT * FROM Sample WHERE RowOrder = ?",
                                   "SELECT * FROM Element WHERE ElementToRow = ?",
                                   "SELECT * FROM Line WHERE LineToRow = ?", "SELECT * FROM Count WHERE CountToRow = ?",
                                   "SELECT * FROM MAN"};
    std::vector<sqlite3_stmt*> statements;
    for (const char* sql : queries) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        statements.push_back(st);
    }
    double sum = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int row = 1; row <= SampleIndex.NumberOfSamples; ++row) {
            if (SampleIndex.SampleTypes[row] != 2) continue;
            for (sqlite3_stmt* st : statements) {
                if (sqlite3_bind_parameter_count(st) > 0) sqlite3_bind_int(st, 1, row);
                while (sqlite3_step(st) == SQLITE_ROW)
                    for (int c = 0; c < sqlite3_column_count(st); ++c)
                        sum += sqlite3_column_type(st, c) == SQLITE_TEXT ? sqlite3_column_bytes(st, c)
                                                                         : sqlite3_column_double(st, c);
                sqlite3_reset(st);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(sum);
    }
    for (sqlite3_stmt* st : statements) sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_SqliteKeyedReadOf100Samples(benchmark::State& state) { KeyedRead(state, 100); }
BENCHMARK(BM_SqliteKeyedReadOf100Samples)->Unit(benchmark::kMillisecond);

void BM_SqliteKeyedReadOf2000Samples(benchmark::State& state) { KeyedRead(state, 2000 - 2 * bench::kRunElements); }
BENCHMARK(BM_SqliteKeyedReadOf2000Samples)->Unit(benchmark::kMillisecond);

}  // namespace
