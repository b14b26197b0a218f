// The Automate window on a full position library: preparing it (AutomateLoad)
// over 1,000 position samples, then showing a sample of 6,000 points in its
// grid, as the operator does after opening the window. Offscreen.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>

#include "base/config_tables.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/settings.h"
#include "database/engine.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "positions/position_lists.h"
#include "positions/windows/FormAUTOMATE.h"
#include "windows_bench_main.h"

namespace {

using namespace tarvelin;

// Answers each box with its first button and keeps the text, because the handlers below learn of a
// failure through Abort and take the reason to report from here.
class SilentOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        lastBox = std::string(title) + ": " + std::string(text);
        return FirstButton(style);
    }
    // Static, because the operator object itself is given away to SetOperator and the benchmark
    // has no pointer to it afterwards.
    static inline std::string lastBox;
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return {}; }
    void SetHourglass(bool) override {}
};

constexpr int kSamples = 1000;
constexpr int kPoints = 6000;  // of sample 1

// The caller must hold the returned folder for as long as the database is in use: QTemporaryDir
// deletes the folder with its contents when it is destroyed.
std::unique_ptr<QTemporaryDir> MakeFile() {
    SetOperator(std::make_unique<SilentOperator>());
    auto dir = std::filesystem::is_directory("/dev/shm")
                   ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarvelin-bench-XXXXXX"))
                   : std::make_unique<QTemporaryDir>();
    Files.PositionDatabaseFile = dir->path().toStdString() + "/POSITION.MDB";
    Settings.NumberOfTunableSpecs = 0;
    Settings.NumberOfStageMotors = 3;
    PositionOpenNewFile();
    // Row and sample number are the same, 1 to 1000, which fits the 16-bit fields. Only row 1 gets
    // points below.
    for (int row = 1; row <= kSamples; ++row) {
        PositionSampleRecord s;
        s.Types = 2;
        s.Numbers = static_cast<std::int16_t>(row);
        s.Names = "Sample " + std::to_string(row);
        PositionAddSample(static_cast<std::int16_t>(row), s);
    }
    Database db = Database::Open(Files.PositionDatabaseFile, true, false);
    // The 6,000 points go into one transaction, so that preparing the file costs one commit and
    // not one per point.
    Workspace::BeginTransaction();
    Recordset points = db.OpenTable("Position");
    for (int n = 1; n <= kPoints; ++n) {
        points.AddNew();
        points.Set("PosToRow", 1);
        // PosOrder numbers the points within their sample from 1. The last one, 6000, lies at X
        // 3000 and Y -1500.
        points.Set("PosOrder", n);
        points.Set("StageX", static_cast<float>(n) * 0.5f);
        points.Set("StageY", static_cast<float>(n) * -0.25f);
        points.Set("StageZ", 10.0f);
        points.Set("StageW", 0.0f);
        points.Set("GrainNumber", 1);
        points.Set("AutoFocus", 0);
        points.Update();
    }
    Workspace::CommitTransaction();
    return dir;
}

// The file and the form are made once, outside the timed loop, so each iteration measures the
// loading and the showing alone. From the second iteration on, the form still holds the former
// contents.
void BM_AutomateLoadThenShowSampleOf6000Points(benchmark::State& state) {
    std::unique_ptr<QTemporaryDir> dir;
    try {
        dir = MakeFile();
    } catch (const Abort&) {
        // Without the file there is nothing to measure, so the benchmark is reported as failed
        // with the last message box as its reason.
        state.SkipWithError(("preparing the file: " + SilentOperator::lastBox).c_str());
        return;
    }
    FormAUTOMATE form;
    for (auto _ : state) {
        try {
            form.AutomateLoad();
            // Sample row 1 is the one with the 6,000 points, so this call carries the cost of
            // filling the grid.
            PositionGetSampleData(0, 1, form.AutomateTmpSample, form.View());
        } catch (const Abort&) {
            state.SkipWithError(SilentOperator::lastBox.c_str());
            // SkipWithError does not leave the loop by itself; the break does.
            break;
        }
        benchmark::DoNotOptimize(form.View().GridPointRows());
    }
}
BENCHMARK(BM_AutomateLoadThenShowSampleOf6000Points)->Unit(benchmark::kMillisecond);

}  // namespace

// Hands the command line to the window benchmarks' shared runner in place of the library's
// BENCHMARK_MAIN.
int main(int argc, char** argv) { return tarvelin::bench::RunWindowBenchmarks(argc, argv); }
