// The digitizing generators on a point sink, their dialogs' checks, and the
// storing of points into the position database behind a fake Automate list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/random.h"
#include "base/text.h"
#include "instrument/demo/demo.h"
#include "positions/digitize.h"
#include "positions/digitize_image.h"
#include "positions/positions_fixture.h"

namespace tarvelin {
namespace {

// Stage axes are counted 1 to 3 for X, Y and Z, while the motor tables are indexed by motor, X
// being 3, Y 4 and Z 5. Arrays such as GridStart take the axis number; MotLoLimit and the like
// take the motor number. Mixing the two up reads another axis without any error. The generators
// and dialogs work through the globals DigitizeSettings, Tables and Settings, so a test sets those
// first and then calls.
class DigitizeTest : public test::PositionsTest {
protected:
    void SetUp() override {
        PositionsTest::SetUp();
        DigitizeSettings = {};
        // One stage unit is one micron on all three axes, so positions, distances and steps are
        // the same number in units and in microns here. Fixtures further down set other factors to
        // keep the two apart.
        Tables.MotUnitsToAngstromMicron[3] = 1;
        Tables.MotUnitsToAngstromMicron[4] = 1;
        Tables.MotUnitsToAngstromMicron[5] = 1;
        Tables.MotLoLimit[5] = -100;
        Tables.MotHiLimit[5] = 100;
        Tables.MotorLabels[5] = "Z";
    }

    // Grid of the dialog for corners (x0, y0)-(x1, y1) and steps in microns.
    static GridFields Grid(float x0, float y0, float x1, float y1, const std::string& sx, const std::string& sy) {
        GridFields f;
        f.Start = {Str(x0), Str(y0), "0"};
        f.Stop = {Str(x1), Str(y1), "0"};
        f.XStep = sx;
        f.YStep = sy;
        return f;
    }

    // The traverse dialog from `start` to `stop` with `points` points.
    static TraverseFields Traverse(const std::array<std::string, 3>& start, const std::array<std::string, 3>& stop,
                                   const std::string& points) {
        TraverseFields f;
        std::copy(start.begin(), start.end(), f.Start.begin());
        std::copy(stop.begin(), stop.end(), f.Stop.begin());
        f.NumberOfPoints = points;
        return f;
    }

    // The dialog step of a generator: the dialog's fields saved as its OK
    // saves them.
    static std::function<bool()> TraverseDialog(const TraverseFields& f) {
        // The fields are captured by copy because the function is called later, when the caller's
        // temporary may be gone. Returning true stands for the dialog's OK; a refused value leaves
        // through the Abort that the save throws.
        return [f] {
            DigitizeSaveTraverse(f);
            return true;
        };
    }
    static std::function<bool()> GridDialog(const GridFields& f) {
        return [f] {
            DigitizeSaveGrid(f);
            return true;
        };
    }

    // A cluster dialog that saves, and a run that saves it as `edit` changes it.
    static ClusterFields GoodCluster() { return {"50", "5", "50", true, 0, "200", "200"}; }
    template <class Edit>
    static std::function<void()> SaveCluster(Edit edit) {
        return [edit] {
            // GoodCluster lists its values in the order of the fields: number of points, least
            // distance, points of the outline, a flag, the shape (0 round, 1 square), the diameter
            // and the width. Starting from fresh good values leaves the edit as the one cause of a
            // refusal.
            ClusterFields f = GoodCluster();
            edit(f);
            DigitizeClusterSave(f);
        };
    }

    // Keeps the points a generator makes without a database. The sink holds a pointer to this
    // object, so the object has to stay in place while the generator runs.
    struct Collected {
        std::vector<PositionRecord> points;
        DigitizePointSink sink() {
            return [this](const PositionRecord& p) { points.push_back(p); };
        }
    };

    // The points made stand at `xy`, in order.
    static void ExpectXY(const std::vector<PositionRecord>& points, const std::vector<std::array<float, 2>>& xy) {
        ASSERT_EQ(points.size(), xy.size());
        for (std::size_t i = 0; i < xy.size(); ++i) {
            EXPECT_FLOAT_EQ(points[i].StageX, xy[i][0]) << i;
            EXPECT_FLOAT_EQ(points[i].StageY, xy[i][1]) << i;
        }
    }

    // A dialog's save that must be refused with one box, leaving the file
    // as it was.
    struct Refusal {
        const char* name;
        std::function<void()> run;
        std::string title, text;
    };
    // Checks four things together: the action throws Abort, it shows exactly one box, the box has
    // the expected title and text, and the database dump is the same before and after. The boxes
    // are cleared first so that one left by an earlier case is not counted.
    void ExpectRefused(const Refusal& c) {
        op().boxes.clear();
        const std::string before = Dump();
        EXPECT_THROW(c.run(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, c.title);
        EXPECT_EQ(op().boxes[0].text, c.text);
        EXPECT_EQ(Dump(), before);
    }

    // Replaces the polygon boundary. The four coordinate lists and BoundaryCount are separate, so
    // they have to be brought to the same length here; the points given have no W, which is filled
    // with 0.
    static void SetBoundary(const std::vector<std::array<float, 3>>& points) {
        DigitizeSettings.Boundary = {};
        for (const auto& p : points) {
            DigitizeSettings.Boundary.X.push_back(p[0]);
            DigitizeSettings.Boundary.Y.push_back(p[1]);
            DigitizeSettings.Boundary.Z.push_back(p[2]);
            DigitizeSettings.Boundary.W.push_back(0);
        }
        DigitizeSettings.BoundaryCount = static_cast<int>(points.size());
    }

    // The text of the last box, or "" for none.
    std::string Last() { return op().boxes.empty() ? "" : op().boxes.back().text; }

    test::Restore<DigitizeSettingsState> digitize_{DigitizeSettings};
    test::Restore<ImageDigitizeState> image_{ImageDigitize};
    test::Restore<InstrumentState> instrument_{Instrument};
};

// Takes the dialog through its own order of calls: the distance first, then the number of points
// or the step worked out from it, then the save, then the generator. A refused case stops after
// the save.
TEST_F(DigitizeTest, TraverseDialogAndPoints) {
    struct Case {
        const char* name;
        std::array<std::string, 3> start, stop;
        bool useStep;
        std::string number, step;
        std::string refusal;                 // empty: accepted
        std::vector<std::array<float, 2>> xy;  // the points made
        std::string shownNumber, fraction, microns;
    };
    // The 4 micron step shows what happens to a remainder: 10 / 4 is 2.5 steps, of which 2 are
    // whole, giving 3 points with .5 of a step or 2 microns left over. The points are then spread
    // evenly over the whole line, 5 apart and not 4, so the stop is reached.
    const std::vector<Case> cases = {
        {"three points", {"0", "0", "0"}, {"10", "0", "0"}, false, "3", "0", "", {{0, 0}, {5, 0}, {10, 0}}, "3", "0", "0"},
        {"a 4 micron step", {"0", "0", "0"}, {"10", "0", "0"}, true, "0", "4", "", {{0, 0}, {5, 0}, {10, 0}}, "3",
         ".5", "2"},
        {"a falling Y", {"0", "0", "0"}, {"10", "-10", "0"}, false, "3", "0", "", {{0, 0}, {5, -5}, {10, -10}}, "3",
         "", ""},
        {"zero distance", {"4", "4", "0"}, {"4", "4", "0"}, false, "3", "0", "Traverse is zero distance in length",
         {}, "", "", ""},
        {"one point", {"0", "0", "0"}, {"10", "0", "0"}, false, "1", "0",
         "Must have at least two points in a traverse (Number Of Points 1 must be between 2 and 32767)", {}, "", "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DigitizeSettings = {};
        op().boxes.clear();
        TraverseFields f = Traverse(c.start, c.stop, c.number);
        f.UseStepSize = c.useStep;
        f.StepSizeInMicrons = c.step;
        DigitizeUpdateDistance(f);
        // Mode 1 works out the number of points from the step size, mode 2 the step size from the
        // number of points. Both need the distance, which is why it is updated on the line before.
        DigitizeUpdateTraverse(c.useStep ? 1 : 2, f);
        if (!c.shownNumber.empty()) {
            EXPECT_EQ(Val(f.NumberOfPoints), Val(c.shownNumber));
        }
        if (!c.fraction.empty()) {
            EXPECT_FLOAT_EQ(static_cast<float>(Val(f.FractionalStepsRemaining)), Val(c.fraction));
        }
        if (!c.microns.empty()) {
            EXPECT_FLOAT_EQ(static_cast<float>(Val(f.MicronsRemaining)), Val(c.microns));
        }
        if (!c.refusal.empty()) {
            EXPECT_THROW(DigitizeSaveTraverse(f), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "DigitizeSaveTraverse");
            EXPECT_EQ(op().boxes[0].text, c.refusal);
            continue;
        }
        DigitizeSaveTraverse(f);
        EXPECT_EQ(DigitizeSettings.TraverseUseStepSize, c.useStep);
        // The generator reads the grid's start, stop and increment for a traverse as well, so the
        // values the traverse save kept are copied across before it is called.
        DigitizeSettings.GridStart = DigitizeSettings.TraverseStart;
        DigitizeSettings.GridStop = DigitizeSettings.TraverseStop;
        DigitizeSettings.GridIncrement = DigitizeSettings.TraverseIncrement;
        Collected made;
        EXPECT_TRUE(DigitizeTraversePoints(PositionRecord{}, made.sink()));
        ExpectXY(made.points, c.xy);
        EXPECT_EQ(op().statusAuto.labels.back(), "Digitizing position  3 of  3");
    }
}

// Each traverse point is worked out from its index, not summed: across a
// 50 mm travel the sums of a single-precision 0.1 mm step drift by 0.1 um.
TEST_F(DigitizeTest, TraversePointsAreWorkedOutFromTheirIndex) {
    // 501 points make 500 steps over 50 mm, so the step is 0.1, which a float cannot hold exactly.
    // The stage Y is the same at both ends and must come out as exactly 3 at each point.
    DigitizeSettings.TraverseNumberOfPoints = 501;
    DigitizeSettings.GridStart[1] = -25;
    DigitizeSettings.GridStop[1] = 25;
    DigitizeSettings.GridIncrement[1] = (25.0f - -25.0f) / 500;  // as the dialog's OK keeps it
    DigitizeSettings.GridStart[2] = DigitizeSettings.GridStop[2] = 3;
    Collected made;
    DigitizeTraversePoints(PositionRecord{}, made.sink());
    ASSERT_EQ(made.points.size(), 501u);
    float sum = -25;
    double sumsDrift = 0;
    for (std::size_t i = 0; i < made.points.size(); ++i) {
        const double exact = -25 + 0.1 * static_cast<double>(i);  // the decimal steps
        // Floats between 16 and 32 lie about 1.9e-6 apart, so a tolerance of 2e-6 allows for
        // rounding the exact position and leaves no room for a drift that grows along the line.
        EXPECT_NEAR(made.points[i].StageX, exact, 2e-6) << i;  // a single's rounding near 25
        EXPECT_EQ(made.points[i].StageY, 3.0f) << i;
        sumsDrift = std::max(sumsDrift, std::fabs(sum - exact));
        sum += DigitizeSettings.GridIncrement[1];
    }
    // Checks the test's own ground: if summing did not drift here, the comparison above would pass
    // for a summing generator too.
    EXPECT_GT(sumsDrift, 1e-4) << "what sums would store";
    EXPECT_EQ(made.points.back().StageX, 25.0f);  // the stop, exactly
}

// A traverse whose sums round past its stop at the travel's end ends at the
// end: every point is stored.
TEST_F(DigitizeTest, ATraverseToTheTravelsEndEndsThere) {
    // Eight points make seven steps, and the seven additions below round to just above 25.4. A
    // point stored from that sum would lie past the stop, so the last one has to equal the stop
    // itself.
    DigitizeSettings.TraverseNumberOfPoints = 8;
    DigitizeSettings.GridStart[1] = 0.1f;
    DigitizeSettings.GridIncrement[1] = (25.4f - 0.1f) / 7;
    DigitizeSettings.GridStop[1] = 25.4f;
    Collected made;
    DigitizeTraversePoints(PositionRecord{}, made.sink());
    float sum = 0.1f;
    for (int i = 1; i < 8; ++i) sum += DigitizeSettings.GridIncrement[1];
    EXPECT_GT(sum, 25.4f);  // what a sum alone would store
    ASSERT_EQ(made.points.size(), 8u);
    EXPECT_EQ(made.points.back().StageX, 25.4f);
}

// A traverse or grid whose span a single-precision step does not divide
// exactly ends on its stop, never a rounding past it (-25 to 25 in 35 steps
// of 1.4285715 sums to 25.0000019), and no point lies outside its ends.
TEST_F(DigitizeTest, ATraverseOrGridEndsOnItsStop) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        long points;
    } traverses[] = {
        {"36 points over 50 mm", -25, -1.5f, 25, 2.5f, 36},
        {"22 points, stop before start", 25, 3.3f, -25, -0.7f, 22},
        {"71 points", -12.7f, 0.1f, 25.4f, 7.3f, 71},
        {"8 points to the travel's end", 0.1f, 0, 25.4f, 0.1f, 8},
    };
    for (const Case& c : traverses) {
        SCOPED_TRACE(c.name);
        DigitizeSettings.TraverseNumberOfPoints = c.points;
        DigitizeSettings.GridStart[1] = c.x0;
        DigitizeSettings.GridStart[2] = c.y0;
        DigitizeSettings.GridStop[1] = c.x1;
        DigitizeSettings.GridStop[2] = c.y1;
        // As the dialog's OK keeps it.
        DigitizeSettings.GridIncrement[1] = (c.x1 - c.x0) / static_cast<float>(c.points - 1);
        DigitizeSettings.GridIncrement[2] = (c.y1 - c.y0) / static_cast<float>(c.points - 1);
        Collected made;
        DigitizeTraversePoints(PositionRecord{}, made.sink());
        ASSERT_EQ(made.points.size(), static_cast<std::size_t>(c.points));
        EXPECT_EQ(made.points.front().StageX, c.x0);
        EXPECT_EQ(made.points.front().StageY, c.y0);
        EXPECT_EQ(made.points.back().StageX, c.x1);
        EXPECT_EQ(made.points.back().StageY, c.y1);
        for (const PositionRecord& p : made.points) {
            EXPECT_TRUE(p.StageX >= std::min(c.x0, c.x1) && p.StageX <= std::max(c.x0, c.x1)) << p.StageX;
            EXPECT_TRUE(p.StageY >= std::min(c.y0, c.y1) && p.StageY <= std::max(c.y0, c.y1)) << p.StageY;
        }
    }
    // A grid of 35 steps of 1.4285715 each way over the same span (the
    // stage's units are microns here).
    op().answers.assign({MsgBoxAnswer::Yes});  // to the many points
    DigitizeSaveGrid(Grid(-25, -25, 25, 25, "1.4285715", "1.4285715"));
    ASSERT_EQ(DigitizeSettings.GridXSteps, 35);
    ASSERT_EQ(DigitizeSettings.GridYSteps, 35);
    Collected grid;
    // The first argument picks the rectangle, 1, or the polygon, 2. 35 steps each way give 36
    // positions each way, 1296 points, all of them within the limits.
    EXPECT_EQ(DigitizeCalculate(1, 1, PositionRecord{}, grid.sink()), 36 * 36);
    ASSERT_EQ(grid.points.size(), 36u * 36u);
    const auto [xLo, xHi] = std::minmax_element(grid.points.begin(), grid.points.end(),
                                                [](const auto& a, const auto& b) { return a.StageX < b.StageX; });
    const auto [yLo, yHi] = std::minmax_element(grid.points.begin(), grid.points.end(),
                                                [](const auto& a, const auto& b) { return a.StageY < b.StageY; });
    EXPECT_EQ(xLo->StageX, -25.0f);
    EXPECT_EQ(xHi->StageX, 25.0f);
    EXPECT_EQ(yLo->StageY, -25.0f);
    EXPECT_EQ(yHi->StageY, 25.0f);
    EXPECT_EQ(grid.points.back().StageY, 25.0f) << "the last row on the stop Y";
}

// A span of 10 with a step of 3 holds three whole steps, so a row has four points and stops at 9.
// The reverse row starts from the stop X, 10, and not from 9, so its points are 10, 7, 4 and 1 and
// do not stand above those of the first row.
TEST_F(DigitizeTest, RasterRunsSerpentineFromTheStopXOnReverseRows) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        std::vector<std::array<float, 2>> xy;
    };
    const std::vector<Case> cases = {
        {"forward", 0, 0, 10, 3, {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 3}, {7, 3}, {4, 3}, {1, 3}}},
        {"start X above stop X", 10, 0, 0, 3, {{10, 0}, {7, 0}, {4, 0}, {1, 0}, {0, 3}, {3, 3}, {6, 3}, {9, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DigitizeSaveGrid(Grid(c.x0, c.y0, c.x1, c.y1, "3", "3"));
        EXPECT_EQ(DigitizeSettings.GridXSteps, 3);
        EXPECT_EQ(DigitizeSettings.GridYSteps, 1);
        Collected made;
        EXPECT_EQ(DigitizeCalculate(1, 1, PositionRecord{}, made.sink()), 8);
        ExpectXY(made.points, c.xy);
        // With 2 as the second argument the points are just counted. The sink passed is an empty
        // function, and calling one throws, so this also shows that counting leaves the sink
        // alone.
        EXPECT_EQ(DigitizeCalculate(1, 2, PositionRecord{}, {}), 8);
    }
}

// Pins the limits of the save. One axis takes at most 2000 steps; the question about many points
// goes by the product of the two step counts, so 31 x 33 = 1023 is asked about and 31 x 32 = 992
// is not. A step larger than its distance gives no whole step and is refused.
TEST_F(DigitizeTest, GridAcceptance) {
    struct Case {
        const char* name;
        GridFields fields;
        std::vector<MsgBoxAnswer> answers;
        std::string box;  // the last box shown, empty for none
        bool accepted;
    };
    const std::string many = " 1023 points (assuming a rectangular grid) is a lot of points, are you sure that you "
                             "want to digitize this many points?";
    const std::vector<Case> cases = {
        {"2000 steps", Grid(0, 0, 2000, 1, "1", "1"), {MsgBoxAnswer::Yes},
         " 2000 points (assuming a rectangular grid) is a lot of points, are you sure that you want to digitize this "
         "many points?",
         true},
        {"2000.1 steps", Grid(0, 0, 2000.1f, 1, "1", "1"), {}, "Too many X or Y steps for this grid", false},
        {"31 x 33 asked, No", Grid(0, 0, 31, 33, "1", "1"), {MsgBoxAnswer::No}, many, false},
        {"31 x 33 asked, Yes", Grid(0, 0, 31, 33, "1", "1"), {MsgBoxAnswer::Yes}, many, true},
        {"31 x 32 not asked", Grid(0, 0, 31, 32, "1", "1"), {}, "", true},
        {"a negative step", Grid(0, 0, 10, 3, "-3", "3"), {}, "", true},
        {"corners on one X", Grid(5, 0, 5, 3, "3", "3"), {}, "X or Y grid distance is zero", false},
        {"step of 0", Grid(0, 0, 10, 3, "0", "3"), {}, "X or Y step size is zero", false},
        {"more step than distance", Grid(0, 0, 1, 3, "3", "3"), {}, "X or Y number of steps is zero", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op().boxes.clear();
        op().answers.assign(c.answers.begin(), c.answers.end());
        if (c.accepted)
            EXPECT_NO_THROW(DigitizeSaveGrid(c.fields));
        else
            EXPECT_THROW(DigitizeSaveGrid(c.fields), Abort);
        EXPECT_EQ(Last(), c.box);
        if (!c.box.empty()) {
            EXPECT_EQ(op().boxes.back().title, "DigitizeSaveGrid");
        }
    }
    // The cases after the negative step are all refused and so leave the saved step alone; the 3
    // read here is still the one that -3 was turned into.
    EXPECT_FLOAT_EQ(DigitizeSettings.GridStepSizes[1], 3) << "the magnitude of the negative step";
}

// While the operator types, a negative step brings up a box at once, although the save would take
// its magnitude. With 3 in both boxes, 10 / 3 gives three whole steps and 4 points on X, 3 / 3
// gives 2 on Y, and the total is 4 x 2 = 8.
TEST_F(DigitizeTest, GridCountsWhileTyping) {
    GridFields f = Grid(0, 0, 10, 3, "-3", "3");
    EXPECT_THROW(DigitizeUpdateGrid(f), Abort);
    EXPECT_EQ(Last(), "Grid step size in microns is too small");
    op().boxes.clear();
    f.XStep = "3";
    DigitizeUpdateGrid(f);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(f.XNumberOfPoints, " 4");
    EXPECT_EQ(f.YNumberOfPoints, " 2");
    EXPECT_EQ(f.TotalPoints, " 8");
}

// With the X limit at 5, the forward row keeps 0 and 3 and loses 6 and 9; the reverse row loses 10
// and 7 and keeps 4 and 1. The return value counts the 4 points kept, while the labels number the
// candidates, hence 1, 2, 7 and 8 of 8.
TEST_F(DigitizeTest, PointsOutsideTheLimitsAreSkippedButCounted) {
    Tables.MotHiLimit[3] = 5;
    DigitizeSaveGrid(Grid(0, 0, 10, 3, "3", "3"));
    Collected made;
    EXPECT_EQ(DigitizeCalculate(1, 1, PositionRecord{}, made.sink()), 4);
    ASSERT_EQ(made.points.size(), 4u);
    EXPECT_FLOAT_EQ(made.points[1].StageX, 3);
    EXPECT_FLOAT_EQ(made.points[2].StageX, 4);
    EXPECT_EQ(op().statusAuto.labels,
              (std::vector<std::string>{"Digitizing position  1 of  8", "Digitizing position  2 of  8",
                                        "Digitizing position  7 of  8", "Digitizing position  8 of  8"}));
}

// The 6001 points go to the sink one by one before the limit is met, so a caller has already
// received them when Abort arrives and must decide what to do with them.
TEST_F(DigitizeTest, RasterStopsAfter6001Points) {
    DigitizeSaveGrid(Grid(0, 0, 100, 100, "1", "1"));  // 101 x 101 candidates
    Collected made;
    EXPECT_THROW(DigitizeCalculate(1, 1, PositionRecord{}, made.sink()), Abort);
    EXPECT_EQ(made.points.size(), 6001u);
    EXPECT_EQ(Last(), "Too many points in grid");
}

TEST_F(DigitizeTest, PolygonRasters) {
    Settings.NumberOfStageMotors = 3;
    // The 10 x 10 square has 11 x 11 raster positions; with the points on one side of the edges
    // left out, 100 remain. The averaged Z is the mean of the corners, (1 + 6 + 6 + 1) / 4 = 3.5.
    // In the last case Z is 60.9 at X 1 and 120.8 at X 2, past the limit of 100, so one column of
    // 10 points is left.
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> boundary;
        bool averaged;
        long count;  // raster points on one side of the edges count as outside
        std::function<float(float x)> z;
    };
    // A tilted square from 0 to 10 (z = 1 + 0.5 x) and an L of 3 squares.
    const std::vector<Case> cases = {
        {"square, plane", {{0, 0, 1}, {10, 0, 6}, {10, 10, 6}, {0, 10, 1}}, false, 100,
         [](float x) { return 1 + 0.5f * x; }},
        {"square, averaged", {{0, 0, 1}, {10, 0, 6}, {10, 10, 6}, {0, 10, 1}}, true, 100,
         [](float) { return 3.5f; }},
        {"L-shape", {{0, 0, 2}, {20, 0, 2}, {20, 10, 2}, {10, 10, 2}, {10, 20, 2}, {0, 20, 2}}, true,
         299,  // three squares' 100 each, less the inner corner's point
         [](float) { return 2.0f; }},
        {"Z beyond its limit", {{0, 0, 1}, {10, 0, 600}, {10, 10, 600}, {0, 10, 1}}, false, 10,
         [](float x) { return 1 + 59.9f * x; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBoundary(c.boundary);
        PolygonFields f;
        f.UseAveragedZ = c.averaged;
        f.XStep = "1";
        f.YStep = "1";
        op().answers.assign(2, MsgBoxAnswer::Yes);
        // The count shown in the dialog and the number returned by the generator come from two
        // calls and have to agree, the limit on Z included.
        DigitizeCalculatePoints(f);
        EXPECT_EQ(Val(f.NumberOfPoints), c.count);
        EXPECT_FALSE(f.Tilt.empty());
        Collected made;
        EXPECT_EQ(DigitizeCalculate(2, 1, PositionRecord{}, made.sink()), c.count);
        for (const PositionRecord& p : made.points) {
            EXPECT_NEAR(p.StageZ, c.z(p.StageX), 1e-3);
            EXPECT_LE(p.StageZ, 100);
            EXPECT_TRUE(p.StageX >= 0 && p.StageX <= 20 && p.StageY >= 0 && p.StageY <= 20);
        }
    }
}

TEST_F(DigitizeTest, APolygonNeedsThreePoints) {
    // Two points are one too few. The count in the dialog and the ranges of the plot are separate
    // ways into the polygon code, and both have to refuse such a boundary.
    SetBoundary({{0, 0, 0}, {1, 1, 0}});
    PolygonFields f;
    f.XStep = f.YStep = "1";
    for (auto run : std::vector<std::function<void()>>{[&] { DigitizeCalculatePoints(f); },
                                                       [] { DigitizePlotPolygonRanges(); }}) {
        op().boxes.clear();
        EXPECT_THROW(run(), Abort);
        EXPECT_EQ(Last(), "You must have at least 3 points to define a polygon");
    }
}

TEST_F(DigitizeTest, TestBoundaryFileTakesTriplesAndTheStageW) {
    Settings.NumberOfStageMotors = 4;
    Settings.WMotor = 6;
    Instrument.MotorPositions[6] = 7;
    // The numbers may be parted by commas or blanks. The third line stops after one value, so
    // reading aborts there, but the two triples before it are kept, each with the W the stage
    // stands at, 7.
    WriteFile("TEST3D.DAT", "1, 2, 3\r\n4 5 6\r\n7\r\n");
    EXPECT_THROW(DigitizeTestPolygon(), Abort);
    EXPECT_EQ(DigitizeSettings.BoundaryCount, 2);
    EXPECT_EQ(op().boxes.back().title, "DigitizeTestPolygon");
    EXPECT_EQ(DigitizeSettings.Boundary.W, (std::vector<float>{7, 7}));
    EXPECT_EQ(DigitizeBoundaryRow(2)[0], " 2");

    std::filesystem::remove(folder() + "TEST3D.DAT");
    op().boxes.clear();
    EXPECT_THROW(DigitizeTestPolygon(), Abort);
    EXPECT_EQ(Last(), "Test file " + folder() + "TEST3D.DAT was not found");
}

TEST_F(DigitizeTest, PolygonPlotSpansTheSameOnBothAxes) {
    SetBoundary({{0, 0, 0}, {100, 0, 0}, {100, 10, 0}, {0, 10, 0}});
    // X spans 100 and Y 10, so Y is widened to 100 about its middle of 5, from 5 - 50 to 5 + 50.
    const PolygonPlotRanges r = DigitizePlotPolygonRanges();
    EXPECT_FLOAT_EQ(r.XMin, 0);
    EXPECT_FLOAT_EQ(r.XMax, 100);
    EXPECT_FLOAT_EQ(r.YMin, -45);
    EXPECT_FLOAT_EQ(r.YMax, 55);
}

TEST_F(DigitizeTest, ABoundaryPointPastTheLastIsRefusedAloud) {
    UseSimulator();
    // The count alone is set to the maximum, with the lists left empty, so the refusal must rest
    // on the count. Setting it back to 0 afterwards makes the count and the lists agree again
    // before a point is added.
    DigitizeSettings.BoundaryCount = kMaxBoundaryPoints;
    EXPECT_THROW(DigitizeAddPolygonPosition(), Abort);
    EXPECT_EQ(op().boxes.back().title, "DigitizeAddPolygonPosition");
    EXPECT_EQ(DigitizeSettings.BoundaryCount, kMaxBoundaryPoints);
    DigitizeSettings.BoundaryCount = 0;
    DigitizeAddPolygonPosition();
    EXPECT_EQ(DigitizeSettings.BoundaryCount, 1);
}

TEST_F(DigitizeTest, ClusterKeepsItsDistancesInMicronsOnEachAxis) {
    Tables.MotUnitsToAngstromMicron[4] = 2;  // a Y stage unit is 2 microns
    DigitizeClusterLoad();
    DigitizeSettings.ClusterNumberOfPoints = 60;
    Randomize(12345);
    StageArray centre{};
    centre[1] = 100;
    centre[2] = 200;
    centre[3] = 3;
    Collected made;
    ASSERT_EQ(DigitizeClusterGenerate(centre, PositionRecord{}, made.sink()), ClusterEnd::Done);
    ASSERT_EQ(made.points.size(), 60u);
    // Turns a stage difference back into microns with the factors in force, 1 for X and 2 for Y.
    // In stage units the round area is an ellipse, reaching 100 from the centre on X but 50 on Y.
    auto microns = [](float dx, float dy) { return std::hypot(dx * 1.0, dy * 2.0); };
    for (std::size_t i = 0; i < made.points.size(); ++i) {
        const PositionRecord& p = made.points[i];
        // The cluster as loaded is 200 microns across, so a point may lie up to 100 from the
        // centre. The loop below compares a point with those before it, which covers each pair
        // once.
        EXPECT_LE(microns(p.StageX - centre[1], p.StageY - centre[2]), 100.0 + 1e-3);
        EXPECT_FLOAT_EQ(p.StageZ, 3);
        for (std::size_t k = 0; k < i; ++k)
            EXPECT_GE(microns(p.StageX - made.points[k].StageX, p.StageY - made.points[k].StageY), 5.0 - 1e-3);
    }
}

TEST_F(DigitizeTest, AnImpossibleClusterIsCrowdedOutAfterItsFirstPoint) {
    // Points 1000 microns apart cannot share an area 0.1 microns across. The first has no
    // neighbour to keep away from and is made; the second finds no place. The generator reports
    // this by its return value and shows no box.
    DigitizeClusterSave({"10000", "1000", "50", true, 0, "0.1", "200"});
    Collected made;
    EXPECT_EQ(DigitizeClusterGenerate(StageArray{}, PositionRecord{}, made.sink()), ClusterEnd::Crowded);
    EXPECT_EQ(made.points.size(), 1u);
    EXPECT_TRUE(op().boxes.empty()) << "the caller warns once the points are kept";
}

TEST_F(DigitizeTest, ClusterOutlines) {
    DigitizeClusterLoad();
    DigitizeSettings.ClusterDiameter = 20;
    StageArray centre{};
    centre[1] = 100;
    centre[2] = 100;
    // The count is passed by reference: it goes in as the number wanted and comes back as the
    // number made. For the square it goes in as 50 and comes back as 4, one for each corner.
    int count = 4;
    PositionPointArrays outline;
    DigitizeClusterBoundary(count, outline, centre);
    ASSERT_EQ(count, 4);
    // A radius of 10 about (100, 100), starting at the right and going clockwise with Y pointing
    // up.
    const float expected[4][2] = {{110, 100}, {100, 90}, {90, 100}, {100, 110}};  // right, bottom, left, top
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(outline.X[static_cast<std::size_t>(i)], expected[i][0], 1e-3) << i;
        EXPECT_NEAR(outline.Y[static_cast<std::size_t>(i)], expected[i][1], 1e-3) << i;
    }
    DigitizeSettings.ClusterShape = 1;
    // A width of 10 puts the corners 5 from the centre, so the first X is 105 and the second Y is
    // 95. The diameter is still 20 and plays no part for the square.
    DigitizeSettings.ClusterWidth = 10;
    count = 50;
    DigitizeClusterBoundary(count, outline, centre);
    EXPECT_EQ(count, 4);
    EXPECT_FLOAT_EQ(outline.X[0], 105);
    EXPECT_FLOAT_EQ(outline.Y[1], 95);
}

// Each entry is a save that has to be refused, run through ExpectRefused. The width is checked
// even though the round shape is chosen, so text left in a box that the shape does not use can
// still refuse the save.
TEST_F(DigitizeTest, RefusalsKeepTheirDialogAndMessage) {
    const std::vector<Refusal> cases = {
        {"no cluster points", SaveCluster([](ClusterFields& f) { f.NumberOfPoints = "0"; }), "DigitizeCluster",
         "Number of Cluster Points 0 is out of range (must be between 1 and 10000)"},
        {"10001 cluster points", SaveCluster([](ClusterFields& f) { f.NumberOfPoints = "10001"; }), "DigitizeCluster",
         "Number of Cluster Points 10001 is out of range (must be between 1 and 10000)"},
        {"0.009 microns apart", SaveCluster([](ClusterFields& f) { f.MinimumDistance = "0.009"; }), "DigitizeCluster",
         "Cluster Minimum Distance 0.009 is out of range (must be between 0.01 and 1000)"},
        {"2 outline points", SaveCluster([](ClusterFields& f) { f.BoundaryNumberOfPoints = "2"; }), "DigitizeCluster",
         "Number of Boundary Points 2 is out of range (must be between 3 and 1000)"},
        {"diameter", SaveCluster([](ClusterFields& f) { f.Diameter = "0.05"; }), "DigitizeCluster",
         "Diameter of Cluster 0.05 is out of range (must be between 0.1 and 10000)"},
        {"width, round chosen", SaveCluster([](ClusterFields& f) { f.Width = "10001"; }), "DigitizeCluster",
         "Width of Cluster 10001 is out of range (must be between 0.1 and 10000)"},
        {"traverse of one point",
         [] {
             TraverseFields f = Traverse({"0", "0", "0"}, {"10", "0", "0"}, "1");
             f.TotalDistance = "10";
             DigitizeSaveTraverse(f);
         },
         "DigitizeSaveTraverse",
         "Must have at least two points in a traverse (Number Of Points 1 must be between 2 and 32767)"},
        {"grid without distance", [] { DigitizeSaveGrid(Grid(0, 0, 0, 0, "1", "1")); }, "DigitizeSaveGrid",
         "X or Y grid distance is zero"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c);
    }
    for (const char* ok : {"1", "10000"}) {
        ClusterFields f = GoodCluster();
        f.NumberOfPoints = ok;
        EXPECT_NO_THROW(DigitizeClusterSave(f));
    }
}

// Every number typed into the digitizing dialogs is read whole and within
// its range: a blank box, text that is no number, a number followed by
// letters and one beyond the box's range are refused naming the box (or with
// the dialog's own range message), and nothing is kept or stored.
TEST_F(DigitizeTest, TypedValuesThatAreNoNumbersAreRefused) {
    const std::string xLimits =
        "(must be between " + StrNoBlank(double(Tables.MotLoLimit[3])) + " and " + StrNoBlank(double(Tables.MotHiLimit[3])) + ")";
    // The range of a stage axis's box: its travel, or any single without a motor.
    const auto limits = [&](int axis) {
        if (axis > Settings.NumberOfStageMotors) return std::string("(must be between -3.4E+38 and 3.4E+38)");
        const int motor = Settings.NumberOfTunableSpecs + axis;
        return "(must be between " + StrNoBlank(double(Tables.MotLoLimit[motor])) + " and " +
               StrNoBlank(double(Tables.MotHiLimit[motor])) + ")";
    };
    // A grid corner's range: the axis's travel widened by the travel on each side.
    const auto corners = [&](int axis) {
        // The travel is added once more on each side: low - (high - low) is 2 x low - high, and
        // likewise at the top. For a travel of -100 to 100 that is -300 to 300.
        const int motor = Settings.NumberOfTunableSpecs + axis;
        const double low = Tables.MotLoLimit[motor], high = Tables.MotHiLimit[motor];
        return "(must be between " + StrNoBlank(2 * low - high) + " and " + StrNoBlank(2 * high - low) + ")";
    };
    const std::string steps = "(must be between -1000000 and 1000000)";
    // Each of these helpers takes an edit and returns a function that builds good fields, applies
    // the edit and saves. The edit is captured by copy since the function is stored in the table
    // and run later in the loop.
    auto traverse = [](auto edit) {
        return [edit] {
            TraverseFields f = Traverse({"0", "0", "0"}, {"10", "20", "0"}, "3");
            f.StepSizeInMicrons = "5";
            edit(f);
            DigitizeSaveTraverse(f);
        };
    };
    auto grid = [](auto edit) {
        return [edit] {
            GridFields f = Grid(0, 0, 10, 3, "3", "3");
            edit(f);
            DigitizeSaveGrid(f);
        };
    };
    auto image = [](auto edit) {
        return [edit] {
            ImageFields f;
            f.Averages = "5";
            f.Channel = 1;
            f.SizeIndex = 3;
            f.Magnification = "400";
            f.Kilovolts = "15";
            f.NumberOfPoints = "50";
            edit(f);
            DigitizeImageSave(f);
        };
    };
    const std::string clusterPoints = " (must be between 1 and 10000)";
    // The wording depends on what was typed: an empty box or one of blanks is called blank, text
    // that does not read as a number to its end is not a number, and a number too large even for a
    // double, such as 1e400, is out of range. NaN and inf count as not a number.
    const std::vector<Refusal> cases = {
        {"letters", traverse([](TraverseFields& f) { f.Start[0] = "abc"; }), "DigitizeSaveTraverse",
         "X Start Position abc is not a number " + xLimits},
        {"digits then letters", traverse([](TraverseFields& f) { f.Stop[1] = "12abc"; }), "DigitizeSaveTraverse",
         "Y Stop Position 12abc is not a number " + limits(2)},
        {"blank end", traverse([](TraverseFields& f) { f.Stop[2] = " "; }), "DigitizeSaveTraverse",
         "Z Stop Position is blank " + limits(3)},
        {"end beyond a double", traverse([](TraverseFields& f) { f.Start[0] = "1e400"; }), "DigitizeSaveTraverse",
         "X Start Position 1e400 is out of range " + xLimits},
        {"end off the stage", traverse([](TraverseFields& f) { f.Start[0] = "1e308"; }), "DigitizeSaveTraverse",
         "X Start Position 1e308 is out of range " + xLimits},
        {"NaN points", traverse([](TraverseFields& f) { f.NumberOfPoints = "NaN"; }), "DigitizeSaveTraverse",
         "Number Of Points NaN is not a number (must be between 2 and 32767)"},
        {"blank points", traverse([](TraverseFields& f) { f.NumberOfPoints = ""; }), "DigitizeSaveTraverse",
         "Number Of Points is blank (must be between 2 and 32767)"},
        {"1e308 points", traverse([](TraverseFields& f) { f.NumberOfPoints = "1e308"; }), "DigitizeSaveTraverse",
         "Too many points in a traverse (Number Of Points 1e308 must be between 2 and 32767)"},
        {"32768 points", traverse([](TraverseFields& f) { f.NumberOfPoints = "32768"; }), "DigitizeSaveTraverse",
         "Too many points in a traverse (Number Of Points 32768 must be between 2 and 32767)"},
        {"-1e308 points", traverse([](TraverseFields& f) { f.NumberOfPoints = "-1e308"; }), "DigitizeSaveTraverse",
         "Must have at least two points in a traverse (Number Of Points -1e308 must be between 2 and 32767)"},
        {"step option, step of letters", traverse([](TraverseFields& f) {
             f.UseStepSize = true;
             f.StepSizeInMicrons = "abc";
         }),
         "DigitizeSaveTraverse", "Step Size in Microns abc is not a number (must be between 0 and 3.4E+38)"},
        {"grid corner", grid([](GridFields& f) { f.Start[1] = "abc"; }), "DigitizeSaveGrid",
         "Y Start Position abc is not a number " + corners(2)},
        {"grid step blank", grid([](GridFields& f) { f.XStep = ""; }), "DigitizeSaveGrid",
         "X Grid Step Size In Microns is blank " + steps},
        {"grid step past a single", grid([](GridFields& f) { f.YStep = "1e39"; }), "DigitizeSaveGrid",
         "Y Grid Step Size In Microns 1e39 is out of range " + steps},
        {"polygon step",
         [] {
             SetBoundary({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
             PolygonFields f;
             f.XStep = "3";
             f.YStep = "3x";
             DigitizeSaveGrid(f);
         },
         "DigitizeSaveGrid", "Y Grid Step Size In Microns 3x is not a number " + steps},
        {"cluster points blank", SaveCluster([](ClusterFields& f) { f.NumberOfPoints = ""; }), "DigitizeCluster",
         "Number of Cluster Points is blank" + clusterPoints},
        {"cluster points letters", SaveCluster([](ClusterFields& f) { f.NumberOfPoints = "abc"; }), "DigitizeCluster",
         "Number of Cluster Points abc is not a number" + clusterPoints},
        {"cluster points 12abc", SaveCluster([](ClusterFields& f) { f.NumberOfPoints = "12abc"; }), "DigitizeCluster",
         "Number of Cluster Points 12abc is not a number" + clusterPoints},
        {"cluster distance NaN", SaveCluster([](ClusterFields& f) { f.MinimumDistance = "NaN"; }), "DigitizeCluster",
         "Cluster Minimum Distance NaN is not a number (must be between 0.01 and 1000)"},
        {"cluster outline blank", SaveCluster([](ClusterFields& f) { f.BoundaryNumberOfPoints = " "; }),
         "DigitizeCluster", "Number of Boundary Points is blank (must be between 3 and 1000)"},
        {"cluster diameter 1e308", SaveCluster([](ClusterFields& f) { f.Diameter = "1e308"; }), "DigitizeCluster",
         "Diameter of Cluster 1e308 is out of range (must be between 0.1 and 10000)"},
        // Nothing is kept when a later box is refused.
        {"cluster width after good points", SaveCluster([](ClusterFields& f) {
             f.NumberOfPoints = "77";
             f.Width = "abc";
         }),
         "DigitizeCluster", "Width of Cluster abc is not a number (must be between 0.1 and 10000)"},
        {"image averages blank", image([](ImageFields& f) { f.Averages = ""; }), "DigitizeImageSave",
         "A/D averages is blank (must be between 1 and 1000)"},
        {"image averages 0,5", image([](ImageFields& f) { f.Averages = "0,5"; }), "DigitizeImageSave",
         "A/D averages 0,5 is not a number (must be between 1 and 1000)"},
        {"image averages 1001", image([](ImageFields& f) { f.Averages = "1001"; }), "DigitizeImageSave",
         "A/D averages 1001 is out of range (must be between 1 and 1000)"},
        {"image magnification 5", image([](ImageFields& f) { f.Magnification = "5"; }), "DigitizeImageSave",
         "Magnification 5 is out of range (must be between 10 and 100000)"},
        {"image magnification", image([](ImageFields& f) { f.Magnification = "4OO"; }), "DigitizeImageSave",
         "Magnification 4OO is not a number (must be between 10 and 100000)"},
        {"image kilovolts", image([](ImageFields& f) { f.Kilovolts = "inf"; }), "DigitizeImageSave",
         "Kilovolts inf is not a number (must be between 1 and 100)"},
        {"image points NaN", image([](ImageFields& f) { f.NumberOfPoints = "NaN"; }), "DigitizeImageSave",
         "Number of Points NaN is not a number (must be between 2 and 32000)"},
        {"image points blank", image([](ImageFields& f) { f.NumberOfPoints = ""; }), "DigitizeImageSave",
         "Number of Points is blank (must be between 2 and 32000)"},
        {"image points 1e308", image([](ImageFields& f) { f.NumberOfPoints = "1e308"; }), "DigitizeImageSave",
         "Too many points in a traverse (Number of Points 1e308 must be between 2 and 32000)"},
        {"image points 1", image([](ImageFields& f) { f.NumberOfPoints = "1"; }), "DigitizeImageSave",
         "Must have at least two points in a traverse (Number of Points 1 must be between 2 and 32000)"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a field that is not zero after the refusal was stored by it.
        // That is what the zero checks at the end of the loop rely on.
        DigitizeSettings = {};
        // The image dialog's magnification is not kept when its kilovolts
        // are refused.
        Settings.DefaultMagnification = 1234;
        // These values differ from what the image helper would save, 5 averages, channel 1 and
        // size index 3, so a partial save would show.
        ImageDigitize.ImageAverages = 77;
        ImageDigitize.ImageChannel = 2;
        ImageDigitize.ImageSizeIndex = 0;
        ImageDigitize.ImageWidth = ImageDigitize.ImageHeight = 0;
        const ImageDigitizeState image = ImageDigitize;
        ExpectRefused(c);
        EXPECT_EQ(Settings.DefaultMagnification, 1234);
        // Nor the image's averages, channel or size.
        EXPECT_EQ(ImageDigitize.ImageAverages, image.ImageAverages);
        EXPECT_EQ(ImageDigitize.ImageChannel, image.ImageChannel);
        EXPECT_EQ(ImageDigitize.ImageSizeIndex, image.ImageSizeIndex);
        EXPECT_EQ(ImageDigitize.ImageWidth, image.ImageWidth);
        EXPECT_EQ(DigitizeSettings.TraverseNumberOfPoints, 0);
        EXPECT_EQ(DigitizeSettings.GridXSteps, 0);
        // Nor a grid's corners (the polygon's extent included).
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(DigitizeSettings.GridStart[k], 0) << k;
            EXPECT_EQ(DigitizeSettings.GridStop[k], 0) << k;
        }
        EXPECT_EQ(DigitizeSettings.ClusterNumberOfPoints, 0);
    }
}

// A grid corner may lie off the stage by up to its axis's whole travel (the
// raster skips the points off it); one further is refused naming the box,
// what was typed and the axis's own range, and nothing is kept. X travels 0
// to 200, so its corners lie in -200 to 400; Y travels -50 to 30, so -130 to
// 110. An axis the stage does not have takes any single.
TEST_F(DigitizeTest, AGridCornerFarOffTheStageIsRefusedWithItsAxisRange) {
    Settings.NumberOfStageMotors = 3;
    // The motor of an axis is NumberOfTunableSpecs plus the axis number; the limits below are set
    // through it and so reach the axes the dialog checks.
    const int x = Settings.NumberOfTunableSpecs + 1, y = Settings.NumberOfTunableSpecs + 2;
    Tables.MotLoLimit[x] = 0;
    Tables.MotHiLimit[x] = 200;
    Tables.MotLoLimit[y] = -50;
    Tables.MotHiLimit[y] = 30;
    const std::string xRange = "(must be between -200 and 400)", yRange = "(must be between -130 and 110)";
    struct Case {
        const char* name;
        int stageAxes;
        std::array<std::string, 3> start, stop;
        std::string refusal;  // empty where the grid is taken
    };
    // X travels 200 units, so 400 = 200 + 200 is taken and 400.5 is refused; Y travels 80, so -130
    // = -50 - 80 is taken and -130.5 refused. A Y of 300 would pass with the limits of X, which
    // shows that the axis's own are used. With two stage axes Z has no travel and is held to what
    // a float can hold.
    const std::vector<Case> cases = {
        {"X 1e30", 3, {"1e30", "0", "0"}, {"10", "20", "0"}, "X Start Position 1e30 is out of range " + xRange},
        {"Y 1e38", 3, {"0", "0", "0"}, {"10", "1e38", "0"}, "Y Stop Position 1e38 is out of range " + yRange},
        {"X just past its widened travel", 3, {"0", "0", "0"}, {"400.5", "20", "0"},
         "X Stop Position 400.5 is out of range " + xRange},
        {"Y just below its widened travel", 3, {"0", "-130.5", "0"}, {"10", "20", "0"},
         "Y Start Position -130.5 is out of range " + yRange},
        {"Y within X's range but past its own", 3, {"0", "0", "0"}, {"10", "300", "0"},
         "Y Stop Position 300 is out of range " + yRange},
        {"Z the stage has not, past a single", 2, {"0", "0", "1e39"}, {"10", "20", "0"},
         "Z Start Position 1e39 is out of range (must be between -3.4E+38 and 3.4E+38)"},
        {"corners just off the stage", 3, {"-20", "-60", "0"}, {"10", "20", "0"}, ""},
        {"corners at the widened ends", 3, {"400", "110", "0"}, {"-200", "-130", "0"}, ""},
        {"Z the stage has not, far off", 2, {"0", "0", "1e30"}, {"60", "60", "-1e30"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings.NumberOfStageMotors = static_cast<std::int16_t>(c.stageAxes);
        DigitizeSettings = {};
        for (int k = 1; k <= 3; ++k) {
            // The start becomes 7, 8, 9 and the stop 4, 5, 6, none of them typed in a case, so
            // corners written before a refusal would be noticed.
            DigitizeSettings.GridStart[k] = static_cast<float>(k + 6);
            DigitizeSettings.GridStop[k] = static_cast<float>(k + 3);
        }
        const StageArray start = DigitizeSettings.GridStart, stop = DigitizeSettings.GridStop;
        GridFields f;
        std::copy(c.start.begin(), c.start.end(), f.Start.begin());
        std::copy(c.stop.begin(), c.stop.end(), f.Stop.begin());
        // A step of 30 keeps the accepted grids small: the widest, 600 by 240, has 20 x 8 = 160
        // steps, so no question about many points comes up.
        f.XStep = "30";
        f.YStep = "30";
        if (!c.refusal.empty()) {
            ExpectRefused({c.name, [&] { DigitizeSaveGrid(f); }, "DigitizeSaveGrid", c.refusal});
            EXPECT_EQ(DigitizeSettings.GridStart, start);
            EXPECT_EQ(DigitizeSettings.GridStop, stop);
            EXPECT_EQ(DigitizeSettings.GridStepSizes[1], 0);
            continue;
        }
        op().boxes.clear();
        EXPECT_NO_THROW(DigitizeSaveGrid(f));
        EXPECT_TRUE(op().boxes.empty());
        for (int k = 1; k <= 3; ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            EXPECT_FLOAT_EQ(DigitizeSettings.GridStart[k], Val(c.start[i])) << k;
            EXPECT_FLOAT_EQ(DigitizeSettings.GridStop[k], Val(c.stop[i])) << k;
        }
    }
}

// While the operator types, a box without a number shows no distance or
// count rather than one worked out from 0, and puts up no box.
TEST_F(DigitizeTest, HalfTypedBoxesShowNothing) {
    TraverseFields f;
    f.Start = {"0", "0", "0"};
    f.Stop = {"3", "4", "0"};
    DigitizeUpdateDistance(f);
    EXPECT_EQ(f.TotalDistance, " 5.00000");
    // Once the stop X reads 3abc both distances are blanked, so no old figure stays beside text
    // that no longer matches it.
    f.Stop[0] = "3abc";
    DigitizeUpdateDistance(f);
    EXPECT_EQ(f.TotalDistance, "");
    EXPECT_EQ(f.DistanceInMicrons, "");
    // The distance is filled in by hand, since the call above blanked it and the next checks are
    // about the number of points and the step. Neither 1e308 points nor a step of 1e-30 gives a
    // usable result, so the other box keeps what it held.
    f.DistanceInMicrons = "10";
    f.NumberOfPoints = "1e308";
    f.StepSizeInMicrons = "old";
    DigitizeUpdateTraverse(2, f);
    EXPECT_EQ(f.StepSizeInMicrons, "old");
    f.StepSizeInMicrons = "1e-30";  // a step that would ask for 1e31 points
    f.NumberOfPoints = "3";
    DigitizeUpdateTraverse(1, f);
    EXPECT_EQ(f.NumberOfPoints, "3");
    GridFields g = Grid(0, 0, 10, 3, "", "3");
    DigitizeUpdateGrid(g);
    EXPECT_EQ(g.XNumberOfPoints, "");
    EXPECT_EQ(g.TotalPoints, "");
    EXPECT_TRUE(op().boxes.empty());
}

// --- Storing into the selected sample.

class DigitizeStoreTest : public DigitizeTest {
protected:
    // The simulator takes the place of the instrument, and sample row 1 is an unknown (type 2)
    // without points. Choosing option 2 fills the list with the unknowns, so that sample is the
    // one the commands store into.
    void SetUp() override {
        DigitizeTest::SetUp();
        UseSimulator();
        AddSample(1, 2, 1, "One");
        view.ClickOption(2);
    }
    // The context refers to the fixture's fields and does not copy them: a test may change a field
    // after making the context, and the command sees the change.
    DigitizeContext Context() { return DigitizeContext{view, fields, hidden, {}}; }

    test::FakePositionView view;
    DigitizeFields fields;
    // Records each time the Automate window is hidden, false, or shown, true. A command that ran
    // to its end or was cancelled has to leave the pair false, true; a refusal before the window
    // is hidden leaves nothing.
    std::function<void(bool)> hidden = [this](bool visible) { automateShown.push_back(visible); };
    std::vector<bool> automateShown;
};

TEST_F(DigitizeStoreTest, ARefusedPointIsNeitherStoredNorInTheGrid) {
    // The point at X 20000 is refused, and that has to happen before the database and the grid are
    // changed. The point that follows gets number 1, which shows that the refused one used none
    // up.
    PositionRecord p = Point(20000, 0);
    EXPECT_THROW(DigitizeAddPosition(p, view), Abort);
    EXPECT_EQ(PositionGetNumberOfRows(1), 0);
    EXPECT_EQ(view.GridPointRows(), 0);
    DigitizeAddPosition(Point(1, 2), view);
    EXPECT_EQ(view.GridPointRows(), 1);
    EXPECT_EQ(view.GridRow(1)[0], " 1");
}

TEST_F(DigitizeStoreTest, ABeamCentreStaysWhileTheSampleHasNoPoints) {
    PositionSampleRecord s;
    PositionGetSample(1, s);
    s.BeamCenter[1] = 12;
    s.BeamCenter[2] = 34;
    PositionEditSample(1, s);
    // With no points there is nothing to centre on, so the stored centre of 12, 34 stays. With
    // points at (2, 4) and (6, 10) it becomes (4, 7), halfway between them.
    DigitizeUpdateForBeamDeflection(1);
    PositionGetSample(1, s);
    EXPECT_FLOAT_EQ(s.BeamCenter[1], 12);
    EXPECT_FLOAT_EQ(s.BeamCenter[2], 34);
    DigitizeAddPosition(Point(2, 4), view);
    DigitizeAddPosition(Point(6, 10), view);
    DigitizeUpdateForBeamDeflection(1);
    PositionGetSample(1, s);
    EXPECT_FLOAT_EQ(s.BeamCenter[1], 4);
    EXPECT_FLOAT_EQ(s.BeamCenter[2], 7);
}

TEST_F(DigitizeStoreTest, CancelledGridKeepsWhatItStoredInOneCommit) {
    int pumped = 0;
    // The command lets events run between points, which is where a Cancel from the status box
    // arrives. Setting the flag at the third pump leaves two points in the sample.
    onPump = [&] {
        if (++pumped == 3) Flags.AbortFlag = true;
    };
    DigitizeContext context = Context();
    DigitizeGrid(1, context, GridDialog(Grid(0, 0, 10, 3, "3", "3")));
    EXPECT_EQ(PositionGetNumberOfRows(1), 2);
    EXPECT_EQ(view.GridPointRows(), 2);
    // The command clears the flag itself, since a flag left up could stop the next command as
    // well. It also closes the transaction and brings the Automate window back, so a cancel ends
    // like a full run, with fewer points.
    EXPECT_FALSE(Flags.AbortFlag);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    EXPECT_EQ(automateShown, (std::vector<bool>{false, true}));
    EXPECT_FALSE(op().statusAuto.visible);
}

TEST_F(DigitizeStoreTest, AGridStoppedByARefusedPointKeepsThePointsBefore) {
    Tables.MotHiLimit[3] = 10000;
    DigitizeContext context = Context();
    // Set after the context was made, which works because the context refers to the fields. Since
    // the very first point is turned down, none remains; the window still comes back and no
    // transaction stays open, although the command ends by an exception.
    fields.GrainNumber = "0";  // refused by the database at the first point
    EXPECT_THROW(DigitizeGrid(1, context, GridDialog(Grid(0, 0, 10, 3, "3", "3"))), Abort);
    EXPECT_EQ(PositionGetNumberOfRows(1), 0);
    EXPECT_EQ(view.GridPointRows(), 0);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    EXPECT_EQ(automateShown, (std::vector<bool>{false, true}));
}

TEST_F(DigitizeStoreTest, ClusterStoresItsOutlineAndCentre) {
    Randomize(7);
    DigitizeClusterLoad();
    DigitizeSettings.ClusterNumberOfPoints = 5;
    DigitizeSettings.ClusterBoundaryNumberOfPoints = 8;
    DigitizeContext context = Context();
    DigitizeCluster(context, [] { return true; });
    EXPECT_EQ(PositionGetNumberOfRows(1), 5);
    int count = 0;
    PositionPointArrays boundary;
    PositionDigitize(1, 1, count, boundary);
    EXPECT_EQ(count, 8);
    // The status box goes through two phases, making the points and then storing them, so the
    // first label is looked for anywhere and the second has to be the last.
    const auto& labels = op().statusAuto.labels;
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Digitizing cluster position  5 of  5"), labels.end());
    EXPECT_EQ(labels.back(), "Storing position  5 of  5");
}

// Points 5 microns apart in a round area of 20 microns: a few fit, then no
// candidate in 20000 is far enough from them. The points found stay in the
// position sample, stored before the warning says how many; the outline and
// the beam centre are left alone.
TEST_F(DigitizeStoreTest, ACrowdedClusterKeepsThePointsFoundAndSaysHowMany) {
    Randomize(11);
    DigitizeClusterLoad();
    DigitizeSettings.ClusterNumberOfPoints = 200;
    DigitizeSettings.ClusterMinimumDistance = 5;
    DigitizeSettings.ClusterDiameter = 20;
    DigitizeSettings.ClusterBoundaryNumberOfPoints = 8;
    DigitizeContext context = Context();
    int storedWhenWarned = -1;
    // Runs at the moment the warning is shown, so it sees the order of events: the points are
    // committed and the status box is gone before the operator is asked to read anything. Checks
    // after the command could not tell this.
    op().onBox = [&](const test::ShownBox&) {
        storedWhenWarned = PositionGetNumberOfRows(1);
        EXPECT_FALSE(op().statusAuto.visible) << "the status box is hidden first";
        EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    };
    EXPECT_THROW(DigitizeCluster(context, [] { return true; }), Abort);
    op().onBox = nullptr;
    const int kept = PositionGetNumberOfRows(1);
    // How many points fit depends on the random draw, so the test bounds the number and then
    // requires the database, the grid and the message to agree on it.
    EXPECT_GT(kept, 1);
    EXPECT_LT(kept, 200);
    EXPECT_EQ(storedWhenWarned, kept);
    EXPECT_EQ(view.GridPointRows(), kept);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DigitizeClusterRandom");
    EXPECT_EQ(op().boxes[0].text, "The minimum distance parameter is too large or the cluster diameter/width is too "
                                  "small for this many cluster points: " +
                                      std::to_string(kept) + " of 200 points were found and kept in the position sample");
    int count = 0;
    PositionPointArrays boundary;
    PositionDigitize(1, 1, count, boundary);
    EXPECT_EQ(count, 0) << "no outline for a cluster that was not drawn whole";
    EXPECT_EQ(automateShown, (std::vector<bool>{false, true}));
}

// A point count the selected sample cannot number after its last point is
// refused before anything is stored, by every generator; one that fits
// exactly is stored whole.
TEST_F(DigitizeStoreTest, ACountTheSampleCannotHoldIsRefusedBeforeAnythingIsStored) {
    // One point numbered 32760 leaves the numbers 32761 to 32767, seven in all. The sample holds a
    // single point, so the room is worked out from the highest number and not from the number of
    // rows.
    PositionAddPosition(1, 32760, Point(1, 2));
    PositionSampleRecord shown;
    PositionGetSampleData(0, 1, shown, view);
    ASSERT_EQ(view.GridPointRows(), 1);
    const std::string room = "The selected position sample has room for 7 more points (a position sample holds "
                             "point numbers up to 32767), not for ";
    struct Case {
        const char* name;
        std::function<void(DigitizeContext&)> run;
        std::string title, text;
    };
    // Each generator asks for eight points, one more than fits; the grid does so with 9 / 3 + 1 =
    // 4 columns and 2 rows.
    const std::vector<Case> cases = {
        {"traverse of 8",
         [](DigitizeContext& c) {
             DigitizeLinearTraverse(c, TraverseDialog(Traverse({"0", "0", "0"}, {"7", "0", "0"}, "8")));
         },
         "DigitizeLinearTraverse", room + "8"},
        {"grid of 8", [](DigitizeContext& c) { DigitizeGrid(1, c, GridDialog(Grid(0, 0, 9, 3, "3", "3"))); },
         "DigitizeGrid", room + "8"},
        {"cluster of 8",
         [](DigitizeContext& c) {
             DigitizeCluster(c, [] {
                 DigitizeClusterSave({"8", "0.01", "50", true, 0, "200", "200"});
                 return true;
             });
         },
         "DigitizeCluster", room + "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op().boxes.clear();
        op().answers.assign({MsgBoxAnswer::Yes});  // append to the sample's points
        const std::string before = Dump();
        DigitizeContext context = Context();
        EXPECT_THROW(c.run(context), Abort);
        EXPECT_EQ(op().boxes.back().title, c.title);
        EXPECT_EQ(op().boxes.back().text, c.text);
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(view.GridPointRows(), 1);
    }
    op().answers.assign({MsgBoxAnswer::Yes});
    DigitizeContext context = Context();
    // Seven points fit exactly and take the last number, 32767. After that even a single point is
    // refused, with room for 0.
    DigitizeLinearTraverse(context, TraverseDialog(Traverse({"0", "0", "0"}, {"6", "0", "0"}, "7")));
    EXPECT_EQ(PositionGetNumberOfRows(1), 8);
    EXPECT_EQ(view.GridRow(8)[0], " 32767");
    op().boxes.clear();
    EXPECT_THROW(DigitizeAddPosition(Point(1, 1), view), Abort);
    EXPECT_EQ(Last(), room.substr(0, room.find(" 7 ")) + " 0 more points (a position sample holds point numbers up "
                                                          "to 32767), not for 1");
    EXPECT_EQ(PositionGetNumberOfRows(1), 8);
}

// The points of a grid are stored as the operator watches: "Storing position
// k of n" as they go in, the grid's rows with them. A Cancel there ends the
// store between two points: exactly the points stored before it stay, each
// whole, numbered on from 1, and the grid shows exactly those; nothing is
// left pending.
TEST_F(DigitizeStoreTest, ACancelWhileStoringKeepsExactlyThePointsStoredEachWhole) {
    std::vector<std::string> storing;
    onPump = [&] {
        const std::string& shown = op().statusAuto.labels.back();
        // The points are made before they are stored, with labels of their own; pumps during that
        // phase are passed over.
        if (shown.rfind("Storing position", 0) != 0) return;
        storing.push_back(shown);
        // Checked from inside the event loop: whatever runs there finds as many rows in the
        // database and in the grid as storing labels shown so far.
        EXPECT_EQ(PositionGetNumberOfRows(1), static_cast<int>(storing.size())) << "committed before events run";
        EXPECT_EQ(view.GridPointRows(), static_cast<int>(storing.size()));
        if (storing.size() == 5) Flags.AbortFlag = true;
    };
    DigitizeContext context = Context();
    // 11 x 6 points, 3 microns apart in X and 4 in Y.
    DigitizeGrid(1, context, GridDialog(Grid(0, 0, 30, 20, "3", "4")));
    onPump = nullptr;
    ASSERT_EQ(storing.size(), 5u);
    EXPECT_EQ(storing.front(), "Storing position  1 of  66");
    EXPECT_EQ(storing.back(), "Storing position  5 of  66");
    EXPECT_EQ(Rows("SELECT PosOrder, StageX, StageY, GrainNumber FROM Position ORDER BY PosOrder"),
              (std::vector<std::string>{"1|0|0|1", "2|3|0|1", "3|6|0|1", "4|9|0|1", "5|12|0|1"}));
    ASSERT_EQ(view.GridPointRows(), 5);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(view.GridRow(k)[0], " " + std::to_string(k));
    EXPECT_FALSE(Flags.AbortFlag);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
    EXPECT_EQ(automateShown, (std::vector<bool>{false, true}));
}

// A traverse cancelled from the status box keeps the points stored before
// the cancel, and the grid shows exactly those.
TEST_F(DigitizeStoreTest, ACancelledTraverseShowsWhatItStored) {
    int pumped = 0;
    onPump = [&] {
        // The fourth pump stops the command before a fourth point is taken up. Ten points over 90
        // units are 10 apart, so the three kept stand at X 0, 10 and 20.
        if (++pumped == 4) Flags.AbortFlag = true;
    };
    DigitizeContext context = Context();
    DigitizeLinearTraverse(context, TraverseDialog(Traverse({"0", "0", "0"}, {"90", "90", "0"}, "10")));
    EXPECT_EQ(PositionGetNumberOfRows(1), 3);
    ASSERT_EQ(view.GridPointRows(), 3);
    EXPECT_EQ(Rows("SELECT PosOrder, StageX FROM Position ORDER BY PosOrder"),
              (std::vector<std::string>{"1|0", "2|10", "3|20"}));
    EXPECT_EQ(view.GridRow(3)[0], " 3");
    EXPECT_FALSE(Flags.AbortFlag);
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);
}

TEST_F(DigitizeStoreTest, NewUnknownsNumberOnFromTheHighest) {
    // The highest unknown is 17, so the new sample becomes 18: the number follows the highest in
    // use and not the count of samples. Its row in the database is 4, the next after the three
    // added.
    AddSample(2, 2, 17, "Seventeen");
    AddSample(3, 1, 4, "A standard");
    view.ClickOption(1);  // the list fill refreshes the highest numbers
    fields.Type = 2;
    fields.SampleName = "new grain";
    DigitizeContext context = Context();
    DigitizeNewSample(context);
    PositionSampleRecord s;
    PositionGetSample(4, s);
    EXPECT_EQ(s.Numbers, 18);
    EXPECT_EQ(s.Names, "new grain");
    EXPECT_EQ(view.option, 2);
    EXPECT_EQ(view.ListItem(view.ListIndex()).Data, 4);
    EXPECT_TRUE(PositionLists.PositionReloadFlag);
}


// --- Both axes of every raster on a stage whose axes differ in scale.

// X is 0.5 microns per stage unit and Y 2, the stage stands away from the
// origin at X 100, Y -40 and Z 7.5, and every point the commands store is
// compared with the positions worked out by hand below.
class DigitizeUnequalAxesTest : public DigitizeStoreTest {
protected:
    void SetUp() override {
        DigitizeStoreTest::SetUp();
        Settings.NumberOfStageMotors = 3;
        Tables.MotUnitsToAngstromMicron[3] = 0.5f;
        Tables.MotUnitsToAngstromMicron[4] = 2;
        UseSimulator();  // again, now with its Z axis
        MoveStage(100, -40, 7.5f);
    }
    // Places the stage at once by writing both the known position and the simulator's target; with
    // just one of them set, the two could disagree at a later reading.
    static void MoveStage(float x, float y, float z) {
        const float at[] = {x, y, z};
        for (int m = 3; m <= 5; ++m) {
            Instrument.MotorPositions[m] = at[m - 3];
            Demo.DemoTargetPositions[m] = at[m - 3];
        }
    }
    // The stored points of the sample, in order.
    static std::vector<PositionRecord> Stored() {
        std::vector<PositionRecord> out;
        const int n = PositionGetNumberOfRows(1);
        for (int i = 1; i <= n; ++i) {
            PositionRecord p;
            PositionGetPosition(1, static_cast<std::int16_t>(i), p);
            out.push_back(p);
        }
        return out;
    }
    // Compares what was read back from the database, so an error in storing shows up as well as
    // one in the raster. The tolerance of 1e-4 is far below the smallest step tested, 0.5 units.
    static void ExpectStored(const std::vector<std::array<float, 3>>& xyz) {
        const std::vector<PositionRecord> points = Stored();
        ASSERT_EQ(points.size(), xyz.size());
        for (std::size_t i = 0; i < xyz.size(); ++i) {
            EXPECT_NEAR(points[i].StageX, xyz[i][0], 1e-4) << "point " << i + 1;
            EXPECT_NEAR(points[i].StageY, xyz[i][1], 1e-4) << "point " << i + 1;
            EXPECT_NEAR(points[i].StageZ, xyz[i][2], 1e-4) << "point " << i + 1;
        }
    }
};

// A grid step in microns becomes a step in stage units by its own axis's
// factor: 1.5 microns on X are 3 stage units, 4 microns on Y are 2.
TEST_F(DigitizeUnequalAxesTest, RectangularGridStepsEachAxisByItsOwnFactor) {
    DigitizeContext context = Context();
    // Equal spans of 6 units come out differently: 3 microns on X hold two steps of 1.5, giving 3
    // columns, and 12 microns on Y hold three steps of 4, giving 4 rows. With the factors swapped
    // the counts would differ, so a mix-up cannot pass.
    DigitizeGrid(1, context, GridDialog(Grid(100, -40, 106, -34, "1.5", "4")));
    EXPECT_EQ(DigitizeSettings.GridXSteps, 2);  // 6 units x 0.5 / 1.5
    EXPECT_EQ(DigitizeSettings.GridYSteps, 3);  // 6 units x 2 / 4
    // Serpentine rows; Z is the stage's.
    ExpectStored({{100, -40, 7.5f}, {103, -40, 7.5f}, {106, -40, 7.5f},
                  {106, -38, 7.5f}, {103, -38, 7.5f}, {100, -38, 7.5f},
                  {100, -36, 7.5f}, {103, -36, 7.5f}, {106, -36, 7.5f},
                  {106, -34, 7.5f}, {103, -34, 7.5f}, {100, -34, 7.5f}});
}

// The dialog's distances and estimated counts take each axis's factor too.
TEST_F(DigitizeUnequalAxesTest, GridDialogShowsEachAxisInItsOwnMicrons) {
    GridFields f = Grid(100, -40, 106, -34, "1.5", "4");
    DigitizeUpdateDistance(f);
    DigitizeUpdateGrid(f);
    EXPECT_EQ(Val(f.XDistanceInMicrons), 3);   // 6 units x 0.5
    EXPECT_EQ(Val(f.YDistanceInMicrons), 12);  // 6 units x 2
    EXPECT_EQ(f.XNumberOfPoints, " 3");
    EXPECT_EQ(f.YNumberOfPoints, " 4");
    EXPECT_EQ(f.TotalPoints, " 12");
}

// A diamond from X 100 to 115 and Y -40 to -30 on a tilted specimen,
// z = 10 + 0.5 (x - 107.5) - 0.25 (y + 35); no raster point lies on its
// edges. The raster runs from X 100 in 3-unit steps and from Y -40 in
// 2-unit steps; a point is inside where 2|x - 107.5| + 3|y + 35| < 15.
TEST_F(DigitizeUnequalAxesTest, PolygonGridStepsEachAxisByItsOwnFactorAndTakesZFromThePlane) {
    // The four corners get their Z from this plane, so the raster should find the same plane
    // again, and the formula can serve for the expected Z of the inner points.
    const auto z = [](float x, float y) { return 10 + 0.5f * (x - 107.5f) - 0.25f * (y + 35); };
    SetBoundary({{100, -35, z(100, -35)}, {107.5f, -40, z(107.5f, -40)}, {115, -35, z(115, -35)},
                 {107.5f, -30, z(107.5f, -30)}});
    PolygonFields f;
    f.XStep = "1.5";
    f.YStep = "4";
    DigitizeContext context = Context();
    DigitizeGrid(2, context, [&] {
        DigitizeSaveGrid(f);
        return true;
    });
    EXPECT_EQ(DigitizeSettings.GridXSteps, 5);  // 15 units x 0.5 / 1.5
    EXPECT_EQ(DigitizeSettings.GridYSteps, 5);  // 10 units x 2 / 4
    // On the row Y -38 the rule leaves 2|x - 107.5| < 6, so X must lie between 104.5 and 110.5: of
    // the columns 100, 103 and on to 115 these are 106 and 109, and as the row runs backwards 109
    // comes first. The rows at -40 and -30 touch the corners and hold no point.
    const std::vector<std::array<float, 2>> xy = {
        {109, -38}, {106, -38},                            // reverse row
        {103, -36}, {106, -36}, {109, -36}, {112, -36},    // forward row
        {112, -34}, {109, -34}, {106, -34}, {103, -34},    // reverse row
        {106, -32}, {109, -32}};                           // forward row
    std::vector<std::array<float, 3>> xyz;
    for (const auto& p : xy) xyz.push_back({p[0], p[1], z(p[0], p[1])});
    ExpectStored(xyz);
}

// A traverse's length in microns is its total distance by the X factor; in
// the step-size option it sets the number of points. From (100, -40, 2) to
// (106, -42, 5) is 7 stage units, 3.5 microns: four steps of 0.875 microns.
TEST_F(DigitizeUnequalAxesTest, TraverseCountsItsStepsInXMicronsAndStoresEveryAxis) {
    // The 2 typed as the number of points is there to be overwritten. The length is the root of 36
    // + 4 + 9 = 49, 7 units; 7 x 0.5 = 3.5 microns, and 3.5 / 0.875 = 4 steps make 5 points. Each
    // axis then moves a quarter of its own span per step: 1.5, -0.5 and 0.75.
    TraverseFields f = Traverse({"100", "-40", "2"}, {"106", "-42", "5"}, "2");
    f.UseStepSize = true;
    f.StepSizeInMicrons = "0.875";
    DigitizeContext context = Context();
    DigitizeLinearTraverse(context, [&] {
        DigitizeUpdateDistance(f);
        DigitizeUpdateTraverse(1, f);
        DigitizeSaveTraverse(f);
        return true;
    });
    EXPECT_EQ(Val(f.TotalDistance), 7);
    EXPECT_EQ(Val(f.DistanceInMicrons), 3.5);
    EXPECT_EQ(f.NumberOfPoints, " 5");
    ExpectStored({{100, -40, 2}, {101.5f, -40.5f, 2.75f}, {103, -41, 3.5f}, {104.5f, -41.5f, 4.25f}, {106, -42, 5}});
}

// A square cluster 200 microns wide about the stage: every point lies within
// 100 microns of the centre on each axis (200 units on X, 50 on Y) and the
// points reach out to near that on both; the outline's corners stand at
// those distances exactly.
TEST_F(DigitizeUnequalAxesTest, ClusterSpreadsAndOutlinesEachAxisInItsOwnMicrons) {
    Randomize(7);
    DigitizeClusterLoad();
    DigitizeContext context = Context();
    DigitizeCluster(context, [] {
        DigitizeClusterSave({"50", "1", "50", true, 1, "200", "200"});
        return true;
    });
    const std::vector<PositionRecord> points = Stored();
    ASSERT_EQ(points.size(), 50u);
    float reachX = 0, reachY = 0;
    for (const PositionRecord& p : points) {
        const float dx = std::fabs(p.StageX - 100), dy = std::fabs(p.StageY + 40);
        EXPECT_LE(dx, 200 + 1e-3);
        EXPECT_LE(dy, 50 + 1e-3);
        EXPECT_FLOAT_EQ(p.StageZ, 7.5f);
        reachX = std::max(reachX, dx);
        reachY = std::max(reachY, dy);
    }
    // Without these lower bounds a cluster drawn too small would pass. 160 of 200 and 40 of 50 are
    // both four fifths of the reach, so the two axes are held to the same spread in microns.
    EXPECT_GT(reachX, 160);
    EXPECT_GT(reachY, 40);

    int count = 0;
    PositionPointArrays outline;
    PositionDigitize(1, 1, count, outline);
    // 50 outline points were asked for, but the square has its four corners: 100 plus and minus
    // 200 on X, -40 plus and minus 50 on Y.
    ASSERT_EQ(count, 4);
    const float corners[4][2] = {{300, 10}, {300, -90}, {-100, -90}, {-100, 10}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(outline.X[i], corners[i][0]) << i;
        EXPECT_FLOAT_EQ(outline.Y[i], corners[i][1]) << i;
        EXPECT_FLOAT_EQ(outline.Z[i], 7.5f) << i;
    }
}

// A round outline of 4 points, 200 microns across: right, bottom, left, top.
TEST_F(DigitizeUnequalAxesTest, RoundClusterOutlineTakesEachAxisFactor) {
    DigitizeClusterLoad();
    StageArray centre{};
    centre[1] = 100;
    centre[2] = -40;
    centre[3] = 7.5f;
    int count = 4;
    PositionPointArrays outline;
    // The cluster is 200 microns across as loaded, so its radius of 100 is 100 / 0.5 = 200 units
    // on X and 100 / 2 = 50 on Y: the circle becomes an ellipse in stage units.
    DigitizeClusterBoundary(count, outline, centre);
    const float expected[4][2] = {{300, -40}, {100, -90}, {-100, -40}, {100, 10}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(outline.X[i], expected[i][0], 1e-2) << i;
        EXPECT_NEAR(outline.Y[i], expected[i][1], 1e-2) << i;
        EXPECT_FLOAT_EQ(outline.Z[i], 7.5f) << i;
    }
}

// --- The generators on the shipped stage: -25 to 25 mm, 1000 micrometres
// to the millimetre.

class DigitizeShippedStageTest : public DigitizeStoreTest {
protected:
    // From here on a stage unit is a millimetre and the steps typed are in micrometres, so 100 in
    // a step box means 0.1 units.
    void SetUp() override {
        DigitizeStoreTest::SetUp();
        UseShippedStage();
    }
    // The X and Y columns of the program folder's MOTORS.DAT (travel and
    // micrometres per unit) onto the fixture's stage motors 3 and 4.
    static void UseShippedStage() {
        // Reads the limits from the program's own file, so these tests run against the numbers the
        // program is given. Up to five rows are read: the labels, the low and high limits, a row
        // not used here and the units factor.
        std::ifstream in(std::string(TARVELIN_PROGRAM_FOLDER) + "/MOTORS.DAT");
        std::vector<std::vector<std::string>> rows;  // each row's cells before its description
        std::string line;
        while (rows.size() < 5 && std::getline(in, line)) {
            std::istringstream words(line);
            std::vector<std::string> cells;
            std::string word;
            while (words >> word) {
                const bool label = word.size() >= 2 && word.front() == '"' && word.back() == '"';
                // In the first row the quoted words are the labels and are kept without their
                // quotes. In later rows a word that opens with a quote starts the description and
                // ends the cells, as does one in the first row that is not closed within the word.
                if (word.front() == '"' && (!label || !rows.empty())) break;
                cells.push_back(label ? word.substr(1, word.size() - 2) : word);
            }
            rows.push_back(cells);
        }
        ASSERT_EQ(rows.size(), 5u);
        for (const auto& [motor, label] : {std::pair{3, "X"}, std::pair{4, "Y"}}) {
            // Columns are found by their label, so the order of the motors in the file does not
            // matter. A row that is too short makes at() throw instead of reading past its end.
            const auto at = std::find(rows[0].begin(), rows[0].end(), label);
            ASSERT_NE(at, rows[0].end()) << label;
            const auto column = static_cast<std::size_t>(at - rows[0].begin());
            Tables.MotLoLimit[motor] = std::stof(rows[1].at(column));
            Tables.MotHiLimit[motor] = std::stof(rows[2].at(column));
            Tables.MotUnitsToAngstromMicron[motor] = std::stof(rows[4].at(column));
            // The expected values in the tests below are worked out for these figures. If the file
            // changes, the fatal failure during SetUp keeps the test bodies from running, so the
            // cause is seen here and not as many odd failures.
            ASSERT_EQ(Tables.MotLoLimit[motor], -25) << label;
            ASSERT_EQ(Tables.MotHiLimit[motor], 25) << label;
            ASSERT_EQ(Tables.MotUnitsToAngstromMicron[motor], 1000) << label;
        }
    }
    static void StandAt(float x, float y) {
        for (const auto& [motor, v] : {std::pair{3, x}, std::pair{4, y}}) {
            Instrument.MotorPositions[motor] = v;
            Demo.DemoTargetPositions[motor] = v;
        }
    }
    static std::vector<PositionRecord> Stored() {
        std::vector<PositionRecord> out;
        for (const auto& [n, p] : PositionGetSamplePoints(1)) out.push_back(p);
        return out;
    }
    // `v` within a single's rounding of `from` + a whole number of `step`s.
    static bool OnTheSteps(float v, double from, double step) {
        // Finds the nearest whole number of steps and compares in double. The tolerance is about
        // the distance between two floats near 25, so a point that drifted by more than one
        // rounding is caught.
        const double steps = std::round((v - from) / step);
        return std::fabs(v - (from + steps * step)) <= 2e-6;
    }
};

// A grid across the whole travel, either way and either axis, stores every
// point: each on its decimal step, each row and column reaching the typed
// end exactly, and nothing asked about the travel.
TEST_F(DigitizeShippedStageTest, AGridAcrossTheWholeTravelStoresEveryPointToItsEnds) {
    const struct Case {
        const char* name;
        float x0, y0, x1, y1;
        const char* step;
        std::size_t points, columns, rows;
    } cases[] = {
        {"along X at 100 um", -25, 0, 25, 0.1f, "100", 1002, 501, 2},
        {"along Y at 100 um", 0, -25, 0.1f, 25, "100", 1002, 2, 501},
        {"along X at 200 um", -25, 0, 25, 0.2f, "200", 502, 251, 2},
        {"from the high ends down", 25, 25, -25, 24.9f, "100", 1002, 501, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new database, because the points of the case before would otherwise be
        // in the sample and bring up the question about adding to them. The grid is filled again
        // from the new sample, as it has to show the one selected.
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        AddSample(1, 2, 1, "One");
        PositionSampleRecord shown;
        PositionGetSampleData(0, 1, shown, view);
        op().boxes.clear();
        DigitizeContext context = Context();
        DigitizeGrid(1, context, GridDialog(Grid(c.x0, c.y0, c.x1, c.y1, c.step, c.step)));
        // The text after << is evaluated when the check fails and not before, so back() is not
        // reached while the list is empty.
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.back().text;
        const std::vector<PositionRecord> points = Stored();
        ASSERT_EQ(points.size(), c.points);
        // The sets tell floats apart by their last bit. 501 different X values over two rows mean
        // that the reverse row lands on exactly the same numbers as the forward one; a column
        // stored in two roundings would add one more value.
        std::set<float> xs, ys;
        const double step = std::stod(c.step) / 1000;
        for (const PositionRecord& p : points) {
            EXPECT_TRUE(OnTheSteps(p.StageX, c.x0, step)) << p.StageX;
            EXPECT_TRUE(OnTheSteps(p.StageY, c.y0, step)) << p.StageY;
            xs.insert(p.StageX);
            ys.insert(p.StageY);
        }
        EXPECT_EQ(xs.size(), c.columns);
        EXPECT_EQ(ys.size(), c.rows);
        EXPECT_EQ(*xs.begin(), std::min(c.x0, c.x1));
        EXPECT_EQ(*xs.rbegin(), std::max(c.x0, c.x1));  // 25 exactly, the travel's end
        EXPECT_EQ(*ys.begin(), std::min(c.y0, c.y1));
        EXPECT_EQ(*ys.rbegin(), std::max(c.y0, c.y1));
    }
}

// A grid whose far columns lie past the travel says how many before it
// stores any: No stores nothing, Yes stores the rest; a grid wholly past
// the travel is refused.
TEST_F(DigitizeShippedStageTest, AGridPartlyOffTheTravelSaysSoBeforeStoringAny) {
    const std::string partly = " 4 points of the grid lie outside the stage travel (X must be between -25 and 25)";
    // From 24.8 to 25.2 in steps of 0.1 there are five columns and two rows. The columns at 25.1
    // and 25.2 lie outside, 4 points, and 6 remain. From 25.1 to 25.3 all three columns lie
    // outside, so there is nothing to ask about and the grid is refused.
    const struct Case {
        const char* name;
        float x0, x1;
        std::vector<MsgBoxAnswer> answers;
        std::string box;
        std::size_t stored;
    } cases[] = {
        {"No", 24.8f, 25.2f, {MsgBoxAnswer::No},
         partly + " and would not be digitized. Do you want to digitize the other 6 points?", 0},
        {"Yes", 24.8f, 25.2f, {MsgBoxAnswer::Yes},
         partly + " and would not be digitized. Do you want to digitize the other 6 points?", 6},
        {"none within", 25.1f, 25.3f, {},
         "No point of the grid lies within the stage travel: 6 points of the grid lie outside the stage travel (X "
         "must be between -25 and 25)",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        AddSample(1, 2, 1, "One");
        PositionSampleRecord shown;
        PositionGetSampleData(0, 1, shown, view);
        op().boxes.clear();
        op().answers.assign(c.answers.begin(), c.answers.end());
        const std::string before = Dump();
        DigitizeContext context = Context();
        const auto run = [&] { DigitizeGrid(1, context, GridDialog(Grid(c.x0, 0, c.x1, 0.1f, "100", "100"))); };
        if (c.stored == 0) {
            EXPECT_THROW(run(), Abort);
            EXPECT_EQ(Dump(), before);
        } else {
            run();
        }
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "DigitizeGrid");
        EXPECT_EQ(op().boxes[0].text, c.box);
        const std::vector<PositionRecord> points = Stored();
        ASSERT_EQ(points.size(), c.stored);
        if (!points.empty()) {
            const auto [least, most] = std::minmax_element(
                points.begin(), points.end(), [](const auto& a, const auto& b) { return a.StageX < b.StageX; });
            EXPECT_EQ(least->StageX, 24.8f);
            EXPECT_EQ(most->StageX, 25.0f);
        }
    }
}

// A polygon across the whole travel: every row inside it holds each of its
// inner points on its decimal step, its far end included, and nothing
// reaches past the travel.
TEST_F(DigitizeShippedStageTest, APolygonAcrossTheWholeTravelKeepsItsRowsOnTheirSteps) {
    // Steps of 0.1 across 0.3 give lines at 0, 0.1, 0.2 and 0.3; the two inner ones hold 499
    // points each, from -24.9 to 24.9.
    const struct Case {
        const char* name;
        std::vector<std::array<float, 3>> boundary;
        float x0, y0;
        std::size_t inner;  // points strictly inside: 2 rows of 499, or 499 rows of 2
    } cases[] = {
        {"along X", {{-25, 0, 0}, {25, 0, 0}, {25, 0.3f, 0}, {-25, 0.3f, 0}}, -25, 0, 998},
        {"along Y", {{0, -25, 0}, {0.3f, -25, 0}, {0.3f, 25, 0}, {0, 25, 0}}, 0, -25, 998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        AddSample(1, 2, 1, "One");
        PositionSampleRecord shown;
        PositionGetSampleData(0, 1, shown, view);
        op().boxes.clear();
        DigitizeContext context = Context();
        DigitizeGrid(2, context, [&] {
            SetBoundary(c.boundary);
            PolygonFields f;
            f.UseAveragedZ = true;
            f.XStep = f.YStep = "100";
            DigitizeSaveGrid(f);
            return true;
        });
        // Only the question about many points (500 x 3 steps), answered Yes.
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text, " 1500 points (assuming a rectangular grid) is a lot of points, are you sure "
                                      "that you want to digitize this many points?");
        // Points on the edges may count as inside or outside depending on the side, so they are
        // checked against the steps and the travel but are not counted. The count takes the inner
        // points alone, whose number is certain.
        std::size_t inner = 0;
        for (const PositionRecord& p : Stored()) {
            EXPECT_TRUE(OnTheSteps(p.StageX, c.x0, 0.1)) << p.StageX;
            EXPECT_TRUE(OnTheSteps(p.StageY, c.y0, 0.1)) << p.StageY;
            EXPECT_TRUE(MiscMotorInBounds(3, p.StageX) && MiscMotorInBounds(4, p.StageY));
            // A negative start marks the long axis. The bounds lie halfway between two steps:
            // 24.95 between 24.9 and 25, and 0.05 and 0.25 on either side of 0.1 and 0.2, so a
            // rounding in the last bit cannot move a point across them.
            const bool inX = c.x0 < 0 ? std::fabs(p.StageX) < 24.95f : p.StageX > 0.05f && p.StageX < 0.25f;
            const bool inY = c.y0 < 0 ? std::fabs(p.StageY) < 24.95f : p.StageY > 0.05f && p.StageY < 0.25f;
            if (inX && inY) ++inner;
        }
        EXPECT_EQ(inner, c.inner);
    }
}

// A cluster about the stage: one whose area ends on the travel's end is
// drawn whole, within it, with its outline; one reaching past it on either
// axis is refused naming the motor and the travel before a point is drawn.
TEST_F(DigitizeShippedStageTest, AClusterAtTheTravelsEndIsDrawnWithinItOrRefusedBeforeAnyPoint) {
    // A cluster 200 micrometres wide reaches 0.1 to each side. At 24.9 it ends on 25 and is drawn;
    // at 24.95 it would reach from 24.85 to 25.05 and is refused. The low end of Y is the mirror
    // image, so both signs are covered.
    const struct Case {
        const char* name;
        float x, y;
        int shape;
        std::string refusal;  // "" when drawn
    } cases[] = {
        {"round, ending on the X end", 24.9f, 0, 0, ""},
        {"square, ending on the low Y end", 0, -24.9f, 1, ""},
        {"round, past the X end", 24.95f, 0, 0,
         "The cluster reaches past the travel of motor  3 X: it would lie from 24.85 to 25.05 (must be between -25 "
         "and 25). Move the stage further in or make the cluster smaller."},
        {"square, past the low Y end", 0, -24.95f, 1,
         "The cluster reaches past the travel of motor  4 Y: it would lie from -25.05 to -24.85 (must be between "
         "-25 and 25). Move the stage further in or make the cluster smaller."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        AddSample(1, 2, 1, "One");
        PositionSampleRecord shown;
        PositionGetSampleData(0, 1, shown, view);
        StandAt(c.x, c.y);
        Randomize(5);
        op().boxes.clear();
        const std::string before = Dump();
        DigitizeContext context = Context();
        const auto run = [&] {
            DigitizeCluster(context, [&] {
                DigitizeClusterSave({"200", "5", "8", true, c.shape, "200", "200"});
                return true;
            });
        };
        if (!c.refusal.empty()) {
            EXPECT_THROW(run(), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "DigitizeCluster");
            EXPECT_EQ(op().boxes[0].text, c.refusal);
            EXPECT_EQ(Dump(), before);
            // Unlike a store that is cancelled half-way, this refusal comes before the window is
            // hidden, so not even the pair false, true is recorded.
            EXPECT_TRUE(automateShown.empty()) << "refused before the Automate window is hidden";
            automateShown.clear();
            continue;
        }
        run();
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.back().text;
        const std::vector<PositionRecord> points = Stored();
        EXPECT_EQ(points.size(), 200u);
        for (const PositionRecord& p : points)
            EXPECT_TRUE(MiscMotorInBounds(3, p.StageX) && MiscMotorInBounds(4, p.StageY)) << p.StageX << " " << p.StageY;
        int count = 0;
        PositionPointArrays outline;
        PositionDigitize(1, 1, count, outline);
        EXPECT_EQ(count, c.shape == 0 ? 8 : 4);
        automateShown.clear();
    }
}

}  // namespace
}  // namespace tarvelin
