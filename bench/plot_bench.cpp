// The Plot! window's gathering on a run of 200 unknowns of 10 lines and 10
// elements: 100 of them with raw items only (goal: below 0.2 s), the same
// with one result item beside re-analysing them (goal: at most 0.1 s more),
// and "Select All" over the 200, which combines them once (goal: below
// 0.3 s).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <iostream>
#include <memory>
#include <random>

#include "analysis/analysis_driver.h"
#include "app/startup.h"
#include "app/tarv_form.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "bench_program.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/samples.h"
#include "physics/element_checks.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_record.h"
#include "reports/plot_data.h"

namespace {

using namespace tarvelin;

constexpr int kElements = 10;
constexpr int kUnknowns = 200;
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
        // A crystal the spectrometer carries in the shipped configuration.
        s.Crystal[c] = Tables.CrystalNames[Settings.NumberOfFixedSpecs + s.Motor[c]][1];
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

// A program folder with the run: each pure standard at 0 and 10 hours, the
// unknowns in between.
const std::string& Run() {
    static QTemporaryDir dir;
    static std::string run;
    if (!run.empty()) return run;
    const std::string folder = bench::StartProgramIn(dir);
    run = folder + "UserData/ANALYSE.MDB";
    Settings.UserDataDirectory = folder + "UserData/";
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
    for (int n = 1; n <= kUnknowns; ++n) {
        SampleRecord s = Layout(2, n);
        Store(s, ++row, kLines, 0.1 * n, unknown, random);
    }
    DataGetMDBIndex(run);
    return run;
}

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
