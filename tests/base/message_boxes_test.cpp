/*
 * Follows a report through IOMsgBox: it is appended to the error file, mailed if notification and
 * automation are both on, then shown in a box, and the call ends by throwing Abort. A failure in
 * the file or mail step is reported but does not keep the message itself from being shown. The
 * mail is tested at three levels: its settings, its text built from given facts, and a whole
 * exchange with a relay on another thread. The routines share global settings, flags and run data,
 * which the fixture sets up for each test. The timed box, the four-button box and the sound player
 * are tested on their own.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <filesystem>

#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/smtp_mail.h"
#include "database/file_info.h"
#include "support/fake_program.h"
#include "support/fixtures.h"
#include "support/smtp_peer.h"

namespace tarvelin {
namespace {

using test::RefusingPort;
using test::SmtpPeer;

// The globals are reset before each test, so that nothing left by another test shows, and again
// afterwards, so that nothing is passed on.
class MessageBoxTest : public test::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        SmtpLimits = {2000, 5000};
        EMail = {};
        Log = {};
        FileInfo = {};
        SampleIndex = {};
    }
    void TearDown() override {
        EMail = {};
        Log = {};
        FileInfo = {};
        SampleIndex = {};
        ProgramFolderTest::TearDown();
    }
    // Turns on both conditions for a mail and gives valid addresses. Only the server is left to
    // the test, which decides how the attempt ends: blank, refusing or answering.
    void Automate(const std::string& server) {
        EMail.EMailNotificationFlag = true;
        Flags.AutomateInProgress = true;
        Settings.SMTPServerAddress = server;
        Settings.SMTPAddressFrom = "probe@lab.example";
        Settings.SMTPAddressTo = "operator@lab.example";
    }

    // The error-file line the fixed test clock (9 December 2025, noon) gives.
    static std::string ErrorLine(const std::string& text, const std::string& procedure) {
        // Month, day and hour have no leading zeros, and each entry ends in CR LF, so entries can
        // be joined to give the expected file.
        return "12/9/2025 12:00:00 PM, Program: tarvelin, Error: " + text + ", Procedure: " + procedure + "\r\n";
    }

private:
    test::Restore<ProgramSettings> savedSettings_{Settings};
    // Initialised as the fixture is constructed, before SetUp assigns the test's own limits.
    test::Restore<SmtpTimeouts> savedLimits_{SmtpLimits};
};

TEST_F(MessageBoxTest, ReportIsWrittenToTheErrorFileAndShown) {
    EXPECT_THROW(IOMsgBox("Bad count\r\ntime", 48, "AcquireCheck"), Abort);
    EXPECT_THROW(IOMsgBox("Second", 16, "DataGet"), Abort);
    // Line breaks in a prompt go to the file unchanged.
    EXPECT_EQ(ReadFile("TARVELIN.ERR"), ErrorLine("Bad count\r\ntime", "AcquireCheck") + ErrorLine("Second", "DataGet"));
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].title, "AcquireCheck");
    EXPECT_EQ(op().boxes[0].text, "Bad count\r\ntime");
    EXPECT_EQ(op().boxes[0].style, 48);
    EXPECT_EQ(op().boxes[1].style, 16);
}

TEST_F(MessageBoxTest, NoMailWithoutBothNotificationAndAutomation) {
    Automate("");  // a blank server would be reported if a mail were tried
    // Each pass has just one of the two conditions on: first notification without automation, then
    // automation without notification.
    for (const bool automating : {false, true}) {
        Flags.AutomateInProgress = automating;
        EMail.EMailNotificationFlag = !automating;
        EXPECT_THROW(IOMsgBox("x", 48, "T"), Abort);
    }
    EXPECT_TRUE(op().timedBoxes.empty());
    // One box for each of the two reports; a mail attempt would have added a box about the blank
    // server.
    EXPECT_EQ(op().boxes.size(), 2u);
}

TEST_F(MessageBoxTest, UnwritableErrorFileIsReportedAndTheMessageStillShown) {
    // A folder in the file's place makes the append fail whatever rights the test runs with, which
    // a read-only file would not do for a privileged user.
    std::filesystem::create_directory(Files.ErrorFile);  // a folder cannot be appended to
    EXPECT_THROW(IOMsgBox("Stage limit", 48, "MoveStage"), Abort);
    // The file failure is shown first and the report second. IOWriteError throws Abort when called
    // by itself, as the last check shows, so IOMsgBox has to absorb that to reach its own box.
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].title, "IOWriteError");
    EXPECT_EQ(op().boxes[0].style, 16);
    EXPECT_EQ(op().boxes[1].title, "MoveStage");
    EXPECT_THROW(IOWriteError("x", "y"), Abort);
}

TEST_F(MessageBoxTest, RefusingServerDuringAutomationKeepsTheReportAndGoesOn) {
    Automate("127.0.0.1:" + std::to_string(RefusingPort()));
    EXPECT_THROW(IOMsgBox("Faraday cup did not move", 48, "RealTimeFaraday"), Abort);
    // The entry is in the file although the mail failed, so recording does not depend on the
    // relay.
    EXPECT_EQ(ReadFile("TARVELIN.ERR"), ErrorLine("Faraday cup did not move", "RealTimeFaraday"));
    // The mail failure is shown for a while only, then the report itself.
    ASSERT_EQ(op().timedBoxes.size(), 1u);
    EXPECT_EQ(op().timedBoxes[0].caption, "IOSendEMail");
    EXPECT_FALSE(op().timedBoxes[0].text.empty());
    // A time above zero lets the box close by itself, so an unattended run is not held up by a
    // failed mail.
    EXPECT_GT(op().timedBoxes[0].seconds, 0);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "RealTimeFaraday");
    // Searching backwards from position 0 tests for a prefix. The rest of the line is the client's
    // own error text, which may differ between systems.
    EXPECT_EQ(Log.LogBuffer.rfind("Error from SMTP client: ", 0), 0u);
}

// All three settings are checked for blanks before any is checked for form. With From "nobody" and
// To empty, the complaint is therefore about To, although From is malformed too; once To is filled
// in, From is reported.
TEST_F(MessageBoxTest, SettingsAreCheckedBlanksFirst) {
    struct Case {
        const char* server;
        const char* from;
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        {"  ", "a@b", "c@d", "Not a valid SMTP Server Address"},
        {"relay", "", "c@d", "Not a valid SMTP Address From"},
        {"relay", "nobody", "", "Not a valid SMTP Address To"},
        {"relay", "nobody", "c@d", "Not a valid SMTP Address From"},
        {"relay", "a@b", "operator", "Not a valid SMTP Address To"},
        // Anything that would end an SMTP command or change the relay.
        {"relay", "a@b\r\nRCPT TO:<x@y>", "c@d", "Not a valid SMTP Address From"},
        {"relay", "a@b", "c@d>", "Not a valid SMTP Address To"},
        {"relay/path?x", "a@b", "c@d", "Not a valid SMTP Server Address"},
        {"user@relay", "a@b", "c@d", "Not a valid SMTP Server Address"},
    };
    for (const auto& c : cases) {
        op().boxes.clear();
        Settings.SMTPServerAddress = c.server;
        Settings.SMTPAddressFrom = c.from;
        Settings.SMTPAddressTo = c.to;
        // IOSendEMail is called directly, without the automation flags, so the box counted below
        // comes from the settings check alone.
        EXPECT_THROW(IOSendEMail(EMailKind::Message, "m", "p"), Abort) << c.message;
        ASSERT_EQ(op().boxes.size(), 1u) << c.message;
        EXPECT_EQ(op().boxes[0].title, "IOSendEMail");
        EXPECT_EQ(op().boxes[0].text, c.message);
        EXPECT_EQ(op().boxes[0].style, 48);
        // The text is also left in the global MessageText, for code that reads the last message
        // after the Abort.
        EXPECT_EQ(MessageText, c.message);
    }
    EXPECT_FALSE(std::filesystem::exists(Files.ErrorFile));  // no error-file entry, no recursion
}

// The port is optional, but a colon must be followed by digits: "relay" alone passes and "relay:"
// does not. An IPv6 address needs its brackets closed, since its own colons could not be told from
// the one before the port.
TEST(SmtpServerForm, HostsAddressesAndPorts) {
    struct Case {
        const char* server;
        bool plain;
    };
    const Case cases[] = {{"mail.lab.example", true}, {"10.0.0.5", true},   {"127.0.0.1:2525", true},
                          {"[::1]:25", true},         {"[::1]", true},      {"relay:", false},
                          {"relay:abc", false},       {"re lay", false},    {"[::1", false},
                          {"relay:25/x", false},      {"", false}};
    for (const auto& c : cases) EXPECT_EQ(IsPlainSmtpServer(c.server), c.plain) << c.server;
}

// The run facts and the time are passed in as arguments, so the text can be compared without a
// relay or any global run data.
TEST_F(MessageBoxTest, NoticeBodiesForErrorsAndMessages) {
    Settings.SMTPAddressFrom = "probe@lab.example";
    Settings.SMTPAddressTo = "operator@lab.example";
    EMailRunFacts run;
    run.RunFileName = "/runs/basalt.mdb";
    run.FileVersion = 6.09f;
    run.FileType = "TARVELIN";
    run.FileTitle = "Basalt glass";
    run.FileUserName = "Ann";
    run.FileDescription = "Round robin";
    const double now = Clock().Now();
    // The Date header carries the offset from UTC, which depends on the machine's time zone. It is
    // therefore worked out from the same moment, not written as a literal.
    const std::string date = DateTimeFromDays(now).toString(Qt::RFC2822Date).toStdString();
    const std::string head = "Time: 12/9/2025 12:00:00 PM\r\nFile: /runs/basalt.mdb\r\nVersion:  6.09\r\n"
                             "File Type: TARVELIN\r\nFile Title: Basalt glass\r\nUser: Ann\r\n"
                             "File Description : Round robin\r\n\r\n";

    // The whole text is compared, so the order of the headers and the blank line that ends them
    // are fixed as well. Version has two blanks before 6.09, the second in the place of a sign.
    EXPECT_EQ(BuildEMailMessage(EMailKind::Error, "Stage stuck", "MoveStage", run, now),
              "From: probe@lab.example\r\nTo: operator@lab.example\r\nDate: " + date +
                  "\r\nSubject: Automation error from KRX-32, at 12/9/2025 12:00:00 PM\r\n\r\n"
                  "An error occured during a Tarvelin automation procedure!\r\n\r\n" +
                  head + "Procedure : MoveStage\r\nError : Stage stuck\r\n");

    // A message differs from an error in its subject and first sentence, and it has no Procedure
    // line even though a procedure is passed.
    const std::string message = BuildEMailMessage(EMailKind::Message, "Automation Completed", "AcquireStop", run, now);
    EXPECT_NE(message.find("Subject: Automation message from KRX-32, at 12/9/2025 12:00:00 PM\r\n\r\n"
                           "A message occured during a Tarvelin automation procedure!\r\n\r\n" +
                           head + "Message : Automation Completed\r\n"),
              std::string::npos);
    EXPECT_EQ(message.find("Sample : "), std::string::npos);  // no samples in the run

    // A sample count above zero adds the Sample and Line entries, between the run's description
    // and the message.
    run.NumberOfSamples = 12;
    run.LastSampleName = "Basalt 3";
    run.LastLineNumber = 240;
    EXPECT_NE(BuildEMailMessage(EMailKind::Message, "Automation Completed", "AcquireStop", run, now)
                  .find(head + "Sample : Basalt 3\r\nLine :  240\r\nMessage : Automation Completed\r\n"),
              std::string::npos);
}

TEST_F(MessageBoxTest, RelayReceivesOneCorrectlyFormedMessage) {
    // The relay answers from its own thread: no time limit of the mail may
    // run out while a loaded machine has not scheduled it yet.
    SmtpLimits = {600000, 600000};
    SmtpPeer peer;
    // The address is needed before the peer's thread starts, because the mail settings must be
    // complete before anything is sent.
    Automate(peer.Address());
    // Debug mode produces the two connection lines that the log is checked for at the end.
    Flags.DebugMode = true;
    Files.RunFileName = "/runs/basalt.mdb";
    FileInfo.FileVersion = 6.09f;
    FileInfo.FileType = "TARVELIN";
    FileInfo.FileTitle = "Basalt glass";
    SampleIndex.NumberOfSamples = 2;
    // Samples count from 1, so with two samples entry 2 is the last one, whose name the notice
    // gives.
    SampleIndex.SampleNames[2] = "Basalt 3";
    // The relay must be running before IOMsgBox is called, as the mail is sent within that call.
    peer.Start();
    // A prompt with a bare line feed still goes out in CR LF lines.
    EXPECT_THROW(IOMsgBox("Beam current low\nat point 3", 48, "AcquireBeam"), Abort);
    // The peer's thread fills messages and commands, so they may be read only after it has been
    // joined.
    peer.Join();

    ASSERT_EQ(peer.messages.size(), 1u);
    const std::string& data = peer.messages[0];
    // Stops the test here if the exchange was cut short, before the commands are indexed.
    ASSERT_GE(peer.commands.size(), 5u);
    // The name after EHLO depends on the machine, so only the verb is compared.
    EXPECT_EQ(peer.commands[0].substr(0, 5), "EHLO ");
    EXPECT_EQ(peer.commands[1], "MAIL FROM:<probe@lab.example>");
    EXPECT_EQ(peer.commands[2], "RCPT TO:<operator@lab.example>");
    EXPECT_EQ(peer.commands[3], "DATA");
    EXPECT_EQ(peer.commands.back(), "QUIT");
    // The expected text is built from the globals again, with the line feed already turned into CR
    // LF. The two agree to the second because the test clock stands still.
    EXPECT_EQ(data, BuildEMailMessage(EMailKind::Error, "Beam current low\r\nat point 3", "AcquireBeam",
                                           GatherEMailRunFacts(), Clock().Now()));
    EXPECT_NE(data.find("\r\nFile: /runs/basalt.mdb\r\nVersion:  6.09\r\nFile Type: TARVELIN\r\n"
                             "File Title: Basalt glass\r\n"),
              std::string::npos);
    EXPECT_NE(data.find("\r\nProcedure : AcquireBeam\r\nError : Beam current low\r\nat point 3\r\n"),
              std::string::npos);

    // Recorded, mailed and shown; the debug trace names the relay.
    EXPECT_EQ(ReadFile("TARVELIN.ERR"), ErrorLine("Beam current low\nat point 3", "AcquireBeam"));
    EXPECT_TRUE(op().timedBoxes.empty());
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(Log.LogBuffer, "Connected to " + peer.Address() + "\r\nDisconnected from " + peer.Address() + "\r\n");
}

// Times are held between the shortest time and 60 seconds: 90 becomes 60, 60 stays, and 0 and -5
// are both raised to kShortestTimedBoxSeconds.
TEST_F(MessageBoxTest, TimedBoxAlwaysEndsWithinAMinute) {
    struct Case {
        float asked;
        float shown;
    };
    const Case cases[] = {{30, 30}, {90, 60}, {60, 60}, {0, kShortestTimedBoxSeconds},
                          {-5, kShortestTimedBoxSeconds}};
    for (const auto& c : cases) MiscMsgBoxTim("AnalyzeFormula", "Too few atoms", c.asked);
    ASSERT_EQ(op().timedBoxes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(op().timedBoxes[i].seconds, cases[i].shown) << cases[i].asked;
        EXPECT_EQ(op().timedBoxes[i].caption, "AnalyzeFormula");
        EXPECT_EQ(op().timedBoxes[i].text, "Too few atoms");
    }
}

// The answers are used up in order and come back as numbers: YesToAll is 8 and Cancel is 2.
TEST_F(MessageBoxTest, FourButtonBoxReturnsTheOperatorsAnswer) {
    op().allAnswers = {MsgBoxAllAnswer::YesToAll, MsgBoxAllAnswer::Cancel};
    EXPECT_EQ(MiscMsgBoxAll("DeleteSample", "Delete sample 3?"), 8);
    EXPECT_EQ(MiscMsgBoxAll("DeleteSample", "Delete sample 4?"), 2);
    ASSERT_EQ(op().allBoxes.size(), 2u);
    EXPECT_EQ(op().allBoxes[1].title, "DeleteSample");
    EXPECT_EQ(op().allBoxes[1].text, "Delete sample 4?");
}

// The outcome depends on what is lacking: a blank name does nothing, a missing file is an error
// with an Abort, and a missing player leaves only a log line.
TEST_F(MessageBoxTest, SoundNeedsAFileAndAPlayer) {
    IOPlayWavFile("   ");  // nothing to play
    EXPECT_TRUE(op().boxes.empty());

    EXPECT_THROW(IOPlayWavFile(folder() + "missing.wav"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "IOPlayWavFile");
    EXPECT_EQ(op().boxes[0].text, "The play sound function was unable to play the .WAV file " + folder() + "missing.wav");

    // With no player on the search path the sound is skipped with a log line.
    WriteFile("done.wav", "RIFF");
    const QByteArray savedPath = qgetenv("PATH");
    // The test folder becomes the whole search path, so a player installed on the machine cannot
    // be found. The checks up to the restoring call are EXPECTs, which do not leave the test early
    // with PATH changed.
    qputenv("PATH", QByteArray::fromStdString(folder()));
    IOPlayWavFile(folder() + "done.wav");
    EXPECT_NE(Log.LogBuffer.find("done.wav"), std::string::npos);
    EXPECT_EQ(op().boxes.size(), 1u);

    // A player found there is started with the file as its argument.
    test::WriteArgumentRecorder(folder(), "aplay");
    // Removes the line about the missing player, so that an empty log afterwards shows that the
    // second call found one.
    Log = {};
    IOPlayWavFile(folder() + "done.wav");
    qputenv("PATH", savedPath);
    EXPECT_EQ(Log.LogBuffer, "");
    EXPECT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(test::RecordedArguments(folder(), "aplay"), std::vector<std::string>{folder() + "done.wav"});
}

}  // namespace
}  // namespace tarvelin
