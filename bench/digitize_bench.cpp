// Digitizing at its limits: counting the raster of a 2,000 x 2,000-step
// polygon grid over a thin 64-vertex boundary, a seeded cluster of 10,000
// points 1 micron apart in a 1,000-micron circle (generator only), and
// digitizing a 1,000-point rectangular grid into one sample on the
// simulated instrument (store, grid row and status line per point), with the
// position database in a RAM-backed folder and on an ordinary one.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "acquisition_bench_fixture.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/random.h"
#include "base/settings.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "simulated_stage.h"
#include "position_view.h"
#include "positions/digitize.h"
#include "positions/position_lists.h"

namespace {

using namespace tarvelin;


void Stage() {
    SetOperator(std::make_unique<bench::SilentOperator>());
    bench::WideSimulatedStage();
}

void BM_CountThinPolygonRaster(benchmark::State& state) {
    Stage();
    DigitizeSettings = {};
    // A band 2 units wide along the diagonal of a 2,000-unit square, 32
    // vertices out and 32 back.
    for (int i = 0; i < 32; ++i) {
        const float t = 2000.0f * static_cast<float>(i) / 31;
        DigitizeSettings.Boundary.X.push_back(t);
        DigitizeSettings.Boundary.Y.push_back(t);
    }
    for (int i = 31; i >= 0; --i) {
        const float t = 2000.0f * static_cast<float>(i) / 31;
        DigitizeSettings.Boundary.X.push_back(std::min(t + 2, 2000.0f));
        DigitizeSettings.Boundary.Y.push_back(std::max(t - 0.01f, 0.0f));
    }
    DigitizeSettings.Boundary.Z.assign(64, 0);
    DigitizeSettings.Boundary.W.assign(64, 0);
    DigitizeSettings.BoundaryCount = 64;
    DigitizeSettings.GridUseAveragedZ = true;
    DigitizeSettings.GridStart[1] = DigitizeSettings.GridStart[2] = 0;
    DigitizeSettings.GridStop[1] = DigitizeSettings.GridStop[2] = 2000;
    DigitizeSettings.GridIncrement[1] = DigitizeSettings.GridIncrement[2] = 1;
    DigitizeSettings.GridXSteps = DigitizeSettings.GridYSteps = 2000;
    long count = 0;
    for (auto _ : state) {
        count = DigitizeCalculate(2, 2, PositionRecord{}, {});
        benchmark::DoNotOptimize(count);
    }
    state.counters["points"] = static_cast<double>(count);
}
BENCHMARK(BM_CountThinPolygonRaster)->Unit(benchmark::kMillisecond);

void BM_Cluster10000Points(benchmark::State& state) {
    Stage();
    DigitizeSettings = {};
    DigitizeClusterLoad();
    DigitizeSettings.ClusterNumberOfPoints = 10000;
    DigitizeSettings.ClusterMinimumDistance = 1;
    DigitizeSettings.ClusterDiameter = 1000;
    long made = 0;
    for (auto _ : state) {
        Randomize(20261215);
        made = 0;
        DigitizeClusterGenerate(StageArray{}, PositionRecord{}, [&](const PositionRecord&) { ++made; });
    }
    state.counters["points"] = static_cast<double>(made);
}
BENCHMARK(BM_Cluster10000Points)->Unit(benchmark::kMillisecond);

// 1,000 grid points (40 x 25) into one new sample per iteration.
void DigitizeGridInto(benchmark::State& state, bool ramFolder) {
    Stage();
    auto dir = bench::BenchFolder(ramFolder);
    Files.PositionDatabaseFile = dir->path().toStdString() + "/POSITION.MDB";
    PositionOpenNewFile();
    bench::OneSampleView view;
    DigitizeFields fields;
    for (auto _ : state) {
        state.PauseTiming();
        std::int16_t type = 0;
        if (PositionGetNumberOfRows(1) >= 0) {
            try {
                PositionDeleteSample(1, type);
            } catch (const Abort&) {
            }
        }
        PositionSampleRecord s;
        s.Types = 2;
        s.Numbers = 1;
        s.Names = "Grid";
        PositionAddSample(1, s);
        view.grid.clear();
        state.ResumeTiming();
        DigitizeContext context{view, fields, {}, {}};
        DigitizeGrid(1, context, [] {
            DigitizeSettings.GridStart[1] = DigitizeSettings.GridStart[2] = 0;
            DigitizeSettings.GridStop[1] = 39;
            DigitizeSettings.GridStop[2] = 24;
            DigitizeSettings.GridIncrement[1] = DigitizeSettings.GridIncrement[2] = 1;
            DigitizeSettings.GridXSteps = 39;
            DigitizeSettings.GridYSteps = 24;
            return true;
        });
    }
    state.counters["points"] = static_cast<double>(view.grid.size());
}

void BM_DigitizeGridRamFolder(benchmark::State& state) { DigitizeGridInto(state, true); }
void BM_DigitizeGridOrdinaryFolder(benchmark::State& state) { DigitizeGridInto(state, false); }
BENCHMARK(BM_DigitizeGridRamFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigitizeGridOrdinaryFolder)->Unit(benchmark::kMillisecond);

}  // namespace
