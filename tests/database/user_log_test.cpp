/*
 * Exercises the log of who worked on which run file, from creating it to filling a form from it.
 * UserSaveRecord adds a numbered row to the file named by Files.UserDatabaseFile, creating that
 * file when it is missing, and UserGetLastRecord copies the newest matching row into a
 * UserFormTexts. The tests read stored rows back from the file itself and find messages in
 * op().boxes, which gathers them until it is cleared. A refused call shows up as a thrown Abort
 * together with a box.
 */
#include "database/user_log.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/program_data.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database_fixture.h"

namespace tarvelin {
namespace {

class UserLogTest : public test::DatabaseTest {
protected:

    // Derives the description and the first custom text from the title, so a lookup that mixed two
    // rows would show. The second custom text is left unset and ModifiedDates is blank, which lets
    // the tests see how missing values are handled.
    static UserRecord Record(const std::string& name, const std::string& title) {
        UserRecord r;
        r.Versions = 6.09f;
        r.Files = "/runs/" + name + ".MDB";
        r.Names = name;
        r.Titles = title;
        r.Descriptions = title + " description";
        r.Custom1 = "c1 " + title;
        r.StartDateTimes = 46000.25;
        r.StopDateTimes = 46000.5;
        r.CreatedDates = FileInfoDateText(45999.0);
        r.ModifiedDates = "";
        return r;
    }

    // Opens the file afresh on each call, so the pairs come from what was stored. They stay in
    // table order, which the comparisons with numbered rows rely on.
    std::vector<std::pair<int, std::string>> Rows() {
        Database db = Database::Open(Files.UserDatabaseFile, true, true);
        std::vector<std::pair<int, std::string>> rows;
        for (Recordset rs = db.OpenTable("User"); !rs.Eof(); rs.MoveNext())
            rows.emplace_back(rs.Long("Rows"), rs.Text("Titles"));
        return rows;
    }
};

TEST_F(UserLogTest, RecordsAreNumberedFromOneAndCreateTheLogFirst) {
    UserSaveRecord(Record("Ada", "first"));
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Creating a new User database: " + folder() +
                                          "USER.MDB. It records who worked on which run file and when; it is "
                                          "created once, the first time it is needed.");
    UserSaveRecord(Record("Ada", std::string(70, 't')));  // cut to 64 though the column holds 255
    EXPECT_EQ(Rows(), (std::vector<std::pair<int, std::string>>{{1, "first"}, {2, std::string(64, 't')}}));
    Database db = Database::Open(Files.UserDatabaseFile, true, true);
    Recordset rs = db.OpenTable("User");
    EXPECT_EQ(rs.Text("Files"), "/runs/Ada.MDB");
    EXPECT_DOUBLE_EQ(rs.Date("CreatedDates"), 45999.0);
    // The blank ModifiedDates text is stored as Null, while the CreatedDates text turns back into
    // day 45999.
    EXPECT_TRUE(rs.Get("ModifiedDates").IsNull());
    EXPECT_EQ(rs.Text("Custom1"), "c1 first");
    EXPECT_EQ(db.OpenTable("File").Text("Type"), "USER");
}

// "ADA" matches rows 1 (Adams) and 3 (adamson); row 3 was saved later, so its title "newest" is
// expected.
TEST_F(UserLogTest, LookUpFindsTheLastRecordOfANamePrefix) {
    UserSaveRecord(Record("Adams", "older"));
    UserSaveRecord(Record("O'Neil", "quoted"));
    UserSaveRecord(Record("adamson", "newest"));
    UserSaveRecord(Record("Bea", "other"));
    UserSaveRecord(Record("J\xC3\xB6rg", "accented"));  // Jörg
    struct Case {
        std::string typed;
        std::string title;  // "" leaves the texts alone
    } cases[] = {
        {"Ad", ""},             // under three letters: nothing looked up
        {"ADA", "newest"},      // letter case ignored, last record wins
        {"Adams", "newest"},    // a prefix of "adamson" too
        {"O'Neil", "quoted"},   // an apostrophe is no trouble
        {"O%N", ""},            // wildcards in the name match only themselves
        {"Zed", ""},
        {"x' OR '1'='1", ""},
        {"J\xC3\xB6", ""},           // two letters, though three bytes
        {"J\xC3\x96R", "accented"},  // JÖR: every letter's case ignored
    };
    for (const auto& c : cases) {
        // All the texts start as "keep", so an untouched form can be told from one filled with
        // blanks.
        UserFormTexts texts{"keep", "keep", "keep", "keep", "keep"};
        UserGetLastRecord(c.typed, texts);
        const std::string want = c.title.empty() ? "keep" : c.title;
        EXPECT_EQ(texts.TextTitle, want) << c.typed;
        if (!c.title.empty()) {
            EXPECT_EQ(texts.TextDescription, c.title + " description");
            EXPECT_EQ(texts.TextCustom1, "c1 " + c.title);
            // Record sets no second custom text, so a match has to overwrite "keep" with a blank.
            EXPECT_EQ(texts.TextCustom2, "");
        }
    }
}

TEST_F(UserLogTest, AnOldLogNeitherStoresNorOffersCustomTexts) {
    // A usage log written by version 2.0: its File record predates the custom texts.
    const std::string path = folder() + "USER.MDB";
    {
        // The inner scope destroys db before UserSaveRecord opens the same path.
        Database db = Database::Create(path);
        db.CreateTable({"User",
                        {LongField("Rows"), TextField("Names", 64), TextField("Files", 128), DateField("CreatedDates"),
                         DateField("ModifiedDates"), SingleField("Versions"), TextField("Titles", 255),
                         TextField("Descriptions", 255), DateField("StartDateTimes"), DateField("StopDateTimes")},
                        {}});
        FileInfoAddTable(db, DatabaseKind::User, 2.0f);
    }
    UserSaveRecord(Record("Ada", "kept"));
    // This table has no custom columns, so the lookup must fill the title yet leave these "keep"
    // texts as they are.
    UserFormTexts texts{"", "", "keep", "keep", "keep"};
    UserGetLastRecord("Ada", texts);
    EXPECT_EQ(texts.TextTitle, "kept");
    EXPECT_EQ(texts.TextCustom1, "keep");
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(UserLogTest, BlankNamesAndBadDatesAreReported) {
    Files.UserDatabaseFile.clear();
    EXPECT_THROW(UserSaveRecord(Record("Ada", "t")), Abort);
    EXPECT_EQ(op().boxes.back().text, "User data file name is blank");
    EXPECT_EQ(op().boxes.back().title, "UserSaveRecord");
    UserFormTexts texts;
    EXPECT_THROW(UserGetLastRecord("Ada", texts), Abort);
    EXPECT_EQ(op().boxes.back().title, "UserGetLastRecord");
    EXPECT_THROW(UserOpenNewFile(""), Abort);
    EXPECT_EQ(op().boxes.back().text, "The user database file name is blank");

    Files.UserDatabaseFile = folder() + "USER.MDB";
    // This save creates the log and so adds a box of its own; the checks below therefore look at
    // the last box.
    UserSaveRecord(Record("Ada", "good"));
    UserRecord bad = Record("Ada", "bad");
    // "yesterday" cannot be read as a date, and the whole record is refused: the count stays at 1,
    // from the good save.
    bad.ModifiedDates = "yesterday";
    EXPECT_THROW(UserSaveRecord(bad), Abort);
    EXPECT_EQ(op().boxes.back().title, "UserSaveRecord");
    EXPECT_EQ(op().boxes.back().style, 16);
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(UserLogTest, ANewLogReplacesTheOldOneAndOpenedLogsAreChecked) {
    UserSaveRecord(Record("Ada", "first"));
    // The first save left its creation box here, which would fail the check that replacing the log
    // shows nothing.
    op().boxes.clear();
    UserOpenNewFile(Files.UserDatabaseFile);  // replaces it without asking
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_TRUE(Rows().empty());
    UserFormOpenOldFile(Files.UserDatabaseFile);
    EXPECT_EQ(FileInfo.FileType, "USER");
    const std::string setup = folder() + "SETUP.MDB";
    {
        Database db = Database::Create(setup);
        FileInfoAddTable(db, DatabaseKind::Setup, 6.0f);
    }
    // A refused open must leave the path alone, or later saves would go to the setup file.
    const std::string before = Files.UserDatabaseFile;
    EXPECT_THROW(UserFormOpenOldFile(setup), Abort);
    EXPECT_EQ(Files.UserDatabaseFile, before);
}

}  // namespace
}  // namespace tarvelin
