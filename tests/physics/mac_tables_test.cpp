// Mass absorption coefficients: table addressing, the order of the sources,
// the McMaster expressions and the loading of the MAC matrix.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <map>
#include <sstream>

#include "base/errors.h"
#include "base/globals.h"
#include "physics/mac_tables.h"
#include "physics/physics_fixture.h"
#include "physics/xray_data.h"

namespace tarvelin {
namespace {

// ABSORB.DAT with the given elements' coefficients; every other element has
// no edges, a photoelectric cross-section of 1 barn/atom, negligible
// scattering and C = 0.5, so a MAC of 2 cm2/g at any energy.
std::string AbsorbFile(const std::map<int, McMasterElement>& given) {
    std::ostringstream out;
    out << std::setprecision(17);
    auto element = [&](int z) {
        McMasterElement e;
        e.C = 0.5;
        e.Coh = {-60, 0, 0, 0};
        e.Inc = {-60, 0, 0, 0};
        const auto found = given.find(z);
        return found == given.end() ? e : found->second;
    };
    for (int z = 1; z <= 100; ++z) {
        for (double v : element(z).Edges) out << v << " ";
        out << "\r\n";
    }
    for (int z = 1; z <= 100; ++z) {
        const auto e = element(z);
        out << e.C << "," << e.N0 << "," << e.N1 << "," << e.M0 << "," << e.M1 << "\r\n";
    }
    for (int z = 1; z <= 100; ++z) {
        const auto e = element(z);
        out << e.L0 << " " << e.L1 << " " << e.L2 << " " << e.K0 << " " << e.K1 << "\r\n";
    }
    for (int z = 1; z <= 100; ++z) {
        const auto e = element(z);
        out << e.K2 << " " << e.K3 << " " << e.Coh[0] << " " << e.Coh[1] << " " << e.Coh[2] << "\r\n";
    }
    for (int z = 1; z <= 100; ++z) {
        const auto e = element(z);
        out << e.Coh[3] << " " << e.Inc[0] << " " << e.Inc[1] << " " << e.Inc[2] << " " << e.Inc[3] << "\r\n";
    }
    return out.str();
}

// Constant cross-sections per interval (barns/atom, C = 1) so that each
// interval's expression shows in the result; scattering is negligible.
McMasterElement Stepped(std::array<double, 9> edges) {
    McMasterElement e;
    e.C = 1;
    e.Edges = edges;
    e.K0 = std::log(1000.0);
    e.L0 = std::log(500.0);
    e.M0 = std::log(200.0);
    e.N0 = std::log(50.0);
    e.Coh = {-60, 0, 0, 0};
    e.Inc = {-60, 0, 0, 0};
    return e;
}

class MacTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        WriteFile("ABSORB.DAT", AbsorbFile({{30, Stepped({10, 2, 1.9, 1.8, 1.5, 1.4, 1.3, 1.2, 1.1})},
                                            {40, Stepped({5, 0, 0, 0, 0, 0, 0, 0, 0})},
                                            {84, Stepped({10, 2, 1.9, 1.8, 1.5, 1.4, 1.3, 1.2, 1.1})}}));
    }
};

TEST_F(MacTest, McMasterIntervalByEnergy) {
    const double z = 30;
    struct Case {
        int absorber;
        float energy;
        double total;
        const char* what;
    } cases[] = {
        {30, 10, 1000, "at the K edge: above K"},
        {30, 9.99f, 500, "just below K: L1 to K"},
        {30, 1.95f, 500 / 1.16, "L2 to L1"},
        {30, 1.85f, 500 / 1.16 / 1.14, "L3 to L2: 1.16 then 1.14"},
        {30, 1.6f, 200, "M1 to L3"},
        {30, 1.45f, 200 / (1.0393 + 0.00047132 * z), "M2 to M1"},
        {30, 1.35f, 200 / (1.0711 + 0.0017851 * z), "M3 to M2"},
        {30, 1.25f, 200 / (1.3809 + 0.003106 * z), "M4 to M3"},
        {30, 1.15f, 200 / (2.343 - 0.0009287 * z), "M5 to M4"},
        {30, 1.05f, 50, "below M5"},
        {30, 1, 50, "exactly 1 keV is computed"},
        {30, 0.99f, 0, "below 1 keV nothing"},
        {40, 3, 500, "an edge held as 0 is passed: L1 to K"},
        {84, 5, 0, "no coefficients for polonium"},
    };
    for (const auto& c : cases) {
        const McMasterMAC mac = AbsorbGetMAC(c.absorber, c.energy);
        EXPECT_NEAR(mac.Total, c.total, 1e-4 * c.total + 1e-20) << c.what;
        EXPECT_NEAR(mac.Photoelectric, c.total, 1e-4 * c.total + 1e-20) << c.what;
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(MacTest, McMasterDivisorAndDebugLog) {
    auto e = Stepped({10, 2, 1.9, 1.8, 1.5, 1.4, 1.3, 1.2, 1.1});
    e.C = 4;
    e.Coh = {std::log(8.0), 0, 0, 0};
    e.Inc = {std::log(12.0), 0, 0, 0};
    WriteFile("ABSORB.DAT", AbsorbFile({{30, e}}));
    const McMasterMAC mac = AbsorbGetMAC(30, 20);
    EXPECT_FLOAT_EQ(mac.Photoelectric, 250);
    EXPECT_FLOAT_EQ(mac.Coherent, 2);
    EXPECT_FLOAT_EQ(mac.Incoherent, 3);
    EXPECT_FLOAT_EQ(mac.Total, 255);

    Flags.DebugMode = true;
    AbsorbGetMAC(30, 0.5f);
    AbsorbGetMAC(84, 5);
    EXPECT_NE(Logged().find("WARNING in AbsorbGetMAC- energy     .500 is too low."), std::string::npos) << Logged();
    EXPECT_NE(Logged().find("WARNING in AbsorbGetMAC- unable to fit Po as absorber."), std::string::npos);
}

// The coefficients are read once: a changed file takes effect only after a
// restart; a file that cannot be read is reported each time until it can.
TEST_F(MacTest, CoefficientsAreReadOnce) {
    EXPECT_NEAR(AbsorbGetMAC(30, 20).Total, 1000, 0.1);
    WriteFile("ABSORB.DAT", "1 2 3");
    EXPECT_NEAR(AbsorbGetMAC(30, 20).Total, 1000, 0.1);

    McMasterTable = {};
    EXPECT_THROW(AbsorbGetMAC(30, 20), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "AbsorbGetMAC");
    EXPECT_EQ(op().boxes[0].text, "Input past end of file in " + folder() + "ABSORB.DAT, line 1");
    EXPECT_FALSE(McMasterTable.Loaded);

    auto bad = Stepped({10, 2, 1.9, 1.8, 1.5, 1.4, 1.3, 1.2, 1.1});
    bad.C = 0;
    WriteFile("ABSORB.DAT", AbsorbFile({{30, bad}}));
    EXPECT_THROW(AbsorbGetMAC(30, 20), Abort);
    EXPECT_EQ(op().boxes.back().text, "The conversion factor C of Zn is not above 0 in " + folder() + "ABSORB.DAT");
}

// Two rows: emitter Zn ka and absorber; the table, the empirical value and
// the line energy change per case.
class LoadMacTest : public MacTest {
protected:
    float Load(float lineEnergy, float tabled, float empirical, bool useEmpirical) {
        WriteFile("LINEMU.DAT", test::MacTable({{30, 1, 30, tabled}}));
        EmpValues = {};
        EmpValues.EmpMACEmitters[3] = 30;
        EmpValues.EmpMACXrays[3] = 1;
        EmpValues.EmpMACAbsorbers[3] = 30;
        EmpValues.EmpMACValues[3] = empirical;
        RunOptions.UseMACFlag = useEmpirical;
        SetRow(1, 30, 1);
        record->LineEnergy[1][1] = lineEnergy;
        return ZAFLoadMac(1, 1, 1, *record);
    }
};

TEST_F(LoadMacTest, SourcesInOrder) {
    struct Case {
        float lineEnergy, tabled, empirical;
        bool useEmpirical;
        float mac;
        const char* what;
    } cases[] = {
        {8.6f, 40, 75, true, 75, "the run's empirical value first"},
        {8.6f, 40, 75, false, 40, "empirical values unused: the table"},
        {8.6f, 40, 0, true, 40, "an empirical 0 is ignored"},
        {8.6f, 40, -5, true, 40, "a negative empirical value is ignored"},
        {8.6f, 0, 0, true, 500, "no table value: McMaster at the line energy"},
        {8.6f, -1, 0, false, 500, "a negative table value is not tabulated"},
        {0.9f, 0, 0, false, 0, "below 1 keV no source"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Load(c.lineEnergy, c.tabled, c.empirical, c.useEmpirical), c.mac, 1e-3 * c.mac) << c.what;
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(LoadMacTest, DebugLogNamesTheSource) {
    Flags.DebugMode = true;
    Load(8.6f, 40, 75, true);
    Load(8.6f, 0, 0, false);
    EXPECT_NE(Logged().find("WARNING in ZAFLoadMac- Loading empirical MAC for Zn ka in Zn"), std::string::npos);
    EXPECT_NE(Logged().find("WARNING in ZAFLoadMac- MAC calculated for Zn ka in Zn using McMaster expressions."),
              std::string::npos);
}

// A table holds the emitter Z in record Z, with no header records; values
// are absorber-major.
TEST_F(MacTest, TableRecordsByEmitter) {
    WriteFile("CITZMU.DAT", test::MacTable({{1, 1, 1, 11}, {1, 6, 100, 16}, {2, 1, 1, 21}, {3, 2, 2, 32}}));
    Settings.MACTypeFlag = 2;
    SetRow(1, 1, 1);
    SetRow(2, 2, 1);
    SetRow(3, 3, 2);
    SetRow(4, 100, 8);
    struct Case {
        int emitterRow, line, absorberRow;
        float mac;
    } cases[] = {{1, 1, 1, 11}, {1, 6, 4, 16}, {2, 1, 1, 21}, {3, 2, 2, 32}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ZAFLoadMac(c.emitterRow, c.line, c.absorberRow, *record), c.mac);
    EXPECT_EQ(ProgramData.MACFile, folder() + "CITZMU.DAT");
}

TEST_F(MacTest, TableFileFollowsTheSelection) {
    const char* files[] = {"LINEMU.DAT", "CITZMU.DAT", "MCMASTER.DAT", "MAC30.DAT", "MACQVR.DAT"};
    for (int flag = 1; flag <= 5; ++flag) {
        Settings.MACTypeFlag = static_cast<std::int16_t>(flag);
        ZAFSetMACFile();
        EXPECT_EQ(ProgramData.MACFile, folder() + files[flag - 1]);
    }
    Settings.MACTypeFlag = 9;
    ZAFSetMACFile();
    EXPECT_EQ(ProgramData.MACFile, folder() + "MACQVR.DAT") << "another value leaves the file";

    Settings.MACTypeFlag = 4;
    SetRow(1, 30, 1);
    EXPECT_THROW(ZAFLoadMac(1, 1, 1, *record), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "ZAFLoadMac");
    EXPECT_EQ(op().boxes[0].text, "File not found: " + folder() + "MAC30.DAT");
}

// One set-up reads an emitter's record once, however many values it takes.
TEST_F(MacTest, EmitterRecordReadOncePerSetUp) {
    WriteFile("LINEMU.DAT", test::MacTable({{30, 1, 8, 10}, {30, 1, 14, 20}}));
    MACTableRecords records;
    EXPECT_FLOAT_EQ(records.Value(folder() + "LINEMU.DAT", 30, 1, 8), 10);
    WriteFile("LINEMU.DAT", test::MacTable({{30, 1, 8, 99}, {30, 1, 14, 99}}));
    EXPECT_FLOAT_EQ(records.Value(folder() + "LINEMU.DAT", 30, 1, 14), 20);
    EXPECT_FLOAT_EQ(MACTableRecords().Value(folder() + "LINEMU.DAT", 30, 1, 14), 99);
}

class ReadMuTest : public MacTest {
protected:
    void SetUp() override {
        MacTest::SetUp();
        // Zn ka at 8.6 keV and Si ka at 1.74 keV emit; O is the oxygen row;
        // only Zn ka in Si is tabulated.
        WriteFile("LINEMU.DAT", test::MacTable({{30, 1, 14, 77}}));
        SetRows({{30, 1}, {14, 1}, {26, 8}, {8, 0}}, 3);
        record->LineEnergy[1][1] = 8.6f;
        record->LineEnergy[2][1] = 0.9f;  // below 1 keV: only a table could give it
    }
};

TEST_F(ReadMuTest, FillsEmitterRowsOverEveryAbsorber) {
    ZAFReadMu(*record);
    EXPECT_FLOAT_EQ(record->MAC[1][2], 77) << "from the table";
    EXPECT_NEAR(record->MAC[1][1], 500, 0.1) << "McMaster: Zn between L1 and K";
    EXPECT_NEAR(record->MAC[1][4], 2, 1e-5) << "the oxygen row is an absorber";
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(record->MAC[3][j], 0) << "a specified row is no emitter";
    EXPECT_TRUE(op().boxes.empty());
}

// A MAC no source gives is 1.0: each pair is logged as it is found, and the
// set-up names all of them once more at its end.
TEST_F(ReadMuTest, MissingMACsAreOneAndListedOnce) {
    ZAFReadMu(*record);
    for (int j = 1; j <= 4; ++j) EXPECT_FLOAT_EQ(record->MAC[2][j], 1);
    const std::vector<std::pair<int, int>> missing = {{2, 1}, {2, 2}, {2, 3}, {2, 4}};
    EXPECT_EQ(record->MissingMACs, missing);
    const std::string log = Logged();
    EXPECT_NE(log.find("WARNING in ZAFReadMu- MAC not loaded for Si ka in O, will assume a MAC value of 1.0 for "
                       "this line."),
              std::string::npos);
    const std::string summary =
        "WARNING in ZAFReadMu- 4 MAC(s) of this sample were found in no table or calculation and assumed to be "
        "1.0: Si ka in Zn, Si ka in Si, Si ka in Fe, Si ka in O";
    EXPECT_NE(log.find(summary), std::string::npos) << log;
    EXPECT_EQ(log.find(summary), log.rfind(summary));

    // A second set-up starts its own list.
    record->LineEnergy[2][1] = 1.74f;
    ZAFReadMu(*record);
    EXPECT_TRUE(record->MissingMACs.empty());
}

TEST_F(ReadMuTest, EdgeProximityWarningsOnlyInsideTheBand) {
    // Edges of the absorber rows around Zn ka at 8.6 keV: exactly 0.1 below
    // and exactly 0.03 above are outside the band.
    record->EdgeEnergy[2][1] = 8.6f - 0.1f;
    record->EdgeEnergy[3][1] = 8.6f + 0.03f;
    record->EdgeEnergy[4][1] = 8.55f;
    record->EdgeEnergy[3][4] = 8.62f;
    ZAFReadMu(*record);
    EXPECT_EQ(Logged().find("is close to the"), std::string::npos) << "written only in debug";

    ProgramData.DebugZAFFlag = true;
    ZAFReadMu(*record);
    const std::string log = Logged();
    EXPECT_NE(log.find("WARNING in ZAFReadMu- Zn ka is close to the  k edge of  O"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING in ZAFReadMu- Zn ka is close to the l3 edge of Fe"), std::string::npos);
    EXPECT_EQ(log.find("edge of Si"), std::string::npos);
    EXPECT_EQ(log.find("k edge of Fe"), std::string::npos);
    EXPECT_NE(log.find("Now loading MACs for primary lines..."), std::string::npos);
}

// The shipped data: a sample's rows are filled from the program folder's
// files, and the MACs agree with published values within 5 %.
// Fe Ka in Fe: 71.4 cm2/g, K. F. J. Heinrich, "Mass absorption coefficients
// for electron probe microanalysis", Proc. 11th ICXOM, London, Ontario
// (1987) 67. Si Ka (1.740 keV) in O: 1024 cm2/g and Pb Ma (2.346 keV) in Pb:
// 907 cm2/g, log-log interpolations at the line energy of J. H. Hubbell and
// S. M. Seltzer, "Tables of X-ray mass attenuation coefficients", NISTIR
// 5632 (1995): O 1549 at 1.5 keV and 694.9 at 2.0 keV; Pb 1285 at 2.0 keV
// and 800.6 just below the M5 edge at 2.484 keV.
using ShippedDataTest = test::PhysicsTest;

TEST_F(ShippedDataTest, MACsAgreeWithPublishedValues) {
    for (const char* name : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT", "ABSORB.DAT", "LINEMU.DAT", "MCMASTER.DAT"})
        CopyShippedFile(name);
    SetRows({{26, 1}, {14, 1}, {82, 5}, {8, 0}}, 3);
    for (int flag : {1, 3}) {
        Settings.MACTypeFlag = static_cast<std::int16_t>(flag);
        ZAFReadLn(*record);
        ZAFReadMu(*record);
        EXPECT_NEAR(record->MAC[1][1], 71.4, 0.05 * 71.4) << "Fe ka in Fe, table " << flag;
        EXPECT_NEAR(record->MAC[2][4], 1024, 0.05 * 1024) << "Si ka in O, table " << flag;
        EXPECT_NEAR(record->MAC[3][3], 907, 0.05 * 907) << "Pb ma in Pb, table " << flag;
        EXPECT_TRUE(record->MissingMACs.empty());
    }
    EXPECT_NEAR(record->LineEnergy[1][1], 6.40, 0.01);
    EXPECT_NEAR(record->CriticalEnergy[1], 7.112, 0.005);
    EXPECT_NEAR(record->CriticalEnergy[3], 2.484, 0.01) << "Pb ma from M5";
    EXPECT_NEAR(record->Overvoltage[1], 15 / 7.112, 0.01);
    EXPECT_NEAR(record->FluorescentYield[1][1], 0.35, 0.02);
    EXPECT_NEAR(record->CriticalEnergy[4], 0.535, 0.01) << "oxygen row on its K edge";
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
