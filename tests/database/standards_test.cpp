/*
 * Checks how standards are read from a small database into the global StandardIndex and into a
 * SampleRecord. The fixture creates the file, AddStandard writes rows through db_, and
 * CloseFixture lets go of the file before a reader opens it by path. StandardGetMDBIndex fills the
 * index that the row, number and list look-ups then use, while StandardGetMDBStandard loads one
 * standard with its elements. Refusals are checked as an Abort together with the message box
 * recorded in op(). The later tests change, replace or remove the file between two reads to show
 * that nothing outdated is returned.
 */
#include "database/standards.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database_fixture.h"
#include "plain_sqlite.h"

namespace tarvelin {
namespace {

// One row of the Element table; cations and oxygens are stored as NumCat and NumOxd.
struct Composition {
    std::string symbol;
    float percent;
    int cations, oxygens;
};

// A small standards database as the standards editor writes it.
class StandardsTest : public test::DatabaseTest {
protected:
    // Settings and Tables are saved before the assignments below overwrite them, and TearDown puts
    // them back.
    void SetUp() override {
        DatabaseTest::SetUp();
        StandardIndex = {};
        savedSettings_ = Settings;
        savedTables_ = std::make_unique<ConfigTables>(Tables);
        // These tables are indexed by atomic number, 8 for oxygen and 14 for silicon. The symbols
        // are in lower case here, while a test below stores "O" and still expects oxygen's
        // crystal.
        Tables.ElementSymbols[8] = "o";
        Tables.ElementSymbols[14] = "si";
        Tables.ElementDefaultXrays[14] = "ka";
        Tables.ElementDefaultCrystals[14] = "TAP";
        Tables.ElementCharges[14] = 4.0f;
        Tables.ElementDefaultXrays[8] = "ka";
        Tables.ElementDefaultCrystals[8] = "PC1";
        Tables.ElementCharges[8] = -2.0f;
        // The four conditions have different values, so a reader that mixed up two of them would
        // fail.
        Settings.DefaultTakeOff = 52.5f;
        Settings.DefaultKiloVolts = 20.0f;
        Settings.DefaultBeamCurrent = 10.0f;
        Settings.DefaultBeamSize = 5.0f;
        Settings.ColumnConditionMethod = 1;
        Settings.ColumnConditionString = "Cond A";
        db_ = std::make_unique<Database>(Database::Create(folder() + "STANDARD.MDB"));
        db_->CreateTable({"Standard",
                          {IntegerField("Numbers"), TextField("Names", 64), TextField("Descriptions", 255),
                           IntegerField("DisplayAsOxideFlags")},
                          {{"Standard Numbers", "Numbers", true, false}}});
        db_->CreateTable({"Element",
                          {IntegerField("Number"), TextField("Symbol", 2), SingleField("Percent"),
                           IntegerField("NumCat"), IntegerField("NumOxd")},
                          {}});
        FileInfoAddTable(*db_, DatabaseKind::Standard, 6.09f);
    }
    // The connection is dropped before the base class tears down, also when a failed assertion
    // ended the test before CloseFixture. Resetting it a second time does nothing.
    void TearDown() override {
        db_.reset();
        Settings = savedSettings_;
        Tables = *savedTables_;
        StandardIndex = {};
        DatabaseTest::TearDown();
    }

    // Writes one Standard row and one Element row per composition, linked only by the number. It
    // needs an open db_, so after CloseFixture a test must call Reopen first.
    void AddStandard(int number, const std::string& name, const std::vector<Composition>& elements = {},
                     bool oxide = false) {
        Recordset rs = db_->OpenTable("Standard");
        rs.AddNew();
        rs.Set("Numbers", number);
        rs.Set("Names", name);
        rs.Set("Descriptions", name + " description");
        // True is stored as -1 in the integer column, and the reader is expected to turn it back
        // into a bool.
        rs.Set("DisplayAsOxideFlags", oxide ? -1 : 0);
        rs.Update();
        Recordset el = db_->OpenTable("Element");
        for (const auto& e : elements) {
            el.AddNew();
            el.Set("Number", number);
            el.Set("Symbol", e.symbol);
            el.Set("Percent", e.percent);
            el.Set("NumCat", e.cations);
            el.Set("NumOxd", e.oxygens);
            el.Update();
        }
    }
    // Reading needs the file to ourselves.
    void CloseFixture() { db_.reset(); }
    // Opens the file SetUp created and keeps its rows, so that a test can add more after a read.
    void Reopen() { db_ = std::make_unique<Database>(Database::Open(folder() + "STANDARD.MDB", true, false)); }

    std::unique_ptr<Database> db_;

private:
    ProgramSettings savedSettings_;
    std::unique_ptr<ConfigTables> savedTables_;
};

// The numbers are stored out of order, 160, 2, 12345, so an index sorted by number would fail.
TEST_F(StandardsTest, IndexKeepsTheTableOrder) {
    AddStandard(160, "  Quartz  ");
    AddStandard(2, "Albite");
    AddStandard(12345, "Synthetic");
    CloseFixture();
    StandardGetMDBIndex();
    EXPECT_EQ(ProgramData.StandardDatabaseFile, folder() + "STANDARD.MDB");
    ASSERT_EQ(StandardIndex.StandardIndexCount, 3);
    EXPECT_EQ(StandardIndex.StandardIndexNumbers[1], 160);
    EXPECT_EQ(StandardIndex.StandardIndexNames[1], "Quartz");
    EXPECT_EQ(StandardIndex.StandardIndexDescriptions[2], "Albite description");
    // The number is right-aligned to four places: 160 gets one space and 2 gets three, while 12345
    // is longer and is shown whole.
    EXPECT_EQ(StandardGetString(1), " 160 Quartz");
    EXPECT_EQ(StandardGetString(2), "   2 Albite");
    EXPECT_EQ(StandardGetString(3), "12345 Synthetic");
    EXPECT_EQ(StandardGetRow(2), 2);
    // The argument is a standard number and not a row: row 3 exists, but no standard is numbered
    // 3, and 0 means not found.
    EXPECT_EQ(StandardGetRow(3), 0);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(StandardsTest, AThousandStandardsFitAndOneMoreIsReported) {
    // One transaction spans all the inserts and is committed before the connection closes.
    Workspace::BeginTransaction();
    for (int i = 1; i <= 1000; ++i) AddStandard(i, "S");
    Workspace::CommitTransaction();
    CloseFixture();
    StandardGetMDBIndex();
    EXPECT_EQ(StandardIndex.StandardIndexCount, 1000);
    EXPECT_TRUE(op().boxes.empty());
    Reopen();
    AddStandard(1001, "One too many");
    CloseFixture();
    // Row 1001 makes the load abort with one message. The count stays at 1000, and the hourglass
    // must be released on this path too.
    EXPECT_THROW(StandardGetMDBIndex(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Too many standards were found in " + folder() + "STANDARD.MDB");
    EXPECT_EQ(op().boxes[0].title, "StandardGetMDBIndex");
    EXPECT_EQ(StandardIndex.StandardIndexCount, 1000);
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(StandardsTest, AStandardBecomesAStandardSampleOfTheRun) {
    // Stored ahead of Quartz, so its Fe row would show up as a channel if elements were not
    // selected by number.
    AddStandard(1, "Other", {{"Fe", 50.0f, 1, 1}});
    // " si " has spaces to trim, "O" differs in case from the table's "o", and "Xx" is no element
    // but still gets a channel.
    AddStandard(14, "Quartz", {{" si ", 46.74f, 1, 2}, {"O", 53.26f, 0, 0}, {"Xx", 0.5f, 1, 1}}, true);
    CloseFixture();
    SampleRecord s;
    StandardGetMDBStandard(14, s);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(s.Numbers, 14);
    EXPECT_EQ(s.Names, "Quartz");
    EXPECT_EQ(s.Descriptions, "Quartz description");
    EXPECT_TRUE(s.DisplayAsOxideFlags);
    EXPECT_EQ(s.Types, 1);
    EXPECT_EQ(s.OxideOrElementals, 2);
    ASSERT_EQ(s.ChannelCount, 3);
    EXPECT_EQ(s.AnalyzedChannelCount, 3);
    EXPECT_EQ(s.Symbol[1], "si");  // trimmed, as written
    EXPECT_EQ(s.ElmPercent[1], 46.74f);
    EXPECT_EQ(s.NumCat[1], 1);
    EXPECT_EQ(s.NumOxd[1], 2);
    EXPECT_EQ(s.Xray[1], "ka");
    EXPECT_EQ(s.Crystal[1], "TAP");
    EXPECT_EQ(s.AtomicCharge[1], 4.0f);
    EXPECT_EQ(s.Crystal[2], "PC1");
    // Compared with a freshly reset sample and not with literals, so the test holds whatever the
    // reset values are.
    SampleRecord reset;
    InitSample(reset);
    EXPECT_EQ(s.Xray[3], reset.Xray[3]);  // not an element: keeps its reset values
    EXPECT_EQ(s.Crystal[3], reset.Crystal[3]);
    EXPECT_EQ(s.TakeOffs, 52.5f);
    EXPECT_EQ(s.KiloVolts, 20.0f);
    EXPECT_EQ(s.BeamCurrents, 10.0f);
    EXPECT_EQ(s.BeamSizes, 5.0f);
    EXPECT_EQ(s.ColumnConditionMethods, 1);
    EXPECT_EQ(s.ColumnConditionStrings, "Cond A");
    // The default conditions are copied to each channel, including channel 3, which is no element.
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(s.TakeOffArray[c], 52.5f);
        EXPECT_EQ(s.KiloVoltsArray[c], 20.0f);
        EXPECT_EQ(s.BeamCurrentArray[c], 10.0f);
        EXPECT_EQ(s.BeamSizeArray[c], 5.0f);
    }
}

// A standard without Element rows is no error: its type and conditions are set as usual.
TEST_F(StandardsTest, AStandardWithoutElementsHasNoChannels) {
    AddStandard(3, "Empty");
    CloseFixture();
    SampleRecord s;
    StandardGetMDBStandard(3, s);
    EXPECT_EQ(s.ChannelCount, 0);
    EXPECT_EQ(s.Types, 1);
    EXPECT_EQ(s.KiloVolts, 20.0f);
}

TEST_F(StandardsTest, MissingStandardsAndTooManyElementsAreReported) {
    std::vector<Composition> many;
    // A sample takes 40 elements. Standard 7 gets 41, and after pop_back standard 8 gets exactly
    // 40.
    for (int i = 0; i < 41; ++i) many.push_back({"Fe", 1.0f, 1, 1});
    AddStandard(7, "Crowded", many);
    many.pop_back();
    AddStandard(8, "Full", many);
    CloseFixture();
    SampleRecord s;
    EXPECT_THROW(StandardGetMDBStandard(99, s), Abort);
    EXPECT_EQ(op().boxes.back().text, "Standard number  99 was not found in the standard database");
    EXPECT_EQ(op().boxes.back().title, "StandardGetMDBStandard");
    // No record was found, so the sample still has number 0.
    EXPECT_EQ(s.Numbers, 0);
    EXPECT_THROW(StandardGetMDBStandard(7, s), Abort);
    EXPECT_EQ(op().boxes.back().text, "Too many elements in standard number  7 in " + folder() + "STANDARD.MDB");
    // The first 40 elements were already filled in when the 41st was refused, so after this Abort
    // the sample is only partly loaded.
    EXPECT_EQ(s.ChannelCount, 40);
    EXPECT_NE(s.Types, 1);  // not shaped
    // The sample still holds 40 channels from the refused load. Loading has to start over, or the
    // first element of standard 8 would already be one too many.
    StandardGetMDBStandard(8, s);
    EXPECT_EQ(s.ChannelCount, 40);
    EXPECT_EQ(op().hourglassDepth, 0);
}

// An element whose standard number is no number of its column belongs to no
// standard: passed over, its standard would load without it. It is refused
// naming its record, the table, the file, the column and the value; a
// number that is some other standard's is that standard's element.
TEST_F(StandardsTest, AnElementWhoseStandardCannotBeReadIsRefusedNamingItsRecord) {
    // The two values with an empty shown text are readable numbers. -1 belongs to no standard
    // here, which leaves Quartz with Si alone, while 14.0 equals 14 and keeps both elements.
    const struct Stored {
        const char* sql;
        const char* shown;   // empty: taken as stored
        const char* reason;  // before the column's name
    } values[] = {
        {"NULL", "Null", "Invalid use of Null in field "},
        {"'nan'", "\"nan\"", "Data type conversion error in field "},
        {"''", "\"\"", "Data type conversion error in field "},
        {"1e308", "1E+308", "Overflow reading field "},
        {"9e39", "9E+39", "Overflow reading field "},
        {"-1", "", ""},
        {"14.0", "", ""},
    };
    AddStandard(14, "Quartz", {{"Si", 46.74f, 1, 2}, {"O", 53.26f, 0, 0}});
    CloseFixture();
    const std::string file = folder() + "STANDARD.MDB";
    for (const Stored& v : values) {
        SCOPED_TRACE(v.sql);
        {
            Database db = Database::Open(file, true, false);
            // Rowid 2 is the O row, the second one inserted, hence "Record 2" in the message.
            // SQLite keeps text that it cannot convert in a numeric column, so 'nan' and '' are
            // stored as they are.
            db.Sql().exec(std::string("UPDATE Element SET Number = ") + v.sql + " WHERE rowid = 2");
        }
        // Emptied for each value, so that the box count below belongs to this load alone.
        op().boxes.clear();
        SampleRecord s;
        if (*v.shown == 0) {
            StandardGetMDBStandard(14, s);
            EXPECT_TRUE(op().boxes.empty());
            EXPECT_EQ(s.ChannelCount, std::string_view(v.sql) == "-1" ? 1 : 2);
        } else {
            EXPECT_THROW(StandardGetMDBStandard(14, s), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "StandardGetMDBStandard");
            EXPECT_EQ(op().boxes[0].text, "Record 2 of table Element in " + file + " has Number " + v.shown +
                                              ", which cannot be read: " + v.reason + "Number");
        }
        Database db = Database::Open(file, true, false);
        // Gives O back to standard 14, so each value starts from the same rows.
        db.Sql().exec("UPDATE Element SET Number = 14 WHERE rowid = 2");
    }
}

TEST_F(StandardsTest, AMissingDatabaseIsAnEngineError) {
    CloseFixture();
    // The reader takes its path from here; the STANDARD.MDB still in the folder must not be used
    // instead.
    ProgramData.StandardDatabaseFile = folder() + "NONE.MDB";
    EXPECT_THROW(StandardGetMDBIndex(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "StandardGetMDBIndex");
    EXPECT_EQ(op().boxes[0].style, 16);
}

TEST_F(StandardsTest, FreeNumbersAndListEntriesComeFromTheIndex) {
    // The free number is the smallest positive one not in use: 2, 3, 5 gives 1, and 1, -4, 0, 2
    // gives 3, as values below 1 do not count.
    struct Case {
        std::vector<std::int16_t> numbers;
        std::int16_t free;
    } cases[] = {{{2, 3, 5}, 1}, {{1, 2, 3}, 4}, {{}, 1}, {{1, -4, 0, 2}, 3}};
    for (const auto& c : cases) {
        StandardIndex = {};
        for (auto n : c.numbers) {
            // The count is raised before the entry is written, because entries start at 1.
            const int row = ++StandardIndex.StandardIndexCount;
            StandardIndex.StandardIndexNumbers[row] = n;
            StandardIndex.StandardIndexNames[row] = "N" + std::to_string(n);
        }
        EXPECT_EQ(StandardGetNumber(), c.free);
    }
    const auto list = StandardLoadList();  // the last case: 0 and -4 are left out
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Text, "   1 N1");
    EXPECT_EQ(list[1].Number, 2);
    // The list leaves out -4 and 0, but the row look-up still finds them. List positions are
    // therefore not index rows: number 2 is list[1] but stands in row 4.
    EXPECT_EQ(StandardGetRow(-4), 2);
    EXPECT_EQ(StandardGetRow(0), 3);

    // With a full index each number from 1 to MAXINDEX is taken, so the free one lies just past
    // it. The expected 1001 holds only while MAXINDEX is 1000.
    StandardIndex = {};
    for (int i = 1; i <= MAXINDEX; ++i) StandardIndex.StandardIndexNumbers[i] = static_cast<std::int16_t>(i);
    StandardIndex.StandardIndexCount = MAXINDEX;
    EXPECT_EQ(StandardGetNumber(), 1001);
}

// An analysis reads each standard of the run for every sample, so what was
// read of a settled file is kept; any change to the file must be seen.
TEST_F(StandardsTest, AStandardChangedAfterItWasReadIsReadAgain) {
    const std::string file = folder() + "STANDARD.MDB";
    // Changes both tables, so an outdated name and an outdated percentage would each be noticed.
    auto rewrite = [&](const std::string& path) {
        Database db = Database::Open(path, true, false);
        db.Execute("UPDATE Standard SET Names = ? WHERE Numbers = 5", {"After"});
        db.Execute("UPDATE Element SET Percent = ? WHERE Number = 5", {60.0f});
    };
    struct Case {
        const char* change;
        std::function<void()> apply;
    } cases[] = {
        {"written by the program", [&] { rewrite(file); }},
        {"replaced by another copy dated as the first",
         [&] {
             std::filesystem::copy_file(file, file + ".new");
             rewrite(file + ".new");
             // Set after the rewrite, which would move the time again. With equal dates the write
             // time alone cannot tell the new file from the old.
             std::filesystem::last_write_time(file + ".new", std::filesystem::last_write_time(file));
             std::filesystem::rename(file + ".new", file);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // In the first round the connection from SetUp is still open. Reopen alone would open the
        // second one before the assignment drops the first.
        CloseFixture();
        Reopen();
        // Both tables are emptied, or the second round would add another standard 5 beside the
        // changed one.
        db_->Execute("DELETE FROM Standard");
        db_->Execute("DELETE FROM Element");
        AddStandard(5, "Before", {{"Fe", 50.0f, 1, 1}});
        CloseFixture();
        // Only what was read of a settled file is kept, so without ageing it the test might never
        // meet a kept standard.
        AgeFile("STANDARD.MDB");
        SampleRecord s;
        // The second read may be answered from what the first one kept, and must give the same
        // values.
        for (int read = 0; read < 2; ++read) {
            StandardGetMDBStandard(5, s);
            EXPECT_EQ(s.Names, "Before");
            EXPECT_FLOAT_EQ(s.ElmPercent[1], 50.0f);
        }
        c.apply();
        StandardGetMDBStandard(5, s);
        EXPECT_EQ(s.Names, "After");
        EXPECT_FLOAT_EQ(s.ElmPercent[1], 60.0f);
        // Still one channel: reading again into the same sample replaces its elements and does not
        // add to them.
        EXPECT_EQ(s.ChannelCount, 1);
    }
}

// Another program's commit through the file's write-ahead log leaves the
// file itself as it was while it keeps the log open: the standard is still
// read again.
TEST_F(StandardsTest, AStandardWrittenThroughAWriteAheadLogIsReadAgain) {
    const std::string file = folder() + "STANDARD.MDB";
    AddStandard(5, "Before", {{"Fe", 50.0f, 1, 1}});
    CloseFixture();
    {
        // WAL mode is recorded in the file itself, so it stays in force after this connection
        // closes at the end of the block.
        test::PlainSqlite convert(file);
        ASSERT_TRUE(convert.Exec("PRAGMA journal_mode=WAL")) << convert.error;
    }
    AgeFile("STANDARD.MDB");
    SampleRecord s;
    for (int read = 0; read < 2; ++read) {
        StandardGetMDBStandard(5, s);
        EXPECT_EQ(s.Names, "Before");
    }
    // Stays open past the last read. Closing the last connection would normally move the log into
    // the database file and delete it, and the change would then show in the file itself.
    test::PlainSqlite writer(file);
    ASSERT_TRUE(writer.Exec("UPDATE Standard SET Names = 'After' WHERE Numbers = 5")) << writer.error;
    ASSERT_TRUE(std::filesystem::exists(file + "-wal"));
    StandardGetMDBStandard(5, s);
    EXPECT_EQ(s.Names, "After");
}

TEST_F(StandardsTest, AStandardsFileRemovedAfterItWasReadIsReported) {
    AddStandard(5, "Kept", {{"Fe", 50.0f, 1, 1}});
    CloseFixture();
    AgeFile("STANDARD.MDB");
    SampleRecord s;
    StandardGetMDBStandard(5, s);
    // The standard was read a moment ago, but a kept copy must not stand in for a file that is
    // gone.
    std::filesystem::remove(folder() + "STANDARD.MDB");
    EXPECT_THROW(StandardGetMDBStandard(5, s), Abort);
    EXPECT_EQ(op().boxes.back().title, "StandardGetMDBStandard");
}

}  // namespace
}  // namespace tarvelin
