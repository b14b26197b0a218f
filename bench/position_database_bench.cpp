// The position database at the size of a busy instrument's library: adding
// one stage point to a sample that holds 6,000 (open, checks, one committed
// transaction, close), and re-referencing a fiducial set of 6,000 points with
// their boundaries. The file lies in a RAM-backed folder, so that the disk's
// syncs do not hide the program's own work; the "disk" case shows what the
// syncs add on an ordinary temporary folder.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>

#include "base/config_tables.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/trans3d.h"
#include "database/engine.h"
#include "database/position_database.h"
#include "database/position_fiducial.h"
#include "database/position_samples.h"

namespace {

using namespace tarvelin;

class SilentOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view, int style, std::string_view) override { return FirstButton(style); }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return {}; }
    void SetHourglass(bool) override {}
};

constexpr int kPoints = 6000;
constexpr int kSamples = 10;          // of the fiducial set, 600 points each
constexpr int kBoundaryPoints = 50;   // per sample of the set

// A position database in `dir` with sample 1 of 6,000 points and samples 2
// to 11 of fiducial set 1, 600 points and a boundary each.
std::unique_ptr<QTemporaryDir> MakeFile(bool ramFolder) {
    SetOperator(std::make_unique<SilentOperator>());
    auto dir = ramFolder && std::filesystem::is_directory("/dev/shm")
                   ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarvelin-bench-XXXXXX"))
                   : std::make_unique<QTemporaryDir>();
    Files.PositionDatabaseFile = dir->path().toStdString() + "/POSITION.MDB";
    Settings.NumberOfTunableSpecs = 0;
    Settings.NumberOfStageMotors = 3;
    for (int m = 1; m <= 3; ++m) {
        Tables.MotLoLimit[m] = -1e6f;
        Tables.MotHiLimit[m] = 1e6f;
    }
    PositionOpenNewFile();
    PositionSampleRecord s;
    s.Types = 2;
    s.Numbers = 1;
    s.Names = "Traverse";
    PositionAddSample(1, s);
    for (std::int16_t row = 2; row <= kSamples + 1; ++row) {
        s.Numbers = row;
        s.FiducialSets = 1;
        PositionAddSample(row, s);
    }
    Database db = Database::Open(Files.PositionDatabaseFile, true, false);
    Workspace::BeginTransaction();
    Recordset points = db.OpenTable("Position");
    const auto add = [&](int row, int n) {
        points.AddNew();
        points.Set("PosToRow", row);
        points.Set("PosOrder", n);
        points.Set("StageX", static_cast<float>(n) * 0.5f);
        points.Set("StageY", static_cast<float>(n) * -0.25f);
        points.Set("StageZ", 10.0f);
        points.Set("StageW", 0.0f);
        points.Set("GrainNumber", 1);
        points.Set("AutoFocus", 0);
        points.Update();
    };
    for (int n = 1; n <= kPoints; ++n) add(1, n);
    Recordset boundary = db.OpenTable("Digitize");
    for (int row = 2; row <= kSamples + 1; ++row) {
        for (int n = 1; n <= kPoints / kSamples; ++n) add(row, n);
        for (int n = 1; n <= kBoundaryPoints; ++n) {
            boundary.AddNew();
            boundary.Set("DigitizeToRow", row);
            boundary.Set("DigitizeOrder", n);
            boundary.Set("StageX", static_cast<float>(n));
            boundary.Set("StageY", static_cast<float>(n));
            boundary.Set("StageZ", 10.0f);
            boundary.Set("StageW", 0.0f);
            boundary.Update();
        }
    }
    Workspace::CommitTransaction();
    return dir;
}

void BM_AddPointToSampleOf6000(benchmark::State& state) {
    const auto dir = MakeFile(state.range(0) != 0);
    std::int16_t number = kPoints;
    PositionRecord p;
    p.StageX = 1;
    p.StageY = 2;
    p.StageZ = 3;
    p.GrainNumber = 1;
    for (auto _ : state) PositionAddPosition(1, ++number, p);
    state.SetLabel(state.range(0) ? "RAM folder" : "disk folder");
    state.counters["points"] = number;
}
// 500 additions keep the sample between 6,000 and 6,500 points.
BENCHMARK(BM_AddPointToSampleOf6000)->Arg(1)->Arg(0)->Iterations(500)->Unit(benchmark::kMicrosecond);

void BM_FiducialTransformOf6000Points(benchmark::State& state) {
    const auto dir = MakeFile(true);
    Trans3dVector t{};
    Trans3dMatrix r{};
    for (int i = 1; i <= 3; ++i) r[i][i] = 1;
    for (auto _ : state) PositionFiducialTransform(1, t, r);
    state.SetLabel("RAM folder");
    state.counters["points"] = kPoints;
    state.counters["boundary points"] = kSamples * kBoundaryPoints;
}
BENCHMARK(BM_FiducialTransformOf6000Points)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
