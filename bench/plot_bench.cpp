// The Plot! window's gathering on a run of 200 unknowns of 10 lines and 10
// elements: 100 of them with raw items only (goal: below 0.2 s), the same
// with one result item beside re-analysing them (goal: at most 0.1 s more),
// and "Select All" over the 200, which combines them once (goal: below
// 0.3 s).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "analysis/analysis_driver.h"
#include "analysis_run_fixture.h"
#include "app/tarv_form.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "reports/plot_data.h"

namespace {

using namespace tarvelin;

constexpr int kUnknowns = 200;

const std::string& Run() { return bench::AnalysisRunInProgram(kUnknowns, bench::RunCrystals::Shipped); }

// A session on the run's unknowns with the first 100 selected and the
// graph replaced by nothing.
PlotSession& Session() {
    static std::shared_ptr<PlotSession> session = [] {
        Run();
        SetOperator(std::make_unique<bench::PrintingOperator>());
        SetPlotGraphProcedure([](bool& changed, int, bool, bool, int, int, bool, const PlotGraphData&,
                                 const SampleRecord&, PlotOffPeaks&) {
            changed = false;
            return false;
        });
        auto s = std::make_shared<PlotSession>();
        PlotLoad(*s);
        PlotTypeClick(*s, 2);
        return s;
    }();
    return *session;
}

void Choose(PlotSession& s, const std::string& y) {
    PlotControls& c = s.Controls;
    c.ListPlot.Selected.assign(c.ListPlot.ListCount(), false);
    for (std::size_t i = 0; i < 100; ++i) c.ListPlot.Selected[i] = true;
    c.ListYAxis.Selected.assign(c.ListYAxis.Items.size(), false);
    for (std::size_t i = 0; i < c.ListYAxis.Items.size(); ++i)
        if (c.ListYAxis.Items[i].Text == y) c.ListYAxis.Selected[i] = true;
}

void BM_PlotRawItems(benchmark::State& state) {
    PlotSession& s = Session();
    Choose(s, "Fe On Peak Counts");
    for (auto _ : state) PlotGetData(0, 9, s);
}
BENCHMARK(BM_PlotRawItems)->Unit(benchmark::kMillisecond);

void BM_PlotResultItem(benchmark::State& state) {
    PlotSession& s = Session();
    Choose(s, "Fe Elemental Percents");
    PlotGetData(0, 9, s);  // the standard side, once
    for (auto _ : state) PlotGetData(0, 9, s);
}
BENCHMARK(BM_PlotResultItem)->Unit(benchmark::kMillisecond);

void BM_ReanalyseTheSameSamples(benchmark::State& state) {
    PlotSession& s = Session();
    auto sample = std::make_unique<SampleRecord>();
    auto standard = std::make_unique<SampleRecord>();
    const auto rows = [&] {
        std::vector<std::int16_t> r = s.Controls.ListPlot.ItemData;
        r.resize(100);
        return r;
    }();
    for (auto _ : state)
        for (const std::int16_t row : rows) {
            DataGetMDBSample(row, *sample);
            AnalyzeSingle(s.Context, *sample, *standard);
        }
}
BENCHMARK(BM_ReanalyseTheSameSamples)->Unit(benchmark::kMillisecond);

void BM_PlotSelectAll(benchmark::State& state) {
    PlotSession& s = Session();
    for (auto _ : state) PlotSelectAll(s);
}
BENCHMARK(BM_PlotSelectAll)->Unit(benchmark::kMillisecond);

}  // namespace
