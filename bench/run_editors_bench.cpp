// The run editors' bulk work: "Elements/Cations" carried into 100 selected
// samples of 10 channels and 10 lines (goal: below 1.5 s), a dead time
// updated in 2,000 samples (goal: below 1 s), and the empirical MAC and APF
// lookup the matrix correction makes for every channel pair on every
// iteration (goal: below 1 µs).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "analysis/sample_lists.h"
#include "base/empirical_values.h"
#include "base/files.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "bench_program.h"
#include "database/dead_time_editor.h"
#include "database/empirical.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/samples.h"
#include "setup/sample_edits.h"

namespace {

using namespace tarvelin;

// The temporary folder and the program start in it are static: the first call sets them up and
// later calls in the process share them. Each benchmark passes a file name of its own, so their
// runs stay apart in the one UserData folder.
std::string OpenRun(const char* name) {
    static QTemporaryDir dir;
    static std::string folder;
    if (folder.empty()) folder = bench::StartProgramIn(dir);
    const std::string run = folder + "UserData/" + name;
    DataOpenNewFile(run);
    FileInfoLoadData(DatabaseKind::Run, run);
    Files.RunFileName = run;
    DataRun(2);
    return run;
}

// Builds an unknown with ten filled lines; arrays are used from index 1. Channels 1 to 9 are
// measured. Channel 10, O, has no x-ray, motor or crystal, so it counts in ChannelCount (10) but
// not in AnalyzedChannelCount (9).
std::unique_ptr<SampleRecord> TenChannels(int number) {
    static const char* const symbols[10] = {"Si", "Al", "Fe", "Mg", "Ca", "Na", "K", "Ti", "Mn", "O"};
    auto s = std::make_unique<SampleRecord>();
    InitSample(*s);
    s->Types = 2;
    s->Numbers = static_cast<std::int16_t>(number);
    s->Sets = 1;
    s->TakeOffs = 40;
    s->KiloVolts = 15;
    s->DataRows = 10;
    s->GoodDataRows = 10;
    for (int c = 1; c <= 10; ++c) {
        s->Symbol[c] = symbols[c - 1];
        s->Xray[c] = c < 10 ? "ka" : "";
        // Spreads the measured channels over motors 1 to 4: channel 1 gets 1 + 1 % 4 = 2, channel
        // 3 gets 4 and channel 4 gets 1.
        s->Motor[c] = static_cast<std::int16_t>(c < 10 ? 1 + c % 4 : 0);
        s->Crystal[c] = c < 10 ? "LIF" : "";
        s->NumCat[c] = 1;
        s->TakeOffArray[c] = 40;
        s->KiloVoltsArray[c] = 15;
        for (int l = 1; l <= 10; ++l) s->OnCount[c][l] = 1000;
    }
    // The acquisition order on each spectrometer.
    for (int c = 1; c < 10; ++c) {
        s->Order[c] = 1;
        // One more than the number of earlier channels on the same motor: channels 1, 5 and 9
        // share motor 2 and get orders 1, 2 and 3.
        for (int k = 1; k < c; ++k) s->Order[c] = static_cast<std::int16_t>(s->Order[c] + (s->Motor[k] == s->Motor[c]));
    }
    for (int l = 1; l <= 10; ++l) {
        // Keeps line numbers unique across the run: sample 1 gets 11 to 20, sample 2 gets 21 to
        // 30.
        s->Number[l] = static_cast<std::int16_t>(number * 10 + l);
        s->Status[l] = -1;
    }
    s->AnalyzedChannelCount = 9;
    s->ChannelCount = 10;
    return s;
}

void BM_ElementsCationsOver100Samples(benchmark::State& state) {
    OpenRun("ELEMENTS.MDB");
    SampleIndex = {};
    for (int row = 1; row <= 100; ++row) {
        auto s = TenChannels(row);
        SampleIndex.NumberOfSamples = static_cast<std::int16_t>(row);
        SampleIndex.SampleNumbers[row] = s->Numbers;
        SampleIndex.SampleTypes[row] = 2;
        SampleIndex.SampleSets[row] = 1;
        SampleIndex.SampleDeletedFlags[row] = false;
        DataReplaceAddSample(0, static_cast<std::int16_t>(row), *s);
    }
    auto edited = TenChannels(1);
    // Channel 3 is the only one that differs from the stored samples, so the first pass carries a
    // real change into each of them.
    edited->NumCat[3] = 2;
    edited->NumOxd[3] = 3;
    SampleRecord t;
    for (auto _ : state) {
        for (std::int16_t row = 1; row <= 100; ++row) {
            DataGetMDBSample(row, t);
            GetElmApply(1, *edited, t);
            DataReplaceAddSample(1, row, t);
        }
    }
}
BENCHMARK(BM_ElementsCationsOver100Samples)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writes the 20,000 channel rows straight into the Element table, which spares storing 2,000 whole
// samples, and times only the editor's save.
void BM_DeadTimeOver2000Samples(benchmark::State& state) {
    const std::string run = OpenRun("DEAD.MDB");
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 4;
    SampleIndex = {};
    {
        // The block closes the recordset and the database handle before the editor loads the run.
        Database db = Database::Open(run, true, false);
        // One transaction around all the rows, so that the setup does not commit each of them
        // separately.
        Workspace::BeginTransaction();
        Recordset rs = db.OpenTable("Element");
        for (int row = 1; row <= 2000; ++row) {
            SampleIndex.NumberOfSamples = static_cast<std::int16_t>(row);
            SampleIndex.SampleNumbers[row] = static_cast<std::int16_t>(row);
            SampleIndex.SampleTypes[row] = 2;
            SampleIndex.SampleSets[row] = 1;
            SampleIndex.SampleDeletedFlags[row] = false;
            for (int c = 1; c <= 10; ++c) {
                rs.AddNew();
                rs.Set("ElementToRow", row);
                // Motors 1 to 4 again: channels 4 and 8 give 1, so two of each sample's ten rows
                // carry motor 1.
                rs.Set("Motor", 1 + c % 4);
                rs.Set("Symbol", "Fe");
                rs.Set("Xray", "ka");
                rs.Set("DeadTime", 3e-6f);
                rs.Update();
            }
        }
        Workspace::CommitTransaction();
    }
    GetDeadLoad();
    GetDeadSelectAll();
    GetDead.ScalerIndex = 1;
    GetDead.DeadTimeText = "2.5";
    for (auto _ : state) GetDeadSave();
}
BENCHMARK(BM_DeadTimeOver2000Samples)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EmpLoadMACAPF(benchmark::State& state) {
    for (int i = 1; i <= MAXEMP; ++i) {
        // Row i holds emitter i + 4, and the x-ray and absorber are the same in each row, so a
        // lookup can tell the rows apart by the emitter alone.
        EmpValues.EmpMACEmitters[i] = static_cast<std::int16_t>(i + 4);
        EmpValues.EmpMACXrays[i] = 1;
        EmpValues.EmpMACAbsorbers[i] = 26;
        EmpValues.EmpMACValues[i] = 1000.0f + static_cast<float>(i);
    }
    std::string comment;
    float value = 0;
    std::int16_t emitter = 5;
    for (auto _ : state) {
        EmpLoadMACAPF(EmpKind::MAC, emitter, 1, 26, value, comment);
        benchmark::DoNotOptimize(value);
        // Walks emitters 5 to 30 and starts over, so the time is an average over 26 rows and not
        // that of one fixed place in the table.
        emitter = static_cast<std::int16_t>(emitter == 30 ? 5 : emitter + 1);
    }
}
BENCHMARK(BM_EmpLoadMACAPF)->Unit(benchmark::kNanosecond);

}  // namespace
