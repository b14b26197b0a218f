// The generated X-ray data files, read back by their record layouts and
// compared with published values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/table_reader.h"

namespace {

std::string Shipped(const std::string& name) {
    std::ifstream in(std::string(TARVELIN_PROGRAM_FOLDER) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

float SingleAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t u = 0;
    for (int b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + b))) << (8 * b);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Value k (1-based) of element z in XLINE/XEDGE/XFLUR: record z + 2 of 188 bytes.
float ElementValue(const std::string& bytes, int z, int k) {
    return SingleAt(bytes, static_cast<std::size_t>(z + 1) * 188 + 4 * static_cast<std::size_t>(k - 1));
}

// MAC of emitter ze's line (1..6) in absorber za: record ze of 2400 bytes.
float Mac(const std::string& bytes, int ze, int line, int za) {
    return SingleAt(bytes, (static_cast<std::size_t>(ze - 1) * 600 + static_cast<std::size_t>(za - 1) * 6 +
                            static_cast<std::size_t>(line - 1)) * 4);
}

TEST(XrayFiles, EmissionEdgeAndYieldRecords) {
    const std::string lines = Shipped("XLINE.DAT"), edges = Shipped("XEDGE.DAT"), yields = Shipped("XFLUR.DAT");
    for (const std::string* file : {&lines, &edges, &yields}) {
        ASSERT_EQ(file->size(), 102u * 188u);
        for (std::size_t b = 0; b < 2 * 188; ++b) ASSERT_EQ((*file)[b], 0) << "records 1 and 2 hold no data";
    }
    struct Case {
        const char* what;
        const std::string& file;
        int z, k;
        double expected, tolerance;
    };
    // Published energies (eV) and yields; tolerances cover the difference
    // between the weighted Ka and the Ka1 line and between tabulations.
    const Case cases[] = {
        {"Fe Ka", lines, 26, 1, 6400, 10},
        {"Fe Kb", lines, 26, 2, 7058, 10},
        {"Fe La", lines, 26, 3, 705, 5},
        {"Si Ka", lines, 14, 1, 1740, 3},
        {"U Ma", lines, 92, 5, 3171, 5},
        {"Pb Mb", lines, 82, 6, 2443, 5},
        {"Fe K edge", edges, 26, 1, 7112, 5},
        {"Fe L3 edge", edges, 26, 4, 708, 5},
        {"Pb M5 edge", edges, 82, 9, 2484, 10},
        {"Fe K yield", yields, 26, 1, 0.35, 0.02},
        {"Fe Kb yield as Ka", yields, 26, 2, 0.35, 0.02},
        {"Ag L3 yield", yields, 47, 3, 0.052, 0.01},
        {"Be Ka (Bearden)", lines, 4, 1, 108.5, 0.01},
        {"Li Ka (Bearden)", lines, 3, 1, 54.3, 0.01},
        {"no Kb for Be", lines, 4, 2, 0, 0},
        {"no M lines for Fe", lines, 26, 5, 0, 0},
        {"no M yield for Fe", yields, 26, 5, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ElementValue(c.file, c.z, c.k), c.expected, c.tolerance) << c.what;
    // Be is analysed on its Ka: the line needs a yield of its own.
    EXPECT_GT(ElementValue(yields, 4, 1), 0) << "Be K yield";
    EXPECT_LT(ElementValue(yields, 4, 1), 0.01) << "Be K yield";
}

TEST(XrayFiles, MassAbsorptionCoefficientTables) {
    for (const char* name : {"LINEMU.DAT", "CITZMU.DAT"}) {
        const std::string macs = Shipped(name);
        ASSERT_EQ(macs.size(), 100u * 2400u) << name;
        // Published MACs (cm2/g), within 4 %.
        struct Case {
            const char* what;
            int ze, line, za;
            double expected;
        };
        const Case cases[] = {
            {"Fe Ka in Fe", 26, 1, 26, 71.4},
            {"Cu Ka in Fe", 29, 1, 26, 302},
            {"Si Ka in Si", 14, 1, 14, 351},
        };
        for (const auto& c : cases)
            EXPECT_NEAR(Mac(macs, c.ze, c.line, c.za), c.expected, 0.04 * c.expected) << name << ": " << c.what;
        EXPECT_EQ(Mac(macs, 26, 5, 14), 0) << "Fe has no Ma line";
        // Be Ka lies within the cross sections, Li Ka below them: not tabulated.
        for (int za : {4, 5, 6, 8, 14, 26, 79, 92}) {
            EXPECT_GT(Mac(macs, 4, 1, za), 1e3) << name << ": Be Ka in " << za;
            EXPECT_LT(Mac(macs, 4, 1, za), 1e6) << name << ": Be Ka in " << za;
            EXPECT_EQ(Mac(macs, 3, 1, za), 0) << name << ": Li Ka in " << za;
        }
    }
}

// ABSORB.DAT read as the program reads it, and its McMaster expressions.
class McMasterCoefficients {
public:
    McMasterCoefficients() {
        std::istringstream in(Shipped("ABSORB.DAT"));
        n_.assign(std::istream_iterator<double>(in), {});
    }
    std::size_t size() const { return n_.size(); }
    double Edge(int z, int k) const { return n_[9 * static_cast<std::size_t>(z - 1) + static_cast<std::size_t>(k - 1)]; }
    double C(int z) const { return Block(2, z, 0); }

    // The interval of energy e (keV): the first of K, L1 .. M5 it reaches,
    // 10 below them all.
    int Interval(int z, double e) const {
        for (int k = 1; k <= 9; ++k)
            if (e >= Edge(z, k)) return k;
        return 10;
    }

    // The total MAC in cm2/g.
    double Total(int z, double e) const {
        const int k = Interval(z, e);
        const double x = std::log(e);
        const double N0 = Block(2, z, 1), N1 = Block(2, z, 2), M0 = Block(2, z, 3), M1 = Block(2, z, 4),
                     L0 = Block(3, z, 0), L1 = Block(3, z, 1), L2 = Block(3, z, 2), K0 = Block(3, z, 3),
                     K1 = Block(3, z, 4), K2 = Block(4, z, 0), K3 = Block(4, z, 1);
        // The jumps below the first edge of a shell, as the program divides by them.
        const double mJumps[5] = {1, 1.0393 + 0.00047132 * z, 1.0711 + 0.0017851 * z, 1.3809 + 0.003106 * z,
                                  2.343 - 0.0009287 * z};
        double p = 0;
        if (k == 1) p = std::exp(K0 + K1 * x + K2 * x * x + K3 * x * x * x);
        else if (k <= 4) p = std::exp(L0 + L1 * x + L2 * x * x) / (k == 2 ? 1 : k == 3 ? 1.16 : 1.16 * 1.14);
        else if (k <= 9) p = std::exp(M0 + M1 * x) / mJumps[k - 5];
        else p = std::exp(N0 + N1 * x);
        double coh = 0, inc = 0;
        for (int j = 3; j >= 0; --j) {
            const double cj = j < 3 ? Block(4, z, 2 + j) : Block(5, z, 0);
            coh = coh * x + cj;
            inc = inc * x + Block(5, z, 1 + j);
        }
        return (p + std::exp(coh) + std::exp(inc)) / C(z);
    }

private:
    double Block(int b, int z, int k) const {
        return n_[900 + 500 * static_cast<std::size_t>(b - 2) + 5 * static_cast<std::size_t>(z - 1) +
                  static_cast<std::size_t>(k)];
    }
    std::vector<double> n_;
};

// The absorbers the program computes no MAC for.
bool Refused(int z) {
    for (int r : {84, 85, 87, 88, 89, 91, 93, 95, 96, 97, 98, 99, 100})
        if (z == r) return true;
    return false;
}

// The expressions give the total MAC the tables hold at the lines' energies.
TEST(XrayFiles, AbsorptionCoefficientsReproduceTheTables) {
    const McMasterCoefficients absorb;
    ASSERT_EQ(absorb.size(), 900u + 4 * 500u);
    const std::string macs = Shipped("LINEMU.DAT"), lines = Shipped("XLINE.DAT");
    struct Case {
        const char* what;
        int ze, line, za;
        double tolerance;  // relative
    };
    const Case cases[] = {
        {"Fe Ka in Si (above K)", 26, 1, 14, 0.05},
        {"Cu Ka in Fe (above K)", 29, 1, 26, 0.05},
        {"Fe Ka in Pb (between L3 and M1)", 26, 1, 82, 0.05},
        // The straight line of the M expression bends away near the L3 edge.
        {"Co Ka in Gd (between L3 and M1, 4 % below L3)", 27, 1, 64, 0.1},
        {"Zr La in Fe (between L1 and K)", 40, 3, 26, 0.05},
        {"Mg Ka in Mg (between L1 and K, 3 % below K)", 12, 1, 12, 0.05},
        {"Si Ka in U (below M5)", 14, 1, 92, 0.05},
        {"Cu Ka in Ag (between L1 and K)", 29, 1, 47, 0.05},
    };
    for (const auto& c : cases) {
        const double energy = ElementValue(lines, c.ze, c.line) / 1000;
        const double tabled = Mac(macs, c.ze, c.line, c.za);
        EXPECT_NEAR(absorb.Total(c.za, energy), tabled, c.tolerance * tabled) << c.what;
    }
}

// Over every line energy from 1 to 150 keV and every absorber the program
// computes, the expressions follow the tables in each interval the program
// tells apart. A line within 0.5 % of one of the absorber's edges is left
// out: there the edge energies and the cross sections' own jumps disagree
// and a line may fall on either side. Where the program's fixed jump
// divisors differ from the real jumps (below L2 and below M3) and where the
// cross section rises slowly above the M5 edge (the lanthanides), no fit of
// its expressions does much better than these bounds.
TEST(XrayFiles, AbsorptionCoefficientsFollowTheTablesInEveryInterval) {
    const McMasterCoefficients absorb;
    const std::string macs = Shipped("LINEMU.DAT"), lines = Shipped("XLINE.DAT");
    std::vector<double> errors[11];
    for (int ze = 1; ze <= 100; ++ze)
        for (int line = 1; line <= 6; ++line) {
            const double energy = ElementValue(lines, ze, line) / 1000;
            if (energy < 1 || energy > 150) continue;
            for (int za = 1; za <= 100; ++za) {
                const double tabled = Mac(macs, ze, line, za);
                if (Refused(za) || tabled <= 0) continue;
                bool atEdge = false;
                for (int k = 1; k <= 9; ++k)
                    atEdge = atEdge || std::fabs(energy / absorb.Edge(za, k) - 1) < 0.005;
                if (atEdge) continue;
                errors[absorb.Interval(za, energy)].push_back(std::fabs(absorb.Total(za, energy) / tabled - 1));
            }
        }
    struct Bound {
        const char* interval;
        double median, worst;  // relative errors
    };
    const Bound bounds[11] = {{},
                              {"above K", 0.005, 0.12},
                              {"L1 to K", 0.015, 0.12},
                              {"L2 to L1", 0.05, 0.15},
                              {"L3 to L2", 0.15, 0.8},
                              {"M1 to L3", 0.02, 0.15},
                              {"M2 to M1", 0.03, 0.12},
                              {"M3 to M2", 0.04, 0.1},
                              {"M4 to M3", 0.12, 0.45},
                              {"M5 to M4", 0.3, 1.2},
                              {"below M5", 0.015, 0.2}};
    for (int k = 1; k <= 10; ++k) {
        auto& e = errors[k];
        ASSERT_GT(e.size(), 20u) << bounds[k].interval;
        std::sort(e.begin(), e.end());
        EXPECT_LT(e[e.size() / 2], bounds[k].median) << bounds[k].interval << ": median";
        EXPECT_LT(e.back(), bounds[k].worst) << bounds[k].interval << ": worst";
    }
}

// The conversion from barns/atom to cm2/g uses the element table's atomic
// weights, the program's one source of them.
TEST(XrayFiles, AbsorptionCoefficientsUseTheElementTablesWeights) {
    const McMasterCoefficients absorb;
    tarvelin::TableReader elements(Shipped("ELEMENTS.DAT"));
    for (int z = 1; z <= 100; ++z) {
        elements.ReadInt16();
        elements.ReadText();
        const std::string symbol = elements.ReadText();
        elements.ReadText();
        elements.ReadText();
        const float weight = elements.ReadSingle();
        elements.ReadInt16();
        elements.ReadInt16();
        EXPECT_FLOAT_EQ(static_cast<float>(absorb.C(z) * 0.602214076), weight) << symbol;
    }
}

}  // namespace
