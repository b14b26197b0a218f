// The acquisition tick polls every spectrometer's motor, crystal and count
// once per 0.2 s; on the simulated instrument one such poll of five
// spectrometers should stay far below that (aim: under 100 microseconds).

#include <benchmark/benchmark.h>

#include "base/clock.h"
#include "base/config_tables.h"
#include "base/instrument_state.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "instrument/demo/demo.h"
#include "instrument/realtime.h"

namespace {

using namespace tarvelin;

void BM_PollFiveSpectrometers(benchmark::State& state) {
    // The simulated crystal change waits one poll interval on the program's
    // clock; a driven clock lets that wait pass without sleeping.
    auto* clock = new ManualClock();
    SetClock(std::unique_ptr<ClockSource>(clock));
    SetEventPump([clock] { clock->Advance(200); });
    Settings.InterfaceType = 0;
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfStageMotors = 0;
    Settings.RealTimeInterval = 0.2f;
    Settings.FaradayWaitInTime = Settings.FaradayWaitOutTime = 0;
    SampleRecord sample;
    for (std::int16_t m = 1; m <= 5; ++m) {
        Tables.MotLoLimit[m] = 20000;
        Tables.MotHiLimit[m] = 90000;
        Tables.MotorTolerances[m] = 0.002f;
        Instrument.MotorPositions[m] = 20000;
        sample.Motor[m] = m;
        sample.OnPeak[m] = 50000;
        sample.Crystal2d[m] = 8.742f;
        sample.BeamCurrentArray[m] = 20;
    }
    Tables.CrystalType2d[3] = 8.742f;
    DemoInitInterface();
    Instrument.BeamOn = true;
    for (std::int16_t m = 1; m <= 5; ++m) {
        float target = 90000;
        RealTimeMoveMotor(m, target);
        RealTimeStartCounts(m, 1000000, 100000000, m, sample);
    }
    for (auto _ : state) {
        for (std::int16_t m = 1; m <= 5; ++m) {
            bool moved = false, changed = false, counted = false;
            RealTimeGetMotorStatus(m, moved);
            RealTimeGetCrystalStatus(m, changed);
            RealTimeGetCounts(m, m, counted);
            benchmark::DoNotOptimize(moved && changed && counted);
        }
    }
    SetEventPump({});
    SetClock(nullptr);
}

BENCHMARK(BM_PollFiveSpectrometers)->Unit(benchmark::kMicrosecond);

}  // namespace
