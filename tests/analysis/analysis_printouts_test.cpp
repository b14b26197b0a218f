// The log printouts of an analysed sample.

#include "analysis/analysis_printouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/analysis_fixture.h"

namespace tarvelin {
namespace {

// Si and Fe on lines 7, 8 and 9, line 8 deleted.
class AnalysisPrintoutTest : public test::AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        InitStandards(a);
        RunOptions.UseDetailedFlag = false;
        for (int j = 1; j <= 3; ++j) s->Number[j] = static_cast<std::int16_t>(6 + j);
        s->Status[2] = 0;
        s->GoodDataRows = 2;
        s->ElementLabel[1] = "Si ka";
        s->ElementLabel[2] = "Fe ka";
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
    s->DisplayAsOxideFlags = true;
    AnalyzeTypeResults(1, a, *r, *s);
    EXPECT_EQ(Logged(), "");
}

TEST_F(AnalysisPrintoutTest, SampleAverageTablesShowWhatTheyCannotJudge) {
    // Fe (71 %) is a major element: no sample-average detection limit.
    a.LineConvertedPercents.Redim(MAXCHAN + 1, MAXROW);
    for (int l = 1; l <= 5; ++l) {
        a.LineConvertedPercents(1, l) = static_cast<float>(l) / 100;
        a.LineConvertedPercents(2, l) = 2;  // "---" in the test of homogeneity
    }
    a.LineWtPercents(1, 1) = a.LineWtPercents(1, 3) = 0.5f;  // Si a minor element
    TypeDetectionLimits(4, a, *s);
    const std::string log = Logged();
    EXPECT_NE(log.find("Detection Limit in Elemental Weight Percent (Average of Sample):\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\n  99ci    .050     ---\r\n"), std::string::npos) << log;
    // Projections from 1/64 to 64 times the count time (10 s).
    EXPECT_NE(log.find("\r\nTIME:      .16     .16\r\nPROJ:     .400     ---\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nTIME:   640.00  640.00\r\nPROJ:     .006     ---\r\n"), std::string::npos) << log;

    Log.LogBuffer.clear();
    TypeDetectionLimits(2, a, *s);
    EXPECT_NE(Logged().find("\r\n  60ci      no     ---\r\n"), std::string::npos) << Logged();
}

}  // namespace
}  // namespace tarvelin
