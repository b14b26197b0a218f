/*
 * Tests the file information window, which shows a database's File record and lets the operator
 * edit it. FileInfoLoad reads the record into the global FileInfo and from there into the texts of
 * FileInfoWindow. FileInfoShow does the same, opens the window and saves on OK; when a save fails
 * the window stays open for another answer. Answers are queued beforehand in fileInfoAnswers: a
 * function that edits the window's texts, then false for Cancel, with OK as the default.
 * FileInfoUserChange fills in texts from the usage log once a user name is typed.
 */
#include "database/file_information.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors.h"
#include "base/globals.h"
#include "base/settings.h"
#include "database/database_fixture.h"
#include "database/file_info.h"
#include "database/plain_sqlite.h"
#include "database/user_log.h"

namespace tarvelin {
namespace {

class FileInformationTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The window's texts are global and would otherwise carry over from one test into the
        // next.
        FileInfoWindow = {};
    }
    void TearDown() override {
        FileInfoWindow = {};
        DatabaseTest::TearDown();
    }

    // A run file whose File record some program version wrote; files before
    // 2.05 have no custom texts.
    std::string MakeRun(const std::string& name, float version) {
        const std::string path = folder() + name;
        Database db = Database::Create(path);
        TableDef def = FileTableDef();
        // Without the custom columns, anything that reads or writes them on an old file fails,
        // which is what makes such a file a real test of the version check.
        if (version < FileCustomTextsVersion) def.Fields.resize(5);
        db.CreateTable(def);
        Recordset rs = db.OpenTable("File");
        rs.AddNew();
        rs.Set("Type", "TARVELIN");
        rs.Set("Version", version);
        rs.Set("Title", "Basalt run");
        rs.Set("User", "Ada");
        rs.Set("Description", "Glass standards");
        if (version >= FileCustomTextsVersion) rs.Set("Custom1", "Geology");
        rs.Update();
        return path;
    }

    struct Stored {
        std::string user, title, description, custom1;
    };
    static Stored Read(const std::string& path) {
        Database db = Database::Open(path, true, true);
        Recordset rs = db.OpenTable("File");
        Stored s{rs.Text("User"), rs.Text("Title"), rs.Text("Description"), ""};
        // Old files have no Custom1 column to ask for, so the text stays empty for them.
        if (rs.Single("Version") >= FileCustomTextsVersion) s.custom1 = rs.Text("Custom1");
        return s;
    }

    // Built from the global Settings before the test body runs; the first test below changes the
    // custom labels there.
    test::Restore<ProgramSettings> settings_{Settings};
};

TEST_F(FileInformationTest, LoadFillsEveryFieldOfTheWindow) {
    Settings.CustomLabel1 = "Department";
    Settings.CustomLabel2 = "Account #";
    Settings.CustomLabel3 = "Project";
    const std::string path = MakeRun("run.mdb", 6.09f);
    FileInfoLoad(DatabaseKind::Run, path);
    const FileInfoWindowTexts& w = FileInfoWindow;
    EXPECT_EQ(w.LabelFileName, path);
    // The version is formatted with a leading blank, the place a minus sign would take.
    EXPECT_EQ(w.LabelVersion, " 6.09");
    EXPECT_EQ(w.LabelType, "TARVELIN");
    EXPECT_EQ(w.TextUser, "Ada");
    EXPECT_EQ(w.TextTitle, "Basalt run");
    EXPECT_EQ(w.TextDescription, "Glass standards");
    EXPECT_EQ(w.TextCustom1, "Geology");
    // The labels come from the program's settings, while the texts beside them come from the file.
    EXPECT_EQ(w.LabelCustom1, "Department");
    EXPECT_EQ(w.LabelCustom2, "Account #");
    EXPECT_EQ(w.LabelCustom3, "Project");
    EXPECT_EQ(w.LabelDateCreated, FileInfoDateText(clock().Now()));
    EXPECT_EQ(w.LabelLastUpdated, FileInfoDateText(clock().Now()));
    EXPECT_FALSE(w.LabelDateModified.empty());

    // A file that fails its checks leaves the window as it was.
    op().boxes.clear();
    // The file is checked before the window is filled, so a failed load still shows the earlier
    // run.
    EXPECT_THROW(FileInfoLoad(DatabaseKind::Run, folder() + "gone.mdb"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "FileInfoLoadData");
    EXPECT_EQ(FileInfoWindow.LabelFileName, path);
}

TEST_F(FileInformationTest, OkStoresTheEditsAndAReloadShowsThem) {
    struct Case {
        float version;
        const char* storedCustom1;  // older files keep no custom texts
    };
    // to_string gives the two versions different file names, such as v6.090000.mdb, so the second
    // round works on its own file.
    for (const Case c : {Case{6.09f, "Mineralogy"}, Case{2.0f, ""}}) {
        const std::string path = MakeRun("v" + std::to_string(c.version) + ".mdb", c.version);
        op().fileInfoAnswers.push_back({[](FileInfoWindowTexts& w) {
            w.TextUser = "Grace";
            w.TextTitle = std::string(70, 't');  // the column holds 64
            w.TextDescription = "Olivine traverse\r\nsecond line";
            w.TextCustom1 = "Mineralogy";
        }});
        EXPECT_TRUE(FileInfoShow(DatabaseKind::Run, path)) << c.version;
        EXPECT_FALSE(Flags.CancelFlag);
        ASSERT_EQ(op().fileInfoShown.size(), 1u);
        EXPECT_EQ(op().fileInfoShown[0].TextUser, "Ada");  // what the window opened with

        // Emptied so that the texts checked next can come only from the file, not from the edit
        // still standing in the window.
        FileInfoWindow = {};
        FileInfoLoad(DatabaseKind::Run, path);
        EXPECT_EQ(FileInfoWindow.TextUser, "Grace");
        EXPECT_EQ(FileInfoWindow.TextTitle, std::string(64, 't'));
        EXPECT_EQ(FileInfoWindow.TextDescription, "Olivine traverse\r\nsecond line");
        // For version 2.0 the typed text is dropped without a box, since the file has no column
        // for it.
        EXPECT_EQ(FileInfoWindow.TextCustom1, c.storedCustom1) << c.version;
        EXPECT_TRUE(op().boxes.empty());
        // The next round again expects a single window shown.
        op().fileInfoShown.clear();
    }
}

TEST_F(FileInformationTest, CancelAfterEditingChangesNothing) {
    const std::string path = MakeRun("run.mdb", 6.09f);
    op().fileInfoAnswers.push_back({[](FileInfoWindowTexts& w) { w.TextTitle = "Changed"; }, false});
    EXPECT_FALSE(FileInfoShow(DatabaseKind::Run, path));
    // Cancel is reported twice, by the false result and by this flag; an OK leaves the flag down.
    EXPECT_TRUE(Flags.CancelFlag);
    EXPECT_EQ(Read(path).title, "Basalt run");
    EXPECT_EQ(FileInfo.FileTitle, "Basalt run");  // the globals keep what was loaded
}

TEST_F(FileInformationTest, AFailedSaveKeepsTheWindowOpenAndWritesNothing) {
    const std::string path = MakeRun("run.mdb", 6.09f);
    // The first answer blanks the file name and changes the title, so the OK is refused. The
    // second restores just the name, and the title "Nowhere" found in the file at the end proves
    // the edit survived in the open window.
    op().fileInfoAnswers.push_back({[](FileInfoWindowTexts& w) {
        w.LabelFileName.clear();
        w.TextTitle = "Nowhere";
    }});
    // The second answer finds the window still open.
    op().fileInfoAnswers.push_back({[&](FileInfoWindowTexts& w) { w.LabelFileName = path; }});
    EXPECT_TRUE(FileInfoShow(DatabaseKind::Run, path));
    ASSERT_EQ(op().boxes.size(), 1u);  // the warning alone: no attempt to write a blank name
    EXPECT_EQ(op().boxes[0].title, "FileInfoSave");
    EXPECT_EQ(op().boxes[0].text, "The database file name is blank");
    EXPECT_EQ(op().boxes[0].style, 48);
    EXPECT_EQ(Read(path).title, "Nowhere");

    // A file that went away is reported; the window stays open until cancelled.
    op().boxes.clear();
    const std::string other = MakeRun("other.mdb", 6.09f);
    // The file disappears after the load and before the save, so the failure is met while writing.
    // The second answer makes no edit and cancels, because this save could not succeed on another
    // try.
    op().fileInfoAnswers.push_back({[&](FileInfoWindowTexts&) { std::filesystem::remove(other); }});
    op().fileInfoAnswers.push_back({nullptr, false});
    EXPECT_FALSE(FileInfoShow(DatabaseKind::Run, other));
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "FileInfoSaveData");
    // The failed save must not bring the file back by creating it.
    EXPECT_FALSE(std::filesystem::exists(other));
}

// The run's File record refused: the window stays open on the edit. A Cancel
// then leaves the file and the program's texts as the file holds them; once
// the file takes it, a second OK stores the edit.
TEST_F(FileInformationTest, ARefusedSaveLeavesTheProgramsTextsAsTheFileHoldsThemUntilTheFileTakesThem) {
    const std::string path = MakeRun("run.mdb", 6.09f);
    const auto refuse = [&] {
        // Updates and inserts are both blocked, so the save is refused whichever way it writes the
        // record. The triggers' text "locked" is looked for in the box to show that the failure
        // came from here. A failed ASSERT leaves just the lambda, and the test would go on.
        ASSERT_TRUE(test::PlainSqlite(path).Exec(
            "CREATE TRIGGER refuseEdit BEFORE UPDATE ON File BEGIN SELECT RAISE(ABORT, 'locked'); END; "
            "CREATE TRIGGER refuseAdd BEFORE INSERT ON File BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    };
    const auto allow = [&] {
        ASSERT_TRUE(test::PlainSqlite(path).Exec("DROP TRIGGER refuseEdit; DROP TRIGGER refuseAdd"));
    };
    const auto edit = [](FileInfoWindowTexts& w) {
        w.TextTitle = "Changed";
        w.TextUser = "Grace";
    };
    // Cancel has to come first: it leaves the file as made, while the OK round stores "Changed"
    // and would spoil the original texts the Cancel round expects.
    for (const bool secondOk : {false, true}) {
        SCOPED_TRACE(secondOk ? "OK again once allowed" : "Cancel");
        refuse();
        op().boxes.clear();
        op().fileInfoAnswers.push_back({edit});
        // The second answer lifts the block while the window is open and edits nothing, so what
        // gets stored is the text kept from the first, refused answer.
        if (secondOk)
            op().fileInfoAnswers.push_back({[&](FileInfoWindowTexts&) { allow(); }});
        else
            op().fileInfoAnswers.push_back({nullptr, false});
        EXPECT_EQ(FileInfoShow(DatabaseKind::Run, path), secondOk);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "FileInfoSaveData");
        EXPECT_NE(op().boxes[0].text.find("locked"), std::string::npos) << op().boxes[0].text;
        // Read before the triggers are dropped, to see the record as the refused save left it.
        const Stored stored = Read(path);
        if (!secondOk) {
            // The next round creates the triggers again, which fails while ones of the same name
            // exist.
            allow();
            EXPECT_EQ(stored.title, "Basalt run");
            EXPECT_EQ(stored.user, "Ada");
            // The edit may enter FileInfo only once the file has taken it; otherwise the program
            // would go on with texts that were never stored.
            EXPECT_EQ(FileInfo.FileTitle, "Basalt run");
            EXPECT_EQ(FileInfo.FileUserName, "Ada");
            continue;
        }
        EXPECT_EQ(stored.title, "Changed");
        EXPECT_EQ(stored.user, "Grace");
        EXPECT_EQ(stored.description, "Glass standards");
        EXPECT_EQ(FileInfo.FileTitle, "Changed");
        EXPECT_EQ(FileInfo.FileUserName, "Grace");
    }
}

TEST_F(FileInformationTest, TypingAKnownUserFillsTheTextsFromTheUsageLog) {
    // One entry in the usage log for the user Adams, whose texts differ from those of the run
    // file, so it is plain which of the two ended up in the window.
    UserRecord r;
    r.Versions = 6.09f;
    r.Files = "/runs/a.mdb";
    r.Names = "Adams";
    r.Titles = "Garnet profiles";
    r.Descriptions = "Zoned garnets";
    r.Custom1 = "Petrology";
    r.StartDateTimes = r.StopDateTimes = 46000.5;
    UserSaveRecord(r);
    op().boxes.clear();  // the notice that the log was created

    struct Case {
        const char* executable;
        const char* typed;
        const char* title;  // after typing
    };
    const Case cases[] = {
        {"tarvelin", "Ad", "Basalt run"},        // under three characters: nothing looked up
        {"tarvelin", "ada", "Garnet profiles"},  // a prefix, any letter case
        {"tarvelin", "Bea", "Basalt run"},       // an unknown user changes nothing
        {"tarvtest", "Adams", "Basalt run"},     // another program looks nothing up
    };
    const std::string path = MakeRun("run.mdb", 6.09f);
    for (const auto& c : cases) {
        Files.ExecutableName = c.executable;
        // Loading again puts the run's own texts back, so a fill from the case before cannot pass
        // for a result of this one.
        FileInfoLoad(DatabaseKind::Run, path);
        FileInfoWindow.TextUser = c.typed;
        // Called by hand in place of the window, right after the name has changed.
        FileInfoUserChange();
        EXPECT_EQ(FileInfoWindow.TextTitle, c.title) << c.executable << " " << c.typed;
        const bool filled = std::string(c.title) == "Garnet profiles";
        EXPECT_EQ(FileInfoWindow.TextDescription, filled ? "Zoned garnets" : "Glass standards") << c.typed;
        EXPECT_EQ(FileInfoWindow.TextCustom1, filled ? "Petrology" : "Geology") << c.typed;
    }
    // Neither a short name, an unknown user nor another program is worth a message; the lookup
    // just does nothing.
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
