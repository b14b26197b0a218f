// Importing a position file of 1,000 stage points (20 unknowns of 50 points,
// not re-referenced) into an empty position database: reading and checking
// every line, storing the samples and points, the beam centres and the list
// reload. The database lies in a RAM-backed folder, so that the disk's syncs
// do not hide the program's own work.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/settings.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "positions/position_files.h"
#include "positions/position_lists.h"

namespace {

using namespace tarvelin;

// Answers No where it may (the re-referencing question), else the first button.
class SilentOperator final : public OperatorInterface {
public:
    // A box that offers Yes and No gets No, so the import keeps the coordinates as they are read.
    // Only the button part of the style is compared, so that other bits in it cannot hide such a
    // box.
    MsgBoxAnswer MsgBox(std::string_view, int style, std::string_view) override {
        const int buttons = MsgBoxStyle::Buttons(style);
        if (buttons == MsgBoxStyle::YesNoCancel || buttons == MsgBoxStyle::YesNo) return MsgBoxAnswer::No;
        return FirstButton(style);
    }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return {}; }
    void SetHourglass(bool) override {}
};

// The Automate window's list and grid, without a display.
class ListOnly final : public PositionView {
public:
    // One flag in selected belongs to each entry in items, at the same index, so the two must grow
    // and empty together.
    std::vector<PositionListEntry> items;
    std::vector<bool> selected;
    // Holds point rows only, without a heading row: the callers' row 1 is grid[0].
    std::vector<PositionGridRow> grid;
    int index = -1, option = 0;
    std::string row;
    ShownNumber centre[4];
    void ListClear() override { items.clear(), selected.clear(), index = -1; }
    void ListAdd(const PositionListEntry& e) override { items.push_back(e), selected.push_back(false); }
    int ListCount() const override { return static_cast<int>(items.size()); }
    PositionListEntry ListItem(int i) const override { return items[static_cast<std::size_t>(i)]; }
    bool ListSelected(int i) const override { return selected[static_cast<std::size_t>(i)]; }
    void ListSetSelected(int i, bool s) override { selected[static_cast<std::size_t>(i)] = s; }
    int ListIndex() const override { return index; }
    void SetListIndex(int i) override { index = i; }
    int OptionType() const override { return option; }
    // Acts as the window's own click would: the type is stored first, so that OptionType already
    // gives the new one while PositionLoadType runs, and the view hands itself over to be filled.
    // The record is only scratch space for that call. This load is part of the measured time.
    void ClickOption(int type) override {
        option = type;
        PositionSampleRecord s;
        PositionLoadType(static_cast<std::int16_t>(type), s, *this);
    }
    void SetOrderEnabled(bool) override {}
    void GridClear() override { grid.clear(); }
    void GridAppend(const PositionGridRow& r) override { grid.push_back(r); }
    int GridPointRows() const override { return static_cast<int>(grid.size()); }
    // Rows count from 1, so 0 is no valid argument: less one and cast to an unsigned size it would
    // lie far beyond the vector. The caller must stay within 1 to GridPointRows(), as nothing is
    // checked here.
    PositionGridRow GridRow(int r) const override { return grid[static_cast<std::size_t>(r - 1)]; }
    void GridSetText(int r, int c, const std::string& t) override { grid[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)] = t; }
    // Point rows start at 1, so 0 says that no row is selected.
    int GridSelectedRow() const override { return 0; }
    int GridCurrentRow() const override { return 0; }
    void GridSetCurrentRow(int) override {}
    void SetLabel(PositionLabel, const std::string&) override {}
    std::string Label(PositionLabel) const override { return {}; }
    std::string SampleRowText() const override { return row; }
    void SetSampleRowText(const std::string& t) override { row = t; }
    ShownNumber BeamCenterText(int axis) const override { return centre[axis]; }
    void SetBeamCenterText(int axis, const ShownNumber& t) override { centre[axis] = t; }
};

constexpr int kPoints = 1000;
constexpr int kPerSample = 50;

void BM_ImportPositionFileOf1000Points(benchmark::State& state) {
    SetOperator(std::make_unique<SilentOperator>());
    auto dir = std::filesystem::is_directory("/dev/shm")
                   ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarvelin-bench-XXXXXX"))
                   : std::make_unique<QTemporaryDir>();
    const std::string folder = dir->path().toStdString() + "/";
    // PositionOpenNewFile takes no path but works on this global, so it must be set before the
    // first iteration.
    Files.PositionDatabaseFile = folder + "POSITION.MDB";
    Settings.NumberOfTunableSpecs = 0;
    Settings.NumberOfStageMotors = 2;
    Settings.XMotor = 1;
    Settings.YMotor = 2;
    for (int m = 1; m <= 2; ++m) {
        // The limits are wide enough for every point: X runs from 1000 to 3497.5 and Y from -500
        // to -375.125, so no line falls outside the stage's range.
        Tables.MotLoLimit[m] = -1e6f;
        Tables.MotHiLimit[m] = 1e6f;
    }
    // Three lines of zeros come before the first point line.
    std::string file = "0,0,0,0\r\n0,0,0,0\r\n0,0,0,0\r\n";
    for (int n = 0; n < kPoints; ++n) {
        char line[128];
        // The whole-number division gives 50 lines in a row the same name: n = 0 to 49 are "Grain
        // 0", n = 50 starts "Grain 1", and the last is "Grain 19". For n = 50 the line reads
        // 2,1,"Grain 1",1125.00,-493.750,10.5,0,1.
        std::snprintf(line, sizeof line, "2,1,\"Grain %d\",%.2f,%.3f,10.5,0,1\r\n", n / kPerSample,
                      1000.0 + n * 2.5, -500.0 + n * 0.125);
        file += line;
    }
    const std::string posFile = folder + "MOUNT.POS";
    // Binary mode keeps the \r\n pairs as they were built. The stream is a temporary, so the file
    // is flushed and closed at the end of this statement, before the import opens it.
    std::ofstream(posFile, std::ios::binary) << file;

    ListOnly view;
    for (auto _ : state) {
        // Setting up is kept out of the time. The former database is removed and the lists in
        // memory are reset together, so that each import starts with no samples and none of the
        // points of the iteration before.
        state.PauseTiming();
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        PositionLists = {};
        state.ResumeTiming();
        PositionSampleRecord sample;
        PositionRecord point;
        AutomateImportPositions(posFile, sample, point, view);
    }
    state.SetLabel("RAM folder");
    state.counters["points"] = kPoints;
    // 1000 / 50 = 20 samples, one for each name in the file.
    state.counters["samples"] = kPoints / kPerSample;
}
BENCHMARK(BM_ImportPositionFileOf1000Points)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
