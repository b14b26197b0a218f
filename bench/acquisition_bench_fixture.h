#pragma once
// What the acquisition benchmarks share: five tunable LIF spectrometers and a
// two-axis stage on the simulated instrument, a sample with one line on each
// spectrometer, a run file in a started program, and a clock the benchmark
// drives. The position benchmarks share the silent operator and the
// RAM-backed folder.

#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "bench_program.h"
#include "database/file_info.h"
#include "database/run_schema.h"
#include "instrument/demo/demo.h"

namespace tarvelin::bench {

constexpr int kTunable = 5;

// Five tunable spectrometers (LIF) on motors 1 to 5 and the scalers after
// the `fixedSpecs` fixed ones, the stage on motors 6 and 7. The benchmark adds
// what it needs before StartSimulatedInstrument.
inline void ConfigureTunableSpectrometers(int fixedSpecs) {
    Settings.InterfaceType = 0;
    Settings.NumberOfFixedSpecs = static_cast<std::int16_t>(fixedSpecs);
    Settings.NumberOfTunableSpecs = kTunable;
    Settings.NumberOfStageMotors = 2;
    Settings.XMotor = 6;
    Settings.YMotor = 7;
    Settings.RealTimeInterval = 0.2f;
    for (int m = 1; m <= 7; ++m) {
        Tables.MotLoLimit[m] = m <= kTunable ? 20000 : -10000;
        Tables.MotHiLimit[m] = m <= kTunable ? 90000 : 10000;
        Tables.MotorLabels[m] = "M" + std::to_string(m);
        Instrument.MotorPositions[m] = m <= kTunable ? 48000 : 0;
    }
    for (int s = 1; s <= kTunable; ++s) {
        Spectrometers.CurrentCrystals[s] = "LIF";
        const int scaler = s + fixedSpecs;
        Tables.ScalerLabels[scaler] = "Sp" + std::to_string(s);
        Tables.NumberOfCrystals[scaler] = 1;
        Tables.CrystalNames[scaler][1] = "LIF";
        Tables.ScalerCrystalFlipFlags[scaler] = 1;
    }
}

// Backlash and LIF step size on all seven motors, for benchmarks that move them.
inline void ConfigureMotorSteps() {
    for (int m = 1; m <= 7; ++m) {
        Tables.MotorBacklash[m] = 100;
        Tables.MotUnitsToAngstromMicron[m] = 0.00025757f;
    }
}

// The simulated instrument without noise, so every run counts the same.
inline void StartSimulatedInstrument() {
    DemoInitInterface();
    Demo.DemoNoiseFlag = false;
    Flags.RealTimeMode = true;
}

// The conditions of channel `c`: on the peak at 48000, 40 degrees, 15 kV, 20 nA.
inline void SetChannelConditions(SampleRecord& s, int c) {
    s.OnPeak[c] = 48000;
    s.TakeOffArray[c] = 40;
    s.KiloVoltsArray[c] = 15;
    s.BeamCurrentArray[c] = 20;
    s.DeadTime[c] = 2.5e-6f;
}

// Backgrounds 300 steps either side and `countTime` on and off the peak.
inline void SetPeakAndBackgroundCounts(SampleRecord& s, int c, float countTime) {
    s.HiPeak[c] = 48300;
    s.LoPeak[c] = 47700;
    s.LastOnCountTime[c] = countTime;
    s.LastHiCountTime[c] = countTime;
    s.LastLoCountTime[c] = countTime;
    s.LastCountFactor[c] = 1;
    s.LastMaxCount[c] = 100000000;
}

// A sample of `type` with `perSpectrometer` ka lines on each tunable
// spectrometer (the first pass Fe, Ni, Mn, Cr, Co), in spectrometer order.
inline SampleRecord TunableSample(int type, const std::string& name, int perSpectrometer = 1) {
    static const char* const symbols[] = {"Fe", "Ni", "Mn", "Cr", "Co", "Cu", "Zn", "Ti", "V", "Ga"};
    SampleRecord s;
    InitSample(s);
    s.Types = static_cast<std::int16_t>(type);
    s.Names = name;
    s.TakeOffs = 40;
    s.KiloVolts = 15;
    s.BeamCurrents = 20;
    int c = 0;
    for (int order = 1; order <= perSpectrometer; ++order)
        for (int m = 1; m <= kTunable; ++m) {
            ++c;
            s.Symbol[c] = symbols[(c - 1) % 10];
            s.Xray[c] = "ka";
            s.Motor[c] = static_cast<std::int16_t>(m);
            s.Order[c] = static_cast<std::int16_t>(order);
            s.Crystal[c] = "LIF";
            s.Crystal2d[c] = 4.0267f;
            SetChannelConditions(s, c);
        }
    s.AnalyzedChannelCount = s.ChannelCount = static_cast<std::int16_t>(c);
    return s;
}

// Starts the program in `dir` and opens a new run file `fileName` in its
// UserData folder; the benchmark then calls DataRun.
inline std::string NewRunIn(const QTemporaryDir& dir, const std::string& fileName) {
    const std::string folder = StartProgramIn(dir);
    const std::string run = folder + "UserData/" + fileName;
    DataOpenNewFile(run);
    FileInfoLoadData(DatabaseKind::Run, run);
    Files.RunFileName = run;
    return run;
}

// The program clock, advanced a tick whenever the program pumps events;
// everything it drove is cleared at the end.
struct Clocked {
    ManualClock* clock = new ManualClock();
    Clocked() {
        SetClock(std::unique_ptr<ClockSource>(clock));
        SetEventPump([this] { clock->Advance(200); });
    }
    ~Clocked() {
        Flags = {};
        SetEventPump({});
        SetClock(nullptr);
    }
    Clocked(const Clocked&) = delete;
    Clocked& operator=(const Clocked&) = delete;
};

// Answers every box with its first button and says nothing.
class SilentOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view, int style, std::string_view) override { return FirstButton(style); }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return {}; }
    void SetHourglass(bool) override {}
};

// A temporary folder in RAM where there is one (and `inRam` asks for it),
// otherwise an ordinary one.
inline std::unique_ptr<QTemporaryDir> BenchFolder(bool inRam) {
    return inRam && std::filesystem::is_directory("/dev/shm")
               ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarvelin-bench-XXXXXX"))
               : std::make_unique<QTemporaryDir>();
}

}  // namespace tarvelin::bench
