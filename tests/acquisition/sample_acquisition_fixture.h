#pragma once
// Standard and unknown acquisition on a run on disk with the simulated
// instrument (noise off): Fe ka on tunable spectrometer 1 (LIF, counter 2),
// Si ka on the fixed spectrometer (counter 1), a second tunable spectrometer
// (PET/LIF, counter 3) for tests that add channels, and an X-Y stage. Ticks
// move the driven clock by the tick interval.

#include <functional>
#include <memory>
#include <string>

#include "acquisition/acquire_sample.h"
#include "acquisition/acquire_stop.h"
#include "acquisition/acquire_window.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/moves.h"
#include "acquisition/peak_center.h"
#include "acquisition/peak_select.h"
#include "acquisition/peak_selection.h"
#include "acquisition/peak_window.h"
#include "acquisition/position_count_tick.h"
#include "acquisition/sample_machine.h"
#include "acquisition/volatile_acquisition.h"
#include "acquisition_fixture.h"
#include "analysis/analysis_fixture.h"
#include "base/config_readers.h"
#include "base/current_crystals.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/table_reader.h"
#include "database/automation_setups.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "database/run_tables.h"
#include "database/samples.h"
#include "instrument/demo/demo.h"
#include "instrument/demo/demo_intensities.h"
#include "instrument/driver.h"
#include "instrument/instrument_fixture.h"

namespace tarvelin::test {

class SampleAcquisitionTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Instrument = {};
        Demo = {};
        DemoIntensities = {};
        CombinedConditions = {};
        Counting = {};
        SampleEngine = {};
        VolatileEngine = {};
        Motion = {};
        MotionForms = {};
        AcquireForm = {};
        AutomationPoint = {};
        SpecialAcquisition = {};
        ResetPeakingState();
        Flags = {};
        Flags.RealTimeMode = true;

        SetUpTestInstrument();
        SetUpScanTables();
        Settings.AutoAnalyzeFlag = false;
        for (int m = 3; m <= 4; ++m) Tables.MotUnitsToAngstromMicron[m] = 1;
        Spectrometers.CurrentCrystals[1] = "LIF";

        InitShippedTables();
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT", "LINEMU.DAT", "ABSORB.DAT"}) CopyShippedFile(f);
        MakeStandardDatabase(folder() + "STANDARD.MDB", {{101, "Quartz", {{"si", 46.74f}, {"o", 53.26f}}},
                                                        {102, "Iron", {{"fe", 100}}}});
        ProgramData.StandardDatabaseFile = folder() + "STANDARD.MDB";

        DemoInitInterface();
        Demo.DemoNoiseFlag = false;
        for (int m = 1; m <= 2; ++m) Instrument.MotorPositions[m] = 50000;
        DataRun(2);
        ListTwoStandards();
        SetAcquireWindowRecords(&records);
        op().boxes.clear();
    }

    void TearDown() override {
        RestoreDriver();
        if (HasFailure())
            for (const ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        SetAcquireWindowRecords(nullptr);
        for (TickActivity a : {TickActivity::Quickscan, TickActivity::Volatile, TickActivity::PeakPreScan,
                               TickActivity::Peak, TickActivity::Sample, TickActivity::Wavescan,
                               TickActivity::Automate})
            SetTickStep(a, {});
        ResetPeakingState();
        RunTest::TearDown();
    }

    // What a peak center, its window and its selections keep between runs:
    // each test starts without what an earlier one chose or centred.
    static void ResetPeakingState() {
        PeakCenter = {};
        IntervalWork = {};
        PeakSelections = {};
        PeakWindow = {};
        PeakSelectWindow = {};
        AutomationSetups = {};
    }

    // Fe ka on spectrometer 1 (LIF) and Si ka on the fixed spectrometer, one
    // second on every position, conditions 15 kV and 20 nA.
    // The open run's standards: quartz (101) and iron (102).
    static void ListTwoStandards() {
        RunStandardList = {};
        RunStandardList.NumberOfStandards = 2;
        RunStandardList.StandardNumbers[1] = 101;
        RunStandardList.StandardNames[1] = "Quartz";
        RunStandardList.StandardNumbers[2] = 102;
        RunStandardList.StandardNames[2] = "Iron";
        DataStandard(2);
    }

    static SampleRecord Sample(std::int16_t type, const std::string& name, std::int16_t number = 0) {
        SampleRecord s;
        InitSample(s);
        s.Types = type;
        s.Numbers = number;
        s.Names = name;
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        AddChannel(s, "Fe", 1, 1, "LIF");
        AddChannel(s, "Si", 0, 1, "TAP");
        s.Crystal2d[2] = 25.757f;
        s.BackgroundType[2] = 1;
        return s;
    }

    static int AddChannel(SampleRecord& s, const std::string& symbol, std::int16_t motor, std::int16_t order,
                          const std::string& crystal, const std::string& xray = "ka") {
        const int c = AddTestChannel(s, symbol, motor, order, crystal, xray);
        s.OnPeak[c] = 48000;
        s.HiPeak[c] = 48300;
        s.LoPeak[c] = 47700;
        s.BaseLine[c] = 0.5f;
        s.Window[c] = 4.5f;
        s.Gain[c] = 32;
        s.Bias[c] = 1320;
        s.DeadTime[c] = 2.5e-6f;  // seconds
        s.LastOnCountTime[c] = 1;
        s.LastHiCountTime[c] = 1;
        s.LastLoCountTime[c] = 1;
        s.LastCountFactor[c] = 1;
        s.LastMaxCount[c] = 100000000;
        s.StdAssign[c] = symbol == "Fe" ? 102 : 101;
        return c;
    }

    // Writes `s` as the run's next (current) sample and makes its count
    // times the run's current parameters.
    std::int16_t Add(SampleRecord s) {
        DataMakeNewSample(s.Types, s);
        DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
        CurrentUpdateCurrent(s);
        return SampleIndex.NumberOfSamples;
    }

    void Start() {
        AcquireStartSample(records.Context.Analysis, records.WorkingSample, records.StandardSample);
    }

    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            CountActivityTick();
            AcquirePositionCountTick(records);
            clock().AdvanceSeconds(Settings.RealTimeInterval);
        }
    }

    // Ticks until the return to the peaks (or any move) has ended.
    void Settle() {
        for (int i = 0; Flags.MoveInProgress && i < 5000; ++i) Tick();
    }

    // Ticks until no acquisition runs; the number of ticks taken.
    int RunToEnd(int limit = 20000) {
        int ticks = 0;
        while ((Flags.SampleInProgress || Flags.VolatileInProgress) && ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }

    SampleRecord Row(std::int16_t row) {
        SampleRecord s;
        DataGetMDBSample(row, s);
        return s;
    }

    // A driver of the test's as the simulated instrument's driver, until the
    // test ends.
    template <class Driver>
    Driver& InstallDriver() {
        auto driver = std::make_unique<Driver>();
        Driver& ref = *driver;
        auto previous = SetInterfaceDriver(0, std::move(driver));
        if (!savedDriver_) savedDriver_ = std::move(previous);
        return ref;
    }
    // The recording driver as the simulated instrument's driver.
    RecordingDriver& Recorder() { return InstallDriver<RecordingDriver>(); }
    // The simulated instrument's own driver back.
    void RestoreDriver() {
        if (savedDriver_) SetInterfaceDriver(0, std::move(savedDriver_));
    }

    AcquireRecords records;

private:
    std::unique_ptr<InstrumentDriver> savedDriver_;
    Restore<ProgramDataState> data_{ProgramData};
    Restore<SpectrometerState> crystals_{Spectrometers};
    Restore<ProgramFlags> flags_{Flags};
    Restore<CountingState> counting_{Counting};
    Restore<AutomationPointState> point_{AutomationPoint};
    Restore<VocabularyLists> vocabularies_{Vocabularies};
};

}  // namespace tarvelin::test
