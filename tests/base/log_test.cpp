#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/settings.h"
#include "support/fake_program.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class LogTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        Settings.UserDataDirectory = folder() + "UserData";
        std::filesystem::create_directory(Settings.UserDataDirectory);
        Log = {};
    }
    void TearDown() override {
        IOCloseOUTFile();
        Log = {};
        ProgramFolderTest::TearDown();
    }
    void OpenDiskLog(const std::string& name) {
        op().fileAnswers = {folder() + name};
        IOOpenOUTFile();
    }

private:
    test::Restore<ProgramSettings> savedSettings_{Settings};
};

// Past 500 characters the buffer goes to the disk log at once; the window
// takes it at its own flush, in one step with what came after.
TEST_F(LogTest, BufferFlushesToDiskOnlyPastFiveHundredCharactersAndToTheWindowAtItsFlush) {
    OpenDiskLog("Flush.out");
    ASSERT_TRUE(Log.DiskLogFlag);
    IOWriteLog(std::string(498, 'a'));  // 500 with CR LF: not more than 500
    EXPECT_EQ(Log.LogBuffer.size(), 500u);
    EXPECT_EQ(op().logWindow, "");
    IOWriteLog("");  // 502: flushed at once
    EXPECT_EQ(Log.LogBuffer, "");
    EXPECT_EQ(op().logWindow, "");
    IOCloseOUTFile();
    EXPECT_EQ(ReadFile("Flush.out"), std::string(498, 'a') + "\r\n\r\n");
    IOWriteLog("b");
    IODumpLog();
    EXPECT_EQ(op().logWindow, std::string(498, 'a') + "\r\n\r\nb\r\n");
    ASSERT_EQ(op().logFonts.size(), 1u);  // one append
}

// What waits for the window is bounded by what the window keeps, in whole
// lines, however long the window goes without a flush.
TEST_F(LogTest, WhatWaitsForTheWindowKeepsItsLastLinesWithinTheWindowsLimit) {
    Settings.LogWindowBufferSize = 1000;
    for (int i = 0; i < 400; ++i) IOWriteLog("line " + std::to_string(i) + std::string(20, '.'));
    EXPECT_LE(Log.WindowPending.size(), 2000u);
    IODumpLog();
    EXPECT_LE(op().logWindow.size(), 2000u);
    EXPECT_NE(op().logWindow.find("line 399" + std::string(20, '.') + "\r\n"), std::string::npos);
    EXPECT_EQ(op().logWindow.substr(0, 5), "line ");  // starts on a whole line
}

TEST_F(LogTest, TimerFlushMovesShortTextInTheLogFont) {
    Settings.LogWindowFontName = "DejaVu Sans Mono";
    Settings.LogWindowFontSize = 12;
    Settings.LogWindowFontBold = false;
    Log.LogWindowFontItalic = true;
    IOWriteLog("Sample 1");
    IOWriteLog("Sample 2");
    EXPECT_EQ(op().logWindow, "");
    IODumpLog();
    EXPECT_EQ(op().logWindow, "Sample 1\r\nSample 2\r\n");
    ASSERT_EQ(op().logFonts.size(), 1u);
    EXPECT_EQ(op().logFonts[0], (LogFont{"DejaVu Sans Mono", 12, false, true, false, false}));
    IODumpLog();  // nothing new: nothing appended
    EXPECT_EQ(op().logFonts.size(), 1u);
}

// A window the new text would take past its limit drops whole lines from its
// start: at least 4000 characters, so that it is trimmed once every few
// flushes, and as many as keep it within the limit.
TEST_F(LogTest, AFullWindowDropsWholeLinesFromItsStartToStayWithinItsLimit) {
    struct Case {
        int lines;          // lines in the window before the flush
        std::size_t width;  // characters of each, its CR LF included
        int kept;           // of its lines after the flush
    };
    Settings.LogWindowBufferSize = 10000;
    const Case cases[] = {
        {99, 100, 99},   // 9900 and the 5 new ones fit
        {100, 100, 60},  // 4000 dropped, to a line end
        {34, 300, 20},   // 4000 falls within the 14th line, which goes whole
        {200, 100, 99},  // far over: down to the limit at once
    };
    for (const auto& c : cases) {
        std::string before;
        for (int k = 0; k < c.lines; ++k) before += std::string(c.width - 2, static_cast<char>('a' + k % 26)) + "\r\n";
        op().logWindow = before;
        IOWriteLog("new");
        IODumpLog();
        const std::string kept = before.substr(before.size() - static_cast<std::size_t>(c.kept) * c.width);
        EXPECT_EQ(op().logWindow, kept + "new\r\n") << c.lines << " x " << c.width;
        EXPECT_LE(op().logWindow.size(), 10000u);
    }
    // A line longer than the limit goes whole, and so does all the window
    // holds when the new text alone fills it.
    Settings.LogWindowBufferSize = 1000;
    for (const std::string& before : {std::string(1500, 'x'), std::string(600, 'y') + "\r\n" + std::string(600, 'z')}) {
        op().logWindow = before;
        IOWriteLog("new");
        IODumpLog();
        EXPECT_EQ(op().logWindow, "new\r\n");
    }
}

TEST_F(LogTest, DiskLogReceivesExactlyTheWindowsTextAndTypedKeys) {
    OpenDiskLog("run.out");
    EXPECT_TRUE(Log.DiskLogFlag);
    EXPECT_EQ(Log.DiskLogFile, folder() + "run.out");
    IOWriteLog("Line one");
    IODumpLog();
    for (const char c : std::string("ok\r")) IOSendLog(c);
    IOSendLog(8);  // backspace goes as it comes
    IOWriteLog("Line two");
    IODumpLog();
    EXPECT_EQ(ReadFile("run.out"), "Line one\r\nok\r\n\bLine two\r\n");
    EXPECT_EQ(op().logWindow, "Line one\r\nLine two\r\n");

    IOCloseOUTFile();
    EXPECT_FALSE(Log.DiskLogFlag);
    EXPECT_EQ(Log.DiskLogFile, folder() + "run.out");  // kept for viewing
    IOWriteLog("after");
    IODumpLog();
    IOSendLog('z');
    EXPECT_EQ(ReadFile("run.out"), "Line one\r\nok\r\n\bLine two\r\n");
}

TEST_F(LogTest, ExistingDiskLogIsOverwrittenAppendedOrLeftAlone) {
    struct Case {
        MsgBoxAnswer answer;
        const char* after;
        bool open;
    };
    const Case cases[] = {{MsgBoxAnswer::Yes, "new\r\n", true},
                          {MsgBoxAnswer::No, "old\r\nnew\r\n", true},
                          {MsgBoxAnswer::Cancel, "old\r\n", false}};
    for (const auto& c : cases) {
        WriteFile("run.out", "old\r\n");
        op().boxes.clear();
        op().answers = {c.answer};
        if (c.open) {
            OpenDiskLog("run.out");
        } else {
            EXPECT_THROW(OpenDiskLog("run.out"), Abort);
        }
        EXPECT_EQ(Log.DiskLogFlag, c.open);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "IOOpenOUTFile");
        EXPECT_EQ(op().boxes[0].text, "Output File: \r\n" + folder() +
                                          "run.out\r\n already exists, are you sure you want to overwrite it "
                                          "(click No to append)?");
        EXPECT_EQ(op().boxes[0].style, 3 + 32 + 256);
        IOWriteLog("new");
        IODumpLog();
        IOCloseOUTFile();
        EXPECT_EQ(ReadFile("run.out"), c.after);
    }
}

TEST_F(LogTest, DiskLogDialogProposesTheRunsOutputName) {
    Files.RunFileName = folder() + "Basalt.mdb";
    EXPECT_THROW(IOOpenOUTFile(), Abort);  // cancelled
    EXPECT_TRUE(op().boxes.empty());
    ASSERT_EQ(op().fileRequests.size(), 1u);
    EXPECT_EQ(op().fileRequests[0].fileName, folder() + "Basalt.out");
    EXPECT_FALSE(op().fileRequests[0].confirmOverwrite);  // the disk log asks for itself
    EXPECT_FALSE(Log.DiskLogFlag);
}

TEST_F(LogTest, UnwritableDiskLogIsReportedOnceAndClosed) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    IOOpenDiskLog("/dev/full", false);
    IOWriteLog("lost on disk, kept in the window");
    EXPECT_THROW(IODumpLog(), Abort);
    EXPECT_FALSE(Log.DiskLogFlag);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "IODumpLog");
    EXPECT_EQ(op().boxes[0].style, 16);
    IOWriteLog("next");
    IODumpLog();
    EXPECT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().logWindow, "lost on disk, kept in the window\r\nnext\r\n");

    // The last flush as the program ends reports the same way and stops nothing.
    IOOpenDiskLog("/dev/full", false);
    IOWriteLog("last");
    EXPECT_NO_THROW(IOFlushLogAtExit());
    EXPECT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().logWindow, "lost on disk, kept in the window\r\nnext\r\nlast\r\n");
}

TEST_F(LogTest, ViewingNeedsADiskLogAndANamedViewer) {
    EXPECT_THROW(IOViewLog(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "IOViewLog");
    EXPECT_EQ(op().boxes[0].text, "There is no current disk log file");

    OpenDiskLog("run.out");
    IOWriteLog("seen");
    IODumpLog();
    Settings.FileViewer = folder() + "no-such-viewer";
    EXPECT_THROW(IOViewLog(), Abort);
    EXPECT_EQ(op().boxes.back().title, "IOViewLog");
    EXPECT_NE(op().boxes.back().text.find("\r\nMake sure that the file viewer executable " + Settings.FileViewer +
                                          ", is correctly specified."),
              std::string::npos);
    // The copy was made and the disk log goes on.
    EXPECT_EQ(ReadFile("UserData/temp.out"), "seen\r\n");
    EXPECT_TRUE(Log.DiskLogFlag);
    IOWriteLog("more");
    IODumpLog();
    EXPECT_EQ(ReadFile("run.out"), "seen\r\nmore\r\n");
}

TEST_F(LogTest, ViewerStartsDirectlyWithTheCopyAsItsLastArgument) {
    // Blanks and a semicolon in the folder would split a shell command line.
    std::filesystem::create_directory(folder() + "User Data;x");
    Settings.UserDataDirectory = folder() + "User Data;x";
    OpenDiskLog("run.out");
    const std::string copy = folder() + "User Data;x/temp.out";
    const struct {
        const char* recorder;
        std::string setting;
        std::vector<std::string> arguments;
    } cases[] = {
        {"viewer", folder() + "viewer", {copy}},
        // The setting may carry the viewer's own arguments.
        {"pager", "\"" + folder() + "pager\" --read-only -n", {"--read-only", "-n", copy}},
    };
    for (const auto& c : cases) {
        test::WriteArgumentRecorder(folder(), c.recorder);
        Settings.FileViewer = c.setting;
        IOViewLog();
        EXPECT_TRUE(op().boxes.empty());
        EXPECT_EQ(test::RecordedArguments(folder(), c.recorder), c.arguments) << c.setting;
    }
    EXPECT_EQ(ReadFile("User Data;x/temp.out"), "");
}

TEST_F(LogTest, DiskLogKeptAsTheViewersCopyIsViewedAsItIs) {
    OpenDiskLog("UserData/temp.out");
    IOWriteLog("kept");
    IODumpLog();
    Settings.FileViewer = test::WriteArgumentRecorder(folder(), "viewer");
    IOViewLog();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(test::RecordedArguments(folder(), "viewer"), std::vector<std::string>{folder() + "UserData/temp.out"});
    IOWriteLog("more");
    IODumpLog();
    EXPECT_EQ(ReadFile("UserData/temp.out"), "kept\r\nmore\r\n");
}

TEST_F(LogTest, CharacterTypedAsTwoCodesIsOneCharacterOnDisk) {
    OpenDiskLog("run.out");
    auto type = [](std::uint16_t code) { IOSendLog(static_cast<std::int16_t>(code)); };
    type(0xD83D);  // U+1F600, as a surrogate pair
    type(0xDE00);
    type(0x00E9);  // e acute
    type(0xD83D);  // a first half without its second
    type('a');
    type(0xDE00);  // a second half alone
    EXPECT_EQ(ReadFile("run.out"), "\xF0\x9F\x98\x80\xC3\xA9\xEF\xBF\xBD" "a\xEF\xBF\xBD");
}

TEST_F(LogTest, PrintingAnEmptyWindowWarnsAndPrintsNothing) {
    EXPECT_THROW(IOPrintLog(), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "IOPrintLog");
    EXPECT_EQ(op().boxes[0].text, "No text in log window to print");
    EXPECT_EQ(op().printed, 0);

    op().logWindow = "text\r\n";
    op().printAnswers = {false, true};
    EXPECT_THROW(IOPrintLog(), Abort);  // cancelled: no message
    IOPrintLog();
    EXPECT_EQ(op().printed, 1);
    EXPECT_EQ(op().boxes.size(), 1u);
}

TEST_F(LogTest, FontDialogChangesTheLogFontInMemory) {
    EXPECT_THROW(IOLogFont(), Abort);  // cancelled
    EXPECT_EQ(CurrentLogFont(), (LogFont{"Courier New", 10, true, false, false, false}));

    op().fontAnswers = {LogFont{"", 14, false, true, true, true}};
    IOLogFont();
    // An empty name leaves the name as it was.
    EXPECT_EQ(CurrentLogFont(), (LogFont{"Courier New", 14, false, true, true, true}));
    op().fontAnswers = {LogFont{"Monospace", 9, true, false, false, false}};
    IOLogFont();
    EXPECT_EQ(Settings.LogWindowFontName, "Monospace");
    EXPECT_EQ(Settings.LogWindowFontSize, 9);
}

}  // namespace
}  // namespace tarvelin
