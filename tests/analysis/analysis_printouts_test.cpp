// The log printouts of an analysed sample.

#include "analysis/analysis_printouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/number_format.h"
#include "base/run_lists.h"
#include "base/text.h"

namespace tarvelin {
namespace {

// Si and Fe on lines 7, 8 and 9, line 8 deleted.
class AnalysisPrintoutTest : public test::AnalysisTest {
protected:
    // Sets up two good lines and one deleted line between them. Rows 1 to 3 carry the line numbers
    // 7, 8 and 9, so a printout that shows row indexes in place of line numbers is caught.
    // GoodDataRows is lowered by hand together with Status[2], because the two fields are set
    // independently and must agree.
    void SetUp() override {
        AnalysisTest::SetUp();
        InitStandards(a);
        RunOptions.UseDetailedFlag = false;
        for (int j = 1; j <= 3; ++j) s->Number[j] = static_cast<std::int16_t>(6 + j);
        s->Status[2] = 0;
        s->GoodDataRows = 2;
        s->ElementLabel[1] = "Si ka";
        s->ElementLabel[2] = "Fe ka";
        // The 99 in the middle belongs to the deleted line and must not reach any statistic. Si
        // averages (20 + 22) / 2 = 21 with a deviation of 1.414; with the 99 included the average
        // would be 47.
        const float si[] = {20, 99, 22}, fe[] = {70, 99, 72};
        for (int j = 1; j <= 3; ++j) {
            a.LineWtPercents(1, j) = si[j - 1];
            a.LineWtPercents(2, j) = fe[j - 1];
            a.LineWtPercents(3, j) = si[j - 1] + fe[j - 1];
            s->OnCountTime[1][j] = s->OnCountTime[2][j] = 10;
        }
    }
    AnalysisRecord a;
    std::unique_ptr<AnalysisLineResults> r = std::make_unique<AnalysisLineResults>();
    std::unique_ptr<SampleRecord> s = test::SmallSample(2, 3);
};

TEST_F(AnalysisPrintoutTest, ElementalTableOfTheGoodLines) {
    AnalyzeTypeResults(1, a, *r, *s);
    EXPECT_EQ(Logged(),
              "\r\nResults in Elemental Weight Percents\r\n"
              "\r\n"
              "ELEM:    Si ka   Fe ka   SUM  \r\n"
              "     7  20.000  70.000  90.000\r\n"
              "     9  22.000  72.000  94.000\r\n"
              "\r\n"
              "AVER:   21.000  71.000  92.000\r\n"
              "SDEV:    1.414   1.414\r\n"
              "STDS:        0       0\r\n");

    // An unknown shown as oxides prints only its oxide table.
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    // The same call with the same data must now add nothing to the log, which is why the pending
    // text and the buffer are emptied first.
    s->DisplayAsOxideFlags = true;
    AnalyzeTypeResults(1, a, *r, *s);
    EXPECT_EQ(Logged(), "");
}

TEST_F(AnalysisPrintoutTest, SampleAverageTablesShowWhatTheyCannotJudge) {
    // Fe (71 %) is a major element: no sample-average detection limit.
    a.LineConvertedPercents.Redim(MAXCHAN + 1, MAXROW);
    // Five values per channel, one for each confidence level. The fifth Si value, 5 / 100 = .050,
    // is the one expected in the 99ci row below.
    for (int l = 1; l <= 5; ++l) {
        a.LineConvertedPercents(1, l) = static_cast<float>(l) / 100;
        a.LineConvertedPercents(2, l) = 2;  // "---" in the test of homogeneity
    }
    // Both good lines are lowered to 0.5 while the deleted line keeps its 99. Counting that line
    // would give an average of about 33 percent, and Si would no longer pass as a minor element.
    a.LineWtPercents(1, 1) = a.LineWtPercents(1, 3) = 0.5f;  // Si a minor element
    TypeDetectionLimits(4, a, *s);
    const std::string log = Logged();
    EXPECT_NE(log.find("Detection Limit in Elemental Weight Percent (Average of Sample):\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\n  99ci    .050     ---\r\n"), std::string::npos) << log;
    // Projections from 1/64 to 64 times the count time (10 s).
    EXPECT_NE(log.find("\r\nTIME:      .16     .16\r\nPROJ:     .400     ---\r\n"), std::string::npos) << log;
    // The projected limit falls with the square root of the count time. From .050 at 10 s, 64
    // times the time gives 640 s and .050 / 8 = .006; 1/64 of the time gives .16 s and .050 x 8 =
    // .400.
    EXPECT_NE(log.find("\r\nTIME:   640.00  640.00\r\nPROJ:     .006     ---\r\n"), std::string::npos) << log;

    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    // The same table of converted percents is read differently under this mode: the small Si value
    // gives "no", and the 2 stored for Fe gives "---". In mode 4 the Fe dashes came from its
    // concentration instead.
    TypeDetectionLimits(2, a, *s);
    EXPECT_NE(Logged().find("\r\n  60ci      no     ---\r\n"), std::string::npos) << Logged();
}

// The label of every logged line (its first six characters, trimmed, without
// a closing colon), "_"
// for a line holding one blank, empty lines left out.
std::vector<std::string> RowLabels(const std::string& log) {
    std::vector<std::string> labels;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find("\r\n", at);
        // A last line without a line ending runs to the end of the text; the step at the bottom
        // then moves past the end and stops the loop.
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        // A line of one blank is a separator that the detailed printout writes, and it has to stay
        // distinct from an empty line. Trimming it would leave an empty label.
        if (line == " ")
            labels.push_back("_");
        else if (!line.empty())
        {
            std::string label = Trim(line.substr(0, 6));
            // The empty check comes first because back() must not be called on an empty string,
            // which a line starting with six blanks would produce.
            if (!label.empty() && label.back() == ':') label.pop_back();
            labels.push_back(label);
        }
        at = end + 2;
    }
    return labels;
}

class ResultsPrintoutTest : public AnalysisPrintoutTest {
protected:
    // Enters the sample's own number in the run's standard list, so that a test can turn the
    // sample into a standard by setting Types to 1 and have its published values found. The
    // published 20 and 70 lie 1 below the averages 21 and 71, which gives the variations 1 / 20 =
    // 5.00 % and 1 / 70 = 1.43 %.
    void SetUp() override {
        AnalysisPrintoutTest::SetUp();
        RunStandardList.NumberOfStandards = 1;
        RunStandardList.StandardNumbers[1] = s->Numbers;
        a.StdPercents[1][1] = 20;
        a.StdPercents[1][2] = 70;
    }
    // Empties all three parts that Logged() joins. Leaving one out would carry text from an
    // earlier call into the next exact comparison.
    void Clear() {
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
    }
    // The standard list is not among the globals that AnalysisGlobalsGuard holds, so this fixture
    // guards it itself. As members, these are constructed before SetUp writes to the list.
    test::Restore<RunStandardTable> standards_{RunStandardList};
    test::Restore<ProgramFlags> flags_{Flags};
};

// Checks which rows are printed for combinations of correction, sample type, detail and same-line
// setting. Standards (type 1) add the published rows, detail adds a heading block, further
// statistics and the intensity rows, and correction 4 replaces STDS with the fit rows at the end.
TEST_F(ResultsPrintoutTest, RowSetOfOneBlock) {
    using L = std::vector<std::string>;
    const L lines = {"ELEM", "7", "9", "AVER", "SDEV"};
    auto join = [](std::initializer_list<L> parts) {
        L all;
        for (const L& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const L stats = {"SERR", "%RSD"};
    // DIFF belongs to the detailed printout; the short one stops at %VAR.
    const L publ = {"PUBL", "%VAR"}, publDiff = {"PUBL", "%VAR", "DIFF"};
    // The heading block starts with the one-blank separator line. TYPE joins it when analysed and
    // specified elements share a line, and in that case a short heading of "_", "ELEM", "TYPE"
    // appears even without detail.
    const L head = {"_", "ELEM", "BGDS", "TIME"}, headSame = {"_", "ELEM", "TYPE", "BGDS", "TIME"};
    const L curve = {"FIT1", "FIT2", "FIT3", "DEV"};
    // Each entry lists the full expected order after the title. The first, for an unknown without
    // detail, is ELEM, 7, 9, AVER, SDEV, STDS. Correction 1 differs from 0 in the detailed rows:
    // STBE and UNBE stand in for STKF and UNKF, and ZCOR and KRAW drop out.
    const struct {
        int correction, type;
        bool detailed, sameLine;
        L rows;
    } cases[] = {
        {0, 2, false, false, join({lines, {"STDS"}})},
        {0, 2, false, true, join({{"_", "ELEM", "TYPE"}, lines, {"STDS"}})},
        {0, 1, false, false, join({lines, publ, {"STDS"}})},
        {0, 2, true, false,
         join({head, lines, stats, {"STDS", "STKF", "STCT", "UNKF", "UNCT", "UNBG", "ZCOR", "KRAW", "PKBG"}})},
        {0, 1, true, true,
         join({headSame, lines, stats, publDiff,
               {"STDS", "STKF", "STCT", "UNKF", "UNCT", "UNBG", "ZCOR", "KRAW", "PKBG"}})},
        {1, 2, false, false, join({lines, {"STDS"}})},
        {1, 1, true, false,
         join({head, lines, stats, publDiff, {"STDS", "STBE", "STCT", "UNBE", "UNCT", "UNBG", "PKBG"}})},
        {4, 2, false, false, join({lines, curve})},
        {4, 1, false, false, join({lines, publ, curve})},
        {4, 2, true, true, join({headSame, lines, stats, {"UNCT", "UNBG", "PKBG"}, curve})},
    };
    for (const auto& c : cases) {
        RunOptions.CorrectionFlag = static_cast<std::int16_t>(c.correction);
        RunOptions.UseDetailedFlag = c.detailed;
        Settings.PrintAnalyzedAndSpecifiedOnSameLineFlag = c.sameLine;
        s->Types = static_cast<std::int16_t>(c.type);
        // The options are set anew for each case, but the log accumulates, so it is emptied before
        // each printout.
        Clear();
        AnalyzeTypeResults(1, a, *r, *s);
        L labels = RowLabels(Logged());
        // Stops the test if nothing was logged, since erasing the first element of an empty vector
        // is undefined.
        ASSERT_FALSE(labels.empty());
        labels.erase(labels.begin());  // the title
        EXPECT_EQ(labels, c.rows) << "correction " << c.correction << " type " << c.type << " detailed "
                                  << c.detailed << " same line " << c.sameLine;
        // A missing standard would raise a box, so this also confirms that the type 1 cases found
        // their entry in the run's list.
        EXPECT_TRUE(op().boxes.empty());
    }
}

// Fixes the exact text of the detailed block for a standard. SERR is the deviation over the root
// of the number of good lines, 1.414 / 1.414 = 1.000, and %RSD is the deviation relative to the
// average: 1.414 / 21 = 6.7 % and 1.414 / 71 = 2.0 %.
TEST_F(ResultsPrintoutTest, DetailedZafStandardBlock) {
    RunOptions.UseDetailedFlag = true;
    s->Types = 1;
    s->StdAssign[1] = 101;
    s->StdAssign[2] = 102;
    a.StdKFactors[1] = 0.25f;
    a.StdKFactors[2] = 0.5f;
    // The same value goes into all three rows, so the printed averages equal the inputs. The raw
    // ratios agree with the k-factors: 0.1 / 0.25 = 0.4 for Si and 0.6 / 0.5 = 1.2 for Fe. The
    // unknown's counts are not filled in, hence the .0 under UNCT and UNBG.
    for (int j = 1; j <= 3; ++j) {
        r->AnalysisStdCounts[1][j] = 100;
        r->AnalysisStdCounts[2][j] = 200;
        r->AnalysisKFactors[1][j] = 0.1f;
        r->AnalysisKFactors[2][j] = 0.6f;
        r->AnalysisZAFCorrections[1][j] = 2;
        r->AnalysisZAFCorrections[2][j] = 1.2f;
        r->AnalysisKRaw[1][j] = 0.4f;
        r->AnalysisKRaw[2][j] = 1.2f;
        r->AnalysisPeakToBackground[1][j] = 50;
        r->AnalysisPeakToBackground[2][j] = 80;
    }
    AnalyzeTypeResults(1, a, *r, *s);
    EXPECT_EQ(Logged(),
              "\r\nResults in Elemental Weight Percents\r\n"
              " \r\n"
              "ELEM:    Si ka   Fe ka\r\n"
              "BGDS:      LIN     LIN\r\n"
              "TIME:    10.00   10.00\r\n"
              "\r\n"
              "ELEM:    Si ka   Fe ka   SUM  \r\n"
              "     7  20.000  70.000  90.000\r\n"
              "     9  22.000  72.000  94.000\r\n"
              "\r\n"
              "AVER:   21.000  71.000  92.000\r\n"
              "SDEV:    1.414   1.414\r\n"
              "SERR:    1.000   1.000\r\n"
              "%RSD:      6.7     2.0\r\n"
              "\r\n"
              "PUBL:   20.000  70.000  90.000\r\n"
              "%VAR:     5.00    1.43\r\n"
              "DIFF:    1.000   1.000\r\n"
              "STDS:      101     102\r\n"
              "\r\n"
              "STKF:    .2500   .5000\r\n"
              "STCT:    100.0   200.0\r\n"
              "\r\n"
              "UNKF:    .1000   .6000\r\n"
              "UNCT:       .0      .0\r\n"
              "UNBG:       .0      .0\r\n"
              "\r\n"
              "ZCOR:   2.0000  1.2000\r\n"
              "KRAW:    .4000  1.2000\r\n"
              "PKBG:    50.00   80.00\r\n");
}

// Takes the published rows through three cases in turn: a value marked as not analysed, a channel
// with quantitation disabled, and a standard that is not in the list. The cases build on each
// other's settings, so their order matters.
TEST_F(ResultsPrintoutTest, PublishedValues) {
    s->Types = 1;
    // Not analysed in the standard: "n.a." and no variation, but the total adds it.
    a.StdPercents[1][1] = ProgramData.NotAnalyzedValue;
    RunOptions.UseDetailedFlag = true;
    AnalyzeTypeResults(1, a, *r, *s);
    std::string log = Logged();
    EXPECT_NE(log.find("PUBL:    n.a.   70.000  70.000\r\n%VAR:      .00    1.43\r\nDIFF:     .000   1.000\r\n"),
              std::string::npos)
        << log;

    // A channel whose quantitation is disabled: "n.a.", 0 in both rows, left out of the total.
    a.StdPercents[1][1] = 20;
    // The two "n.a." cases differ in the DIFF row: a value that was not analysed prints .000,
    // while a disabled channel prints .00. Leaving Fe out brings the published total down to
    // 20.000.
    s->DisableQuantFlag[2] = 1;
    Clear();
    AnalyzeTypeResults(1, a, *r, *s);
    log = Logged();
    EXPECT_NE(log.find("PUBL:   20.000   n.a.   20.000\r\n%VAR:     5.00     .00\r\nDIFF:    1.000     .00\r\n"),
              std::string::npos)
        << log;
    // The heading marks the disabled channel with "-D" after its label.
    EXPECT_NE(log.find("ELEM:    Si ka Fe ka-D   SUM  "), std::string::npos) << log;

    // A standard missing from the run's list: the box, and the table so far stays.
    RunStandardList.NumberOfStandards = 0;
    Clear();
    // The standard is looked up after the line and average rows have been written. The abort
    // therefore leaves AVER in the log, with no PUBL row after it.
    EXPECT_THROW(AnalyzeTypeResults(1, a, *r, *s), Abort);
    // Clear() leaves the boxes alone, so a count of one also shows that the earlier printouts of
    // this test raised none. It must hold before the first box is read.
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AnalyzeTypeResults");
    EXPECT_EQ(op().boxes[0].text, "Standard weight percent data was not found");
    EXPECT_NE(Logged().find("AVER:   21.000"), std::string::npos);
    EXPECT_EQ(Logged().find("PUBL"), std::string::npos);
}

TEST_F(ResultsPrintoutTest, WarningsInOrder) {
    using L = std::vector<std::string>;
    // Starts from an empty log and returns the warnings as whole lines, so that both wording and
    // order are compared. Unlike RowLabels it keeps empty lines, which would show up as extra
    // entries.
    auto warnings = [&] {
        Clear();
        TypeWarnings(*s);
        L lines;
        const std::string log = Logged();
        for (std::size_t at = 0, end; at < log.size(); at = end + 2) {
            end = log.find("\r\n", at);
            lines.push_back(log.substr(at, end - at));
        }
        return lines;
    };
    // The fixture has switched these corrections off; turning them on gives a state without
    // warnings, from which the following steps depart.
    RunOptions.UseDeadtimeCorrectionFlag = RunOptions.UseBeamDriftCorrectionFlag = true;
    RunOptions.UseMANAbsFlag = true;
    EXPECT_EQ(warnings(), L{});

    // MAN channel without assignments or counts, on the exponential off-peak model.
    s->BackgroundType[1] = 1;
    s->ElmOffPeakCorrectionType[1] = 4;
    s->AnyMANFlag = true;
    RunOptions.UseMANAbsFlag = false;
    RunOptions.UseMANOnOffPeakElementsFlag = true;
    RunOptions.UseVolElFlag = true;
    s->VolatileCorrectionUnks[2] = 3;
    RunOptions.UseMACFlag = true;
    RunOptions.UseAPFFlag = true;
    RunOptions.UseDriftFlag = false;
    s->StdAssignsFlag[2] = 1;
    s->DisableAcqFlag[1] = 1;
    s->DisableQuantFlag[2] = 1;
    // Beam drift correction is still requested here, and the zero nominal beam is what disables
    // it. Its warning comes first although it is set last: the printout has its own order,
    // independent of the order of these assignments.
    ProgramData.NominalBeam = 0;
    EXPECT_EQ(warnings(), (L{"WARNING- Beam Drift Correction is disabled (nominal beam is zero)",
                             "WARNING- Using Exponential Off-Peak correction for Si ka",
                             "WARNING- No MAN Background Assignments for Si ka",
                             "WARNING- No MAN Background Count Data Calculated for Si ka",
                             "WARNING- Using MAN Background Instead of Off-Peak Background Correction",
                             "WARNING- MAN Continuum Absorption Correction is Disabled",
                             "WARNING- Standard and MAN Count Drift Correction is Disabled",
                             "WARNING- Using Volatile Element Correction",
                             "WARNING- Using Empirical Mass Absorption Coefficients",
                             "WARNING- Using Empirical Area Peak Factor Corrections",
                             "WARNING- Using Virtual Standard Intensity For Fe ka",
                             "WARNING- Acquisition is Disabled For Si ka",
                             "WARNING- Quantitation is Disabled For Fe ka"}));

    // The calibration curve drops the MAN, MAC, APF and volatile warnings.
    RunOptions.CorrectionFlag = 4;
    // Seven of the thirteen warnings fall away and one for the calibration curve is added, which
    // leaves seven. The exponential off-peak and count drift warnings stay.
    EXPECT_EQ(warnings(), (L{"WARNING- Beam Drift Correction is disabled (nominal beam is zero)",
                             "WARNING- Using Exponential Off-Peak correction for Si ka",
                             "WARNING- Standard and MAN Count Drift Correction is Disabled",
                             "WARNING- Using Calibration Curve Matrix Corrections",
                             "WARNING- Using Virtual Standard Intensity For Fe ka",
                             "WARNING- Acquisition is Disabled For Si ka",
                             "WARNING- Quantitation is Disabled For Fe ka"}));

    // Alpha factors from a file; MAN assigned and counted; APF variants.
    s->StdAssignsFlag[2] = s->DisableAcqFlag[1] = s->DisableQuantFlag[2] = 0;
    ProgramData.NominalBeam = 20;
    RunOptions.UseDriftFlag = true;
    RunOptions.UseMACFlag = RunOptions.UseVolElFlag = RunOptions.UseMANOnOffPeakElementsFlag = false;
    RunOptions.UseMANAbsFlag = true;
    s->ElmOffPeakCorrectionType[1] = 0;
    // A single assignment, in the third slot for channel 1, is enough to silence the
    // missing-assignment warning.
    s->MANStdAssign[3][1] = 101;
    s->BackgroundCounts.Redim(MAXCHAN + 1, MAXROW);
    // The count sits on row 2, the deleted line, and still satisfies the check for calculated
    // background counts. The array has to be given its size before it can be indexed.
    s->BackgroundCounts(1, 2) = 5;
    RunOptions.CorrectionFlag = 2;
    // With correction 2 this setting adds a second line that names the factor file, after the one
    // for the matrix correction itself.
    RunOptions.EmpiricalAlphaFlag = 2;
    Files.EmpFACFile = "/runs/EMPFAC.DAT";
    RunOptions.UseAPFOption = 1;
    EXPECT_EQ(warnings(), (L{"WARNING- Using Specified Area Peak Factor Corrections",
                             "WARNING- Using Linear Alpha-Factor Matrix Corrections",
                             "WARNING- Using Empirical Alpha-Factors From /runs/EMPFAC.DAT"}));
    // An integrated intensity sample turns the area peak factor warning into its negative form,
    // although the option for specified factors is still set. With correction 5 the factor file is
    // no longer mentioned, even though its flag is unchanged.
    s->IntegratedIntensitiesUseFlags = true;
    RunOptions.CorrectionFlag = 5;
    EXPECT_EQ(warnings(),
              (L{"WARNING- Not Using Empirical Area Peak Factor Corrections On Integrated Intensity Sample",
                 "WARNING- Using Rigorous Corrections"}));

    // A MAN channel of a sample without lines has no background counts.
    s->DataRows = 0;
    // The count stored above is still in the array; with no data lines it is not taken into
    // account, and the warning returns as the first one.
    EXPECT_EQ(warnings()[0], "WARNING- No MAN Background Count Data Calculated for Si ka");
}

// Separates the three lines that are printed regardless of the options from those that depend on
// them. Under correction 4 the iteration counts are left out even though they are set.
TEST_F(ResultsPrintoutTest, ZbarOptionalLines) {
    a.TotalOxygen = 40;
    a.TotalPercent = 99.5f;
    a.Zbar = 11.2f;
    a.ZAFIterations = 3;
    a.MANIterations = 1;
    const std::string base =
        "\r\nAverage Total Oxygen:       40.000     Average Total Weight%:   99.500\r\n"
        "Average Calculated Oxygen:    .000     Average Atomic Number:   11.200\r\n"
        "Average Excess Oxygen:        .000     Average Atomic Weight:     .000\r\n";
    RunOptions.CorrectionFlag = 4;
    TypeZbar(1, a);
    EXPECT_EQ(Logged(), base);

    Clear();
    RunOptions.CorrectionFlag = 1;
    // The three oxygen values fit together: 40 - 1.5 = 38.5.
    a.OxygenFromHalogens = 1.5f;
    a.HalogenCorrectedOxygen = 38.5f;
    RunOptions.UseChargeBalanceCalculation = true;
    TypeZbar(1, a);
    EXPECT_EQ(Logged(), base +
                            "Oxygen Equiv. from Halogen:  1.500  Halogen Corrected Oxygen:   38.500\r\n"
                            "Average Charge Balance:       .000     Fe+ Atomic Charge:         ----\r\n"
                            "Average BET Iteration:        3.00     Average MAN Iteration:     1.00\r\n");
    Clear();
    a.FeCharge = 2.5f;
    // Mode 2 drops the halogen corrected oxygen and the iteration line. The iron charge now prints
    // as a number, where the unset value gave dashes before.
    TypeZbar(2, a);
    EXPECT_EQ(Logged(), base +
                            "Oxygen Equiv. from Halogen:  1.500\r\n"
                            "Average Charge Balance:       .000     Fe+ Atomic Charge:        2.500\r\n");
}

// Goes through the ways a single result is formatted: by its value alone (type 0), by the counting
// statistics (type 1), or in the fixed format. The placeholders have the same width of eight
// characters as the numbers, which keeps the columns aligned.
TEST_F(ResultsPrintoutTest, ResultFormats) {
    RunOptions.UseAutomaticFormatForResultsFlag = true;
    RunOptions.UseAutomaticFormatForResultsType = 0;
    EXPECT_EQ(AnalyzeFormatAnalysisResult(1, 1, 20.123456f, a, *r, *s, false), MiscAutoFormatA(20.123456f));
    RunOptions.UseAutomaticFormatForResultsType = 1;
    // Without a line or channel: the fixed format.
    EXPECT_EQ(AnalyzeFormatAnalysisResult(0, 1, 20.1234f, a, *r, *s, false), "  20.123");
    EXPECT_EQ(AnalyzeFormatAnalysisResult(1, 0, 20.1234f, a, *r, *s, false), "  20.123");
    // No standard intensity: no sensitivity or limit can be formed.
    s->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
    s->BackgroundCounts.Redim(MAXCHAN + 1, MAXROW);
    EXPECT_EQ(AnalyzeFormatAnalysisResult(1, 1, 20, a, *r, *s, false), "    -   ");
    // Counts of the line, a background and a standard: digits as the statistics allow.
    s->BackgroundCounts(1, 1) = 50;
    // The count matches the sample: the on-peak 1000 + 100 + 1 = 1101 less the background of 50,
    // itself the mean of the off-peak 60 and 40.
    s->CorrectedCounts(1, 1) = 1051;
    s->HiCountTime[1][1] = s->LoCountTime[1][1] = 10;
    a.StdKFactors[1] = 0.5f;
    r->AnalysisStdCounts[1][1] = 5000;
    r->AnalysisZAFCorrections[1][1] = 1;
    // The exact digits are left open; the checks require the column width and rule out both
    // placeholders. The string is kept for comparison further down.
    const std::string twenty = AnalyzeFormatAnalysisResult(1, 1, 20, a, *r, *s, false);
    EXPECT_EQ(twenty.size(), 8u);
    EXPECT_NE(twenty, "    -   ");
    EXPECT_NE(twenty, "    n.d.");
    // With the same statistics, a value below the detection limit is shown as not detected instead
    // of as a tiny number.
    EXPECT_EQ(AnalyzeFormatAnalysisResult(1, 1, 0.0001f, a, *r, *s, false), "    n.d.");
    // On a converted basis, an element of zero weight percent has no limit there.
    a.LineConvertedPercents.Redim(MAXCHAN + 1, MAXROW);
    a.LineConvertedPercents(1, 1) = 3;
    // The converted value is 3 while the elemental one is 0, so no ratio can carry the elemental
    // limit over to the converted basis.
    a.LineWtPercents(1, 1) = 0;
    EXPECT_EQ(AnalyzeFormatAnalysisResult(1, 1, 3, a, *r, *s, true), "    -   ");
    // An elemental value is not scaled by whatever the converted table holds.
    EXPECT_EQ(AnalyzeFormatAnalysisResult(1, 1, 20, a, *r, *s, false), twenty);
    // The fixed format when the automatic one is off.
    RunOptions.UseAutomaticFormatForResultsFlag = false;
    // The same arguments gave "-" with the automatic format on; the fixed format does not look at
    // the statistics.
    EXPECT_EQ(AnalyzeFormatAnalysisResult(1, 1, 3, a, *r, *s, true), "   3.000");
}

// Twelve channels exceed one block, so the table is split with E9 to E12 in the second. Both
// blocks carry the SUM column and their own averages, whereas the extended format prints
// everything once.
TEST_F(ResultsPrintoutTest, TwelveChannelsInTwoBlocksOrOneExtended) {
    s = test::SmallSample(12, 1);
    for (int i = 1; i <= 12; ++i) s->ElementLabel[i] = "E" + std::to_string(i);
    // The total again sits in the row after the last channel, now row 13.
    a.LineWtPercents(13, 1) = 100;
    RunOptions.UseDetailedFlag = false;
    // Counts the occurrences of a text in the log, which shows how many blocks were printed.
    auto count = [&](const std::string& what) {
        const std::string log = Logged();
        int n = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    AnalyzeTypeResults(1, a, *r, *s);
    EXPECT_EQ(count("   SUM  \r\n"), 2);
    EXPECT_EQ(count("AVER: "), 2);
    EXPECT_NE(Logged().find("ELEM:       E9     E10     E11     E12   SUM  \r\n"), std::string::npos) << Logged();
    Clear();
    Settings.ExtendedFormat = true;
    AnalyzeTypeResults(1, a, *r, *s);
    EXPECT_EQ(count("   SUM  \r\n"), 1);
    EXPECT_EQ(count("AVER: "), 1);
}

// Mode 0 surrounds the tables with the sample header and the totals, both of which depend on the
// detailed option. The line count of 3 includes the deleted line; the good count of 2 does not.
TEST_F(ResultsPrintoutTest, HeaderWithLineTimesWarningsAndTotals) {
    RunOptions.UseDetailedFlag = true;
    s->DateTime[1] = DaysFromDateTime(QDateTime(QDate(2026, 3, 4), QTime(13, 5, 9)));
    // The last line is given an earlier time than the first. The expected text still runs from
    // 01:05:09 PM to 09:07:00 AM, so the times are taken by row position and not sorted.
    s->DateTime[3] = DaysFromDateTime(QDateTime(QDate(2026, 3, 4), QTime(9, 7, 0)));
    AnalyzeTypeResults(0, a, *r, *s);
    const std::string log = Logged();
    EXPECT_NE(log.find("Number of Data Lines:  3               Number of 'Good' Data Lines:  2\r\n"
                       "First/Last Date-Time: 03/04/2026 01:05:09 PM to 03/04/2026 09:07:00 AM\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Average Total Oxygen:"), std::string::npos);
    Clear();
    RunOptions.UseDetailedFlag = false;
    AnalyzeTypeResults(0, a, *r, *s);
    EXPECT_EQ(Logged().find("Number of Data Lines"), std::string::npos);
    EXPECT_EQ(Logged().find("Average Total Oxygen:"), std::string::npos);
}

TEST_F(ResultsPrintoutTest, SpecifiedElementsApartOrOnTheSameLine) {
    // Channel 2 stays in the sample but lies beyond the analysed channels, which makes it a
    // specified element. Listing "fe" as the element by difference gives it the type DIFF.
    s->AnalyzedChannelCount = 1;
    s->Symbol[2] = "fe";
    s->DifferenceElementFlags = true;
    s->DifferenceElements = "fe";
    RunOptions.UseDetailedFlag = true;
    AnalyzeTypeResults(1, a, *r, *s);
    std::string log = Logged();
    // The separate block comes directly after the title and holds just the average and deviation
    // of the specified element, without rows for the single lines.
    EXPECT_NE(log.find("Percents\r\n\r\nSPEC:    Fe ka\r\nTYPE:     DIFF\r\n\r\nAVER:   71.000\r\nSDEV:    1.414\r\n"),
              std::string::npos)
        << log;
    Clear();
    Settings.PrintAnalyzedAndSpecifiedOnSameLineFlag = true;
    AnalyzeTypeResults(1, a, *r, *s);
    log = Logged();
    EXPECT_EQ(log.find("SPEC:"), std::string::npos);
    // On a shared line the specified element has its own column, and its background entry stays
    // blank because it was not measured.
    EXPECT_NE(log.find("TYPE:     ANAL    DIFF\r\nBGDS:      LIN        \r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace tarvelin
