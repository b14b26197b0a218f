/*
 * Checks how a setup database is created, upgraded from an older set of columns, and carried
 * through a text file by export and import. The fixture's helpers all work on the file named by
 * Files.SetupDatabaseFile, which a test first has to make, empty or in an older form. The upgrade
 * appends the missing columns, fills them and stamps the program's version. Export writes a
 * heading and one line for each dated record, and import matches the columns by their names in
 * that heading. Failures arrive as Abort together with a message box.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/files.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/setup_database.h"
#include "database_fixture.h"
#include "setup_rows.h"

namespace tarvelin {
namespace {

class SetupDatabaseTest : public test::DatabaseTest {
protected:
    // Only the path is set here and no file is made, so each test can choose between a new and an
    // old database.
    void SetUp() override {
        DatabaseTest::SetUp();
        Files.SetupDatabaseFile = folder() + "SETUP.MDB";
    }

    // A setup database as `version` made it: the columns later versions
    // appended are missing.
    void MakeOldFile(float version) {
        std::vector<FieldDef> fields = SetupTableFields();
        // The later columns stand at the end of the field list, so cutting 65 to 53 drops those 12
        // and leaves PeakCountTime, at index 52, as the last one.
        fields.resize(53);
        Database db = Database::Create(Files.SetupDatabaseFile);
        db.CreateTable({"Setup", fields, {}});
        // The file's own record holds its kind and its version: the upgrade checks the first and
        // replaces the second.
        FileInfoAddTable(db, DatabaseKind::Setup, version);
    }

    static void AddRecord(const std::vector<std::pair<std::string, Value>>& values) { test::AddSetupRecord(values); }

    static std::vector<std::string> ColumnNames() {
        Database db = Database::Open(Files.SetupDatabaseFile, true, true);
        std::vector<std::string> names;
        for (const auto& f : db.Fields("Setup")) names.push_back(f.Name);
        return names;
    }

    static float FileVersion() {
        Database db = Database::Open(Files.SetupDatabaseFile, true, true);
        // Reading the stamp directly avoids the check of the file's kind in FileInfoGetVersion, so
        // the version of a refused file can be read as well.
        return db.OpenTable("File").Single("Version");
    }

    // The records of the database, oldest first, as (column, text) lookups.
    void Export(const std::string& name) {
        // The file name has to be queued before the call, because the export asks for it while it
        // runs.
        op().fileAnswers.push_back(folder() + name);
        SetupExportDatabase();
    }
    void Import(const std::string& name) {
        op().fileAnswers.push_back(folder() + name);
        SetupImportDatabase();
    }
};

TEST_F(SetupDatabaseTest, ANewFileHasTheSixtyFiveColumnsAndItsFileRecord) {
    SetupOpenNewFile();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Creating a new Setup database: " + Files.SetupDatabaseFile);
    EXPECT_EQ(op().boxes[0].style, 64);

    const std::vector<std::string> names = ColumnNames();
    ASSERT_EQ(names.size(), 65u);
    EXPECT_EQ(names.front(), "DateTime");
    EXPECT_EQ(names[52], "PeakCountTime");
    EXPECT_EQ(names.back(), "IntegratedIntensitiesMinimumStepSize");
    EXPECT_EQ(FileInfoGetVersion(Files.SetupDatabaseFile, "SETUP"), FileVersion());
    Database db = Database::Open(Files.SetupDatabaseFile, true, true);
    EXPECT_EQ(db.OpenTable("Setup").RecordCount(), 0);
}

TEST_F(SetupDatabaseTest, AnOldFileGainsTheLaterColumnsInUpgradeOrderWithTheirValues) {
    MakeOldFile(4.80f);
    AddRecord({{"DateTime", Value(46000.25)}, {"Element", "Si"}});
    SetupUpdateMDBFile();

    const std::vector<std::string> names = ColumnNames();
    ASSERT_EQ(names.size(), 65u);
    // Indexes 53 to 64 are the 12 appended columns. Their order is part of the check, not just
    // their presence.
    const std::vector<std::string> appended(names.begin() + 53, names.end());
    EXPECT_EQ(appended, (std::vector<std::string>{
                            "BackgroundSlopeHighCoefficient", "BackgroundSlopeLowCoefficient",
                            "BackgroundPolynomialCoefficient1", "BackgroundPolynomialCoefficient2",
                            "BackgroundPolynomialCoefficient3", "BackgroundExponentialBase", "DetectorSlitSize",
                            "DetectorSlitPosition", "DetectorMode", "IntegratedIntensitiesUseIntegratedFlag",
                            "IntegratedIntensitiesInitialStepSize", "IntegratedIntensitiesMinimumStepSize"}));
    Database db = Database::Open(Files.SetupDatabaseFile, true, true);
    Recordset rs = db.OpenTable("Setup");
    // Existing records get values in the new columns: 0 for the slope coefficient and the flag, 1
    // for the exponential base, and text instead of null for the detector mode.
    EXPECT_EQ(rs.Single("BackgroundSlopeLowCoefficient"), 0.0f);
    EXPECT_EQ(rs.Single("BackgroundExponentialBase"), 1.0f);
    EXPECT_TRUE(rs.Get("DetectorMode").IsText());
    EXPECT_EQ(rs.Text("DetectorMode"), "");
    EXPECT_EQ(rs.Integer("IntegratedIntensitiesUseIntegratedFlag"), 0);
    db.Close();
    EXPECT_EQ(FileVersion(), ProgramData.ProgramVersion);
}

TEST_F(SetupDatabaseTest, ACurrentFileIsNeitherChangedNorRestamped) {
    SetupOpenNewFile();
    {
        Database db = Database::Open(Files.SetupDatabaseFile, true, false);
        // A needless upgrade would overwrite this stamp. The file already has all 65 columns, so
        // 5.21 must still be there afterwards.
        db.Execute("UPDATE File SET Version = ?", {Value(5.21f)});
    }
    SetupUpdateMDBFile();
    EXPECT_EQ(FileVersion(), 5.21f);
    EXPECT_EQ(ColumnNames().size(), 65u);
}

TEST_F(SetupDatabaseTest, AFileOfAnotherKindIsRefusedBeforeAnythingChanges) {
    {
        Database db = Database::Create(Files.SetupDatabaseFile);
        // The table has the right name and columns, so the kind in the file's record is all that
        // marks it as foreign.
        db.CreateTable({"Setup", SetupTableFields(), {}});
        FileInfoAddTable(db, DatabaseKind::User, 4.80f);
    }
    EXPECT_THROW(SetupUpdateMDBFile(), Abort);
    EXPECT_EQ(op().boxes.back().title, "FileInfoGetVersion");
    EXPECT_EQ(FileVersion(), 4.80f);
}

TEST_F(SetupDatabaseTest, ExportThenImportGivesTheSameRecordsAndSkipsUndatedOnes) {
    SetupOpenNewFile();
    // The comment holds a comma and double quotes, both of which mean something to the import, so
    // it shows that a quoted value stays in one piece.
    AddRecord({{"DateTime", Value(46010.75)}, {"Element", "Fe"}, {"Xray", "ka"}, {"Motor", 2}, {"OnPeak", 48123.5f},
               {"Comment", "glass, \"B\" mount"}, {"BackgroundExponentialBase", 2.5f}, {"DetectorMode", "Integral"}});
    AddRecord({{"DateTime", Value(46001.5)}, {"Element", "Si"}, {"PeakToBgd", 0.125f}, {"StdNumber", 12}});
    AddRecord({{"Element", "Mg"}});  // no date: not exported
    Export("OUT.DAT");

    const std::string text = ReadFile("OUT.DAT");
    // The first 23 characters cover the first heading in quotes, a tab and the start of the second
    // heading, which fixes the quoting, the separator and the leading columns.
    EXPECT_EQ(text.substr(0, 23), "\"DateTime\"\t\"TarvelinFil");
    int lines = 0;
    for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
    // One heading and two dated records make 3 line ends. The last line is closed too, or the
    // count would be 2.
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(op().boxes.back().text, "Setup database saved to " + folder() + "OUT.DAT");

    // The import goes into a new, empty database, so the two records found afterwards can only
    // come from the text.
    std::filesystem::remove(Files.SetupDatabaseFile);
    SetupOpenNewFile();
    Import("OUT.DAT");
    EXPECT_EQ(op().boxes.back().text, "Setup data imported from " + folder() + "OUT.DAT");

    Database db = Database::Open(Files.SetupDatabaseFile, true, true);
    // Sorted by date, Si at 46001.5 comes before Fe at 46010.75, the reverse of the order in which
    // they were added.
    Recordset rs = db.Select("SELECT Setup.* FROM Setup ORDER BY DateTime");
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Text("Element"), "Si");
    // The date has passed through text, so it is compared within 1e-6 of a day, about 0.09
    // seconds.
    EXPECT_NEAR(rs.Date("DateTime"), 46001.5, 1e-6);
    EXPECT_EQ(rs.Single("PeakToBgd"), 0.125f);
    EXPECT_EQ(rs.Integer("StdNumber"), 12);
    rs.MoveNext();
    EXPECT_EQ(rs.Text("Element"), "Fe");
    EXPECT_EQ(rs.Integer("Motor"), 2);
    EXPECT_EQ(rs.Single("OnPeak"), 48123.5f);
    EXPECT_EQ(rs.Single("BackgroundExponentialBase"), 2.5f);
    EXPECT_EQ(rs.Text("DetectorMode"), "Integral");
    // The format has no escape for a double quote inside a value.
    EXPECT_EQ(rs.Text("Comment"), "glass, 'B' mount");
}

TEST_F(SetupDatabaseTest, AFileFromAnUpgradedDatabaseImportsByColumnName) {
    MakeOldFile(4.80f);
    AddRecord({{"DateTime", Value(46003.0)}, {"Element", "Ca"}});
    SetupUpdateMDBFile();
    {
        Database db = Database::Open(Files.SetupDatabaseFile, true, false);
        // The four values all differ, so one that landed in another of these columns would be
        // noticed.
        db.Execute("UPDATE Setup SET BackgroundExponentialBase = 3.5, BackgroundSlopeHighCoefficient = 0.75, "
                   "BackgroundPolynomialCoefficient3 = -2, IntegratedIntensitiesMinimumStepSize = 0.25");
    }
    Export("UPGRADED.DAT");

    std::filesystem::remove(Files.SetupDatabaseFile);
    SetupOpenNewFile();
    Import("UPGRADED.DAT");
    Database db = Database::Open(Files.SetupDatabaseFile, true, true);
    Recordset rs = db.OpenTable("Setup");
    EXPECT_EQ(rs.Text("Element"), "Ca");
    EXPECT_EQ(rs.Single("BackgroundExponentialBase"), 3.5f);
    EXPECT_EQ(rs.Single("BackgroundSlopeHighCoefficient"), 0.75f);
    EXPECT_EQ(rs.Single("BackgroundPolynomialCoefficient3"), -2.0f);
    EXPECT_EQ(rs.Single("IntegratedIntensitiesMinimumStepSize"), 0.25f);
}

TEST_F(SetupDatabaseTest, AFileWithoutTheLaterColumnsImportsThemWithTheUpgradeValues) {
    SetupOpenNewFile();
    // The heading names three columns only. The later ones it lacks must get the same values an
    // upgrade gives them, such as 1 for the exponential base.
    WriteFile("OLD.DAT", "\"DateTime\"\t\"Element\"\t\"OnPeak\"\r\n\"1/2/2026 3:04:05 PM\"\t\"Ti\"\t\"31000.5\"\r\n");
    Import("OLD.DAT");
    Database db = Database::Open(Files.SetupDatabaseFile, true, true);
    Recordset rs = db.OpenTable("Setup");
    EXPECT_EQ(rs.Text("Element"), "Ti");
    EXPECT_EQ(rs.Single("OnPeak"), 31000.5f);
    EXPECT_EQ(rs.Single("BackgroundExponentialBase"), 1.0f);
    EXPECT_EQ(rs.Integer("IntegratedIntensitiesUseIntegratedFlag"), 0);
    EXPECT_EQ(rs.Text("DetectorSlitSize"), "");
}

TEST_F(SetupDatabaseTest, ImportErrorsKeepTheRecordsCompletedBeforeThem) {
    struct Case {
        const char* name;
        const char* body;
        const char* error;
    } cases[] = {
        {"short last record", "\"1/2/2026 3:04:05 PM\"\t\"Ti\"\r\n\"1/3/2026 3:04:05 PM\"\r\n", "incomplete"},
        {"no date", "\"1/2/2026 3:04:05 PM\"\t\"Ti\"\r\n\"\"\t\"V\"\r\n", "DateTime"},
        {"unknown column", nullptr, "Colour"},
    };
    // The first two bodies begin with one complete record, which stays in the table after the
    // error. The unknown column stands in the heading, so that import fails before storing a
    // record: 1 row against 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The database of the previous case has to go, or its record would be counted again.
        std::filesystem::remove(Files.SetupDatabaseFile);
        SetupOpenNewFile();
        // A null body marks the case that brings a heading of its own.
        WriteFile("BAD.DAT", c.body ? std::string("\"DateTime\"\t\"Element\"\r\n") + c.body
                                    : std::string("\"DateTime\"\t\"Colour\"\r\n\"1/2/2026 3:04:05 PM\"\t\"red\"\r\n"));
        EXPECT_THROW(Import("BAD.DAT"), Abort);
        EXPECT_EQ(op().boxes.back().title, "SetupImportDatabase");
        EXPECT_NE(op().boxes.back().text.find(c.error), std::string::npos) << op().boxes.back().text;
        Database db = Database::Open(Files.SetupDatabaseFile, true, true);
        EXPECT_EQ(db.OpenTable("Setup").RecordCount(), c.body ? 1 : 0);
    }
}

TEST(SetupItemsTest, ItemsAreReadAsTheImportReadsThem) {
    // The text mixes quoted and bare items parted by tabs, commas and line ends. Blanks before an
    // item are skipped, an empty pair of quotes still counts as an item, and the last one needs no
    // line end. That makes five items, on lines numbered from 1.
    const auto items = SetupReadItems("  \"a b\"\t\"\"\r\nplain, next\r\n\"x\"");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, "a b");
    EXPECT_EQ(items[1].text, "");
    EXPECT_EQ(items[1].line, 1);
    EXPECT_EQ(items[2].text, "plain");
    EXPECT_EQ(items[2].line, 2);
    EXPECT_EQ(items[3].text, "next");
    EXPECT_EQ(items[4].text, "x");
    EXPECT_EQ(items[4].line, 3);
}

}  // namespace
}  // namespace tarvelin
