/*
 * Tests run files on disk: opening new, old, foreign and crash-damaged ones, refreshing the
 * standard list from the standard database, and compacting a run in place. Tests build a real file
 * in a temporary folder, put its path and header into the globals Files and FileInfo, call one of
 * the Data functions, then check the globals, the message boxes recorded in op() and the file
 * itself. The Data functions take much of their input from those globals, so a test must set them
 * before the call. A refusal shows up as a thrown Abort together with a recorded box.
 */
#include "database/run_file.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "crash_helpers.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/run_schema.h"
#include "database/transactions.h"
#include "database_fixture.h"

namespace tarvelin {
namespace {

// Clears the log, the run's standards and the standard index on both sides of each test, because
// they are globals that would otherwise carry over into the next one.
class RunFileTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Log = {};
        RunStandardList = {};
        StandardIndex = {};
        // Runs get a subfolder of their own, so RunFolder() lists only what a test or a compaction
        // put there, while STANDARD.MDB sits one level up.
        std::filesystem::create_directory(runs());
    }
    void TearDown() override {
        Log = {};
        RunStandardList = {};
        StandardIndex = {};
        DatabaseTest::TearDown();
    }
    std::string runs() const { return folder() + "runs/"; }

    // A run file as the new-run command makes it, with some data lines.
    std::string NewRun(const std::string& name, int lines) {
        // The user and title must be in FileInfo before DataOpenNewFile, which stores them in the
        // new file; tests later read them back from there.
        const std::string path = runs() + name;
        FileInfo.FileUserName = "Ada";
        FileInfo.FileTitle = "Basalt glasses";
        DataOpenNewFile(path);
        Database db = Database::Open(path, true, false);
        Recordset rs = db.OpenTable("Line");
        // One transaction around the loop, so that 400 rows cost one commit and not 400.
        Workspace::BeginTransaction();
        for (int i = 1; i <= lines; ++i) {
            rs.AddNew();
            // Gives each line its own row and order pair, 50 to a row: i = 49 becomes row 1, order
            // 50, and i = 50 becomes row 2, order 1.
            rs.Set("LineToRow", 1 + i / 50);
            rs.Set("LineOrder", 1 + i % 50);
            rs.Set("Number", i);
            // Unless i is a multiple of 7 the count has no exact binary form, so comparing for
            // equality after a copy would reveal rounding.
            rs.Set("OnBeamCount", 30.0f + static_cast<float>(i) / 7.0f);
            rs.Update();
        }
        Workspace::CommitTransaction();
        return path;
    }

    // Reads in rowid order, so comparing two results checks the order of the rows as well as their
    // values.
    static std::vector<std::pair<int, float>> Lines(const std::string& path) {
        Database db = Database::Open(path, true, true);
        std::vector<std::pair<int, float>> out;
        for (Recordset rs = db.Select("SELECT * FROM Line ORDER BY rowid"); !rs.Eof(); rs.MoveNext())
            out.emplace_back(rs.Integer("Number"), rs.Single("OnBeamCount"));
        return out;
    }

    std::vector<std::string> RunFolder() const {
        std::vector<std::string> names;
        // The directory iterator gives no fixed order, hence the sort before names are compared
        // with a literal list.
        for (const auto& e : std::filesystem::directory_iterator(runs())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    void MakeStandardIndexFile(const std::vector<std::pair<int, std::string>>& standards) {
        Database db = Database::Create(folder() + "STANDARD.MDB");
        db.CreateTable({"Standard",
                        {IntegerField("Numbers"), TextField("Names", 64), TextField("Descriptions", 255),
                         IntegerField("DisplayAsOxideFlags")},
                        {{"Standard Numbers", "Numbers", true, false}}});
        Recordset rs = db.OpenTable("Standard");
        for (const auto& [n, name] : standards) {
            rs.AddNew();
            rs.Set("Numbers", n);
            rs.Set("Names", name);
            // The description differs from the name, so a test can tell that it was read from this
            // column.
            rs.Set("Descriptions", name + " (database)");
            rs.Update();
        }
    }
};

TEST_F(RunFileTest, OpeningARunLogsItsUserAndTitle) {
    const std::string path = NewRun("R1.MDB", 0);
    // Forgets what NewRun left in memory; the user and title logged below can then only come from
    // the file.
    FileInfo = {};
    DataOpenOldFile(path);
    EXPECT_EQ(Log.LogBuffer, "\r\nAda\r\nBasalt glasses\r\n");
    EXPECT_EQ(Files.RunFileName, path);
    EXPECT_EQ(FileInfo.RunFileVersion, ProgramData.ProgramVersion);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(RunFileTest, AnOlderRunOpensWithItsOwnLayout) {
    // A run written by version 4.0: the tables and columns added later are missing.
    const float version = 4.0f;
    const std::string path = runs() + "OLD.MDB";
    {
        Database db = Database::Create(path);
        // Takes each definition by value, since columns are erased from it below. Tables unknown
        // to version 4.0 are skipped whole; the others lose only their later columns.
        for (TableDef def : RunTableDefs()) {
            if (!RunFileHasColumn(version, def.Name)) continue;
            std::erase_if(def.Fields, [&](const FieldDef& f) { return !RunFileHasColumn(version, def.Name, f.Name); });
            db.CreateTable(def);
        }
        FileInfo.FileUserName = "Old user";
        FileInfoAddTable(db, DatabaseKind::Run, version);
    }
    DataOpenOldFile(path);
    EXPECT_EQ(Files.RunFileName, path);
    EXPECT_EQ(FileInfo.RunFileVersion, version);
    EXPECT_FALSE(RunFileHas("Inte"));
    EXPECT_TRUE(RunFileHas("Standard"));
    EXPECT_FALSE(RunFileHas("Sample", "FileSetupNumbers"));
    EXPECT_TRUE(RunFileHas("Sample", "FileSetupNames"));
    // Looks at the file itself, past the version checks above: opening an old run must not add the
    // missing tables or columns to it.
    Database db = Database::Open(path, true, true);
    EXPECT_FALSE(db.HasTable("Inte"));
    EXPECT_TRUE(db.HasField("Sample", "FileSetupNames"));
    EXPECT_FALSE(db.HasField("Run", "IZAF"));
}

TEST_F(RunFileTest, AForeignFileIsRefusedBeforeAnythingIsLogged) {
    const std::string setup = runs() + "SETUP.MDB";
    {
        Database db = Database::Create(setup);
        // A valid database with a file record, but of the Setup kind, so the refusal rests on the
        // kind and not on an unreadable file.
        FileInfoAddTable(db, DatabaseKind::Setup, 6.0f);
    }
    // Stands for a run that is already open; a refused open must leave its name in place.
    Files.RunFileName = "/runs/open.MDB";
    EXPECT_THROW(DataOpenOldFile(setup), Abort);
    EXPECT_EQ(op().boxes.back().text, "File " + setup + " is not a TARVELIN database");
    EXPECT_EQ(Log.LogBuffer, "");
    EXPECT_EQ(Files.RunFileName, "/runs/open.MDB");
}

TEST_F(RunFileTest, StandardsAreRefreshedUpToTheFirstMissingOne) {
    MakeStandardIndexFile({{5, "Quartz"}, {12, "Albite"}, {160, "Diopside"}});
    struct Case {
        std::vector<std::int16_t> numbers;
        std::vector<std::string> names;  // after the refresh
        std::string message;             // "" when all were found
    } cases[] = {
        {{}, {}, ""},
        {{12, 0, 5}, {"Albite", "stale", "Quartz"}, ""},
        {{160, 99, 5}, {"Diopside", "stale", "stale"}, "Standard number  99 was not found in "},
    };
    // The third case stops in the middle: 160 is found and renamed, 99 is missing and aborts, and
    // 5 stays "stale" although the database has it. In the second case the number 0 is passed over
    // without a message.
    for (const auto& c : cases) {
        op().boxes.clear();
        RunStandardList = {};
        RunStandardList.NumberOfStandards = static_cast<std::int16_t>(c.numbers.size());
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            // The run's lists count from 1, so entry i of the case goes to i + 1.
            RunStandardList.StandardNumbers[static_cast<int>(i) + 1] = c.numbers[i];
            RunStandardList.StandardNames[static_cast<int>(i) + 1] = "stale";
        }
        if (c.message.empty()) {
            DataLoadStandards();
            EXPECT_TRUE(op().boxes.empty());
        } else {
            EXPECT_THROW(DataLoadStandards(), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text, c.message + folder() + "STANDARD.MDB");
            EXPECT_EQ(op().boxes[0].title, "DataLoadStandards");
        }
        // The index is filled even when the run has no standards, and stays at 3 through repeated
        // loads instead of growing.
        EXPECT_EQ(StandardIndex.StandardIndexCount, 3);
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(RunStandardList.StandardNames[static_cast<int>(i) + 1], c.names[i]) << i;
    }
    EXPECT_EQ(RunStandardList.StandardDescriptions[1], "Diopside (database)");
}

TEST_F(RunFileTest, StandardsAreRefreshedFromTheShippedDatabase) {
    CopyShippedFile("STANDARD.MDB");
    RunStandardList.NumberOfStandards = 2;
    RunStandardList.StandardNumbers[1] = 103;
    RunStandardList.StandardNumbers[2] = 26;
    DataLoadStandards();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(RunStandardList.StandardNames[1], "Quartz");
    EXPECT_EQ(RunStandardList.StandardNames[2], "Fe metal");
    EXPECT_EQ(RunStandardList.StandardDescriptions[2], "Pure element");
    // A lower bound, so that adding standards to the shipped file does not break the test.
    EXPECT_GE(StandardIndex.StandardIndexCount, 150);
}

TEST_F(RunFileTest, CompactionKeepsEveryRowAndLeavesNoScratchFile) {
    const std::string path = NewRun("R2.MDB", 400);
    {
        Database db = Database::Open(path, true, false);
        // Leaves 150 of 400 rows. SQLite normally keeps the freed pages inside the file, which
        // gives the compaction something to shrink.
        db.Execute("DELETE FROM Line WHERE Number > ?", {150});
    }
    const auto before = Lines(path);
    const auto sizeBefore = std::filesystem::file_size(path);
    Files.RunFileName = path;
    DataCompact();
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Tarvelin database file " + path + " has been compacted");
    EXPECT_EQ(op().boxes[0].style, 64);
    EXPECT_EQ(Lines(path), before);
    EXPECT_LT(std::filesystem::file_size(path), sizeBefore);
    EXPECT_EQ(RunFolder(), std::vector<std::string>{"R2.MDB"});
    EXPECT_FALSE(std::filesystem::exists(folder() + "TEMP.MDB"));
    FileInfoLoadData(DatabaseKind::Run, path);  // still a run file with its File record
    EXPECT_EQ(FileInfo.FileTitle, "Basalt glasses");
    // Each raising of the hourglass was matched by a lowering; the failure test checks the same
    // after an Abort.
    EXPECT_EQ(op().hourglassDepth, 0);
}

TEST_F(RunFileTest, ALeftoverScratchFileIsRemovedButOneInUseIsNot) {
    const std::string path = NewRun("R3.MDB", 10);
    Files.RunFileName = path;
    {
        std::ofstream leftover(runs() + "TEMP.MDB");  // from a compaction that was killed
        leftover << "partial";
    }
    DataCompact();
    EXPECT_EQ(op().boxes.back().text, "Tarvelin database file " + path + " has been compacted");
    EXPECT_EQ(RunFolder(), std::vector<std::string>{"R3.MDB"});

    op().boxes.clear();
    // Held until the end of the test, so the listing below still shows TEMP.MDB: a scratch file in
    // use is neither deleted nor overwritten.
    test::HeldFile running(runs() + "TEMP.MDB");  // a compaction still at work
    EXPECT_THROW(DataCompact(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Cannot compact Tarvelin database because " + runs() + "TEMP.MDB already exists");
    EXPECT_EQ(op().boxes[0].style, 48);
    EXPECT_EQ(Lines(path).size(), 10u);
    EXPECT_EQ(RunFolder(), (std::vector<std::string>{"R3.MDB", "TEMP.MDB"}));
}

TEST_F(RunFileTest, AFailedCompactionLeavesTheRunIntact) {
    const std::string path = NewRun("R4.MDB", 20);
    Files.RunFileName = path;
    {
        // The block ends the lock before Lines() opens the run again.
        test::ForeignLock holder(path);  // another program holds the run open
        EXPECT_THROW(DataCompact(), Abort);
    }
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataCompact");
    EXPECT_EQ(op().boxes[0].style, 16);
    EXPECT_NE(op().boxes[0].text.find("is held by another program"), std::string::npos) << op().boxes[0].text;
    EXPECT_EQ(Lines(path).size(), 20u);
    EXPECT_EQ(RunFolder(), std::vector<std::string>{"R4.MDB"});
    EXPECT_EQ(op().hourglassDepth, 0);

    Files.RunFileName.clear();
    EXPECT_THROW(DataCompact(), Abort);
    EXPECT_EQ(op().boxes.back().text, "Tarvelin database file name is blank");
}

// Another program's commit during a compaction either lands before the copy
// or waits until the compacted run is in place: it is never lost.
TEST_F(RunFileTest, ACommitDuringCompactionIsKept) {
    const std::string path = NewRun("R5.MDB", 10);
    SQLite::Database other(path, SQLite::OPEN_READWRITE);
    // Takes the write lock at once, so the compaction starts while another connection has an
    // uncommitted row.
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO Line (LineToRow, LineOrder, Number, OnBeamCount) VALUES (9, 1, 999, 1)");
    bool committed = false;
    // Commits from inside DataCompact, the first time it pumps. The flag prevents a second COMMIT,
    // which would throw with no transaction open.
    onPump = [&] {
        if (!committed) other.exec("COMMIT");
        committed = true;
    };
    Files.RunFileName = path;
    DataCompact();
    // The callback refers to locals of this test and must not outlive them.
    onPump = nullptr;
    EXPECT_TRUE(committed);
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines.back().first, 999);
    // A connection still open on the replaced file cannot write into it unseen.
    EXPECT_THROW(other.exec("INSERT INTO Line (LineToRow, LineOrder, Number, OnBeamCount) VALUES (9, 2, 1000, 1)"),
                 SQLite::Exception);
    EXPECT_EQ(Lines(path).size(), 11u);
}

// The run keeps what the operator made of it: its permissions, a symbolic
// link leading to it, and a read-only run is not rewritten at all.
TEST_F(RunFileTest, CompactionKeepsTheRunsFileAsTheOperatorMadeIt) {
    struct Case {
        const char* name;
        unsigned mode;
        bool link;
        bool refused;
    } cases[] = {
        {"P1.MDB", 0640, false, false},
        {"P2.MDB", 0644, true, false},
        {"P3.MDB", 0444, false, true},
    };
    for (const auto& c : cases) {
        op().boxes.clear();
        std::filesystem::create_directories(runs() + "store");
        // The real file lies in store/, apart from the link in runs(), so the link and its target
        // have different folders.
        const std::string real = NewRun(std::string("store/") + c.name, 400);
        {
            Database db = Database::Open(real, true, false);
            db.Execute("DELETE FROM Line WHERE Number > ?", {10});
        }
        ::chmod(real.c_str(), c.mode);
        std::string run = real;
        if (c.link) {
            run = runs() + "link-" + c.name;
            std::filesystem::create_symlink(real, run);
        }
        const auto sizeBefore = std::filesystem::file_size(real);
        Files.RunFileName = run;
        if (c.refused) {
            EXPECT_THROW(DataCompact(), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text,
                      "Cannot compact Tarvelin database " + run + " because the file is read-only");
            EXPECT_EQ(std::filesystem::file_size(real), sizeBefore);
        } else {
            DataCompact();
            EXPECT_LT(std::filesystem::file_size(real), sizeBefore) << c.name;
        }
        struct stat st {};
        // Uses lstat, which does not follow links, so a real file replaced by a link would be
        // noticed.
        ASSERT_EQ(::lstat(real.c_str(), &st), 0);
        // The mask drops the file type and keeps the permission bits, including set-id and sticky.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        if (c.link) {
            EXPECT_TRUE(std::filesystem::is_symlink(run));
        }
        ::chmod(real.c_str(), 0644);
        EXPECT_EQ(Lines(run).size(), 10u) << c.name;
        EXPECT_FALSE(std::filesystem::exists(runs() + "store/TEMP.MDB"));
    }
}

// A run whose writer was killed mid-save opens, loads and compacts with the
// rows committed before the crash.
TEST_F(RunFileTest, ARunLeftByACrashedWriterOpensAndCompacts) {
    const std::string path = NewRun("R6.MDB", 0);
    test::KillWriterMidTransaction(
        path, "DELETE",
        "INSERT INTO Line (LineToRow, LineOrder, Number, OnBeamCount) VALUES (?1, 1, ?1, length(hex(randomblob(300))))",
        7, 3000);
    // Confirms that the crash left a rollback journal; without one the test would not exercise
    // recovery.
    ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
    FileInfo = {};
    DataOpenOldFile(path);
    EXPECT_EQ(FileInfo.FileTitle, "Basalt glasses");
    // Needs no path set here, as DataOpenOldFile has already put it into Files.RunFileName.
    DataCompact();
    EXPECT_EQ(op().boxes.back().text, "Tarvelin database file " + path + " has been compacted");
    // Only the 7 committed rows remain; those of the interrupted transaction are rolled back
    // through the journal.
    EXPECT_EQ(Lines(path).size(), 7u);
}

}  // namespace
}  // namespace tarvelin
