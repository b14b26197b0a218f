// The results printout and the run listings. AnalyzeTypeResults runs for
// every sample of every re-analysis and export (goal: modes 0 to 4 with the
// detailed printout below 3 ms for a 40-channel standard with 50 lines); the
// sample names listing reads a 2,000-sample run of 10 lines each (goal: below
// 0.5 s); the standard counts listing averages 300 standards of 10 lines and
// 10 channels (goal: below 1 s).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

#include "analysis/analysis_printouts.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "bench_program.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "database/samples.h"
#include "reports/run_listings.h"

namespace {

using namespace tarvelin;

// Builds the sample for both kinds of benchmark: type 1 is a standard, type 2 an unknown. Channels
// and lines count from 1. The number, name and line numbers set here are defaults that MakeRun
// replaces for each sample it stores.
std::unique_ptr<SampleRecord> Sample(int type, int channels, int lines) {
    static const char* const symbols[] = {"Si", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn"};
    auto s = std::make_unique<SampleRecord>();
    InitSample(*s);
    s->Types = static_cast<std::int16_t>(type);
    s->Numbers = 5;
    s->Sets = 1;
    s->Names = "Alloy";
    s->TakeOffs = 40;
    s->KiloVolts = 20;
    s->BeamCurrents = 20;
    s->AnalyzedChannelCount = s->ChannelCount = static_cast<std::int16_t>(channels);
    s->DataRows = s->GoodDataRows = static_cast<std::int16_t>(lines);
    // Leaves room for one row behind the last channel, even with MAXCHAN channels.
    s->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
    s->BackgroundCounts.Redim(MAXCHAN + 1, MAXROW);
    for (int c = 1; c <= channels; ++c) {
        s->Symbol[c] = symbols[(c - 1) % 10];
        s->Xray[c] = "ka";
        // The labels are built from the symbol alone, "Si ka" and "SiO" for channel 1, and serve
        // as text to print.
        s->ElementLabel[c] = s->Symbol[c] + " ka";
        s->OxideLabel[c] = s->Symbol[c] + "O";
        s->Motor[c] = static_cast<std::int16_t>(1 + c % 5);
        s->Crystal[c] = "LIF";
        s->Order[c] = 1;
        s->NumCat[c] = 1;
        // The same 5 as the sample's own number, so as a standard the sample is assigned to
        // itself.
        s->StdAssign[c] = 5;
        s->KiloVoltsArray[c] = 20;
        s->TakeOffArray[c] = 40;
        s->BeamCurrentArray[c] = 20;
    }
    for (int j = 1; j <= lines; ++j) {
        s->Number[j] = static_cast<std::int16_t>(j);
        s->Status[j] = -1;
        s->DateTime[j] = 46000 + j / 1440.0;
        s->OnBeamCount[j] = 20;
        s->HiBeamCount[j] = 20;
        for (int c = 1; c <= channels; ++c) {
            const float rate = 1000.0f * static_cast<float>(c) + static_cast<float>((j * 37 + c) % 101);
            s->OnCount[c][j] = rate + 50;
            s->HiCount[c][j] = 60;
            s->LoCount[c][j] = 40;
            s->OnCountTime[c][j] = 10;
            s->HiCountTime[c][j] = s->LoCountTime[c][j] = 5;
            s->CorrectedCounts(c, j) = rate;
            s->BackgroundCounts(c, j) = 50;
            s->UnknownCountFactor[j][c] = 1;
            s->UnknownMaxCount[j][c] = 100000000;
        }
    }
    return s;
}

void BM_AnalyzeTypeResultsModes0To4_40x50(benchmark::State& state) {
    SetOperator(std::make_unique<bench::PrintingOperator>());
    RunOptions.UseDetailedFlag = true;
    const auto s = Sample(1, 40, 50);
    auto a = std::make_unique<AnalysisRecord>();
    auto r = std::make_unique<AnalysisLineResults>();
    // Comes before the values below are filled in, so that it cannot reset them.
    InitStandards(*a);
    // The list holds this one standard at position 1, under the sample's own number, and
    // StdPercents uses the same position as its first index. The two must stay in step for the
    // published values to be found.
    RunStandardList.NumberOfStandards = 1;
    RunStandardList.StandardNumbers[1] = s->Numbers;
    for (int c = 1; c <= 40; ++c) {
        // 40 channels of 2.5 make 100 percent.
        a->StdPercents[1][c] = 2.5f;
        for (int j = 1; j <= 50; ++j) {
            // The remainders let the values vary from line to line, here from 2.50 to 2.56 and in
            // the next statement from 3.10 to 3.14.
            a->LineWtPercents(c, j) = 2.5f + 0.01f * static_cast<float>(j % 7);
            a->LineConvertedPercents(c, j) = 3.1f + 0.01f * static_cast<float>(j % 5);
            r->AnalysisKRaw[c][j] = r->AnalysisKFactors[c][j] = 0.02f;
            r->AnalysisZAFCorrections[c][j] = 1.1f;
            r->AnalysisStdCounts[c][j] = 5000;
        }
    }
    // Row 41, one behind the last of the 40 channels, is filled separately, with 100 on each line.
    for (int j = 1; j <= 50; ++j) a->LineWtPercents(41, j) = a->LineConvertedPercents(41, j) = 100;
    for (auto _ : state) {
        // The measured time covers the five modes together.
        for (int mode = 0; mode <= 4; ++mode) AnalyzeTypeResults(mode, *a, *r, *s);
        Log.LogBuffer.clear();
    }
}
BENCHMARK(BM_AnalyzeTypeResultsModes0To4_40x50)->Unit(benchmark::kMillisecond);

// A program folder with a new run holding `samples` samples of `type`.
std::string MakeRun(const QTemporaryDir& dir, const std::string& name, int type, int samples, int channels,
                    int lines) {
    // The program folder has to be set up first, as the run is created inside it. The returned
    // path ends with a separator, since "UserData/" is appended directly.
    const std::string folder = bench::StartProgramIn(dir);
    const std::string run = folder + "UserData/" + name;
    // The order matters: the file is created, then its information is loaded, and then its name
    // goes into the global. The calls that store samples below take no path, so the run must be
    // the current one by then.
    DataOpenNewFile(run);
    FileInfoLoadData(DatabaseKind::Run, run);
    Files.RunFileName = run;
    DataRun(2);
    int lineNumber = 0;
    // Unknowns are numbered 1 to samples, standards 100 to 139. With 300 standard samples, 20 of
    // the 40 numbers occur eight times and the other 20 seven times.
    for (int n = 1; n <= samples; ++n) {
        auto s = Sample(type, channels, lines);
        s->Names = "Sample " + std::to_string(n);
        // Standards are re-measured: 40 standards of several sets each.
        s->Numbers = static_cast<std::int16_t>(type == 1 ? 100 + n % 40 : n);
        for (int j = 1; j <= lines; ++j) s->Number[j] = static_cast<std::int16_t>(++lineNumber);
        DataMakeNewSample(static_cast<std::int16_t>(type), *s);
        // The sample just made is the last in the index, so the current number of samples is also
        // its row.
        DataReplaceAddSample(2, SampleIndex.NumberOfSamples, *s);
    }
    // Reads the index back from the finished file.
    DataGetMDBIndex(run);
    return run;
}

void BM_SampleOutputNames_2000x10(benchmark::State& state) {
    // The library may call this function more than once. The statics let the costly run be built a
    // single time, and the folder stays until the program ends. It is declared before run because
    // MakeRun needs it.
    static QTemporaryDir dir;
    static const std::string run = MakeRun(dir, "NAMES.MDB", 2, MAXSAMPLE, 2, 10);
    // Done at each entry and not only when the run is built, because another benchmark may have
    // made its own run the current one in the meantime.
    Files.RunFileName = run;
    DataGetMDBIndex(run);
    std::size_t logged = 0;
    for (auto _ : state) {
        SampleOutputNames();
        // The size is read before the buffer is emptied, so the counter shows the bytes of the
        // last listing.
        logged = Log.LogBuffer.size();
        Log.LogBuffer.clear();
    }
    state.counters["samples"] = SampleIndex.NumberOfSamples;
    state.counters["log_bytes"] = static_cast<double>(logged);
}
BENCHMARK(BM_SampleOutputNames_2000x10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TarvFormTypeIntensities_300x10x10(benchmark::State& state) {
    static QTemporaryDir dir;
    // Type 1 makes these standards, with 10 channels and 10 lines each.
    static const std::string run = MakeRun(dir, "STDS.MDB", 1, 300, 10, 10);
    // Makes this run the current one again and loads its index, whichever benchmark ran before.
    Files.RunFileName = run;
    DataGetMDBIndex(run);
    std::size_t logged = 0;
    for (auto _ : state) {
        TarvFormTypeIntensities();
        // Taken before the clearing, as the buffer is empty afterwards.
        logged = Log.LogBuffer.size();
        Log.LogBuffer.clear();
    }
    state.counters["samples"] = SampleIndex.NumberOfSamples;
    state.counters["log_bytes"] = static_cast<double>(logged);
}
BENCHMARK(BM_TarvFormTypeIntensities_300x10x10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
