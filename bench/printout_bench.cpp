// The count printouts of a sample: TypeNewCounts runs inside the acquisition
// tick that stored a line (goal: below 2 ms for 40 channels x 50 lines), and
// the Analyze window's data command prints TypeCounts modes 0 to 4 with the
// debug and detailed printouts on (goal: below 5 ms for 10 channels x 50
// lines).

#include <benchmark/benchmark.h>

#include <memory>

#include "analysis/sample_counts_printout.h"
#include "base/file_info_globals.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/sample_record.h"
#include "bench_program.h"

namespace {

using namespace tarvelin;

// Builds a sample in memory, without a database. Channels and lines count from 1 in its arrays,
// and the values come from fixed formulas, so each run prints the same text.
std::unique_ptr<SampleRecord> Sample(int channels, int lines) {
    static const char* const symbols[] = {"Si", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn"};
    auto s = std::make_unique<SampleRecord>();
    InitSample(*s);
    s->Types = 2;
    s->Numbers = 5;
    s->Sets = 1;
    s->Names = "Alloy";
    s->TakeOffs = 40;
    s->KiloVolts = 20;
    s->BeamCurrents = 20;
    s->AnalyzedChannelCount = s->ChannelCount = static_cast<std::int16_t>(channels);
    s->DataRows = s->GoodDataRows = static_cast<std::int16_t>(lines);
    // One row more than the channels, because the beam is stored behind the last channel; it still
    // fits when all MAXCHAN channels are used.
    s->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
    s->BackgroundCounts.Redim(MAXCHAN + 1, MAXROW);
    for (int c = 1; c <= channels; ++c) {
        // Ten symbols serve any number of channels: channel 11 is "Si" again, and with 40 channels
        // each symbol occurs four times.
        s->Symbol[c] = symbols[(c - 1) % 10];
        s->Xray[c] = "ka";
        // Spreads the channels over motors 1 to 5: channel 1 gets motor 2, channel 4 gets 5 and
        // channel 5 gets 1.
        s->Motor[c] = static_cast<std::int16_t>(1 + c % 5);
        s->Crystal[c] = "LIF";
        s->Order[c] = 1;
        s->LastOnCountTime[c] = 10;
        s->LastHiCountTime[c] = s->LastLoCountTime[c] = 5;
        s->LastCountFactor[c] = 1;
        s->LastMaxCount[c] = 100000000;
        s->KiloVoltsArray[c] = 20;
        s->BeamCurrentArray[c] = 20;
    }
    for (int j = 1; j <= lines; ++j) {
        s->Number[j] = static_cast<std::int16_t>(j);
        s->Status[j] = -1;
        // A day has 1440 minutes, so the lines are one minute apart.
        s->DateTime[j] = 46000 + j / 1440.0;
        s->OnBeamCount[j] = 20.01f + 0.01f * static_cast<float>(j % 7);
        for (int c = 1; c <= channels; ++c) {
            const float rate = 1000.0f * static_cast<float>(c) + static_cast<float>((j * 37 + c) % 101);
            // The counts agree with each other: the background of 50 is the mean of 60 and 40, and
            // the on-peak count less 50 is the corrected count stored below.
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
        // The row behind the last channel takes the beam, for example row 41 of a 40-channel
        // sample.
        s->CorrectedCounts(channels + 1, j) = s->OnBeamCount[j];
        s->BackgroundCounts(channels + 1, j) = 5;
    }
    return s;
}

void Prepare() {
    SetOperator(std::make_unique<bench::PrintingOperator>());
    FileInfo.RunFileVersion = 6.09f;
    ProgramData.NominalBeam = 20;
}

void BM_TypeNewCounts_40x50(benchmark::State& state) {
    Prepare();
    const auto s = Sample(40, 50);
    for (auto _ : state) {
        TypeNewCounts(*s);
        // Emptied in each iteration, since the printed text would otherwise pile up and later
        // iterations would work on an ever longer buffer.
        Log.LogBuffer.clear();
    }
}
BENCHMARK(BM_TypeNewCounts_40x50)->Unit(benchmark::kMillisecond);

void BM_TypeCountsModes0To4_10x50(benchmark::State& state) {
    Prepare();
    // TypeCounts gets only the mode and the sample; the debug and detailed printouts are chosen
    // through these globals, so they must be set before the loop.
    Flags.DebugMode = true;
    RunOptions.UseDetailedFlag = true;
    const auto s = Sample(10, 50);
    for (auto _ : state) {
        // One iteration prints all five modes, so the reported time is their sum.
        for (int mode = 0; mode <= 4; ++mode) TypeCounts(mode, *s);
        Log.LogBuffer.clear();
    }
}
BENCHMARK(BM_TypeCountsModes0To4_10x50)->Unit(benchmark::kMillisecond);

}  // namespace
