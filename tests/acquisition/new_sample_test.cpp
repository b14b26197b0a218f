// How a new standard, unknown or wavescan is based, what it carries over,
// and how the pending setups, quick standards and quick wavescans shape it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/sample_conditions.h"
#include "database/plain_sqlite.h"
#include "database/automation_setups.h"
#include "database/man_assignments.h"
#include "database/sample_setups.h"
#include "database/special_acquisition.h"
#include "new_sample_fixture.h"

namespace tarvelin {
namespace {

class NewSampleTest : public test::NewSampleFixture {};

TEST_F(NewSampleTest, BaseAndCarryOverByType) {
    struct Case {
        const char* what;
        std::int16_t type;
        std::int16_t standard;
        bool onlyUnknowns;  // the run's standard and wavescan taken out of the index first
        std::int16_t expectedNumber;
        float formulaRatios;
        std::int16_t oxide;
        float specifiedPercent;
        float areaPeakFactor;
        std::int16_t volatileUnks1, volatileUnks2;
    };
    const Case cases[] = {
        // From the last unknown (Glass) even though the run's last row is a
        // wavescan; its own volatile self-reference is dropped.
        {"unknown", 2, 0, false, 3, 6, 1, 3.5f, 1.5f, 1, 0},
        // A standard takes the last unknown's elements but the last
        // standard's options, and never volatile assignments or percents.
        {"standard", 1, 12, false, 12, 0, 1, 0, 1.5f, 0, 0},
        // The first standard of a run of unknowns: neutral options, and no
        // volatile assignments or percents of the unknown either.
        {"first standard", 1, 12, true, 12, 0, 2, 0, 1.5f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.onlyUnknowns) {
            // Row 1 becomes an unknown, the wavescan is left out.
            OpenEmptyRun("UNKNOWNS.MDB");
            SampleRecord basalt = Sample(2, "Basalt");
            basalt.FormulaRatios = 4;
            Add(basalt);
            SampleRecord glass = Sample(2, "Glass");
            glass.OxideOrElementals = 1;
            glass.FormulaElementFlags = true;
            glass.FormulaElements = "O";
            glass.FormulaRatios = 6;
            glass.SpecifiedAreaPeakFactor[1] = 1.5f;
            glass.ElmPercent[4] = 3.5f;
            glass.VolatileCorrectionUnks[1] = 1;
            Add(glass);
        }
        SampleRecord s;
        NewMakeNewSample(c.type, c.standard, "New", "New description", s);
        const SampleRecord stored = Row(SampleIndex.NumberOfSamples);
        EXPECT_EQ(stored.Types, c.type);
        EXPECT_EQ(stored.Numbers, c.expectedNumber);
        EXPECT_EQ(stored.ChannelCount, 4);
        EXPECT_FLOAT_EQ(stored.FormulaRatios, c.formulaRatios);
        EXPECT_EQ(stored.OxideOrElementals, c.oxide);
        EXPECT_FLOAT_EQ(stored.ElmPercent[4], c.specifiedPercent);
        EXPECT_FLOAT_EQ(stored.SpecifiedAreaPeakFactor[1], c.areaPeakFactor);
        EXPECT_EQ(stored.VolatileCorrectionUnks[1], c.volatileUnks1);
        EXPECT_EQ(stored.VolatileCorrectionUnks[2], c.volatileUnks2);
        EXPECT_EQ(stored.DataRows, 0);
        if (c.type == 1) {
            EXPECT_EQ(stored.Names, "Diopside");
            EXPECT_EQ(stored.Descriptions, "Natural diopside");
        } else {
            EXPECT_EQ(stored.Names, "New");
        }
    }
}

// The first sample of an empty run is made from the caller's record, whose
// unset conditions the numbering takes from the run defaults: its channels
// must end with the conditions its header ends with, or the acquisition
// would refuse the sample.
TEST_F(NewSampleTest, AFirstSampleWithUnsetConditionsGivesItsChannelsTheDefaults) {
    struct Case {
        const char* what;
        std::function<void(SampleRecord&)> unset;
        std::function<bool(const SampleRecord&, int)> channelHasDefault;
    };
    const Case cases[] = {
        {"kilovolts", [](SampleRecord& s) { s.KiloVolts = 0; },
         [](const SampleRecord& s, int c) { return s.KiloVoltsArray[c] == 17; }},
        {"beam current", [](SampleRecord& s) { s.BeamCurrents = 0; },
         [](const SampleRecord& s, int c) { return s.BeamCurrentArray[c] == 35; }},
        {"take-off", [](SampleRecord& s) { s.TakeOffs = 0; },
         [](const SampleRecord& s, int c) { return s.TakeOffArray[c] == 52.5f; }},
        {"beam size", [](SampleRecord& s) { s.BeamSizes = ProgramData.NotAnalyzedValue; },
         [](const SampleRecord& s, int c) { return s.BeamSizeArray[c] == 3; }},
        {"column condition method", [](SampleRecord& s) { s.ColumnConditionMethods = 0; },
         [](const SampleRecord& s, int c) { return s.ColumnConditionMethodArray[c] == 1; }},
        {"column condition", [](SampleRecord& s) { s.ColumnConditionStrings.clear(); },
         [](const SampleRecord& s, int c) { return s.ColumnConditionStringArray[c] == "WDS high"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenEmptyRun("FIRST" + std::to_string(&c - cases) + ".MDB");
        Settings.DefaultKiloVolts = 17;
        Settings.DefaultBeamCurrent = 35;
        Settings.DefaultTakeOff = 52.5f;
        Settings.DefaultBeamSize = 3;
        Settings.ColumnConditionMethod = 1;
        Settings.ColumnConditionString = "WDS high";
        DataRun(2);  // the defaults are run options
        SampleRecord s = Sample(2, "First");
        s.ColumnConditionMethods = 1;
        s.ColumnConditionStrings = "WDS low";
        c.unset(s);
        NewMakeNewSample(2, 0, "First", "", s);
        ASSERT_EQ(SampleIndex.NumberOfSamples, 1);
        const SampleRecord stored = Row(1);
        EXPECT_EQ(SampleConditionsDisagreement(stored), "");
        for (int ch = 1; ch <= stored.AnalyzedChannelCount; ++ch) EXPECT_TRUE(c.channelHasDefault(stored, ch)) << ch;
    }
}

TEST_F(NewSampleTest, AStandardNotInTheRunListFailsWithoutAMessageAndWritesNothing) {
    SampleRecord s;
    EXPECT_THROW(NewMakeNewSample(1, 99, "", "", s), Abort);
    EXPECT_EQ(SampleIndex.NumberOfSamples, 4);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(NewSampleTest, PendingSetupsAreAppliedByEveryProgrammaticSampleAndClearedByTheDialog) {
    // Setup 3 is Glass; the next unknown takes its elements but its own name.
    SampleRecord two = Sample(2, "Two channels");
    two.ChannelCount = two.AnalyzedChannelCount = 2;
    Add(two);  // row 5, the last unknown
    RunOptions.SetupNumber = 3;
    SampleRecord s;
    NewMakeNewSample(2, 0, "From setup", "", s);
    SampleRecord stored = Row(6);
    EXPECT_EQ(stored.Names, "From setup");
    EXPECT_EQ(stored.ChannelCount, 4) << "the setup's channels, not the last unknown's";
    EXPECT_EQ(stored.SetupNumbers, 3);
    NewMakeNewSample(2, 0, "Again", "", s);
    EXPECT_EQ(Row(7).ChannelCount, 4) << "still pending";

    // The dialog clears it (cancelled here: nothing is made).
    Script("FormNEW", [] { return false; });
    EXPECT_THROW(NewMakeNewSample(0, 0, "", "", s), Abort);
    EXPECT_EQ(RunOptions.SetupNumber, 0);
    EXPECT_EQ(SampleIndex.NumberOfSamples, 7);
}

TEST_F(NewSampleTest, AnAutomationUsesAMultipleSetupEntryByIndexAndRefusesAZeroIndex) {
    // One setup at a time is the automation's way of applying them.
    Flags.AutomateInProgress = true;
    RunOptions.MultipleSetupCount = 1;
    RunOptions.MultipleSetupNumbers = {3};
    SampleRecord s;
    AutomationSetups.MultipleSetupIndex = 0;
    EXPECT_THROW(NewMakeNewSample(2, 0, "X", "", s), Abort);
    EXPECT_EQ(LastBox().text, "Multiple setup number index is zero");
    EXPECT_EQ(SampleIndex.NumberOfSamples, 4);
    AutomationSetups.MultipleSetupIndex = 1;
    NewMakeNewSample(2, 0, "X", "", s);
    EXPECT_EQ(Row(5).SetupNumbers, 3) << "the one setup it was made from";
    EXPECT_FALSE(Row(5).CombinedConditionsFlag);
    RunOptions.SetupNumber = 0;
    RunOptions.MultipleSetupNumbers = {0};
    EXPECT_THROW(NewMakeNewSample(2, 0, "Y", "", s), Abort);
    EXPECT_EQ(LastBox().text, "Multiple setup number is zero");
}

// Setup 3 (Glass: Si, Fe, Mg at 15 kV, Na specified) and a feldspar setup at
// 20 kV adding Ca: the pending multiple setups of the New Sample dialog.
class CombinedSetupsTest : public NewSampleTest {
protected:
    void SetUp() override {
        NewSampleTest::SetUp();
        SampleRecord feldspar = Sample(2, "Feldspar");
        feldspar.KiloVolts = 20;
        feldspar.BeamCurrents = 10;
        feldspar.Symbol[2] = "Ca";
        feldspar.Crystal[2] = "PET";
        feldspar.Crystal2d[2] = 8.75f;
        feldspar.ChannelCount = feldspar.AnalyzedChannelCount = 2;
        SampleConditionsToChannels(feldspar);
        feldspar_ = Add(feldspar);
        SampleRecord stored = Row(feldspar_);
        std::int16_t setup = feldspar_;
        std::string description = "Feldspar setup";
        DataSampleSetup(2, setup, description, stored);
        RunOptions.MultipleSetupCount = 2;
        RunOptions.MultipleSetupNumbers = {3, feldspar_};
    }

    static std::vector<std::string> Analysed(const SampleRecord& s) {
        std::vector<std::string> symbols;
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) symbols.push_back(s.Symbol[i]);
        return symbols;
    }

    static void ExpectCombination(const SampleRecord& s) {
        EXPECT_EQ(Analysed(s), (std::vector<std::string>{"Si", "Fe", "Mg", "Ca"}));
        EXPECT_TRUE(s.CombinedConditionsFlag);
        EXPECT_EQ(s.MultipleSetupCount, 2);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_FLOAT_EQ(s.KiloVoltsArray[i], 15) << s.Symbol[i];
            EXPECT_FLOAT_EQ(s.BeamCurrentArray[i], 20) << s.Symbol[i];
        }
        EXPECT_FLOAT_EQ(s.KiloVoltsArray[4], 20) << "Ca keeps its setup's conditions";
        EXPECT_FLOAT_EQ(s.BeamCurrentArray[4], 10) << "Ca keeps its setup's conditions";
    }

    std::int16_t feldspar_ = 0;
};

// Outside an automation the pending multiple setups come from the New Sample
// dialog, which combines them: every later sample made from them (a volatile
// calibration, a quickscan) is that combination, whatever index or combine
// option an earlier automation left.
TEST_F(CombinedSetupsTest, OutsideAnAutomationEveryProgrammaticSampleCombinesThePendingSetups) {
    struct Case {
        const char* what;
        std::int16_t type;
        std::int16_t index;
    };
    const Case cases[] = {{"an unknown, no automation index", 2, 0},
                          {"a wavescan, no automation index", 3, 0},
                          {"an unknown, the index an automation left", 2, 1},
                          {"a wavescan, the index an automation left", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutomationSetups.CombineMultipleSampleSetups = false;
        AutomationSetups.MultipleSetupIndex = c.index;
        SampleRecord s;
        op().boxes.clear();
        ASSERT_NO_THROW(NewMakeNewSample(c.type, 0, "Made", "", s));
        // Only the notice that Si of the second setup is not loaded again.
        for (const auto& b : op().boxes) EXPECT_EQ(b.title, "AnalyzeCombineSamples") << b.text;
        op().boxes.clear();
        const SampleRecord stored = Row(SampleIndex.NumberOfSamples);
        EXPECT_EQ(stored.Types, c.type);
        ExpectCombination(stored);
    }
}

// A continuation is the sample it continues, with a new name: whatever the
// pending setups, the run's defaults or the automation's basis would give a
// new sample made now.
TEST_F(CombinedSetupsTest, AContinuationTakesTheElementsChannelsAndConditionsOfTheSampleItContinues) {
    struct Case {
        const char* what;
        std::function<std::int16_t()> make;  // the continued sample's row
        bool automation;
        std::int16_t basis;
        bool clearPending;
    };
    const auto combined = [this](std::int16_t type) {
        return [this, type] {
            AutomationSetups.CombineMultipleSampleSetups = true;
            SampleRecord s;
            NewMakeNewSample(type, 0, "Combined", "Its description", s);
            AutomationSetups.CombineMultipleSampleSetups = false;
            return SampleIndex.NumberOfSamples;
        };
    };
    const auto fromSetup = [this] {
        RunOptions.MultipleSetupCount = 0;
        RunOptions.MultipleSetupNumbers.clear();
        RunOptions.SetupNumber = feldspar_;
        SampleRecord s;
        NewMakeNewSample(2, 0, "Single", "Its description", s);
        return SampleIndex.NumberOfSamples;
    };
    const Case cases[] = {
        {"combined, outside an automation", combined(2), false, 0, false},
        {"combined wavescan, outside an automation", combined(3), false, 0, false},
        {"combined, in an automation on digitized conditions", combined(2), true, 1, false},
        {"combined, the pending setups cleared since", combined(2), false, 0, true},
        {"combined, an automation taking setups one at a time", combined(2), true, 4, false},
        {"from one sample setup, an automation on digitized conditions", fromSetup, true, 1, false},
        {"from one sample setup, an automation on file setups", fromSetup, true, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions.SetupNumber = 0;
        RunOptions.MultipleSetupCount = 2;
        RunOptions.MultipleSetupNumbers = {3, feldspar_};
        RunOptions.AutomateNewSampleBasisFlag = 0;
        const std::int16_t row = c.make();
        op().boxes.clear();
        const SampleRecord continued = Row(row);
        // What the automation or an editor set since: other defaults, other
        // pending setups.
        Settings.DefaultKiloVolts = 25;
        Settings.DefaultBeamCurrent = 50;
        RunOptions.AutomateNewSampleBasisFlag = c.basis;
        Flags.AutomateInProgress = c.automation;
        AutomationSetups.MultipleSetupIndex = 1;
        if (c.clearPending) {
            RunOptions.MultipleSetupCount = 0;
            RunOptions.MultipleSetupNumbers.clear();
        }
        SampleRecord s;
        op().boxes.clear();
        ASSERT_NO_THROW(NewMakeContinuedSample(row, s));
        Flags.AutomateInProgress = false;
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
        ASSERT_EQ(SampleIndex.NumberOfSamples, row + 1);
        const SampleRecord stored = Row(SampleIndex.NumberOfSamples);
        EXPECT_EQ(stored.Names, "continued");
        EXPECT_EQ(stored.Descriptions, "Its description");
        EXPECT_EQ(stored.Types, continued.Types);
        EXPECT_EQ(stored.DataRows, 0);
        EXPECT_EQ(Analysed(stored), Analysed(continued));
        EXPECT_EQ(stored.CombinedConditionsFlag, continued.CombinedConditionsFlag);
        EXPECT_EQ(stored.SetupNumbers, continued.SetupNumbers);
        EXPECT_EQ(stored.MultipleSetupNumbers, continued.MultipleSetupNumbers);
        EXPECT_FLOAT_EQ(stored.KiloVolts, continued.KiloVolts);
        EXPECT_FLOAT_EQ(stored.BeamCurrents, continued.BeamCurrents);
        for (int i = 1; i <= stored.AnalyzedChannelCount; ++i) {
            EXPECT_FLOAT_EQ(stored.KiloVoltsArray[i], continued.KiloVoltsArray[i]) << stored.Symbol[i];
            EXPECT_FLOAT_EQ(stored.BeamCurrentArray[i], continued.BeamCurrentArray[i]) << stored.Symbol[i];
            EXPECT_EQ(stored.Motor[i], continued.Motor[i]) << stored.Symbol[i];
            EXPECT_EQ(stored.Crystal[i], continued.Crystal[i]) << stored.Symbol[i];
        }
        if (continued.CombinedConditionsFlag) ExpectCombination(stored);
        else {
            EXPECT_FLOAT_EQ(stored.KiloVolts, 20) << "the setup's, not the defaults";
        }
    }
}

// An automation's basis gives the sample it makes that basis's conditions,
// for the header and every channel, though the base sample (the run's last
// unknown) was combined.
TEST_F(CombinedSetupsTest, OnDigitizedConditionsAnEarlierCombinationIsNotCarriedOn) {
    AutomationSetups.CombineMultipleSampleSetups = true;
    SampleRecord s;
    NewMakeNewSample(2, 0, "Combined", "", s);
    ASSERT_TRUE(Row(SampleIndex.NumberOfSamples).CombinedConditionsFlag);
    // The automation's step for a position sample at 25 kV and 50 nA.
    Flags.AutomateInProgress = true;
    RunOptions.AutomateNewSampleBasisFlag = 1;
    Settings.DefaultKiloVolts = 25;
    Settings.DefaultBeamCurrent = 50;
    RunOptions.MultipleSetupCount = 0;
    RunOptions.MultipleSetupNumbers.clear();
    NewMakeNewSample(2, 0, "Digitized", "", s);
    const SampleRecord stored = Row(SampleIndex.NumberOfSamples);
    EXPECT_FALSE(stored.CombinedConditionsFlag);
    EXPECT_EQ(SampleConditionsDisagreement(stored), "");
    EXPECT_FLOAT_EQ(stored.KiloVolts, 25);
    EXPECT_FLOAT_EQ(stored.BeamCurrents, 50);
    for (int i = 1; i <= stored.AnalyzedChannelCount; ++i) {
        EXPECT_FLOAT_EQ(stored.KiloVoltsArray[i], 25) << stored.Symbol[i];
        EXPECT_FLOAT_EQ(stored.BeamCurrentArray[i], 50) << stored.Symbol[i];
    }
}

TEST_F(NewSampleTest, BeamDeflectionSizesFollowTheMagnificationForUnknownsOnly) {
    RunOptions.UseBeamDeflection = true;
    DataRun(2);
    Settings.DefaultMagnification = 800;
    Settings.ImageInterfaceCalMag = 400;
    Settings.ImageInterfaceCalXMicrons = 300;
    Settings.ImageInterfaceCalYMicrons = 200;
    AutomationSetups.AutomateStagePosition[1] = 12.5f;
    AutomationSetups.AutomateStagePosition[2] = -3;
    SampleRecord s;
    NewMakeNewSample(2, 0, "Deflected", "", s);
    SampleRecord stored = Row(5);
    EXPECT_TRUE(stored.BeamDeflectionFlags);
    EXPECT_FLOAT_EQ(stored.BeamXSize, 150);
    EXPECT_FLOAT_EQ(stored.BeamYSize, 100);
    EXPECT_FLOAT_EQ(stored.BeamCenter[1], 12.5f);
    EXPECT_FLOAT_EQ(stored.BeamCenter[2], -3);
    NewMakeNewSample(1, 12, "", "", s);
    EXPECT_FALSE(Row(6).BeamDeflectionFlags);
}

TEST_F(NewSampleTest, TheTwoThousandAndFirstSampleIsRefusedAndNothingIsWritten) {
    SampleIndex.NumberOfSamples = MAXSAMPLE;
    SampleRecord s;
    EXPECT_THROW(NewMakeNewSample(2, 0, "One too many", "", s), Abort);
    EXPECT_EQ(SampleIndex.NumberOfSamples, MAXSAMPLE);
    EXPECT_EQ(Rows("Sample"), 4);
}

TEST_F(NewSampleTest, AFailedWriteTakesTheCountsBack) {
    const SampleIndexTable before = SampleIndex;
    {
        // The disk refuses the new sample row, and only it.
        Database db = OpenFile(false);
        db.Execute("CREATE TRIGGER full_disk BEFORE INSERT ON Sample BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    SampleRecord s;
    EXPECT_THROW(NewMakeNewSample(2, 0, "Lost", "", s), Abort);
    EXPECT_NE(LastBox().text.find("disk full"), std::string::npos) << LastBox().text;
    EXPECT_EQ(SampleIndex.NumberOfSamples, before.NumberOfSamples);
    EXPECT_EQ(SampleIndex.NumberOfUnknowns, before.NumberOfUnknowns);
    EXPECT_EQ(SampleIndex.LastLineNumber, before.LastLineNumber);
    EXPECT_EQ(Rows("Sample"), 4);
}

TEST_F(NewSampleTest, AQuickStandardKeepsTheChannelsItServes) {
    // Glass (row 3, the last unknown): Si by 12; Fe by 14 with 12 as an
    // interference standard; Mg by 14, with 12 among its MAN standards in
    // the second case.
    SampleRecord glass = Row(3);
    glass.StdAssign[2] = 14;
    glass.IntfStd[1][2] = 12;
    glass.StdAssign[3] = 14;
    DataReplaceAddSample(1, 3, glass);
    RunOptions.UseQuickStandardsFlag = true;
    DataRun(2);
    struct Case {
        const char* what;
        bool manOnMg;
        std::int16_t standard;
        std::vector<std::string> kept;
    };
    const Case cases[] = {{"primary and interference", false, 12, {"Si", "Fe"}},
                          {"and MAN", true, 12, {"Si", "Fe", "Mg"}},
                          {"primary only", false, 14, {"Fe", "Mg"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRecord man = Row(3);
        man.MANStdAssign[1][3] = c.manOnMg ? 12 : 0;
        DataMAN(2, man);
        SampleRecord s;
        NewMakeNewSample(1, c.standard, "", "", s);
        SampleRecord stored = Row(SampleIndex.NumberOfSamples);
        EXPECT_EQ(stored.Numbers, c.standard);
        std::vector<std::string> kept;
        for (int i = 1; i <= stored.AnalyzedChannelCount; ++i) kept.push_back(stored.Symbol[i]);
        EXPECT_EQ(kept, c.kept);
    }
    // A standard the unknown uses nowhere acquires every channel.
    RunStandardList.NumberOfStandards = 3;
    RunStandardList.StandardNumbers[3] = 30;
    RunStandardList.StandardNames[3] = "Quartz";
    SampleRecord s;
    NewMakeNewSample(1, 30, "", "", s);
    EXPECT_EQ(Row(SampleIndex.NumberOfSamples).AnalyzedChannelCount, 3);
}

TEST_F(NewSampleTest, AQuickStandardWritesOnlyTheNewAssignmentsIntoTheUnknown) {
    SampleRecord glass = Row(3);
    glass.StdAssign[3] = 0;
    DataReplaceAddSample(1, 3, glass);
    const SampleRecord before = Row(3);
    RunOptions.UseQuickStandardsFlag = true;
    DataRun(2);  // a run option: every save of a sample reloads them
    SampleRecord s;
    NewMakeNewSample(1, 12, "", "", s);
    SampleRecord after = Row(3);
    EXPECT_EQ(after.StdAssign[3], 12) << "the run standard richest in Mg";
    after.StdAssign[3] = before.StdAssign[3];
    EXPECT_EQ(after.Names, before.Names);
    EXPECT_EQ(after.KiloVolts, before.KiloVolts);
    EXPECT_EQ(after.ChannelCount, before.ChannelCount);
    EXPECT_FLOAT_EQ(after.FormulaRatios, before.FormulaRatios);
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(after.StdAssign[c], before.StdAssign[c]) << c;
}

// The new assignments are stored into the unknown before the standard is
// made: refused, the unknown, the run's index and its standard list stay as
// the file holds them, no standard is made, and one box names the refusal.
TEST_F(NewSampleTest, ARefusedQuickStandardAssignmentLeavesTheUnknownAndMakesNoStandard) {
    SampleRecord glass = Row(3);
    glass.StdAssign[3] = 0;
    DataReplaceAddSample(1, 3, glass);
    RunOptions.UseQuickStandardsFlag = true;
    DataRun(2);
    test::PlainSqlite(Files.RunFileName)
        .Exec("CREATE TRIGGER refuseAdd BEFORE INSERT ON Element BEGIN SELECT RAISE(ABORT, 'locked'); END");
    const std::string file = test::PlainSqlite(Files.RunFileName).Dump();
    const auto index = std::make_unique<SampleIndexTable>(SampleIndex);
    const auto standards = std::make_unique<RunStandardTable>(RunStandardList);
    op().boxes.clear();
    SampleRecord s;
    EXPECT_THROW(NewMakeNewSample(1, 12, "", "", s), Abort);
    // The default assignments' notice, then the refusal.
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].title, "GetElmLoadDefaultStds");
    EXPECT_EQ(op().boxes[1].title + ": " + op().boxes[1].text,
              "DataReplaceAddSample: locked in " + Files.RunFileName);
    EXPECT_EQ(test::PlainSqlite(Files.RunFileName).Dump(), file);
    EXPECT_TRUE(SampleIndex == *index);
    EXPECT_TRUE(RunStandardList == *standards);
    EXPECT_EQ(Row(3).StdAssign[3], 0);
}

TEST_F(NewSampleTest, AQuickStandardNeedsAnUnknown) {
    OpenEmptyRun("EMPTY.MDB");
    RunOptions.UseQuickStandardsFlag = true;
    DataRun(2);  // a run option: every save of a sample reloads them
    SampleRecord s = Sample(2, "x");
    EXPECT_THROW(NewMakeNewSample(1, 12, "", "", s), Abort);
    EXPECT_EQ(LastBox().text,
              "Cannot create a quick standard without a previous unknown sample. Make sure that an unknown sample "
              "exists in the run and try again.");
}

TEST_F(NewSampleTest, TheOffPeakMANNoticeIsShownOncePerProgramRun) {
    SampleRecord glass = Row(3);
    for (int c = 1; c <= 3; ++c) {
        glass.StdAssign[c] = 14;
        glass.BackgroundType[c] = 0;
        glass.MANStdAssign[1][c] = 12;
    }
    DataReplaceAddSample(1, 3, glass);
    DataMAN(2, glass);
    RunOptions.UseQuickStandardsFlag = true;
    DataRun(2);  // a run option: every save of a sample reloads them
    Flags.AutomateInProgress = true;
    SampleRecord s;
    NewMakeNewSample(1, 12, "", "", s);
    NewMakeNewSample(1, 12, "", "", s);
    ASSERT_EQ(op().timedBoxes.size(), 1u);
    EXPECT_FLOAT_EQ(op().timedBoxes[0].seconds, 60);
    EXPECT_EQ(op().timedBoxes[0].text.rfind("Element Si ka is an off-peak element", 0), 0u);
}

TEST_F(NewSampleTest, AQuickWavescanKeepsTheFirstChannelOfEachSpectrometer) {
    SpecialAcquisition.QuickWavescanFlag = true;
    SampleRecord& w = NewSample.NewWorkingSample;
    w = Sample(3, "Scan");
    // Three channels on one spectrometer (orders 1, 2, 3), one on another.
    w.Order[1] = 1;
    w.Order[2] = 2;
    w.Order[3] = 3;
    w.Symbol[4] = "Na";
    w.Xray[4] = "ka";
    w.Crystal[4] = "TAP";
    w.Order[4] = 1;
    w.AnalyzedChannelCount = 4;
    InitElement(3, w);
    InitElement(2, w);
    w.Symbol[2] = "Fe";
    w.Xray[2] = "ka";
    w.Crystal[2] = "LIF";
    w.Order[2] = 2;
    w.Symbol[3] = "Mg";
    w.Xray[3] = "ka";
    w.Crystal[3] = "TAP";
    w.Order[3] = 3;
    NewMakeQuickWavescan(w);
    EXPECT_EQ(w.AnalyzedChannelCount, 2);
    SampleRecord none = Sample(3, "none");
    for (int c = 1; c <= 3; ++c) none.Order[c] = 2;
    EXPECT_THROW(NewMakeQuickWavescan(none), Abort);
    EXPECT_EQ(LastBox().text, "No analyzed elements for quickscan");
}

TEST_F(NewSampleTest, TheDialogMakesTheChosenStandardAndRefusesNone) {
    Script("FormNEW", [] {
        NewOptionClick(1);
        NewSampleDialog.ListStandardsIndex = -1;
        if (!EntryPoint("NewSave", [] { NewSave(); })) {
            NewListStandardsClick(1);  // "  14 Olivine" sorts after "  12 Diopside"
            NewSave();
        }
        return true;
    });
    SampleRecord s;
    NewMakeNewSample(0, 0, "", "", s);
    EXPECT_EQ(op().boxes.front().text, "No standard was selected from the standard list");
    EXPECT_EQ(Row(5).Types, 1);
    EXPECT_EQ(Row(5).Numbers, 14);
    EXPECT_EQ(Row(5).Names, "Olivine");
}

TEST_F(NewSampleTest, TheDialogProposesTheLastUnknownsName) {
    std::string proposed;
    Script("FormNEW", [&] {
        NewOptionClick(2);
        proposed = NewSampleDialog.TextName;
        NewSampleDialog.TextName = "Typed";
        NewSave();
        return true;
    });
    SampleRecord s;
    NewMakeNewSample(0, 0, "", "", s);
    EXPECT_EQ(proposed, "Glass");
    EXPECT_EQ(Row(5).Names, "Typed");
    EXPECT_EQ(Row(5).Types, 2);
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

TEST_F(NewSampleTest, CombinedMultipleSetupsAppendEachSetupsNewElementsWithItsConditions) {
    SampleRecord feldspar = Sample(2, "Feldspar");
    feldspar.KiloVolts = 20;
    feldspar.Symbol[2] = "Ca";
    feldspar.Crystal[2] = "PET";
    feldspar.Crystal2d[2] = 8.75f;
    feldspar.ChannelCount = feldspar.AnalyzedChannelCount = 2;
    const std::int16_t row = Add(feldspar);
    {
        SampleRecord s = Row(row);
        std::int16_t setup = row;
        std::string description = "Feldspar setup";
        DataSampleSetup(2, setup, description, s);
    }
    RunOptions.MultipleSetupCount = 2;
    RunOptions.MultipleSetupNumbers = {3, row};
    AutomationSetups.CombineMultipleSampleSetups = true;
    SampleRecord s;
    NewMakeNewSample(2, 0, "Combined", "", s);
    const SampleRecord stored = Row(SampleIndex.NumberOfSamples);
    std::vector<std::string> analysed;
    for (int i = 1; i <= stored.AnalyzedChannelCount; ++i) analysed.push_back(stored.Symbol[i]);
    EXPECT_EQ(analysed, (std::vector<std::string>{"Si", "Fe", "Mg", "Ca"}));
    EXPECT_TRUE(stored.CombinedConditionsFlag);
    EXPECT_FLOAT_EQ(stored.KiloVoltsArray[4], 20) << "Ca keeps its setup's conditions";
    EXPECT_FLOAT_EQ(stored.KiloVoltsArray[1], 15);
    EXPECT_EQ(stored.Names, "Combined");
}

}  // namespace
}  // namespace tarvelin
