// One automation tick that finds the next point of the one selected sample
// at the end of a list of 1,000 position samples and starts the stage move
// to it, on the simulated instrument (aim: under 5 ms). The position
// database lies in a RAM-backed folder.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquire_window.h"
#include "acquisition/moves.h"
#include "acquisition_bench_fixture.h"
#include "position_view.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/settings.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "instrument/demo/demo.h"
#include "positions/automate_engine.h"
#include "positions/position_lists.h"

namespace {

using namespace tarvelin;

// Builds the instrument settings and position database once, then rewinds the automation state
// before each pass with the timer paused, so that only AcquireDoAutomateNext is measured. The
// settings, flags and automation state are globals, so the end of the function clears what would
// point at its locals.
void BM_AutomationTickFindsPointAmong1000Samples(benchmark::State& state) {
    SetOperator(std::make_unique<bench::SilentOperator>());
    auto* clock = new ManualClock();
    SetClock(std::unique_ptr<ClockSource>(clock));
    // The pump keeps a raw pointer to a clock that SetClock now owns, so the pump has to be
    // removed before the clock is released.
    SetEventPump([clock] { clock->Advance(200); });
    Settings.FaradayWaitInTime = Settings.FaradayWaitOutTime = 0;
    auto dir = bench::BenchFolder(true);
    Files.ProgramPath = dir->path().toStdString() + "/";
    Files.ProcessFile = Files.ProgramPath + "PROCESS.DAT";
    Files.PositionDatabaseFile = Files.ProgramPath + "POSITION.MDB";
    Settings.InterfaceType = 0;
    Settings.NumberOfFixedSpecs = 0;
    // With no spectrometers the stage axes take motors 1 and 2.
    Settings.NumberOfTunableSpecs = 0;
    Settings.NumberOfStageMotors = 2;
    Settings.XMotor = 1;
    Settings.YMotor = 2;
    Settings.RealTimeInterval = 0.2f;
    for (int m = 1; m <= 2; ++m) {
        Tables.MotLoLimit[m] = -10000;
        Tables.MotHiLimit[m] = 10000;
        Tables.MotorTolerances[m] = 0.002f;
        Tables.MotUnitsToAngstromMicron[m] = 1;
        Tables.MotorLabels[m] = m == 1 ? "X" : "Y";
    }
    DemoInitInterface();
    Demo.DemoNoiseFlag = false;
    Flags.RealTimeMode = true;

    PositionOpenNewFile();
    // Row n gets a single position at X = n, Y = 100, so row 1000 lies at (1000, 100), inside the
    // ±10000 motor limits.
    for (std::int16_t row = 1; row <= 1000; ++row) {
        PositionSampleRecord s;
        s.Types = 2;
        s.Numbers = row;
        s.Names = "grain " + std::to_string(row);
        PositionAddSample(row, s);
        PositionRecord p;
        p.StageX = static_cast<float>(row);
        p.StageY = 100;
        p.GrainNumber = 1;
        PositionAddPosition(row, 1, p);
    }
    bench::ListView view;
    PositionLoadList(0, view);
    view.ListSetSelected(view.ListCount() - 1, true);
    AcquireRecords records;
    Automation.View = &view;
    // Entry 5, counted from zero, is the action that AutomateAction = 6 selects below.
    Automation.Actions = {false, false, false, false, false, true, false, false};
    for (auto _ : state) {
        state.PauseTiming();
        // Cleared on each pass, since a flag left from the pass before would satisfy the check
        // after the call even if no move had started.
        Flags.MoveInProgress = false;
        Automation.AutomateAction = 6;
        Automation.AutomateStep = 1;
        Automation.AutomateSampleIndex = 1;
        Automation.AutomatePointIndex = 1;
        // 20000 is beyond the motor limits, so the remembered target cannot equal the point at
        // (1000, 100).
        for (int i = 1; i <= 4; ++i) Automation.AutomateLastStageTarget[i] = 20000;
        state.ResumeTiming();
        AcquireDoAutomateNext(records);
        if (!Flags.MoveInProgress) state.SkipWithError("no move started");
    }
    // Automation.View holds the address of the local view and must not outlive it.
    Automation = {};
    Flags = {};
    SetEventPump({});
    SetClock(nullptr);
}

BENCHMARK(BM_AutomationTickFindsPointAmong1000Samples)->Unit(benchmark::kMillisecond);

}  // namespace
