// The matrix correction on whole samples: standards' k-factors, the
// iteration of unknowns, the refused selections and the totals.

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/empirical_values.h"
#include "base/program_data.h"
#include "base/repeated_work.h"
#include "base/text.h"
#include "physics/matrix_fixture.h"
#include "physics/zaf_presets.h"
#include "physics/zaf_printouts.h"

namespace tarvelin::test {
namespace {

struct Selection {
    int imip, ibsc, iphi, iabs, ized, ibks, iflu;
};

std::string Describe(const Selection& s) {
    return "IMIP " + std::to_string(s.imip) + " IBSC " + std::to_string(s.ibsc) + " IPHI " + std::to_string(s.iphi) +
           " IABS " + std::to_string(s.iabs) + " IZED " + std::to_string(s.ized) + " IBKS " + std::to_string(s.ibks) +
           " IFLU " + std::to_string(s.iflu);
}

// Every pairing of stopping power and backscatter the correction accepts,
// every absorption, and every choice of the other components.
std::vector<Selection> AcceptedSelections() {
    std::vector<Selection> all;
    for (int ized : {1, 2, 4, 5, 6}) {
        for (int ibks : {0, 1, 2, 3, 4, 5, 7, 8, 9}) {
            if (ibks == 0 && ized != 6) continue;
            all.push_back({1, 2, 2, ized == 5 ? 12 : 9, ized, ibks, 1});
        }
    }
    for (int iabs = 1; iabs <= 15; ++iabs) {
        const bool pap = iabs == 12 || iabs == 13 || iabs == 15;
        all.push_back({1, 2, 2, iabs, pap ? 5 : 4, pap ? 7 : 4, 1});
        if (!pap && iabs >= 7) all.push_back({1, 2, 2, iabs, 6, 0, 1});
    }
    for (int imip = 1; imip <= 9; ++imip) all.push_back({imip, 2, 2, 9, 4, 4, 1});
    for (int ibsc = 1; ibsc <= 4; ++ibsc) all.push_back({1, ibsc, 2, 9, 4, 4, 1});
    for (int iphi = 1; iphi <= 7; ++iphi) all.push_back({1, 2, iphi, 9, 4, 4, 1});
    for (int iflu = 1; iflu <= 4; ++iflu) all.push_back({1, 2, 2, 9, 4, 4, iflu});
    return all;
}

TEST_F(MatrixTest, PureElementGivesFactorsOfOneForEverySelection) {
    struct Emitter {
        const char* symbol;
        const char* xray;
        float kv;
    };
    const Emitter emitters[] = {{"Fe", "ka", 15}, {"Si", "ka", 10}, {"Au", "ma", 20}, {"Ag", "la", 25}};
    for (const Selection& s : AcceptedSelections()) {
        Select(s.imip, s.ibsc, s.iphi, s.iabs, s.ized, s.ibks, s.iflu);
        for (const Emitter& e : emitters) {
            SCOPED_TRACE(Describe(s) + " " + e.symbol + " " + e.xray);
            SampleRecord unknown = Sample({{e.symbol, e.xray, 0}}, e.kv);
            AnalysisRecord a = Standardize(unknown, Sample({{e.symbol, e.xray, 100}}, e.kv));
            EXPECT_NEAR(a.StdKFactors[1], 1.0f, 2e-6f);
            for (int f = 1; f <= 6; ++f) EXPECT_NEAR(a.StdAssignedFactors[f][1], 1.0f, 2e-6f) << "factor " << f;
        }
    }
    EXPECT_TRUE(op().boxes.empty());
}

// Intensities equal to the standard's give back the standard's composition.
TEST_F(MatrixTest, UnknownMeasuredLikeItsStandardReturnsTheStandardsComposition) {
    struct Case {
        const char* name;
        int oxide;
    };
    for (const Case c : {Case{"elemental", 2}, Case{"oxide", 1}}) {
        for (int preset = 1; preset <= kZAFPresetCount; ++preset) {
            SCOPED_TRACE(std::string(c.name) + " preset " + std::to_string(preset));
            ZAFApplyPreset(preset);
            SampleRecord standard, unknown;
            if (c.oxide == 2) {
                standard = Sample({{"Fe", "ka", 70}, {"Cr", "ka", 18}, {"Ni", "ka", 12}}, 20);
                unknown = Sample({{"Fe", "ka", 0}, {"Cr", "ka", 0}, {"Ni", "ka", 0}}, 20);
            } else {
                // Pyrope-like garnet; the unknown's oxygen comes by stoichiometry.
                standard = Sample({{"Mg", "ka", 18.09f}, {"Al", "ka", 13.39f}, {"Si", "ka", 20.90f}, {"O", "", 47.62f}}, 15);
                unknown = Sample({{"Mg", "ka", 0, 1, 1}, {"Al", "ka", 0, 2, 3}, {"Si", "ka", 0, 1, 2}}, 15, 40, 1);
            }
            AnalysisRecord a = Standardize(unknown, standard);
            ZAFSetZAF(unknown, *record);
            std::vector<float> counts(3, 0);
            for (int i = 1; i <= 3; ++i) {
                a.StdCounts[i] = 1000;
                counts[static_cast<std::size_t>(i - 1)] = 1000;
            }
            bool insufficient = true;
            ZAFSmp(1, Span1<const float>(counts.data(), counts.size()), insufficient, a, unknown, *record);
            EXPECT_FALSE(insufficient);
            for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a.WtPercents[i], standard.ElmPercent[i], 0.002f * standard.ElmPercent[i]);
            if (c.oxide == 1) {
                EXPECT_NEAR(100 * record->Fraction[record->RowCount], 47.62f, 0.1f);
            }
        }
    }
    EXPECT_TRUE(op().boxes.empty());
}

// The k-ratios of a known composition, measured against a standard of
// another composition, iterate back to that composition to 1e-4 of each
// amount: the iteration stops when a pass changes no fraction by a thousandth,
// and the passes converge about tenfold each. A standard unlike the unknown
// keeps a slip in the iteration from cancelling out, as it does when both are
// alike.
TEST_F(MatrixTest, KRatiosOfAKnownCompositionIterateBackToIt) {
    struct Case {
        const char* name;
        float kv;
        int oxide;
        std::vector<Channel> standard, known;  // the same channels, in the same order
    };
    // Oxide channels: oxygen last, specified; the known composition's oxygen is
    // filled in by stoichiometry below. The known compositions total 100 %
    // or, for the oxide, what its cations and their oxygen make.
    const std::vector<Case> cases = {
        {"stainless steel", 20, 2,
         {{"Fe", "ka", 70}, {"Cr", "ka", 18}, {"Ni", "ka", 12}},
         {{"Fe", "ka", 30}, {"Cr", "ka", 45}, {"Ni", "ka", 25}}},
        {"gold-copper", 25, 2,
         {{"Au", "ma", 80}, {"Cu", "ka", 20}},
         {{"Au", "ma", 25}, {"Cu", "ka", 75}}},
        {"aluminium-magnesium-silicon", 10, 2,
         {{"Al", "ka", 90}, {"Mg", "ka", 5}, {"Si", "ka", 5}},
         {{"Al", "ka", 40}, {"Mg", "ka", 35}, {"Si", "ka", 25}}},
        {"nickel-molybdenum L", 15, 2,
         {{"Ni", "ka", 50}, {"Mo", "la", 50}},
         {{"Ni", "ka", 85}, {"Mo", "la", 15}}},
        {"garnet-like oxide", 15, 1,
         {{"Mg", "ka", 18.09f, 1, 1}, {"Al", "ka", 13.39f, 2, 3}, {"Si", "ka", 20.90f, 1, 2}, {"O", "", 47.62f}},
         {{"Mg", "ka", 5, 1, 1}, {"Al", "ka", 25, 2, 3}, {"Si", "ka", 15, 1, 2}, {"O", "", 0}}},
    };
    for (const Case& c : cases) {
        for (int preset = 1; preset <= kZAFPresetCount; ++preset) {
            SCOPED_TRACE(std::string(c.name) + " preset " + std::to_string(preset));
            ZAFApplyPreset(preset);
            const int analysed = c.oxide == 1 ? static_cast<int>(c.known.size()) - 1 : static_cast<int>(c.known.size());
            // The standards are elemental, their oxygen given; the unknown
            // measures the analysed channels, an oxide's oxygen by stoichiometry.
            std::vector<Channel> measured = c.known;
            measured.resize(static_cast<std::size_t>(analysed));
            for (Channel& ch : measured) ch.percent = 0;
            SampleRecord unknown = Sample(measured, c.kv, 40, c.oxide);
            SampleRecord known = Sample(c.known, c.kv);
            if (c.oxide == 1) {
                ZAFSetZAF(unknown, *record);
                float oxygen = 0;
                for (int i = 1; i <= analysed; ++i) oxygen += known.ElmPercent[i] * record->OxygenRatio[i];
                known.ElmPercent[analysed + 1] = oxygen;
            }
            const AnalysisRecord kKnown = Standardize(unknown, known);
            AnalysisRecord a = Standardize(unknown, Sample(c.standard, c.kv));
            ZAFSetZAF(unknown, *record);
            std::vector<float> counts(static_cast<std::size_t>(analysed), 0);
            for (int i = 1; i <= analysed; ++i) {
                a.StdCounts[i] = 1000;
                counts[static_cast<std::size_t>(i - 1)] = 1000 * kKnown.StdKFactors[i] / a.StdKFactors[i];
            }
            bool insufficient = true;
            ZAFSmp(1, Span1<const float>(counts.data(), counts.size()), insufficient, a, unknown, *record);
            ASSERT_FALSE(insufficient);
            for (int i = 1; i <= analysed; ++i)
                EXPECT_NEAR(a.WtPercents[i], known.ElmPercent[i], 1e-4f * known.ElmPercent[i]) << known.Symbol[i];
            if (c.oxide == 1) {
                EXPECT_NEAR(100 * record->Fraction[record->RowCount], known.ElmPercent[analysed + 1],
                            1e-4f * known.ElmPercent[analysed + 1]);
            }
        }
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(MatrixTest, RefusedSelectionsNameTheSelection) {
    struct Case {
        Selection s;
        const char* expected;
    };
    const Case cases[] = {
        {{1, 2, 2, 9, 3, 4, 1}, "\"Stopping Power (Numerical Integration)\" computes no correction"},
        {{1, 2, 2, 9, 4, 6, 1}, "\"Backscatter of Myklebust and Fiori (not implemented)\" computes no correction"},
        {{1, 2, 2, 9, 4, 0, 1}, "\"No Backscatter (used for Packwood and Bastin original)\" can only be used with"},
        {{1, 2, 2, 4, 6, 0, 1}, "\"Stopping Power of Phi(pz) Integration\" needs a Gaussian phi(pz) absorption"},
        {{1, 2, 2, 12, 4, 4, 1}, "\"Phi(pz) Absorption of Pouchou and Pichoir (Full)\" needs the ionization data"},
        {{1, 2, 2, 13, 1, 1, 1}, "\"Phi(pz) Absorption of Pouchou and Pichoir (Simplified)\" needs the ionization"},
        {{1, 2, 2, 15, 6, 0, 1}, "\"Phi(pz) Absorption of Bastin Proza (EPQ-91)\" needs the ionization data"},
        {{10, 2, 2, 9, 4, 4, 1}, "The mean ionization potential selection 10 is out of range (1 to 9)"},
        {{1, 2, 2, 9, 4, 4, 5}, "The fluorescence correction selection 5 is out of range (1 to 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.s));
        Select(c.s.imip, c.s.ibsc, c.s.iphi, c.s.iabs, c.s.ized, c.s.ibks, c.s.iflu);
        op().boxes.clear();
        SampleRecord unknown = Sample({{"Fe", "ka", 0}});
        EXPECT_THROW(ZAFSetZAF(unknown, *record), Abort);
        EXPECT_THROW(Standardize(unknown, Sample({{"Fe", "ka", 100}})), Abort);
        ASSERT_EQ(op().boxes.size(), 2u);
        EXPECT_EQ(op().boxes[0].title, "ZAFSetZAF");
        EXPECT_EQ(op().boxes[1].title, "ZAFStd");
        EXPECT_NE(op().boxes[0].text.find(c.expected), std::string::npos) << op().boxes[0].text;
    }
}

class UnknownTest : public MatrixTest {
protected:
    // Fe-Ni: iron analysed against pure iron, nickel as the test asks.
    void Prepare(SampleRecord& unknown) {
        a = Standardize(unknown, Sample({{"Fe", "ka", 100}}, 20));
        a.StdCounts[1] = 1000;
        ZAFSetZAF(unknown, *record);
    }
    bool Run(const SampleRecord& unknown, float ironCounts) {
        float counts[1] = {ironCounts};
        bool insufficient = false;
        ZAFSmp(1, Span1<const float>(counts, 1), insufficient, a, unknown, *record);
        return insufficient;
    }
    AnalysisRecord a;
};

TEST_F(UnknownTest, DerivedRows) {
    // Specified nickel keeps its percent; nickel by difference fills to 100.
    SampleRecord specified = Sample({{"Fe", "ka", 0}, {"Ni", "", 0}}, 20);
    Prepare(specified);
    a.WtPercents[2] = 30;
    EXPECT_FALSE(Run(specified, 600));
    EXPECT_FLOAT_EQ(a.WtPercents[2], 30);
    EXPECT_EQ(record->LineCode[2], 8);

    SampleRecord difference = specified;
    difference.DifferenceElementFlags = true;
    difference.DifferenceElements = "ni";
    Prepare(difference);
    EXPECT_FALSE(Run(difference, 600));
    EXPECT_EQ(record->LineCode[2], 7);
    EXPECT_NEAR(a.WtPercents[1] + a.WtPercents[2], 100, 1e-3);
    EXPECT_NEAR(a.TotalPercent, 100, 1e-3);

    // Relative: nickel at half the iron atoms.
    SampleRecord relative = specified;
    relative.RelativeElementFlags = true;
    relative.RelativeElements = "Ni";
    relative.RelativeToElements = "Fe";
    relative.RelativeRatios = 0.5f;
    Prepare(relative);
    EXPECT_FALSE(Run(relative, 600));
    EXPECT_EQ(record->LineCode[2], 11);
    EXPECT_NEAR(a.WtPercents[2] / record->AtomicWeight[2], 0.5f * a.WtPercents[1] / record->AtomicWeight[1], 1e-3);
}

TEST_F(UnknownTest, InsufficientTotalIsAFlagNotAFailure) {
    SampleRecord unknown = Sample({{"Fe", "ka", 0}}, 20);
    Prepare(unknown);
    a.WtPercents[1] = 55;
    EXPECT_TRUE(Run(unknown, 0.005f));
    EXPECT_FLOAT_EQ(a.WtPercents[1], 55);  // untouched
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_NE(Logged().find("WARNING in ZAFSmp- Insufficient total on line  7"), std::string::npos);
}

TEST_F(UnknownTest, StandardChecksRunWithoutDebugMode) {
    SampleRecord unknown = Sample({{"Fe", "ka", 0}}, 20);
    Prepare(unknown);
    a.StdCounts[1] = 0;
    EXPECT_THROW(Run(unknown, 600), Abort);
    a.StdCounts[1] = 1000;
    a.StdKFactors[1] = 0;
    EXPECT_THROW(Run(unknown, 600), Abort);
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].title, "ZAFSmp");
    EXPECT_EQ(op().boxes[0].text, "Insufficient standard counts on Fe ka channel");
    EXPECT_EQ(op().boxes[1].text, "Bad standard k factor on Fe ka channel");
}

TEST_F(UnknownTest, IterationStopsAfter101PassesWithAWarning) {
    SampleRecord unknown = Sample({{"Fe", "ka", 0}, {"Ni", "", 0}}, 20);
    Prepare(unknown);
    a.WtPercents[2] = 30;
    int pass = 0;
    ZAFPassObserver = [&](ZAFRecord& zaf) { zaf.Absorption[1] *= (++pass % 2) ? 1.2f : 0.8f; };
    EXPECT_FALSE(Run(unknown, 600));
    ZAFPassObserver = nullptr;
    EXPECT_EQ(pass, 101);
    EXPECT_EQ(a.ZAFIterations, 101);
    EXPECT_NE(Logged().find("WARNING- ZAF not converged on line  7"), std::string::npos);
    EXPECT_GT(a.WtPercents[1], 0);
}

TEST_F(UnknownTest, DebugModeListsTheLineAndItsFactors) {
    SampleRecord unknown = Sample({{"Fe", "ka", 0}, {"Ni", "", 0}}, 20);
    Prepare(unknown);
    a.WtPercents[2] = 30;
    Flags.DebugMode = true;
    EXPECT_FALSE(Run(unknown, 600));
    const std::string log = Logged();
    for (const char* expected :
         {"Entering ZAFSmp...", "ELEMENT    Fe ka     Ni ", "STD CNT ", "ZAF correction factors for unknown line  7",
          "ZAFAbs: ", "ZAFCOR: ", "ZAFBKS: ", "UNKKFAC ", "ZAF%ERR ", " ELEMENT  ABSCOR  FLUCOR  ZEDCOR  ZAFCOR"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected;
    }
}

TEST_F(UnknownTest, SetUpLeavesTheCallersSampleAsItWas) {
    SampleRecord unknown = Sample({{"Fe", "ka", 0}, {"Ni", "", 0}}, 20);
    unknown.TakeOffs = 0;
    unknown.KiloVoltsArray[2] = 0;
    ZAFSetZAF(unknown, *record);
    EXPECT_EQ(unknown.TakeOffs, 0);
    EXPECT_EQ(unknown.KiloVoltsArray[2], 0);
    EXPECT_FLOAT_EQ(record->KiloVolts[2], 20);
    EXPECT_NEAR(record->TakeOffCosecant[1], 1 / std::sin(40 * 3.14159 / 180), 1e-5);
}

TEST_F(MatrixTest, TotalsAreTheSameWhenComputedTwice) {
    SampleRecord s = Sample({{"Si", "ka", 0, 1, 2}, {"Fe", "ka", 0, 1, 1}, {"O", "", 0}}, 15, 40, 1);
    s.AtomicCharge[1] = 4;
    s.AtomicCharge[2] = 2;
    s.AtomicCharge[3] = -2;
    AnalysisRecord a;
    a.WtPercents[1] = 20;
    a.WtPercents[2] = 30;
    a.WtPercents[3] = 1;
    a.FeCharge = 3;  // a previous sample's
    ZAFGetOxygenChannel(s);
    ZAFCalZbar(35, a, s);
    const AnalysisRecord first = a;
    EXPECT_FLOAT_EQ(a.WtPercents[3], 36);
    EXPECT_FLOAT_EQ(a.TotalOxygen, 36);
    EXPECT_FLOAT_EQ(a.TotalPercent, 86);
    EXPECT_FLOAT_EQ(a.FeCharge, 2);
    ZAFCalZbar(35, a, s);
    EXPECT_FLOAT_EQ(a.WtPercents[3], first.WtPercents[3]);
    EXPECT_FLOAT_EQ(a.Zbar, first.Zbar);
    EXPECT_FLOAT_EQ(a.ChargeBalance, first.ChargeBalance);

    // A channel written anew in between is taken as it is.
    a.WtPercents[3] = 2;
    ZAFCalZbar(35, a, s);
    EXPECT_FLOAT_EQ(a.WtPercents[3], 37);

    // Without iron the Fe charge of the earlier sample does not linger.
    SampleRecord noIron = Sample({{"Si", "ka", 0}}, 15);
    ZAFCalZbar(0, a, noIron);
    EXPECT_FLOAT_EQ(a.FeCharge, 0);
}

TEST_F(MatrixTest, HalogenOxygenOfAStandardComesFromItsOwnElements) {
    RunOptions.UseOxygenFromHalogensCorrection = true;
    // Fluorite-bearing oxide standard; the unknown has no fluorine channel.
    SampleRecord standard = Sample({{"Ca", "ka", 40, 1, 1}, {"F", "", 10}}, 15, 40, 1);
    SampleRecord unknown = Sample({{"Ca", "ka", 0, 1, 1}}, 15, 40, 1);
    Standardize(unknown, standard);
    // The record keeps the composition as published, scaled by its total.
    const float oxygen = 0.40f * 16.0f / 40.08f - 0.10f * 16.0f / (2 * 19.0f);
    EXPECT_NEAR(record->KRatio[record->RowCount], oxygen * (0.5f + oxygen), 2e-3f);
}

// An empirical MAC of Fe ka in Ni in place of the table's.
void UseAnEmpiricalMACOfFeKaInNi() {
    RunOptions.UseMACFlag = true;
    EmpValues.EmpMACEmitters[1] = 26;
    EmpValues.EmpMACXrays[1] = 1;
    EmpValues.EmpMACAbsorbers[1] = 28;
    EmpValues.EmpMACValues[1] = 150;
}

// Within a batch of samples a standard's correction is computed once for the
// same inputs; any change of an input must give what a fresh computation
// gives, and going back must give the first result again.
TEST_F(MatrixTest, AStandardsCorrectionKeptWithinABatchFollowsEveryChangeOfItsInputs) {
    const auto kFactors = [this](float kiloVolts, float iron) {
        SampleRecord unknown = Sample({{"Fe", "ka", 0}, {"Ni", "ka", 0}}, kiloVolts);
        const AnalysisRecord a = Standardize(unknown, Sample({{"Fe", "ka", iron}, {"Ni", "ka", 100 - iron}}, kiloVolts));
        return std::vector<float>{a.StdKFactors[1], a.StdKFactors[2], a.StdAssignedFactors[1][1],
                                  a.StdAssignedFactors[2][2]};
    };
    struct Change {
        const char* what;
        float kiloVolts, iron;
        std::function<void()> apply, undo;
    };
    const std::function<void()> none = [] {};
    const Change changes[] = {
        {"the standard's composition", 15, 30, none, none},
        {"the beam energy", 20, 50, none, none},
        {"the absorption correction", 15, 50, [] { RunOptions.IABS = 2; }, [] { RunOptions.IABS = 9; }},
        {"an empirical MAC of Fe ka in Ni",
         15, 50,
         UseAnEmpiricalMACOfFeKaInNi,
         [] { EmpValues.EmpMACEmitters[1] = 0; }},
    };
    Select(1, 2, 2, 9, 4, 4);
    std::vector<std::vector<float>> fresh;
    for (const Change& c : changes) {
        c.apply();
        fresh.push_back(kFactors(c.kiloVolts, c.iron));
        c.undo();
    }
    const std::vector<float> first = kFactors(15, 50);

    const RepeatedWorkScope batch;
    EXPECT_EQ(kFactors(15, 50), first);
    for (std::size_t k = 0; k < std::size(changes); ++k) {
        const Change& c = changes[k];
        SCOPED_TRACE(c.what);
        c.apply();
        const std::vector<float> changed = kFactors(c.kiloVolts, c.iron);
        EXPECT_NE(changed, first);
        EXPECT_EQ(changed, fresh[k]);
        c.undo();
        EXPECT_EQ(kFactors(15, 50), first);
    }
    EXPECT_TRUE(op().boxes.empty());
}

// The standard's results for the sample, and what the correction wrote into
// the standard, bit for bit.
std::vector<std::uint32_t> StandardOutputs(const AnalysisRecord& a, const SampleRecord& t) {
    std::vector<std::uint32_t> bits;
    const auto add = [&bits](float v) { bits.push_back(std::bit_cast<std::uint32_t>(v)); };
    for (float v : {a.TotalPercent, a.TotalOxygen, a.CalculatedOxygen, a.ExcessOxygen, a.Zbar, a.MeanAtomicWeight,
                    a.OxygenFromHalogens, a.HalogenCorrectedOxygen, a.ChargeBalance, a.FeCharge, a.ZAFIterations,
                    a.OxygenChannelAddedOxygen, a.OxygenChannelAfterAdding, a.StdZbars[1]})
        add(v);
    bits.push_back(static_cast<std::uint32_t>(a.OxygenChannelAddedTo));
    for (int i = 1; i <= MAXCHAN; ++i) {
        for (float v : {a.WtPercents[i], a.StdKFactors[i], a.StdAssignedPercents[i], a.StdPercents[1][i],
                        t.TakeOffArray[i], t.KiloVoltsArray[i]})
            add(v);
        for (int n = 1; n <= MAXFACTORS; ++n) {
            add(a.StdAssignedFactors[n][i]);
            add(a.StdFactors(i, 1, n));
        }
    }
    for (int i = 1; i <= MAXCHAN; ++i)
        for (char c : a.Symbols[i] + "|") bits.push_back(static_cast<unsigned char>(c));
    return bits;
}

// A standard's correction on a record of its own must give, within a batch
// and outside one, kept or computed, what ZAFStd gives on a copy of the
// sample's set-up, and leave that set-up as it was.
TEST_F(MatrixTest, AStandardsCorrectionOnItsOwnRecordIsTheCorrectionOnACopyOfTheSetUp) {
    struct Case {
        const char* what;
        std::vector<Channel> unknown, standard;
        float kiloVolts = 15, takeOff = 40;
        int oxide = 2;
        std::function<void()> apply = [] {}, undo = [] {};
    };
    const std::vector<Channel> feNi = {{"Fe", "ka", 0}, {"Ni", "ka", 0}};
    const std::vector<Channel> oxides = {{"Si", "ka", 0, 1, 2}, {"Fe", "ka", 0, 1, 1}};
    const Case cases[] = {
        {"a metal standard", feNi, {{"Fe", "ka", 50}, {"Ni", "ka", 50}}},
        {"another composition", feNi, {{"Fe", "ka", 30}, {"Ni", "ka", 70}}},
        {"another beam energy", feNi, {{"Fe", "ka", 50}, {"Ni", "ka", 50}}, 20},
        {"another take-off angle", feNi, {{"Fe", "ka", 50}, {"Ni", "ka", 50}}, 15, 30},
        {"an element carried as specified at the sample's conditions", feNi, {{"Fe", "ka", 60}, {"Ni", "", 40}}, 25},
        {"an oxide standard, whose oxygen row the set-up began", oxides,
         {{"Si", "ka", 20, 1, 2}, {"Fe", "ka", 30, 1, 1}}, 15, 40, 1},
        {"an oxide standard at another take-off", oxides, {{"Si", "ka", 20, 1, 2}, {"Fe", "ka", 30, 1, 1}}, 15, 35,
         1},
        // The set-up's own oxygen ratios are the sample's: a standard's must
        // be its own, by its cations and by its order.
        {"an oxide standard of another stoichiometry, Fe2O3 against the sample's FeO", oxides,
         {{"Si", "ka", 20, 1, 2}, {"Fe", "ka", 30, 2, 3}}, 15, 40, 1},
        {"an oxide standard with its channels in another order", oxides,
         {{"Fe", "ka", 30, 1, 1}, {"Si", "ka", 20, 1, 2}}, 15, 40, 1},
        {"the absorption correction", feNi, {{"Fe", "ka", 50}, {"Ni", "ka", 50}}, 15, 40, 2,
         [] { RunOptions.IABS = 2; }, [] { RunOptions.IABS = 9; }},
        {"an empirical MAC of Fe ka in Ni", feNi, {{"Fe", "ka", 50}, {"Ni", "ka", 50}}, 15, 40, 2,
         UseAnEmpiricalMACOfFeKaInNi, [] { EmpValues.EmpMACEmitters[1] = 0; }},
    };
    Select(1, 2, 2, 9, 4, 4);
    // The sample's set-up, then its standard's correction by `correct`.
    const auto outputs = [this](const Case& c, const std::function<void(AnalysisRecord&, SampleRecord&,
                                                                         SampleRecord&)>& correct) {
        SampleRecord unknown = Sample(c.unknown, c.kiloVolts, c.takeOff, c.oxide);
        ZAFSetZAF(unknown, *record);
        SampleRecord standard = Sample(c.standard, c.kiloVolts, c.takeOff, c.oxide);
        standard.Types = 1;
        AnalysisRecord a;
        InitStandards(a);
        const std::string setUp = ZAFSetUpKey(*record);
        const std::vector<float> fractions(record->Fraction.begin(), record->Fraction.end());
        correct(a, unknown, standard);
        EXPECT_EQ(ZAFSetUpKey(*record), setUp);
        EXPECT_EQ(std::vector<float>(record->Fraction.begin(), record->Fraction.end()), fractions);
        return StandardOutputs(a, standard);
    };
    const auto onACopy = [this](AnalysisRecord& a, SampleRecord& unknown, SampleRecord& standard) {
        auto copy = std::make_unique<ZAFRecord>(*record);
        ZAFStd(1, a, unknown, standard, *copy);
    };
    const auto onItsOwn = [this](AnalysisRecord& a, SampleRecord& unknown, SampleRecord& standard) {
        ZAFStdOwnRecord(1, a, unknown, standard, *record);
    };
    std::vector<std::vector<std::uint32_t>> fresh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply();
        fresh.push_back(outputs(c, onACopy));
        EXPECT_EQ(outputs(c, onItsOwn), fresh.back());
        c.undo();
    }
    for (std::size_t k = 1; k < std::size(cases); ++k) EXPECT_NE(fresh[k], fresh[k - 1]) << cases[k].what;

    const RepeatedWorkScope batch;
    // Computed the first time through, kept the second.
    for (int pass = 1; pass <= 2; ++pass) {
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[k];
            SCOPED_TRACE(std::string(c.what) + ", pass " + std::to_string(pass));
            c.apply();
            EXPECT_EQ(outputs(c, onItsOwn), fresh[k]);
            EXPECT_EQ(outputs(c, onItsOwn), fresh[k]);
            c.undo();
        }
    }
    EXPECT_TRUE(op().boxes.empty());
}

// Within a batch a sample's set-up is taken from the first one of the same
// rows: it must follow every change of what the set-up reads, and bring back
// the fluorescence tables a standard's set-up in between replaced.
TEST_F(UnknownTest, ASampleSetUpKeptWithinABatchFollowsEveryChangeOfItsInputs) {
    struct Inputs {
        float kiloVolts = 20, takeOff = 40;
        const char* specified = "Ni";
    };
    const auto result = [this](const Inputs& in) {
        SampleRecord unknown = Sample({{"Fe", "ka", 0}, {in.specified, "", 0}}, in.kiloVolts, in.takeOff);
        Prepare(unknown);
        a.WtPercents[2] = 30;
        Run(unknown, 600);
        return std::vector<float>{a.WtPercents[1], record->Fluorescence[1], record->Absorption[1],
                                  record->AtomicNumberFactor[1], record->MAC[1][2]};
    };
    struct Change {
        const char* what;
        Inputs in;
        std::function<void()> apply, undo;
    };
    const std::function<void()> none = [] {};
    const Change changes[] = {
        {"the beam energy", {25, 40, "Ni"}, none, none},
        {"the take-off angle", {20, 30, "Ni"}, none, none},
        {"the specified element", {20, 40, "Cu"}, none, none},
        {"the fluorescence correction", {}, [] { RunOptions.IFLU = 4; }, [] { RunOptions.IFLU = 1; }},
        {"the stopping power, which sets the mean ionisation potential at the set-up",
         {},
         [] { Select(1, 2, 2, 12, 5, 7); },
         [] { Select(1, 2, 2, 9, 4, 4); }},
        {"an empirical MAC of Fe ka in Ni",
         {},
         UseAnEmpiricalMACOfFeKaInNi,
         [] { EmpValues.EmpMACEmitters[1] = 0; }},
        // Right after the same MAC at its first value was set up.
        {"the value alone of that empirical MAC",
         {},
         [] {
             UseAnEmpiricalMACOfFeKaInNi();
             EmpValues.EmpMACValues[1] = 95.5f;
         },
         [] { EmpValues.EmpMACEmitters[1] = 0; }},
    };
    Select(1, 2, 2, 9, 4, 4);
    std::vector<std::vector<float>> fresh;
    for (const Change& c : changes) {
        c.apply();
        fresh.push_back(result(c.in));
        c.undo();
    }
    const std::vector<float> first = result({});
    // Nickel's Ka excites iron: the fluorescence the tables give is not 0.
    ASSERT_GT(first[1], 0);

    const RepeatedWorkScope batch;
    EXPECT_EQ(result({}), first);
    // Taken from the first set-up, after the standard's own set-up replaced the tables.
    EXPECT_EQ(result({}), first);
    for (std::size_t k = 0; k < std::size(changes); ++k) {
        const Change& c = changes[k];
        SCOPED_TRACE(c.what);
        c.apply();
        const std::vector<float> changed = result(c.in);
        EXPECT_NE(changed, first);
        EXPECT_EQ(changed, fresh[k]);
        EXPECT_EQ(result(c.in), fresh[k]);
        c.undo();
        EXPECT_EQ(result({}), first);
    }
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin::test
