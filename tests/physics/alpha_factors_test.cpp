// Alpha factors: the binaries and their fits, the caching of the pair tables,
// the empirical factors, the Bence-Albee iteration and the table file.

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "database/file_info.h"
#include "physics/alpha_factors.h"
#include "physics/matrix_fixture.h"
#include "physics/zaf_iteration.h"

namespace tarvelin::test {
namespace {

// Hits may overlap, since the search resumes one character after the last one. The log keeps
// growing within a test, so the tests compare running totals: 3 binaries after the first load, 6
// after a second that computes three again.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The tests work on global tables, options and hooks. This fixture empties the alpha tables before
// each test, so that the counts of computed binaries start from nothing, and reads fitted pairs
// back by atomic number and line.
class AlphaFactorTest : public MatrixTest {
protected:
    void SetUp() override {
        MatrixTest::SetUp();
        AlphaFactors = AlphaFactorState{};
        EmpiricalAlphaTable = EmpiricalAlphaEntries{};
        RunStandardList = RunStandardTable{};
        // The flag chooses the fit of alpha against the emitter's fraction: 1 is constant, 2
        // linear, 3 polynomial. Tests that need another fit set it themselves before loading or
        // fitting.
        RunOptions.CorrectionFlag = 3;
        RunOptions.UpdateAlphaFactorsFlag = true;
    }
    void TearDown() override {
        // The observer is a global hook that changes the correction's factors. Left installed, it
        // would alter the k-ratios of tests that run afterwards.
        ZAFPassObserver = nullptr;
        MatrixTest::TearDown();
    }

    // Turns a line name into its position from 1 to 6 in the vocabulary, which is the middle index
    // of the pair tables. A name not found gives 0, so callers must pass one the vocabulary holds.
    static int Line(const char* xray) {
        for (int l = 1; l <= 6; ++l)
            if (Vocabularies.XrayNames[l] == xray) return l;
        return 0;
    }
    // Coefficient n of the fit for emitter ze on the given line in absorber za: Pair(1, 26, "ka",
    // 28) is the first coefficient of Fe ka in Ni. Swapping the two atomic numbers asks for the
    // other direction, which is fitted separately.
    static float Pair(int n, int ze, const char* xray, int za) {
        const AlphaFactorState& t = AlphaFactors;
        const auto& table = n == 1 ? t.PairAlpha1 : n == 2 ? t.PairAlpha2 : t.PairAlpha3;
        return table[ze][Line(xray)][za];
    }

    // These members are initialised when googletest constructs the fixture, before SetUp
    // overwrites the globals, so they are bound to the state from before the test and not to the
    // emptied tables.
    Restore<AlphaFactorState> savedAlpha_{AlphaFactors};
    Restore<EmpiricalAlphaEntries> savedEmpirical_{EmpiricalAlphaTable};
    Restore<RunStandardTable> savedStandards_{RunStandardList};
    Restore<FileInfoGlobals> savedFileInfo_{FileInfo};
    Restore<ZAFRecord> savedZAF_{ZAF};
};

// With the correction's factors forced to those of the pure element the
// binary k-ratio is the fraction, which is alpha = 1 for every fit.
TEST_F(AlphaFactorTest, BinaryWithoutMatrixEffectGivesAlphaOfOneForEveryFit) {
    // Making each sample factor equal to the pure element's cancels the correction, so K = C. With
    // alpha = (C/K - C) / (1 - C), a fraction of 0.5 gives (1 - 0.5) / (1 - 0.5) = 1, and the same
    // holds at other fractions below 1.
    ZAFPassObserver = [](ZAFRecord& zaf) {
        for (int r = 1; r <= 2; ++r) {
            zaf.SampleStoppingPower[r] = zaf.StoppingPower[r][r];
            zaf.SampleBackscatter[r] = zaf.Backscatter[r][r];
            zaf.Absorption[r] = zaf.PureAbsorption[r];
            zaf.Fluorescence[r] = 0;
        }
    };
    for (int fit = 1; fit <= 3; ++fit) {
        SCOPED_TRACE("fit " + std::to_string(fit));
        RunOptions.CorrectionFlag = static_cast<std::int16_t>(fit);
        // Clears the pairs of the previous fit, so that the values checked below come from this
        // pass of the loop.
        AFactorInitFactors();
        const SampleRecord s = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}});
        AFactorCalculateKFactors(1, 2, s);
        for (auto [ze, xray, za] : {std::tuple{26, "ka", 28}, std::tuple{28, "ka", 26}}) {
            // A constant alpha of 1 leaves nothing for the linear and quadratic coefficients, so
            // the three fits must agree within rounding.
            EXPECT_NEAR(Pair(1, ze, xray, za), 1.0f, 2e-5f);
            EXPECT_NEAR(Pair(2, ze, xray, za), 0.0f, 2e-5f);
            EXPECT_NEAR(Pair(3, ze, xray, za), 0.0f, 2e-5f);
            // A pair carries the name of the line it was fitted for. An empty name marks a pair
            // that still has to be computed.
            EXPECT_EQ(AlphaFactors.PairAlphaXray[ze][Line(xray)][za], xray);
        }
    }
    EXPECT_TRUE(op().boxes.empty());
}

// Fe ka in Ni is fluoresced (alpha below 1), Ni ka in Fe absorbed (above 1).
TEST_F(AlphaFactorTest, BinaryGivesBothDirectionsOfThePair) {
    RunOptions.CorrectionFlag = 1;
    const SampleRecord s = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}}, 20);
    AFactorCalculateKFactors(1, 2, s);
    // The margins of 0.01 around 1 keep rounding from passing as a matrix effect, and the opposite
    // signs would show up a swap of emitter and absorber.
    EXPECT_LT(Pair(1, 26, "ka", 28), 0.99f);
    EXPECT_GT(Pair(1, 28, "ka", 26), 1.01f);
    EXPECT_TRUE(op().boxes.empty());
}

// Every emitted line the correction supports gets a computed k-ratio, so
// L-beta and M-line emitters get a real matrix correction.
TEST_F(AlphaFactorTest, EveryEmittedLineGetsAlphaFactorsOfItsOwn) {
    struct Case {
        const char* emitter;
        const char* xray;
        const char* absorber;
        int ze, za;
    };
    for (const Case c : {Case{"Au", "ma", "Cu", 79, 29}, Case{"Pb", "mb", "Fe", 82, 26}, Case{"Ag", "lb", "Si", 47, 14},
                         Case{"Fe", "kb", "Ni", 26, 28}}) {
        SCOPED_TRACE(std::string(c.emitter) + " " + c.xray + " in " + c.absorber);
        // The absorber has no x-ray line, which makes it a specified element: it takes part in the
        // matrix but has no intensity of its own.
        const SampleRecord s = Sample({{c.emitter, c.xray, 0}, {c.absorber, "", 50}}, 20);
        AFactorCalculateKFactors(1, 2, s);
        // An alpha of 1 would mean that the k-ratio was simply the fraction, so a distance of more
        // than 0.01 shows that a matrix correction entered the fit.
        EXPECT_GT(std::fabs(Pair(1, c.ze, c.xray, c.za) - 1.0f), 0.01f);
        EXPECT_EQ(AlphaFactors.PairAlphaXray[c.ze][Line(c.xray)][c.za], c.xray);
        // Only the analysed element is fitted as emitter.
        EXPECT_EQ(AlphaFactors.PairAlphaXray[c.za][1][c.ze], "");
    }
    EXPECT_TRUE(op().boxes.empty());
}

// Points on alpha = 1.2 + 0.3 C (with the second element at K = C) fitted
// as each kind of alpha factor.
TEST_F(AlphaFactorTest, FitsTheBinaryAlphasAsTheCorrectionAsks) {
    AlphaBinaryPoints points;
    // The fractions are symmetric about 0.5 and average exactly 0.5, which the expected value of
    // the constant fit below relies on.
    const float fractions[5] = {0.99f, 0.90f, 0.50f, 0.10f, 0.01f};
    for (int p = 1; p <= 5; ++p) {
        const double c = fractions[p - 1], alpha = 1.2 + 0.3 * c;
        // Each binary fills two neighbouring slots, the first element at 2p - 1 and the second at
        // 2p. Concentrations are in percent, k-ratios are fractions.
        points.Concentrations[2 * p - 1] = static_cast<float>(100 * c);
        // This is C/K = alpha + (1 - alpha) C solved for K. At c = 0.5 alpha is 1.35, so K = 0.5 /
        // (1.35 - 0.175) = 0.4255, from which the fit must recover 1.35.
        points.KRatios[2 * p - 1] = static_cast<float>(c / (alpha + (1 - alpha) * c));
        points.Concentrations[2 * p] = static_cast<float>(100 * (1 - c));
        points.KRatios[2 * p] = static_cast<float>(1 - c);
        points.Symbols[2 * p - 1] = "Mg", points.Xrays[2 * p - 1] = "ka", points.AtomicNumbers[2 * p - 1] = 12;
        points.Symbols[2 * p] = "Si", points.Xrays[2 * p] = "ka", points.AtomicNumbers[2 * p] = 14;
    }
    struct Case {
        int fit;
        float alpha1, alpha2, alpha3;
    };
    // The constant fit yields the mean alpha, 1.2 + 0.3 * 0.5 = 1.35. The points lie on a straight
    // line, so the linear fit returns 1.2 and 0.3, and the polynomial the same with a quadratic
    // term of 0.
    for (const Case c : {Case{1, 1.35f, 0, 0}, Case{2, 1.2f, 0.3f, 0}, Case{3, 1.2f, 0.3f, 0}}) {
        SCOPED_TRACE("fit " + std::to_string(c.fit));
        RunOptions.CorrectionFlag = static_cast<std::int16_t>(c.fit);
        AFactorInitFactors();
        AFactorCalculateFitFactors(points);
        EXPECT_NEAR(Pair(1, 12, "ka", 14), c.alpha1, 2e-4f);
        EXPECT_NEAR(Pair(2, 12, "ka", 14), c.alpha2, 5e-4f);
        EXPECT_NEAR(Pair(3, 12, "ka", 14), c.alpha3, 5e-4f);
        // Si was given K = C, so its direction of the pair must come out as 1 whatever was fitted
        // for Mg.
        EXPECT_NEAR(Pair(1, 14, "ka", 12), 1.0f, 1e-5f);
    }

    // Fewer than two usable points: the pair keeps what it had and no line,
    // so that it is tried again.
    AFactorInitFactors();
    // Slots 3, 5, 7 and 9 are the Mg k-ratios of points 2 to 5. With K at 0 there is no C/K, which
    // leaves the point at 0.99 as the one usable for Mg.
    for (int n = 3; n <= 9; n += 2) points.KRatios[n] = 0;
    AFactorCalculateFitFactors(points);
    // The 1.0 is the value AFactorInitFactors put there, not a fitted one. The empty line name on
    // the next check is what tells the two apart.
    EXPECT_EQ(Pair(1, 12, "ka", 14), 1.0f);
    EXPECT_EQ(AlphaFactors.PairAlphaXray[12][1][14], "");

    // Hydrogen as emitter gets no alphas.
    for (int p = 1; p <= 5; ++p) points.Symbols[2 * p] = "H", points.AtomicNumbers[2 * p] = 1;
    AFactorCalculateFitFactors(points);
    EXPECT_EQ(AlphaFactors.PairAlphaXray[1][1][12], "");
}

// Follows the cache through three loads: a first one that computes, one at the same conditions
// that reuses, and one at another voltage that computes again. The log and the status window show
// which of them did work.
TEST_F(AlphaFactorTest, PairsAreComputedOnceForTheSameConditions) {
    SampleRecord s = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}, {"Cr", "ka", 0}}, 15);
    AFactorLoadFactors(s);
    EXPECT_EQ(Count(Logged(), "Initializing alpha-factors..."), 1);
    // Three elements make 3 * 2 / 2 = 3 binaries. Both directions of a pair come from the same
    // binary, so Fe-Ni and Ni-Fe count once.
    EXPECT_EQ(Count(Logged(), "Number of alpha-factor binaries to be calculated =  3"), 1);
    EXPECT_EQ(Count(Logged(), "Calculating alpha-factor binary"), 3);
    EXPECT_EQ(op().status.shown, 1);
    EXPECT_FALSE(op().status.visible);
    EXPECT_EQ(op().status.label, "Calculating alpha-factor binary     3 of     3...");
    EXPECT_EQ(AlphaFactors.AlphaKiloVolts, 15.0f);
    // The channel tables are indexed by emitter channel, then absorber channel, and take their
    // values from the pair tables by atomic number. Channel 3 is Cr and channel 1 is Fe, so [3][1]
    // is Cr ka in Fe.
    EXPECT_EQ(AlphaFactors.ChannelAlpha1[1][2], Pair(1, 26, "ka", 28));
    EXPECT_EQ(AlphaFactors.ChannelAlpha1[3][1], Pair(1, 24, "ka", 26));
    // An element in itself has no matrix effect, so the diagonal is 1.
    EXPECT_EQ(AlphaFactors.ChannelAlpha1[2][2], 1.0f);

    // A second sample at the same conditions (to the last rounding) computes nothing.
    SampleRecord second = Sample({{"Ni", "ka", 0}, {"Fe", "ka", 0}}, 15.000001f);
    // As a float 15.000001 is one step above 15, so an exact comparison of voltages would compute
    // again. The channels are also in the other order, which must not matter because pairs are
    // kept by atomic number.
    AFactorLoadFactors(second);
    EXPECT_EQ(Count(Logged(), "Calculating alpha-factor binary"), 3);
    EXPECT_EQ(op().status.shown, 1);
    // Channel 1 is now Ni and channel 2 Fe, so the same position holds the opposite direction of
    // the pair. The channel tables have to be refilled even when no binary is computed.
    EXPECT_EQ(AlphaFactors.ChannelAlpha1[1][2], Pair(1, 28, "ka", 26));

    // Another voltage computes every pair again.
    SampleRecord hotter = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}, {"Cr", "ka", 0}}, 20);
    AFactorLoadFactors(hotter);
    // The count is cumulative: three binaries at 15 kV and three more at 20 kV.
    EXPECT_EQ(Count(Logged(), "Calculating alpha-factor binary"), 6);
    EXPECT_EQ(op().status.shown, 2);
    EXPECT_EQ(AlphaFactors.AlphaKiloVolts, 20.0f);
    // A change of voltage recomputes the pairs without a further initialisation, unlike a change
    // of the correction's selections.
    EXPECT_EQ(Count(Logged(), "Initializing alpha-factors..."), 1);
}

// The voltage is remembered once all pairs of a load are done. If it were set earlier, the load
// after a cancel would take the unfinished set for a complete one.
TEST_F(AlphaFactorTest, CancelKeepsTheRememberedConditions) {
    SampleRecord s = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}, {"Cr", "ka", 0}}, 15);
    op().onProgressLabel = [](ProgressWindow w, const std::string& label) {
        // The counter in the label is padded with blanks, so this text matches when the second
        // binary is announced, and the cancel arrives with one binary logged.
        if (label.find("    2 of") != std::string::npos) StatusFormCancel(w);
    };
    EXPECT_THROW(AFactorLoadFactors(s), Abort);
    EXPECT_EQ(Count(Logged(), "Calculating alpha-factor binary"), 1);
    EXPECT_EQ(AlphaFactors.AlphaKiloVolts, 0.0f);
    EXPECT_FALSE(op().status.visible);

    // The hook has to go first, or the repeated load would be cancelled at its second binary too.
    op().onProgressLabel = nullptr;
    AFactorLoadFactors(s);
    // One binary before the cancel and all three afterwards make 4: the finished pair is computed
    // again with the others.
    EXPECT_EQ(Count(Logged(), "Calculating alpha-factor binary"), 4);
    EXPECT_EQ(AlphaFactors.AlphaKiloVolts, 15.0f);
}

// One element on two lines keeps one set of alphas per line.
TEST_F(AlphaFactorTest, ElementOnTwoLinesKeepsTheAlphasOfEachLine) {
    SampleRecord s = Sample({{"Fe", "ka", 0}, {"Fe", "la", 0}, {"Ni", "ka", 0}}, 15);
    AFactorLoadFactors(s);
    const AlphaFactorState& t = AlphaFactors;
    EXPECT_EQ(t.ChannelAlpha1[1][3], Pair(1, 26, "ka", 28));
    EXPECT_EQ(t.ChannelAlpha1[2][3], Pair(1, 26, "la", 28));
    // The two checks above would also pass if both lines shared one value, so the alphas of ka and
    // la must be seen to differ.
    EXPECT_GT(std::fabs(t.ChannelAlpha1[1][3] - t.ChannelAlpha1[2][3]), 0.01f);
    // Channels 1 and 2 are both Fe, and a second line of the same element is no foreign absorber,
    // so alpha stays 1 off the diagonal as well.
    EXPECT_EQ(t.ChannelAlpha1[1][2], 1.0f);

    // Both lines stay computed: a second preparation computes nothing.
    const int computed = Count(Logged(), "Calculating alpha-factor binary");
    AFactorLoadFactors(s);
    // If a pair could remember just one line, ka and la would displace each other and each load
    // would compute them anew.
    EXPECT_EQ(Count(Logged(), "Calculating alpha-factor binary"), computed);
}

TEST_F(AlphaFactorTest, EmpiricalFactorsApplyAtTheirConditionsAndFitType) {
    // The entries vary on purpose: commas or blanks between fields, quoted or bare names, mixed
    // case, and a quoted comment that itself contains commas. After the voltage comes the fit
    // type, then emitter, line, absorber, three coefficients and the comment.
    WriteFile("EMPFAC.DAT",
              "40, 15, 3, \"Fe\", \"ka\", \"Ni\", 1.1, .2, .05, \"Smith, 1990, table 2\"\r\n"
              "40 20 3, Fe, ka, Cr, 1.3 .1 .01, \"20 kV only\"\r\n"
              "40, 15, 2, fe, KA, cr, 1.4, .3, 0, \"linear, not for the polynomial correction\"\r\n");
    AFactorReadEmpirical();
    const EmpiricalAlphaEntries& e = EmpiricalAlphaTable;
    EXPECT_EQ(e.Comment[1], "Smith, 1990, table 2");
    EXPECT_EQ(e.Absorber[2], "Cr");
    EXPECT_EQ(e.FitType[3], 2);
    EXPECT_FLOAT_EQ(e.Alpha3[1], 0.05f);
    EXPECT_NE(Logged().find("Reading file " + Files.EmpFACFile + "..."), std::string::npos);

    const SampleRecord s = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}, {"Cr", "ka", 0}}, 15);
    // Fills the tables with 9, a value that no entry of the file holds, so that a position left
    // alone can be told from one that was written.
    for (auto* table : {&AlphaFactors.ChannelAlpha1, &AlphaFactors.ChannelAlpha2, &AlphaFactors.ChannelAlpha3})
        for (int i = 1; i <= 3; ++i) (*table)[i].fill(9);
    AFactorLoadEmpirical(s);
    const AlphaFactorState& t = AlphaFactors;
    EXPECT_FLOAT_EQ(t.ChannelAlpha1[1][2], 1.1f);
    EXPECT_FLOAT_EQ(t.ChannelAlpha2[1][2], 0.2f);
    EXPECT_FLOAT_EQ(t.ChannelAlpha3[1][2], 0.05f);
    EXPECT_EQ(t.ChannelAlpha1[1][3], 9.0f);  // 20 kV entry, and a linear entry under the polynomial correction

    // Under the linear correction the third entry now applies. Its names are written fe, KA and
    // cr, so the match with the sample cannot depend on case.
    RunOptions.CorrectionFlag = 2;
    AFactorLoadEmpirical(s);
    EXPECT_FLOAT_EQ(t.ChannelAlpha1[1][3], 1.4f);
    EXPECT_FLOAT_EQ(t.ChannelAlpha2[1][3], 0.3f);

    // A shorter file leaves nothing of the longer one behind.
    WriteFile("EMPFAC.DAT", "40, 15, 1, Si, ka, Al, 1.2, 0, 0, \"\"\r\n");
    AFactorReadEmpirical();
    // The reference e still names the global table, so it shows the new reading. Entries 2 and 3
    // must be blank again, or old factors would go on being applied.
    EXPECT_EQ(e.Emitter[1], "Si");
    EXPECT_EQ(e.Emitter[2], "");
    EXPECT_EQ(e.KiloVolts[3], 0.0f);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(AlphaFactorTest, MissingEmpiricalFileStopsThePreparation) {
    // With this setting the preparation reads the empirical file. The test writes none, so the
    // load has to end in a message and an Abort.
    RunOptions.EmpiricalAlphaFlag = 2;
    SampleRecord s = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}});
    EXPECT_THROW(AFactorLoadFactors(s), Abort);
    // An ASSERT, because the checks below index the first box and must not run when there is none.
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AFactorReadEmpirical");
    EXPECT_EQ(op().boxes[0].text, "Empirical alpha-factor file " + Files.EmpFACFile + " was not found");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Stop);
}

// Sets the channel tables of an n-channel sample to no matrix effect.
void NoMatrixEffect(int n) {
    // With the first coefficient 1 and the others 0, each beta is the plain sum of the fractions,
    // 1 for a normalised composition. The tests that call this fill the tables directly and do not
    // load factors afterwards.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            AlphaFactors.ChannelAlpha1[i][j] = 1;
            AlphaFactors.ChannelAlpha2[i][j] = AlphaFactors.ChannelAlpha3[i][j] = 0;
        }
}

TEST_F(AlphaFactorTest, WithAllAlphasOneTheCompositionIsTheIntensityRatioTimesTheStandardPercent) {
    const SampleRecord s = Sample({{"Mg", "ka", 0}, {"Si", "ka", 0}, {"Fe", "ka", 0}});
    NoMatrixEffect(3);
    AnalysisRecord a;
    InitStandards(a);
    InitLine(a);
    // Each result is the standard percent times the intensity ratio: 40 * 0.5 = 20, 30 * 1 = 30
    // and 20 * 2 = 40, together 90.
    const float percents[3] = {40, 30, 20}, ratios[3] = {0.5f, 1, 2};
    Array1<float, 3> n{};
    for (int i = 1; i <= 3; ++i) {
        a.StdAssignedPercents[i] = percents[i - 1];
        a.StdAssignedBetas[i] = 1;
        a.StdCounts[i] = 1000;
        n[i] = 1000 * ratios[i - 1];
    }
    std::int16_t bad = 0;
    // The lines ANAL WT% and ALPITER looked for below are debug output.
    Flags.DebugMode = true;
    AFactorSmp(1, 0, Span1<const float>(n), bad, a, s);
    EXPECT_EQ(bad, 0);
    EXPECT_NE(Logged().find("ANAL WT%  20.000  30.000  40.000"), std::string::npos);
    EXPECT_NE(Logged().find("ALPITER   2.0000"), std::string::npos);
    EXPECT_NEAR(a.WtPercents[1], 20, 1e-4);
    EXPECT_NEAR(a.WtPercents[2], 30, 1e-4);
    EXPECT_NEAR(a.WtPercents[3], 40, 1e-4);
    EXPECT_NEAR(a.TotalPercent, 90, 1e-3);
    // The first pass reaches the answer and the second finds no further change, which ends the
    // iteration.
    EXPECT_EQ(a.ZAFIterations, 2.0f);
}

// A pass whose largest change is 0.005 wt% ends the iteration; 0.006 does not.
TEST_F(AlphaFactorTest, IterationEndsAtAChangeOfFiveThousandthsOfAPercent) {
    const SampleRecord s = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}});
    NoMatrixEffect(2);
    for (auto [start, passes] : {std::pair{0.005f, 1.0f}, std::pair{0.006f, 2.0f}}) {
        SCOPED_TRACE(start);
        AnalysisRecord a;
        InitStandards(a);
        InitLine(a);
        for (int i = 1; i <= 2; ++i) {
            a.StdAssignedPercents[i] = 50;
            a.StdAssignedBetas[i] = 1;
            a.StdCounts[i] = 100;
        }
        a.WtPercents[1] = 50;
        // The iteration starts from the percents in the record. Channel 2 has no intensity and
        // goes to 0 in the first pass, so its start value is the size of the change. Channel 1
        // starts at its answer, 50 * 100 / 100, and does not move.
        a.WtPercents[2] = start;
        const Array1<float, 2> n = {};
        Array1<float, 2> intensities = n;
        intensities[1] = 100;
        std::int16_t bad = 0;
        AFactorSmp(1, 0, Span1<const float>(intensities), bad, a, s);
        EXPECT_EQ(a.ZAFIterations, passes);
        EXPECT_EQ(a.WtPercents[2], 0.0f);
    }
}

TEST_F(AlphaFactorTest, LineWithoutIntensitiesIsFlaggedForItsTotal) {
    const SampleRecord s = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}});
    NoMatrixEffect(2);
    AnalysisRecord a;
    InitStandards(a);
    InitLine(a);
    // Ones satisfy the checks on the standard data, so that the zero intensities of the unknown
    // are what the line is flagged for.
    for (int i = 1; i <= 2; ++i) a.StdAssignedPercents[i] = a.StdAssignedBetas[i] = a.StdCounts[i] = 1;
    Array1<float, 2> n{};
    std::int16_t bad = 0;
    AFactorSmp(1, 0, Span1<const float>(n), bad, a, s);
    // A line without a usable total is marked and logged without a message box, and the
    // calculation returns normally.
    EXPECT_EQ(bad, -1);
    EXPECT_NE(Logged().find("WARNING in AFactorSmp- Insufficient total on line  7"), std::string::npos);
    EXPECT_TRUE(op().boxes.empty());

    // Missing standard data stops the calculation.
    a.StdCounts[2] = 0;
    // The intensities are still zero, yet the call throws instead of flagging the line: missing
    // standard counts take precedence over an insufficient total.
    EXPECT_THROW(AFactorSmp(1, 0, Span1<const float>(n), bad, a, s), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Insufficient standard counts on Ni channel");
}

// An unknown measured exactly like its standard comes out as the standard's
// (normalised) composition, through alphas computed from the binaries.
TEST_F(AlphaFactorTest, UnknownMeasuredLikeItsStandardReturnsItsComposition) {
    // The standard totals 100 % at first and 97.5 % in the second pass. The full one must come
    // first: the log is cumulative, and the check further down expects no warning about the total
    // in the first pass.
    for (float scale : {1.0f, 0.975f}) {
        SCOPED_TRACE(scale);
        AlphaFactors = AlphaFactorState{};
        RunOptions.UpdateAlphaFactorsFlag = true;
        Flags.DebugMode = scale < 1;
        RunStandardList.NumberOfStandards = 1;
        RunStandardList.StandardNumbers[1] = 160;
        SampleRecord unknown = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}, {"Cr", "ka", 0}}, 20);
        SampleRecord standard = Sample({{"Fe", "ka", 70 * scale}, {"Ni", "ka", 12 * scale}, {"Cr", "ka", 18 * scale}}, 20);
        standard.Types = 1;
        standard.Numbers = 160;
        // Ties each channel of the unknown to standard 160, which has to be in the run's list as
        // well. It stands at position 1 there, the index used for its percents and betas below.
        for (int i = 1; i <= 3; ++i) unknown.StdAssign[i] = 160;
        AnalysisRecord a;
        InitStandards(a);
        AFactorStd(1, a, unknown, standard);
        const float expected[3] = {70, 12, 18};
        for (int i = 1; i <= 3; ++i) {
            // The assigned percents are normalised, 68.25 / 0.975 = 70 for Fe, while StdPercents
            // keeps the composition as given, 68.25.
            EXPECT_NEAR(a.StdAssignedPercents[i], expected[i - 1], 1e-3);
            EXPECT_NEAR(a.StdPercents[1][i], expected[i - 1] * scale, 1e-3);
            // Mind the index order: StdBetas takes the channel first and the standard second,
            // StdPercents the standard first.
            EXPECT_EQ(a.StdBetas(i, 1), a.StdAssignedBetas[i]);
            // Betas of 1 would let the round trip succeed without any correction, so each has to
            // be clearly different from 1.
            EXPECT_GT(std::fabs(a.StdAssignedBetas[i] - 1.0f), 1e-3f);
        }
        EXPECT_EQ(Logged().find("WARNING- standard  160 total is") != std::string::npos, scale < 1);
        if (scale < 1) {
            EXPECT_NE(Logged().find("NRWT:   70.000  12.000  18.000"), std::string::npos);
            EXPECT_NE(Logged().find("                 NON-LINEAR"), std::string::npos);
        }

        Array1<float, 3> n{};
        // Equal counts on standard and unknown make each intensity ratio 1, so the beta of the
        // unknown has to settle at that of the standard.
        for (int i = 1; i <= 3; ++i) a.StdCounts[i] = n[i] = 5000;
        InitLine(a);
        std::int16_t bad = 0;
        AFactorSmp(1, 0, Span1<const float>(n), bad, a, unknown);
        EXPECT_EQ(bad, 0);
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a.WtPercents[i], expected[i - 1], 0.01);
        EXPECT_GT(a.ZAFIterations, 1.0f);
        EXPECT_LT(a.ZAFIterations, 30.0f);
    }
    EXPECT_TRUE(op().boxes.empty());
}

// Pure standards (beta 1) and intensities equal to the k-ratios: the line's
// composition, iterated with the channel tables in force.
AnalysisRecord AnalyseKRatios(const SampleRecord& s, const std::vector<double>& k) {
    // A standard of 100 % with beta 1 and 1 count makes n / StdCounts the k-ratio itself, so each
    // percent is 100 * k * beta. The caller fills the channel tables first and passes at least one
    // k-ratio per analysed channel, counted from 0 in k and from 1 in the record.
    AnalysisRecord a;
    InitStandards(a);
    InitLine(a);
    Array1<float, MAXCHAN> n{};
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        a.StdAssignedPercents[i] = 100;
        a.StdAssignedBetas[i] = 1;
        a.StdCounts[i] = 1;
        n[i] = static_cast<float>(k[static_cast<std::size_t>(i - 1)]);
    }
    std::int16_t bad = 0;
    AFactorSmp(1, 0, Span1<const float>(n), bad, a, s);
    EXPECT_EQ(bad, 0);
    return a;
}

// The coefficients are fitted against the emitter's own fraction in its
// binaries, so they must be read at the emitter's fraction: then
// C/K = beta = sum of (a1 + a2 c(i) + a3 c(i)^2) c(j) gives back the
// composition. The coefficients are those of a strongly fluoresced emitter
// (Cr ka in Fe), so reading them at the absorber's fraction would miss by
// several percent.
TEST_F(AlphaFactorTest, CoefficientsAreReadAtTheEmittersFraction) {
    // Indexed by emitter, absorber and coefficient, in the channel order Cr, Fe, Ni. The diagonal
    // is 1, 0, 0, an element in itself.
    const double alpha[3][3][3] = {{{1, 0, 0}, {0.72, 0.33, -0.17}, {0.90, 0.13, -0.06}},
                                   {{1.10, -0.003, 0}, {1, 0, 0}, {1.04, -0.003, 0}},
                                   {{1.05, -0.002, 0}, {0.74, 0.31, -0.15}, {1, 0, 0}}};
    const std::vector<std::vector<double>> compositions = {
        {0.10, 0.90, 0}, {0.80, 0.20, 0}, {0.10, 0.70, 0.20}, {0.50, 0.20, 0.30}};
    const SampleRecord s = Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}, {"Ni", "ka", 0}});
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            AlphaFactors.ChannelAlpha1[i][j] = static_cast<float>(alpha[i - 1][j - 1][0]);
            AlphaFactors.ChannelAlpha2[i][j] = static_cast<float>(alpha[i - 1][j - 1][1]);
            AlphaFactors.ChannelAlpha3[i][j] = static_cast<float>(alpha[i - 1][j - 1][2]);
        }
    for (const std::vector<double>& c : compositions) {
        SCOPED_TRACE(::testing::PrintToString(c));
        std::vector<double> k;
        for (int i = 0; i < 3; ++i) {
            double beta = 0;
            for (int j = 0; j < 3; ++j) {
                const double* a = alpha[i][j];
                // For Cr at 0.10 in Fe at 0.90 the alpha is 0.72 + 0.033 - 0.0017 = 0.7513 and
                // beta is 0.1 + 0.7513 * 0.9 = 0.776. Read at the absorber's 0.90, alpha would be
                // 0.8793 and beta 0.891.
                beta += (a[0] + a[1] * c[i] + a[2] * c[i] * c[i]) * c[j];
            }
            k.push_back(c[i] / beta);
        }
        const AnalysisRecord a = AnalyseKRatios(s, k);
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a.WtPercents[i], 100 * c[i - 1], 0.01) << s.Symbol[i];
    }
}

// With the fluorescence left out of the binaries and of the unknown, alpha
// factors describe absorption and atomic-number effects, which add up from
// binary to ternary: a Fe-Ni-Cr alloy comes back through every fit as well
// as its binaries do, to a few hundredths of a percent (Bence and Albee
// (1968)). With fluorescence it does not: Fe and Ni ka raise Cr ka by 14 to
// 22 % in these alloys, and how much depends on the absorption of the Fe
// and Ni lines in the whole matrix, which no binary sees.
TEST_F(AlphaFactorTest, WithoutFluorescenceATernaryComesBackThroughEveryFit) {
    ZAFPassObserver = [](ZAFRecord& zaf) {
        for (int r = 1; r <= zaf.RowCount; ++r) zaf.Fluorescence[r] = 0;
    };
    const std::vector<std::vector<double>> compositions = {{0.70, 0.20, 0.10}, {0.50, 0.30, 0.20}};
    for (int fit = 1; fit <= 3; ++fit) {
        RunOptions.CorrectionFlag = static_cast<std::int16_t>(fit);
        SampleRecord s = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}, {"Cr", "ka", 0}});
        // No reset is needed between the fits: the load notices that the correction flag has
        // changed and starts the tables afresh.
        AFactorLoadFactors(s);
        for (const std::vector<double>& c : compositions) {
            SCOPED_TRACE("fit " + std::to_string(fit) + " " + ::testing::PrintToString(c));
            // The k-ratios of the composition through the same correction.
            ZAFSetZAF(s, *record);
            record->Total = 1;
            // Fractions here run from 0 to 1 with a total of 1, unlike the percents of the
            // analysis record.
            for (int i = 1; i <= 3; ++i) record->Fraction[i] = record->KRatio[i] = static_cast<float>(c[i - 1]);
            ZAFSpecimenPass(*record);
            // Applied by hand between the specimen pass and the k-ratios, so that these are formed
            // without fluorescence, as those of the binaries were. Otherwise the two sides would
            // describe different corrections.
            ZAFPassObserver(*record);
            std::vector<double> k;
            for (int i = 1; i <= 3; ++i) k.push_back(ZAFKRatioAtFraction(i, "the k-ratio", *record));
            const AnalysisRecord a = AnalyseKRatios(s, k);
            // The tolerance is a thousandth of the amount: 0.07 for 70 %, 0.01 for 10 %.
            for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a.WtPercents[i], 100 * c[i - 1], 0.001 * 100 * c[i - 1]) << s.Symbol[i];
        }
    }
}

// Selections that change without the method windows (another run's options
// loaded) must not leave the pairs of the old selections in force.
TEST_F(AlphaFactorTest, PairsOfOtherSelectionsAreNotReused) {
    struct Case {
        const char* what;
        void (*change)();
    } cases[] = {
        {"constant to polynomial fit", [] { RunOptions.CorrectionFlag = 3; }},
        {"another absorption correction", [] { RunOptions.IABS = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same selections, because the change of the case before is
        // still in force.
        RunOptions.CorrectionFlag = 1;
        RunOptions.IABS = 9;
        RunOptions.UpdateAlphaFactorsFlag = true;
        SampleRecord s = Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}});
        AFactorLoadFactors(s);
        const float before[2] = {AlphaFactors.ChannelAlpha1[1][2], AlphaFactors.ChannelAlpha2[1][2]};
        const int resets = Count(Logged(), "Initializing alpha-factors...");

        c.change();
        // The update flag is deliberately not set again here: the load has to find out for itself
        // that its pairs belong to other selections.
        AFactorLoadFactors(s);
        EXPECT_EQ(Count(Logged(), "Initializing alpha-factors..."), resets + 1);
        // A copy, since the next load overwrites the global tables it is compared with.
        AlphaFactorState fresh = AlphaFactors;
        // Forces a full calculation under the new selections. If it gives the same factors, the
        // load before had not kept any old ones for this pair.
        RunOptions.UpdateAlphaFactorsFlag = true;
        AFactorLoadFactors(s);
        EXPECT_EQ(AlphaFactors.ChannelAlpha1[1][2], fresh.ChannelAlpha1[1][2]);
        EXPECT_EQ(AlphaFactors.ChannelAlpha2[1][2], fresh.ChannelAlpha2[1][2]);
        // The change must move at least one coefficient, or stale pairs could not be told from new
        // ones. Going from the constant to the polynomial fit, for instance, can show in the
        // second coefficient alone.
        EXPECT_TRUE(before[0] != fresh.ChannelAlpha1[1][2] || before[1] != fresh.ChannelAlpha2[1][2]);
    }
}

// The table of a sample of three analysed and two specified channels, the
// run with four standards.
class AlphaFactorFileTest : public AlphaFactorTest {
protected:
    void SetUp() override {
        // The base set-up empties the standard list and the alpha tables, so it has to run before
        // they are filled below.
        AlphaFactorTest::SetUp();
        InitSample(s);
        s.KiloVolts = 15;
        s.TakeOffs = 40;
        s.OxideOrElementals = 1;
        s.AnalyzedChannelCount = 3;
        s.ChannelCount = 5;
        const struct {
            const char *symbol, *xray, *crystal;
            int motor, std, cat, oxd;
        } channels[5] = {{"Si", "ka", "TAP", 1, 14, 1, 2}, {"Fe", "ka", "LIF", 2, 162, 1, 1}, {"Mg", "ka", "TAP", 3, 14, 1, 1},
                         {"O", "", "", 0, 0, 1, 0}, {"H", "", "", 0, 0, 2, 1}};
        for (int i = 1; i <= 5; ++i) {
            s.Symbol[i] = channels[i - 1].symbol;
            s.Xray[i] = channels[i - 1].xray;
            s.Crystal[i] = channels[i - 1].crystal;
            s.Motor[i] = static_cast<std::int16_t>(channels[i - 1].motor);
            s.StdAssign[i] = static_cast<std::int16_t>(channels[i - 1].std);
            s.NumCat[i] = static_cast<std::int16_t>(channels[i - 1].cat);
            s.NumOxd[i] = static_cast<std::int16_t>(channels[i - 1].oxd);
        }
        // The assignments of the interference and background data are sparse and sit on different
        // channels: an interference on channel 2, with its standard counts below at the same
        // [1][2], and background coefficients on channel 3.
        s.IntfElement[1][2] = "Mn";
        s.IntfStd[1][2] = 25;
        s.BackgroundType[3] = 1;
        s.MANAbsCorFlag[3] = 1;
        InitStandards(a);
        const float percents[3] = {21.47f, 7.5f, 30.1f}, betas[3] = {1.0234f, .9876f, 1.1f}, counts[3] = {1234.5f, 567.8f, 2000};
        for (int i = 1; i <= 3; ++i) {
            a.StdAssignedPercents[i] = percents[i - 1];
            a.StdAssignedBetas[i] = betas[i - 1];
            a.StdCounts[i] = counts[i - 1];
        }
        a.StdIntfCounts[1][2] = 12.5f;
        a.MANCoefficients[1][3] = 100.5f;
        a.MANCoefficients[2][3] = -.25f;
        RunStandardList.NumberOfStandards = 4;
        const int numbers[4] = {14, 162, 336, 358};
        for (int n = 1; n <= 4; ++n) RunStandardList.StandardNumbers[n] = static_cast<std::int16_t>(numbers[n - 1]);
        // The first index is the position in the list above, not the standard's number: 14 is at 1
        // and 162 at 2. The values repeat the assigned percents, as channels 1 and 3 use standard
        // 14 and channel 2 uses 162.
        a.StdPercents[1][1] = 21.47f;
        a.StdPercents[2][2] = 7.5f;
        a.StdPercents[1][3] = 30.1f;
        // Fills all five channels first and then changes three positions. The other way round the
        // fill would wipe them out. One distinct value per table, off the diagonal, shows up
        // swapped tables or indices.
        NoMatrixEffect(5);
        AlphaFactors.ChannelAlpha1[1][3] = 1.0123f;
        AlphaFactors.ChannelAlpha2[2][1] = -.0456f;
        AlphaFactors.ChannelAlpha3[3][5] = 12.5f;
        FileInfo.FileUserName = "Ada";
        FileInfo.FileTitle = "Basalt glasses";
        // The name has two dots, so the table must come out as basalt.run.AFA, with just the last
        // extension replaced.
        Files.RunFileName = folder() + "basalt.run.MDB";
    }
    SampleRecord s;
    AnalysisRecord a;
};

TEST_F(AlphaFactorFileTest, WritesTheGoldenTable) {
    AFactorAFASaveFactors(a, s);
    // Read in binary, because the comparison covers the CR LF line ends too.
    std::ifstream golden(std::string(TARVELIN_TEST_DATA) + "/alpha_factors.AFA", std::ios::binary);
    std::stringstream expected;
    expected << golden.rdbuf();
    std::string want = expected.str();
    // The first line names the run, the fourth the time of writing.
    const std::size_t firstEnd = want.find("\r\n");
    // The first line is replaced before the fourth is looked for, since the new name may be longer
    // or shorter and shifts the text after it.
    want.replace(0, firstEnd, "\"" + Files.RunFileName + "\"");
    std::size_t fourth = 0;
    // Steps past three line ends, two characters each, and so lands on the first character of the
    // fourth line.
    for (int n = 0; n < 3; ++n) fourth = want.find("\r\n", fourth) + 2;
    want.replace(fourth, want.find("\r\n", fourth) - fourth, "\"" + GeneralDateText(Clock().Now()) + "\"");
    EXPECT_EQ(ReadFile("basalt.run.AFA"), want);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(AlphaFactorFileTest, UntitledTableGoesToTheUserDataFolderAndAFailedWriteOnlyLogs) {
    // Without a run file there is no name to derive the table's from, so it becomes UNTITLED.AFA
    // in the user data folder.
    Files.RunFileName.clear();
    Settings.UserDataDirectory = folder() + "UserData";
    std::filesystem::create_directories(Settings.UserDataDirectory);
    AFactorAFASaveFactors(a, s);
    EXPECT_FALSE(ReadFile("UserData/UNTITLED.AFA").empty());

    // The folder named here is not created, so the file cannot be opened. The save must then
    // return normally, with neither a box nor an exception, and leave a warning that names the
    // full path.
    Files.RunFileName = folder() + "missing/run.MDB";
    AFactorAFASaveFactors(a, s);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_NE(Logged().find("WARNING in AFactorAFASaveFactors- the alpha-factor file " + folder() +
                            "missing/run.AFA was not written"),
              std::string::npos);
}

}  // namespace
}  // namespace tarvelin::test
