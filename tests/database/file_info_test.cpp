/*
 * Tests the File record, which holds a database's kind, the program version that wrote it and its
 * descriptive texts. FileInfoGetVersion checks the file name, kind and version; FileInfoLoadData
 * goes through that check before it fills the global FileInfo; FileInfoSaveData writes the texts
 * back, and FileInfoMakeNewTable adds the record to a database without one. The tests share
 * FileInfo and the list of boxes shown to the operator, so values are set beforehand where a later
 * check depends on them staying or changing.
 */
#include "database/file_info.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors.h"
#include "base/program_data.h"
#include "database/user_log.h"
#include "database_fixture.h"

namespace tarvelin {
namespace {

class FileInfoTest : public test::DatabaseTest {
protected:

    // A database with a File record as some program version wrote it; files
    // before 2.05 had no custom texts.
    std::string MakeFile(const std::string& name, const std::string& type, float version, bool empty = false) {
        const std::string path = folder() + name;
        Database db = Database::Create(path);
        TableDef def = FileTableDef();
        // The first five columns are the ones filled below for any version; the custom texts come
        // after them. The bound is a float like the version: 2.05f is really about 2.04999995, so
        // against a double 2.05 a file of exactly that version would count as older.
        if (version < 2.05f) def.Fields.resize(5);
        db.CreateTable(def);
        // Leaves a File table without a record, for the engine error of reading a row that is not
        // there.
        if (empty) return path;
        Recordset rs = db.OpenTable("File");
        rs.AddNew();
        rs.Set("Type", type);
        rs.Set("Version", version);
        rs.Set("Title", "Basalt run");
        rs.Set("User", "Ada");
        rs.Set("Description", "Glass standards");
        // Custom2 is left unset on purpose, so that a load has an empty column to turn into an
        // empty text.
        if (version >= 2.05f) {
            rs.Set("Custom1", "one");
            rs.Set("Custom3", "three");
        }
        rs.Update();
        return path;
    }
};

TEST_F(FileInfoTest, GetVersionRefusesForeignNewerAndSixteenBitFiles) {
    // The order of kinds and versions shows the rules: the kind must match, a version above the
    // program's 6.09 is refused, and kinds other than TARVELIN must be at least 4. That is why 3.5
    // passes for a run file but not for SETUP, and 3.99 fails for USER where 4.0 passes for
    // POSITION.
    struct Case {
        const char* type;
        float version;
        const char* asked;
        const char* message;  // "" when accepted; "%" stands for the file name
    } cases[] = {
        {"TARVELIN", 6.09f, "TARVELIN", ""},
        {"TARVELIN", 2.05f, "TARVELIN", ""},
        {"TARVELIN", 3.5f, "TARVELIN", ""},  // old run files pass
        {"SETUP", 6.09f, "TARVELIN", "File % is not a TARVELIN database"},
        {"TARVELIN", 6.1f, "TARVELIN",
         "The database file version number (v.  6.1) is newer than the program version number (v.  6.09). Please "
         "upgrade the program files to v.  6.1 or higher and try again."},
        {"SETUP", 3.5f, "SETUP",
         "The database file version number (v.  3.5) indicates that % is a 16 bit database. Please convert the "
         "database file to the new 32 bit database format by using the appropriate Import feature."},
        {"USER", 3.99f, "USER", "16 bit"},
        {"POSITION", 4.0f, "POSITION", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Boxes pile up over the cases, and the count of one below holds only from an empty list.
        op().boxes.clear();
        const std::string path = MakeFile("f" + std::to_string(++n) + ".mdb", c.type, c.version);
        std::string want = c.message;
        if (auto p = want.find('%'); p != std::string::npos) want.replace(p, 1, path);
        if (want.empty()) {
            EXPECT_EQ(FileInfoGetVersion(path, c.asked), c.version) << c.type << " " << c.version;
            EXPECT_TRUE(op().boxes.empty());
            continue;
        }
        EXPECT_THROW(FileInfoGetVersion(path, c.asked), Abort) << c.type << " " << c.version;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "FileInfoGetVersion");
        EXPECT_EQ(op().boxes[0].style, 48);
        // Long entries are complete messages and must match exactly; the short "16 bit" is a
        // fragment to be found somewhere in the text.
        if (want.size() > 10) {
            EXPECT_EQ(op().boxes[0].text, want);
        } else {
            EXPECT_NE(op().boxes[0].text.find(want), std::string::npos) << op().boxes[0].text;
        }
        // The hourglass has to be taken down on the throwing path too, or it would stay up after
        // the refusal.
        EXPECT_EQ(op().hourglassDepth, 0);
    }
}

TEST_F(FileInfoTest, GetVersionReportsBlankNamesAndEngineErrors) {
    // A name made of blanks counts as no name.
    EXPECT_THROW(FileInfoGetVersion("  ", "TARVELIN"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Database file name is blank");
    const std::string empty = MakeFile("empty.mdb", "", 6.09f, true);
    EXPECT_THROW(FileInfoGetVersion(empty, "TARVELIN"), Abort);
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[1].title, "FileInfoGetVersion");
    // An error raised by the database engine is shown with style 16, while the refusals decided by
    // the check itself use 48.
    EXPECT_EQ(op().boxes[1].style, 16);
    EXPECT_EQ(op().boxes[1].text, "No current record.");
}

TEST_F(FileInfoTest, LoadingARunSetsTheGlobalsAndRunFileVersion) {
    const std::string path = MakeFile("run.mdb", "TARVELIN", 5.5f);
    FileInfoLoadData(DatabaseKind::Run, path);
    EXPECT_EQ(FileInfo.FileType, "TARVELIN");
    EXPECT_EQ(FileInfo.FileVersion, 5.5f);
    // Loading a run also records its version separately, and the tests below use that copy to see
    // whether a refused file disturbed the open run.
    EXPECT_EQ(FileInfo.RunFileVersion, 5.5f);
    EXPECT_EQ(FileInfo.FileTitle, "Basalt run");
    EXPECT_EQ(FileInfo.FileUserName, "Ada");
    EXPECT_EQ(FileInfo.FileDescription, "Glass standards");
    EXPECT_EQ(FileInfo.FileCustom1, "one");
    EXPECT_EQ(FileInfo.FileCustom2, "");
    EXPECT_EQ(FileInfo.FileCustom3, "three");
    EXPECT_EQ(FileInfo.FileDateCreated, FileInfoDateText(clock().Now()));
    EXPECT_FALSE(FileInfo.FileDateModified.empty());
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(FileInfoTest, AnOldFileDoesNotInheritThePreviousFilesCustomTexts) {
    // The newer file goes first so that FileInfo holds custom texts the old file could wrongly
    // inherit; the assertion after it makes sure they are really there.
    FileInfoLoadData(DatabaseKind::Run, MakeFile("new.mdb", "TARVELIN", 6.0f));
    ASSERT_EQ(FileInfo.FileCustom1, "one");
    const std::string old = MakeFile("old.mdb", "TARVELIN", 2.0f);  // no custom columns at all
    FileInfoLoadData(DatabaseKind::Run, old);
    EXPECT_EQ(FileInfo.RunFileVersion, 2.0f);
    EXPECT_EQ(FileInfo.FileCustom1, "");
    EXPECT_EQ(FileInfo.FileCustom3, "");
    // Saving it writes no custom texts (the columns do not exist).
    FileInfo.FileCustom1 = "typed";
    FileInfo.FileTitle = "Renamed";
    // The typed custom text must be skipped while the title is still written, since naming a
    // missing column would fail the whole save.
    FileInfoSaveData(old);
    EXPECT_TRUE(op().boxes.empty());
    Database db = Database::Open(old, true, true);
    EXPECT_EQ(db.OpenTable("File").Text("Title"), "Renamed");
}

TEST_F(FileInfoTest, CustomTextsExistFromVersionTwoPointOhFive) {
    struct Case {
        // The values sit closely around the bound: 2.04 has no custom texts, 2.05 itself does.
        // Starting from "previous" tells a text that was cleared from one that was never touched.
        float version;
        const char* custom1;
    } cases[] = {{2.0f, ""}, {2.04f, ""}, {2.05f, "one"}, {2.06f, "one"}};
    int n = 0;
    for (const auto& c : cases) {
        FileInfo.FileCustom1 = "previous";
        FileInfoLoadData(DatabaseKind::Run, MakeFile("v" + std::to_string(++n) + ".mdb", "TARVELIN", c.version));
        EXPECT_EQ(FileInfo.FileCustom1, c.custom1) << c.version;
        EXPECT_EQ(FileInfo.RunFileVersion, c.version);
    }
}

// A version that is no number passes no gate: the file is refused naming the
// record, the value and the file, and the open run's version stays.
TEST_F(FileInfoTest, ANonFiniteVersionIsRefused) {
    // The first two are stored as text and are shown in quotes. 9e999 is too large for a double,
    // so SQLite stores a real infinity, shown without quotes.
    const std::pair<const char*, const char*> values[] = {{"'NaN'", "\"NaN\""}, {"'Infinity'", "\"Infinity\""}, {"9e999", "Inf"}};
    for (const auto& [stored, shown] : values) {
        op().boxes.clear();
        const std::string path = MakeFile("odd.mdb", "TARVELIN", 6.0f);
        // The database object is a temporary that ends with this statement, before the load opens
        // the same file.
        Database::Open(path, true, false).Sql().exec(std::string("UPDATE File SET Version = ") + stored);
        // Differs from the 6.0 the file was made with, so an overwritten value would show.
        FileInfo.RunFileVersion = 6.09f;
        EXPECT_THROW(FileInfoLoadData(DatabaseKind::Run, path), Abort) << stored;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "FileInfoGetVersion");
        EXPECT_EQ(op().boxes[0].text, "Record 1 of table File in " + path + " has Version " + shown +
                                          ", which cannot be read: Data type conversion error in field Version");
        EXPECT_EQ(op().boxes[0].style, 16);
        EXPECT_EQ(FileInfo.RunFileVersion, 6.09f);
        // The next round creates a file of the same name and needs the old one gone.
        std::filesystem::remove(path);
    }
}

TEST_F(FileInfoTest, LoadRefusesMissingAndForeignFilesWithoutTouchingTheRun) {
    FileInfo.RunFileVersion = 6.09f;
    EXPECT_THROW(FileInfoLoadData(DatabaseKind::Run, folder() + "gone.mdb"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "The selected database file " + folder() + "gone.mdb was not found");
    EXPECT_EQ(op().boxes[0].title, "FileInfoLoadData");
    // The setup file carries 6.0, so the check for 6.09 after it would notice if the version were
    // taken over before the kind was refused.
    EXPECT_THROW(FileInfoLoadData(DatabaseKind::Run, MakeFile("setup.mdb", "SETUP", 6.0f)), Abort);
    EXPECT_EQ(FileInfo.RunFileVersion, 6.09f);
    // An empty name is an error for a run, whereas the User and Setup kinds fall back to a default
    // file in the folder.
    EXPECT_THROW(FileInfoLoadData(DatabaseKind::Run, ""), Abort);
    EXPECT_EQ(op().boxes.back().text, "Tarvelin database file name is blank");
}

TEST_F(FileInfoTest, LoadingAMissingUsageLogCreatesIt) {
    // The empty name stands for USER.MDB in the test folder. As the file is missing, the load
    // creates it with a single notice and carries on, ending with the new record's texts in
    // FileInfo instead of an Abort.
    FileInfoLoadData(DatabaseKind::User, "");
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Creating a new User database: " + folder() +
                                          "USER.MDB. It records who worked on which run file and when; it is "
                                          "created once, the first time it is needed.");
    EXPECT_EQ(op().boxes[0].style, 64);
    EXPECT_EQ(FileInfo.FileType, "USER");
    EXPECT_EQ(FileInfo.FileTitle, "Default User Database");
    EXPECT_EQ(FileInfo.FileDescription, "Hourly Usage (Tarvelin)");
    EXPECT_EQ(FileInfo.FileVersion, ProgramData.ProgramVersion);
}

TEST_F(FileInfoTest, SaveRewritesTheTextsButNeverTheKindOrVersion) {
    const std::string path = MakeFile("run.mdb", "TARVELIN", 6.0f);
    FileInfoLoadData(DatabaseKind::Run, path);
    // A changed kind in FileInfo must not reach the file, or the database would fail its own kind
    // check on the next load.
    FileInfo.FileType = "SETUP";
    FileInfo.FileVersion = 6.0f;
    // Six characters more than the column holds; the save cuts the text to 64 rather than failing.
    FileInfo.FileUserName = std::string(70, 'u');
    FileInfo.FileTitle = "New title";
    FileInfo.FileDescription = "New description";
    FileInfo.FileCustom2 = "two";
    FileInfoSaveData(path);
    Database db = Database::Open(path, true, true);
    Recordset rs = db.OpenTable("File");
    EXPECT_EQ(rs.Text("Type"), "TARVELIN");
    EXPECT_EQ(rs.Single("Version"), 6.0f);
    EXPECT_EQ(rs.Text("User"), std::string(64, 'u'));
    EXPECT_EQ(rs.Text("Title"), "New title");
    EXPECT_EQ(rs.Text("Description"), "New description");
    EXPECT_EQ(rs.Text("Custom2"), "two");
}

TEST_F(FileInfoTest, MakeNewTableStampsTheProgramVersion) {
    // The database must exist first, because the call adds the File table to it and does not
    // create the file. The title set next is picked up from FileInfo and stored in the new record.
    Database::Create(folder() + "SETUP.MDB").Close();
    FileInfo.FileTitle = "Setups";
    FileInfoMakeNewTable(DatabaseKind::Setup, folder() + "SETUP.MDB");
    EXPECT_EQ(FileInfoGetVersion(folder() + "SETUP.MDB", "SETUP"), ProgramData.ProgramVersion);
    FileInfoLoadData(DatabaseKind::Setup, "");  // the default name of the kind
    EXPECT_EQ(FileInfo.FileTitle, "Setups");
    EXPECT_THROW(FileInfoMakeNewTable(DatabaseKind::Setup, folder() + "SETUP.MDB"), Abort);  // already has one
    EXPECT_EQ(op().boxes.back().title, "FileInfoMakeNewTable");
    EXPECT_EQ(op().boxes.back().style, 16);
}

}  // namespace
}  // namespace tarvelin
