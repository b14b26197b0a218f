// The export files of the Output menu on a run of 100 unknowns of 10 lines
// and 10 elements, each beside re-analysing the same run sample by sample:
// every export recalculates each unknown, so what it costs beyond the
// re-analysis is its own (goal: at most 0.2 s).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <iostream>
#include <memory>
#include <random>

#include "analysis/analysis_driver.h"
#include "app/startup.h"
#include "app/tarv_form.h"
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
#include "reports/custom_exports.h"
#include "reports/export_common.h"
#include "reports/mervix_export.h"
#include "reports/stratagem_export.h"

namespace {

using namespace tarvelin;

constexpr int kElements = 10;
constexpr int kUnknowns = 100;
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

// Answers every question as an operator exporting in a loop would: files
// replaced, no spreadsheet, unknowns; every file named by the benchmark.
class ExportOperator : public OperatorInterface {
public:
    std::string file;
    MsgBoxAnswer MsgBox(std::string_view, int style, std::string_view title) override {
        if (title == "OutputSaveCustom2SendToExcel") return MsgBoxAnswer::No;
        return FirstButton(style);
    }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    void SetHourglass(bool) override {}
    std::int16_t MsgBoxAll(std::string_view, std::string_view) override { return MsgBoxAllAnswer::YesToAll; }
    std::optional<std::string> GetFileName(const FileDialogRequest&) override { return file; }
};

ExportOperator& Answers() {
    static ExportOperator* op = [] {
        auto owned = std::make_unique<ExportOperator>();
        ExportOperator* raw = owned.get();
        SetOperator(std::move(owned));
        return raw;
    }();
    return *op;
}

struct Records {
    std::unique_ptr<AnalysisContext> context = std::make_unique<AnalysisContext>();
    std::unique_ptr<SampleRecord> sample = std::make_unique<SampleRecord>();
    std::unique_ptr<SampleRecord> standard = std::make_unique<SampleRecord>();
};

void Reanalyse(Records& r) {
    ExportForEachSample(2, *r.sample, [&](std::int16_t) { AnalyzeSingle(*r.context, *r.sample, *r.standard); });
}

void BM_ReanalyseSampleBySample(benchmark::State& state) {
    const std::string run = Run();
    Answers();
    Records r;
    Reanalyse(r);  // the standard side, once
    for (auto _ : state) Reanalyse(r);
}
BENCHMARK(BM_ReanalyseSampleBySample)->Unit(benchmark::kMillisecond);

// 1 to 4 the custom formats, 5 Mervix, 6 StrataGem.
void BM_Export(benchmark::State& state) {
    const std::string run = Run();
    ExportOperator& op = Answers();
    op.file = std::filesystem::path(run).parent_path().string() + "/EXPORT.DAT";
    Records r;
    Reanalyse(r);
    const int kind = static_cast<int>(state.range(0));
    StrataGemView view;
    for (auto _ : state) {
        switch (kind) {
            case 1:
                OutputSaveCustom1(*r.context, *r.sample, *r.standard);
                break;
            case 2:
                OutputSaveCustom2(*r.context, *r.sample, *r.standard);
                break;
            case 3:
                OutputSaveCustom3(*r.context, *r.sample, *r.standard);
                break;
            case 4:
                OutputSaveCustom4(3, 2, true, 0, *r.context, *r.sample, *r.standard);
                break;
            case 5: {
                ExportTextFile out(op.file, "bench");
                OutputSaveMervixFormat(out, *r.context, *r.sample, *r.standard);
                out.Close();
                break;
            }
            default:
                op.file = std::filesystem::path(run).parent_path().string() + "/EXPORT.TXT";
                OutputStrataGemLoad(view);
                view.ListSelected.Selected.assign(view.ListSelected.ListCount(), true);
                OutputStrataGemSave(view);
        }
    }
}
BENCHMARK(BM_Export)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

}  // namespace
