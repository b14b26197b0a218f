/*
 * Checks how the per-line results of an analysis are cleared, averaged and read back. The tests
 * write known values straight into the result arrays of one AnalysisContext, call the function
 * concerned and look at the summary record or the copies it returns. Two-index result arrays are
 * addressed by channel and then by line, both counted from 1 here.
 */
#include <gtest/gtest.h>

#include <memory>

#include "analysis/analysis_context.h"
#include "analysis/analysis_fixture.h"
#include "physics/line_results.h"

namespace tarvelin {
namespace {

using test::AnalysisTest;
using test::SmallSample;

class LineResultsTest : public AnalysisTest {
protected:
    // The two references below bind to members of this object, so it must stay declared before
    // them: members are initialised in the order of declaration.
    std::unique_ptr<AnalysisContext> context = std::make_unique<AnalysisContext>();
    AnalysisRecord& analysis = context->Analysis;
    AnalysisLineResults& results = context->LineResults;
};

TEST_F(LineResultsTest, InitClearsTheSampleBeforeButKeepsTheStandardIntensities) {
    results.AnalysisKRaw[3][7] = 0.5f;
    results.AnalysisAbsorptionCorrections[3][7] = 1.2f;
    // High indices, here and in LineWtPercents(41, 50), would reveal a clearing that stops after
    // the first few channels or lines.
    results.AnalysisAPFs[40][50] = 0.9f;
    results.AnalysisLineTotals[7] = 99;
    results.AnalysisStdCounts[3][7] = 1234;
    analysis.ZAFIterations = 4;
    analysis.TotalPercent = 99;
    analysis.LineWtPercents(41, 50) = 12;
    // The cancel flag lives outside the context, yet the same call must reset it, or a cancelled
    // run would still look cancelled afterwards.
    StatusFlags.AnalysisCancelFlag = true;

    AnalyzeInitAnalysis(analysis, results);
    EXPECT_EQ(results.AnalysisKRaw[3][7], 0);
    EXPECT_EQ(results.AnalysisAbsorptionCorrections[3][7], 0);
    EXPECT_EQ(results.AnalysisAPFs[40][50], 0);
    EXPECT_EQ(results.AnalysisLineTotals[7], 0);
    EXPECT_EQ(analysis.ZAFIterations, 0);
    EXPECT_EQ(analysis.TotalPercent, 0);
    EXPECT_EQ(analysis.LineWtPercents(41, 50), 0);
    EXPECT_FALSE(StatusFlags.AnalysisCancelFlag);
    // Raw k-ratios can still be formed after the clearing.
    EXPECT_EQ(results.AnalysisStdCounts[3][7], 1234);
}

TEST_F(LineResultsTest, AveragesAreOverTheGoodLinesOnly) {
    auto s = SmallSample(1, 3);
    s->Status[2] = 0;  // deleted, with results that must not count
    // The test keeps this count in step with Status by hand, since it changes the status directly.
    s->GoodDataRows = 2;
    const float totals[] = {98, 50, 102}, zbars[] = {11, 30, 13}, iterations[] = {3, 9, 5};
    for (int j = 1; j <= 3; ++j) {
        results.AnalysisLineTotals[j] = totals[j - 1];
        results.AnalysisLineZbars[j] = zbars[j - 1];
        results.AnalysisLineZAFIterations[j] = iterations[j - 1];
        results.AnalysisLineChargeBalances[j] = -1;
    }
    // Nothing per line is set for this charge, and the averaging must leave it alone.
    analysis.FeCharge = 2.5f;
    AnalyzeCalculateAverages(analysis, *s, results);
    EXPECT_FLOAT_EQ(analysis.TotalPercent, 100);
    EXPECT_FLOAT_EQ(analysis.Zbar, 12);
    EXPECT_FLOAT_EQ(analysis.ZAFIterations, 4);
    EXPECT_FLOAT_EQ(analysis.ChargeBalance, -1);
    EXPECT_EQ(analysis.FeCharge, 2.5f);

    // One good line: its own values.
    s->Status[1] = 0;
    s->GoodDataRows = 1;
    AnalyzeCalculateAverages(analysis, *s, results);
    EXPECT_FLOAT_EQ(analysis.TotalPercent, 102);
    EXPECT_FLOAT_EQ(analysis.Zbar, 13);
}

TEST_F(LineResultsTest, FactorAccessCopiesTheArrayOfEachKind) {
    auto s = SmallSample(2, 2);
    // The position in this list is the kind number less one. Each array gets its own kind number
    // in cell [2][2], so a copy from the wrong array gives the wrong number.
    ChannelByLine<float>* arrays[] = {&results.AnalysisKRaw,
                                      &results.AnalysisKFactors,
                                      &results.AnalysisAtomicNumberCorrections,
                                      &results.AnalysisAbsorptionCorrections,
                                      &results.AnalysisFluorescenceCorrections,
                                      &results.AnalysisZAFCorrections};
    for (int kind = 1; kind <= 6; ++kind) (*arrays[kind - 1])[2][2] = static_cast<float>(kind);
    for (int kind = 1; kind <= 7; ++kind) {
        auto values = std::make_unique<ChannelByLine<float>>();
        (*values)[2][2] = -1;
        // The first function copies a whole array, the second a single cell. Both destinations
        // start at -1, so an unknown kind is seen to leave them untouched.
        AnalyzeReturnAnalysisFactors(kind, *values, *s, results);
        float one = -1;
        AnalyzeReturnAnalysisFactors2(kind, one, 2, 2, *s, results);
        const float expected = kind <= 6 ? static_cast<float>(kind) : -1;  // kind 7 copies nothing
        EXPECT_EQ((*values)[2][2], expected) << kind;
        EXPECT_EQ(one, expected) << kind;
    }

    results.AnalysisBetas[1][2] = 0.8f;
    results.AnalysisStdCounts[1][2] = 500;
    auto totals = std::make_unique<ChannelByLine<float>>();
    auto betas = std::make_unique<ChannelByLine<float>>();
    auto counts = std::make_unique<ChannelByLine<float>>();
    // The totals come from the ZAF corrections, which still hold the 6 written for kind 6 above.
    AnalyzeGetCorrectionFactorsError(*totals, *betas, *counts, results);
    EXPECT_EQ((*totals)[2][2], 6);
    EXPECT_EQ((*betas)[1][2], 0.8f);
    EXPECT_EQ((*counts)[1][2], 500);
    PerChannel<float> line{};
    AnalyzeGetStdCts(2, line, results);
    EXPECT_EQ(line[1], 500);
}

}  // namespace
}  // namespace tarvelin
