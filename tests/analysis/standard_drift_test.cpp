#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/drift_interpolation.h"
#include "analysis/man_background.h"
#include "analysis/standard_drift.h"
#include "analysis/standard_preparation.h"
#include "analysis_fixture.h"
#include "analysis_run_fixture.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/repeated_work.h"
#include "database/add_standards.h"
#include "database/engine.h"
#include "database/plain_sqlite.h"
#include "database/run_lists_kept.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "database/setup_database.h"
#include "database/virtual_standards.h"
#include "physics/zaf_record.h"
#include "setup/setup_records.h"
#include "support/kept_checks.h"

namespace tarvelin {
namespace {

using test::AnalysisTest;
using test::Hours;
using test::SmallSample;

// Interpolation in time over sets filled by hand.
class StdDriftInterpolationTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        InitStandards(analysis);
        // Channel 3: sets at 10, 20 and 30 hours; interference slot 2 the same times.
        const double times[] = {10, 20, 30};
        const float counts[] = {100, 200, 400}, countTimes[] = {10, 20, 30}, beams[] = {20, 22, 24};
        d->StdDriftSetCounts[3] = 3;
        d->IntfDriftSetCounts[3][2] = 3;
        for (int n = 1; n <= 3; ++n) {
            d->StdDriftTimes[3][n] = Hours(times[n - 1]);
            d->StdDriftCounts[3][n] = counts[n - 1];
            d->StdDriftCountTimes[3][n] = countTimes[n - 1];
            d->StdDriftBeams[3][n] = beams[n - 1];
            d->StdDriftRows[3][n] = static_cast<std::int16_t>(4 + n);
            d->IntfDriftTimes[3][2][n] = Hours(times[n - 1]);
            d->IntfDriftCounts[3][2][n] = counts[n - 1] / 10;
        }
        // Channel 4: measured once.
        d->StdDriftSetCounts[4] = 1;
        d->StdDriftTimes[4][1] = Hours(20);
        d->StdDriftCounts[4][1] = 700;
    }
    std::unique_ptr<StandardDriftArrays> d = std::make_unique<StandardDriftArrays>();
    AnalysisRecord analysis;
};

TEST_F(StdDriftInterpolationTest, LinesBeforeAtBetweenAndAfterTheSets) {
    struct Case {
        double hours;
        bool useDrift;
        float counts, countTime, beam;
        int row;
    } cases[] = {
        {5, true, 100, 10, 20, 5},    // before every set: the first unchanged
        {10, true, 100, 10, 20, 5},   // at a set: that set unchanged
        {15, true, 150, 15, 21, 5},   // between: the straight line; the row is the earlier set's
        {20, true, 200, 20, 22, 6},
        {25, true, 300, 25, 23, 6},
        {35, true, 400, 30, 24, 7},   // after the last: the last unchanged
        {25, false, 200, 20, 22, 6},  // without drift: the last set at or before the line
        {5, false, 100, 10, 20, 5},
    };
    for (const Case& c : cases) {
        RunOptions.UseDriftFlag = c.useDrift;
        UpdateCalculateStdDrift(3, Hours(c.hours), analysis, *d);
        EXPECT_NEAR(analysis.StdCounts[3], c.counts, 1e-3) << c.hours << " " << c.useDrift;
        EXPECT_NEAR(analysis.StdCountTimes[3], c.countTime, 1e-4) << c.hours;
        EXPECT_NEAR(analysis.StdBeamCurrents[3], c.beam, 1e-4) << c.hours;
        EXPECT_EQ(analysis.StdSampleRows[3], c.row) << c.hours;
        EXPECT_NEAR(analysis.StdIntfCounts[2][3], c.counts / 10, 1e-4) << c.hours;
    }
    for (double h : {1.0, 20.0, 50.0}) {
        UpdateCalculateStdDrift(4, Hours(h), analysis, *d);
        EXPECT_EQ(analysis.StdCounts[4], 700) << h;
    }
}

TEST_F(StdDriftInterpolationTest, EachCallerSaysHowASetAtTheLineTimeCounts) {
    const auto& times = d->StdDriftTimes[3];
    const auto& counts = d->StdDriftCounts[3];
    const DriftBracket earlier = DriftFindSets(times, Hours(20), DriftEqualTime::Earlier, true);
    EXPECT_EQ(earlier.Earlier, 2);
    EXPECT_EQ(earlier.Fraction, 0);
    EXPECT_EQ(earlier.Value(counts), 200);
    // Neither earlier nor later: the line lies between the sets either side.
    const DriftBracket neither = DriftFindSets(times, Hours(20), DriftEqualTime::Neither, true);
    EXPECT_EQ(neither.Earlier, 1);
    EXPECT_EQ(neither.Later, 3);
    EXPECT_NEAR(neither.Value(counts), 250, 1e-3);
}

TEST_F(StdDriftRunTest, SetsComeFromTheAssignedStandardsMeasuredAtTheSampleConditions) {
    AddAll({
        {101, {1}, 1000},                         // row 1
        {101, {2}, 5000, 20},                     // row 2: another voltage
        {102, {2}, 1500},                         // row 3
        {101, {3}, 9000, 15, true},               // row 4: every line deleted
        {101, {4, 6}, 2000},                      // row 5: two lines
        {103, {5}, 7000},                         // row 6: assigned to nothing
        {101, {5}, 6000, 15, false, 52.5f},       // row 7: another take-off angle
    });
    UpdateGetStandards(*unknown, *drift);
    EXPECT_TRUE(op().boxes.empty());

    const auto& d = *drift;
    ASSERT_EQ(d.StdDriftSetCounts[1], 2);
    EXPECT_FLOAT_EQ(d.StdDriftCounts[1][1], 1000);
    EXPECT_FLOAT_EQ(d.StdDriftCounts[1][2], 2000.5f);  // mean of the two lines
    EXPECT_DOUBLE_EQ(d.StdDriftTimes[1][2], Hours(5));
    EXPECT_EQ(d.StdDriftRows[1][1], 1);
    EXPECT_EQ(d.StdDriftRows[1][2], 5);
    EXPECT_FLOAT_EQ(d.StdDriftBeams[1][2], 20);
    EXPECT_FLOAT_EQ(d.StdDriftCountTimes[1][2], 10);
    EXPECT_EQ(d.StdDriftBackgroundTypes[1][2], 0);
    EXPECT_EQ(d.StdDriftBackgrounds[1][2], 0);
    ASSERT_EQ(d.StdDriftSetCounts[2], 1);
    EXPECT_FLOAT_EQ(d.StdDriftCounts[2][1], 3000);
    EXPECT_EQ(d.StdDriftRows[2][1], 3);
    EXPECT_EQ(UpdateGetMaxSets(1, *unknown, d), 2);
    EXPECT_EQ(UpdateGetMaxSets(2, *unknown, d), 0);
    EXPECT_EQ(UpdateGetMaxSets(3, *unknown, d), 0);

    // Rows of other or deleted standards are not loaded at all.
    const std::vector<std::string>& captions = op().analysisStatus.labels;
    ASSERT_EQ(captions.size(), 5u);
    EXPECT_EQ(captions[0].rfind("Loading Count Data for St  101 Set   1", 0), 0u) << captions[0];
    EXPECT_NE(captions[3].find("Set   5"), std::string::npos) << captions[3];
}

TEST_F(StdDriftRunTest, RowsOutOfTimeOrderInterpolateBetweenTheRightNeighbours) {
    AddAll({{101, {5}, 3000}, {101, {1}, 1000}, {101, {3}, 2000}, {102, {1}, 100}});
    UpdateGetStandards(*unknown, *drift);
    const auto& d = *drift;
    EXPECT_EQ(d.StdDriftRows[1][1], 2);
    EXPECT_EQ(d.StdDriftRows[1][2], 3);
    EXPECT_EQ(d.StdDriftRows[1][3], 1);
    AnalysisRecord analysis;
    UpdateCalculateStdDrift(1, Hours(2), analysis, d);
    EXPECT_NEAR(analysis.StdCounts[1], 1500, 1e-2);
    UpdateCalculateStdDrift(1, Hours(4), analysis, d);
    EXPECT_NEAR(analysis.StdCounts[1], 2500, 1e-2);
    EXPECT_EQ(analysis.StdSampleRows[1], 3);
}

TEST_F(StdDriftRunTest, TheThirtyFirstSetIsRefusedAndNoSetIsLeft) {
    std::vector<Standard> standards;
    for (int k = 1; k <= 31; ++k) standards.push_back({101, {static_cast<double>(k)}, 1000});
    standards.push_back({102, {1}, 100});
    AddAll(standards);
    EXPECT_THROW(UpdateGetStandards(*unknown, *drift), Abort);
    ExpectWarning("Too many assigned standard data sets for standard number  101. "
                  "Delete some standard sets for this standard number and try again.");
    EXPECT_EQ(drift->StdDriftSetCounts[1], 0);
    EXPECT_EQ(drift->StdDriftSetCounts[2], 0);
}

TEST_F(StdDriftRunTest, EveryChannelMustHaveStandardDataUnlessItIsExcused) {
    AddAll({{101, {1}, 1000, 20}, {102, {1}, 100}, {103, {1}, 500}});
    const std::string missing =
        "No standard data found for standard number  101 for Si ka on spectrometer  1 crystal TAP at  15 KeV for "
        "standard assignments. Either acquire count data for the indicated element on the indicated standard at the "
        "indicated conditions or change the standard assignment by clicking on the Analyze! | Standard Assignments "
        "buttons.\r\n\r\nAlso, make sure that the Use Automatic Analysis flag in the Acquisition Options window is "
        "not checked, at least until all standards have been acquired.";
    struct Case {
        const char* name;
        void (*change)(SampleRecord&);
        bool aggregate;
        std::string message;  // empty: no message
    } cases[] = {
        {"measured only at another voltage", [](SampleRecord&) {}, false, missing},
        {"quantification disabled", [](SampleRecord& s) { s.DisableQuantFlag[1] = 1; }, false, ""},
        {"virtual standard", [](SampleRecord& s) { s.StdAssignsFlag[1] = 1; }, false, ""},
        // Channel 2 repeats Si ka: with summed intensities it needs no data
        // of its own, without them it does.
        {"summed into an earlier duplicate",
         [](SampleRecord& s) {
             s.StdAssign[1] = 103;
             s.Symbol[2] = "Si";
             s.StdAssign[2] = 101;
         },
         true, ""},
        {"a duplicate without summing",
         [](SampleRecord& s) {
             s.StdAssign[1] = 103;
             s.Symbol[2] = "Si";
             s.StdAssign[2] = 101;
         },
         false, missing},
        {"interference standard never measured",
         [](SampleRecord& s) {
             s.StdAssign[1] = 103;
             s.IntfStd[2][1] = 104;
         },
         false,
         "No interference standard data found for standard number  104 for Si ka on spectrometer  1 crystal TAP at  "
         "15 KeV for standard interference assignments. Either acquire count data for the indicated element on the "
         "indicated standard at the indicated conditions or change the standard assignment by clicking on the "
         "Analyze! | Standard Assignments buttons."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op().boxes.clear();
        auto s = SmallSample(2, 1);
        s->StdAssign[1] = 101;
        s->StdAssign[2] = 102;
        c.change(*s);
        RunOptions.UseAggregateIntensitiesFlag = c.aggregate;
        if (c.message.empty()) {
            EXPECT_NO_THROW(UpdateGetStandards(*s, *drift));
            EXPECT_TRUE(op().boxes.empty());
        } else {
            EXPECT_THROW(UpdateGetStandards(*s, *drift), Abort);
            ExpectWarning(c.message);
        }
    }
}

TEST_F(StdDriftRunTest, ChannelsWithTheirOwnConditionsAreMatchedChannelByChannel) {
    AddAll({{101, {1}, 1000, 20}, {102, {1}, 100, 20}});
    unknown->CombinedConditionsFlag = true;
    unknown->KiloVoltsArray[1] = 20;  // channel 2 stays at 15 kV
    EXPECT_THROW(UpdateGetStandards(*unknown, *drift), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text.rfind("No standard data found for standard number  102 for Fe ka on spectrometer  1 "
                                       "crystal TAP at  15 KeV",
                                       0),
              0u)
        << op().boxes[0].text;

    op().boxes.clear();
    unknown->KiloVoltsArray[2] = 20;
    UpdateGetStandards(*unknown, *drift);
    EXPECT_EQ(drift->StdDriftSetCounts[1], 1);
    EXPECT_EQ(drift->StdDriftSetCounts[2], 1);
}

TEST_F(StdDriftRunTest, AssignmentsAreCheckedBeforeAnythingIsLoaded) {
    AddAll({{101, {1}, 1000}});
    unknown->StdAssign[2] = 0;
    EXPECT_THROW(UpdateGetStandards(*unknown, *drift), Abort);
    ExpectWarning("Element Fe has not been assigned a standard. Click the Analyze! | Standard Assignments buttons to "
                  "assign standards to the analyzed elements first and try again.");
    EXPECT_TRUE(op().analysisStatus.labels.empty());

    op().boxes.clear();
    auto empty = SmallSample(0, 1);
    EXPECT_THROW(UpdateGetStandards(*empty, *drift), Abort);
    ExpectWarning("No analyzed elements in sample  1 glass. Either click the Acquire! | New Sample, or the Acquire! "
                  "| Elements/Cations buttons to add some analyzed elements to the run first.");
}

TEST_F(StdDriftRunTest, InterferenceStandardsHaveTheirOwnSetsInterpolatedToTheLine) {
    AddAll({{101, {1}, 1000}, {102, {1}, 100}, {103, {2}, 400}, {103, {4}, 800}});
    unknown->IntfStd[3][1] = 103;
    UpdateGetStandards(*unknown, *drift);
    EXPECT_EQ(drift->IntfDriftSetCounts[1][3], 2);
    EXPECT_FLOAT_EQ(drift->IntfDriftCounts[1][3][2], 800);
    EXPECT_EQ(UpdateGetMaxInterf(*unknown), 3);
    EXPECT_EQ(UpdateGetMaxSets(2, *unknown, *drift), 2);
    AnalysisRecord analysis;
    UpdateCalculateStdDrift(1, Hours(3), analysis, *drift);
    EXPECT_NEAR(analysis.StdIntfCounts[3][1], 600, 1e-2);
    EXPECT_EQ(analysis.StdCounts[1], 1000);
}

TEST_F(StdDriftRunTest, ACancelStopsWithoutAMessage) {
    AddAll({{101, {1}, 1000}, {102, {1}, 100}});
    op().onProgressLabel = [](ProgressWindow window, const std::string&) { StatusFormCancel(window); };
    EXPECT_THROW(UpdateGetStandards(*unknown, *drift), Abort);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(drift->StdDriftSetCounts[1], 0);
}

TEST_F(StdDriftRunTest, DebugModeListsTheArrays) {
    AddAll({{101, {1}, 1000}, {101, {2}, 1100}, {102, {1}, 100}});
    Flags.DebugMode = true;
    UpdateGetStandards(*unknown, *drift);
    const std::string logged = Logged();
    EXPECT_NE(logged.find("\r\nEntering UpdateGetStandards...\r\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("\r\nStandard drift array set numbers:\r\n     101     102\r\n       2       1\r\n"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("Standard Drift Arrays Counts:\r\n     101     102\r\n 1000.00  200.00\r\n 1100.00     .00\r\n"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("Interference Standard Drift Array Set Numbers:"), std::string::npos);
}


// MAN sets of channel 1 (Si ka) from standards 103 and 104.
class MANRunTest : public StdDriftRunTest {
protected:
    void SetUp() override {
        StdDriftRunTest::SetUp();
        unknown->BackgroundType[1] = 1;
        unknown->MANStdAssign[1][1] = 103;
        unknown->MANStdAssign[2][1] = 104;
        unknown->MANLinearFitOrder[1] = 1;
    }
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& b : op().boxes) texts.push_back(b.text);
        return texts;
    }
    std::unique_ptr<AnalysisContext> context = std::make_unique<AnalysisContext>();
};

TEST_F(MANRunTest, SetsBeyondThirtyAreDroppedWithOneWarningPerStandard) {
    std::vector<Standard> standards;
    for (int k = 1; k <= 32; ++k) standards.push_back({103, {static_cast<double>(k)}, 100, 15, false, 40, true});
    standards.push_back({104, {1}, 300, 15, false, 40, true});
    standards.push_back({105, {1}, 300, 15, false, 40, false});  // not a MAN standard
    AddAll(standards);
    UpdateGetMANStandards(kMANLoadForAnalysis, *unknown, *context);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"WARNING- Too many MAN standardizations on standard  103 for Si ka"});
    const MANDriftArrays& man = context->Drift.MAN;
    EXPECT_EQ(man.MANStdSetCounts(1, 1), 30);
    EXPECT_FLOAT_EQ(man.MANStdCounts(1, 1, 30), 100);
    EXPECT_DOUBLE_EQ(man.MANStdTimes(1, 1, 30), Hours(30));
    EXPECT_EQ(man.MANStdSetCounts(1, 2), 1);
    EXPECT_FLOAT_EQ(man.MANStdCounts(1, 2, 1), 300);
    EXPECT_EQ(UpdateGetMaxSets(3, *unknown, context->Drift), 30);
    EXPECT_EQ(UpdateGetMaxMAN(*unknown), 2);
}

TEST_F(MANRunTest, AStandardWithoutDataWarnsAndFailsOnlyWhenTheFitLacksPoints) {
    AddAll({{103, {1}, 100, 15, false, 40, true},
            {104, {1}, 300, 15, false, 40, false},  // with off-peak counts: no MAN point
            {104, {2}, 300, 20, false, 40, true}});  // another voltage
    const std::string warning =
        "WARNING- No MAN standard data found for standard number  104 for Si ka on spectrometer  1 crystal TAP at  15 "
        "KeV for MAN assignments.";
    // A straight line needs both standards.
    EXPECT_THROW(UpdateGetMANStandards(kMANLoadForAnalysis, *unknown, *context), Abort);
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].text.rfind(warning, 0), 0u) << op().boxes[0].text;
    EXPECT_EQ(op().boxes[1].title, "UpdateGetMANStandards");
    EXPECT_EQ(op().boxes[1].text.rfind("Not enough MAN standard data for Si ka", 0), 0u) << op().boxes[1].text;
    EXPECT_EQ(context->Drift.MAN.MANStdSetCounts(1, 1), 0);  // nothing half-built is left

    // A constant fits from the one standard with data; the empty slot is no point.
    op().boxes.clear();
    unknown->MANLinearFitOrder[1] = 0;
    UpdateGetMANStandards(kMANLoadForAnalysis, *unknown, *context);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(context->Drift.MAN.MANStdSetCounts(1, 1), 1);
    RunStandardList.NumberOfStandards = 2;
    RunStandardList.StandardNumbers[1] = 103;
    RunStandardList.StandardNumbers[2] = 104;
    context->Analysis.StdZbars[1] = 10;
    context->Analysis.StdZbars[2] = 20;
    UpdateCalculateMANDrift(1, Hours(1), *context);
    UpdateFitMAN(1, *context, *unknown);
    EXPECT_FLOAT_EQ(context->Analysis.MANCoefficients[1][1], 100);
}

// Off-peak acquired standards count as MAN points (gross on-peak) with the option on.
TEST_F(MANRunTest, OffPeakStandardsCountWhenAsked) {
    AddAll({{103, {1}, 100, 15, false, 40, true}, {104, {1}, 300}});
    RunOptions.UseOffPeakElementsForMANFlag = true;
    UpdateGetMANStandards(kMANLoadForWindow, *unknown, *context);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(context->Drift.MAN.MANStdSetCounts(1, 2), 1);
    EXPECT_FLOAT_EQ(context->Drift.MAN.MANStdCounts(1, 2, 1), 300);
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

TEST_F(AnalyzeRunTest, EachStandardOnceThenTheSamplesSetUpAndTheArraysOnlyWhenNeeded) {
    unknown->IntfElement[1][2] = "Si";  // 101 also the interference standard of Fe
    unknown->IntfStd[1][2] = 101;
    ASSERT_NO_THROW(Analyze()) << (op().boxes.empty() ? "" : op().boxes[0].text);
    EXPECT_EQ(Count("Entering ZAFStd..."), 2);
    // The correction record holds the sample, not the standard computed last.
    EXPECT_EQ(ZAF.AtomicNumber[1], 14);
    EXPECT_EQ(ZAF.AtomicNumber[2], 26);
    EXPECT_GT(context->Analysis.StdKFactors[1], 0);
    EXPECT_FALSE(context->Analysis.ReloadFlag);
    const int loads = Loads();
    EXPECT_EQ(loads, 2);

    Analyze();  // the same set-up: the arrays serve again
    EXPECT_EQ(Loads(), loads);
    EXPECT_EQ(Count("Entering ZAFStd..."), 4);  // the k-factors every time

    context->Analysis.ReloadFlag = true;
    Analyze();
    EXPECT_EQ(Loads(), 2 * loads);
    EXPECT_FALSE(context->Analysis.ReloadFlag);

    DataRun(2);  // the run file written: the arrays are built from it again
    Analyze();
    EXPECT_EQ(Loads(), 3 * loads);
    Analyze();
    EXPECT_EQ(Loads(), 3 * loads);

    unknown->StdAssign[2] = 101;  // a changed set-up
    EXPECT_THROW(Analyze(), Abort);  // Fe in quartz is below the 0.01 % minimum
    EXPECT_EQ(op().boxes.back().text.rfind("Insufficient assigned standard percent on Fe channel in standard  101", 0),
              0u)
        << op().boxes.back().text;
}

std::vector<std::string> RunStandards() {
    std::vector<std::string> out;
    for (int i = 1; i <= RunStandardList.NumberOfStandards; ++i)
        out.push_back(std::to_string(RunStandardList.StandardNumbers[i]) + " " + RunStandardList.StandardNames[i]);
    return out;
}

// An analysis reads the run's lists again once the file changed: another
// program's edits of the stored standard list are in the list it analyses
// with, and a standard the program added and has not saved yet stays after
// what a fresh open of the file gives.
TEST_F(AnalyzeRunTest, AnAnalysisTakesAnotherProgramsStandardListEditsAndKeepsTheProgramsOwnAddition) {
    test::MakeStandardDatabase(folder() + "MORE.MDB", {{101, "Quartz", {{"si", 46.74f}, {"o", 53.26f}}},
                                                       {102, "Iron", {{"fe", 100}}},
                                                       {103, "Olivine", {}},
                                                       {104, "Albite", {}}});
    ProgramData.StandardDatabaseFile = folder() + "MORE.MDB";
    DataReadRunLists();
    AddStdSaveStd(104);
    const struct {
        const char* sql;
        std::vector<std::string> fresh;  // as an open gives the list
    } steps[] = {
        {"INSERT INTO Standard (StandardNumber, StandardName) VALUES (103, 'O')",
         {"101 Quartz", "102 Iron", "103 Olivine"}},
        {"DELETE FROM Standard WHERE StandardNumber = 103", {"101 Quartz", "102 Iron"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sql);
        ASSERT_TRUE(test::PlainSqlite(Files.RunFileName).Exec(step.sql));
        ASSERT_NO_THROW(Analyze()) << (op().boxes.empty() ? "" : op().boxes.back().text);
        std::vector<std::string> expected = step.fresh;
        expected.push_back("104 Albite");
        EXPECT_EQ(RunStandards(), expected);
        const RunStandardTable own = RunStandardList;
        const RunStandardListSource from = RunStandardListReadFrom;
        DataReadRunLists();
        EXPECT_EQ(RunStandards(), step.fresh);
        RunStandardList = own;
        RunStandardListReadFrom = from;
    }
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

// Under test a sample that reuses the arrays has them built afresh and
// compared: arrays a missed input left stale fail the test that met them.
TEST_F(AnalyzeRunTest, ReusedStandardArraysAreComparedWithAFreshBuild) {
    ASSERT_NO_THROW(Analyze());
    const int loads = Loads();
    const std::size_t boxes = op().boxes.size();
    context->Drift.StdDriftCounts[2][1] *= 2;  // as a file change no key saw would leave them
    test::KeptDifferencesCaught caught;
    Analyze();
    EXPECT_EQ(Loads(), loads) << "reused, and the fresh build showed nothing";
    EXPECT_EQ(op().boxes.size(), boxes);
    ASSERT_EQ(caught.Differences().size(), 1u);
    const std::string& difference = caught.Differences()[0];
    EXPECT_EQ(difference.rfind("The standard arrays of an analysis (AnalysisSetupCache)", 0), 0u) << difference;
    EXPECT_NE(difference.find("Drift.StdDriftCounts[2][1]"), std::string::npos) << difference;
    EXPECT_EQ(KeptFieldsLeftOut<StandardDriftArrays>(), std::vector<std::string>{});
    EXPECT_EQ(KeptFieldsLeftOut<MANDriftArrays>(), std::vector<std::string>{});
}

TEST_F(AnalyzeRunTest, EachLineTakesItsStandardIntensitiesFromTheArraysOrAVirtualStandard) {
    // Crystals are kept by scaler: spectrometer 1 comes after the fixed ones.
    const int scaler = Settings.NumberOfFixedSpecs + 1;
    Tables.NumberOfCrystals[scaler] = 2;
    Tables.CrystalNames[scaler][1] = "PET";
    Tables.CrystalNames[scaler][2] = "TAP";
    VirtualRecord v;
    v.VirElement = 26;
    v.VirXray = 1;
    v.VirMotor = 1;
    v.VirCrystal = 2;
    v.VirKilovolts = 15;
    v.VirStandard = 102;
    v.VirIntensity = 30;
    DataVirtualSave(v);
    Analyze();
    unknown->DateTime[1] = Hours(1);
    UpdateCalculateDrift(1, *context, *unknown);
    EXPECT_FLOAT_EQ(context->Analysis.StdCounts[1], 1000);
    EXPECT_FLOAT_EQ(context->Analysis.StdCounts[2], 3000);

    unknown->StdAssignsFlag[2] = 1;  // Fe from the virtual standard, times the nominal 20 nA
    UpdateCalculateDrift(1, *context, *unknown);
    EXPECT_FLOAT_EQ(context->Analysis.StdCounts[2], 600);

    // Without any intensity the line cannot be calculated.
    context->Drift.StdDriftCounts[1][1] = 0;
    EXPECT_THROW(UpdateCalculateDrift(1, *context, *unknown), Abort);
    EXPECT_EQ(op().boxes.back().title, "UpdateCalculateDrift");
    EXPECT_EQ(op().boxes.back().text,
              "Insufficient standard counts on standard  101 for Si ka on spectrometer  1 using crystal TAP. Make sure "
              "that valid data for the indicated standard has been acquired at  15 kilovolts and  40 takeoff angle.");
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

// Saving the setups of the standards assigned to an unknown of the run.
class AssignedSetupsTest : public StdDriftRunTest {
protected:
    void SetUp() override {
        StdDriftRunTest::SetUp();
        Files.SetupDatabaseFile = folder() + "SETUP.MDB";
        SetupOpenNewFile();
        op().boxes.clear();
    }
    // Adds the unknown, its one line at hour 2, after the standards.
    std::int16_t AddUnknown() {
        unknown->Number[1] = static_cast<std::int16_t>(++lineNumbers);
        unknown->DateTime[1] = Hours(2);
        const auto row = static_cast<std::int16_t>(++rows);
        unknown->Sets = row;
        DataReplaceAddSample(0, row, *unknown);
        DataGetMDBIndex(Files.RunFileName);
        return row;
    }
    struct Saved {
        std::string element, sampleName;
        int stdNumber;
        double date;
    };
    static std::vector<Saved> Records() {
        Database db = Database::Open(Files.SetupDatabaseFile, true, true);
        std::vector<Saved> saved;
        for (Recordset rs = db.Select("SELECT * FROM Setup ORDER BY rowid"); !rs.Eof(); rs.MoveNext())
            saved.push_back({rs.Text("Element"), rs.Text("SampleName"), rs.Integer("StdNumber"), rs.Date("DateTime")});
        return saved;
    }

private:
    test::Restore<SetupState> setups_{Setups};
};

TEST_F(AssignedSetupsTest, EachChannelSavesTheStandardSetTheFirstLineTakesItsIntensityFrom) {
    // Std 101 before and after the unknown's line: the set before it serves.
    AddAll({{101, {1}, 1000}, {101, {3}, 2000}, {102, {1.5}, 1500}});
    const std::int16_t row = AddUnknown();

    SetupLoadAssignedStandardSetups(row);
    const std::vector<Saved> saved = Records();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].element, "Si");
    EXPECT_EQ(saved[0].sampleName, "Std101");
    EXPECT_EQ(saved[0].stdNumber, 101);
    EXPECT_NEAR(saved[0].date, Hours(1), 1e-9);
    EXPECT_EQ(saved[1].element, "Fe");
    EXPECT_EQ(saved[1].sampleName, "Std102");
    EXPECT_EQ(saved[1].stdNumber, 102);
    EXPECT_EQ(Setups.SetupWorkingSample.Numbers, 102);  // the last standard stays the working sample
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text,
              "Element setups for the selected sample (for the assigned standards) were saved to the SETUP.MDB "
              "element setup database.");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Information);
}

TEST_F(AssignedSetupsTest, NoSelectionOrAChannelWithoutStandardData) {
    AddAll({{101, {1}, 1000}});
    unknown->StdAssign[2] = 103;  // not in the run
    const std::int16_t row = AddUnknown();

    SetupLoadAssignedStandardSetups(0);  // nothing selected
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(op().boxes.empty());

    // Without data of its standard the Fe channel stops everything.
    EXPECT_THROW(SetupLoadAssignedStandardSetups(row), Abort);
    EXPECT_TRUE(Records().empty());
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "UpdateGetStandards");
    op().boxes.clear();

    // Left out of the quantification it has no standard to save; Si still does.
    unknown->DisableQuantFlag[2] = 1;
    DataReplaceAddSample(1, row, *unknown);
    SetupLoadAssignedStandardSetups(row);
    const std::vector<Saved> saved = Records();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].element, "Si");
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Information);
}

// On a fresh install there is no setup database yet: the first save
// creates it, saying so, and saves into it.
TEST_F(AssignedSetupsTest, TheFirstSaveCreatesTheSetupDatabase) {
    AddAll({{101, {1}, 1000}, {102, {1.5}, 1500}});
    const std::int16_t row = AddUnknown();
    std::filesystem::remove(Files.SetupDatabaseFile);

    SetupLoadAssignedStandardSetups(row);
    EXPECT_EQ(Records().size(), 2u);
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].text, "Creating a new Setup database: " + Files.SetupDatabaseFile);
    EXPECT_EQ(op().boxes[1].title, "SetupLoadAssignedStandardSetups");
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

// Quartz serves Si ka measured at 20 kV in an unknown whose own voltage (and
// Fe ka's) is 15 kV: the standard's k-factor is the one it has at 20 kV, the
// voltage at which the line it serves was measured, not the unknown's.
TEST_F(AnalyzeRunTest, AStandardsKFactorIsTakenAtTheVoltageOfTheLineItServes) {
    Add({101, {2}, 1000, 20});
    Add({102, {2}, 1500, 20});
    DataGetMDBIndex(Files.RunFileName);
    Flags.DebugMode = false;
    struct Case {
        const char* what;
        float sample, si, fe;  // kV of the unknown and of its two channels
    } cases[] = {{"all at 15 kV", 15, 15, 15}, {"all at 20 kV", 20, 20, 20}, {"Si at 20 kV, the rest at 15", 15, 20, 15}};
    std::vector<float> k;
    for (const Case& c : cases) {
        unknown->KiloVolts = c.sample;
        unknown->KiloVoltsArray[1] = c.si;
        unknown->KiloVoltsArray[2] = c.fe;
        unknown->CombinedConditionsFlag = c.si != c.fe;
        context->Analysis.ReloadFlag = true;
        ASSERT_NO_THROW(Analyze()) << c.what << ": " << (op().boxes.empty() ? "" : op().boxes.back().text);
        k.push_back(context->Analysis.StdKFactors[1]);
        EXPECT_FLOAT_EQ(context->Analysis.StdKFactors[2], 1) << c.what;  // pure iron
    }
    // The voltage matters for quartz: about 2 % between 15 and 20 kV.
    EXPECT_GT(std::fabs(k[1] - k[0]), 0.01f * k[0]);
    EXPECT_FLOAT_EQ(k[2], k[1]);
}

// A batch keeps each standard's record and corrects it again for every
// unknown: unknowns at other voltages and take-offs, one after the other, get
// the standard side, and leave the standard record, as each analysed alone.
TEST_F(AnalyzeRunTest, ABatchServesUnknownsAtOtherConditionsAsEachAlone) {
    Add({101, {2}, 1000, 20});
    Add({102, {2}, 1500, 20});
    Add({101, {3}, 1000, 15, false, 52.5f});
    Add({102, {3}, 1500, 15, false, 52.5f});
    DataGetMDBIndex(Files.RunFileName);
    AgeFile("STANDARD.MDB");  // a file written moments ago is never kept
    Flags.DebugMode = false;
    struct Case {
        float sample, si, fe, takeOff;
    } cases[] = {{15, 15, 15, 40}, {20, 20, 20, 40}, {15, 20, 15, 40}, {15, 15, 15, 52.5f}};
    struct Seen {
        std::vector<float> numbers;
        std::vector<std::string> texts;
    };
    auto analyse = [&](const Case& c) {
        unknown->KiloVolts = c.sample;
        unknown->KiloVoltsArray[1] = c.si;
        unknown->KiloVoltsArray[2] = c.fe;
        unknown->TakeOffs = c.takeOff;
        for (int i = 1; i <= 2; ++i) unknown->TakeOffArray[i] = c.takeOff;
        unknown->CombinedConditionsFlag = c.si != c.fe;
        context->Analysis.ReloadFlag = true;
        EXPECT_NO_THROW(Analyze()) << (op().boxes.empty() ? "" : op().boxes.back().text);
        Seen seen;
        const AnalysisRecord& a = context->Analysis;
        for (int i = 1; i <= 2; ++i) {
            seen.numbers.push_back(a.StdKFactors[i]);
            seen.numbers.push_back(a.StdAssignedPercents[i]);
            for (int n = 1; n <= 6; ++n) seen.numbers.push_back(a.StdAssignedFactors[n][i]);
        }
        const SampleRecord& t = *standard;
        seen.numbers.push_back(t.ChannelCount);
        for (int i = 1; i <= t.ChannelCount; ++i) {
            for (float v : {t.TakeOffArray[i], t.KiloVoltsArray[i], t.ElmPercent[i], t.AtomicWeight[i],
                            static_cast<float>(t.XrayLineNumber[i])})
                seen.numbers.push_back(v);
            seen.texts.push_back(t.Symbol[i] + " " + t.Xray[i] + " " + t.OxideLabel[i]);
        }
        return seen;
    };
    std::vector<Seen> alone;
    for (const Case& c : cases) alone.push_back(analyse(c));
    EXPECT_NE(alone[0].numbers, alone[1].numbers);
    EXPECT_NE(alone[0].numbers, alone[3].numbers);

    const RepeatedWorkScope batch;
    for (int pass = 1; pass <= 2; ++pass)
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE("case " + std::to_string(k) + ", pass " + std::to_string(pass));
            const Seen seen = analyse(cases[k]);
            EXPECT_EQ(seen.numbers, alone[k].numbers);
            EXPECT_EQ(seen.texts, alone[k].texts);
        }
}

}  // namespace
}  // namespace tarvelin
