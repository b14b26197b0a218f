/*
 * Checks how the Automate window's choices are accepted, refused and stored, which of its controls
 * are enabled, how its plot is scaled, and how points and samples are deleted. A test puts the
 * global settings and the text fields into a known state, calls an Automate function and compares
 * the globals, the boxes shown and the database rows. The operator is played by op(): answers are
 * queued before the call and boxes are read after it. A refusal shows up as an Abort exception
 * together with its box.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "acquisition/peak_selection.h"
#include "acquisition/peak_window.h"
#include "base/graph_control.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "database/automation_setups.h"
#include "database/position_fiducial.h"
#include "positions/automate_lists.h"
#include "positions/automate_options.h"
#include "positions/positions_fixture.h"

namespace tarvelin {
namespace {

// The Restore members are built from the globals in the constructor, which runs before SetUp
// overwrites them. The fields are loaded from those globals last of all, so a test that changes a
// setting the fields depend on has to load them again.
class AutomateTest : public test::PositionsTest {
protected:
    void SetUp() override {
        PositionsTest::SetUp();
        AutomationSetups = {};
        PeakSelections = {};
        SampleIndex.NumberOfSamples = 2;
        SampleIndex.NumberOfUnknowns = 1;
        fields = AutomateLoadFields();
    }

    AutomateFields fields;
    test::Restore<AutomationSetupOptions> setups_{AutomationSetups};
    test::Restore<SampleIndexTable> index_{SampleIndex};
    test::Restore<PeakSelection> peaks_{PeakSelections};
};

TEST_F(AutomateTest, SaveRefusesEachValueOutOfItsRange) {
    Settings.AutoFocusPresent = true;
    fields = AutomateLoadFields();
    EXPECT_EQ(fields.StandardPointsToAcquire, " 5");
    struct Case {
        // The box: the delay remembers the stored value it was filled with.
        std::variant<std::string AutomateFields::*, ShownNumber AutomateFields::*> field;
        const char* value;
        std::string message;  // empty: accepted
    };
    // A refusal names the box, the text typed and the range.
    const auto refusal = [](const char* box, const char* typed, const char* range, bool number = true) {
        // With number set to false, the points box and 5abc give "Standard Points To Acquire 5abc
        // is not a number (must be between 1 and 50)".
        return std::string(box) + " " + typed + (number ? " is out of range" : " is not a number") + " (must be " +
               range + ")";
    };
    const char* points = "Standard Points To Acquire";
    const char* delay = "Automate Confirm Delay";
    const char* x = "Increment X For Additional Points";
    const char* y = "Increment Y For Re-Standardizations";
    const char* focus = "Auto focus interval";
    // Whole-number boxes are rounded first: 0.5 becomes 1 and is taken, 0.49 becomes 0 and is
    // refused, 100.49 becomes 100 and is taken, -100.5 becomes -101 and is refused. The text is
    // read as one number to its end, so 5abc, 0x10 and 1 2 are no numbers instead of being cut
    // down to 5, 0 and 1.
    const std::vector<Case> cases = {
        {&AutomateFields::StandardPointsToAcquire, "0", refusal(points, "0", "between 1 and 50")},
        {&AutomateFields::StandardPointsToAcquire, "1", ""},
        {&AutomateFields::StandardPointsToAcquire, "50", ""},
        {&AutomateFields::StandardPointsToAcquire, "51", refusal(points, "51", "between 1 and 50")},
        {&AutomateFields::StandardPointsToAcquire, "5abc", refusal(points, "5abc", "between 1 and 50", false)},
        {&AutomateFields::AutomateConfirmDelay, "-1", refusal(delay, "-1", "between 0 and 100")},
        {&AutomateFields::AutomateConfirmDelay, "0", ""},
        {&AutomateFields::AutomateConfirmDelay, "100", ""},
        {&AutomateFields::AutomateConfirmDelay, "100.5", refusal(delay, "100.5", "between 0 and 100")},
        {&AutomateFields::AutomateConfirmDelay, "NaN", refusal(delay, "NaN", "between 0 and 100", false)},
        {&AutomateFields::IncrementX, "100", ""},
        {&AutomateFields::IncrementX, "-100", ""},
        {&AutomateFields::IncrementX, "101", refusal(x, "101", "between -100 and 100")},
        {&AutomateFields::IncrementX, "-101", refusal(x, "-101", "between -100 and 100")},
        {&AutomateFields::IncrementX, "abc", refusal(x, "abc", "between -100 and 100", false)},
        // Rounded halves away from zero, then held to the range.
        {&AutomateFields::IncrementX, "100.49", ""},
        {&AutomateFields::IncrementX, "-100.5", refusal(x, "-100.5", "between -100 and 100")},
        {&AutomateFields::StandardPointsToAcquire, "0.5", ""},
        {&AutomateFields::StandardPointsToAcquire, "0.49", refusal(points, "0.49", "between 1 and 50")},
        {&AutomateFields::IncrementY, "-100", ""},
        {&AutomateFields::IncrementY, "101", refusal(y, "101", "between -100 and 100")},
        {&AutomateFields::IncrementY, "-101", refusal(y, "-101", "between -100 and 100")},
        {&AutomateFields::IncrementY, "0x10", refusal(y, "0x10", "between -100 and 100", false)},
        {&AutomateFields::AutoFocusInterval, "0", refusal(focus, "0", "between 1 and 1000")},
        {&AutomateFields::AutoFocusInterval, "1", ""},
        {&AutomateFields::AutoFocusInterval, "1000", ""},
        {&AutomateFields::AutoFocusInterval, "1001", refusal(focus, "1001", "between 1 and 1000")},
        {&AutomateFields::AutoFocusInterval, "1 2", refusal(focus, "1 2", "between 1 and 1000", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.message);
        // Work on a copy: a refused text must not stay in the fields for the next case, and the
        // save after the loop needs them unspoiled.
        AutomateFields f = fields;
        std::visit([&](auto box) { f.*box = c.value; }, c.field);
        op().boxes.clear();
        if (c.message.empty()) {
            EXPECT_NO_THROW(AutomateSave(f));
        } else {
            const std::int16_t storedPoints = Settings.StandardPointsToAcquire;
            const std::int16_t storedFocus = Settings.AutoFocusInterval;
            const float storedDelay = Settings.AutomateConfirmDelay;
            EXPECT_THROW(AutomateSave(f), Abort);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.back().text, c.message);
            EXPECT_EQ(op().boxes.back().title, "AutomateSave");
            // Nothing is stored, not even the boxes checked before it.
            EXPECT_EQ(Settings.StandardPointsToAcquire, storedPoints);
            EXPECT_EQ(Settings.AutoFocusInterval, storedFocus);
            EXPECT_EQ(Settings.AutomateConfirmDelay, storedDelay);
        }
    }
    fields.AutoFocusInterval = "7";
    AutomateSave(fields);
    EXPECT_EQ(Settings.AutoFocusInterval, 7);
    // The save also sets the counter, one below the interval: 7 gives 6.
    EXPECT_EQ(AutomationSetups.AutoFocusCounter, 6);
}

// Quick standards are tried first without an unknown, which turns the option off with a warning,
// and then with one but under another acquisition order, which keeps the option and changes the
// order. Neither case aborts the save.
TEST_F(AutomateTest, QuickStandardsNeedAnUnknownAndAUserDefinedOrder) {
    SampleIndex.NumberOfUnknowns = 0;
    fields.UseQuickStandards = true;
    AutomateSave(fields);
    EXPECT_FALSE(RunOptions.UseQuickStandardsFlag);
    EXPECT_FALSE(fields.UseQuickStandards) << "the box is cleared too";
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text.rfind("Warning- Unable to perform Quick standards", 0), 0u);

    SampleIndex.NumberOfUnknowns = 1;
    RunOptions.AcquisitionOrderFlag = 1;
    fields.UseQuickStandards = true;
    op().boxes.clear();
    AutomateSave(fields);
    EXPECT_TRUE(RunOptions.UseQuickStandardsFlag);
    EXPECT_EQ(RunOptions.AcquisitionOrderFlag, 3);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text,
              "Acquisition order option was changed to User Defined to allow use of Quick standard acquisitions");
}

// Covers three conditions for automated peaking: the pre-scan question, a selected channel and a
// sample that is not a wavescan. The question comes up when the pre-scan flag is on; Yes keeps the
// pre-scan, No turns it off and goes on, Cancel aborts with both flags unchanged.
TEST_F(AutomateTest, PeakingNeedsSamplesAndChannelsAndAsksAboutThePreScan) {
    fields.Actions[3] = true;
    PeakLoadFlags({2});  // the Peak Center window's OK
    struct Case {
        const char* what;
        std::optional<MsgBoxAnswer> answer;  // none: the pre-scan is off
        bool refused;
        bool confirmed, preScan;
    };
    const std::vector<Case> cases = {
        {"no pre-scan", std::nullopt, false, false, false},
        {"Yes", MsgBoxAnswer::Yes, false, true, true},
        {"No", MsgBoxAnswer::No, false, false, false},
        {"Cancel", MsgBoxAnswer::Cancel, true, true, true},  // as it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions.PeakCenterPreScanFlag = c.answer.has_value();
        // Set to true before every case, so that a false afterwards proves the save wrote it, as
        // it does when the pre-scan is off or the answer is No.
        AutomationSetups.AutomatePeakPreScanFlag = true;
        if (c.answer) op().answers.push_back(*c.answer);
        if (c.refused)
            EXPECT_THROW(AutomateSave(fields), Abort);
        else
            EXPECT_NO_THROW(AutomateSave(fields));
        EXPECT_EQ(AutomationSetups.AutomatePeakPreScanFlag, c.confirmed);
        EXPECT_EQ(RunOptions.PeakCenterPreScanFlag, c.preScan);
    }

    RunOptions.PeakCenterPreScanFlag = false;
    PeakLoadFlags({});
    op().boxes.clear();
    EXPECT_THROW(AutomateSave(fields), Abort);
    EXPECT_EQ(op().boxes.back().text.rfind("There are no elements currently selected for peaking.", 0), 0u);
    // Both samples now count as wavescans, which leaves none to peak on. No channel is selected
    // either, yet the message is about the samples, so that check comes first.
    SampleIndex.NumberOfWavescans = 2;
    EXPECT_THROW(AutomateSave(fields), Abort);
    EXPECT_EQ(op().boxes.back().text, "Cannot perform an automated peak center because no unknown or standard "
                                      "samples have been created yet");
    fields.NewSampleBasis = 2;
    EXPECT_NO_THROW(AutomateSave(fields)) << "samples of the digitized setups need neither";
}

// The check counts what the Peak Center window's OK left selected, from the
// first channel to the last.
TEST_F(AutomateTest, PeakingTakesTheChannelsThePeakCenterWindowSelected) {
    fields.Actions[3] = true;
    const std::string refusal = "There are no elements currently selected for peaking. First go to the Acquire! or "
                                "Automate! window and click the Peaking button and select the elements to perform "
                                "the peak center on.";
    struct Case {
        std::vector<std::int16_t> channels;
        bool refused;
    };
    // The first and the last channel each count on their own, so the scan has to include both
    // ends. The closing empty list follows {3, 7} to show that loading a selection replaces the
    // one before instead of adding to it.
    const std::vector<Case> cases = {{{}, true}, {{1}, false}, {{MAXCHAN}, false}, {{3, 7}, false}, {{}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.channels));
        PeakLoadFlags(c.channels);
        op().boxes.clear();
        if (c.refused) {
            EXPECT_THROW(AutomateSave(fields), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text, refusal);
            EXPECT_EQ(op().boxes[0].title, "AutomateSave");
        } else {
            EXPECT_NO_THROW(AutomateSave(fields));
            EXPECT_TRUE(op().boxes.empty());
        }
    }
}

// A Cancel aborts the save and leaves the question open, so the second save asks again. Once it
// has been answered Ok the third save must go through without a box; the boxes are cleared just
// before it so that the check sees that call alone.
TEST_F(AutomateTest, TheAutomaticAnalysisQuestionIsAskedOncePerProgramRun) {
    Settings.AutoAnalyzeFlag = true;
    fields.Actions[5] = true;
    op().answers.push_back(MsgBoxAnswer::Cancel);
    EXPECT_THROW(AutomateSave(fields), Abort);
    op().answers.push_back(MsgBoxAnswer::Ok);
    AutomateSave(fields);
    op().boxes.clear();
    AutomateSave(fields);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(AutomateTest, TheEnablesFollowTheActionsAndTheActivities) {
    std::array<bool, 8> actions{};
    AutomateEnables e = AutomateGetEnables(actions);
    EXPECT_FALSE(e.PeakOnAssignedStandards || e.UseQuickStandards || e.UseBeamDeflection ||
                 e.CombineMultipleSampleSetups);
    actions[3] = actions[7] = actions[6] = true;
    e = AutomateGetEnables(actions);
    EXPECT_TRUE(e.PeakOnAssignedStandards && e.UseQuickStandards && e.UseBeamDeflection &&
                e.CombineMultipleSampleSetups);
    EXPECT_TRUE(e.Commands);
    EXPECT_FALSE(e.Conditions) << "the interface sets no condition";
    Settings.BeamCurrentPresent = true;
    EXPECT_TRUE(AutomateGetEnables(actions).Conditions);
    Flags.AutomateInProgress = true;
    e = AutomateGetEnables(actions);
    EXPECT_FALSE(e.Commands);
    EXPECT_FALSE(e.Conditions);
}

// Stands in for the graph and keeps the lines it is told to draw, so a test can compare end points
// and colours. The other drawing calls are accepted and dropped.
class RecordingGraph : public GraphControl {
public:
    struct Line {
        double x1, y1, x2, y2;
        int colour;
    };
    std::vector<Line> lines;
    // From these answers the caller turns data into device units: origin + data x 200 / 100. The
    // data point (10, 10) therefore lands on (30, 40), as the boundary test expects.
    double SDKInfo(int i) const override {
        // Data 0..100 on both axes over 200 device units, origin at 10, 20.
        switch (i) {
            case 1: case 3: return 100;
            case 5: case 6: return 200;
            case 7: return 10;
            case 8: return 20;
            default: return 0;
        }
    }
    void SetXAxisRange(double, double) override {}
    void SetYAxisRange(double, double) override {}
    void SetAxesAutomatic() override {}
    void Draw() override {}
    void GSLineAbs(double x1, double y1, double x2, double y2, int colour) override {
        lines.push_back({x1, y1, x2, y2, colour});
    }
    void GSRText(double, double, std::string_view, int) override {}
    void GSBox2D(double, double, double, double, int, int) override {}
    void GSSetROP(int) override {}
};

// X spans 1000 and Y 200, so Y is widened to 1000 about its middle: 100 - 500 = -400 and 100 + 500
// = 600.
TEST_F(AutomateTest, ThePlotSpansTheLongerRangeAndClosesTheBoundary) {
    const PlotRanges r = AutomatePlotRanges({0, 1000, 500}, {0, 200, 100});
    EXPECT_FLOAT_EQ(r.XMin, 0);
    EXPECT_FLOAT_EQ(r.XMax, 1000);
    EXPECT_FLOAT_EQ(r.YMin, -400);
    EXPECT_FLOAT_EQ(r.YMax, 600);

    RecordingGraph graph;
    PositionPointArrays boundary{{10, 50, 50}, {10, 10, 40}, {0, 0, 0}, {0, 0, 0}};
    // Three points give three lines, the last one closing the triangle. The final argument picks
    // the colour, 4 when false and 0 when true, and a count of 0 draws nothing even though the
    // arrays still hold points.
    AutomatePlotBoundary(graph, boundary, 3, false);
    ASSERT_EQ(graph.lines.size(), 3u);
    EXPECT_DOUBLE_EQ(graph.lines[0].x1, 30);
    EXPECT_DOUBLE_EQ(graph.lines[0].y1, 40);
    EXPECT_DOUBLE_EQ(graph.lines[2].x2, graph.lines[0].x1) << "the last line returns to the first point";
    EXPECT_DOUBLE_EQ(graph.lines[2].y2, graph.lines[0].y1);
    EXPECT_EQ(graph.lines[0].colour, 4);
    graph.lines.clear();
    AutomatePlotBoundary(graph, boundary, 3, true);
    EXPECT_EQ(graph.lines[0].colour, 0);
    graph.lines.clear();
    AutomatePlotBoundary(graph, boundary, 0, false);
    EXPECT_TRUE(graph.lines.empty());
}

// AutomateDeletePositions gets the sample shown in the grid and row numbers from that grid, so it
// must refuse when the list selection has moved to another sample; otherwise rows picked in one
// sample would delete points of another.
TEST_F(AutomateTest, DeletingPointsNeedsTheGridOfTheSelectedSample) {
    AddSample(1, 2, 1, "One", {Point(1, 1), Point(2, 2)});
    AddSample(2, 2, 2, "Two", {Point(5, 5), Point(6, 6)});
    test::FakePositionView view;
    PositionLoadList(2, view);
    PositionSampleRecord s;
    PositionGetSampleData(0, 2, s, view);  // the grid shows sample 2
    view.SetListIndex(0);                  // sample 1 selected
    const std::string before = Dump();
    EXPECT_THROW(AutomateDeletePositions(s, {1}, view), Abort);
    EXPECT_EQ(op().boxes.back().text.rfind("The number of position rows is the selected position sample", 0), 0u);
    EXPECT_EQ(Dump(), before);

    // Loading the grid from sample 1 makes it agree with the selection. Row 2 is then deleted from
    // sample 1, and both points of sample 2 stay.
    PositionGetSampleData(0, 1, s, view);
    AutomateDeletePositions(s, {2}, view);
    EXPECT_EQ(Rows("SELECT PosToRow, PosOrder FROM Position ORDER BY PosToRow, PosOrder"),
              (std::vector<std::string>{"1|1", "2|1", "2|2"}));
    EXPECT_EQ(view.GridPointRows(), 1);
}

// Three samples are selected. No keeps the first, and Yes To All at the second also covers the
// third, so two answers are enough for three samples.
TEST_F(AutomateTest, DeletingSamplesAsksForEachAndOffersUnusedFiducialSets) {
    AddSample(1, 2, 1, "One");
    AddSample(2, 2, 2, "Two");
    AddSample(3, 2, 3, "Three");
    std::string description = "Mount";
    FiducialPoints points{};
    points[1][1] = 1;
    points[2][2] = 1;
    points[3][3] = 1;
    PositionFiducial(2, 4, description, points);
    test::FakePositionView view;
    PositionLoadList(2, view);
    for (int i = 0; i < 3; ++i) view.ListSetSelected(i, true);
    op().allAnswers = {MsgBoxAllAnswer::No, MsgBoxAllAnswer::YesToAll};
    op().answers.push_back(MsgBoxAnswer::Yes);  // delete the unused set 4
    AutomateDeleteSelected(view);
    EXPECT_EQ(Rows("SELECT RowOrder FROM Sample WHERE Types <> 0"), std::vector<std::string>{"1"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Fiducial"), std::vector<std::string>{"0"});
    EXPECT_EQ(view.ListCount(), 1);
}

}  // namespace
}  // namespace tarvelin
