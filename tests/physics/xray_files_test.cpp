// The generated X-ray data files, read back by their record layouts and
// compared with published values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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
        {"no M lines for Fe", lines, 26, 5, 0, 0},
        {"no M yield for Fe", yields, 26, 5, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ElementValue(c.file, c.z, c.k), c.expected, c.tolerance) << c.what;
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
    }
}

// The photoelectric, coherent and incoherent expressions of ABSORB.DAT give
// the total MAC the tables hold, within 5 %, above K, between L1 and K,
// between L3 and M1 and below M5. (Between the L and M sub-edges the fixed
// jump factors of the expressions keep the fit coarser.)
TEST(XrayFiles, AbsorptionCoefficientsReproduceTheTables) {
    std::istringstream in(Shipped("ABSORB.DAT"));
    std::vector<double> n{std::istream_iterator<double>(in), {}};
    ASSERT_EQ(n.size(), 900u + 4 * 500u);
    auto block = [&](int b, int z, int k) { return n[900 + 500 * (b - 2) + 5 * (z - 1) + k]; };
    auto total = [&](int z, double e) {
        const double* edge = &n[9 * (z - 1)];
        int k = 10;
        for (int j = 0; j < 9; ++j)
            if (e >= edge[j]) {
                k = j + 1;
                break;
            }
        const double x = std::log(e);
        const double C = block(2, z, 0), N0 = block(2, z, 1), N1 = block(2, z, 2), M0 = block(2, z, 3),
                     M1 = block(2, z, 4), L0 = block(3, z, 0), L1 = block(3, z, 1), L2 = block(3, z, 2),
                     K0 = block(3, z, 3), K1 = block(3, z, 4), K2 = block(4, z, 0), K3 = block(4, z, 1);
        double p = 0;
        if (k == 1) p = std::exp(K0 + K1 * x + K2 * x * x + K3 * x * x * x);
        else if (k <= 4) p = std::exp(L0 + L1 * x + L2 * x * x) / (k == 2 ? 1 : k == 3 ? 1.16 : 1.16 * 1.14);
        else if (k == 5) p = std::exp(M0 + M1 * x);
        else if (k == 10) p = std::exp(N0 + N1 * x);
        else return -1.0;  // the M sub-intervals are not checked here
        double coh = 0, inc = 0;
        for (int j = 3; j >= 0; --j) {
            const double cj = j < 3 ? block(4, z, 2 + j) : block(5, z, 0);
            coh = coh * x + cj;
            inc = inc * x + block(5, z, 1 + j);
        }
        return (p + std::exp(coh) + std::exp(inc)) / C;
    };
    const std::string macs = Shipped("LINEMU.DAT"), lines = Shipped("XLINE.DAT");
    struct Case {
        const char* what;
        int ze, line, za;
    };
    const Case cases[] = {
        {"Fe Ka in Si (above K)", 26, 1, 14},
        {"Cu Ka in Fe (above K)", 29, 1, 26},
        {"Fe Ka in Pb (between L3 and M1)", 26, 1, 82},
        {"Zr La in Fe (between L1 and K)", 40, 3, 26},
        {"Si Ka in U (below M5)", 14, 1, 92},
        {"Cu Ka in Ag (between L1 and K)", 29, 1, 47},
    };
    for (const auto& c : cases) {
        const double energy = ElementValue(lines, c.ze, c.line) / 1000;
        const double fitted = total(c.za, energy), tabled = Mac(macs, c.ze, c.line, c.za);
        EXPECT_NEAR(fitted, tabled, 0.05 * tabled) << c.what;
    }
}

}  // namespace
