// The shipped standards database: its tables as the readers expect them, and
// compositions that follow from the ideal formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "base/config_tables.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/standards.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Works on a copy of the shipped file in the test's own folder. The two Restore members take their
// globals when the fixture is constructed, so before SetUp or a test body can change them.
class ShippedStandardsTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        CopyShippedFile("STANDARD.MDB");
    }
    test::Restore<StandardIndexTable> savedIndex_{StandardIndex};
    test::Restore<FileInfoGlobals> savedFileInfo_{FileInfo};
};

TEST_F(ShippedStandardsTest, TablesMatchTheLayout) {
    Database db = Database::Open(folder() + "STANDARD.MDB", true, true);
    struct Column {
        const char* table;
        const char* name;
        FieldType type;
        int size;
    };
    // Only the listed columns are checked, so a further column in either table passes. The 0 size
    // of the numeric columns is a filler, since sizes are compared for text columns alone.
    const Column columns[] = {
        {"Standard", "Numbers", FieldType::Integer, 0},       {"Standard", "Names", FieldType::Text, 64},
        {"Standard", "Descriptions", FieldType::Text, 255},   {"Standard", "DisplayAsOxideFlags", FieldType::Integer, 0},
        {"Element", "Number", FieldType::Integer, 0},         {"Element", "Symbol", FieldType::Text, 2},
        {"Element", "Percent", FieldType::Single, 0},         {"Element", "NumCat", FieldType::Integer, 0},
        {"Element", "NumOxd", FieldType::Integer, 0},
    };
    for (const auto& c : columns) {
        // Without this flag a missing column would pass unnoticed, because the comparisons run
        // only on a name that matches.
        bool found = false;
        for (const auto& f : db.Fields(c.table))
            if (f.Name == c.name) {
                found = true;
                EXPECT_EQ(f.Type, c.type) << c.table << "." << c.name;
                if (c.type == FieldType::Text) {
                    EXPECT_EQ(f.Size, c.size) << c.table << "." << c.name;
                }
            }
        EXPECT_TRUE(found) << c.table << "." << c.name;
    }
    bool indexed = false;
    for (const auto& index : db.Indexes("Standard"))
        if (index.Name == "Standard Numbers" && index.Field == "Numbers") indexed = true;
    EXPECT_TRUE(indexed);
    // Closed here because the version check below is given the file by its path and not through
    // this connection.
    db.Close();
    EXPECT_EQ(FileInfoGetVersion(folder() + "STANDARD.MDB", "STANDARD"), 6.09f);
}

TEST_F(ShippedStandardsTest, CompositionsFollowTheFormulas) {
    Database db = Database::Open(folder() + "STANDARD.MDB", true, true);
    // Percent sums by standard number, added up as doubles. A standard with no Element rows gets 0
    // from the map and so fails the check against 100.
    std::map<int, double> totals;
    for (Recordset rs = db.OpenTable("Element"); !rs.Eof(); rs.MoveNext())
        totals[rs.Integer("Number")] += rs.Single("Percent");
    long standards = 0;
    for (Recordset rs = db.OpenTable("Standard"); !rs.Eof(); rs.MoveNext()) {
        ++standards;
        EXPECT_NEAR(totals[rs.Integer("Numbers")], 100.0, 0.001) << rs.Text("Names");
    }
    // Keeps an empty or shortened Standard table from passing, as the loop above would then check
    // little or nothing.
    EXPECT_GE(standards, 150);
    db.Close();

    // Quartz: Si 28.085 and O 2 x 15.999 of the element table.
    SampleRecord quartz;
    StandardGetMDBStandard(103, quartz);
    ASSERT_EQ(quartz.ChannelCount, 2);
    EXPECT_EQ(quartz.Names, "Quartz");
    EXPECT_EQ(quartz.Symbol[1], "Si");
    // The oxygens weigh 31.998 and the formula 60.083, so Si is 28.085 / 60.083, about 46.744
    // percent.
    EXPECT_NEAR(quartz.ElmPercent[1], 100 * 28.085 / (28.085 + 2 * 15.999), 0.001);
    EXPECT_EQ(quartz.NumCat[1], 1);
    EXPECT_EQ(quartz.NumOxd[1], 2);
    EXPECT_TRUE(quartz.DisplayAsOxideFlags);

    // Muscovite KAl2(AlSi3O10)(OH)2: groups in parentheses.
    SampleRecord muscovite;
    StandardGetMDBStandard(226, muscovite);
    // Keyed by symbol so that the order of the channels does not matter; channels count from 1.
    std::map<std::string, float> percent;
    for (int i = 1; i <= muscovite.ChannelCount; ++i) percent[muscovite.Symbol[i]] = muscovite.ElmPercent[i];
    // Al is 2 + 1 = 3 and O is 10 + 2 = 12 over the groups. The weight comes to 398.303, which
    // gives about 20.323 percent Al and 0.506 percent H.
    const double weight = 39.098 + 3 * 26.982 + 3 * 28.085 + 12 * 15.999 + 2 * 1.008;
    EXPECT_NEAR(percent["Al"], 100 * 3 * 26.982 / weight, 0.001);
    EXPECT_NEAR(percent["H"], 100 * 2 * 1.008 / weight, 0.001);

    StandardGetMDBIndex();
    // The index must hold as many entries as the loop above counted rows, so a row skipped on
    // loading shows here.
    EXPECT_EQ(StandardIndex.StandardIndexCount, standards);
    EXPECT_GT(StandardGetRow(26), 0);  // iron metal, numbered by its atomic number
}

}  // namespace
}  // namespace tarvelin
