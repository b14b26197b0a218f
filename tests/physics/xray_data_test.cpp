// Loading the rows of the correction record from the line, edge and yield
// files: record addressing, yields, the edge of each line and the
// overvoltage, on small handcrafted files.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/errors.h"
#include "physics/physics_fixture.h"
#include "physics/xray_data.h"

namespace tarvelin {
namespace {

// Writes small binary element files from three maps, sets up rows of the correction record, runs
// ZAFReadLn and checks what it put into the rows. The maps are keyed by atomic number and hold
// energies in eV, while the record holds keV. A test that needs other data must change the maps
// before WriteFiles, and it must set RowCount as well as the rows before the load. Failures are
// read from the message boxes and low overvoltages from the log.
class ReadLnTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // Records 1 and 2 (z = -1 and 0) hold values no reader may take.
        const std::vector<float> junk(9, 99999);
        // The edges run K, L1 to L3, then M1 to M5, so entry 3 of lead, 15200, is its L2 edge and
        // entry 9, 2484, its M5 edge. The three zero-free series of lead let the tests reach each
        // of them.
        edges = {{-1, junk}, {0, junk},
                 {1, {13.6f}},
                 {8, {543.1f}},
                 {26, {7112, 846, 721, 708, 92, 54, 54, 0, 0}},
                 {82, {88005, 15861, 15200, 13035, 3851, 3554, 3066, 2586, 2484}}};
        // One value per line in the order ka, kb, la, lb, ma, mb, which is also the order of line
        // codes 1 to 6.
        lines = {{-1, junk}, {0, junk},
                 {1, {0}},
                 {8, {525}},
                 {26, {6400, 7058, 705, 718, 0, 0}},
                 {82, {74970, 84940, 10551, 12614, 2346, 2443}}};
        // Iron carries a yield of 0 for kb and -0.1 for lb on purpose, to reach the two
        // replacement rules for stored yields.
        yields = {{-1, junk}, {0, junk},
                  {1, {0}},
                  {8, {0.0083f}},
                  {26, {0.35f, 0, 0.005f, -0.1f, 0, 0}},
                  {82, {0.96f, 0.96f, 0.32f, 0.36f, 0.03f, 0.03f}}};
    }
    // Writes the maps as they stand now, so later changes to them need another call.
    void WriteFiles() {
        WriteFile("XEDGE.DAT", test::ElementRecords(edges));
        WriteFile("XLINE.DAT", test::ElementRecords(lines));
        WriteFile("XFLUR.DAT", test::ElementRecords(yields));
    }
    std::map<int, std::vector<float>> edges, lines, yields;
};

TEST_F(ReadLnTest, ElementZIsRecordZPlusTwo) {
    WriteFiles();
    // Hydrogen is the lowest element and sits right behind the two junk records. Reading one or
    // two records too early would give 99.999 keV instead of 0.0136.
    SetRow(1, 1, 8);  // hydrogen, specified: record 3
    SetRow(2, 26, 1);
    record->RowCount = 2;
    ZAFReadLn(*record);
    EXPECT_FLOAT_EQ(record->EdgeEnergy[1][1], 0.0136f);
    EXPECT_FLOAT_EQ(record->EdgeEnergy[1][2], 0);
    EXPECT_FLOAT_EQ(record->EdgeEnergy[2][1], 7.112f);
    EXPECT_FLOAT_EQ(record->EdgeEnergy[2][4], 0.708f);
    EXPECT_FLOAT_EQ(record->LineEnergy[2][1], 6.4f);
    EXPECT_FLOAT_EQ(record->LineEnergy[2][4], 0.718f);
    EXPECT_FLOAT_EQ(record->CriticalEnergy[2], 7.112f);
    // SetRow was given no voltage for this row, so the ratio uses its default of 15 kV.
    EXPECT_FLOAT_EQ(record->Overvoltage[2], 15 / 7.112f);
}

TEST_F(ReadLnTest, ZeroYieldsAreCalculatedAndNegativeOnesCleared) {
    WriteFiles();
    SetRow(1, 26, 1);
    record->RowCount = 1;
    ZAFReadLn(*record);
    const auto& y = record->FluorescentYield[1];
    EXPECT_FLOAT_EQ(y[1], 0.35f) << "stored yields are used as they are";
    EXPECT_FLOAT_EQ(y[2], ZAFCalculateFlurYield(26, 2)) << "exactly 0 is replaced by the calculated yield";
    EXPECT_GT(y[2], 0.2f);
    EXPECT_FLOAT_EQ(y[4], 0) << "a negative stored yield is cleared";
    // Shows that the formula itself goes below zero for this line, so the 0 expected next comes
    // from the clearing in ZAFReadLn.
    EXPECT_LT(ZAFCalculateFlurYield(26, 5), 0);
    EXPECT_FLOAT_EQ(y[5], 0) << "a negative calculated yield is cleared";
    EXPECT_FLOAT_EQ(ZAFCalculateFlurYield(26, 7), 0);
}

// The critical energy is the edge the row's line is emitted from; rows that
// are not analysed use Ka (oxygen) or the element's default line.
TEST_F(ReadLnTest, CriticalEnergyIsTheEdgeOfTheRowsLine) {
    WriteFiles();
    // Not the name of a line, so the iron row with code 7, which asks for the default line, has to
    // fall back to Ka and its K edge of 7.112 keV.
    Tables.ElementDefaultXrays[26] = "zz";
    struct Case {
        int z, code;
        float critical;
        const char* what;
    } cases[] = {
        {82, 1, 88.005f, "Ka from K"},   {82, 2, 88.005f, "Kb from K"},   {82, 3, 13.035f, "La from L3"},
        {82, 4, 15.2f, "Lb from L2"},    {82, 5, 2.484f, "Ma from M5"},   {82, 6, 2.586f, "Mb from M4"},
        {8, 0, 0.5431f, "oxygen row on Ka"}, {82, 8, 2.484f, "specified Pb on its default ma"},
        {26, 7, 7.112f, "a default line that is no line gives Ka"},
    };
    int row = 0;
    // 100 kV lies above the highest edge in the table, 88.005 keV, so no row has an overvoltage
    // below 1.
    for (const auto& c : cases) SetRow(++row, c.z, c.code, 100);
    record->RowCount = static_cast<std::int16_t>(row);
    ZAFReadLn(*record);
    row = 0;
    for (const auto& c : cases) {
        ++row;
        EXPECT_FLOAT_EQ(record->CriticalEnergy[row], c.critical) << c.what;
        EXPECT_FLOAT_EQ(record->Overvoltage[row], 100 / c.critical) << c.what;
    }
    EXPECT_TRUE(op().boxes.empty());
}

// With the edge at 10 keV the ratios are 1.1, 1.09, 1.09 and 0.9, which puts the limit between
// 1.09 and 1.1. The row with code 8 is not analysed and stays silent at the same 1.09.
TEST_F(ReadLnTest, LowOvervoltageOfAnalysedRowsIsLogged) {
    edges[30] = {10000};
    lines[30] = {8600};
    WriteFiles();
    struct Case {
        float kiloVolts;
        int code;
        bool warned;
    } cases[] = {{11, 1, false}, {10.9f, 1, true}, {10.9f, 8, false}, {9, 1, true}};
    for (const auto& c : cases) {
        // Without clearing both, a warning from an earlier case would be found again and counted
        // for this one.
        Log = {};
        op().logWindow.clear();
        SetRow(1, 30, c.code, c.kiloVolts);
        record->RowCount = 1;
        ZAFReadLn(*record);
        const bool warned = Logged().find("Warning: Overvoltage of Zn ka is only ") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.kiloVolts << " kV, line code " << c.code;
    }
    // The log still holds the last case of the table, 9 kV on the 10 keV edge.
    EXPECT_NE(Logged().find("Warning: Overvoltage of Zn ka is only  .9\r\n"), std::string::npos) << Logged();
    EXPECT_TRUE(op().boxes.empty()) << "a low overvoltage is a warning only";
}

// A row whose line has no edge in the file cannot have an overvoltage: the
// load stops with a message naming it instead of dividing by zero.
TEST_F(ReadLnTest, AnEdgeOfZeroStopsTheLoad) {
    WriteFiles();
    SetRow(1, 82, 1);
    // The bad row stands between two good ones, so the test can tell rows loaded before the stop
    // from rows after it.
    SetRow(2, 26, 8);
    Tables.ElementDefaultXrays[26] = "ma";  // Fe has no M5 edge
    SetRow(3, 82, 2);
    record->RowCount = 3;
    EXPECT_THROW(ZAFReadLn(*record), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "ZAFReadLn");
    EXPECT_EQ(op().boxes[0].text, "No x-ray absorption edge data for Fe ma (m5 edge) in " + folder() +
                                      "XEDGE.DAT, so the overvoltage of row 2 cannot be calculated");
    EXPECT_FLOAT_EQ(record->CriticalEnergy[1], 88.005f) << "rows already loaded keep their values";
    EXPECT_FLOAT_EQ(record->Overvoltage[2], 0) << "no infinite overvoltage";
    EXPECT_FLOAT_EQ(record->LineEnergy[3][1], 0) << "later rows are not loaded";
}

TEST_F(ReadLnTest, MissingOrShortFilesAreReported) {
    WriteFiles();
    SetRow(1, 82, 1);
    record->RowCount = 1;
    // The line file is cut after 83 records of 188 bytes. Lead, z 82, needs record 84, the first
    // one that is gone.
    struct Case {
        std::function<void()> spoil;
        std::string text;
    } cases[] = {
        {[&] { std::remove((folder() + "XFLUR.DAT").c_str()); }, "File not found: " + folder() + "XFLUR.DAT"},
        {[&] { WriteFile("XLINE.DAT", test::ElementRecords(lines).substr(0, 83 * 188)); },
         "Input past end of file: record 84 of " + folder() + "XLINE.DAT"},
    };
    for (const auto& c : cases) {
        // Puts back the file that the previous case removed or cut, so one fault is present at a
        // time.
        WriteFiles();
        op().boxes.clear();
        c.spoil();
        EXPECT_THROW(ZAFReadLn(*record), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "ZAFReadLn");
        EXPECT_EQ(op().boxes[0].text, c.text);
    }
}

// Every set-up reads these files, so what was read of settled files is kept;
// any change to a file must be seen by the next set-up.
TEST_F(ReadLnTest, RecordFilesChangedAfterTheyWereReadAreReadAgain) {
    namespace fs = std::filesystem;
    SetRow(1, 26, 1);
    record->RowCount = 1;
    auto otherLines = [&] {
        // Works on a copy, because the loop writes the original lines again before the next case.
        auto changed = lines;
        changed[26][0] = 6000;
        return test::ElementRecords(changed);
    };
    struct Case {
        const char* change;
        std::function<void()> apply;
        float ka;  // keV, or 0 for the missing file
    } cases[] = {
        {"rewritten", [&] { WriteFile("XLINE.DAT", otherLines()); }, 6.0f},
        {"replaced by another copy dated as the first",
         [&] {
             WriteFile("XLINE.NEW", otherLines());
             // Gives the new file the old one's time. Its length is the same too, so neither date
             // nor size reveals the change.
             fs::last_write_time(folder() + "XLINE.NEW", fs::last_write_time(folder() + "XLINE.DAT"));
             fs::rename(folder() + "XLINE.NEW", folder() + "XLINE.DAT");
         },
         6.0f},
        {"removed", [&] { fs::remove(folder() + "XLINE.DAT"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        WriteFiles();
        // What was read is kept for settled files, so the files are aged first. Freshly written
        // ones might be read again anyway and the test would prove nothing.
        for (const char* name : {"XEDGE.DAT", "XLINE.DAT", "XFLUR.DAT"}) AgeFile(name);
        // The second pass can be answered from what the first one kept, and must give the same
        // energy.
        for (int read = 0; read < 2; ++read) {
            ZAFReadLn(*record);
            EXPECT_FLOAT_EQ(record->LineEnergy[1][1], 6.4f);
        }
        c.apply();
        op().boxes.clear();
        if (c.ka == 0) {
            EXPECT_THROW(ZAFReadLn(*record), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text, "File not found: " + folder() + "XLINE.DAT");
        } else {
            ZAFReadLn(*record);
            EXPECT_FLOAT_EQ(record->LineEnergy[1][1], c.ka);
        }
    }
}

}  // namespace
}  // namespace tarvelin
