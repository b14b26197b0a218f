// What the composition passes keep of a row between passes, and what one
// pass shares between its emitter rows.

#include <bit>
#include <cstdint>
#include <cstring>

#include "physics/absorption.h"
#include "physics/atomic_number.h"
#include "physics/fluorescence.h"
#include "physics/matrix_fixture.h"
#include "physics/phi_rho_z.h"
#include "support/kept_checks.h"

namespace tarvelin::test {
namespace {

// The factors one specimen pass writes, to the bit.
struct PassFactors {
    PerRow<float> Absorption, Fluorescence, SampleStoppingPower, SampleBackscatter, SampleBackscatterCoefficient,
        PhiRhoZIntegral;
    float MeanIonizationPotential = 0;

    explicit PassFactors(const ZAFRecord& r)
        : Absorption(r.Absorption),
          Fluorescence(r.Fluorescence),
          SampleStoppingPower(r.SampleStoppingPower),
          SampleBackscatter(r.SampleBackscatter),
          SampleBackscatterCoefficient(r.SampleBackscatterCoefficient),
          PhiRhoZIntegral(r.PhiRhoZIntegral),
          MeanIonizationPotential(r.MeanIonizationPotential) {}
    bool operator==(const PassFactors& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

void ForgetKeptTerms() {
    PhiRhoZKept = {};
    AtomicNumberKept = {};
    FluTerms = {};
}

// A pass after a row's voltage, edge, overvoltage or J changed gives what a
// pass that never kept anything gives, to the bit; and the change shows.
TEST_F(MatrixTest, KeptRowTermsFollowTheValuesTheyWereComputedFrom) {
    struct Case {
        const char* name;
        void (*change)(ZAFRecord&);
    };
    const Case cases[] = {
        {"voltage", [](ZAFRecord& r) { r.KiloVolts[1] = 25; }},
        {"critical energy", [](ZAFRecord& r) { r.CriticalEnergy[2] *= 1.01f; }},
        {"overvoltage", [](ZAFRecord& r) { r.Overvoltage[3] *= 1.5f; }},
        {"ionization potential", [](ZAFRecord& r) { r.IonizationPotential[3] *= 1.1f; }},
    };
    // Love-Scott stopping power (its overvoltage term is kept) with a Gaussian phi(rho z).
    Select(1, 2, 2, 9, 4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleRecord s = Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}, {"Ni", "ka", 0}}, 20);
        ZAFSetZAF(s, *record);
        const float fractions[] = {0.2f, 0.5f, 0.3f};
        for (int i = 1; i <= 3; ++i) record->Fraction[i] = fractions[i - 1];
        ZAFSpecimenPass(*record);
        const PassFactors before(*record);
        c.change(*record);
        ZAFSpecimenPass(*record);
        const PassFactors changed(*record);
        ForgetKeptTerms();
        ZAFSpecimenPass(*record);
        EXPECT_TRUE(changed == PassFactors(*record));
        EXPECT_FALSE(changed == before);
    }
}

// The absorption and the fluorescence of one specimen pass read one sum of
// each row's specimen MAC, made at that pass's fractions: after a pass at
// other fractions, the MAC the fluorescence used is the sum at the new
// ones, and the factors are those of the components run one by one with
// nothing shared between them.
TEST_F(MatrixTest, EachSpecimenPassSumsTheSpecimenMACsAtItsOwnFractions) {
    struct Case {
        const char* name;
        int iabs, ized;
    };
    const Case cases[] = {{"Gaussian phi(rho z)", 9, 4}, {"Philibert", 1, 4}, {"Pouchou-Pichoir", 12, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(1, 2, 2, c.iabs, c.ized, 4);
        SampleRecord s = Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}, {"Ni", "ka", 0}}, 20);
        ZAFSetZAF(s, *record);
        ZAFRecord& r = *record;
        const float first[] = {0.2f, 0.5f, 0.3f}, second[] = {0.6f, 0.15f, 0.25f};
        for (int i = 1; i <= 3; ++i) r.Fraction[i] = first[i - 1];
        ZAFSpecimenPass(r);
        const PassFactors atFirst(r);
        for (int i = 1; i <= 3; ++i) r.Fraction[i] = second[i - 1];
        ZAFSpecimenPass(r);
        const PassFactors shared(r);
        for (int j = 1; j <= 3; ++j) {
            double mac = 0;
            for (int i = 1; i <= 3; ++i) mac += static_cast<double>(second[i - 1]) * r.MAC[j][i];
            EXPECT_EQ(FluTables.MACSmp[j], static_cast<float>(mac)) << j;
        }
        ZAFMip(1, r);
        ZAFBsc(1, r);
        ZAFStp(1, r);
        ZAFBks(1, r);
        ZAFAbs(1, r);
        ZAFFlu(1, r);
        EXPECT_TRUE(shared == PassFactors(r));
        EXPECT_FALSE(shared == atFirst);
    }
}

// Selection 2's phi(0) keeps each row's cubics in U0 and shares ln(1 + eta)
// between rows at one eta: rows asked in turn at other overvoltages and
// etas each get their own phi(0).
TEST_F(MatrixTest, ReuterPhi0FollowsEachRowsOvervoltageAndEta) {
    Select(1, 2, 2, 9, 4, 4);
    struct Call {
        int row;
        float u0, eta;
        double phi0;  // 1 + eta / (1 + eta) (i(U0) + g(U0) ln(1 + eta)), by hand
    };
    const Call calls[] = {
        {1, 3.0f, 0.3f, 1.4281617532626187},  {2, 2.2f, 0.3f, 1.3353218269210434},
        {1, 3.0f, 0.41f, 1.6233974703494742}, {1, 2.2f, 0.41f, 1.5120908706378486},
        {2, 2.2f, 0.3f, 1.3353218269210434},
    };
    for (const Call& c : calls) {
        float phi0 = 0;
        ZAFPhi(c.row, c.u0, c.eta, 26, 7.112f, phi0, *record);
        EXPECT_NEAR(phi0, c.phi0, 1e-6) << "row " << c.row << " at U0 " << c.u0 << ", eta " << c.eta;
    }
}

// The specimen's backscatter coefficient for a row is the fraction-weighted
// sum of every element's coefficient at that row's voltage: a row at the
// voltage of the row before shares its sum, a row at another voltage has
// its own.
TEST_F(MatrixTest, SpecimenBackscatterCoefficientFollowsEachRowsVoltage) {
    Select(1, 2, 2, 9, 4, 4);
    SampleRecord s = Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}, {"Ni", "ka", 0}, {"Cu", "ka", 0}}, 20);
    const float kiloVolts[] = {20, 20, 15, 20};
    for (int i = 1; i <= 4; ++i) s.KiloVoltsArray[i] = kiloVolts[i - 1];
    ZAFSetZAF(s, *record);
    ZAFRecord& r = *record;
    const float fractions[] = {0.1f, 0.4f, 0.3f, 0.2f};
    for (int i = 1; i <= 4; ++i) r.Fraction[i] = fractions[i - 1];
    ZAFBsc(1, r);
    for (int i = 1; i <= 4; ++i) {
        double eta = 0;
        for (int j = 1; j <= 4; ++j)
            eta += static_cast<double>(fractions[j - 1]) * BackscatterCoefficientEta(2, r.AtomicNumber[j], kiloVolts[i - 1]);
        EXPECT_NEAR(r.SampleBackscatterCoefficient[i], eta, 1e-6 * eta) << i;
    }
    EXPECT_NE(r.SampleBackscatterCoefficient[3], r.SampleBackscatterCoefficient[2]);
}

// Selections 8 and 9 of J branch on the emitter's own atomic number: one
// pass gives iron (below the branch) and zinc (above it) each its own J of
// the specimen, whichever row comes first.
TEST_F(MatrixTest, MeanIonizationPotentialOfTheSpecimenFollowsEachEmittersBranch) {
    for (int imip : {8, 9}) {
        SCOPED_TRACE(imip);
        Select(imip, 2, 2, 9, 4, 4);
        float absorption[2][2] = {};  // [order][Fe, Zn]
        for (int order = 0; order < 2; ++order) {
            SampleRecord s = order == 0 ? Sample({{"Fe", "ka", 0}, {"Zn", "ka", 0}}, 20)
                                        : Sample({{"Zn", "ka", 0}, {"Fe", "ka", 0}}, 20);
            ZAFSetZAF(s, *record);
            record->Fraction[order == 0 ? 1 : 2] = 0.5f;  // Fe
            record->Fraction[order == 0 ? 2 : 1] = 0.5f;  // Zn
            ZAFSpecimenPass(*record);
            absorption[order][0] = record->Absorption[order == 0 ? 1 : 2];
            absorption[order][1] = record->Absorption[order == 0 ? 2 : 1];
        }
        EXPECT_FLOAT_EQ(absorption[0][0], absorption[1][0]);
        EXPECT_FLOAT_EQ(absorption[0][1], absorption[1][1]);
    }
}

// A kept term whose inputs it no longer came from is named under test.
TEST_F(MatrixTest, AKeptRowTermUnlikeItsFreshComputationIsNamed) {
    Select(1, 2, 2, 9, 4, 4);
    SampleRecord s = Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}, {"Ni", "ka", 0}}, 20);
    ZAFSetZAF(s, *record);
    const float fractions[] = {0.2f, 0.5f, 0.3f};
    for (int i = 1; i <= 3; ++i) record->Fraction[i] = fractions[i - 1];
    ZAFSpecimenPass(*record);
    {
        const KeptDifferencesCaught caught;
        ZAFSpecimenPass(*record);
        EXPECT_EQ(caught.Differences(), std::vector<std::string>{});
    }
    AtomicNumberKept[2].LnJ += 1e-9;
    const KeptDifferencesCaught caught;
    ZAFSpecimenPass(*record);
    ASSERT_EQ(caught.Differences().size(), 1u);
    EXPECT_EQ(caught.Differences()[0].rfind("ln J of a row (KeptRowKey) handed back a kept result that differs from "
                                            "a fresh computation:\n  terms: kept 0x",
                                            0),
              0u)
        << caught.Differences()[0];
    ForgetKeptTerms();
}

}  // namespace
}  // namespace tarvelin::test
