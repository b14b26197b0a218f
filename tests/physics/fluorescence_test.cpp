// Which line fluoresces which, and what the fluorescence pass refuses.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/repeated_work.h"
#include "physics/atomic_number.h"
#include "physics/matrix_fixture.h"

namespace tarvelin::test {
namespace {

class FluorescenceTest : public MatrixTest {
protected:
    // Sets the record up for the sample and runs one composition pass at the given fractions.
    void Pass(SampleRecord sample, std::initializer_list<float> fractions) {
        ZAFSetZAF(sample, *record);
        int row = 0;
        for (float f : fractions) record->Fraction[++row] = f;
        ZAFFlu(1, *record);
    }
};

TEST_F(FluorescenceTest, IronKaExcitesChromiumKaButNotTheOtherWayRound) {
    Pass(Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}}, 20), {0.5f, 0.5f});
    EXPECT_EQ(FluTables.FluTyp[1][2], 1);  // Cr ka by Fe ka
    EXPECT_EQ(FluTables.FluTyp[2][1], 0);
    EXPECT_GT(record->Fluorescence[1], 0.01f);
    EXPECT_LT(record->Fluorescence[1], 0.5f);
    EXPECT_EQ(record->Fluorescence[2], 0.0f);
}

// Fluorescence comes from the fluorescer's atoms: chromium with a trace of
// iron, doubled, receives twice as much (the specimen around it barely
// changes), whatever the emitter's own fraction.
TEST_F(FluorescenceTest, FluorescenceGrowsWithTheFluorescersFraction) {
    const SampleRecord s = Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}}, 20);
    Pass(s, {0.99f, 0.01f});
    const float once = record->Fluorescence[1];
    Pass(s, {0.98f, 0.02f});
    const float twice = record->Fluorescence[1];
    ASSERT_GT(once, 0);
    EXPECT_NEAR(twice / once, 2, 0.02);
}

TEST_F(FluorescenceTest, BetaLinesAndTheSameElementTakeNoPart) {
    // Cr kb is never fluoresced; two lines of iron never fluoresce each other.
    Pass(Sample({{"Cr", "kb", 0}, {"Fe", "ka", 0}, {"Fe", "kb", 0}}, 20), {0.5f, 0.25f, 0.25f});
    EXPECT_EQ(record->Fluorescence[1], 0.0f);
    EXPECT_EQ(FluTables.FluTyp[2][3], 0);
}

TEST_F(FluorescenceTest, AnEmitterAtZeroFractionIsStillComputed) {
    SampleRecord s = Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}}, 20);
    Pass(s, {0.5f, 0.5f});
    const float atHalf = record->Fluorescence[1];
    record->Fraction[1] = 0;
    record->Fraction[2] = 1;
    ZAFFlu(1, *record);
    EXPECT_NE(record->Fluorescence[1], atHalf);
    EXPECT_GT(record->Fluorescence[1], atHalf);  // more iron to fluoresce it
}

// A pass keeps the terms that no composition changes, but never past what
// they were computed from: a pass after the record's voltage, critical
// energy, atomic weights or fluorescence variant changed gives what a table
// that never saw the old values gives, to the bit.
TEST_F(FluorescenceTest, KeptPairTermsFollowTheValuesTheyWereComputedFrom) {
    struct Case {
        const char* name;
        void (*change)(ZAFRecord&);
    };
    const Case cases[] = {
        {"voltage", [](ZAFRecord& r) { r.KiloVolts[1] = 25; }},
        {"critical energy", [](ZAFRecord& r) { r.CriticalEnergy[1] *= 1.01f; }},
        {"overvoltage", [](ZAFRecord& r) { r.Overvoltage[1] *= 1.5f; }},
        {"fluorescer overvoltage", [](ZAFRecord&) { FluTables.FluorescerOvervoltage[1][2] *= 1.2f; }},
        {"variant", [](ZAFRecord&) { RunOptions.IFLU = 4; }},
        {"emitter's atomic weight", [](ZAFRecord& r) { r.AtomicWeight[1] *= 1.1f; }},
        {"fluorescer's atomic weight", [](ZAFRecord& r) { r.AtomicWeight[2] *= 0.9f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions.IFLU = 1;
        Pass(Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}}, 20), {0.6f, 0.4f});
        const float before = record->Fluorescence[1];
        c.change(*record);
        ZAFFlu(1, *record);
        const float changed = record->Fluorescence[1];
        // The same pass with nothing kept.
        FluTerms = {};
        ZAFFlu(1, *record);
        EXPECT_EQ(changed, record->Fluorescence[1]);
        EXPECT_NE(changed, before);
    }
}

// Every table of two sets, byte for byte.
bool SameTables(const FluorescenceTables& a, const FluorescenceTables& b) {
    const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return same(a.FluTyp, b.FluTyp) && same(a.LinWt, b.LinWt) && same(a.FluYld, b.FluYld) &&
           same(a.JmpFac, b.JmpFac) && same(a.FluorescerOvervoltage, b.FluorescerOvervoltage) &&
           same(a.FluorescerMAC, b.FluorescerMAC) && same(a.MACSmp, b.MACSmp);
}

// A sample's set-up kept within a batch hands back its tables whole: after
// composition passes wrote into them, and after a set-up of other rows that
// did not go through a sample's set-up (a standard's) replaced them.
TEST_F(FluorescenceTest, ASetUpKeptInABatchHandsBackItsWholeTables) {
    SampleRecord chromium = Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}}, 20);
    // The same elements the other way round: iron is not excited by chromium.
    SampleRecord iron = Sample({{"Fe", "ka", 0}, {"Cr", "ka", 0}}, 20);
    ZAFSetZAF(iron, *record);
    const auto swapped = std::make_unique<ZAFRecord>(*record);
    ZAFSetZAF(chromium, *record);
    const auto tables = std::make_unique<FluorescenceTables>(FluTables);
    Pass(chromium, {0.7f, 0.3f});
    const float fresh = record->Fluorescence[1];
    ASSERT_GT(fresh, 0);

    const RepeatedWorkScope batch;
    Pass(chromium, {0.6f, 0.4f});  // set up and kept
    ZAFSetZAF(chromium, *record);
    EXPECT_TRUE(SameTables(FluTables, *tables)) << "after a composition pass";
    ZAFFlu(0, *swapped);
    ASSERT_EQ(FluTables.FluTyp[1][2], 0);
    ZAFSetZAF(chromium, *record);
    EXPECT_TRUE(SameTables(FluTables, *tables)) << "after another set-up";
    Pass(chromium, {0.7f, 0.3f});
    EXPECT_EQ(record->Fluorescence[1], fresh);
}

// A negative specimen MAC refuses the calculation as any other refusal
// does: a box titled ZAFFlu each time, and the Refusal carries it, so that a
// walk over samples names the sample and goes on.
TEST_F(FluorescenceTest, NegativeSpecimenMacIsARefusalTitledZAFFlu) {
    Pass(Sample({{"Cr", "ka", 0}, {"Fe", "ka", 0}}, 20), {0.5f, 0.5f});
    record->MAC[1][2] = -1e6f;
    const std::string text = "Average MAC for Cr in this matrix is negative for line ";
    for (int pass = 1; pass <= 2; ++pass) {
        try {
            ZAFFlu(1, *record);
            ADD_FAILURE() << "not refused";
        } catch (const Refusal& r) {
            EXPECT_EQ(r.Title, "ZAFFlu");
            EXPECT_EQ(r.Text.rfind(text, 0), 0u) << r.Text;
            EXPECT_NE(r.Text.find("Delete the analysis line and try again."), std::string::npos) << r.Text;
        }
        ASSERT_EQ(op().boxes.size(), static_cast<std::size_t>(pass));
        EXPECT_EQ(op().boxes.back().title, "ZAFFlu");
        EXPECT_EQ(op().boxes.back().text.rfind(text, 0), 0u);
    }
}

// Expressions that divide by U0 - 1 or ln U0 stop with the channel named.
TEST_F(MatrixTest, OvervoltageOfOneStopsWithTheChannelNamed) {
    struct Case {
        int ized;
        const char* quantity;
    };
    for (const Case c : {Case{4, "U0 - 1"}, Case{5, "ln U0"}}) {
        SCOPED_TRACE(c.quantity);
        ZAFRecord& r = *record;
        r.RowCount = r.EmitterCount = 1;
        SetRow(1, 26, 1, 7.112f);
        r.AtomicWeight[1] = 55.845f;
        r.CriticalEnergy[1] = 7.112f;
        r.Overvoltage[1] = 1;
        r.IonizationPotential[1] = 0.286f;
        RunOptions.IZED = static_cast<std::int16_t>(c.ized);
        op().boxes.clear();
        EXPECT_THROW(ZAFStp(0, r), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "ZAFStp");
        EXPECT_NE(op().boxes[0].text.find(c.quantity), std::string::npos) << op().boxes[0].text;
        EXPECT_NE(op().boxes[0].text.find("channel 1 (Fe ka)"), std::string::npos) << op().boxes[0].text;
    }
}

// The specimen's stopping power of the expressions that take the specimen's
// mean ionisation potential, worked the other way round: from the mean J of
// the specimen (the Z/A-weighted geometric mean) instead of the mean of the
// logarithms of each element's 1.166 Ec / J. Aluminium in gold, whose J lie
// far apart, so that any one element's J standing in for the others shows.
TEST_F(MatrixTest, SpecimenStoppingPowerFollowsTheSpecimensMeanIonizationPotential) {
    ZAFRecord& r = *record;
    SetRows({{13, 1}, {79, 3}}, 2);
    const float weights[] = {26.98f, 196.97f}, edges[] = {1.559f, 11.919f}, fractions[] = {0.3f, 0.7f};
    for (int i = 1; i <= 2; ++i) {
        r.KiloVolts[i] = 25;
        r.AtomicWeight[i] = weights[i - 1];
        r.CriticalEnergy[i] = edges[i - 1];
        r.Overvoltage[i] = 25 / edges[i - 1];
    }
    RunOptions.IMIP = 1;
    RunOptions.IZED = 2;
    ZAFMip(0, r);
    ZAFStp(0, r);
    for (int i = 1; i <= 2; ++i) r.Fraction[i] = fractions[i - 1];
    ZAFMip(1, r);
    ZAFStp(1, r);
    const double za[] = {0.3 * 13 / 26.98, 0.7 * 79 / 196.97};
    const double meanJ = std::exp((za[0] * std::log(static_cast<double>(r.IonizationPotential[1])) +
                                   za[1] * std::log(static_cast<double>(r.IonizationPotential[2]))) /
                                  (za[0] + za[1]));
    EXPECT_NEAR(r.MeanIonizationPotential, meanJ, 1e-6 * meanJ);
    for (int i = 1; i <= 2; ++i) {
        const double ec = edges[i - 1];
        const double expected = (za[0] + za[1]) / PhilibertTixierL(25 / ec, 1.166 * ec / meanJ);
        EXPECT_NEAR(r.SampleStoppingPower[i], expected, 2e-5 * expected) << i;
    }
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin::test
