// Peak centering by interval halving on the simulated instrument (noise off):
// where the search ends, when it gives an element up, what it refuses, the
// results table and the positions it stores.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "acquisition/acquire_sample.h"
#include "acquisition/peak_center.h"
#include "acquisition/peak_selection.h"
#include "acquisition/activity_start.h"
#include "acquisition/peak_window.h"
#include "base/number_format.h"
#include "database/current_parameters.h"
#include "database/plain_sqlite.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

class PeakCentering : public test::SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        PeakCenter = {};
        IntervalWork = {};
        RunOptions.PeakCenterMethodFlag = 0;
        RunOptions.PeakCenterPreScanFlag = false;
        Tables.ScalerMaximumPeakAttempts[2] = 30;
    }
    void TearDown() override {
        PeakCenter = {};
        AutomationSetups = {};
        SampleAcquisitionTest::TearDown();
    }

    // Fe ka on spectrometer 1, an unknown with one line, Fe selected.
    std::int16_t AddFe(float startSize = 40, float stopSize = 2) {
        SampleRecord s = Sample(2, "Drifted");
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.Symbol[2].clear();
        s.Xray[2].clear();
        Tables.ScalerPeakingStartSizes[2] = startSize;
        Tables.ScalerPeakingStopSizes[2] = stopSize;
        const std::int16_t row = Add(s);
        PeakSelections.PeakSelectFlags[1] = true;
        return row;
    }

    void StartPeak(float shift, float peak = 20000, float background = 200) {
        AcquireStartPeak(records.Context.Analysis, records.WorkingSample, records.StandardSample);
        DemoIntensities.DemoPeakIntensities[1] = peak;
        DemoIntensities.DemoBackgroundIntensities[1] = background;
        DemoIntensities.DemoPeakShifts[1] = shift;
    }

    int RunPeak(int limit = 20000) {
        int ticks = 0;
        while (Flags.PeakInProgress && ticks < limit) {
            Tick();
            ++ticks;
        }
        return ticks;
    }

    std::string LogText() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }

    // The run's stored on-peak position of Fe.
    float StoredOnPeak() {
        SampleRecord s = Row(SampleIndex.NumberOfSamples);
        DataCurrent(1, s);
        return CurrentParameters.CurOnPeak[1];
    }
};

TEST_F(PeakCentering, IntervalHalvingEndsNearTheSimulatedPeakFromEitherSide) {
    for (float shift : {30.0f, -30.0f, 75.0f, -75.0f}) {
        SCOPED_TRACE(shift);
        AddFe();
        // Strong enough that a drop over one stop size is beyond counting
        // statistics in the one-second counts.
        StartPeak(shift, 200000);
        ASSERT_TRUE(Flags.PeakInProgress);
        RunPeak();
        ASSERT_FALSE(Flags.PeakInProgress);
        EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
        EXPECT_NEAR(PeakCenter.Sample.OnPeak[1], 48000 + shift, 2 * 2.0f);
        EXPECT_NEAR(StoredOnPeak(), 48000 + shift, 2 * 2.0f);
        EXPECT_NE(LogText().find("Interval Peak Center Results:"), std::string::npos);
        EXPECT_NE(LogText().find("Stop  pos, cps and P/B for Fe ka on spectro 1 are "), std::string::npos);
    }
}

// The centred positions are stored with the current parameters and the
// run's last sample as one save: refused, the peak center ends, the file and
// the program's current parameters stay as the file holds them, and one box
// names the refusal; allowed, the same centring stores them.
TEST_F(PeakCentering, ARefusedStoreOfTheCentredPositionsEndsThePeakCenterAndLeavesTheRunAsItWas) {
    const std::int16_t row = AddFe();
    const auto dump = [] {
        test::PlainSqlite file(Files.RunFileName);
        std::string out;
        for (const char* t : {"Current", "Sample", "Element"})
            for (const std::string& r : file.Rows(std::string("SELECT * FROM \"") + t + "\" ORDER BY rowid"))
                out += r + "\n";
        return out;
    };
    const std::string before = dump();
    const float stored = StoredOnPeak();
    test::PlainSqlite(Files.RunFileName)
        .Exec("CREATE TRIGGER refuseEdit BEFORE UPDATE ON Current BEGIN SELECT RAISE(ABORT, 'locked'); END; "
              "CREATE TRIGGER refuseAdd BEFORE INSERT ON Current BEGIN SELECT RAISE(ABORT, 'locked'); END");
    op().boxes.clear();
    StartPeak(30, 200000);
    ASSERT_TRUE(Flags.PeakInProgress);
    RunPeak();
    EXPECT_FALSE(Flags.PeakInProgress);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(CurrentParameters.CurOnPeak[1], stored);
    std::vector<std::string> shown;
    for (const test::ShownBox& b : op().boxes) shown.push_back(b.title + ": " + b.text);
    EXPECT_EQ(shown, std::vector<std::string>{"DataCurrent: locked in " + Files.RunFileName});
    EXPECT_EQ(StoredOnPeak(), stored);

    test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuseEdit; DROP TRIGGER refuseAdd");
    op().boxes.clear();
    PeakSelections.PeakSelectFlags[1] = true;
    StartPeak(30, 200000);
    RunPeak();
    EXPECT_FALSE(Flags.PeakInProgress);
    EXPECT_NEAR(StoredOnPeak(), 48030, 2 * 2.0f);
    EXPECT_NEAR(Row(row).OnPeak[1], 48030, 2 * 2.0f);
}

// The interval search on the simulated Fe ka peak an operator met (2466
// cps, peak to background 37.6): every point it makes is the one the rule
// makes from the point before (step from the last point, reversed and halved
// on a drop beyond counting statistics, stopped below the stop size), checked
// by replaying the rule over the points. On this flat-topped peak, with a
// stop size a twentieth of the start size, the rule walks past the top in
// small steps until a drop is significant: within ten attempts it gives up,
// with room it centres.
TEST_F(PeakCentering, TheIntervalSearchWalksByTheRuleOnAStandardsPeak) {
    const struct Case {
        std::int16_t attempts;
        float shift;
        bool centred;
    } cases[] = {{10, 0, false}, {10, 15, false}, {30, 0, true}, {30, -15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.attempts) + " attempts, peak shifted " + std::to_string(c.shift));
        PeakCenter = {};
        IntervalWork = {};
        const std::int16_t row = AddFe();
        // The run keeps the attempts of the first sample that counts Fe.
        SampleRecord fe = Row(row);
        DataCurrent(1, fe);
        CurrentParameters.CurMaximumPeakAttempt[1] = c.attempts;
        DataCurrent(2, fe);
        StartPeak(c.shift, 2466, 2466 / 37.6f);
        ASSERT_TRUE(Flags.PeakInProgress);
        RunPeak();
        ASSERT_FALSE(Flags.PeakInProgress);
        EXPECT_EQ(PeakCenter.PeakCenteredFlags[1], c.centred);

        const SampleRecord& s = PeakCenter.Sample;
        const double t = s.LastPeakCountTime[1];
        const double stop = CurrentParameters.CurPeakingStopSize[1];
        double step = CurrentParameters.CurPeakingStartSize[1];
        double last = PeakCenter.PeakIntensities[1][1], lastPosition = 48000;
        const int points = PeakCenter.PeakPointCount[1];
        bool stopped = false;
        for (int i = 1; i <= points && !stopped; ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            const double position = PeakCenter.PeakPointPositions[1][i];
            EXPECT_NEAR(position, lastPosition + step, 0.01);
            const double cps = PeakCenter.PeakPointCounts[1][i] / t;
            if (cps < last && (last - cps) * t > std::sqrt(cps * t / 2)) step = -step / 2;
            if (std::fabs(step) < stop) {
                stopped = true;
                EXPECT_EQ(i, points);
                EXPECT_NEAR(s.OnPeak[1], lastPosition, 0.01);
            }
            last = cps;
            lastPosition = position;
        }
        EXPECT_EQ(stopped, c.centred);
        if (!c.centred) {
            EXPECT_EQ(points, c.attempts);
        }
    }
}

// The first peak center of a session sets the column to the sample's
// conditions before its first count, as a later one does after an
// acquisition left the column there: both count the same.
TEST_F(PeakCentering, TheFirstPeakCenterCountsAtTheSamplesConditions) {
    Settings.BeamCurrentPresent = true;
    for (const bool combined : {false, true}) {
        SCOPED_TRACE(combined ? "combined conditions" : "the sample's conditions");
        SampleRecord s = Sample(1, "Iron", 102);
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        s.BeamCurrents = 30;
        SampleConditionsToChannels(s);
        s.CombinedConditionsFlag = combined;
        Tables.ScalerPeakingStartSizes[2] = 1;  // one point: the on-peak count decides
        Tables.ScalerPeakingStopSizes[2] = 2;
        Add(s);
        PeakSelections.PeakSelectFlags[1] = true;
        Demo.DemoInstrumentState.BeamCurrent = 20;  // where the column stands at start-up
        std::array<float, 2> cps{};
        for (int round = 0; round < 2; ++round) {
            PeakCenter = {};
            StartPeak(0, 2000, 20);
            RunPeak();
            EXPECT_FLOAT_EQ(Demo.DemoInstrumentState.BeamCurrent, 30);
            cps[static_cast<std::size_t>(round)] = PeakCenter.PeakIntensities[1][1];
            Demo.DemoInstrumentState.BeamCurrent = 20;
            Start();
            RunToEnd();
            Settle();
            EXPECT_FLOAT_EQ(Demo.DemoInstrumentState.BeamCurrent, 30);
        }
        // 2000 + 20 cps at 20 nA, counted at 30 nA.
        EXPECT_NEAR(cps[0], 2020 * 1.5f, 2020 * 1.5f * 0.01f);
        EXPECT_FLOAT_EQ(cps[0], cps[1]);
    }
}

// What the simulated instrument is told to count in each activity on one
// sample: a standard its own composition (its number) in every peak center
// and line, the first peak center of the session too; an unknown the
// composition drawn for it the first time anything counted it, before its
// first line or at it, and kept by every later line and peak center, also
// after another sample's was drawn meanwhile; a continued sample the one of
// the sample it continues.
TEST_F(PeakCentering, EveryActivityOnASampleCountsItsOwnSimulatedComposition) {
    static std::vector<std::string> told;
    static int draws;
    const DemoCountsProcedure kept = SetDemoCountsProcedure([](std::int16_t number, AnalysisRecord&,
                                                               SampleRecord& sample, SampleRecord&,
                                                               const DemoComposition* composition) {
        if (number > 0) {
            told.push_back(std::to_string(number));
        } else if (composition) {
            told.push_back("kept " + std::to_string(static_cast<int>(composition->front().second)));
        } else {
            sample.ElmPercent[1] = 10.0f * static_cast<float>(++draws);
            told.push_back("drawn " + std::to_string(10 * draws));
        }
    });
    enum Step { Peak, Line, Elsewhere };
    const struct Case {
        std::int16_t type, number;
        const char* name;
        bool fresh;  // no composition drawn before
        std::vector<Step> steps;
        std::vector<std::string> expected;
    } cases[] = {
        {1, 102, "Iron", true, {Peak, Peak, Line, Line, Peak}, {"102", "102", "102", "102", "102"}},
        {1, 7, "Iron", true, {Line, Elsewhere, Peak}, {"7", "drawn 10", "7"}},
        {2, 0, "Steel", true, {Line, Peak, Line, Peak}, {"drawn 10", "kept 10", "kept 10", "kept 10"}},
        {2, 0, "Steel", true, {Line, Elsewhere, Peak, Line}, {"drawn 10", "drawn 20", "kept 10", "kept 10"}},
        {2, 0, "Steel", true, {Peak, Elsewhere, Line, Peak}, {"drawn 10", "drawn 20", "kept 10", "kept 10"}},
        {2, 0, "continued", false, {Peak, Line, Line}, {"kept 10", "kept 10", "kept 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.number));
        told.clear();
        draws = 0;
        if (c.fresh) DemoIntensities = {};
        SampleRecord s = Sample(c.type, c.name, c.number);
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        const std::int16_t row = Add(s);
        PeakSelections.PeakSelectFlags[1] = true;
        for (const Step step : c.steps) {
            if (step == Elsewhere) {
                // The rate meter on an unknown the run does not hold yet.
                SampleRecord other = Sample(2, "Other");
                other.AnalyzedChannelCount = other.ChannelCount = 1;
                AcquireLoadDemoCounts(records.Context.Analysis, other, records.StandardSample, other,
                                      static_cast<std::int16_t>(row + 1));
            } else if (step == Peak) {
                PeakCenter = {};
                StartPeak(0);
                RunPeak();
                ASSERT_FALSE(Flags.PeakInProgress);
            } else {
                Start();
                RunToEnd();
                Settle();
            }
        }
        EXPECT_EQ(told, c.expected);
    }
    SetDemoCountsProcedure(kept);
}

TEST_F(PeakCentering, TheWorkingSampleKeepsItsTypeAndLines) {
    const std::int16_t row = AddFe();
    Start();
    RunToEnd();
    Settle();
    const SampleRecord before = Row(row);
    ASSERT_EQ(before.DataRows, 1);
    StartPeak(20);
    RunPeak();
    EXPECT_EQ(records.WorkingSample.Types, 2);
    EXPECT_EQ(records.WorkingSample.DataRows, 1);
    const SampleRecord after = Row(row);
    EXPECT_EQ(after.Types, 2);
    EXPECT_EQ(after.DataRows, 1);
    // The sample already has data: the next new sample takes the positions.
    EXPECT_FLOAT_EQ(after.OnPeak[1], before.OnPeak[1]);
    EXPECT_NEAR(StoredOnPeak(), 48020, 4);
}

TEST_F(PeakCentering, AStartSizeBelowTheStopSizeEndsAfterOnePoint) {
    AddFe(1, 2);
    StartPeak(30);
    RunPeak();
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_EQ(PeakCenter.PeakPointCount[1], 1);
    EXPECT_FLOAT_EQ(PeakCenter.Sample.OnPeak[1], 48000);
}

TEST_F(PeakCentering, ARiseThatNeverReversesIsGivenUpAfterTheAttempts) {
    Tables.ScalerMaximumPeakAttempts[2] = 4;
    Tables.ScalerMinimumPeakToBackground[2] = 0.5f;
    AddFe();
    StartPeak(150);
    RunPeak();
    EXPECT_FALSE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_EQ(PeakCenter.PeakPointCount[1], 4);
    EXPECT_NE(LogText().find("Unable to finish peak center for Fe ka on spectrometer  1"), std::string::npos)
        << LogText();
    EXPECT_FLOAT_EQ(StoredOnPeak(), 48000);
}

TEST_F(PeakCentering, AStepPastTheMotorLimitGivesUpTheElementOnly) {
    // The peak lies past the low limit; the walk down reaches the limit.
    Tables.MotLoLimit[1] = 47690;
    Tables.ScalerMinimumPeakToBackground[2] = 0.5f;
    SampleRecord s = Sample(2, "Near the limit");
    s.AnalyzedChannelCount = s.ChannelCount = 1;
    s.OnPeak[1] = 47750;
    Add(s);
    PeakSelections.PeakSelectFlags[1] = true;
    StartPeak(-100);
    RunPeak();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_FALSE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_NE(LogText().find("Unable to finish peak center for Fe ka"), std::string::npos) << LogText();
}

// Zero background stops the whole peak center with a box; a weak peak gives
// up its element and logs only the first failing test.
TEST_F(PeakCentering, BackgroundAndWeakPeakTestsInTheirOrder) {
    struct Case {
        const char* name;
        float peak, background;
        const char* box;   // title of the box, "" none
        const char* logged;
        const char* notLogged;
    };
    const Case cases[] = {
        {"no background", 20000, 0, "AcquireDoPeakInterval", "", "Start pos"},
        {"too few counts", 100, 50, "", "Insufficient Peak Counts on Spectrometer  1 for Fe ka LIF",
         "Insufficient Peak To Background"},
        {"too little above background", 20000, 20000, "", "Insufficient Peak To Background on Spectrometer  1 for Fe ka LIF",
         "Insufficient Peak Counts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        op().boxes.clear();
        AddFe();
        StartPeak(0, c.peak, c.background);
        // Off-peak positions beyond the peak's tail.
        PeakCenter.Sample.HiPeak[1] = 49500;
        PeakCenter.Sample.LoPeak[1] = 46500;
        RunPeak();
        EXPECT_FALSE(Flags.PeakInProgress);
        EXPECT_FALSE(PeakCenter.PeakCenteredFlags[1]);
        if (*c.box) {
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.front().title, c.box);
            EXPECT_EQ(op().boxes.front().text, "No background counts on spectrometer  1");
            EXPECT_EQ(LogText().find("Peak Center Results:"), std::string::npos);
        } else {
            EXPECT_TRUE(op().boxes.empty());
            EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
            EXPECT_NE(LogText().find("Interval Peak Center Results:"), std::string::npos);
        }
        EXPECT_EQ(LogText().find(c.notLogged), std::string::npos);
    }
}

TEST_F(PeakCentering, BadStartsAreRefusedWithNothingStarted) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* text;
    };
    const Case cases[] = {
        {"no sample", [] {}, "There are no samples in the run, please start a new sample"},
        {"nothing selected",
         [this] {
             AddFe();
             PeakSelections.PeakSelectFlags[1] = false;
         },
         "There are no elements currently selected for peaking. First go to the Acquire! or Automate! window "
         "and click the Peaking button and select the elements to perform the peak center on."},
        {"no analysed element",
         [this] {
             SampleRecord s;
             InitSample(s);
             s.Types = 2;
             s.Names = "Empty";
             Add(s);
         },
         "No analyzed elements in last unknown sample to perform peak center"},
        {"instrument's search without one",
         [this] {
             AddFe();
             RunOptions.PeakCenterMethodFlag = 2;
             Settings.InterfaceType = 0;
             Settings.ROMPeakingPresent = true;
         },
         "The ROM Based peak center needs an interface with its own peak search (ROMPeakingPresent); please "
         "choose Interval Halving or Parabolic Fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op().boxes.clear();
        c.arrange();
        EXPECT_THROW(AcquireStartPeak(records.Context.Analysis, records.WorkingSample, records.StandardSample),
                     Abort);
        EXPECT_FALSE(Flags.PeakInProgress);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "AcquireStartPeak");
        EXPECT_EQ(op().boxes[0].text, c.text);
        RunOptions.PeakCenterMethodFlag = 0;
    }
}

TEST_F(PeakCentering, DuringAutomationNothingSelectedOnlyLogs) {
    AddFe();
    PeakSelections.PeakSelectFlags[1] = false;
    Flags.AutomateInProgress = true;
    AutomationSetups.AutomatePeakStandardName = "Iron";
    EXPECT_NO_THROW(AcquireStartPeak(records.Context.Analysis, records.WorkingSample, records.StandardSample));
    EXPECT_FALSE(Flags.PeakInProgress);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_NE(LogText().find("WARNING: No elements to peak on sample Iron"), std::string::npos);
}

// Fe (standard 102) and a second Fe line on spectrometer 2 assigned to 101:
// only the channels of the standard being peaked are searched, and they are
// deselected once peaked; the others stay selected.
TEST_F(PeakCentering, AutomationWithAssignedStandards) {
    SampleRecord s = Sample(2, "Assigned");
    s.Symbol[2] = "Fe";
    s.Motor[2] = 2;
    s.Crystal[2] = "LIF";
    s.Crystal2d[2] = 4.0267f;
    s.BackgroundType[2] = 0;
    s.StdAssign[2] = 101;
    Spectrometers.CurrentCrystals[2] = "LIF";
    Tables.ScalerMaximumPeakAttempts[3] = 30;
    Add(s);
    PeakSelections.PeakSelectFlags[1] = PeakSelections.PeakSelectFlags[2] = true;
    Flags.AutomateInProgress = true;
    Settings.PeakOnAssignedStandardsFlag = true;
    PeakSelections.AutomatePeakStandardNumber = 102;
    StartPeak(20);
    RunPeak();
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_FALSE(PeakCenter.PeakCenteredFlags[2]);
    EXPECT_FALSE(PeakSelections.PeakSelectFlags[1]);
    EXPECT_TRUE(PeakSelections.PeakSelectFlags[2]);
}

TEST_F(PeakCentering, TheResultsTable) {
    SampleRecord s = Sample(2, "Table");
    s.Motor[2] = 2;
    s.Symbol[2] = "Si";
    s.Crystal[2] = "PET";
    s.OnPeak[1] = 48012.5f;
    s.OnPeak[2] = 27750;
    PeakCenter.PeakCenteredFlags[1] = true;
    PeakCenter.PeakIntensities[1][1] = 1234.56f;
    PeakCenter.PeakIntensities[1][2] = 1300.04f;
    PeakCenter.PeakToBackgrounds[1][1] = 12.345f;
    PeakCenter.PeakToBackgrounds[1][2] = 13.1f;
    EXPECT_EQ(PeakResultsTable(0, s),
              "\r\nInterval Peak Center Results:\r\n"
              " Element  Spectr  Peaked  OnPeak  StartI   StopI StartPB  StopPB\r\n"
              "   Fe ka   1 LIF   Yes  " + MiscAutoFormat(48012.5f) + "  1234.6  1300.0   12.35   13.10\r\n"
              "   Si ka   2 PET   No   " + MiscAutoFormat(27750) + "      .0      .0     .00     .00\r\n");
    EXPECT_EQ(PeakResultsTable(1, s).substr(0, 34), "\r\nParabolic Peak Center Results:\r\n");
}

// Positions shifted with the on-peak position; one past a limit is clamped
// to the limit it crossed and flagged.
TEST_F(PeakCentering, ShiftAndClampOfThePositions) {
    struct Case {
        const char* name;
        float onBefore, onAfter, hi, lo;
        float wantHi, wantLo;
        bool flagged;
    };
    // Motor 1 travels 20000 to 90000.
    const Case cases[] = {
        {"inside", 48000, 48050, 48300, 47700, 48350, 47750, false},
        {"high past the high limit", 89600, 89800, 89900, 89300, 90000, 89500, true},
        {"low past the low limit", 20400, 20200, 20700, 20100, 20500, 20000, true},
        {"high below the low limit", 20400, 20000, 20300, 20100, 20000, 20000, true},
    };
    Settings.UpdatePeakWaveScanPositions = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeakCenter = {};
        PeakSelections.PeakSelectFlags[1] = true;
        SampleRecord s = Sample(2, "Shift");
        s.OnPeak[1] = c.onAfter;
        s.HiPeak[1] = c.hi;
        s.LoPeak[1] = c.lo;
        CurrentParameters.CurOnPeak[1] = c.onBefore;
        CurrentParameters.CurPeakScanHiPeak[1] = c.hi;
        CurrentParameters.CurPeakScanLoPeak[1] = c.lo;
        CurrentParameters.CurWaveScanHiPeak[1] = c.hi;
        CurrentParameters.CurWaveScanLoPeak[1] = c.lo;
        PeakShiftPositions(s);
        EXPECT_FLOAT_EQ(CurrentParameters.CurOnPeak[1], c.onAfter);
        EXPECT_FLOAT_EQ(CurrentParameters.CurHiPeak[1], c.wantHi);
        EXPECT_FLOAT_EQ(CurrentParameters.CurLoPeak[1], c.wantLo);
        EXPECT_FLOAT_EQ(CurrentParameters.CurPeakScanHiPeak[1], c.wantHi);
        EXPECT_FLOAT_EQ(CurrentParameters.CurWaveScanLoPeak[1], c.wantLo);
        EXPECT_EQ(PeakCenter.PeakOffPeakLimitFlags[1], c.flagged);
        EXPECT_EQ(PeakCenter.PeakScanLimitFlags[1], c.flagged);
        EXPECT_EQ(PeakCenter.PeakWavescanLimitFlags[1], c.flagged);
    }
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    PeakLogLimitWarnings();
    EXPECT_NE(LogText().find("Warning: Fe ka on spectrometer 1 LIF off-peak position(s) was set to the spectrometer "
                             "limit"),
              std::string::npos);
}

TEST_F(PeakCentering, ThePointListKeepsFiftyPoints) {
    PeakInitPeakCenterArray(3);
    for (int i = 1; i <= 51; ++i) PeakAddNextPoint(3, static_cast<float>(i), 100.0f + i);
    EXPECT_EQ(PeakCenter.PeakPointCount[3], 50);
    EXPECT_FLOAT_EQ(PeakCenter.PeakPointPositions[3][50], 150);
}

// ------------------------------------------------------------ parabolic fit

TEST_F(PeakCentering, TheVertexOfThreePointsNearFortyThousand) {
    struct Case {
        double top, width;
    };
    for (const Case& c : {Case{40003.37, 0.02}, Case{39987.81, 0.5}, Case{40000.004, 3}}) {
        SCOPED_TRACE(c.top);
        const std::array<double, 3> x = {39980, 40000, 40020};
        std::array<double, 3> y{};
        for (std::size_t i = 0; i < 3; ++i) y[i] = 5000 - c.width * (x[i] - c.top) * (x[i] - c.top);
        double vertex = 0;
        ASSERT_TRUE(PeakParabolaVertex(x, y, 40000, vertex));
        EXPECT_NEAR(vertex, c.top, 0.01);
    }
    double vertex = 0;
    EXPECT_FALSE(PeakParabolaVertex({39980, 40000, 40020}, {100, 100, 100}, 40000, vertex));
    EXPECT_FALSE(PeakParabolaVertex({39980, 40000, 40020}, {100, 50, 100}, 40000, vertex));
}

TEST_F(PeakCentering, ParabolicFitEndsAtTheSimulatedPeakAndStoresTheReadBackPosition) {
    for (float shift : {12.0f, -17.0f}) {
        SCOPED_TRACE(shift);
        RunOptions.PeakCenterMethodFlag = 1;
        AddFe();
        StartPeak(shift, 200000);
        RunPeak();
        ASSERT_TRUE(PeakCenter.PeakCenteredFlags[1]) << LogText();
        EXPECT_NEAR(PeakCenter.Sample.OnPeak[1], 48000 + shift, 2.0f);
        EXPECT_FLOAT_EQ(PeakCenter.Sample.OnPeak[1], PeakCenter.PeakPointPositions[1][PeakCenter.PeakPointCount[1]]);
        EXPECT_FLOAT_EQ(StoredOnPeak(), PeakCenter.Sample.OnPeak[1]);
        EXPECT_NE(LogText().find("Parabolic Peak Center Results:"), std::string::npos);
    }
}

// A bracket rejected with equal sides moves the middle up half a start step;
// a peak too flat to bracket is given up after the attempts.
TEST_F(PeakCentering, RejectedBracketsMoveUpOnATieAndAFlatPeakIsGivenUp) {
    RunOptions.PeakCenterMethodFlag = 1;
    Tables.ScalerMaximumPeakAttempts[2] = 3;
    AddFe(4, 1);
    StartPeak(0);
    RunPeak();
    EXPECT_FALSE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_NE(LogText().find("Unable to finish peak center for Fe ka on spectrometer  1"), std::string::npos);
    // Three brackets of three points: middles 48000, 48002 (tie), then up or
    // down by the higher side.
    ASSERT_EQ(PeakCenter.PeakPointCount[1], 9);
    EXPECT_NEAR(PeakCenter.PeakPointPositions[1][1], 48000, 0.6);
    EXPECT_NEAR(PeakCenter.PeakPointPositions[1][4], 48002, 0.6);
    EXPECT_NEAR(PeakCenter.PeakPointPositions[1][7], 48000, 0.6);
    EXPECT_FLOAT_EQ(StoredOnPeak(), 48000);
}

// A motor or counter that never reports done stops the peak center after the
// sample machine's time-outs, naming the spectrometer and the state it waited
// in, with nothing stored.
TEST_F(PeakCentering, AWaitThatNeverEndsStopsThePeakCenterNamingItsState) {
    struct Case {
        const char* name;
        int method;
        bool stuckMotor;          // else a counter that goes silent
        std::int16_t silentFrom;  // the state in which the counter goes silent
        int seconds;  // the time-out: five minutes, and the peak count time of the counts
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"interval, motor", 0, true, 0, 300, "AcquireDoPeakInterval",
         "Spectrometer 1 (Fe ka) is not done after 300 seconds in state \"Wait Move On Peak\"; the acquisition was "
         "stopped"},
        {"parabolic, motor", 1, true, 0, 300, "AcquireDoPeakParabolic",
         "Spectrometer 1 (Fe ka) is not done after 300 seconds in state \"Wait Move On Peak\"; the acquisition was "
         "stopped"},
        {"interval, on-peak count", 0, false, 10, 308, "AcquireDoPeakInterval",
         "Spectrometer 1 (Fe ka) is not done after 308 seconds in state \"Wait On Counts\"; the acquisition was "
         "stopped"},
        {"interval, search count", 0, false, 22, 308, "AcquireDoPeakInterval",
         "Spectrometer 1 (Fe ka) is not done after 308 seconds in state \"Wait Peak Counts\"; the acquisition was "
         "stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op().boxes.clear();
        RunOptions.PeakCenterMethodFlag = c.method;
        AddFe();
        if (c.stuckMotor) Recorder().motorDone = false;
        StartPeak(30);
        ASSERT_TRUE(Flags.PeakInProgress);
        if (!c.stuckMotor) {
            for (int i = 0; Flags.PeakInProgress && PeakCenter.PeakSpecState[1] != c.silentFrom && i < 5000; ++i)
                Tick();
            ASSERT_EQ(PeakCenter.PeakSpecState[1], c.silentFrom);
            Demo.DemoCountTimes[2] = 1.0e9f;
        }
        const int ticks = RunPeak(5000);
        RestoreDriver();
        EXPECT_FALSE(Flags.PeakInProgress);
        // The time-out in 0.2 s ticks, counted from the wait's start.
        EXPECT_GE(ticks, c.seconds * 5);
        EXPECT_LT(ticks, c.seconds * 5 + 20);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes.back().title, c.title);
        EXPECT_EQ(op().boxes.back().text, c.text);
        op().boxes.clear();
        EXPECT_FALSE(PeakCenter.PeakCenteredFlags[1]);
        EXPECT_EQ(LogText().find("Peak Center Results:"), std::string::npos);
        EXPECT_FLOAT_EQ(StoredOnPeak(), 48000);
    }
}

// "Move to the on-peak positions" after a peak center, as the Peak Center
// window starts it, with the acquisition tick run from the event loop as the
// window's timer runs it.
class OnPeakMove : public PeakCentering {
protected:
    void SetUp() override {
        PeakCentering::SetUp();
        PeakWindow = {};
        AddFe();
        StartPeak(300);
        RunPeak();
        PeakLoad();
        target = PeakWindow.PeakSampleRecord.OnPeak[1];
        // The spectrometer is sent well away first.
        MoveLoadCurrent();
        MoveLoadMotor(1, target - 3000);
        MoveStartMove(true);
        Settle();
        ASSERT_FLOAT_EQ(Instrument.MotorPositions[1], target - 3000);
        elm = ReadFile("TARVELIN.ELM");
        op().boxes.clear();
        onPump = [this] {
            // Counted from the start of the move: setting the PHA waits too.
            if (Flags.MoveInProgress && ++pumps == stopAt) Flags.AbortFlag = true;  // the status box's Cancel
            CountActivityTick();
            AcquirePositionCountTick(records);
        };
    }
    void TearDown() override {
        onPump = nullptr;
        PeakWindow = {};
        PeakCentering::TearDown();
    }
    void MoveToPeaks() { OperatorStart("PeakMoveToPeaks", [] { PeakMoveToPeaks(); }); }

    float target = 0;
    std::string elm;
    int pumps = 0;
    int stopAt = 0;
};

TEST_F(OnPeakMove, TheMoveEndsAtItsTargetsAndIsRecorded) {
    ASSERT_GT(target, 0);
    const std::int64_t from = clock().Milliseconds();
    MoveToPeaks();
    EXPECT_FALSE(Flags.MoveInProgress);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], target);
    EXPECT_EQ(Spectrometers.CurrentCrystals[1], "LIF");
    EXPECT_GT(pumps, 3) << "the tick moved the spectrometer while the wait let events run";
    EXPECT_LT(clock().Milliseconds() - from, kMoveTimeOutMs);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    EXPECT_NE(ReadFile("TARVELIN.ELM"), elm) << "the element's position is recorded";
}

TEST_F(OnPeakMove, StopDuringTheMoveEndsItShortAndRecordsNothing) {
    stopAt = 3;
    const std::int64_t from = clock().Milliseconds();
    EXPECT_THROW(MoveToPeaks(), Abort);
    EXPECT_FALSE(Flags.MoveInProgress);
    EXPECT_FALSE(Flags.AbortFlag);
    EXPECT_GT(Instrument.MotorPositions[1], target - 3000);
    EXPECT_LT(Instrument.MotorPositions[1], target) << "the motor stopped short";
    EXPECT_LE(pumps, stopAt + 2) << "the wait ended at the stop";
    EXPECT_LT(clock().Milliseconds() - from, 2000);
    EXPECT_TRUE(op().boxes.empty()) << "a stop asked for is not reported";
    EXPECT_EQ(ReadFile("TARVELIN.ELM"), elm);
    // The next start is allowed.
    EXPECT_TRUE(ActivityStartAllowed());
}

TEST_F(OnPeakMove, AMoveTheTickNeverServesIsRefusedAfterTheTimeOut) {
    onPump = nullptr;  // the tick is held back: nothing moves
    pumpStepMs = 10000;
    EXPECT_THROW(MoveToPeaks(), Abort);
    EXPECT_FALSE(Flags.MoveInProgress);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "PeakMoveToPeaks");
    EXPECT_EQ(op().boxes[0].text, "The move to the on-peak positions is not done after 5 minutes");
    EXPECT_EQ(ReadFile("TARVELIN.ELM"), elm);
}

}  // namespace
}  // namespace tarvelin
