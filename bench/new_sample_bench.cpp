// New samples as the automation makes them: a programmatic unknown of 20
// channels in a run of 1,999 samples (goal: below 50 ms), the same with a
// pending file setup from a run of 500 samples (goal: below 200 ms), and the
// file-setup browser listing a folder of 200 run databases (goal: below 1 s).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include "acquisition/new_sample.h"
#include "base/files.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "bench_program.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "setup/setup_run_window.h"

namespace {

using namespace tarvelin;

// Lines a LIF crystal reaches: K to Zn by their K alpha, the rare earths by
// their L alpha.
const char* const kSymbols[20] = {"K",  "Ca", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu",
                                  "Zn", "Ba", "La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd", "Tb"};

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

const std::string& Folder() {
    static const std::string folder = bench::StartProgramIn(Dir());
    return folder;
}

SampleRecord Unknown() {
    SampleRecord s;
    InitSample(s);
    s.Types = 2;
    s.Names = "Unknown";
    s.TakeOffs = 40;
    s.KiloVolts = 15;
    s.BeamCurrents = 20;
    for (int c = 1; c <= 20; ++c) {
        s.Symbol[c] = kSymbols[c - 1];
        s.Xray[c] = c <= 11 ? "ka" : "la";
        s.Motor[c] = static_cast<std::int16_t>(1 + c % 4);
        s.Crystal[c] = "LIF";
        s.Crystal2d[c] = 4.0267f;
        s.OnPeak[c] = 30000.0f + static_cast<float>(c);
        s.Order[c] = static_cast<std::int16_t>(1 + (c - 1) / 4);
    }
    s.AnalyzedChannelCount = s.ChannelCount = 20;
    return s;
}

// A run at `path` holding `count` unknowns, made on first use.
void MakeRun(const std::string& path, int count) {
    if (std::filesystem::exists(path)) {
        Files.RunFileName = path;
        FileInfoLoadData(DatabaseKind::Run, path);
        DataGetMDBIndex(path);
        DataRun(1);
        return;
    }
    DataOpenNewFile(path);
    FileInfoLoadData(DatabaseKind::Run, path);
    Files.RunFileName = path;
    SampleIndex = {};
    DataRun(2);
    for (int i = 0; i < count; ++i) {
        SampleRecord s = Unknown();
        DataMakeNewSample(2, s);
        DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
    }
}

void BM_NewUnknownInAFullRun(benchmark::State& state) {
    const std::string run = Folder() + "UserData/FULL.MDB";
    MakeRun(run, 1990);
    for (auto _ : state) {
        SampleRecord s;
        NewMakeNewSample(2, 0, "continued", "", s);
    }
}
BENCHMARK(BM_NewUnknownInAFullRun)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_NewUnknownWithAFileSetup(benchmark::State& state) {
    const std::string other = Folder() + "UserData/OTHER500.MDB";
    MakeRun(other, 500);
    const std::string run = Folder() + "UserData/NEWRUN.MDB";
    MakeRun(run, 1);
    RunOptions.FileSetupName = other;
    RunOptions.FileSetupNumber = 500;
    RunOptions.LoadStdDataFromFileSetupFlag = false;
    DataRun(2);
    for (auto _ : state) {
        SampleRecord s;
        NewMakeNewSample(2, 0, "From file setup", "", s);
    }
    RunOptions.FileSetupName.clear();
    RunOptions.FileSetupNumber = 0;
}
BENCHMARK(BM_NewUnknownWithAFileSetup)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ListAFolderOfRuns(benchmark::State& state) {
    namespace fs = std::filesystem;
    const std::string folder = Folder() + "UserData/runs/";
    fs::create_directories(folder);
    MakeRun(folder + "RUN000.MDB", 1);
    for (int i = 1; i < 200; ++i)
        fs::copy_file(folder + "RUN000.MDB", folder + "RUN" + std::to_string(1000 + i).substr(1) + ".MDB",
                      fs::copy_options::skip_existing);
    SetupRunWindow.FrameUserDataDirectory = folder;
    SetupRunWindow.SetupRunMode = 0;
    for (auto _ : state) SetupRunLoadFileList();
    if (SetupRunWindow.ListRun.size() != 200) state.SkipWithError("not every run was listed");
}
BENCHMARK(BM_ListAFolderOfRuns)->Unit(benchmark::kMillisecond);

}  // namespace
