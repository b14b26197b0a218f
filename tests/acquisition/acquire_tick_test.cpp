// The position-and-count tick, the common stop of every activity, the
// nominal beam and the acquisition window's readouts and buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquire_stop.h"
#include "acquisition/acquire_window.h"
#include "acquisition/beam_current.h"
#include "acquisition/moves.h"
#include "acquisition/position_count_tick.h"
#include "acquisition_fixture.h"
#include "base/files.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/message_boxes.h"
#include "base/run_lists.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/run_options.h"
#include "database/run_schema.h"
#include "instrument/driver.h"
#include "instrument/instrument_fixture.h"
#include "instrument/process_flags.h"
#include "support/smtp_peer.h"

namespace tarvelin {
namespace {

// Gives each test idle motion and counting state, a simulated instrument and a clock moved by
// hand. A test plugs its own steps into the scheduler or swaps the driver for a recorder; TearDown
// undoes both before the base fixture cleans up.
class AcquireTickTest : public test::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        Motion = {};
        MotionForms = {};
        AcquireForm = {};
        Counting = {};
        SampleIndex = {};
        Flags.RealTimeMode = true;
        for (int m = 1; m <= 2; ++m) Instrument.MotorPositions[m] = 50000;
        UseSimulator();
    }
    void TearDown() override {
        // The steps capture locals of the test by reference, so none may stay installed for a
        // later test.
        for (TickActivity a : kAll) SetTickStep(a, {});
        if (recorderInstalled_) SetInterfaceDriver(recorderType_, std::move(savedDriver_));
        AcquisitionTest::TearDown();
    }

    // A fresh recording driver as the driver of interface type `type` (one
    // type per test).
    test::RecordingDriver& UseRecorder(std::int16_t type = 0) {
        auto driver = std::make_unique<test::RecordingDriver>();
        // The reference is taken before the move. It stays valid because the move hands over
        // ownership and leaves the object where it is.
        test::RecordingDriver& ref = *driver;
        auto previous = SetInterfaceDriver(type, std::move(driver));
        // Just the first call gets the real driver back. A test that calls this in a loop later
        // receives its own earlier recorder, which must not replace the saved driver; that
        // recorder is destroyed on return, so references to it end there.
        if (!recorderInstalled_) savedDriver_ = std::move(previous);
        recorderInstalled_ = true;
        recorderType_ = type;
        Settings.InterfaceType = type;
        return ref;
    }

    // A run file with an empty Run record, open as the run of the program.
    void OpenRun() {
        const std::string path = folder() + "RUN.MDB";
        {
            // The inner block closes the database before the program's own functions open the same
            // path.
            Database db = Database::Create(path);
            for (const TableDef& def : RunTableDefs()) db.CreateTable(def);
            // The Run table gets one record with nothing filled in, so that there is a record to
            // load from and store into.
            Recordset run = db.OpenTable("Run");
            run.AddNew();
            run.Update();
            FileInfoAddTable(db, DatabaseKind::Run, ProgramData.ProgramVersion);
        }
        Files.RunFileName = path;
        FileInfo.RunFileVersion = ProgramData.ProgramVersion;
    }

    // Runs a tick and then moves the clock on by one interval, so n calls cover n intervals of
    // simulated time without waiting.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            AcquirePositionCountTick(records);
            clock().AdvanceSeconds(Settings.RealTimeInterval);
        }
    }

    static constexpr TickActivity kAll[] = {TickActivity::Quickscan, TickActivity::Volatile,
                                            TickActivity::PeakPreScan, TickActivity::Peak,
                                            TickActivity::Sample,    TickActivity::Wavescan,
                                            TickActivity::Automate};
    AcquireRecords records;

private:
    bool recorderInstalled_ = false;
    std::int16_t recorderType_ = 0;
    std::unique_ptr<InstrumentDriver> savedDriver_;
    // These members are built before SetUp clears the globals, so they hold the values from before
    // the test, and they are destroyed after TearDown.
    test::Restore<EMailOptions> email_{EMail};
    test::Restore<SampleIndexTable> index_{SampleIndex};
    test::Restore<CountingState> counting_{Counting};
};

// ------------------------------------------------------------- the scheduler

constexpr unsigned Quick = 1, Vol = 2, Move = 4, Peak = 8, Sample = 16, Wave = 32, Auto = 64;

// Sets all seven flags from one mask, clearing those whose bit is absent: Peak | Sample is 8 + 16
// = 24, which turns two flags on and five off.
void SetFlags(unsigned a) {
    Flags.QuickscanInProgress = a & Quick;
    Flags.VolatileInProgress = a & Vol;
    Flags.MoveInProgress = a & Move;
    Flags.PeakInProgress = a & Peak;
    Flags.SampleInProgress = a & Sample;
    Flags.WavescanInProgress = a & Wave;
    Flags.AutomateInProgress = a & Auto;
}

// The reverse of SetFlags, so one comparison covers the flags that had to stop and those that had
// to survive.
unsigned FlagsNow() {
    return 0u | (Flags.QuickscanInProgress ? Quick : 0) | (Flags.VolatileInProgress ? Vol : 0) |
           (Flags.MoveInProgress ? Move : 0) | (Flags.PeakInProgress ? Peak : 0) |
           (Flags.SampleInProgress ? Sample : 0) | (Flags.WavescanInProgress ? Wave : 0) |
           (Flags.AutomateInProgress ? Auto : 0);
}

// Each row starts several activities and expects one step to run. In "peak abort" the mask is 8 +
// 16 + 64 = 88; the peak step is served, the stop clears peak and automation, and 16 is left, so
// the sample goes on. The quickscan and volatile rows clear the automation flag as well.
TEST_F(AcquireTickTest, EachTickServesTheFirstRunningActivityAndStopsItByItsRow) {
    struct Case {
        const char* name;
        unsigned running;
        bool preScan;
        bool fail;   // the step fails
        bool abort;  // the operator cancelled
        const char* served;
        unsigned left;  // flags still set afterwards
        bool repaint;
    };
    const Case cases[] = {
        {"quickscan step", Quick | Sample, false, false, false, "quickscan", Quick | Sample, true},
        {"quickscan error", Quick | Auto, false, true, false, "quickscan", 0, true},
        {"volatile abort", Vol | Auto, false, false, true, "volatile", 0, true},
        {"pre-scan step", Peak | Wave, true, false, false, "prescan", Peak | Wave, true},
        {"pre-scan error: modes 3 and 1, no repaint", Peak | Wave | Auto, true, true, false, "prescan", 0, false},
        {"peak before sample", Peak | Sample, false, false, false, "peak", Peak | Sample, true},
        {"peak abort", Peak | Sample | Auto, false, false, true, "peak", Sample, true},
        {"sample error keeps the wavescan", Sample | Wave | Auto, false, true, false, "sample", Wave, true},
        {"wavescan abort", Wave, false, false, true, "wavescan", 0, true},
        {"automation step", Auto, false, false, false, "automate", Auto, true},
        {"automation error: the full stop", Auto, false, true, false, "automate", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> served;
        // Builds a step that notes its name before it fails or cancels, so a failing step still
        // counts as served. The name is captured by value because the parameter is gone by the
        // time the step runs.
        const auto step = [&](const char* name) {
            return [&, name](AcquireRecords&) {
                served.push_back(name);
                if (c.fail) throw Abort{};
                if (c.abort) Flags.AbortFlag = true;
            };
        };
        // Every activity gets a step, so a wrong choice by the scheduler shows up as a wrong name
        // and not as silence.
        SetTickStep(TickActivity::Quickscan, step("quickscan"));
        SetTickStep(TickActivity::Volatile, step("volatile"));
        SetTickStep(TickActivity::PeakPreScan, step("prescan"));
        SetTickStep(TickActivity::Peak, step("peak"));
        SetTickStep(TickActivity::Sample, step("sample"));
        SetTickStep(TickActivity::Wavescan, step("wavescan"));
        SetTickStep(TickActivity::Automate, step("automate"));
        SetFlags(c.running);
        // Pre-scan and peak share one progress flag; this option decides which of the two steps is
        // served.
        RunOptions.PeakCenterPreScanFlag = c.preScan;
        Flags.AbortFlag = false;
        // Emptied first, so text found after the tick proves a repaint.
        AcquireForm.LabelRealTimePositions.clear();
        Tick();
        EXPECT_EQ(served, std::vector<std::string>{c.served});
        EXPECT_EQ(FlagsNow(), c.left);
        // The tick has to use up the cancel request, or the next tick would stop again.
        EXPECT_FALSE(Flags.AbortFlag);
        EXPECT_EQ(!AcquireForm.LabelRealTimePositions.empty(), c.repaint);
    }
}

TEST_F(AcquireTickTest, NothingIsServedWhileNotInterfacedBusyPausedOrInsideAnEarlierTick) {
    int served = 0;
    // The step calls the tick from within itself. Without a guard against re-entry it would
    // recurse and the count would pass 1.
    SetTickStep(TickActivity::Sample, [&](AcquireRecords&) {
        ++served;
        // A box or wait inside the step pumps events: the timer fires again.
        AcquirePositionCountTick(records);
    });
    Flags.SampleInProgress = true;
    struct Case {
        const char* name;
        bool realTime, busy, paused;
        int served;
    };
    const Case cases[] = {
        {"not interfaced", false, false, false, 0},
        {"busy", true, true, false, 0},
        {"paused", true, false, true, 0},
        {"running: the nested tick is skipped", true, false, false, 1},
    };
    // All three conditions are set anew in each round, so no row depends on the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        served = 0;
        Flags.RealTimeMode = c.realTime;
        Flags.BusyFlag = c.busy;
        RunOptions.AutomatePaused = c.paused;
        Tick();
        EXPECT_EQ(served, c.served);
    }
}

TEST_F(AcquireTickTest, PauseFreezesTheActivityAndContinueResumesIt) {
    int steps = 0;
    SetTickStep(TickActivity::Sample, [&](AcquireRecords&) { ++steps; });
    Flags.SampleInProgress = true;
    Tick(3);
    // Five ticks pass while paused and the count stays at 3. The activity's flag stays set, which
    // is why the two ticks after the pause bring it to 5 without a restart.
    RunOptions.AutomatePaused = true;
    Tick(5);
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(Flags.SampleInProgress);
    RunOptions.AutomatePaused = false;
    Tick(2);
    EXPECT_EQ(steps, 5);
}

TEST_F(AcquireTickTest, AnAbortWhileIdleRunsTheFullStopAndIdleTicksReadThePositions) {
    // Process flag 2 is set to busy beforehand, so finding it 0 afterwards shows that the full
    // stop ran even though no activity was in progress.
    RealtimeProcessFlagsSet(2, 1);
    Flags.AbortFlag = true;
    Tick();
    EXPECT_FALSE(Flags.AbortFlag);
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    // The simulator's position is read into the readouts on the next tick.
    Demo = {};
    UseSimulator();
    // A marker that the simulator is not expected to report: a changed value means the tick really
    // read the position.
    Instrument.MotorPositions[1] = 1;
    Tick();
    EXPECT_NE(Instrument.MotorPositions[1], 1);
    EXPECT_NE(AcquireForm.LabelRealTimePositions.find(MiscAutoFormat(Instrument.MotorPositions[1])),
              std::string::npos);
}

// Flag 1 carries the Faraday state and flag 2 the busy state. In the rows below a Faraday value of
// 1 means no beam, and 2 and 0 both mean beam on; the caption names the opposite action, so 1
// offers "Remove Faraday".
TEST_F(AcquireTickTest, TheProcessTickFollowsTheBeamAndTheBusyStateOfEveryInstance) {
    struct Case {
        std::int16_t faraday, busy;
        bool beamOn, processBusy;
        const char* caption;
    };
    const Case cases[] = {
        {1, 0, false, false, "Remove Faraday"},
        {2, 0, true, false, "Insert Faraday"},
        {0, 1, true, true, "Insert Faraday"},
    };
    Settings.FaradayCupPresent = true;
    for (const Case& c : cases) {
        // Labels a row by both values: Faraday 2 with busy 0 reads 20, Faraday 0 with busy 1 reads
        // 1.
        SCOPED_TRACE(c.faraday * 10 + c.busy);
        RealtimeProcessFlagsSet(1, c.faraday);
        RealtimeProcessFlagsSet(2, c.busy);
        AcquireProcessTick();
        EXPECT_EQ(Instrument.BeamOn, c.beamOn);
        EXPECT_EQ(Motion.ProcessBusyFlag, c.processBusy);
        EXPECT_EQ(MotionForms.CommandGo, !c.processBusy);
        EXPECT_EQ(MotionForms.MoveCommandBeamOnOffCaption, c.caption);
    }
    // Busy or not interfaced, the file is not read.
    RealtimeProcessFlagsSet(2, 0);
    // The last row left ProcessBusyFlag true while the file now says 0. The flag staying true
    // therefore shows that this tick did not read the file.
    Flags.BusyFlag = true;
    AcquireProcessTick();
    EXPECT_TRUE(Motion.ProcessBusyFlag);
}

// A damaged flags file is reported once and replaced: the motion controls
// come back at once instead of staying disabled until Free/Clear.
TEST_F(AcquireTickTest, ADamagedFlagsFileIsReplacedAndTheMotionControlsComeBack) {
    Settings.FaradayCupPresent = true;
    // Two kinds of damage: a file that stops after three of its twelve lines, and one whose first
    // line is no number.
    for (const char* damaged : {"1\n0\n0\n", "busy\n"}) {
        SCOPED_TRACE(damaged);
        op().boxes.clear();
        WriteFile("PROCESS.DAT", damaged);
        // The first tick repairs the file and the next two must find nothing to report, hence a
        // single box after three ticks.
        for (int tick = 1; tick <= 3; ++tick) {
            AcquireProcessTick();
            EXPECT_FALSE(Motion.ProcessBusyFlag) << "tick " << tick;
            for (bool control : {MotionForms.CommandGo, MotionForms.CommandJogSpectrometers, MotionForms.CommandJogStage,
                                 MotionForms.SpinX, MotionForms.SpinY, MotionForms.CommandUpdatePositions})
                EXPECT_TRUE(control) << "tick " << tick;
        }
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_NE(op().boxes[0].text.find(Files.ProcessFile), std::string::npos);
        // The damaged content is kept under a second name, and the replacement holds twelve zeros,
        // so no flag reads as busy.
        EXPECT_EQ(ReadFile("PROCESS.DAT.damaged"), damaged);
        EXPECT_EQ(ReadFile("PROCESS.DAT"), "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
    }
}

// --------------------------------------------------------------- the stop

TEST_F(AcquireTickTest, EverySafeStateStepRunsWhateverFailedBeforeIt) {
    // The driver calls of a full stop, in order; each fails in turn.
    const std::vector<std::string> failing = {"StopAllMotors", "StopAllCounters", "Faraday 1", "GetMotorPosition"};
    Settings.DefaultBlankBeamFlag = true;
    for (const std::string& fail : failing) {
        SCOPED_TRACE(fail);
        test::RecordingDriver& driver = UseRecorder();
        driver.failWhen = fail;
        // Removed in each round, so content found after the stop was written by this failure and
        // not by an earlier one.
        std::filesystem::remove(folder() + "TARVELIN.COR");
        RealtimeProcessFlagsSet(2, 1);
        Flags.SampleInProgress = true;
        Flags.BusyFlag = true;
        // The failure is still passed on to the caller, but after the remaining steps have had
        // their turn.
        EXPECT_THROW(AcquireStop(AcquireStopMode::All), Abort);
        // All four calls are looked for, the failing one included, since a failed step must not
        // keep the later ones from being tried.
        const std::vector<std::string> names = driver.Names();
        for (const char* step : {"StopAllMotors", "StopAllCounters", "Faraday 1", "GetMotorPosition 1"})
            EXPECT_NE(std::find(names.begin(), names.end(), step), names.end()) << step;
        EXPECT_FALSE(Flags.SampleInProgress);
        EXPECT_FALSE(Flags.BusyFlag);
        EXPECT_FALSE(ReadFile("TARVELIN.COR").empty());
        EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    }
}

// With six activities running the mask is 1 + 2 + 8 + 16 + 32 + 64 = 123. Stopping the peak takes
// away 8 and leaves 115; each other row likewise loses its own bit alone.
TEST_F(AcquireTickTest, EachModeClearsItsOwnActivityAndAutomationKeepsTheBusyFlag) {
    struct Case {
        AcquireStopMode mode;
        unsigned left;
    };
    const Case cases[] = {
        {AcquireStopMode::Peak, Quick | Vol | Sample | Wave | Auto},
        {AcquireStopMode::Sample, Quick | Vol | Peak | Wave | Auto},
        {AcquireStopMode::Wavescan, Quick | Vol | Peak | Sample | Auto},
        {AcquireStopMode::Volatile, Quick | Peak | Sample | Wave | Auto},
        {AcquireStopMode::Quickscan, Vol | Peak | Sample | Wave | Auto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The process flag starts as busy. Because automation is still running after these stops,
        // it must stay 1 and the status display must stay visible.
        RealtimeProcessFlagsSet(2, 1);
        SetFlags(Quick | Vol | Peak | Sample | Wave | Auto);
        op().StatusAutoShow("running");
        AcquireStop(c.mode);
        EXPECT_EQ(FlagsNow(), c.left);
        EXPECT_TRUE(RealtimeProcessFlagsGet(2, 1));
        EXPECT_TRUE(op().statusAuto.visible);
    }
    // Now the automation itself is stopped, which frees the process flag and hides the status
    // display. The abort flag marks it as cancelled, so this is not a completed automation.
    SetFlags(Auto);
    Flags.AbortFlag = true;
    AcquireStop(AcquireStopMode::All);
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    EXPECT_FALSE(op().statusAuto.visible);
}

TEST_F(AcquireTickTest, AQuickscanStopPutsTheSpectrometersBackToFullSpeed) {
    test::RecordingDriver& driver = UseRecorder();
    Flags.QuickscanInProgress = true;
    AcquireStop(AcquireStopMode::Quickscan);
    const std::vector<std::string> names = driver.Names();
    // Both spectrometers are restored, each exactly once.
    EXPECT_EQ(std::count(names.begin(), names.end(), "ChangeSpeed 1"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "ChangeSpeed 2"), 1);
    // Forgets the quickscan's calls, so the count after the second stop belongs to the sample stop
    // alone, which must leave the speeds as they are.
    driver.calls.clear();
    AcquireStop(AcquireStopMode::Sample);
    const std::vector<std::string> after = driver.Names();
    EXPECT_EQ(std::count(after.begin(), after.end(), "ChangeSpeed 1"), 0);
}

TEST_F(AcquireTickTest, TheEndOfAnAutomationIsToldEvenWhenTheNoticeCannotBeMailed) {
    EMail.EMailNotificationFlag = true;
    // A port that refuses connections makes the mail attempt fail on this machine, without any
    // outside server.
    Settings.SMTPServerAddress = "127.0.0.1:" + std::to_string(test::RefusingPort());
    Settings.SMTPAddressFrom = "probe@lab.example";
    Settings.SMTPAddressTo = "operator@lab.example";
    RealtimeProcessFlagsSet(2, 1);
    Flags.AutomateInProgress = true;
    AcquireStop(AcquireStopMode::All);
    // Other boxes may come first, so the completion message is looked for as the last one.
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text, "Automation Completed");
    EXPECT_EQ(op().boxes.back().title, "AcquireStop");
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    // After a cancel the automation did not complete.
    op().boxes.clear();
    Flags.AutomateInProgress = true;
    // With the abort flag set the same stop may still show boxes, but none may claim completion.
    Flags.AbortFlag = true;
    AcquireStop(AcquireStopMode::All);
    for (const auto& b : op().boxes) EXPECT_NE(b.text, "Automation Completed");
}

// ------------------------------------------------------------ nominal beam

TEST_F(AcquireTickTest, TheNominalBeamIsMeasuredOnYesDefaultedOnCancelAndAskedAgainAfterNo) {
    OpenRun();
    struct Case {
        const char* name;
        MsgBoxAnswer answer;
        float factor;
        const char* units;
        bool asked;
        float nominal;
    };
    // The simulated beam reads the default 20 nA times the factor.
    const Case cases[] = {
        {"Yes measures", MsgBoxAnswer::Yes, 1, "nA", true, 20},
        {"Yes with factor 100", MsgBoxAnswer::Yes, 100, "cps", true, 20},
        {"Cancel takes the default in nA", MsgBoxAnswer::Cancel, 100, "nA", true, 20},
        {"Cancel takes the default in cps", MsgBoxAnswer::Cancel, 100, "cps", true, 2000},
        {"No asks later", MsgBoxAnswer::No, 1, "nA", false, 0},
    };
    // A measurement divides by the factor: 2000 counts / 100 = 20 nA. The default goes the other
    // way and depends on the units: in cps it is 20 * 100 = 2000, in nA it stays 20 whatever the
    // factor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The factor is an option of the run.
        Settings.FaradayCountsToCurrentFactor = c.factor;
        ProgramData.FaradayCurrentUnits = c.units;
        ProgramData.NominalBeam = 0;
        // Mode 2 stores ProgramData in the run file and mode 1 loads it, so each round begins with
        // a stored beam of zero, the condition for the question.
        DataRun(2);
        op().answers = {c.answer};
        op().boxes.clear();
        bool asked = false;
        AcquireCheckNominal(asked);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "AcquireCheckNominal");
        // Finding the text at position 0 is a test for its beginning; the rest of the wording is
        // left open.
        EXPECT_EQ(op().boxes[0].text.rfind("Nominal beam current is zero. Do you want", 0), 0u);
        // Enough ticks for the whole count time and five to spare: a count time of 10 with an
        // interval of 0.5 would give 25.
        Tick(int(Settings.FaradayCountTime / Settings.RealTimeInterval) + 5);
        EXPECT_FALSE(Flags.NominalBeamInProgress);
        EXPECT_EQ(asked, c.asked);
        // Overwritten with an impossible value first, so the number checked below must have come
        // from the run file.
        ProgramData.NominalBeam = -1;
        DataRun(1);
        // The tolerance is one part in a thousand plus a tiny fixed share, which keeps it above
        // zero when the expected beam is 0.
        EXPECT_NEAR(ProgramData.NominalBeam, c.nominal, 1e-3f * c.nominal + 1e-6f);
    }
    // Once set, nothing is asked.
    ProgramData.NominalBeam = 5;
    DataRun(2);
    op().boxes.clear();
    bool asked = false;
    AcquireCheckNominal(asked);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(AcquireTickTest, AReadingWithoutCountTimeKeepsTheValues) {
    OpenRun();
    // The interface whose driver reports the reading's own count time.
    test::RecordingDriver& driver = UseRecorder(1);
    ProgramData.NominalBeam = 12;
    DataRun(2);
    SampleRecord sample;
    sample.BeamCurrents = 20;
    // The two stored readings differ from each other and from the driver's 5, so a value written
    // to the wrong place would be noticed.
    sample.OnBeamCount[1] = 7;
    sample.HiBeamCount[1] = 3;
    // A current of 5 with a count time of 0 has no rate, as the division would be by zero. The
    // Faraday, absorbed and nominal readings below must all leave the earlier values alone.
    driver.currents = {{5, 0, true}};
    Counting.FaradayTime = 0;
    Counting.AbsorbedTime = 0;
    AcquireStartFaraday(0, sample);
    AcquireDoFaraday(0, sample);
    Settings.AbsorbedCurrentPresent = true;
    AcquireStartAbsorbed(0, sample);
    AcquireDoAbsorbed(0, sample);
    EXPECT_FLOAT_EQ(sample.OnBeamCount[1], 7);
    EXPECT_FLOAT_EQ(sample.HiBeamCount[1], 3);
    // The nominal measurement ends in its first tick and must not stay in progress because its
    // reading was unusable; the run still holds 12.
    AcquireStartNominal();
    Tick();
    EXPECT_FALSE(Flags.NominalBeamInProgress);
    DataRun(1);
    EXPECT_FLOAT_EQ(ProgramData.NominalBeam, 12);
    // A timed reading is stored as a rate in the line being acquired.
    driver.currents = {{10, 2, true}};
    AcquireStartFaraday(0, sample);
    AcquireDoFaraday(0, sample);
    // The rate is 10 / 2 = 5, which replaces the 7 kept so far.
    EXPECT_FLOAT_EQ(sample.OnBeamCount[1], 5);
}

// A measured nominal beam is taken in the range of the beam reading (a
// 1000 nA set point reads a little above); one beyond it is refused naming
// the reading and the range, and the run keeps the one it had.
TEST_F(AcquireTickTest, AMeasuredNominalBeamOutOfRangeIsRefused) {
    OpenRun();
    test::RecordingDriver& driver = UseRecorder(1);
    // The driver reports a current and its count time, and the beam is their quotient: 10000 / 0.5
    // = 20000 exceeds 10000 and is refused, 2006 / 2 = 1003 and 50 / 2 = 25 are accepted.
    const struct Case {
        float current, time;
        float nominal;  // what the run holds afterwards
        const char* refusal;
    } cases[] = {
        {10000, 0.5f, 12, "The measured nominal beam 20000 nA is out of range (must be between 0 and 10000)"},
        {2006, 2, 1003, ""},
        {50, 2, 25, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // Every round starts from a stored 12, so a refused reading must give 12 again and an
        // accepted one must replace it.
        ProgramData.NominalBeam = 12;
        DataRun(2);
        op().boxes.clear();
        driver.currents = {{c.current, c.time, true}};
        AcquireStartNominal();
        Tick();
        EXPECT_FALSE(Flags.NominalBeamInProgress);
        std::string shown;
        for (const auto& box : op().boxes) shown += box.text + "\n";
        // An empty refusal means the reading is accepted, and then no box at all may have
        // appeared.
        if (*c.refusal)
            EXPECT_NE(shown.find(c.refusal), std::string::npos) << shown;
        else
            EXPECT_EQ(shown, "");
        DataRun(1);
        EXPECT_FLOAT_EQ(ProgramData.NominalBeam, c.nominal);
    }
}

// The default taken on Cancel goes through the same range: a counts factor
// that carries it beyond what the box holds is refused, and the run keeps
// "not measured".
TEST_F(AcquireTickTest, ADefaultNominalBeamOutOfRangeIsRefused) {
    OpenRun();
    Settings.DefaultBeamCurrent = 20;
    // The default becomes 20 * 10000000 = 200000000 cps, twice the upper limit of 100000000.
    Settings.FaradayCountsToCurrentFactor = 10000000;
    ProgramData.FaradayCurrentUnits = "cps";
    ProgramData.NominalBeam = 0;
    DataRun(2);
    op().answers = {MsgBoxAnswer::Cancel};
    op().boxes.clear();
    bool asked = false;
    EXPECT_THROW(AcquireCheckNominal(asked), Abort);
    // The first box is the question answered with Cancel, the second is the refusal.
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[1].text, "The default nominal beam 2E+08 cps is out of range (must be between 0 and 100000000)");
    DataRun(1);
    // Zero in the file means the question will come up again at the next check.
    EXPECT_EQ(ProgramData.NominalBeam, 0.0f);
}

// ----------------------------------------------------- readouts and buttons

TEST_F(AcquireTickTest, TheReadoutsAreEightCharacterColumns) {
    // The four values show how decimals give way to the width: 38439.5 keeps one, -1.25 is filled
    // up to four, and 0 is written as .000000 without its leading zero.
    Instrument.MotorPositions[1] = 38439.5f;
    Instrument.MotorPositions[2] = 50000;
    Instrument.MotorPositions[3] = -1.25f;
    Instrument.MotorPositions[4] = 0;
    for (int c = 1; c <= 3; ++c) Tables.SpecDisplayLabels[c] = Tables.ScalerLabels[c];
    // One display label is made to differ from its scaler label, so the heading shows which of the
    // two tables it is built from.
    Tables.SpecDisplayLabels[2] = "Fe";
    // Scaler 1 alone has a reading; the other two must show .00 and a bare point, still in columns
    // of eight.
    Counting.ScalerCounts[1] = 1234;
    Counting.ScalerCountTimes[1] = 10;
    // The beam and absorbed readings have different currents and times, so each expected line
    // tells which of them fills the first column.
    Counting.FaradayCurrent = 20.5f;
    Counting.FaradayTime = 1;
    Counting.AbsorbedCurrent = 16;
    Counting.AbsorbedTime = 2;
    struct Case {
        const char* name;
        bool cup, absorbedPresent, idle, done;
        const char* heads;
        const char* times;
        const char* counts;
    };
    const Case cases[] = {
        {"no cup", false, false, true, false, "   Beam       Si      Fe     Sp2", "    1.00   10.00     .00     .00",
         " 20.5000   1234.       .       ."},
        {"cup", true, true, true, false, " Faraday      Si      Fe     Sp2", "    1.00   10.00     .00     .00",
         " 20.5000   1234.       .       ."},
        {"absorbed reading", true, true, false, false, "Absorbed      Si      Fe     Sp2",
         "    2.00   10.00     .00     .00", " 16.0000   1234.       .       ."},
        {"absorbed done", true, true, false, true, " Faraday      Si      Fe     Sp2", "    1.00   10.00     .00     .00",
         " 20.5000   1234.       .       ."},
    };
    // The absorbed reading takes the first column while it is present, not idle and not done; the
    // last row differs from the one before just in being done, and the beam reading returns. The
    // Faraday cup setting changes nothing but the heading, "Faraday" or "Beam".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings.FaradayCupPresent = c.cup;
        Settings.AbsorbedCurrentPresent = c.absorbedPresent;
        Counting.AbsorbedIdle = c.idle;
        Counting.AbsorbedDone = c.done;
        RealTimeLoadPositionCount();
        EXPECT_EQ(AcquireForm.LabelCurrentPositionLabels, "   Spec1   Spec2       X       Y");
        EXPECT_EQ(AcquireForm.LabelRealTimePositions, " 38439.5 50000.0 -1.2500 .000000");
        EXPECT_EQ(AcquireForm.LabelCurrentCountLabels, c.heads);
        EXPECT_EQ(AcquireForm.LabelRealTimeCountTimes, c.times);
        EXPECT_EQ(AcquireForm.LabelRealTimeCounts, c.counts);
    }
}

TEST_F(AcquireTickTest, ButtonsFollowTheRunTheInstrumentAndWhatRuns) {
    // Packs the button states into one string, so a failure shows the whole pattern and the
    // position that differs.
    const auto enabled = [] {
        std::string on;
        for (int b = 0; b < kAcquireButtonCount; ++b) on += AcquireForm.Enabled[b] ? '1' : '0';
        return on;
    };
    // Order: sample, wavescan, peak center, new, elements, conditions, count
    // times, PHA, peak/scan, peaking, options, special, move, locate, rate.
    struct Case {
        const char* name;
        int samples, fixed, tunable, stage;
        bool sampleRunning;
        const char* on;
        bool automateMove;
    };
    // Read by position: without samples just 4, 11, 13 and 15 stay on, which are new, options,
    // move and rate. Without a stage position 14, locate, goes off. Without a tunable spectrometer
    // 2, 3, 9 and 10 go off: wavescan, peak center, peak/scan and peaking. A running sample turns
    // off all fifteen.
    const Case cases[] = {
        {"everything", 1, 1, 2, 2, false, "111111111111111", true},
        {"no samples", 0, 1, 2, 2, false, "000100000010101", true},
        {"no stage", 1, 1, 2, 0, false, "111111111111101", true},
        {"no tunable spectrometer", 1, 1, 0, 2, false, "100111110011111", true},
        {"no spectrometer", 1, 0, 0, 2, false, "000111000011110", true},
        {"neither spectrometer nor stage", 1, 0, 0, 0, false, "000111000011000", false},
        {"acquiring", 1, 1, 2, 2, true, "000000000000000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleIndex.NumberOfSamples = static_cast<std::int16_t>(c.samples);
        Settings.NumberOfFixedSpecs = static_cast<std::int16_t>(c.fixed);
        Settings.NumberOfTunableSpecs = static_cast<std::int16_t>(c.tunable);
        Settings.NumberOfStageMotors = static_cast<std::int16_t>(c.stage);
        Flags.SampleInProgress = c.sampleRunning;
        AcquireUpdateForm();
        EXPECT_EQ(enabled(), c.on);
        // Moving from the automation window needs a spectrometer or a stage, but no sample;
        // digitizing is blocked just by the running sample in these rows.
        EXPECT_EQ(AcquireForm.AutomateCommandMove, c.automateMove);
        EXPECT_EQ(AcquireForm.AutomateCommandDigitize, !c.sampleRunning);
    }
}

}  // namespace
}  // namespace tarvelin
