// Heinrich's MAC parameterisation: the expression itself near absorption
// edges, and the MAC30.DAT table generated from it, read by the program.

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/search.h"
#include "base/settings.h"
#include "physics/heinrich_mac.h"
#include "physics/mac_tables.h"
#include "physics/physics_fixture.h"

namespace tarvelin {
namespace {

class HeinrichTableTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "ABSORB.DAT", "MAC30.DAT"}) CopyShippedFile(f);
        Settings.MACTypeFlag = 4;
    }
    static int Z(const std::string& symbol) { return IPOS1(MAXELM, symbol, Tables.ElementSymbols); }
    static int Line(const std::string& name) { return IPOS1(MAXRAY, name, Vocabularies.XrayNames); }

    // The program's MAC of the emitter's line in the absorber.
    float Mac(int ze, int line, int za) {
        SetRows({{ze, line}, {za, 0}}, 1);
        return ZAFLoadMac(1, line, 2, *record);
    }
};

struct Check {
    std::string absorber, emitter, line;
    double energy = 0, mu = 0, tolerance = 0;
};

std::vector<Check> ReadChecks() {
    std::ifstream in(std::string(TARVELIN_TEST_DATA) + "/heinrich-1986-mac-checks.csv");
    EXPECT_TRUE(in.good());
    std::vector<Check> checks;
    std::string text;
    bool header = true;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        std::stringstream row(text);
        std::vector<std::string> f;
        for (std::string field; std::getline(row, field, ',');) f.push_back(field);
        if (f.size() != 6) {
            ADD_FAILURE() << text;
            continue;
        }
        checks.push_back({f[0], f[4], f[5], std::stod(f[1]), std::stod(f[2]), std::stod(f[3])});
    }
    return checks;
}

// Farthing and Walker's tabulation of the expression, each value read
// through the line that the program's MAC30 table has at that energy.
TEST_F(HeinrichTableTest, TableMatchesTheIndependentTabulation) {
    const std::vector<Check> checks = ReadChecks();
    ASSERT_EQ(checks.size(), 25u);
    for (const Check& c : checks) {
        SCOPED_TRACE(c.emitter + " " + c.line + " in " + c.absorber + " at " + std::to_string(c.energy) + " eV");
        ASSERT_GT(Z(c.absorber), 0);
        ASSERT_GT(Z(c.emitter), 0);
        ASSERT_GT(Line(c.line), 0);
        EXPECT_NEAR(Mac(Z(c.emitter), Line(c.line), Z(c.absorber)), c.mu, c.tolerance);
    }
    EXPECT_EQ(ProgramData.MACFile, folder() + "MAC30.DAT");
}

// Where the expression gives nothing the table holds 0 and the program
// falls back on the McMaster expressions, as for any untabulated pair.
TEST_F(HeinrichTableTest, PairsOutsideTheExpressionAreNotTabulated) {
    MACTableRecords records;
    const std::string file = folder() + "MAC30.DAT";
    struct Case {
        const char* what;
        int ze, line, za;
    } cases[] = {
        {"absorber H", 26, 1, 1}, {"absorber He", 26, 1, 2},     {"absorber Cm", 26, 1, 96},
        {"absorber Fm", 26, 1, 100}, {"Fe has no Ma line", 26, 5, 26}, {"H has no Ka line", 1, 1, 26},
    };
    for (const auto& c : cases) EXPECT_EQ(records.Value(file, c.ze, c.line, c.za), 0.0f) << c.what;
    EXPECT_GT(records.Value(file, 26, 1, 3), 0.0f) << "Li is the lightest absorber";
    EXPECT_GT(records.Value(file, 26, 1, 95), 0.0f) << "Am is the heaviest absorber";

    // Fe Ka (6.4 keV) in H: above 1 keV the McMaster total takes over.
    SetRows({{26, 1}, {1, 0}}, 1);
    record->LineEnergy[1][1] = 6.4f;
    const float fallback = ZAFLoadMac(1, 1, 2, *record);
    EXPECT_GT(fallback, 0.0f);
    EXPECT_EQ(fallback, AbsorbGetMAC(1, 6.4f).Total);
}

// Across the L3 and M5 edges of tungsten the expression changes region: on
// each side it runs on smoothly, and it rises at the edge.
TEST(HeinrichExpression, ContinuousOnEachSideOfAnEdgeAndRisingAcrossIt) {
    // W edges (eV): K, L1, L2, L3, M1 .. M5, N1.
    const HeinrichEdges w = {69525, 12100, 11544, 10207, 2820, 2575, 2281, 1872, 1809, 595};
    const double weight = 183.84;
    for (double edge : {w[3], w[8]}) {
        SCOPED_TRACE(edge);
        const double below = HeinrichMAC(74, weight, w, edge - 0.5), further = HeinrichMAC(74, weight, w, edge - 5);
        const double above = HeinrichMAC(74, weight, w, edge + 0.5), beyond = HeinrichMAC(74, weight, w, edge + 5);
        EXPECT_NEAR(below / further, 1, 0.01);
        EXPECT_NEAR(above / beyond, 1, 0.01);
        // An absorption edge: more absorption above it, the jump the
        // paper's coefficients of the two regions give.
        EXPECT_GT(above / below, 1.3);
        EXPECT_LT(above / below, 4);
    }
}

TEST(HeinrichExpression, NoValueOutsideItsRange) {
    const HeinrichEdges w = {69525, 12100, 11544, 10207, 2820, 2575, 2281, 1872, 1809, 595};
    struct Case {
        const char* what;
        int z;
        double weight, energy;
    } cases[] = {
        {"absorber 2", 2, 4.0026, 1000},   {"absorber 96", 96, 247, 1000}, {"energy 0", 74, 183.84, 0},
        {"negative energy", 74, 183.84, -5}, {"weight 0", 74, 0, 1000},
        {"energy not a number", 74, 183.84, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& c : cases) EXPECT_EQ(HeinrichMAC(c.z, c.weight, w, c.energy), 0.0) << c.what;
}

}  // namespace
}  // namespace tarvelin
