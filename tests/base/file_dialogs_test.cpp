/*
 * Checks the file and folder dialogs: what each one asks for, and how the chosen name is completed
 * and tested before the caller may use it. The scripted operator op() supplies queued answers and
 * records every request; with no answer queued a file dialog counts as cancelled and throws Abort.
 * Proposed names and the start folder depend on the globals Files.RunFileName and
 * Settings.UserDataDirectory, so a test sets these before the call. A refused choice still reaches
 * the caller's variable, and error texts are read from the recorded message boxes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/settings.h"
#include "base/text.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Points the user data folder into the test's own program folder, which makes the dialogs' start
// folder predictable. The folder is only named here, not created.
class FileDialogTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        Settings.UserDataDirectory = folder() + "UserData";
    }

private:
    // As a member it is constructed before SetUp runs, so it takes hold of Settings before the
    // test changes them.
    test::Restore<ProgramSettings> savedSettings_{Settings};
};

// A save dialog offers only the type's own files; an open dialog all files too,
// and no made-up name to open.
TEST_F(FileDialogTest, EachFileTypeSetsFilterTitleAndProposedName) {
    // Mode 0 saves, mode 1 saves and asks before overwriting, mode 2 opens. A filter is a row of
    // pairs, each a description and a pattern, with a bar after every part.
    struct Case {
        const char* type;
        std::int16_t mode;
        const char* filter;
        const char* title;
        const char* proposed;
    };
    // The type is matched without regard to case, as the \"dat\" row shows, and the proposed name
    // is in lower case whichever way the type is written.
    const Case cases[] = {
        {"DAT", 0, "ASCII Data Files (*.DAT)|*.DAT|", "Open File To Save ASCII Data To",
         "untitled.dat"},
        {"dat", 2, "ASCII Data Files (*.DAT)|*.DAT|All Files (*.*)|*.*|", "Open File To Read ASCII Data From", ""},
        {"POS", 1, "ASCII Position Files (*.POS)|*.POS|",
         "Open File To Export POS Position Data To", "untitled.pos"},
        {"LEP", 2, "LEP Position Files (*.LEP)|*.LEP|All Files (*.*)|*.*|",
         "Open File To Import LEP Position Data From", ""},
        {"POS", 2, "ASCII Position Files (*.POS)|*.POS|All Files (*.*)|*.*|",
         "Open File To Import POS Position Data From", ""},
        {"TXT", 0, "Tarvelin Text Files (*.TXT)|*.TXT|", "Open File To Export Tarvelin Data To",
         "untitled.txt"},
        {"OUT", 2, "Tarvelin Output Files (*.OUT)|*.OUT|All Files (*.*)|*.*|",
         "Open File To Input Tarvelin Data From", ""},
        {"XLS", 0, "Excel Files (*.XLS)|*.XLS|", "Open File To Output Excel Data To",
         "untitled.xls"},
        {"XLSX", 1, "Excel Files (*.XLSX)|*.XLSX|", "Open File To Output Excel Data To",
         "untitled.xlsx"},
        {"BMP", 0, "Bitmap Image Files (*.BMP)|*.BMP|", "Open File To Output Bitmap Image To",
         "untitled.bmp"},
        {"BMP", 2, "Bitmap Image Files (*.BMP)|*.BMP|All Files (*.*)|*.*|", "Open File To Input Bitmap Image From",
         ""},
        {"PCC", 1, "Tarvelin Column Condition Files (*.PCC)|*.PCC|",
         "Open File To Output Tarvelin Column Condition To", "untitled.pcc"},
        {"PCC", 2, "Tarvelin Column Condition Files (*.PCC)|*.PCC|All Files (*.*)|*.*|",
         "Open File To Input Tarvelin Column Condition From", ""},
    };
    for (const auto& c : cases) {
        op().fileRequests.clear();
        std::string name;
        // A cancelled dialog is enough here, because the request is recorded before the Abort.
        EXPECT_THROW(IOGetFileName(c.mode, c.type, name), Abort) << c.type;  // nothing queued: cancelled
        ASSERT_EQ(op().fileRequests.size(), 1u);
        const auto& r = op().fileRequests[0];
        EXPECT_EQ(r.filter, c.filter) << c.type;
        EXPECT_EQ(r.title, c.title) << c.type;
        EXPECT_EQ(r.fileName, c.proposed) << c.type << c.mode;
        EXPECT_EQ(r.save, c.mode != 2);
        // Both save modes set save, but only mode 1 asks the dialog to confirm an overwrite.
        EXPECT_EQ(r.confirmOverwrite, c.mode == 1);
        EXPECT_EQ(r.mustExist, c.mode == 2);
        // The extension a name without one gets is the proposed name's.
        EXPECT_EQ(r.defaultExtension, LCase(c.type)) << c.type;
        EXPECT_EQ(r.startFolder, Settings.UserDataDirectory);
    }
    EXPECT_TRUE(op().boxes.empty());  // a cancel has no message
}

TEST_F(FileDialogTest, CallersNameIsProposedUnlessARunNamesTheOutput) {
    std::string name = "/d/mine.dat";
    op().fileAnswers = {std::string("/d/mine.dat")};
    IOGetFileName(0, "DAT", name);
    EXPECT_EQ(op().fileRequests.back().fileName, "/d/mine.dat");

    // The folder name has a dot of its own, so the extension must be replaced in the last part of
    // the path: /Runs.2024/Basalt.mdb gives /Runs.2024/Basalt.out.
    Files.RunFileName = "/Runs.2024/Basalt.mdb";
    const std::pair<const char*, const char*> proposals[] = {{"OUT", ".out"}, {"XLS", ".xls"}, {"XLSX", ".xlsx"}};
    for (const auto& [type, extension] : proposals) {
        // Set again in each round so that there is a caller's name for the run's name to win over.
        name = "/d/mine.out";
        EXPECT_THROW(IOGetFileName(0, type, name), Abort);
        EXPECT_EQ(op().fileRequests.back().fileName, std::string("/Runs.2024/Basalt") + extension);
    }
}

// An open dialog starts with the name it is given only when that file is
// there: a name of a file that does not exist, even one the program itself
// proposes, leaves the dialog showing its folder.
TEST_F(FileDialogTest, OpenDialogProposesOnlyAFileThatExists) {
    std::filesystem::create_directories(Settings.UserDataDirectory);
    WriteFile("setup.dat", "kept");
    WriteFile("UserData/mount.pos", "kept");
    // This file exists, yet the first case expects an empty proposal: the default name is not
    // offered for opening even when such a file is there.
    WriteFile("UserData/untitled.pos", "kept");
    WriteFile("Basalt.out", "kept");
    WriteFile("Basalt.mdb", "run");
    // With an open run, OUT proposes the run's name with .out, but only if that file exists:
    // Basalt.out does, /nowhere/Basalt.out does not. MDB falls back to the pattern *.mdb instead
    // of an empty name.
    struct Case {
        const char* type;  // "MDB": the run database dialog
        std::string given;
        std::string run;   // the open run ("" none)
        std::string proposed;
    } const cases[] = {
        {"POS", "", "", ""},
        {"POS", "mount.pos", "", "mount.pos"},  // in the dialog's folder
        {"POS", "lost.pos", "", ""},
        {"DAT", folder() + "setup.dat", "", folder() + "setup.dat"},
        {"DAT", folder() + "SETUP.DAT.missing", "", ""},
        {"DAT", folder(), "", ""},  // a folder is no file to open
        {"OUT", "", "", ""},
        {"OUT", "", "/nowhere/Basalt.mdb", ""},
        {"OUT", "", folder() + "Basalt.mdb", folder() + "Basalt.out"},
        {"MDB", "", "", "*.mdb"},
        {"MDB", folder() + "Basalt.mdb", "", folder() + "Basalt.mdb"},
        {"MDB", folder() + "Granite.mdb", "", "*.mdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.given);
        // Assigned in every round, also when empty, so that no run is carried over from an earlier
        // case.
        Files.RunFileName = c.run;
        std::string name = c.given;
        // Run databases have a dialog function of their own; IOGetFileName refuses the type MDB.
        if (std::string(c.type) == "MDB")
            EXPECT_THROW(IOGetMDBFileName(FileDialogMode::Open, name), Abort);
        else
            EXPECT_THROW(IOGetFileName(FileDialogMode::Open, c.type, name), Abort);
        ASSERT_FALSE(op().fileRequests.empty());
        EXPECT_EQ(op().fileRequests.back().fileName, c.proposed);
        EXPECT_EQ(op().fileRequests.back().startFolder, folder() + "UserData");
    }
    // Saving still proposes a name to save under.
    Files.RunFileName.clear();
    std::string name;
    // The same type that opened with an empty name now gets one, since a save does not need the
    // file to exist.
    EXPECT_THROW(IOGetFileName(FileDialogMode::SaveNew, "POS", name), Abort);
    EXPECT_EQ(op().fileRequests.back().fileName, "untitled.pos");
}

TEST_F(FileDialogTest, ChosenNameMustCarryTheTypesExtension) {
    struct Case {
        const char* chosen;
        bool accepted;
    };
    // The extension is compared without regard to case. In /d.dat/a the dot belongs to the folder,
    // so the file has no extension and is refused.
    const Case cases[] = {{"/d/a.dat", true}, {"/d/A.DAT", true}, {"/d/a.txt", false}, {"/d.dat/a", false}};
    for (const auto& c : cases) {
        op().boxes.clear();
        std::string name;
        op().fileAnswers = {std::string(c.chosen)};
        if (c.accepted) {
            IOGetFileName(2, "DAT", name);
        } else {
            EXPECT_THROW(IOGetFileName(2, "DAT", name), Abort) << c.chosen;
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, "IOGetFileName");
            EXPECT_EQ(op().boxes[0].text, "Missing or wrong .DAT extension in data file name");
        }
        EXPECT_EQ(name, c.chosen);  // the caller sees the chosen name either way
    }
}

// A name to save under without an extension gets the type's, in the case
// the proposed name has, so that a typed name and a proposed one of the same
// file are one file on a disk that tells cases apart; one with another
// extension is still refused, and one typed with an extension keeps it.
TEST_F(FileDialogTest, SavingAddsTheExtensionToANameWithout) {
    // A name ending in a dot counts as having no extension, so /d/film. becomes /d/film.txt with a
    // single dot. In /d.x/scan the folder's dot does not count, and .dat is still added.
    struct Case {
        const char* type;
        const char* chosen;
        const char* saved;  // nullptr: refused
    } const cases[] = {
        {"DAT", "/d/scan", "/d/scan.dat"},     {"TXT", "/d/film.", "/d/film.txt"},
        {"DAT", "/d.x/scan", "/d.x/scan.dat"}, {"dat", "/d/scan", "/d/scan.dat"},
        {"POS", "/d/mount", "/d/mount.pos"},   {"XLSX", "/d/book", "/d/book.xlsx"},
        {"DAT", "/d/scan.DAT", "/d/scan.DAT"}, {"TXT", "/d/film.txt", "/d/film.txt"},
        {"TXT", "/d/film.dat", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        op().boxes.clear();
        std::string name;
        op().fileAnswers = {std::string(c.chosen)};
        // A null saved name selects the refusal branch, whose message can name .TXT outright
        // because the only refused case has that type.
        if (c.saved) {
            IOGetFileName(0, c.type, name);
            EXPECT_EQ(name, c.saved);
            EXPECT_TRUE(op().boxes.empty());
        } else {
            EXPECT_THROW(IOGetFileName(0, c.type, name), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text, "Missing or wrong .TXT extension in data file name");
        }
    }
    // Opening names an existing file as it is.
    std::string name;
    op().fileAnswers = {std::string("/d/scan")};
    // Nothing is added in open mode, so the bare name fails the extension check, although the
    // caller still receives it.
    EXPECT_THROW(IOGetFileName(2, "DAT", name), Abort);
    EXPECT_EQ(name, "/d/scan");
}

// MDB is a real type elsewhere, but not one that IOGetFileName knows. The type is checked before a
// dialog is shown, so the caller's name stays as it was.
TEST_F(FileDialogTest, UnknownFileTypeIsReportedAndShowsNoDialog) {
    std::string name = "kept.dat";
    EXPECT_THROW(IOGetFileName(0, "MDB", name), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "IOGetFileName");
    EXPECT_EQ(op().boxes[0].text, "Invalid procedure call or argument");
    EXPECT_EQ(op().boxes[0].style, 16);
    EXPECT_TRUE(op().fileRequests.empty());
    EXPECT_EQ(name, "kept.dat");
}

TEST_F(FileDialogTest, SavingRefusesReservedNamesButOpeningDoesNot) {
    std::string name;
    op().fileAnswers = {std::string("/d/MOTORS.DAT")};
    // The extension is right, so the refusal comes from the check for reserved names, and the box
    // carries that check's title.
    EXPECT_THROW(IOGetFileName(1, "DAT", name), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "MiscCheckName");

    // Queued again because the first call used up its answer. The same name passes in mode 2,
    // since opening such a file does not replace it.
    op().fileAnswers = {std::string("/d/MOTORS.DAT")};
    IOGetFileName(2, "DAT", name);
    EXPECT_EQ(name, "/d/MOTORS.DAT");
}

TEST_F(FileDialogTest, ReplacingAFileLeavesItForTheCallerToOverwrite) {
    WriteFile("old.dat", "keep until written");
    std::string name;
    op().fileAnswers = {folder() + "old.dat"};
    // Mode 1 only settles the name. The old contents have to survive the call, so that they are
    // lost no sooner than the caller writes the new ones.
    IOGetFileName(1, "DAT", name);
    EXPECT_EQ(ReadFile("old.dat"), "keep until written");

    WriteFile("old.mdb", "run");
    op().fileAnswers = {folder() + "old.mdb"};
    // The run database dialog follows the same rule in its own mode 1.
    IOGetMDBFileName(1, name);
    EXPECT_EQ(ReadFile("old.mdb"), "run");
}

TEST_F(FileDialogTest, RunDatabaseDialogMovesTheUserFolderBeforeChecking) {
    std::string name;
    op().fileAnswers = {std::string("/elsewhere/runs/basalt.txt")};
    EXPECT_THROW(IOGetMDBFileName(2, name), Abort);
    // The folder is taken from the chosen path before the extension is tested, so even the refused
    // /elsewhere/runs/basalt.txt moves it to /elsewhere/runs.
    EXPECT_EQ(Settings.UserDataDirectory, "/elsewhere/runs");
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "IOGetMDBFileName");
    EXPECT_EQ(op().boxes[0].text, "Missing or wrong .MDB extension on database file name");

    // A reference into the list of requests, so it is read here, before the next dialog adds to
    // that list.
    const auto& open = op().fileRequests[0];
    EXPECT_EQ(open.title, "Open Old Tarvelin Database File");
    EXPECT_EQ(open.fileName, "*.mdb");
    EXPECT_EQ(open.filter, "*.MDB (*.MDB)|*.MDB|All Files (*.*)|*.*|");
    EXPECT_TRUE(open.mustExist);
    EXPECT_FALSE(open.save);

    name = "/runs/new.mdb";
    // The file's own name, new.mdb, is harmless; the reserved name is the folder's. The refusal
    // shows that the check looks at the whole path and not just its last part.
    op().fileAnswers = {std::string("/runs/POSITION.MDB/new.mdb")};
    EXPECT_THROW(IOGetMDBFileName(1, name), Abort);
    const auto& create = op().fileRequests[1];
    EXPECT_EQ(create.title, "Open New Tarvelin Database File");
    EXPECT_EQ(create.fileName, "/runs/new.mdb");
    EXPECT_TRUE(create.save);
    EXPECT_TRUE(create.confirmOverwrite);
    // The box from the first half is still in the list, so the newest one is looked at.
    EXPECT_EQ(op().boxes.back().title, "MiscCheckName");
}

TEST_F(FileDialogTest, HelpContextComesFromTheWindowKeyOrTheMainWindowKey) {
    // Without the ini file the answer is 1, and no message is shown.
    EXPECT_EQ(IOGetHelpContextID("FormMSGBOXALL"), 1);  // no file
    // The FormMAIN in [Other] must not be picked up, or the fallback would be 5 instead of 100.
    // The other lines try a comment, blanks around the equals sign and a key in another case.
    WriteFile("TARVHELP.INI",
              "[Other]\r\nFormMAIN=5\r\n"
              "[tarvelin]\r\n; comment\r\nFormMAIN = 100\r\nformmsgboxall=230\r\nFormBAD=99999\r\n");
    EXPECT_EQ(IOGetHelpContextID("FormMSGBOXALL"), 230);
    // This window has no key, so the value of FormMAIN is used, as it is for an empty window name.
    EXPECT_EQ(IOGetHelpContextID("FormMSGBOXTIM"), 100);
    EXPECT_EQ(IOGetHelpContextID(""), 100);
    EXPECT_TRUE(op().boxes.empty());

    // 99999 is not accepted as a help context: the call reports it in a box, then falls back to
    // FormMAIN's 100 instead of aborting.
    EXPECT_EQ(IOGetHelpContextID("FormBAD"), 100);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "IOGetHelpContextID");
}

TEST_F(FileDialogTest, FolderBrowserStartsAtTheGivenFolderOrTheRoot) {
    std::string start = "/data/runs/";
    op().folderAnswers = {std::string("/data/other")};
    EXPECT_EQ(BrowseBrowseForFolderByPath(start, "Browse for Folders"), "/data/other");
    // The start folder is passed by reference and comes back without its trailing slash.
    EXPECT_EQ(start, "/data/runs");
    start = "  ";
    // A blank start becomes the root. Cancelling here returns an empty string, where the file
    // dialogs throw Abort.
    EXPECT_EQ(BrowseBrowseForFolderByPath(start, "Browse for Folders"), "");  // cancelled
    EXPECT_EQ(op().folderRequests, (std::vector<std::string>{"/data/runs", "/"}));
}

TEST(QtFilter, DescriptionsJoinedForTheQtDialog) {
    // Only the descriptions are kept, joined by two semicolons. Qt reads the patterns from the
    // parentheses, so the separate pattern parts can go, and the closing bar must not produce an
    // empty entry.
    EXPECT_EQ(QtFilterFromFilter("ASCII Data Files (*.DAT)|*.DAT|All Files (*.*)|*.*|"),
              "ASCII Data Files (*.DAT);;All Files (*.*)");
    EXPECT_EQ(QtFilterFromFilter("*.MDB (*.MDB)|*.MDB|"), "*.MDB (*.MDB)");
    EXPECT_EQ(QtFilterFromFilter(""), "");
}

}  // namespace
}  // namespace tarvelin
