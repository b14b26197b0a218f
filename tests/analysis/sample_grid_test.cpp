/*
 * Checks how a sample and its analysis are turned into the text cells of a data grid and a
 * statistics grid. The fixture fills one sample of three lines with figures that can be worked out
 * by hand, and each test changes flags or values, builds one kind of table and compares its cells.
 * The builder also depends on global state, namely the correction type and the run's list of
 * standards, so these must be set before the table is built. The deleted middle line shows which
 * tables display such a line and that the statistics leave it out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_driver.h"
#include "analysis/sample_grid.h"
#include "analysis_fixture.h"
#include "base/errors.h"
#include "base/run_lists.h"

namespace tarvelin {
namespace {

using Row = std::vector<std::string>;

// A small sample of three lines (numbers 7, 8, 9; line 8 deleted): Si ka on
// an off-peak background, Fe ka on a MAN background with its quantification
// disabled, and oxygen specified.
class SampleGridTest : public test::AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        ProgramData.FmtBeamCurrent = "####.000";
        RunOptions.CorrectionFlag = 0;
        // The expected cells have a fixed number of decimals, which holds only with automatic
        // formatting off.
        RunOptions.UseAutomaticFormatForResultsFlag = false;
        s = test::SmallSample(2, 3);
        // The sample has two measured channels; raising the count to 3 adds oxygen, which has
        // percentages but no intensity or matrix factor.
        s->ChannelCount = 3;
        s->Symbol[3] = "O";
        s->ElementLabel[1] = "Si";
        s->ElementLabel[2] = "Fe";
        s->ElementLabel[3] = "O";
        s->OxideLabel[1] = "SiO2";
        s->OxideLabel[2] = "FeO";
        s->OxideLabel[3] = "O";
        s->BackgroundType[2] = 1;
        s->DisableQuantFlag[2] = 1;
        s->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
        InitStandards(analysis);
        // The deleted line's 900 for Fe is far from the others on purpose: counted in, it would
        // move the average from 220 to 446.7 and the maximum to 900.
        const float si[] = {100, 110, 120}, fe[] = {200, 900, 240};
        for (int j = 1; j <= 3; ++j) {
            s->Number[j] = static_cast<std::int16_t>(6 + j);
            for (int i = 1; i <= 2; ++i) s->OnCountTime[i][j] = 10;
            s->CorrectedCounts(1, j) = si[j - 1];
            s->CorrectedCounts(2, j) = fe[j - 1];
            // The slot after the last measured channel holds the beam current, here channel 3
            // although oxygen has that number in the percentages.
            s->CorrectedCounts(3, j) = 20;
            analysis.LineWtPercents(1, j) = 20 + static_cast<float>(j);
            analysis.LineWtPercents(2, j) = 10;
            analysis.LineWtPercents(3, j) = 40;
            // The slot after the last channel holds the line's total: 20 + j for Si, 10 for Fe and
            // 40 for O.
            analysis.LineWtPercents(4, j) = 70 + static_cast<float>(j);
            analysis.LineConvertedPercents(1, j) = 0.25f * static_cast<float>(j);
            analysis.LineConvertedPercents(2, j) = 0.5f;
            results.AnalysisZAFCorrections[1][j] = 1.0f + 0.01f * static_cast<float>(j);
            results.AnalysisZAFCorrections[2][j] = 1.5f;
            results.AnalysisBetas[1][j] = 0.9f;
        }
        // Status 0 marks the line as deleted, and the count of good rows has to be lowered to
        // match.
        s->Status[2] = 0;
        s->GoodDataRows = 2;
    }

    SampleGridTable Build(int table) { return SampleGridBuild(table, analysis, results, *s); }

    // Takes only the leading cells of a row, since the grids are much wider than the columns a
    // test fills. The number of columns must not exceed the row's width.
    static Row Cells(const std::vector<std::vector<std::string>>& grid, int row, int columns) {
        return Row(grid[static_cast<std::size_t>(row)].begin(), grid[static_cast<std::size_t>(row)].begin() + columns);
    }

    std::unique_ptr<SampleRecord> s;
    AnalysisRecord analysis;
    AnalysisLineResults results;

private:
    test::Restore<RunStandardTable> standards_{RunStandardList};
};

TEST_F(SampleGridTest, IntensitiesShowEveryLineWithStatisticsOfTheGoodOnes) {
    const SampleGridTable t = Build(GridTable::Intensities);
    EXPECT_EQ(t.DataType, "Intensities in Counts Per Second");
    ASSERT_EQ(t.Data.size(), 51u);
    ASSERT_EQ(t.Stat.size(), 8u);
    EXPECT_EQ(t.Data[0].size(), 44u);
    // The suffix tells the background, Off or MAN, and -D marks a channel whose quantification is
    // disabled.
    EXPECT_EQ(Cells(t.Data, 0, 5), (Row{"Line", "Si ka Off", "Fe ka-D MAN", "Beam", ""}));
    EXPECT_EQ(Cells(t.Data, 1, 4), (Row{" 7 G", "   100.0", "   200.0", "  20.000"}));
    // A deleted line is shown in the intensities, marked B.
    EXPECT_EQ(Cells(t.Data, 2, 4), (Row{" 8 B", "   110.0", "   900.0", "  20.000"}));
    EXPECT_EQ(Cells(t.Data, 4, 4), (Row{"", "", "", ""}));

    // Lines 7 and 9: Si 100 and 120, Fe 200 and 240, beam 20 on both. The
    // counting sigma is sqrt(mean) over sqrt(10 s), the beam at nominal.
    EXPECT_EQ(Cells(t.Stat, 0, 4), (Row{"Stat", "Si ka Off", "Fe ka-D MAN", "Beam"}));
    EXPECT_EQ(Cells(t.Stat, 1, 4), (Row{"Average:", "   110.0", "   220.0", "  20.000"}));
    // For Si the deviations are -10 and 10, so the variance over n - 1 is 200 and its root 14.1.
    EXPECT_EQ(Cells(t.Stat, 2, 4), (Row{"Std Dev:", "    14.1", "    28.3", "    .000"}));
    // For Si this is the root of 110 / 10, or 3.3, and for Fe the root of 220 / 10, or 4.7. The
    // beam has no counting error, so its cell is blank.
    EXPECT_EQ(Cells(t.Stat, 3, 4), (Row{"OneSigma:", "     3.3", "     4.7", ""}));
    // The standard deviation over the root of the two good lines: 14.14 / 1.414 = 10.
    EXPECT_EQ(Cells(t.Stat, 4, 4), (Row{"Std Err:", "    10.0", "    20.0", ""}));
    EXPECT_EQ(Cells(t.Stat, 5, 4), (Row{"%Rel SD:", "    12.9", "    12.9", ""}));
    EXPECT_EQ(Cells(t.Stat, 6, 4), (Row{"Minimum:", "   100.0", "   200.0", "  20.000"}));
    EXPECT_EQ(Cells(t.Stat, 7, 4), (Row{"Maximum:", "   120.0", "   240.0", "  20.000"}));
}

TEST_F(SampleGridTest, RawKRatiosHaveNoExtraColumnAndFiveDecimals) {
    const SampleGridTable t = Build(GridTable::KRaws);
    EXPECT_EQ(t.DataType, "Raw K-Ratios (Interference Corrected)");
    EXPECT_EQ(Cells(t.Data, 0, 4), (Row{"Line", "Si ka Off", "Fe ka-D MAN", ""}));
    EXPECT_EQ(Cells(t.Data, 3, 4), (Row{" 9 G", "  .75000", "  .50000", ""}));
    EXPECT_EQ(Cells(t.Stat, 1, 3), (Row{"Average:", "  .50000", "  .50000"}));
    // Si is 0.25 and 0.75, so the deviation 0.354 over the average 0.5 gives 70.7 %. Fe does not
    // vary and gives zero, not a blank.
    EXPECT_EQ(Cells(t.Stat, 5, 3), (Row{"%Rel SD:", "    70.7", "      .0"}));
    EXPECT_EQ(Cells(t.Stat, 7, 4), (Row{"Maximum:", "  .75000", "  .50000", ""}));
}

TEST_F(SampleGridTest, ResultTablesLeaveDeletedLinesBlankAndShowTheMatrixFactors) {
    const SampleGridTable t = Build(GridTable::Elemental);
    EXPECT_EQ(t.DataType, "Results in Elemental Weight Percent");
    EXPECT_EQ(Cells(t.Data, 0, 6), (Row{"Line", "Si", "Fe-D", "O", "Total", ""}));
    EXPECT_EQ(Cells(t.Data, 1, 5), (Row{" 7 G", "  21.000", "  10.000", "  40.000", "  71.000"}));
    // A deleted line keeps its row and its mark, so the rows of the result tables still match
    // those of the intensities.
    EXPECT_EQ(Cells(t.Data, 2, 5), (Row{" 8 B", "", "", "", ""}));
    EXPECT_EQ(Cells(t.Data, 3, 5), (Row{" 9 G", "  23.000", "  10.000", "  40.000", "  73.000"}));
    EXPECT_EQ(Cells(t.Stat, 1, 5), (Row{"Average:", "  22.000", "  10.000", "  40.000", "  72.000"}));
    // The mean total factor of lines 7 and 9 in the analysed channels only.
    EXPECT_EQ(Cells(t.Stat, 3, 5), (Row{"ZAF Corr: ", "  1.0200", "  1.5000", "", ""}));
    EXPECT_EQ(Cells(t.Stat, 5, 2), (Row{"%Rel SD:", "     6.4"}));

    // This correction type takes the row from the beta factors instead. Fe has none set in the
    // fixture, so it shows as zero.
    RunOptions.CorrectionFlag = 2;
    EXPECT_EQ(Cells(Build(GridTable::Elemental).Stat, 3, 3), (Row{"Beta Fac: ", "   .9000", "   .0000"}));
    // Under the calibration curve there is no factor to show.
    RunOptions.CorrectionFlag = 4;
    EXPECT_EQ(Cells(Build(GridTable::Elemental).Stat, 3, 5), (Row{"", "", "", "", ""}));
}

TEST_F(SampleGridTest, EachResultTableHasItsCaptionAndHeadings) {
    s->FormulaRatios = 8;
    s->FormulaElements = "O";
    struct Case {
        int table;
        std::string caption;
        Row headings;
    };
    const Case cases[] = {
        {GridTable::Oxide, "Results in Oxide Weight Percent", {"Line", "SiO2", "FeO-D", "O", "Total"}},
        {GridTable::Atomic, "Results in Atomic Percent", {"Line", "Si", "Fe-D", "O", "Total"}},
        {GridTable::Formula, "Results Based on  8 Atoms of O", {"Line", "Si", "Fe-D", "O", "Total"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const SampleGridTable t = Build(c.table);
        EXPECT_EQ(t.DataType, c.caption);
        EXPECT_EQ(Cells(t.Data, 0, 5), c.headings);
        EXPECT_EQ(Cells(t.Data, 1, 3), (Row{" 7 G", "    .250", "    .500"}));
    }
}

TEST_F(SampleGridTest, AStandardsElementalTableShowsItsPublishedValues) {
    s->Types = 1;
    s->Numbers = 14;
    RunStandardList.NumberOfStandards = 2;
    RunStandardList.StandardNumbers[1] = 3;
    // The published values are stored by position in this list, not by standard number: standard
    // 14 is second, so its values go in row 2.
    RunStandardList.StandardNumbers[2] = 14;
    analysis.StdPercents[2][1] = 46.74f;
    analysis.StdPercents[2][2] = 5;  // quantification disabled: n.a., left out of the total
    analysis.StdPercents[2][3] = 53.26f;
    // The total is 46.74 + 53.26 = 100, without the 5 of the disabled Fe channel.
    EXPECT_EQ(Cells(Build(GridTable::Elemental).Stat, 3, 5),
              (Row{"Published: ", "  46.740", "   n.a. ", "  53.260", " 100.000"}));

    // A value marked as not analyzed shows as n.a. and is left out of the total, which falls to
    // 46.740.
    analysis.StdPercents[2][3] = kNotAnalyzedValue;
    EXPECT_EQ(Cells(Build(GridTable::Elemental).Stat, 3, 5),
              (Row{"Published: ", "  46.740", "   n.a. ", "   n.a. ", "  46.740"}));
    // The other tables of a standard show the matrix factors.
    EXPECT_EQ(Build(GridTable::Oxide).Stat[3][0], "ZAF Corr: ");
}

TEST_F(SampleGridTest, AStandardMissingFromTheRunsListIsReportedAndNothingBuilt) {
    s->Types = 1;
    s->Numbers = 99;
    // The published values cannot be found for a standard outside the list, so the builder shows a
    // warning and throws instead of returning a table.
    EXPECT_THROW(Build(GridTable::Elemental), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "SampleLoadGrid");
    EXPECT_EQ(op().boxes[0].text, "Standard weight percent data was not found");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
}

TEST_F(SampleGridTest, AWavescansHeadingsNameOnlyElementAndLine) {
    s->Types = 3;
    // The flag is set for both sample types. A wavescan drops Int and the background suffix but
    // keeps -D; as an unknown, the same channel shows Int in place of Off.
    s->IntegratedIntensitiesUseIntegratedFlag[1] = true;
    EXPECT_EQ(Cells(Build(GridTable::Intensities).Data, 0, 3), (Row{"Line", "Si ka", "Fe ka-D"}));
    s->Types = 2;
    EXPECT_EQ(Cells(Build(GridTable::Intensities).Data, 0, 3), (Row{"Line", "Si ka Int", "Fe ka-D MAN"}));
}

// A relative deviation of an average that shows as zero is left blank; a
// true zero shows as zero, without a sign.
TEST_F(SampleGridTest, TheRelativeDeviationOfAnAverageAtZeroIsBlank) {
    struct Case {
        const char* what;
        float line7, line9;
        const char* average;
        const char* relative;
    };
    // The test is on the average as displayed: 0.0003 rounds to .000, so its deviation is blank
    // although it could be computed. For 20 and 30 the deviation 7.07 over 25 gives 28.3 %. A
    // small negative average keeps its sign, but negative zero does not.
    const Case cases[] = {
        {"a value", 20, 30, "  25.000", "    28.3"},
        {"constant", 0.5f, 0.5f, "    .500", "      .0"},
        {"near zero", 0.0002f, 0.0004f, "    .000", ""},
        {"around zero", 0.0002f, -0.0004f, "   -.000", ""},
        {"true zero", 0, 0, "    .000", ""},
        {"negative zero", -0.0f, -0.0f, "    .000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        analysis.LineConvertedPercents(1, 1) = c.line7;
        analysis.LineConvertedPercents(1, 3) = c.line9;
        const SampleGridTable t = Build(GridTable::Oxide);
        EXPECT_EQ(t.Stat[1][1], c.average);
        EXPECT_EQ(t.Stat[5][1], c.relative);
    }
}

// Lines left out of an analysis of selected lines are told apart from
// deleted ones.
TEST_F(SampleGridTest, UnselectedLinesAreMarkedApartFromDeletedOnes) {
    s->Status[2] = -1;
    s->Status[1] = 0;  // line 7 deleted
    AnalyzeSetSelected({9}, *s, results);
    const SampleGridTable t = Build(GridTable::Intensities);
    EXPECT_EQ(Cells(t.Data, 1, 1), (Row{" 7 B"}));
    EXPECT_EQ(Cells(t.Data, 2, 1), (Row{" 8 U"}));
    EXPECT_EQ(Cells(t.Data, 3, 1), (Row{" 9 G"}));
}

}  // namespace
}  // namespace tarvelin
