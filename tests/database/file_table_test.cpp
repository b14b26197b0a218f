/*
 * Checks the File table that identifies each kind of database and the version gates that say which
 * tables and columns a run file has. FileInfoAddTable takes its texts from the FileInfo global and
 * records the kind and version there as well as in the table. The gate tests then set
 * FileInfo.RunFileVersion by hand, because the column questions about the open run depend on that
 * value alone, without a run file being opened.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "database/file_info.h"
#include "database/run_schema.h"
#include "database/sample_columns.h"
#include "database_fixture.h"

namespace tarvelin {
namespace {

using FileTableTest = test::DatabaseTest;

// The title of 70 characters is cut to 64, the description of 300 to 255 and the third custom text
// of 65 to 64, so an overlong text never makes the insert fail. The user name loses its outer
// spaces.
TEST_F(FileTableTest, NewTableHoldsOneRecordWithTextsCutToTheirColumns) {
    FileInfo.FileTitle = std::string(70, 't');
    FileInfo.FileUserName = "  Ada  ";
    FileInfo.FileDescription = std::string(300, 'd');
    FileInfo.FileCustom1 = "c1";
    FileInfo.FileCustom3 = std::string(65, 'c');
    Database db = Database::Create(folder() + "run.mdb");
    FileInfoAddTable(db, DatabaseKind::Run, 6.09f);
    EXPECT_EQ(FileInfo.FileType, "TARVELIN");
    EXPECT_EQ(FileInfo.FileVersion, 6.09f);
    Recordset rs = db.OpenTable("File");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Text("Type"), "TARVELIN");
    // Exact equality holds because the column stores single precision, the same as the value
    // written.
    EXPECT_EQ(rs.Single("Version"), 6.09f);
    EXPECT_EQ(rs.Text("Title"), std::string(64, 't'));
    EXPECT_EQ(rs.Text("User"), "Ada");
    EXPECT_EQ(rs.Text("Description"), std::string(255, 'd'));
    EXPECT_EQ(rs.Text("Custom1"), "c1");
    // A text that was not set reads back as empty.
    EXPECT_EQ(rs.Text("Custom2"), "");
    EXPECT_EQ(rs.Text("Custom3"), std::string(64, 'c'));
    const auto fields = db.Fields("File");
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Type", "Version", "Title", "User", "Description", "Custom1",
                                               "Custom2", "Custom3"}));
    EXPECT_TRUE(db.Indexes("File").empty());
}

TEST_F(FileTableTest, KindsWithTheirOwnTitlesSetThem) {
    struct Case {
        int kind;
        const char* tag;
        const char* title;
        const char* description;
    } cases[] = {
        {DatabaseKind::Standard, "STANDARD", "Mine", "My own"},
        {DatabaseKind::Setup, "SETUP", "Mine", "My own"},
        {DatabaseKind::User, "USER", "Default User Database", "Hourly Usage (Tarvelin)"},
        {DatabaseKind::Position, "POSITION", "Mine", "My own"},
        {DatabaseKind::Xray, "XRAY", "Default Xray Database", "NIST X-ray Lines (Tarvelin)"},
    };
    for (const auto& c : cases) {
        // Set again for each kind, so that a default title written for one kind cannot pass as the
        // result of the next.
        FileInfo.FileTitle = "Mine";
        FileInfo.FileDescription = "My own";
        Database db = Database::Create(folder() + c.tag + std::string(".mdb"));
        FileInfoAddTable(db, c.kind, 6.09f);
        Recordset rs = db.OpenTable("File");
        EXPECT_EQ(rs.Text("Type"), c.tag);
        EXPECT_EQ(rs.Text("Title"), c.title) << c.tag;
        EXPECT_EQ(rs.Text("Description"), c.description) << c.tag;
        // Tag and kind are looked up both ways, so a kind added to one direction only would show
        // here.
        EXPECT_EQ(FileInfoKindOfTag(c.tag), c.kind);
        EXPECT_EQ(FileInfoKindTag(c.kind), c.tag);
    }
    // An unknown tag answers 0 and does not throw, so callers have to test for it.
    EXPECT_EQ(FileInfoKindOfTag("OTHER"), 0);
}

// The name is read and written through the same argument: a blank one is replaced by the kind's
// file in the folder, a given one is left as it is. For a run there is no default to fall back on.
TEST_F(FileTableTest, BlankNamesTakeTheKindsDefaultButARunNeedsOne) {
    std::string name;
    FileInfoGetMDBFileName(DatabaseKind::User, name);
    EXPECT_EQ(name, folder() + "USER.MDB");
    name = "/elsewhere/own.mdb";
    FileInfoGetMDBFileName(DatabaseKind::Setup, name);
    EXPECT_EQ(name, "/elsewhere/own.mdb");
    name.clear();
    EXPECT_THROW(FileInfoGetMDBFileName(DatabaseKind::Run, name), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Tarvelin database file name is blank");
    EXPECT_EQ(op().boxes[0].style, 48);
}

// The float 2.64f is about 2.6400001. Held against a double 2.64, it would count as above the gate
// and SetupNumbers would wrongly be present at 2.64, so both sides must be singles.
TEST_F(FileTableTest, VersionGatesCompareInSinglePrecision) {
    struct Case {
        const char* table;
        const char* column;
        float version;
        bool present;
    } cases[] = {
        {"Run", "DeadtimeCorrectionType", 2.64f, true},  // at least
        {"Run", "DeadtimeCorrectionType", 2.63f, false},
        {"Sample", "SetupNumbers", 2.64f, false},  // above
        {"Sample", "SetupNumbers", 2.65f, true},
        {"sample", "SETUPNUMBERS", 2.64f, false},  // names in any letter case
        {"Element", "StdAssignsFlag", 5.37f, true},
        {"Element", "SpecifiedAreaPeakFactor", 5.35f, false},
        {"Count", "UnknownMaxCount", 4.0f, false},
        {"Count", "UnknownMaxCount", 4.01f, true},
        {"Standard", "", 2.86f, true},  // whole tables
        {"Standard", "StandardName", 2.85f, false},
        {"Inte", "", 5.22f, false},
        {"Inte", "InteIntensities", 5.23f, true},
        {"Sample", "Names", 1.0f, true},  // never gated
        {"Alpha", "", 0.5f, true},
        {"Run", "IELC", 6.07f, true},
        {"Run", "IELC", 6.06f, false},
    };
    // An empty column asks for the table itself. A column of a table that is absent is absent too,
    // as StandardName at 2.85.
    for (const auto& c : cases)
        EXPECT_EQ(RunFileHasColumn(c.version, c.table, c.column), c.present)
            << c.table << "." << c.column << " at " << c.version;
    FileInfo.RunFileVersion = 5.0f;
    EXPECT_FALSE(RunFileHas("Multiple"));
    FileInfo.RunFileVersion = 5.01f;
    EXPECT_TRUE(RunFileHas("Multiple"));
}

// A misspelt gate would never match a look-up, and the column would be taken as present in old
// runs that lack it; this ties each gate to the schema.
TEST_F(FileTableTest, EveryGateNamesATableAndColumnOfTheRunDatabase) {
    const auto defs = RunTableDefs();
    for (const auto& g : RunVersionGates()) {
        auto table = std::find_if(defs.begin(), defs.end(),
                                  [&](const TableDef& d) { return d.Name == g.Table; });
        // Ends the test when the table is missing, since the search result is read just below.
        ASSERT_NE(table, defs.end()) << g.Table;
        if (g.Column.empty()) continue;
        const bool found = std::any_of(table->Fields.begin(), table->Fields.end(),
                                       [&](const FieldDef& f) { return f.Name == g.Column; });
        EXPECT_TRUE(found) << g.Table << "." << g.Column;
    }
}

TEST_F(FileTableTest, DatesReadBackFromTheirText) {
    // Whole days with the time as a fraction: noon plus 3723 seconds is 13:02:03. The tolerance of
    // 1e-9 day is under a tenth of a millisecond, so the text must keep full seconds.
    const double day = 46000.5 + 3723.0 / 86400.0;
    const std::string text = FileInfoDateText(day);
    EXPECT_NEAR(FileInfoDateFromText(text), day, 1e-9);
    // Zero means no date in both directions: it is written as empty text, and unreadable text
    // comes back as 0.
    EXPECT_EQ(FileInfoDateText(0), "");
    EXPECT_EQ(FileInfoDateFromText("no date"), 0.0);
}

// Each load and save of a sample asks which columns the open run has; the
// answer must follow a switch to a run of another version and back.
TEST_F(FileTableTest, SampleColumnsFollowTheOpenRunsVersion) {
    auto has = [](const auto& columns, std::string_view name) {
        for (const auto* c : columns)
            if (c->Name == name) return true;
        return false;
    };
    // Version 5.0 comes first and again last, after 6.1 and 4.5, so an answer remembered from an
    // earlier version fails whether it has too many columns or too few.
    struct Case {
        float version;
        bool atomicCharge;  // Element, above 5.05
        bool magnification;  // Sample, above 4.74
    } cases[] = {{5.0f, false, true}, {6.1f, true, true}, {4.5f, false, false}, {5.0f, false, true}};
    for (const auto& c : cases) {
        FileInfo.RunFileVersion = c.version;
        EXPECT_EQ(has(ChannelColumnsOfRun(), "AtomicCharge"), c.atomicCharge) << c.version;
        EXPECT_EQ(has(SampleColumnsOfRun(), "Magnification"), c.magnification) << c.version;
        EXPECT_EQ(has(SampleColumnsOfRun(), "Names"), true) << c.version;
    }
}

}  // namespace
}  // namespace tarvelin
