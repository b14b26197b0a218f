// The X-ray data tables of the Xray menu.

#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "base/number_format.h"
#include "base/text.h"
#include "physics/physics_fixture.h"
#include "physics/spectrometer_positions.h"
#include "physics/xray_tables.h"

namespace tarvelin {
namespace {

class TablesTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        WriteFile("XLINE.DAT", test::ElementRecords({{26, {6400, 7058, 705, 718, 0, 0}}, {30, {8000, 0, 4000}}}));
    }
    // The row of an element: the text from its symbol column to the line end.
    static std::string Row(const std::string& table, const std::string& symbol) {
        const auto at = table.find("\r\n" + std::string(8 - symbol.size(), ' ') + symbol + " ");
        if (at == std::string::npos) return {};
        return table.substr(at + 2, table.find("\r\n", at + 2) - at - 2);
    }
};

TEST_F(TablesTest, EmissionTableLayout) {
    const std::string keV = XrayGetEmissionTable(1);
    EXPECT_EQ(keV.substr(0, keV.find("\r\n       H ") + 2),
              "\r\nTable of Emission Energies (KeV)\r\n Element       Ka       Kb       La       Lb       Ma       Mb \r\n");
    EXPECT_EQ(Row(keV, "Fe"), "      Fe  6.40000  7.05800   .70500   .71800                   ");
    EXPECT_EQ(Row(keV, "H"), "       H " + std::string(6 * 9, ' '));
    EXPECT_EQ(Row(keV, "Fm"), "      Fm " + std::string(6 * 9, ' ')) << "element 100 is listed";

    const std::string angstroms = XrayGetEmissionTable(2);
    EXPECT_EQ(angstroms.find("\r\nTable of Emission Angstroms\r\n"), 0u);
    EXPECT_EQ(Row(angstroms, "Fe").substr(0, 18), "      Fe   1.9373 ");
}

TEST_F(TablesTest, UnitQuestionAndCancel) {
    WriteFile("XEDGE.DAT", test::ElementRecords({{26, {7112, 846, 721, 708}}}));
    op().answers = {MsgBoxAnswer::Cancel, MsgBoxAnswer::Yes};
    XrayGetTable(2);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "XrayGetTable");
    EXPECT_EQ(op().boxes[0].text, "Display the x-ray table values in angstrom units?");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);
    EXPECT_EQ(Logged(), "") << "Cancel prints nothing";

    XrayGetTable(2);
    EXPECT_NE(Logged().find("\r\nTable of Edge Angstroms\r\n Element        k       l1       l2       l3       m1"),
              std::string::npos);
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(TablesTest, MACTableOfTheTypedEmitter) {
    WriteFile("LINEMU.DAT", test::MacTable({{26, 1, 14, 350.25f}, {26, 3, 14, -1}}));
    op().inputs = {std::string("zz"), std::string(" fe ")};
    EXPECT_THROW(XrayGetTable(4), Abort);
    EXPECT_EQ(op().inputPrompts[0].text, "Enter the emitter element symbol for MAC table");
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "XrayGetMACTable");
    EXPECT_EQ(op().boxes[0].text, "Invalid element symbol \"zz\"");  // the text as typed
    EXPECT_EQ(Logged(), "");

    XrayGetTable(4);
    const std::string log = Logged();
    EXPECT_EQ(log.find("\r\nTable of MACs (mass absorption coefficients) from " + folder() +
                       "LINEMU.DAT\r\nEmitting Element: Fe\r\nAbsorber       Ka"),
              0u)
        << log;
    EXPECT_EQ(Row(log, "Si"), "      Si   350.25 " + std::string(5 * 9, ' ')) << "0 and below are blank";

    op().inputs = {std::string("")};
    XrayGetTable(4);
    EXPECT_EQ(Logged(), log) << "an empty answer prints nothing";
    EXPECT_EQ(op().inputPrompts.back().text, "Enter the emitter element symbol for MAC table");
}

// Every crystal of the instrument once, by spacing; each crystal's positions
// in the units and travel of a spectrometer that carries it.
TEST_F(TablesTest, SpectrometerTable) {
    // LIF is on spectrometers 2, 3 and 5 only; make spectrometer 2's units
    // differ from spectrometer 1's.
    Tables.MotUnitsToAngstromMicron[2] = 2 * Tables.MotUnitsToAngstromMicron[1];
    const std::string table = XrayGetSpectrometerTable();
    const std::string names = "     LIF      PET      TAP     LDE1     LDE2     LDEB ";
    EXPECT_EQ(table.substr(0, table.find("\r\n       H ") + 2),
              "\r\nTable of Emission Line Spectrometer Positions\r\n" + std::string(9, ' ') + "   Alpha " +
                  std::string(45, ' ') + "  " + "    Beta " + std::string(45, ' ') + "\r\n Element " + names + "  " +
                  names + "\r\n");

    // Fe Ka on LIF: 1.9373 angstroms in spectrometer 2's units.
    const double lif = 2 * 0.00025757 * 4.0267 * (1 - 0.000058) / 25.757;
    const std::string fe = Row(table, "Fe");
    EXPECT_EQ(fe.substr(9, 9), MiscAutoFormat(static_cast<float>(12398.54 / 6400 / lif)) + " ") << fe;
    // Zn: Ka (8 keV) and La (4 keV) both within travel on PET: La is shown.
    const double pet = 0.00025757 * 8.742 * (1 - 0.000144) / 25.757;
    EXPECT_EQ(Row(table, "Zn").substr(18, 9), MiscAutoFormat(static_cast<float>(12398.54 / 4000 / pet)) + " ");
    EXPECT_EQ(Row(table, "H"), "       H " + std::string(6 * 9, ' ') + "  " + std::string(6 * 9, ' '));
}

using ShippedTablesTest = test::PhysicsTest;

// The shipped lines and crystals: every crystal reaches some line, and
// Fe Ka on LIF sits where the Bragg law puts it.
TEST_F(ShippedTablesTest, EveryCrystalHasPositions) {
    CopyShippedFile("XLINE.DAT");
    const std::string table = XrayGetSpectrometerTable();
    std::vector<bool> reached(6, false);
    for (int z = 1; z <= 100; ++z) {
        const std::string symbol = Trim(Tables.ElementDisplaySymbols[z]);
        const auto at = table.find("\r\n" + std::string(8 - symbol.size(), ' ') + symbol + " ");
        ASSERT_NE(at, std::string::npos) << symbol;
        const std::string row = table.substr(at + 2, 9 + 6 * 9);
        for (int c = 0; c < 6; ++c)
            if (row.substr(9 + 9 * static_cast<std::size_t>(c), 9) != std::string(9, ' ')) reached[static_cast<std::size_t>(c)] = true;
    }
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(reached[static_cast<std::size_t>(c)]) << "crystal column " << c + 1;

    std::string line = "ka";
    float keV = 0, angstroms = 0;
    XrayGetKevLambda("fe", line, keV, angstroms);
    const float position = XrayCalculatePositions(0, 2, 1, 4.0267f, 0.000058f, angstroms);
    EXPECT_NEAR(position, 1.9373 / (0.00025757 * 4.0267 / 25.757), 30);  // sin(theta) = 0.4811
    EXPECT_NE(table.find(MiscAutoFormat(position)), std::string::npos);

    // Every crystal type: a wavelength to a position and back through the
    // crystal in position.
    int crystals = 0;
    for (int i = 1; i <= MAXCRYSTYPE; ++i) {
        if (Trim(Tables.CrystalTypes[i]).empty()) continue;
        ++crystals;
        Spectrometers.CurrentCrystals[3] = Tables.CrystalTypes[i];
        const float p = XrayCalculatePositions(0, 3, 1, Tables.CrystalType2d[i], Tables.CrystalTypeK[i], angstroms);
        EXPECT_NEAR(XrayConvert(3, p, 0), angstroms, 1e-5) << Tables.CrystalTypes[i];
    }
    EXPECT_GE(crystals, 10);
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
