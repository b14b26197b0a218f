// The memory an unattended night of automated points holds, on the
// simulated instrument and the driven clock: a traverse of unknowns, each
// point moved to, counted on and off the peak on five spectrometers, stored,
// printed and logged. Reported, not timed: the resident set and the heap in
// use per point after the warm-up, and the part of the heap outside the
// database engine's page cache (aim: about 0 bytes a point, whatever the
// number of points; the page cache of the run's kept connection grows with
// the run up to the engine's cache size, 2 MB, and then holds), and the
// element-position file's rewrites per point (aim: at most one).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <string>

#include "acquisition/acquire_window.h"
#include "acquisition/position_count_tick.h"
#include "acquisition_bench_fixture.h"
#include "automation_night_fixture.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/settings.h"
#include "position_view.h"
#include "positions/automate_engine.h"
#include "positions/position_lists.h"

namespace {

using namespace tarvelin;

// The lines stored in the run so far: each gets the next line number.
int StoredLines() { return SampleIndex.LastLineNumber; }

void BM_AutomatedNight(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        bench::NewRunIn(dir, "NIGHT.MDB");
        bench::Clocked clocked;
        bench::SetUpNight(false);
        SampleRecord base = bench::NightBaseSample();
        bench::StoreNightBaseSample(base);
        bench::AddTraverse(points);
        bench::ListView view;
        PositionLoadList(0, view);
        for (int i = 0; i < view.ListCount(); ++i) view.ListSetSelected(i, true);

        AcquireRecords records;
        SetAcquireWindowRecords(&records);
        std::array<bool, 8> actions{};
        actions[5] = true;  // acquire the unknowns
        AcquireStartAutomate(view, actions);

        const int warm = points / 10;
        double residentWarm = 0, heapWarm = 0, engineWarm = 0;
        int lines = 0;
        long ticks = 0;
        bench::FileRewrites elm{Files.ProgramPath + "TARVELIN.ELM"};
        while (Flags.AutomateInProgress) {
            AcquirePositionCountTick(records);
            clocked.clock->AdvanceSeconds(Settings.RealTimeInterval);
            if (++ticks % 50 == 0) IODumpLog();  // the log timer's flush
            elm.Check();
            if (lines < warm && (lines = StoredLines()) >= warm) {
                residentWarm = bench::ResidentBytes();
                heapWarm = bench::HeapInUse();
                engineWarm = static_cast<double>(sqlite3_memory_used());
            }
        }
        IODumpLog();
        lines = StoredLines();
        if (lines != points) state.SkipWithError(("stored " + std::to_string(lines) + " lines").c_str());
        const double after = static_cast<double>(points - warm);
        state.counters["points"] = lines;
        state.counters["rss_MB"] = bench::ResidentBytes() / 1048576.0;
        state.counters["rss_per_point_B"] = (bench::ResidentBytes() - residentWarm) / after;
        state.counters["heap_per_point_B"] = (bench::HeapInUse() - heapWarm) / after;
        const double engine = static_cast<double>(sqlite3_memory_used());
        state.counters["heap_outside_engine_per_point_B"] =
            (bench::HeapInUse() - engine - heapWarm + engineWarm) / after;
        state.counters["engine_MB"] = engine / 1048576.0;
        state.counters["elm_rewrites_per_point"] = static_cast<double>(elm.count) / points;
        state.counters["ticks_per_point"] = static_cast<double>(ticks) / points;
        SetAcquireWindowRecords(nullptr);
        Automation = {};
    }
}

BENCHMARK(BM_AutomatedNight)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
