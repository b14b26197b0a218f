// The peak and PHA editors on the simulated instrument: a 500-interval PHA
// distribution under the manual clock (aim: under 0.5 s of real time, i.e.
// under 1 ms of overhead per step), and the shift of the six limits that
// runs on every keystroke in the on-peak box (aim: under 50 us).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <QTemporaryDir>

#include "acquisition/peak_editor.h"
#include "bench_program.h"
#include "acquisition/pha_editor.h"
#include "base/clock.h"
#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "database/current_parameters.h"
#include "instrument/demo/demo.h"

namespace {

using namespace tarvelin;

// One tunable spectrometer (LIF) behind a fixed one on the simulator, and a
// sample measuring Fe ka on it.
struct OneSpectrometer {
    QTemporaryDir dir;
    ManualClock* clock = new ManualClock();

    OneSpectrometer() {
        SetOperator(std::make_unique<bench::PrintingOperator>());
        SetClock(std::unique_ptr<ClockSource>(clock));
        SetEventPump([this] { clock->Advance(100); });
        Files.ProgramPath = dir.path().toStdString() + "/";
        Files.ProcessFile = Files.ProgramPath + "PROCESS.DAT";
        InitVocabularies();
        TableReader crystals = TableReader::Open(TARVELIN_PROGRAM_FOLDER "/CRYSTALS.DAT");
        InitCrystals(crystals);
        Settings.InterfaceType = 0;
        Settings.NumberOfFixedSpecs = 1;
        Settings.NumberOfTunableSpecs = 1;
        Settings.RealTimeInterval = 0.2f;
        Settings.FaradayWaitInTime = Settings.FaradayWaitOutTime = 0;
        Settings.PHAHardwarePresent = true;
        Tables.MotLoLimit[1] = 20000;
        Tables.MotHiLimit[1] = 90000;
        Tables.MotUnitsToAngstromMicron[1] = 0.00025757f;
        Tables.CrystalType2d[3] = 25.757f;
        Tables.NumberOfCrystals[2] = 1;
        Tables.CrystalNames[2][1] = "LIF";
        Spectrometers.CurrentCrystals[1] = "LIF";
        DemoInitInterface();
        Demo.DemoNoiseFlag = false;
        Flags.RealTimeMode = true;
        SampleRecord s;
        s.Types = 2;
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[1] = "Fe";
        s.Xray[1] = "ka";
        s.Motor[1] = 1;
        s.Order[1] = 1;
        s.Crystal[1] = "LIF";
        s.Crystal2d[1] = 4.0267f;
        s.OnPeak[1] = 48000;
        CurrentParameterArrays& c = CurrentParameters;
        c.CurOnPeak[1] = 48000;
        c.CurHiPeak[1] = 48300;
        c.CurLoPeak[1] = 47700;
        c.CurWaveScanHiPeak[1] = 52000;
        c.CurWaveScanLoPeak[1] = 44000;
        c.CurPeakScanHiPeak[1] = 48200;
        c.CurPeakScanLoPeak[1] = 47800;
        c.CurBaseline[1] = 1;
        c.CurWindow[1] = 8;
        c.CurGain[1] = 32;
        c.CurBias[1] = 1650;
        c.CurDeadTime[1] = 3e-6f;
        PHAEditor.Sample = s;
        PHAEditor.Channel = 1;
        PeakEditor.Sample = s;
        PeakEditor.Channel = 1;
    }
    ~OneSpectrometer() {
        Flags = {};
        SetEventPump({});
        SetClock(nullptr);
    }
};

void BM_PHADistribution500Intervals(benchmark::State& state) {
    OneSpectrometer instrument;
    Settings.PHAIntervals = 500;
    Settings.PHACountTime = 1;
    for (auto _ : state) {
        const PHADistribution d = GetPHAGetPHADistribution();
        benchmark::DoNotOptimize(d.Rates.data());
        if (d.Rates.size() != 500) state.SkipWithError("the distribution lost steps");
    }
}
BENCHMARK(BM_PHADistribution500Intervals)->Unit(benchmark::kMillisecond);

void BM_PeakSetPeakUpdate(benchmark::State& state) {
    OneSpectrometer instrument;
    PeakEditor.Form = {};
    GetPeakSetPeakEnable();
    int i = 0;
    for (auto _ : state) {
        // Alternate two typed values, so that every pass changes the box.
        PeakEditor.Form.Spec[kOnPeak] = (++i & 1) ? "50000" : "89900";
        GetPeakSetPeakUpdate();
        benchmark::DoNotOptimize(PeakEditor.Form.Ang[kHiPeak].data());
    }
}
BENCHMARK(BM_PeakSetPeakUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
