/*
 * Runs AnalyzeWeightCalculate on one data line, and AnalyzeWeightCorrect for a single pass, and
 * compares the final intensities and composition with values worked out separately. A test sets
 * run options, sample fields and entries of the analysis record on top of the fixture's setup,
 * calls Calculate or Pass, then reads results from the same sample and context. Intensities go in
 * and come out through the same row of CorrectedCounts, so a second run needs them entered again.
 * Much of the setup lives in globals such as RunOptions, EmpValues and ZAF, and tests that loop
 * over cases call SetUp again for each case before applying its changes. Observers count the
 * passes, record their values or disturb the line between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/weight_iteration.h"
#include "base/empirical_values.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "physics/alpha_factors.h"
#include "physics/conversions.h"
#include "physics/matrix_fixture.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_setup.h"

namespace tarvelin {
namespace {

// One data line of an unknown of Si ka and Fe ka (elemental) quantified
// against standard 1 (30 % Si, 60 % Fe, 10 % O), whose intensities are 1000
// counts per second on both channels, with the shipped X-ray data.
class WeightIterationTest : public test::MatrixTest {
public:
    // Also called from inside test bodies, once per case, so it has to rebuild everything a case
    // may change: the correction flags, the empirical table, the context and, through Build, both
    // samples. Changes made before the call are lost; a case applies its own afterwards.
    void SetUp() override {
        MatrixTest::SetUp();
        RunOptions.CorrectionFlag = 0;
        RunOptions.UseVolElFlag = RunOptions.UseMANAbsFlag = RunOptions.UseInterfFlag = RunOptions.UseAPFFlag = false;
        RunOptions.UseOxygenFromHalogensCorrection = false;
        RunStandardList = {};
        RunStandardList.NumberOfStandards = 1;
        RunStandardList.StandardNumbers[1] = 1;
        EmpValues = {};
        // Must come before Build, which writes the standardised analysis into this context.
        context = std::make_unique<AnalysisContext>();
        Build({{"Si", "ka", 0}, {"Fe", "ka", 0}});
    }

    // The unknown of `channels` (analysed first), standardised and set up.
    void Build(std::initializer_list<test::Channel> channels, int types = 2, int oxide = 2) {
        *sample = Sample(channels, 15, 40, oxide);
        sample->Types = static_cast<std::int16_t>(types);
        sample->DataRows = sample->GoodDataRows = 1;
        sample->Status[1] = -1;
        // Raw writes to row 1 of these arrays, so they are sized before the call at the end of
        // Build. The extra element lets channels be indexed from 1 to MAXCHAN.
        sample->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
        sample->BackgroundCounts.Redim(MAXCHAN + 1, MAXROW);
        context->Analysis = Standardize(*sample, Sample({{"Si", "ka", 30}, {"Fe", "ka", 60}, {"O", "", 10}}));
        // Fills the global ZAF for this sample's channels; Direct later copies it, so the
        // independent path starts from the same setup.
        ZAFSetZAF(*sample, ZAF);
        // Overrides the standard counts with a round number, so that a raw k-ratio is the
        // intensity divided by 1000: 300 counts give 0.3.
        for (int i = 1; i <= sample->AnalyzedChannelCount; ++i) context->Analysis.StdCounts[i] = 1000;
        InitLine(context->Analysis);
        *standard = *sample;
        // Only channels 1 and 2 get an intensity. A third channel, such as specified oxygen, is
        // given none.
        Raw(300, 500);
    }
    // Sets the input of the next run. Calculate replaces these values with the corrected ones, so
    // running the same line twice without calling this again would correct intensities that are
    // already corrected.
    void Raw(float si, float fe) {
        sample->CorrectedCounts(1, 1) = si;
        sample->CorrectedCounts(2, 1) = fe;
    }
    // Each call acts as the first line of a new sample: the flag goes in true and has to come back
    // false. A test that needs two lines of one sample calls AnalyzeWeightCalculate itself and
    // keeps the flag.
    void Calculate() {
        bool first = true;
        AnalyzeWeightCalculate(1, first, *context, *sample, *standard);
        EXPECT_FALSE(first);
    }
    // The composition the matrix correction alone gives for `intensities`,
    // on a record of its own: the independent path.
    std::vector<float> Direct(std::vector<float> intensities) {
        // Works on copies of the analysis record and of ZAF, so the converged results in the
        // context stay as Calculate left them and can still be read after this call. The span
        // counts from 1, which makes the first vector element channel 1.
        AnalysisRecord a = context->Analysis;
        InitLine(a);
        auto zaf = std::make_unique<ZAFRecord>(ZAF);
        bool insufficient = false;
        ZAFSmp(1, Span1<const float>(intensities.data(), intensities.size()), insufficient, a, *sample, *zaf);
        return {a.WtPercents[1], a.WtPercents[2]};
    }
    AnalysisRecord& a() { return context->Analysis; }
    AnalysisLineResults& r() { return context->LineResults; }
    // Reads the place where Raw put the input, so it means the corrected intensity only after
    // Calculate has run.
    float Final(int i) { return sample->CorrectedCounts(i, 1); }
    // Searches the whole log gathered so far. A test that counts messages per case therefore
    // empties the log buffers first, or earlier cases would add to the number.
    int Occurrences(const std::string& what) {
        const std::string log = Logged();
        int n = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }

    std::unique_ptr<AnalysisContext> context = std::make_unique<AnalysisContext>();
    std::unique_ptr<SampleRecord> sample = std::make_unique<SampleRecord>();
    std::unique_ptr<SampleRecord> standard = std::make_unique<SampleRecord>();

private:
    // These guard globals that the fixture or the tests overwrite. ZAFPassObserver is not among
    // them, so the test that sets it clears it by hand.
    test::Restore<ZAFRecord> zaf_{ZAF};
    test::Restore<RunStandardTable> list_{RunStandardList};
    test::Restore<std::function<void(int, WeightPassIntensities&)>> observer_{WeightPassObserver};
};

// With no correction switched on, the intensities do not depend on the composition. Pass 2
// therefore repeats the intensities of pass 1 and the line settles there, after two passes.
TEST_F(WeightIterationTest, WithoutCorrectionsTheLineIsTheMatrixCorrectionOfItsIntensities) {
    int passes = 0;
    WeightPassObserver = [&](int, WeightPassIntensities&) { ++passes; };
    Calculate();
    EXPECT_EQ(passes, 2);  // the first pass never settles against nothing
    EXPECT_EQ(a().MANIterations, 2);
    const std::vector<float> direct = Direct({300, 500});
    EXPECT_FLOAT_EQ(a().LineWtPercents(1, 1), direct[0]);
    EXPECT_FLOAT_EQ(a().LineWtPercents(2, 1), direct[1]);
    // The row after the last analysed channel holds the total: with two channels that is row 3.
    EXPECT_FLOAT_EQ(a().LineWtPercents(3, 1), a().TotalPercent);
    EXPECT_NEAR(a().TotalPercent, direct[0] + direct[1], 1e-3);
    EXPECT_FLOAT_EQ(Final(1), 300);
    EXPECT_FLOAT_EQ(r().AnalysisKRaw[1][1], 0.3f);
    EXPECT_FLOAT_EQ(r().AnalysisStdCounts[2][1], 1000);
    // The index order differs between the two arrays: the per-line results are channel then line,
    // the factors are factor then channel. Factor 4 is the combined correction; factor 1, used
    // further down, is the absorption part.
    EXPECT_FLOAT_EQ(r().AnalysisZAFCorrections[1][1], a().UnkFactors[4][1]);
    EXPECT_FLOAT_EQ(r().AnalysisLineMANIterations[1], 2);
    EXPECT_FALSE(r().AnalysisLineNotConverged[1]);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(WeightIterationTest, DebugModeListsTheInputAndEveryPass) {
    Flags.DebugMode = true;
    RunOptions.UseInterfFlag = true;
    // The first index is the interference slot and the second the disturbed channel. Using slot 2
    // with slot 1 left empty shows that the listing does not stop at the first empty slot.
    sample->IntfElement[2][1] = "Fe";
    sample->IntfStd[2][1] = 1;
    a().StdIntfCounts[2][1] = 40;
    // Makes Fe the MAN channel and gives it standard 1, which is why the expected assignment row
    // reads 0 for Si and 1 for Fe.
    sample->BackgroundType[2] = 1;
    sample->MANStdAssign[1][2] = 1;
    Calculate();
    const std::string log = Logged();
    for (const char* heading :
         {"Sample Line Number:  7", "Element Standard K-Factors:", "Interfering  2 Elements:\r\n      Fe        \r\n",
          "Interference Standard  2 Percents:\r\n  60.000    .000\r\n", "MAN Assignments:\r\n       0       1\r\n",
          "MAN Fit Coefficients:", "Entering AnalyzeWeightCorrect...", "Interfering  2 Counts on Unknown:",
          "ZAF Correction Factors on Unknown:", "MAN Absorption Correction Percents:"})
        EXPECT_GT(Occurrences(heading), 0) << heading;
    // The pass heading is written once per pass, so its count has to match the iteration count in
    // the record.
    EXPECT_EQ(Occurrences("Entering AnalyzeWeightCorrect..."), static_cast<int>(a().MANIterations));
}

// Each correction alone, then all together: the final intensities against
// the corrections worked out by hand from the final composition, and the
// composition against the matrix correction of those intensities.
TEST_F(WeightIterationTest, EachCorrectionAloneAndAllTogether) {
    struct Case {
        const char* what;
        std::function<void(WeightIterationTest&)> set;
        // The expected final intensity of Si from the final analysis record.
        std::function<float(WeightIterationTest&)> si;
    };
    // With a slope of -0.002 per second over 20 seconds the factor is exp(0.04), about 1.041,
    // which lifts 300 counts to about 312.
    auto volatileSet = [](WeightIterationTest& t) {
        RunOptions.UseVolElFlag = true;
        t.sample->VolatileCorrectionUnks[1] = 1;
        t.sample->VolatileFitSlope[1] = -0.002f;  // falling intensity: a factor above 1
        t.sample->VolatileFitDeviation[1] = 1.5f;
        t.sample->OnCountTime[1][1] = 20;
    };
    // Describes the background as 2 + 0.5 Z + 0.01 Z squared. At a Z-bar of 20 that would be 2 +
    // 10 + 4 = 16 counts. The absorption flag is 0 here so that the plain curve is tested by
    // itself.
    auto manSet = [](WeightIterationTest& t) {
        t.sample->BackgroundType[1] = 1;
        t.sample->MANAbsCorFlag[1] = 0;
        t.a().MANCoefficients[1][1] = 2;
        t.a().MANCoefficients[2][1] = 0.5f;
        t.a().MANCoefficients[3][1] = 0.01f;
    };
    // Calls manSet first because that sets the channel's absorption flag to 0; in the other order
    // the flag would end up off. Both the run option and the channel flag are set.
    auto manAbsSet = [=](WeightIterationTest& t) {
        manSet(t);
        RunOptions.UseMANAbsFlag = true;
        t.sample->MANAbsCorFlag[1] = 1;
    };
    // Standard 1, with 60 % Fe, shows 40 counts on the Si channel that come from Fe. An unknown
    // with half that Fe loses 20 counts before the matrix ratio is applied.
    auto interferenceSet = [](WeightIterationTest& t) {
        RunOptions.UseInterfFlag = true;
        t.sample->IntfElement[1][1] = "Fe";
        t.sample->IntfStd[1][1] = 1;
        t.a().StdIntfCounts[1][1] = 40;
    };
    // Option 1 takes the factors from the sample. Fe gets 1 so that its intensity stays at 500,
    // which the loop checks for every case.
    auto specifiedApfSet = [](WeightIterationTest& t) {
        RunOptions.UseAPFFlag = true;
        RunOptions.UseAPFOption = 1;
        t.sample->SpecifiedAreaPeakFactor[1] = 0.9f;
        t.sample->SpecifiedAreaPeakFactor[2] = 1;
    };
    // Option 0 looks the factor up by emitter, line and absorber: Si (14) ka in Fe (26). Only Si
    // has an entry, so 300 becomes 315 and Fe keeps a factor of 1.
    auto empiricalApfSet = [](WeightIterationTest&) {
        RunOptions.UseAPFFlag = true;
        RunOptions.UseAPFOption = 0;
        EmpValues.EmpAPFEmitters[1] = 14;
        EmpValues.EmpAPFXrays[1] = 1;
        EmpValues.EmpAPFAbsorbers[1] = 26;
        EmpValues.EmpAPFValues[1] = 1.05f;
    };

    const float volatileFactor = std::exp(0.002f * 20);
    // Reads Z-bar from the final record, as the other expectations read percents and factors, so
    // these functions give the right value only when called after Calculate.
    auto man = [](WeightIterationTest& t) {
        const float z = t.a().Zbar;
        return 2 + 0.5f * z + 0.01f * z * z;
    };
    auto interference = [](WeightIterationTest& t) {
        // 40 x Fe% / 60 (Fe in the interference standard) x ZAF(std) / ZAF(unknown)
        return 40 * t.a().WtPercents[2] / 60 * t.a().StdFactors(1, 1, 4) / t.a().UnkFactors[4][1];
    };
    const Case cases[] = {
        {"volatile", volatileSet, [&](WeightIterationTest&) { return 300 * volatileFactor; }},
        {"MAN", manSet, [&](WeightIterationTest& t) { return 300 - man(t); }},
        {"MAN with continuum absorption", manAbsSet,
         [&](WeightIterationTest& t) { return 300 - man(t) / t.a().UnkFactors[1][1]; }},
        {"interference", interferenceSet, [&](WeightIterationTest& t) { return 300 - interference(t); }},
        {"specified area-peak factor", specifiedApfSet, [](WeightIterationTest&) { return 270.0f; }},
        // The only other element is Fe: the factor is Fe's entry.
        {"empirical area-peak factor", empiricalApfSet, [](WeightIterationTest&) { return 300 * 1.05f; }},
        {"all together",
         [&](WeightIterationTest& t) {
             volatileSet(t);
             manAbsSet(t);
             interferenceSet(t);
             specifiedApfSet(t);
         },
         [&](WeightIterationTest& t) {
             // The order matters: the volatile factor scales the raw counts only, then background
             // and interference are subtracted, and the area-peak factor scales what remains.
             // Applying 0.9 earlier would leave the two subtracted terms unscaled and give a lower
             // result.
             return (300 * volatileFactor - man(t) / t.a().UnkFactors[1][1] - interference(t)) * 0.9f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from clean flags, a new sample and a new analysis record; without it
        // the corrections of earlier cases would pile up on this one.
        SetUp();
        c.set(*this);
        Calculate();
        EXPECT_FALSE(r().AnalysisLineNotConverged[1]);
        EXPECT_GT(a().MANIterations, 1);
        // Converged: the last pass used the composition of the one before,
        // within the iteration's thousandth.
        EXPECT_NEAR(Final(1), c.si(*this), 1e-3 * Final(1));
        EXPECT_FLOAT_EQ(Final(2), 500);
        // Feeds the final intensities back through the matrix correction alone. Agreement shows
        // that the stored composition belongs to the stored intensities and not to those of an
        // earlier pass.
        const std::vector<float> direct = Direct({Final(1), Final(2)});
        EXPECT_NEAR(a().LineWtPercents(1, 1), direct[0], 1e-4 * direct[0]);
        EXPECT_NEAR(a().LineWtPercents(2, 1), direct[1], 1e-4 * direct[1]);
        EXPECT_TRUE(op().boxes.empty());
    }

    // What each correction left in the per-line arrays.
    SetUp();
    volatileSet(*this);
    Calculate();
    // The change is stored as a percentage of the uncorrected intensity, here about 4.08.
    EXPECT_NEAR(r().AnalysisVolatilePercents[1][1], 100 * (volatileFactor - 1), 1e-3);
    EXPECT_FLOAT_EQ(r().AnalysisVolatileDeviations[1][1], 1.5f);
    SetUp();
    manAbsSet(*this);
    Calculate();
    // The background array receives the MAN value after the absorption correction, the same amount
    // that was taken from the peak.
    EXPECT_NEAR(sample->BackgroundCounts(1, 1), man(*this) / a().UnkFactors[1][1], 1e-3);
    // A percentage change of the background: a factor of 1.25 would give 100 x (0.8 - 1) = -20.
    EXPECT_NEAR(r().AnalysisMANAbsPercents[1][1], 100 * (1 / a().UnkFactors[1][1] - 1), 0.05);
    SetUp();
    interferenceSet(*this);
    Calculate();
    // Negative because the interference removes counts, and relative to the raw 300: a term of 20
    // counts would be stored as about -6.67.
    EXPECT_NEAR(r().AnalysisInterfPercents[1][1], -100 * interference(*this) / 300, 0.05);
    SetUp();
    empiricalApfSet(*this);
    Calculate();
    EXPECT_FLOAT_EQ(r().AnalysisAPFs[1][1], 1.05f);
    EXPECT_FLOAT_EQ(r().AnalysisAPFs[2][1], 1);  // no entry for Fe in Si: 1
}

TEST_F(WeightIterationTest, AlphaFactorsWithAnInterferenceByHand) {
    test::Restore<AlphaFactorState> alphas{AlphaFactors};
    // No matrix effect: every alpha 1, so every beta is 1 and a percent is the
    // intensity ratio times the standard's percent.
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) {
            AlphaFactors.ChannelAlpha1[i][j] = 1;
            AlphaFactors.ChannelAlpha2[i][j] = AlphaFactors.ChannelAlpha3[i][j] = 0;
        }
    // Selects the alpha-factor path, so the standard's percents and betas are filled in below by
    // hand for the hand calculation to hold.
    RunOptions.CorrectionFlag = 1;
    RunOptions.UseInterfFlag = true;
    sample->IntfElement[1][1] = "Fe";
    sample->IntfStd[1][1] = 1;
    a().StdIntfCounts[1][1] = 40;
    a().StdAssignedPercents[1] = 30;
    a().StdAssignedPercents[2] = 60;
    for (int i = 1; i <= 2; ++i) a().StdAssignedBetas[i] = a().StdBetas(i, 1) = 1;
    Calculate();
    // Fe = 60 x 500 / 1000 = 30; Si = 30 x (300 - 40 x 30 / 60) / 1000.
    EXPECT_NEAR(a().LineWtPercents(2, 1), 30, 1e-4);
    EXPECT_NEAR(Final(1), 280, 1e-3);
    EXPECT_NEAR(a().LineWtPercents(1, 1), 8.4f, 1e-4);
    EXPECT_FLOAT_EQ(r().AnalysisBetas[1][1], 1);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(WeightIterationTest, ConvergenceTestAndThePassLimit) {
    // A spy moves the line's Si intensity by `step` after every pass.
    struct Case {
        // The allowed change is the larger of 0.001 and a thousandth of the intensity. At 5000 the
        // limit is 5, so 4.9 settles. At 1000 the limit is 1, so 2 does not, and after a hundred
        // such steps the intensity has only reached 1200 with a limit of 1.2, so the line can
        // never settle.
        float si, step;
        bool converges;
    } cases[] = {
        {300, 0.0009f, true},  // below the absolute limit
        {5000, 4.9f, true},    // below a thousandth of the intensity
        {1000, 2, false},      // above both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        SetUp();
        Raw(c.si, 500);
        // The log carries over from case to case, so it is emptied to keep the counts below to
        // this case's own messages.
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        int passes = 0;
        WeightPassObserver = [&](int, WeightPassIntensities&) {
            ++passes;
            sample->CorrectedCounts(1, 1) += c.step;
        };
        Calculate();
        if (c.converges) {
            EXPECT_EQ(passes, 2);
            EXPECT_FALSE(r().AnalysisLineNotConverged[1]);
            EXPECT_EQ(Occurrences("Too many"), 0);
        } else {
            EXPECT_EQ(passes, kMaxWeightPasses);
            EXPECT_EQ(a().MANIterations, 101);
            EXPECT_TRUE(r().AnalysisLineNotConverged[1]);
            EXPECT_NE(Logged().find("Warning in AnalyzeWeightCalculate- Too many MAN/Interf/APF/Vol iterations on line "
                                    " 7:  101"),
                      std::string::npos)
                << Logged();
            EXPECT_NE(Logged().find("Convergence Difference Counts:"), std::string::npos);
            // The last composition is kept: the one of the last pass's intensities.
            EXPECT_NEAR(a().LineWtPercents(1, 1), Direct({Final(1), 500})[0], 1e-3);
        }
        EXPECT_TRUE(op().boxes.empty());
    }
}

TEST_F(WeightIterationTest, FirstPassHasOnlyTheSpecifiedCompositionAndWarnsOnce) {
    RunOptions.UseInterfFlag = true;
    sample->IntfElement[1][1] = "Fe";
    sample->IntfStd[1][1] = 1;
    a().StdIntfCounts[1][1] = 40;
    std::vector<float> si;
    // Records the corrected Si intensity of every pass, which makes the first pass visible; the
    // sample alone would show only the last.
    WeightPassObserver = [&](int, WeightPassIntensities& w) { si.push_back(w.Corrected[1]); };
    Calculate();
    ASSERT_GE(si.size(), 2u);
    EXPECT_FLOAT_EQ(si[0], 300);  // Fe not known yet: no interference term
    EXPECT_LT(si[1], 300);

    // Very negative interference counts warn in the sample's first pass only.
    Raw(300, 500);
    // Negative counts would make the interference term negative, and subtracting it would raise Si
    // above 300. The check at the end of the test shows that the term is dropped instead.
    a().StdIntfCounts[1][1] = -5;
    // One flag serves both calls, as for two lines of one sample. The first call clears it, so the
    // second must not open another box.
    bool first = true;
    AnalyzeWeightCalculate(1, first, *context, *sample, *standard);
    AnalyzeWeightCalculate(1, first, *context, *sample, *standard);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AnalyzeWeightCorrect");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
    EXPECT_EQ(op().boxes[0].text.rfind("Standard  1 Si interference counts for sample  1 test are very negative (-5).",
                                       0),
              0u)
        << op().boxes[0].text;
    // The negative term is not added back.
    EXPECT_FLOAT_EQ(Final(1), 300);
}

TEST_F(WeightIterationTest, SpecifiedOxygenIsRestoredBeforeEveryMatrixPass) {
    // Si (as SiO2) and Fe measured, O specified at 20 %, oxide results. A
    // standard analysed as an unknown starts, and restarts every pass, from
    // its excess oxygen: 20 less the 10 x 2 x 15.9994 / 28.0855 of SiO2.
    struct Case {
        // With type 1 the start value is 20 - 11.39 = 8.61 %, because SiO2 already accounts for
        // the oxygen bound to 10 % Si; with type 2 the full 20 % is used.
        int types;
        float oxygen;
    } cases[] = {{1, 20 - 10 * 2 * 15.9994f / 28.0855f}, {2, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types);
        Build({{"Si", "ka", 0, 1, 2}, {"Fe", "ka", 0, 1, 0}, {"O", "", 0}}, c.types, 1);
        // Sets the sample's oxygen channel, so it has to follow Build, which replaces the whole
        // sample.
        ZAFGetOxygenChannel(*sample);
        ASSERT_EQ(sample->OxygenChannel, 3);
        // Filled in after Build because Build overwrites this record with a copy of the sample.
        standard->ElmPercent[1] = 10;
        standard->ElmPercent[2] = 60;
        standard->ElmPercent[3] = 20;
        std::vector<float> seen;
        // Collects the oxygen value of each matrix pass as a percent. If a pass began from the
        // oxygen left by the one before it, later entries would drift from the start value.
        ZAFPassObserver = [&](ZAFRecord& z) { seen.push_back(100 * z.KRatio[3]); };
        Calculate();
        // The observer refers to a vector that ends with this loop step, so it is removed before
        // the vector goes away.
        ZAFPassObserver = nullptr;
        EXPECT_GE(a().MANIterations, 2);
        ASSERT_FALSE(seen.empty());
        for (float o : seen) EXPECT_NEAR(o, c.oxygen, 2e-3);
        EXPECT_FLOAT_EQ(Final(3), 0);
    }
}

TEST_F(WeightIterationTest, DisabledChannelEntersWithNothing) {
    sample->DisableQuantFlag[1] = 1;
    // A non-zero start value makes the later check meaningful: the zero found there has to come
    // from the run clearing the channel.
    sample->BackgroundCounts(1, 1) = 55;
    RunOptions.UseAPFFlag = true;
    RunOptions.UseAPFOption = 1;
    sample->SpecifiedAreaPeakFactor[1] = 2;
    Calculate();
    EXPECT_FLOAT_EQ(Final(1), 0);
    EXPECT_FLOAT_EQ(sample->BackgroundCounts(1, 1), 0);
    EXPECT_FLOAT_EQ(a().LineWtPercents(1, 1), 0);
}

TEST_F(WeightIterationTest, SpecifiedAreaPeakFactorsSkipAStandardsOwnChannels) {
    Build({{"Si", "ka", 0}, {"Fe", "ka", 0}}, 1);
    RunOptions.UseAPFFlag = true;
    RunOptions.UseAPFOption = 1;
    sample->SpecifiedAreaPeakFactor[1] = sample->SpecifiedAreaPeakFactor[2] = 0.5f;
    // Si stays assigned to the standard being analysed, so its factor is skipped and it keeps 300.
    // Fe is now assigned elsewhere and is scaled: 500 x 0.5 = 250.
    sample->StdAssign[2] = 2;  // Fe on another standard
    Calculate();
    EXPECT_FLOAT_EQ(Final(1), 300);
    EXPECT_FLOAT_EQ(Final(2), 250);
}

// One pass on its own: the interference term's matrix ratio and the question
// on an invalid factor of the unknown.
class WeightPassTest : public WeightIterationTest {
public:
    // A single pass does no matrix correction, so the composition and the factors it reads are
    // entered by hand. The base setup runs first because it replaces the context and sample that
    // these lines write to.
    void SetUp() override {
        WeightIterationTest::SetUp();
        RunOptions.UseInterfFlag = true;
        sample->IntfElement[1][1] = "Fe";
        sample->IntfStd[1][1] = 1;
        a().StdIntfCounts[1][1] = 60;
        a().WtPercents[2] = 30;  // term before the ratio: 60 x 30 / 60 = 30
        a().StdFactors(1, 1, 4) = 1.2f;
        w = {};
    }
    // The outcome is new on each call, while w and the context carry over. Repeated calls
    // therefore count as further passes on the same line, which the once-per-line checks depend
    // on.
    WeightPassOutcome Pass() {
        WeightPassOutcome outcome;
        AnalyzeWeightCorrect(1, w, outcome, false, *context, *sample);
        return outcome;
    }
    WeightPassIntensities w;
};

TEST_F(WeightPassTest, MatrixRatioOfTheInterferenceTerm) {
    struct Case {
        float unknownFactor;
        float si;
        bool warned;
    } cases[] = {
        {2, 300 - 30 * 1.2f / 2, false},
        {0, 300 - 30, true},  // no ratio without the unknown's factor: 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unknownFactor);
        SetUp();
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        // With a factor of 2 the term is 30 x 1.2 / 2 = 18, leaving 282. With 0 the ratio is taken
        // as 1 and the full 30 comes off, leaving 270.
        a().UnkFactors[4][1] = c.unknownFactor;
        Pass();
        // The second pass must neither warn again nor subtract again: each pass starts from the
        // sample's intensities, so Si ends at 282 and not at 264.
        Pass();
        EXPECT_NEAR(w.Corrected[1], c.si, 1e-4);
        EXPECT_EQ(Occurrences("WARNING in AnalyzeWeightCorrect- zero unknown correction factor on line  7 Si channel"),
                  c.warned ? 1 : 0);  // once per line
        EXPECT_TRUE(op().boxes.empty());
    }
}

TEST_F(WeightPassTest, InvalidFactorQuestionOncePerLine) {
    struct Case {
        const char* what;
        MsgBoxAnswer answer;
        bool automation;
        bool aborts, ignored;
        int boxes;
    } cases[] = {
        {"retry goes on", MsgBoxAnswer::Retry, false, false, false, 1},
        {"ignore silences the sample", MsgBoxAnswer::Ignore, false, false, true, 1},
        {"abort fails", MsgBoxAnswer::Abort, false, true, false, 1},
        {"automation takes ignore", MsgBoxAnswer::Retry, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        op().boxes.clear();
        op().answers = {c.answer};
        Flags.AutomateInProgress = c.automation;
        // A negative factor raises the question, whereas the zero in the test above only writes a
        // log line.
        a().UnkFactors[4][1] = -1;
        if (c.aborts) {
            EXPECT_THROW(Pass(), Abort);
        } else {
            Pass();
            Pass();  // the next pass of the same line does not ask again
        }
        ASSERT_EQ(op().boxes.size(), static_cast<std::size_t>(c.boxes));
        if (c.boxes) {
            EXPECT_EQ(op().boxes[0].text, "Invalid unknown correction factors on line  7 Si channel");
            EXPECT_EQ(op().boxes[0].title, "AnalyzeWeightCorrect");
            EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::AbortRetryIgnore + MsgBoxStyle::Exclamation);
        }
        // Retry leaves this flag off although the second pass asked nothing. Staying quiet for the
        // rest of a line is thus separate from ignoring invalid factors for the whole sample,
        // which only Ignore or a run under automation switches on.
        EXPECT_EQ(context->IgnoreInvalidFactorsFlag, c.ignored);
        if (c.automation) {
            EXPECT_EQ(Occurrences("Invalid unknown correction factors on line  7 Si channel, ignored"), 1);
        }
    }
    // The last case leaves automation switched on in the global flags.
    Flags.AutomateInProgress = false;
}

// Each case spoils one setting of a setup that is otherwise valid, so the message can be tied to
// that setting. All of them have to show exactly one box and then abort.
TEST_F(WeightPassTest, InterferenceConfigurationFailures) {
    struct Case {
        const char* what;
        std::function<void(WeightPassTest&)> change;
        const char* begins;
    } cases[] = {
        {"assigned standard not in the run", [](WeightPassTest& t) { t.sample->StdAssign[1] = 9; },
         "Invalid assigned standard on Si channel"},
        {"interferer not analysed", [](WeightPassTest& t) { t.sample->IntfElement[1][1] = "Mg"; },
         "Invalid interfering element on Si channel"},
        {"interference standard not in the run", [](WeightPassTest& t) { t.sample->IntfStd[1][1] = 9; },
         "Standard number  9 is an invalid interference standard on Si channel"},
        {"too little interferer", [](WeightPassTest& t) { t.a().StdPercents[1][2] = 0.01f; },
         "Insufficient weight percent of Fe in interference standard  1 for Si for sample  1 test."},
        {"no interference counts", [](WeightPassTest& t) { t.a().StdIntfCounts[1][1] = 0; },
         "No interference counts on interference standard  1 for Si for sample  1 test."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        op().boxes.clear();
        // Applied after SetUp, which would otherwise put the valid setting back before the pass.
        c.change(*this);
        EXPECT_THROW(Pass(), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "AnalyzeWeightCorrect");
        // Searching backwards from position 0 can match only at the start, so this compares the
        // beginning of the message and leaves its remaining text open.
        EXPECT_EQ(op().boxes[0].text.rfind(c.begins, 0), 0u) << op().boxes[0].text;
    }
}

TEST_F(WeightIterationTest, BadZbarIsLoggedOncePerLineAndMarksTheLine) {
    // A one-pass view: the MAN channel is left, the other channels corrected.
    sample->BackgroundType[1] = 1;
    RunOptions.UseAPFFlag = true;
    RunOptions.UseAPFOption = 1;
    sample->SpecifiedAreaPeakFactor[1] = sample->SpecifiedAreaPeakFactor[2] = 0.5f;
    // Z-bar is needed only by the MAN channel, so Fe is still corrected to 500 x 0.5 = 250 while
    // the pass reports the bad value and does not count as converged.
    a().Zbar = 0;
    WeightPassIntensities w;
    WeightPassOutcome outcome;
    AnalyzeWeightCorrect(1, w, outcome, false, *context, *sample);
    EXPECT_TRUE(outcome.BadZbar);
    EXPECT_FALSE(outcome.Converged);
    EXPECT_FLOAT_EQ(w.Corrected[2], 250);
    EXPECT_TRUE(op().boxes.empty());

    // A line whose intensities are too small for a composition keeps the bad
    // Z-bar the spy gives it: every pass is bad, the warning comes once.
    Raw(0.4f, 0.4f);
    WeightPassObserver = [&](int, WeightPassIntensities&) { a().Zbar = 0; };
    Calculate();
    // The warning is limited to once per line although the iteration goes on, and the line ends
    // marked as not converged.
    EXPECT_EQ(Occurrences("MAN Z-bar is bad on line  7"), 1);
    EXPECT_TRUE(r().AnalysisLineNotConverged[1]);
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
