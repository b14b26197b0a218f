/*
 * Checks how a position database is created and how an older one is brought up to the program's
 * version. The upgrade tests build a file from the program's own table definitions, cut back to
 * what a given version had, run the upgrade and then look at the result over a separate SQLite
 * connection. They compare which columns were added and which were filled. The refusal tests
 * compare a text dump of the file before and after, and the message boxes collected in op().
 */
#include "database/position_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/program_data.h"
#include "database/file_info.h"
#include "position_fixture.h"

namespace tarvelin {
namespace {

using test::PlainSqlite;

// Columns() lists names by column position, so this comparison fails when a column moves, not only
// when one is absent.
const std::string kAllSampleColumns =
    "RowOrder,Numbers,Types,FiducialSets,SetupNumbers,TakeOffs,KiloVolts,BeamCurrents,BeamSizes,Names,Descriptions,"
    "FileSetupNames,ColumnConditionStrings,Magnification,BeamCenterX,BeamCenterY,BeamCenterZ,BeamCenterW,"
    "FileSetupNumbers,ColumnConditionMethods";

class PositionDatabaseTest : public test::PositionTest {
protected:
    void SetUp() override {
        PositionTest::SetUp();
        // The base fixture has already created a current file. It goes, so that each test decides
        // which file is there; PositionOpenNewFile would refuse an existing one.
        std::filesystem::remove(File());
    }

    // A position database as `version` made it, with one sample (row 4).
    void MakeFile(float version, const std::string& kind = "POSITION") {
        // Starts from the present definitions and takes away what the version lacked. A new
        // upgrade step needs a matching removal here, or the test file would already have its
        // column. Positions in the list count: 0 is Sample, 1 holds the point number index, the
        // last is Multiple.
        std::vector<TableDef> defs = PositionTableDefs();
        auto& sample = defs[0].Fields;
        const auto drop = [&](std::initializer_list<const char*> names) {
            for (const char* n : names)
                std::erase_if(sample, [&](const FieldDef& f) { return f.Name == n; });
        };
        // The added 0.001 makes the test include 6.05 itself.
        if (version < 6.05f + 0.001f) drop({"Descriptions"});
        // Inclusive, unlike the three tests below it: a 4.85 file lacks these columns, while a
        // 4.82 file keeps FileSetupNumbers and the Multiple table because 4.82 is not below either
        // limit.
        if (version <= 4.85f) drop({"ColumnConditionMethods", "ColumnConditionStrings"});
        if (version < 4.81f) drop({"FileSetupNumbers"});
        if (version < 4.75f) drop({"Magnification", "BeamCenterX", "BeamCenterY", "BeamCenterZ", "BeamCenterW"});
        if (version < 4.82f) defs.pop_back();  // Multiple
        // Every file older than the program loses this index, so each upgrade case must also
        // create it.
        if (version < ProgramData.ProgramVersion) defs[1].Indexes.clear();
        {
            // The block ends the life of this Database before the plain connection opens the same
            // file.
            Database db = Database::Create(File());
            for (const auto& d : defs) db.CreateTable(d);
            FileInfoAddTable(db, FileInfoKindOfTag(kind) ? FileInfoKindOfTag(kind) : DatabaseKind::Position, version);
        }
        PlainSqlite sql(File());
        // Columns not named here stay NULL, which is how the upgrade test tells an untouched
        // column from a filled one.
        ASSERT_TRUE(sql.Exec("INSERT INTO Sample (RowOrder, Numbers, Types, Names) VALUES (4, 12, 1, 'Quartz')"));
    }
};

TEST_F(PositionDatabaseTest, ANewFileHasTheFiveTablesItsIndexAndItsFileRow) {
    PositionOpenNewFile();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "PositionOpenNewFile");
    EXPECT_EQ(op().boxes[0].text, "Creating a new Position database: " + File());
    EXPECT_EQ(op().boxes[0].style, 64);

    PlainSqlite sql(File());
    EXPECT_EQ(sql.Columns("Sample"), kAllSampleColumns);
    EXPECT_EQ(sql.Columns("Position"), "PosToRow,PosOrder,StageX,StageY,StageZ,StageW,GrainNumber,AutoFocus");
    EXPECT_EQ(sql.Columns("Digitize"), "DigitizeToRow,DigitizeOrder,StageX,StageY,StageZ,StageW");
    EXPECT_EQ(sql.Columns("Fiducial"),
              "FidSetNumber,FidPointNumber,FidXPosition,FidYPosition,FidZPosition,FidWPosition,FidDescription");
    EXPECT_EQ(sql.Columns("Multiple"), "MulToRow,MulOrder,MultipleSetupNumbers");
    // The Sample index is unique because a row number identifies one sample. The Position index
    // covers PosOrder alone, and points of different samples share numbers, so it must not be
    // unique.
    EXPECT_EQ(sql.Rows("SELECT name, tbl_name, \"unique\" FROM sqlite_master JOIN pragma_index_list(tbl_name) USING "
                       "(name) WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"),
              (std::vector<std::string>{"Point Numbers|Position|0", "Sample Rows|Sample|1"}));
    EXPECT_EQ(sql.One("SELECT name FROM pragma_index_info('Sample Rows')"), "RowOrder");
    EXPECT_EQ(sql.One("SELECT name FROM pragma_index_info('Point Numbers')"), "PosOrder");
    EXPECT_EQ(sql.One("SELECT COUNT(*) FROM Sample"), "0");
    EXPECT_EQ(sql.One("SELECT Type FROM File"), "POSITION");
    // Rows() prints 17 digits, enough to restore the double exactly; the cast back to float then
    // allows a plain equality test.
    EXPECT_EQ(static_cast<float>(std::stod(sql.One("SELECT Version FROM File"))), ProgramData.ProgramVersion);
}

TEST_F(PositionDatabaseTest, AnExistingFileIsNeverReplaced) {
    MakeFile(ProgramData.ProgramVersion);
    // The temporary connection closes at the end of this statement, so it cannot hold the file
    // open during the call under test.
    const std::string before = PlainSqlite(File()).Dump();
    EXPECT_THROW(PositionOpenNewFile(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "PositionOpenNewFile");
    EXPECT_NE(op().boxes[0].text.find(File()), std::string::npos);
    EXPECT_EQ(PlainSqlite(File()).Dump(), before);
}

TEST_F(PositionDatabaseTest, OlderFilesReceiveTheStepsTheirVersionLacks) {
    Settings.DefaultMagnification = 250;
    Settings.XMotor = 3;
    Settings.YMotor = 4;
    Settings.ZMotor = 5;
    Settings.WMotor = 6;
    // Indexed by the motor numbers set above, so X comes from motor 3 and W from motor 6. The
    // fractions are exact in binary and print without stray digits.
    Instrument.MotorPositions[3] = 101.5f;
    Instrument.MotorPositions[4] = -20.25f;
    Instrument.MotorPositions[5] = 7;
    Instrument.MotorPositions[6] = 0.5f;
    RunOptions.FileSetupNumber = 9;
    Settings.ColumnConditionMethod = 1;
    Settings.ColumnConditionString = "15 kV 20 nA";
    struct Case {
        float version;
        // The sample's later columns after the upgrade; NULL where the file
        // had the column already and nothing was written.
        std::string values;
        bool upgraded;
    };
    const std::string query =
        "SELECT Magnification, BeamCenterX, BeamCenterY, BeamCenterZ, BeamCenterW, FileSetupNumbers, "
        "ColumnConditionMethods, ColumnConditionStrings, Descriptions FROM Sample";
    // A column the upgrade adds is filled from the settings above, and Descriptions with an empty
    // text, hence the trailing bar. The 4.82 file already has the magnification, beam centre and
    // setup number columns, so these stay NULL and only the two condition columns and Descriptions
    // receive values.
    const Case cases[] = {
        {4.70f, "250|101.5|-20.25|7|0.5|9|1|15 kV 20 nA|", true},
        {4.82f, "NULL|NULL|NULL|NULL|NULL|NULL|1|15 kV 20 nA|", true},
        {4.85f, "NULL|NULL|NULL|NULL|NULL|NULL|1|15 kV 20 nA|", true},
        {6.05f, "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|", true},
        {ProgramData.ProgramVersion, "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::filesystem::remove(File());
        MakeFile(c.version);
        const std::string before = PlainSqlite(File()).Dump();
        PositionUpdateMDBFile();
        EXPECT_TRUE(op().boxes.empty());
        PlainSqlite sql(File());
        const std::string columns = sql.Columns("Sample");
        for (const char* name : {"Magnification", "BeamCenterW", "FileSetupNumbers", "ColumnConditionMethods",
                                 "ColumnConditionStrings", "Descriptions"})
            EXPECT_NE(columns.find(name), std::string::npos) << name;
        EXPECT_EQ(sql.Columns("Multiple"), "MulToRow,MulOrder,MultipleSetupNumbers");
        EXPECT_EQ(sql.One(query), c.values);
        EXPECT_EQ(sql.One("SELECT RowOrder, Numbers, Types, Names FROM Sample"), "4|12|1|Quartz");
        EXPECT_EQ(sql.One("SELECT name FROM pragma_index_info('Point Numbers')"), "PosOrder");
        // An upgraded file must carry the new version, while a current one must not be touched at
        // all.
        if (c.upgraded)
            EXPECT_EQ(static_cast<float>(std::stod(sql.One("SELECT Version FROM File"))), ProgramData.ProgramVersion);
        else
            EXPECT_EQ(sql.Dump(), before);  // the File row included
        EXPECT_FALSE(Workspace::Pending());
    }
}

TEST_F(PositionDatabaseTest, AMissingFileIsLeftMissing) {
    PositionUpdateMDBFile();
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(PositionDatabaseTest, FilesOfAnotherKindANewerVersionOrBelowFourAreRefusedUnchanged) {
    struct Case {
        float version;
        std::string kind;
        std::string messageStart;
    };
    // Version 5.0 lies within the accepted range, so in the last case only the kind can cause the
    // refusal.
    const Case cases[] = {
        {7.5f, "POSITION", "The database file version number (v.  7.5) is newer"},
        {3.5f, "POSITION", "The database file version number (v.  3.5) indicates"},
        {5.0f, "SETUP", "File " + Files.PositionDatabaseFile + " is not a POSITION database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::filesystem::remove(File());
        MakeFile(c.version, c.kind);
        ExpectRefused([] { PositionUpdateMDBFile(); }, "FileInfoGetVersion", "");
        // rfind with position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(op().boxes.back().text.rfind(c.messageStart, 0), 0u) << op().boxes.back().text;
    }
}

TEST_F(PositionDatabaseTest, AFailedStepLeavesEveryColumnRowAndTheVersion) {
    // Version 4.70 lacks everything MakeFile can remove, which gives the rollback the most to
    // undo.
    MakeFile(4.70f);
    // Blocks the version update. The trigger exists before ExpectRefused takes its dump, so it is
    // part of the expected state.
    ASSERT_TRUE(PlainSqlite(File()).Exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON File BEGIN SELECT RAISE(ABORT, 'version locked'); END"));
    ExpectRefused([] { PositionUpdateMDBFile(); }, "PositionUpdateMDBFile", "");
    EXPECT_NE(op().boxes.back().text.find("version locked"), std::string::npos);
    EXPECT_EQ(op().boxes.back().style, 16);
}

}  // namespace
}  // namespace tarvelin
