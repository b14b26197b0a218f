// The export files of the Output menu on a run of 100 unknowns of 10 lines
// and 10 elements, each beside re-analysing the same run sample by sample:
// every export recalculates each unknown, so what it costs beyond the
// re-analysis is its own (goal: at most 0.2 s).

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
#include "reports/custom_exports.h"
#include "reports/export_common.h"
#include "reports/mervix_export.h"
#include "reports/stratagem_export.h"

namespace {

using namespace tarvelin;

constexpr int kUnknowns = 100;

const std::string& Run() { return bench::AnalysisRunInProgram(kUnknowns, bench::RunCrystals::TapLif); }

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
    LeftOutSamples left;
    ExportForEachSample(2, *r.sample, left, [&](std::int16_t) { AnalyzeSingle(*r.context, *r.sample, *r.standard); });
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
