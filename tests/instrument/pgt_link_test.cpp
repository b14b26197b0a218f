/*
 * Runs the EDS commands 10 to 14 against a scripted peer and checks what the link stores, reports
 * and sends. A test queues its replies with Answer before it issues the command, because the peer
 * picks the reply when the command arrives and stays silent if none is queued. Replies travel
 * while the link pumps events as it waits, one piece to a pass, so a reply can be spread over
 * several passes. Failures surface as Abort, and the message box, the sample record and the peer's
 * command log are then compared. Boxes and log entries pile up within a test, so the loops over
 * status and field-count cases clear them before each case.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "base/clock.h"
#include "pgt_fixture.h"

namespace tarvelin::test {
namespace {

TEST_F(PGTLinkTest, AnAcquisitionRunsOverTheLink) {
    Connect();
    Answer("10", {"0\r"});
    Answer("11", {"0\r"});
    // The two replies to 13 are used in turn. The middle field 0 leaves done false and stores
    // nothing; the 1 in the second reply ends the acquisition with 3 elements, and that is what
    // makes the link send 14 within the same call.
    Answer("13", {"0 0 0\r"});
    Answer("13", {"0 1 3\r"});
    // A field in double quotes is read like any other.
    Answer("14", {"0 26 \"8\" 12 55.5 40.25 3.5\r"});
    Answer("12", {"0\r"});
    SampleRecord s = Sample({{"Fe", true}, {"O", true}, {"Mg", true}}, 1);
    RealTimeEDSStart(s);
    bool done = false;
    RealTimeEDSGet(done, s);
    EXPECT_FALSE(done);
    EXPECT_TRUE(s.WeightPercent.Empty());
    RealTimeEDSGet(done, s);
    ASSERT_TRUE(done);
    RealTimeEDSStop();
    // The reply to 14 lists the atomic numbers first and the concentrations after them: 26, 8, 12
    // pair with 55.5, 40.25, 3.5. Fe, first in the sample, is stored at first index 2, O at 3 and
    // Mg at 4.
    EXPECT_FLOAT_EQ(s.WeightPercent(2, 2), 55.5f);
    EXPECT_FLOAT_EQ(s.WeightPercent(3, 2), 40.25f);
    EXPECT_FLOAT_EQ(s.WeightPercent(4, 2), 3.5f);
    // One RealTimeEDSStart accounts for both 10 and 11, since it initialises the server before it
    // starts the acquisition. The two polls give 13 twice, with 14 after the second.
    EXPECT_EQ(peer->commands, (std::vector<std::string>{"10", "11", "13", "13", "14", "12"}));
    EXPECT_TRUE(op().boxes.empty());
}

// A concentration finite in the reply but beyond a single-precision number
// is refused by name before any channel of the line is written.
TEST_F(PGTLinkTest, AConcentrationBeyondASinglePrecisionNumberWritesNothing) {
    Connect();
    Answer("10", {"0\r"});
    Answer("11", {"0\r"});
    Answer("13", {"0 1 2\r"});
    // The largest single-precision number is about 3.4E38, so 1E39 fits a double but turns into
    // Infinity when narrowed. Fe's 55.5 comes first and is valid, which makes the empty record
    // below prove that the whole line is checked before storing.
    Answer("14", {"0 26 12 55.5 1E39\r"});
    SampleRecord s = Sample({{"Fe", true}, {"Mg", true}}, 1);
    RealTimeEDSStart(s);
    bool done = false;
    EXPECT_THROW(RealTimeEDSGet(done, s), Abort);
    EXPECT_FALSE(done);
    EXPECT_TRUE(s.WeightPercent.Empty());
    EXPECT_EQ(LastBox().title, "PGTEDSGet");
    EXPECT_EQ(LastBox().text,
              "The EDS system returned a concentration of Infinity for atomic number 12 (must be a finite number)");
}

TEST_F(PGTLinkTest, ALineIsTakenOnlyWhenItsTerminatorHasArrived) {
    Connect();
    // The pieces arrive on three separate passes. Only the joined "-2" gives the quantification
    // message expected here; -1 has another text, and a "-" taken early would be no number.
    Answer("10", {"-", "2", "\r"});
    EXPECT_THROW(PGTEDSInit(), Abort);
    EXPECT_EQ(LastBox().title, "PGTEDSInit");
    EXPECT_EQ(LastBox().text, "Unable to start PGT EDS quantification software");
}

// A repeated or late reply is left over from its command: it never answers
// the next one, which waits for its own.
TEST_F(PGTLinkTest, ALineLeftFromAnEarlierCommandNeverAnswersTheNext) {
    Connect();
    Answer("10", {"0\r-3\r"});
    PGTEDSInit();
    // Both lines arrive in one piece. Init takes "0" and leaves the second line in the buffer,
    // where it would read as status -3 if command 11 accepted it. The empty buffer after
    // PGTEDSStart shows that the leftover was discarded and the command's own reply consumed.
    EXPECT_EQ(PGTSocket.SocketReceiveBuffer, "-3\r");
    Answer("11", {"0\r"});
    SampleRecord s = Sample({{"Fe", true}});
    PGTEDSStart(s);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_EQ(PGTSocket.SocketReceiveBuffer, "");
    EXPECT_EQ(peer->commands, (std::vector<std::string>{"10", "11"}));
}

// A server that sends without line ends is cut off at the line limit: the
// link neither holds the flood nor waits out the reply time.
TEST_F(PGTLinkTest, AFloodWithoutLineEndsDropsTheConnection) {
    // The first size is one byte over the limit, the smallest flood that must be cut off; the
    // second is 4 MiB, far more than the buffer may hold.
    for (std::size_t size : {kPGTMaxLineBytes + 1, std::size_t{4} << 20}) {
        SCOPED_TRACE(size);
        Connect();
        Answer("10", {std::string(size, '7')});
        const std::int64_t start = Clock().Milliseconds();
        EXPECT_THROW(PGTEDSInit(), Abort);
        // Staying under the reply time shows that the command failed on the line length and did
        // not simply time out.
        EXPECT_LT(Clock().Milliseconds() - start, static_cast<std::int64_t>(kPGTReplySeconds * 1000));
        EXPECT_EQ(LastBox().title, "PGTEDSInit");
        EXPECT_EQ(LastBox().text, "The " + Peer() + " sent a reply line longer than 65536 bytes without a line end " +
                                      "in reply to command 10: the connection was dropped");
        EXPECT_FALSE(SocketIsOpen());
        EXPECT_LE(PGTSocket.SocketReceiveBuffer.size(), kPGTMaxBufferBytes);
        // Each size needs a peer with an open connection and empty queues. The new peer has its
        // own port, which must be in Settings before Connect opens the link again.
        peer = std::make_unique<PGTPeer>();
        Settings.EDSServicePort = peer->Port();
    }
}

// A flood between commands is reported by the next command, which the link
// then sends over a new connection.
TEST_F(PGTLinkTest, AFloodBetweenCommandsIsReportedByTheNext) {
    Connect();
    // The status line and the flood are separate pieces, so PGTEDSInit has already succeeded when
    // the flood comes in on a later pass.
    Answer("10", {"0\r", std::string(kPGTMaxLineBytes + 10, '7')});
    PGTEDSInit();
    // No command is waiting here; pumping events alone has to notice the flood and close the
    // socket. The pass limit keeps a failure from looping forever.
    for (int pass = 0; pass < 1000 && SocketIsOpen(); ++pass) PumpEvents();
    EXPECT_FALSE(SocketIsOpen());
    SampleRecord s = Sample({{"Fe", true}});
    EXPECT_THROW(PGTEDSStart(s), Abort);
    EXPECT_EQ(LastBox().title, "PGTEDSStart");
    EXPECT_EQ(LastBox().text, "The " + Peer() + " sent a reply line longer than 65536 bytes without a line end " +
                                  "before command 11: the connection was dropped");
    // The answer is queued only now because the failed call reports the earlier flood and is not
    // expected to use a reply. The second call opens the link itself, without Connect, which is
    // why the peer counts two connections.
    Answer("11", {"0\r"});
    PGTEDSStart(s);
    EXPECT_EQ(peer->connections, 2);
}

TEST_F(PGTLinkTest, ALongReplyIsCutInTheMessage) {
    Connect();
    // At 20000 bytes the word stays below the line limit, so the reply is accepted as a line and
    // fails as a field that is no number. The count in the message is that of the word, without
    // the "0 1 " before it.
    const std::string word(20000, 'z');
    Answer("13", {"0 1 " + word + "\r"});
    SampleRecord s = Sample({{"Fe", true}});
    bool done = false;
    EXPECT_THROW(PGTEDSGet(done, s), Abort);
    EXPECT_EQ(LastBox().title, "PGTEDSGet");
    EXPECT_NE(LastBox().text.find("(cut; 20000 bytes in all)"), std::string::npos);
    EXPECT_LT(LastBox().text.size(), 2000u);
}

TEST_F(PGTLinkTest, EveryStatusHasItsMessage) {
    struct Case {
        const char* command;
        const char* reply;
        const char* title;
        const char* message;
    };
    // A reply to 13 holds status, done flag and element count; a reply to 14 holds status, atomic
    // numbers and concentrations. An empty message marks a reply that cannot be read as such, for
    // which the box only has to name the peer.
    const Case cases[] = {
        {"10", "-1", "PGTEDSInit", "Unable to start PGT EDS acquisition software"},
        {"11", "-1", "PGTEDSStart", "Unable to start EDS acquisition"},
        {"11", "-2", "PGTEDSStart", "Quantification setup is invalid"},
        {"12", "-1", "PGTEDSStop", "Unable to stop EDS acquisition"},
        {"12", "-5", "PGTEDSStop", "PGT EDS unknown error number (-5)"},
        {"13", "-1 0 0", "PGTEDSGet", "PGT EDS acquisition failed"},
        {"13", "-2 0 0", "PGTEDSGet", "PGT EDS quantification failed"},
        {"13", "4 0 0", "PGTEDSGet", "PGT EDS unknown error number (4)"},
        {"14", "-1", "PGTEDSGet", "PGT EDS quantification failed"},
        {"14", "-2", "PGTEDSGet", "PGT EDS file access failed"},
        {"13", "0 1 41", "PGTEDSGet", "PGT EDS returned too many elements (41)"},
        {"13", "0 1 0", "PGTEDSGet", "PGT EDS returned no elements"},
        {"13", "0 x 1", "PGTEDSGet", ""},
        {"13", "0 0", "PGTEDSGet", ""},
        {"14", "0 26", "PGTEDSGet", ""},
    };
    Connect();
    for (const Case& c : cases) {
        peer->commands.clear();
        op().boxes.clear();
        const std::string command = c.command;
        // Command 14 goes out only after 13 has reported a finished acquisition with elements, so
        // that reply is queued first. PGTEDSGet sends both commands, hence the single branch for
        // "13" and above.
        if (command == "14") Answer("13", {"0 1 1\r"});
        Answer(command, {std::string(c.reply) + "\r"});
        SampleRecord s = Sample({{"Fe", true}});
        bool done = false;
        EXPECT_THROW(
            {
                if (command == "10") PGTEDSInit();
                if (command == "11") PGTEDSStart(s);
                if (command == "12") PGTEDSStop();
                if (command >= "13") PGTEDSGet(done, s);
            },
            Abort)
            << c.reply;
        ASSERT_EQ(op().boxes.size(), 1u) << c.reply;
        EXPECT_EQ(LastBox().title, c.title);
        if (*c.message) {
            EXPECT_EQ(LastBox().text, c.message);
        } else {
            EXPECT_NE(LastBox().text.find(Peer()), std::string::npos) << LastBox().text;
        }
        EXPECT_FALSE(done);
        EXPECT_TRUE(s.WeightPercent.Empty());
        // The element limits are checked before the results are asked for.
        if (std::string_view(c.reply).starts_with("0 1 ")) {
            EXPECT_EQ(peer->commands, std::vector<std::string>{"13"});
        }
    }
}

// A reply holding more fields than its shape announces would shift which
// field is which (a second atomic number read as the first concentration):
// it is refused, naming the server and the reply, and nothing is written.
TEST_F(PGTLinkTest, AReplyHoldingMoreFieldsThanItAnnouncesIsRefused) {
    struct Case {
        const char* command;
        const char* reply;
        const char* title;
        int announced;
    };
    // A status alone is 1 field and a reply to 13 has 3. A reply to 14 has one status plus two
    // fields per element, so the one element announced by "0 1 1" makes 1 + 2 * 1 = 3.
    const Case cases[] = {
        {"10", "0 0", "PGTEDSInit", 1},
        {"11", "0 5", "PGTEDSStart", 1},
        {"12", "0 -1", "PGTEDSStop", 1},
        {"13", "0 1 1 7", "PGTEDSGet", 3},
        // Not done yet: the reply still has its three fields and no more.
        {"13", "0 0 0 7", "PGTEDSGet", 3},
        // One element announced, two sent.
        {"14", "0 26 12 55.5 40.25", "PGTEDSGet", 3},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        peer->commands.clear();
        op().boxes.clear();
        const std::string command = c.command;
        if (command == "14") Answer("13", {"0 1 1\r"});
        Answer(command, {std::string(c.reply) + "\r"});
        // Fe and Mg are both in the sample, so neither 26 nor 12 in the last case is an element
        // the sample lacks.
        SampleRecord s = Sample({{"Fe", true}, {"Mg", true}});
        bool done = false;
        EXPECT_THROW(
            {
                if (command == "10") PGTEDSInit();
                if (command == "11") PGTEDSStart(s);
                if (command == "12") PGTEDSStop();
                if (command >= "13") PGTEDSGet(done, s);
            },
            Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().title, c.title);
        EXPECT_EQ(LastBox().text, "The reply of the " + Peer() + " to command " + command +
                                      " holds more fields than the " + std::to_string(c.announced) +
                                      " it announces: " + c.reply);
        EXPECT_FALSE(done);
        EXPECT_TRUE(s.WeightPercent.Empty());
    }
}

TEST_F(PGTLinkTest, APeerThatClosesInTheMiddleOfAReplyFailsTheCommand) {
    Connect();
    // The peer disconnects once its queued pieces are sent. "0 1" has no carriage return, so the
    // line is still incomplete when the connection ends.
    peer->closeAfterReply = true;
    Answer("13", {"0 1"});
    SampleRecord s = Sample({{"Fe", true}});
    // Set by hand because this test skips RealTimeEDSStart; the failed poll must clear it so that
    // the next start initialises the server again.
    EDSState.EDSInitialized = true;
    bool done = false;
    EXPECT_THROW(RealTimeEDSGet(done, s), Abort);
    EXPECT_EQ(LastBox().title, "PGTEDSGet");
    EXPECT_EQ(LastBox().text, "The " + Peer() + " closed the connection before replying to command 13");
    EXPECT_EQ(op().boxes.front().title, "SocketError");
    EXPECT_FALSE(EDSState.EDSInitialized);
    EXPECT_FALSE(done);
}

TEST_F(PGTLinkTest, AServerThatWasRestartedIsConnectedAndInitialisedAgain) {
    Connect();
    Answer("10", {"0\r"});
    Answer("11", {"0\r"});
    SampleRecord s = Sample({{"Fe", true}});
    RealTimeEDSStart(s);
    // The server goes away and comes back on the same port.
    peer->Drop();
    // The loss has to be noticed between commands, by pumping events alone. Clearing the flag is
    // what makes the second start send 10 before 11.
    for (int pass = 0; pass < 1000 && EDSState.EDSInitialized; ++pass) PumpEvents();
    EXPECT_FALSE(EDSState.EDSInitialized);
    Answer("10", {"0\r"});
    Answer("11", {"0\r"});
    RealTimeEDSStart(s);
    EXPECT_TRUE(EDSState.EDSInitialized);
    EXPECT_EQ(peer->commands, (std::vector<std::string>{"10", "11", "10", "11"}));
    EXPECT_EQ(peer->connections, 2);
}

TEST_F(PGTLinkTest, APeerThatNeverAnswersIsGivenUpAfterThirtySeconds) {
    Connect();
    // At 100 ms a pass, the 30 second wait takes 300 passes instead of 3000. With nothing queued
    // the peer stays silent, and the start fails in its first command, 10.
    pumpStepMs = 100;
    const std::int64_t start = clock().Milliseconds();
    SampleRecord s = Sample({{"Fe", true}});
    EXPECT_THROW(RealTimeEDSStart(s), Abort);
    EXPECT_GE(clock().Milliseconds() - start, 30'000);
    EXPECT_LT(clock().Milliseconds() - start, 31'000);
    EXPECT_EQ(LastBox().title, "PGTEDSInit");
    EXPECT_EQ(LastBox().text, "The " + Peer() + " did not reply to command 10 within 30 seconds");
    EXPECT_FALSE(EDSState.EDSInitialized);
}

TEST_F(PGTLinkTest, TheStopFlagEndsTheWaitWithoutAMessage) {
    Connect();
    int passes = 0;
    // This replaces the fixture's pump and leaves the peer out, so the wait can end only by the
    // flag, raised on the fifth pass, or by the time limit, which would show a box.
    onPump = [&] {
        QCoreApplication::processEvents();
        if (++passes == 5) Flags.AbortFlag = true;
    };
    EXPECT_THROW(PGTEDSInit(), Abort);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(PGTLinkTest, TheServerMustBeNamed) {
    struct Case {
        std::string host, port, message;
    };
    const Case cases[] = {
        {"", "4000", "No system name or address specified"},
        {"127.0.0.1", "", "No service name or port specified"},
        {"127.0.0.1", "http x", "Port http x is not a port number from 1 to 65535"},
        {"127.0.0.1", "70000", "Port 70000 is not a port number from 1 to 65535"},
    };
    for (const Case& c : cases) {
        // Host and port are copied because the case is const and PGTEDSOpen is handed variables.
        // The last call, with a valid port, shows that address is filled in from the host.
        std::string address, service, host = c.host, port = c.port;
        EXPECT_THROW(PGTEDSOpen("\r", address, host, service, port), Abort) << c.message;
        EXPECT_EQ(LastBox().title, "SocketOpenSocket");
        EXPECT_EQ(LastBox().text, c.message);
    }
    std::string address, service, host = "127.0.0.1", port = peer->Port();
    PGTEDSOpen("\r", address, host, service, port);
    EXPECT_EQ(address, "127.0.0.1");
}

}  // namespace
}  // namespace tarvelin::test
