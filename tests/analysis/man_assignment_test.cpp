// The MAN assignment window's work on a run built by the test: default
// assignments, the fit and its plot, the checks on a selection, the
// voltage of a reload, and OK writing every channel.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/man_assignment.h"
#include "analysis/man_background.h"
#include "analysis/standard_kfactors.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "base/text.h"
#include "database/run_access.h"
#include "database/man_assignments.h"
#include "man_run_fixture.h"
#include "support/typed_inputs.h"

namespace tarvelin {
namespace {

using test::Hours;
using test::MANWindowTest;

TEST_F(MANWindowTest, DefaultsAreTheStandardsWithoutTheElementOrBelowTheLimit) {
    Open();
    EXPECT_EQ(w->TextTakeOff, "40");
    EXPECT_EQ(w->TextKev, "15");
    EXPECT_TRUE(w->CheckPlotLastSetOnly);
    ASSERT_EQ(w->MANSample.AnalyzedChannelCount, 2);
    EXPECT_EQ(Assigned(1), (std::vector<int>{102, 103, 104, 105}));
    EXPECT_EQ(Assigned(2), (std::vector<int>{102, 103, 101, 105, 106}));
    // One information box for both channels.
    int informed = 0;
    for (const auto& b : op().boxes) informed += b.text.rfind("Default MAN background assignments were loaded.", 0) == 0;
    EXPECT_EQ(informed, 1);
    ASSERT_EQ(w->GridRows.size(), 3u);
    EXPECT_EQ(w->GridRows[0][6], "AbsCor");
    EXPECT_EQ(w->GridRows[1], (std::array<std::string, 7>{"1", "Si", "ka", "1", "TAP", "2nd", "Yes"}));
    EXPECT_EQ(w->GridRow, 1);
    EXPECT_EQ(w->StandardItems[0], " 102 Sample 102");
    // Channel 1's standards are selected in the list (run order 102 103 104 101 105 106).
    EXPECT_EQ(w->StandardSelected, (std::vector<bool>{true, true, true, false, true, false}));

    // The order follows the number of standards the defaults give.
    struct Case {
        std::vector<std::int16_t> list;
        int order;
    } cases[] = {{{101}, 0}, {{102}, 0}, {{102, 103}, 1}, {{101, 102, 103, 104}, 2}};
    for (const Case& c : cases) {
        RunStandardList.NumberOfStandards = static_cast<std::int16_t>(c.list.size());
        for (std::size_t k = 0; k < c.list.size(); ++k) RunStandardList.StandardNumbers[static_cast<int>(k) + 1] = c.list[k];
        MANLoadDefaults(1, *w);
        EXPECT_EQ(w->MANSample.MANLinearFitOrder[1], c.order) << c.list.size();
        EXPECT_EQ(w->MANSample.MANAbsCorFlag[1], -1);
    }
}

TEST_F(MANWindowTest, FitAndPlotOfEachSetWithMissingPoints) {
    Open();
    w->CheckContinuumAbsorption = false;
    w->CheckForceStraightLineFit = false;
    Select({102, 103});
    MANUpdateFit(1, *w);
    EXPECT_EQ(Assigned(1), (std::vector<int>{102, 103}));
    EXPECT_EQ(w->MANSample.MANLinearFitOrder[1], 1);
    EXPECT_EQ(w->GridRows[1][5], "1st");
    EXPECT_EQ(w->GridRows[1][6], "No");
    const float z102 = w->MANAnalysis.Analysis.StdZbars[1], z103 = w->MANAnalysis.Analysis.StdZbars[2];
    EXPECT_NEAR(z102, 10.4, 0.3);  // periclase
    EXPECT_NEAR(z103, 10.6, 0.3);  // corundum

    // The last set of each standard: periclase's second, at 110.
    const MANPlotData& p = w->Plot;
    ASSERT_EQ(p.Sets, 1);
    ASSERT_EQ(p.Points, 2);
    EXPECT_EQ(p.Y[0], (std::vector<float>{110, 150}));
    EXPECT_EQ(p.PointLabels, (std::vector<std::string>{"102", "103"}));
    EXPECT_EQ(p.XTitle, "Z-bar");
    EXPECT_EQ(p.YTitle, "Si ka  1 TAP cps");
    EXPECT_TRUE(p.Legends.empty());
    EXPECT_EQ(p.FitOrder, 1);
    const float slope = 40 / (z103 - z102);
    EXPECT_NEAR(w->FitCoefficients[0], 110 - slope * z102, std::fabs(slope) * 1e-3 + 1e-2);
    EXPECT_NEAR(w->FitCoefficients[1], slope, std::fabs(slope) * 1e-4);
    EXPECT_EQ(w->LabelFitCoefficients, "Intercept = " + MiscAutoFormat(w->FitCoefficients[0]) +
                                            "  Slope = " + MiscAutoFormat(w->FitCoefficients[1]) +
                                            "  Curvature = " + MiscAutoFormat(0) + "   Rel % Deviation =  0");

    // Every set: corundum has no second set, a missing point; the fit is on the first sets.
    w->CheckPlotLastSetOnly = false;
    MANFitData(1, *w);
    ASSERT_EQ(p.Sets, 2);
    EXPECT_EQ(p.Y[0], (std::vector<float>{100, 150}));
    EXPECT_EQ(p.Y[1], (std::vector<float>{110, 0}));
    EXPECT_EQ(p.Missing[1], (std::vector<bool>{false, true}));
    EXPECT_EQ(p.Legends, (std::vector<std::string>{"Set  1", "Set  2"}));
    EXPECT_EQ(p.FitOrder, 0);
    EXPECT_NEAR(w->FitCoefficients[1], 50 / (z103 - z102), 1e-2);
}

// The plotted fit of a channel the last sample does not measure (Fe ka) is
// corrected for absorption in each standard as the analysis corrects it.
TEST_F(MANWindowTest, ThePlottedFitIsTheFitTheAnalysisUses) {
    RunOptions.UseMANAbsFlag = true;
    DataRun(2);
    Open();
    w->CheckContinuumAbsorption = true;
    w->CheckForceStraightLineFit = true;
    Select({102, 103, 105});
    MANUpdateFit(2, *w);
    ASSERT_EQ(Assigned(2), (std::vector<int>{102, 103, 105}));
    const std::array<float, 3> plotted = w->FitCoefficients;

    // The analysis of an unknown measuring Fe ka with these standards, after the last set.
    auto unknown = test::SmallSample(2, 1);
    unknown->Symbol[1] = "Fe";
    unknown->Symbol[2] = "Si";
    for (int i = 1; i <= 2; ++i) unknown->BackgroundType[i] = 1;
    for (int j = 1; j <= MAXMAN; ++j) unknown->MANStdAssign[j][1] = w->MANSample.MANStdAssign[j][2];
    unknown->MANStdAssign[1][2] = 102;
    unknown->MANLinearFitOrder[1] = w->MANSample.MANLinearFitOrder[2];
    unknown->MANAbsCorFlag[1] = -1;
    auto context = std::make_unique<AnalysisContext>();
    auto standard = std::make_unique<SampleRecord>();
    UpdateAllStdKfacs(context->Analysis, *unknown, *standard);
    UpdateGetMANStandards(kMANLoadForAnalysis, *unknown, *context);
    UpdateCalculateMANDrift(1, Hours(10), *context);
    UpdateFitMAN(1, *context, *unknown);
    for (int c = 1; c <= 3; ++c)
        EXPECT_NEAR(plotted[static_cast<std::size_t>(c - 1)], context->Analysis.MANCoefficients[c][1],
                    1e-4 * (1 + std::fabs(plotted[static_cast<std::size_t>(c - 1)])))
            << c;

    // And the correction is there: without it the fit differs.
    w->CheckContinuumAbsorption = false;
    MANFitData(2, *w);
    EXPECT_GT(std::fabs(w->FitCoefficients[0] - plotted[0]), 1e-2);
}

TEST_F(MANWindowTest, RefusedSelectionsLeaveTheAssignmentAsItWas) {
    Open();
    const std::vector<int> before = Assigned(1);
    const int order = w->MANSample.MANLinearFitOrder[1];
    op().boxes.clear();

    Select({});
    EXPECT_THROW(MANUpdateFit(1, *w), Abort);
    EXPECT_EQ(op().boxes.back().text, "No MAN standards are assigned to Si ka");

    Select({102, 106});
    EXPECT_THROW(MANUpdateFit(1, *w), Abort);
    EXPECT_EQ(op().boxes.back().title, "MANSaveAssigns");
    EXPECT_EQ(op().boxes.back().text,
              "Standard  106 contains  .02 weight percent of  element Si and therefore cannot be used for the MAN "
              "background calibration.");
    EXPECT_EQ(Assigned(1), before);

    // Seventeen standards: refused whole.
    w->StandardNumbers.clear();
    for (int n = 201; n <= 217; ++n) w->StandardNumbers.push_back(static_cast<std::int16_t>(n));
    w->StandardSelected.assign(17, true);
    EXPECT_THROW(MANSaveAssigns(1, *w), Abort);
    EXPECT_EQ(op().boxes.back().text, "Too many MAN assignments");
    EXPECT_EQ(Assigned(1), before);
    EXPECT_EQ(w->MANSample.MANLinearFitOrder[1], order);

    EXPECT_THROW(MANUpdateFit(3, *w), Abort);
    EXPECT_EQ(op().boxes.back().text, "An invalid MAN element was selected");
    EXPECT_THROW(MANDefault(0, *w), Abort);
    EXPECT_EQ(op().boxes.back().title, "MANDefault");
}

TEST_F(MANWindowTest, TheOrderStoredFollowsTheStandardsAndTheStraightLineOption) {
    Open();
    struct Case {
        std::vector<int> standards;
        bool straight;
        int order;
        bool changed;
    } cases[] = {
        {{102, 103, 104}, false, 2, true}, {{102, 103, 104}, true, 1, false},
        {{102, 103}, false, 1, true},       {{105}, false, 0, true},
    };
    for (const Case& c : cases) {
        Select({});
        for (std::size_t k = 0; k < w->StandardNumbers.size(); ++k)
            for (int n : c.standards) w->StandardSelected[k] = w->StandardSelected[k] || w->StandardNumbers[k] == n;
        w->CheckForceStraightLineFit = c.straight;
        w->CheckContinuumAbsorption = c.straight;
        EXPECT_EQ(MANSaveAssigns(1, *w), c.changed) << c.standards.size();
        EXPECT_EQ(Assigned(1), c.standards);
        EXPECT_EQ(w->MANSample.MANLinearFitOrder[1], c.order) << c.standards.size() << c.straight;
        EXPECT_EQ(w->MANSample.MANAbsCorFlag[1] != 0, c.straight);
    }
    MANLoadList(1, *w);
    EXPECT_EQ(w->GridRows[1][5], "None");
}

TEST_F(MANWindowTest, AReloadTakesOnlyAVoltageTheProgramWorksAt) {
    Open();
    op().boxes.clear();
    // Each box reads the whole text; a refusal keeps the window's channels.
    const auto stored = [&] {
        return StrPlain(w->MANTakeOff) + " " + StrPlain(w->MANKiloVolts) + " " +
               std::to_string(w->MANSample.AnalyzedChannelCount);
    };
    const struct {
        test::TypedBoxRange box;
        ShownNumber MANWindowState::*text;
        float MANWindowState::*value;
    } boxes[] = {
        {{"Take off value", "between 1 and 90", 1, 90}, &MANWindowState::TextTakeOff, &MANWindowState::MANTakeOff},
        {{"KeV value", "between 1 and 100", 1, 100}, &MANWindowState::TextKev, &MANWindowState::MANKiloVolts},
    };
    for (const auto& b : boxes)
        test::ExpectTypedInputs(op(), b.box,
                                {.type =
                                     [&](const std::string& text) {
                                         w->TextTakeOff = "40";
                                         w->TextKev = "15";
                                         (*w).*b.text = text;
                                     },
                                 .ok = [&] { MANReload(*w); },
                                 .stored = stored,
                                 .value = [&] { return (*w).*b.value; }});
    w->TextTakeOff = "40";
    w->TextKev = "-15";
    EXPECT_THROW(MANReload(*w), Abort);
    EXPECT_EQ(op().boxes.back().title, "MANReload");
    EXPECT_EQ(op().boxes.back().text,
              "KeV value -15 is out of range (must be between 1 and 100). Enter a value in KeV and click Re-Load.");
    // A voltage nothing was measured at: the window empties, with a warning only.
    op().boxes.clear();
    w->TextKev = "20";
    MANReload(*w);
    EXPECT_EQ(w->MANKiloVolts, 20);
    EXPECT_EQ(w->MANSample.AnalyzedChannelCount, 0);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "MANLoadAll");
    EXPECT_EQ(op().boxes[0].text.rfind("WARNING- No standards with MAN elements have been acquired", 0), 0u);
}

// Re-Load with the condition boxes left alone works at the conditions of the
// run's last sample as stored, not as their shown digits; a condition typed
// is taken as typed and the other keeps its own.
TEST_F(MANWindowTest, ConditionBoxesLeftAloneKeepTheLastSamplesConditions) {
    const float takeOff = std::nextafter(40.0f, 41.0f), kiloVolts = std::nextafter(15.0f, 16.0f);
    for (const float v : {takeOff, kiloVolts})
        ASSERT_NE(static_cast<float>(Val(StrNoBlank(v))), v) << "a value its text gives back tells nothing";
    auto last = std::make_unique<SampleRecord>();
    DataGetMDBSample(SampleIndex.NumberOfSamples, *last);
    last->TakeOffs = takeOff;
    last->KiloVolts = kiloVolts;
    DataReplaceAddSample(1, SampleIndex.NumberOfSamples, *last);
    MANLoad(*w);
    EXPECT_EQ(w->TextKev, StrNoBlank(kiloVolts)) << "shown as before";
    MANReload(*w);
    EXPECT_EQ(w->MANTakeOff, takeOff);
    EXPECT_EQ(w->MANKiloVolts, kiloVolts);
    w->TextKev = "20";
    MANReload(*w);
    EXPECT_EQ(w->MANTakeOff, takeOff);
    EXPECT_EQ(w->MANKiloVolts, 20);
}

TEST_F(MANWindowTest, SaveWritesEveryChannelAndMovesTheRunFilesChangeCount) {
    Open();
    Select({103, 104});
    MANUpdateFit(1, *w);
    const std::uint64_t before = RunFileChangeCount();
    MANSave(*w);
    // What an analysis keeps of the run is rebuilt from the file.
    EXPECT_NE(RunFileChangeCount(), before);
    EXPECT_EQ(Rows("MAN"), 2 + 5);
    auto stored = std::make_unique<SampleRecord>(w->MANSample);
    for (int j = 1; j <= MAXMAN; ++j) stored->MANStdAssign[j][1] = stored->MANStdAssign[j][2] = 0;
    DataMAN(1, *stored);
    EXPECT_EQ(stored->MANStdAssign[1][1], 103);
    EXPECT_EQ(stored->MANStdAssign[2][1], 104);
    EXPECT_EQ(stored->MANLinearFitOrder[1], 1);
    EXPECT_EQ(stored->MANStdAssign[5][2], 106);

    // Opened again, the stored assignments are shown and no defaults are loaded.
    op().boxes.clear();
    w = std::make_unique<MANWindowState>();
    Open();
    EXPECT_EQ(Assigned(1), (std::vector<int>{103, 104}));
    for (const auto& b : op().boxes) EXPECT_EQ(b.text.find("Default MAN"), std::string::npos) << b.text;
}

}  // namespace
}  // namespace tarvelin
