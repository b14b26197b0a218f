// The memory an unattended night of automated points holds, on the
// simulated instrument and the driven clock: a traverse of unknowns, each
// point moved to, counted on and off the peak on five spectrometers, stored,
// printed and logged. Reported, not timed: the resident set and the heap in
// use per point after the warm-up, and the part of the heap outside the
// database engine's page cache (aim: about 0 bytes a point, whatever the
// number of points; the page cache of the run's kept connection grows with
// the run up to the engine's cache size, 2 MB, and then holds), and the
// element-position file's rewrites per point (aim: at most one).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "acquisition/acquire_window.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/position_count_tick.h"
#include "acquisition_bench_fixture.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "position_view.h"
#include "positions/automate_engine.h"
#include "positions/position_lists.h"

namespace {

using namespace tarvelin;

// Points per position sample: a run sample holds at most MAXROW lines.
constexpr int kPointsPerSample = 40;

// The resident set of the process, in bytes.
double ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// In use from the heap, the large blocks the allocator maps on their own included.
double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// The lines stored in the run so far: each gets the next line number.
int StoredLines() { return SampleIndex.LastLineNumber; }

void BM_AutomatedNight(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        bench::NewRunIn(dir, "NIGHT.MDB");
        bench::Clocked clocked;
        bench::ConfigureTunableSpectrometers(0);
        bench::ConfigureMotorSteps();
        bench::StartSimulatedInstrument();
        Settings.AutoAnalyzeFlag = false;
        Settings.IncrementXForAdditionalPoints = 0;
        Settings.IncrementYForReStandardizations = 0;
        RunOptions.UseConfirmDuringAcquisition = false;
        RunOptions.AutomateNewSampleBasisFlag = 0;
        RunOptions.UseAutoFocusFlag = false;
        RunOptions.UseBeamDeflection = false;
        ProgramData.NominalBeam = 20;
        DataRun(2);

        // The traverse's conditions: one line on each spectrometer, short counts.
        SampleRecord base = bench::TunableSample(2, "base");
        for (int c = 1; c <= base.ChannelCount; ++c) {
            bench::SetPeakAndBackgroundCounts(base, c, 0.4f);
            base.BaseLine[c] = 0.5f;
            base.Window[c] = 4.5f;
            base.Gain[c] = 32;
            base.Bias[c] = 1320;
        }
        DataMakeNewSample(2, base);
        DataReplaceAddSample(2, SampleIndex.NumberOfSamples, base);
        CurrentUpdateCurrent(base);

        PositionOpenNewFile();
        const int samples = (points + kPointsPerSample - 1) / kPointsPerSample;
        for (int n = 1; n <= samples; ++n) {
            PositionSampleRecord s;
            s.Types = 2;
            s.Numbers = static_cast<std::int16_t>(n);
            s.Names = "traverse " + std::to_string(n);
            s.KiloVolts = 15;
            s.BeamCurrents = 20;
            s.BeamSizes = 1;
            s.TakeOffs = 40;
            PositionAddSample(static_cast<std::int16_t>(n), s);
            for (int k = 1; k <= kPointsPerSample && (n - 1) * kPointsPerSample + k <= points; ++k) {
                PositionRecord p;
                p.StageX = static_cast<float>(k);
                p.StageY = static_cast<float>(n);
                p.GrainNumber = 1;
                PositionAddPosition(static_cast<std::int16_t>(n), static_cast<std::int16_t>(k), p);
            }
        }
        bench::ListView view;
        PositionLoadList(0, view);
        for (int i = 0; i < view.ListCount(); ++i) view.ListSetSelected(i, true);

        AcquireRecords records;
        SetAcquireWindowRecords(&records);
        std::array<bool, 8> actions{};
        actions[5] = true;  // acquire the unknowns
        AcquireStartAutomate(view, actions);

        const int warm = points / 10;
        double residentWarm = 0, heapWarm = 0, engineWarm = 0;
        int lines = 0;
        long ticks = 0;
        // A rewrite replaces the file: a new inode. Appends keep it.
        const std::string elm = Files.ProgramPath + "TARVELIN.ELM";
        ino_t inode = 0;
        int rewrites = 0;
        while (Flags.AutomateInProgress) {
            AcquirePositionCountTick(records);
            clocked.clock->AdvanceSeconds(Settings.RealTimeInterval);
            if (++ticks % 50 == 0) IODumpLog();  // the log timer's flush
            struct stat st {};
            if (stat(elm.c_str(), &st) == 0 && st.st_ino != inode) {
                inode = st.st_ino;
                ++rewrites;
            }
            if (lines < warm && (lines = StoredLines()) >= warm) {
                residentWarm = ResidentBytes();
                heapWarm = HeapInUse();
                engineWarm = static_cast<double>(sqlite3_memory_used());
            }
        }
        IODumpLog();
        lines = StoredLines();
        if (lines != points) state.SkipWithError(("stored " + std::to_string(lines) + " lines").c_str());
        const double after = static_cast<double>(points - warm);
        state.counters["points"] = lines;
        state.counters["rss_MB"] = ResidentBytes() / 1048576.0;
        state.counters["rss_per_point_B"] = (ResidentBytes() - residentWarm) / after;
        state.counters["heap_per_point_B"] = (HeapInUse() - heapWarm) / after;
        const double engine = static_cast<double>(sqlite3_memory_used());
        state.counters["heap_outside_engine_per_point_B"] = (HeapInUse() - engine - heapWarm + engineWarm) / after;
        state.counters["engine_MB"] = engine / 1048576.0;
        state.counters["elm_rewrites_per_point"] = static_cast<double>(rewrites) / points;
        state.counters["ticks_per_point"] = static_cast<double>(ticks) / points;
        SetAcquireWindowRecords(nullptr);
        Automation = {};
    }
}

BENCHMARK(BM_AutomatedNight)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
