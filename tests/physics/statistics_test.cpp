// Averages and counting statistics over plain lists and over the good lines
// of a sample.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/log.h"
#include "physics/statistics.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

using test::CoreTest;

// Expected statistics of one column. The tables fill it by position, so a change in the order of
// the fields would silently move the numbers.
struct Row1 {
    float average, stdDev, sigma, stdErr, relStdDev, minimum, maximum;
};

void ExpectColumn(const AverageRecord& r, int j, const Row1& e, const std::string& what) {
    SCOPED_TRACE(what + ", column " + std::to_string(j));
    // Calculated values get a small tolerance. The extremes are copies of input values or fixed
    // start values, so they are compared more tightly.
    EXPECT_NEAR(r.Averages[j], e.average, 1e-5);
    EXPECT_NEAR(r.StdDevs[j], e.stdDev, 1e-5);
    EXPECT_NEAR(r.Sigmas[j], e.sigma, 1e-5);
    EXPECT_NEAR(r.StdErrs[j], e.stdErr, 1e-5);
    EXPECT_NEAR(r.RelStdDevs[j], e.relStdDev, 1e-5);
    EXPECT_FLOAT_EQ(r.Minimums[j], e.minimum);
    EXPECT_FLOAT_EQ(r.Maximums[j], e.maximum);
}

// A sample of `statuses.size()` lines; `good` is what the sample claims.
SampleRecord SampleWith(const std::vector<int>& statuses, int good) {
    // Lines are numbered from 1 while the vector starts at 0. The good count is passed separately
    // so that a test can make it disagree with the statuses.
    SampleRecord s;
    s.DataRows = static_cast<std::int16_t>(statuses.size());
    s.GoodDataRows = static_cast<std::int16_t>(good);
    for (std::size_t k = 0; k < statuses.size(); ++k) {
        s.Status[static_cast<int>(k) + 1] = static_cast<std::int16_t>(statuses[k]);
        s.Number[static_cast<int>(k) + 1] = static_cast<std::int16_t>(k + 1);
    }
    return s;
}

// For 3, 4, 5 the mean is 4, the deviation sqrt(2 / 2) = 1, sigma sqrt(4) = 2, the standard error
// 1 / sqrt(3) and the relative deviation 1 / 4. Sigma uses the size of the mean, so -4 also gives
// 2, and a mean of 0 gives a relative deviation of 0 instead of a division by zero.
TEST(MathSimpleAverage, Lists) {
    const struct {
        const char* what;
        std::vector<float> values;
        Row1 expected;
    } cases[] = {
        {"3, 4, 5", {3, 4, 5}, {4, 1, 2, 0.57735f, 0.25f, 3, 5}},
        {"one value: sigma but no deviations", {9}, {9, 0, 3, 0, 0, 9, 9}},
        {"negative mean", {-5, -3}, {-4, 1.41421f, 2, 1, -0.353553f, -5, -3}},
        {"mean 0 with spread", {-1, 1}, {0, 1.41421f, 0, 1, 0, -1, 1}},
    };
    for (const auto& c : cases) {
        AverageRecord r;
        MathSimpleAverage(r, c.values, static_cast<int>(c.values.size()));
        ExpectColumn(r, 1, c.expected, c.what);
    }

    AverageRecord empty;
    // A leftover value that must be cleared, which shows that an empty list still writes its
    // results.
    empty.Averages[1] = 7;
    MathSimpleAverage(empty, std::vector<float>{}, 0);
    ExpectColumn(empty, 1, {0, 0, 0, 0, 0, 0, 0}, "no values");
}

TEST(MathAverage, GoodLinesOfASample) {
    const struct {
        const char* what;
        std::vector<int> statuses;
        std::vector<float> values;
        Row1 expected;
    } cases[] = {
        {"deleted lines between good ones are skipped", {1, 0, 1, 0, 1}, {3, 100, 4, -100, 5},
         {4, 1, 2, 0.57735f, 0.25f, 3, 5}},
        {"one good line", {0, 1, 0}, {50, 16, 50}, {16, 0, 4, 0, 0, 16, 16}},
        {"every line deleted: all zero, extremes too", {0, 0}, {2, 3}, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        int good = 0;
        // A status other than 0 marks a good line.
        for (int s : c.statuses) good += s != 0;
        const SampleRecord sample = SampleWith(c.statuses, good);
        AverageRecord r;
        // The count passed is that of all lines, deleted ones included, since the statuses decide
        // which are used. The 100 and -100 on deleted lines would show in the extremes as well as
        // the mean.
        MathAverage(r, c.values, static_cast<int>(c.values.size()), sample);
        ExpectColumn(r, 1, c.expected, c.what);
    }
}

TEST(MathArrayAverage, ColumnsOfGridAndChannelArrays) {
    const SampleRecord sample = SampleWith({1, 0, 1}, 2);
    Grid2<float> grid(MAXAVERAGECOLUMN, MAXROW);
    ChannelByLine<float> channels{};
    const float values[2][3] = {{10, 99, 14}, {-1, 99, -3}};
    // Both containers get the same numbers, so the two overloads must agree column by column.
    for (int j = 1; j <= 2; ++j)
        for (int line = 1; line <= 3; ++line) grid(j, line) = channels[j][line] = values[j - 1][line - 1];

    AverageRecord fromGrid, fromChannels;
    MathArrayAverage(fromGrid, grid, 3, 2, sample);
    MathArrayAverage(fromChannels, channels, 3, 2, sample);
    for (const AverageRecord* r : {&fromGrid, &fromChannels}) {
        ExpectColumn(*r, 1, {12, 2.828427f, 3.464102f, 2, 0.2357023f, 10, 14}, "column 1");
        ExpectColumn(*r, 2, {-2, 1.414214f, 1.414214f, 1, -0.7071068f, -3, -1}, "column 2");
        // Beyond the column count: zero rows, extremes at their start values.
        ExpectColumn(*r, 3, {0, 0, 0, 0, 0, 1e10f, -1e10f}, "column 3");
        ExpectColumn(*r, MAXAVERAGECOLUMN, {0, 0, 0, 0, 0, 1e10f, -1e10f}, "column 41");
    }
}

// For the tests that read the log or the message boxes, or change the debug flag; the others need
// only plain input.
class AverageLogTest : public CoreTest {
protected:
    test::Restore<LogWindowState> savedLog_{Log};
};

TEST_F(AverageLogTest, DividesByTheLinesVisitedAndTracesADisagreeingCount) {
    // The sample claims three good lines while only two have a good status:
    // the mean is over the two, never the sum of two divided by three.
    const SampleRecord sample = SampleWith({1, 0, 1}, 3);
    // The good lines hold 2 and 4, with mean 3 and deviation sqrt(2). Dividing by the claimed
    // three would give 2.
    const std::vector<float> values = {2, 50, 4};
    for (bool debug : {false, true}) {
        Flags.DebugMode = debug;
        // The log is global and keeps its text, so without clearing it one pass could see what
        // another wrote.
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        AverageRecord r;
        MathAverage(r, values, 3, sample);
        EXPECT_FLOAT_EQ(r.Averages[1], 3);
        EXPECT_NEAR(r.StdDevs[1], std::sqrt(2.0f), 1e-6);
        EXPECT_EQ(Log.LogBuffer, debug ? "MathAverage: averaging 2 good lines, the sample counts 3\r\n" : "")
            << "debug " << debug;
    }
    // An agreeing count says nothing, even in debug mode.
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    AverageRecord r;
    // DebugMode is still true from the last pass of the loop, so the empty log shows that the
    // matching counts kept it silent.
    MathAverage(r, values, 3, SampleWith({1, 0, 1}, 2));
    EXPECT_EQ(Log.LogBuffer, "");
}

TEST_F(AverageLogTest, ABadIndexIsReportedUnderTheProcedureName) {
    const SampleRecord sample = SampleWith({1, 1}, 2);
    Grid2<float> grid(MAXAVERAGECOLUMN, MAXROW);
    AverageRecord r;
    // The grid ends at MAXAVERAGECOLUMN, so asking for one column more leads to an index outside
    // it.
    EXPECT_THROW(MathArrayAverage(r, grid, 2, MAXAVERAGECOLUMN + 1, sample), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "MathArrayAverage");
    EXPECT_EQ(op().boxes[0].text, "Subscript out of range");
}

TEST(MathCountAverage, CountsTimeAndBeamOfTheGoodLines) {
    SampleRecord sample = SampleWith({1, 0, 1}, 2);
    sample.AnalyzedChannelCount = 2;
    // The counts grid has to be sized before the loop below writes to it.
    sample.CorrectedCounts.Redim(MAXAVERAGECOLUMN, MAXROW);
    const float counts[2][3] = {{100, 1, 300}, {8, 1000, 8}};
    for (int ch = 1; ch <= 2; ++ch)
        for (int line = 1; line <= 3; ++line) sample.CorrectedCounts(ch, line) = counts[ch - 1][line - 1];
    sample.DateTime[1] = 45000.25;
    sample.DateTime[2] = 1;
    sample.DateTime[3] = 45000.75;
    sample.OnBeamCount[1] = 20;
    sample.OnBeamCount[2] = 99;
    sample.OnBeamCount[3] = 30;

    CountAverageRecord r;
    MathCountAverage(r, sample);
    EXPECT_FLOAT_EQ(r.Averages[1], 200);
    // The good counts are 100 and 300, each 100 from the mean of 200, so the deviation is
    // sqrt(20000 / 1). Sigma is the counting error, sqrt(200).
    EXPECT_NEAR(r.StdDevs[1], 141.42136f, 1e-3);
    EXPECT_FLOAT_EQ(r.Sigmas[1], std::sqrt(200.0f));
    EXPECT_FLOAT_EQ(r.Averages[2], 8);
    EXPECT_FLOAT_EQ(r.RelStdDevs[2], 0);
    // Only two channels are analysed, so channel 3 keeps the start value of its minimum.
    EXPECT_FLOAT_EQ(r.Minimums[3], 1e10f);
    // Near 45000 a float moves in steps of 1/256 of a day, more than five minutes.
    EXPECT_DOUBLE_EQ(r.AverageDateTime, 45000.5);  // kept in double: a day fraction of 1 s survives
    EXPECT_FLOAT_EQ(r.AverageBeamCurrent, 25);

    const SampleRecord none = SampleWith({0, 0}, 0);
    // The record is used again on purpose: the 5 and the old minimum of 100 must both be replaced.
    // With no good line the minimum becomes 0, not the start value 1e10.
    r.AverageDateTime = 5;
    MathCountAverage(r, none);
    EXPECT_EQ(r.AverageDateTime, 0);
    EXPECT_EQ(r.Minimums[1], 0);
}

}  // namespace
}  // namespace tarvelin
