#include "analysis/detection_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analysis/analysis_fixture.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/run_lists.h"

namespace tarvelin {
namespace {

// One unknown of two channels and two good lines whose counts the tests set;
// the per-line factor and standard intensity arrays the analysis hands over.
class DetectionLimitTest : public test::AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        RunOptions.CorrectionFlag = 0;
        InitStandards(a);
        s->BackgroundCounts.Redim(MAXCHAN + 1, MAXROW);
        s->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 2; ++j) {
                s->OnCountTime[i][j] = 10;
                s->HiCountTime[i][j] = 10;
                s->LoCountTime[i][j] = 10;
                factors[i][j] = 1;
            }
    }
    // The off-peak example: 25 counts per second of background counted 10 s
    // on each side, a standard of 5000 counts per second with k-factor 0.5.
    void OffPeakExample() {
        s->BackgroundCounts(1, 1) = 25;
        stdCounts[1][1] = 5000;
        a.StdKFactors[1] = 0.5f;
    }

public:
    AnalysisRecord a;
    std::unique_ptr<SampleRecord> s = test::SmallSample(2, 2);
    ChannelByLine<float> factors{}, stdCounts{};
};

TEST_F(DetectionLimitTest, SingleLineDetectionLimitByBackgroundModelAndMethod) {
    struct Case {
        const char* what;
        int model;
        int backgroundType;
        int correction;
        float onTime;
        float expected;
    } cases[] = {
        // sigma B = sqrt(500) / 20 = 1.118; I100 = 5000 / 0.5; 3 x 1.118 / 10000 x 100.
        {"linear: both off-peak times", 0, 0, 0, 10, 0.03354f},
        {"high only: the high time alone", 2, 0, 0, 10, 3 * std::sqrt(250.0f) / 10 / 10000 * 100},
        {"low only: the low time alone", 3, 0, 0, 10, 3 * std::sqrt(250.0f) / 10 / 10000 * 100},
        {"MAN: the on-peak time", 0, 1, 0, 20, 0.03354f},
        // Alpha factors: I100 = Istd / (C / beta) = 5000 / (0.5 / 1).
        {"alpha factors", 0, 0, 1, 10, 0.03354f},
    };
    for (const Case& c : cases) {
        OffPeakExample();
        s->ElmOffPeakCorrectionType[1] = static_cast<std::int16_t>(c.model);
        s->BackgroundType[1] = static_cast<std::int16_t>(c.backgroundType);
        s->OnCountTime[1][1] = c.onTime;
        RunOptions.CorrectionFlag = static_cast<std::int16_t>(c.correction);
        a.StdAssignedPercents[1] = 50;
        a.StdAssignedBetas[1] = 1;
        DetectionLimitTerms terms;
        EXPECT_NEAR(ConvertDetectionLimits2(1, 1, factors, stdCounts, a, *s, &terms), c.expected, 2e-5) << c.what;
        EXPECT_FLOAT_EQ(terms.PureIntensity, 10000) << c.what;
    }
    // The matrix factor of the line scales the limit.
    RunOptions.CorrectionFlag = 0;
    s->ElmOffPeakCorrectionType[1] = 0;
    s->BackgroundType[1] = 0;
    factors[1][1] = 1.5f;
    EXPECT_NEAR(ConvertDetectionLimits2(1, 1, factors, stdCounts, a, *s), 1.5f * 0.03354f, 3e-5);
}

// The high side counted 4 s and the low side 16 s: each model takes the
// time of the side(s) it was formed from, so a swapped side shows.
TEST_F(DetectionLimitTest, UnequalOffPeakTimesGoWithTheirOwnSide) {
    struct Case {
        const char* what;
        int model;
        int backgroundType;
        float backgroundTime;
    } cases[] = {
        {"linear: both sides", 0, 0, 20},
        {"average: both sides", 1, 0, 20},
        {"high only", 2, 0, 4},
        {"low only", 3, 0, 16},
        {"high times slope", 5, 0, 20},
        {"MAN: the on-peak time", 0, 1, 10},
    };
    for (const Case& c : cases) {
        OffPeakExample();
        s->HiCountTime[1][1] = 4;
        s->LoCountTime[1][1] = 16;
        s->ElmOffPeakCorrectionType[1] = static_cast<std::int16_t>(c.model);
        s->BackgroundType[1] = static_cast<std::int16_t>(c.backgroundType);
        DetectionLimitTerms terms;
        const float expected = 3 * std::sqrt(25 * c.backgroundTime) / c.backgroundTime / 10000 * 100;
        EXPECT_NEAR(ConvertDetectionLimits2(1, 1, factors, stdCounts, a, *s, &terms), expected, 1e-6) << c.what;
        EXPECT_FLOAT_EQ(terms.BackgroundCountTime, c.backgroundTime) << c.what;

        // Gross 100 counts per second over 10 s on the background of 25.
        s->OnCount[1][1] = 100;
        const float tB = c.backgroundTime;
        const float sensitivity = 100 * std::sqrt(1000 / 100.0f + 25 * tB / (tB * tB)) / (100 - 25);
        EXPECT_NEAR(ConvertAnalyticalSensitivity2(1, 1, *s), sensitivity, 1e-4) << c.what;
    }
}

TEST_F(DetectionLimitTest, BeamNormalisationIsUndoneForTheCountsAndRedoneForTheRate) {
    OffPeakExample();
    RunOptions.UseBeamDriftCorrectionFlag = true;
    ProgramData.NominalBeam = 20;
    s->OnBeamCount[1] = 10;  // rates were doubled to the nominal 20 nA: half the counts were measured
    DetectionLimitTerms terms;
    const float limit = ConvertDetectionLimits2(1, 1, factors, stdCounts, a, *s, &terms);
    EXPECT_FLOAT_EQ(terms.RawBackground, 250);
    EXPECT_NEAR(terms.BackgroundDeviation, 2 * std::sqrt(250.0f) / 20, 1e-4);
    EXPECT_NEAR(limit, 3 * terms.BackgroundDeviation / 10000 * 100, 1e-6);
}

TEST_F(DetectionLimitTest, WhatCannotBeComputedIsZero) {
    struct Case {
        const char* what;
        void (*spoil)(DetectionLimitTest&);
    } cases[] = {
        {"no k-factor", [](DetectionLimitTest& t) { t.a.StdKFactors[1] = 0; }},
        {"no standard intensity", [](DetectionLimitTest& t) { t.stdCounts[1][1] = 0; }},
        {"negative background", [](DetectionLimitTest& t) { t.s->BackgroundCounts(1, 1) = -1; }},
        {"no off-peak time", [](DetectionLimitTest& t) { t.s->HiCountTime[1][1] = t.s->LoCountTime[1][1] = 0; }},
        {"alpha factors without beta",
         [](DetectionLimitTest& t) {
             RunOptions.CorrectionFlag = 2;
             t.a.StdAssignedBetas[1] = 0;
         }},
    };
    for (const Case& c : cases) {
        RunOptions.CorrectionFlag = 0;
        OffPeakExample();
        s->HiCountTime[1][1] = s->LoCountTime[1][1] = 10;
        c.spoil(*this);
        EXPECT_EQ(ConvertDetectionLimits2(1, 1, factors, stdCounts, a, *s), 0) << c.what;
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(DetectionLimitTest, AnalyticalSensitivity) {
    // Gross 100 counts per second over 10 s on a background of 10 counts per
    // second over 20 s: 100 x sqrt(1000/100 + 200/400) / (100 - 10).
    s->OnCount[1][1] = 100;
    s->BackgroundCounts(1, 1) = 10;
    EXPECT_NEAR(ConvertAnalyticalSensitivity2(1, 1, *s), 3.600, 1e-3);
    s->BackgroundCounts(1, 1) = 0;
    EXPECT_EQ(ConvertAnalyticalSensitivity2(1, 1, *s), 0);
    s->BackgroundCounts(1, 1) = 100;  // no net intensity
    EXPECT_EQ(ConvertAnalyticalSensitivity2(1, 1, *s), 0);

    // The table: every analysed channel of the good lines only.
    s->BackgroundCounts(1, 1) = 10;
    s->Status[2] = 0;
    s->GoodDataRows = 1;
    a.LineConvertedPercents.Redim(MAXCHAN + 1, MAXROW);
    a.LineConvertedPercents(1, 2) = 99;  // left from an earlier table
    ConvertAnalyticalSensitivity(a, *s);
    EXPECT_NEAR(a.LineConvertedPercents(1, 1), 3.600, 1e-3);
    EXPECT_EQ(a.LineConvertedPercents(1, 2), 0);
}

// Two good lines: channel 1 counts 100 and 110 at 10 and 11 %, channel 2
// counts 1000 and 1000.1 at 20 %; standard 301 holds 40 % of channel 1.
class SampleAverageTest : public DetectionLimitTest {
protected:
    void SetUp() override {
        DetectionLimitTest::SetUp();
        a.LineWtPercents.Redim(MAXCHAN + 1, MAXROW);
        s->OnCount[1][1] = 100;
        s->OnCount[1][2] = 110;
        s->OnCount[2][1] = 1000;
        s->OnCount[2][2] = 1000.1f;
        a.LineWtPercents(1, 1) = 10;
        a.LineWtPercents(1, 2) = 11;
        a.LineWtPercents(2, 1) = a.LineWtPercents(2, 2) = 20;
        for (int j = 1; j <= 2; ++j) stdCounts[1][j] = stdCounts[2][j] = 2000;
        s->StdAssign[1] = s->StdAssign[2] = 301;
        RunStandardList.NumberOfStandards = 2;
        RunStandardList.StandardNumbers[1] = 300;
        RunStandardList.StandardNumbers[2] = 301;
        a.StdPercents[2][1] = 40;
    }
    float Cell(int chan, int level) const { return a.LineConvertedPercents(chan, level); }

private:
    test::Restore<RunStandardTable> list_{RunStandardList};
};

TEST_F(SampleAverageTest, EachKindAtTheFiveConfidenceLevels) {
    // Student's t for one degree of freedom at 60, 80, 90, 95 and 99 %.
    const double t[] = {1.37638, 3.07768, 6.31375, 12.7062, 63.6567};
    const double sN = std::sqrt(50.0), mean = 105, percent = 10.5, n = 2;
    for (int kind = 1; kind <= 5; ++kind) {
        ConvertDetectionLimits(kind, factors, stdCounts, a, *s);
        for (int l = 1; l <= 5; ++l) {
            const double expected[] = {
                0,
                t[l - 1] * (sN / mean) * percent / std::sqrt(n),       // range of homogeneity
                0,                                                     // not homogeneous at 1 %
                100 * t[l - 1] * sN / (std::sqrt(n) * mean),           // level of homogeneity
                std::sqrt(2.0) * t[l - 1] * sN / std::sqrt(n) * 40 / 2000,  // detection limit
                std::sqrt(2.0) * t[l - 1] * percent * sN / (std::sqrt(n) * mean),  // sensitivity
            };
            EXPECT_NEAR(Cell(1, l), expected[kind], 2e-3 * std::max(1.0, expected[kind])) << kind << " " << l;
        }
    }
    ConvertDetectionLimits(1, factors, stdCounts, a, *s);
    EXPECT_NEAR(Cell(1, 5), 31.83, 0.05);  // t(0.99, 1) = 63.66
}

TEST_F(SampleAverageTest, TheTestOfHomogeneityStandsOnItsOwn) {
    // Whatever table was built before, the test computes its own range.
    for (int before : {0, 3, 5}) {
        ConvertDetectionLimits(before, factors, stdCounts, a, *s);
        ConvertDetectionLimits(2, factors, stdCounts, a, *s);
        for (int l = 1; l <= 5; ++l) {
            EXPECT_EQ(Cell(1, l), 0) << before << " " << l;  // 10 % spread: no
            EXPECT_EQ(Cell(2, l), 1) << before << " " << l;  // 0.01 % spread: yes
        }
    }
    a.LineWtPercents(2, 1) = a.LineWtPercents(2, 2) = 0;
    ConvertDetectionLimits(2, factors, stdCounts, a, *s);
    EXPECT_EQ(Cell(2, 1), 2);  // nothing to decide on
}

TEST_F(SampleAverageTest, OneGoodLineLeavesTheSampleAverageTablesEmpty) {
    s->Status[2] = 0;
    s->GoodDataRows = 1;
    for (int kind = 1; kind <= 5; ++kind) {
        a.LineConvertedPercents.Redim(MAXCHAN + 1, MAXROW);
        a.LineConvertedPercents(1, 1) = 7;
        ConvertDetectionLimits(kind, factors, stdCounts, a, *s);
        for (int l = 1; l <= 5; ++l) EXPECT_EQ(Cell(1, l), 0) << kind;
    }
}

TEST_F(SampleAverageTest, DebugModeListsTheIntermediateValuesOfEachLine) {
    Flags.DebugMode = true;
    OffPeakExample();
    ConvertDetectionLimits(0, factors, stdCounts, a, *s);
    const std::string log = Logged();
    EXPECT_NE(log.find("Line:  1 Intermediate Detection Limits Calculations (nominal beam =  20):"), std::string::npos);
    EXPECT_NE(log.find("\r\nElement/Xray     Si ka   Fe ka\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nBgd Raw Count     500.       .\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nStd Cps @100%  10000.0      .0\r\n"), std::string::npos) << log;
    // Fe has no k-factor: its column stops early and shows zeros.
    EXPECT_NEAR(Cell(1, 1), 0.03354, 2e-5);
    EXPECT_EQ(Cell(2, 1), 0);
}

// The k-ratio errors read the analysis a context left behind.
class KRatioErrorTest : public DetectionLimitTest {
protected:
    void SetUp() override {
        DetectionLimitTest::SetUp();
        // Channel 1: 1000 corrected counts per second for 10 s on both lines;
        // its standard measured at 1 and 3 hours with 10 and 30 s count times.
        for (int j = 1; j <= 2; ++j) {
            s->OnCount[1][j] = 1100;
            s->CorrectedCounts(1, j) = 1000;
            s->DateTime[j] = test::Hours(j == 1 ? 1 : 3);
            c->LineResults.AnalysisStdCounts[1][j] = 4000;
            c->LineResults.AnalysisZAFCorrections[1][j] = 1.2f;
        }
        auto& d = c->Drift;
        d.StdDriftSetCounts[1] = 2;
        d.StdDriftTimes[1][1] = test::Hours(1);
        d.StdDriftTimes[1][2] = test::Hours(3);
        d.StdDriftCountTimes[1][1] = 10;
        d.StdDriftCountTimes[1][2] = 30;
        c->Analysis.StdKFactors[1] = 0.5f;
        c->Analysis.StdAssignedFactors[4][1] = 1.1f;
    }
    std::unique_ptr<AnalysisContext> c = std::make_unique<AnalysisContext>();
};

TEST_F(KRatioErrorTest, SingleAndTableAgreeLineByLine) {
    ChannelByLine<float> rates{}, kratios{}, corrected{};
    ConvertSigmaIntensityKratio(rates, kratios, corrected, *c, *s);
    for (int j = 1; j <= 2; ++j) {
        float rate = -1, k = -1, conc = -1;
        ConvertSigmaIntensityKratio2(rate, k, conc, 1, j, *c, *s);
        // Gross counts 11000 over 10 s; net 10000 counts against the pure
        // element's counts Istd x t x Fstd / kstd at the line's own time.
        const float stdTime = j == 1 ? 10.0f : 30.0f;
        EXPECT_NEAR(rate, std::sqrt(11000.0f) / 10, 1e-3) << j;
        EXPECT_NEAR(k, std::sqrt(10000.0f) / (4000 * stdTime * 1.1f / 0.5f), 1e-9) << j;
        EXPECT_NEAR(conc, k * 1.2f / 1.1f, 1e-9) << j;
        EXPECT_FLOAT_EQ(rates[1][j], rate) << j;
        EXPECT_FLOAT_EQ(kratios[1][j], k) << j;
        EXPECT_FLOAT_EQ(corrected[1][j], conc) << j;
    }
}

TEST_F(KRatioErrorTest, TheTableRefusesAlphaFactorsButTheSingleErrorDoesNot) {
    RunOptions.CorrectionFlag = 2;
    ChannelByLine<float> rates{}, kratios{}, corrected{};
    EXPECT_THROW(ConvertSigmaIntensityKratio(rates, kratios, corrected, *c, *s), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "ConvertSigmaIntensityKratio");
    EXPECT_EQ(op().boxes[0].text, "K-ratio error calculations require ZAF or Phi-Rho-z methods");
    float rate = 0, k = 0, conc = 0;
    ConvertSigmaIntensityKratio2(rate, k, conc, 1, 1, *c, *s);
    EXPECT_GT(rate, 0);
    EXPECT_GT(k, 0);
}

}  // namespace
}  // namespace tarvelin
