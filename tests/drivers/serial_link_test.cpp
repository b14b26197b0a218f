#include <gtest/gtest.h>

#include "base/errors.h"
#include "serial_fixture.h"

namespace tarvelin::test {

namespace {

std::size_t OneByte(const std::string& buffer) { return buffer.empty() ? 0 : 1; }

class SerialLinkTest : public SerialDriverTest {
protected:
    void SetUp() override {
        SerialDriverTest::SetUp();
        UseDevice(peer.Device());
    }
    void Open() {
        std::string error;
        ASSERT_TRUE(SerialLinkOpen(error)) << error;
    }
    BytePeer peer{OneByte};
};

TEST_F(SerialLinkTest, TheSettingsTextJoinsTheTrimmedSettingsWithCommas) {
    EXPECT_EQ(SerialSettingsText(), "9600,N,8,1");
    Settings.SerialBaud = 19200;
    Settings.SerialParity = " E ";
    Settings.SerialDataBits = 7;
    Settings.SerialStopBits = 2;
    EXPECT_EQ(SerialSettingsText(), "19200,E,7,2");
}

TEST_F(SerialLinkTest, OpeningTakesTheSettingsOrSaysWhyNot) {
    struct Case {
        std::int16_t dataBits, handShaking;
        std::string device;  // "" the peer
        std::string error;   // "" opens
    } cases[] = {
        {8, 0, "", ""},
        {8, 3, "", ""},
        {8, 1, "", ""},
        {4, 0, "", "Serial DataBits 4 is not supported by serial port"},
        {8, 0, "/dev/tarvelin-no-such-port", "Unable to open serial port /dev/tarvelin-no-such-port"},
    };
    for (const Case& c : cases) {
        Settings.SerialDataBits = c.dataBits;
        Settings.SerialHandShaking = c.handShaking;
        const std::string saved = SetSerialPortDevice(c.device.empty() ? peer.Device() : c.device);
        std::string error;
        const bool opened = SerialLinkOpen(error);
        EXPECT_EQ(opened, c.error.empty()) << error;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        if (c.dataBits == 4) {
            EXPECT_NE(error.find("5..8"), std::string::npos);
        }
        SerialLinkClose();
        SetSerialPortDevice(saved);
    }
    SetSerialPortDevice("");
    Settings.SerialPort = 2;
    EXPECT_EQ(SerialPortDevice(), "/dev/ttyS1");
    SetSerialPortDevice(peer.Device());
}

TEST_F(SerialLinkTest, EveryByteValueGoesBothWays) {
    Open();
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    peer.SetAnswer([](const std::string& r) { return r; });
    std::string error;
    ASSERT_TRUE(SerialLinkWrite(all, error)) << error;
    std::string back;
    for (int i = 0; i < 256; ++i) {
        unsigned char c = 0;
        ASSERT_TRUE(SerialLinkReadByte(c, SerialLinkReplyDeadline()));
        back += static_cast<char>(c);
    }
    EXPECT_EQ(back, all);
}

TEST_F(SerialLinkTest, ALineErrorEndsTheReadWithItsBox) {
    struct Case {
        SerialLineCounters rise;
        std::string text;
    } cases[] = {
        {{.brk = 1}, "Break signal detected"},
        {{.frame = 1}, "Framing Error"},
        {{.overrun = 1}, "Port Overrun"},
        {{.bufferOverrun = 1}, "Receive Buffer Overflow"},
        {{.parity = 1}, "Parity Error"},
    };
    for (const Case& c : cases) {
        SerialLineCounters counters;
        int reads = 0;
        SetSerialCounterSource([&](int) -> std::optional<SerialLineCounters> {
            // The error arrives during the third look, mid-read.
            if (++reads == 3) counters = c.rise;
            return counters;
        });
        Open();
        op().boxes.clear();
        unsigned char b = 0;
        EXPECT_THROW(SerialLinkReadByte(b, SerialLinkReplyDeadline()), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().title, "CommSerialPort");
        EXPECT_EQ(LastBox().text, c.text);
    }
}

TEST_F(SerialLinkTest, TheOperatorsStopEndsAReadWithoutABox) {
    Open();
    int passes = 0;
    onPump = [&] {
        if (++passes == 4) Flags.AbortFlag = true;
    };
    unsigned char b = 0;
    EXPECT_THROW(SerialLinkReadByte(b, SerialLinkReplyDeadline()), Abort);
    EXPECT_TRUE(op().boxes.empty());
    Flags.AbortFlag = false;
}

TEST_F(SerialLinkTest, ASilentLineEndsTheReadAtItsDeadline) {
    Open();
    const auto start = clock().Milliseconds();
    unsigned char b = 0;
    EXPECT_FALSE(SerialLinkReadByte(b, SerialLinkReplyDeadline()));
    EXPECT_GE(clock().Milliseconds() - start, 10000);
}

TEST_F(SerialLinkTest, TheClearEndsOnAChatteringLine) {
    Open();
    std::atomic<bool> chatter{true};
    std::atomic<bool> stopped{false};
    std::thread talker([&] {
        while (chatter) peer.Send(std::string(512, 'x'));
        stopped = true;
    });
    SerialLinkClear();  // returns although the line never falls silent
    chatter = false;
    // The talker may be blocked in a write to a full line: keep taking what
    // it sends until it has seen the stop, so the test never hangs.
    while (!stopped) SerialLinkClear();
    talker.join();
    // What the talker wrote last may still be on its way down the line: a
    // mark sent after it arrives after all of it, and then the line is quiet.
    peer.Send("#");
    for (unsigned char b = 0; b != '#';) ASSERT_TRUE(SerialLinkReadByte(b, SerialLinkReplyDeadline()));
    // Once the line is quiet a clear leaves nothing behind, and what the
    // controller says afterwards arrives whole and in order.
    SerialLinkClear();
    EXPECT_EQ(SerialLinkWaiting(), 0);
    peer.Send("ok");
    std::string after;
    for (int i = 0; i < 2; ++i) {
        unsigned char b = 0;
        ASSERT_TRUE(SerialLinkReadByte(b, SerialLinkReplyDeadline()));
        after += static_cast<char>(b);
    }
    EXPECT_EQ(after, "ok");
    EXPECT_EQ(SerialLinkWaiting(), 0);
}

}  // namespace

// The ledger of owed replies: each case gives the replies of one key that
// came, in order, after a command awaited its own, with what the line owed
// ahead of it, and which of them the command takes (and when).
TEST(SerialReplyLedgerRules, ACommandTakesTheReplyAfterEveryOwedOne) {
    struct Case {
        const char* what;
        int owed;                         // replies owed ahead of the command
        std::vector<std::string> came;    // replies that came after it went out
        std::string takenBeforeDeadline;  // "" none
        std::string takenAtDeadline;      // "" none
        int owedAfter;                    // what the line owes once the command has its reply or gave up
    } cases[] = {
        {"nothing owed: the first reply is its own", 0, {"own"}, "own", "own", 0},
        {"one owed and paid ahead", 1, {"late", "own"}, "own", "own", 0},
        {"two owed and paid ahead", 2, {"late1", "late2", "own"}, "own", "own", 0},
        {"one owed and lost: the last by the deadline", 1, {"own"}, "", "own", 0},
        {"two owed, one lost", 2, {"late", "own"}, "", "own", 0},
        {"nothing came: its own is owed too", 1, {}, "", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool atDeadline : {false, true}) {
            SerialReplyLedger ledger;
            ledger.Owe(5, c.owed);
            ledger.Await(5, 1000);
            for (const std::string& r : c.came) ledger.Arrived(5, r);
            const std::string& expected = atDeadline ? c.takenAtDeadline : c.takenBeforeDeadline;
            const auto taken = ledger.Take(5, atDeadline ? 1000 : 999);
            EXPECT_EQ(taken.value_or(""), expected) << (atDeadline ? "at" : "before") << " the deadline";
            if (!taken) ledger.GiveUp(5);
            if (atDeadline) {
                EXPECT_EQ(ledger.Owed(5), c.owedAfter);
            }
        }
    }
    // A reply nobody awaits answers no later command, nor does one of
    // another key; a refused reply leaves the command's own owed.
    SerialReplyLedger ledger;
    ledger.Arrived(5, "unasked");
    ledger.Await(6);
    ledger.Arrived(5, "other key");
    ledger.Await(5);
    EXPECT_FALSE(ledger.Take(5, 0));
    ledger.Arrived(5, "own");
    EXPECT_EQ(ledger.Take(5, 0).value_or(""), "own");
    ledger.Refused(5);
    ledger.Await(5);
    ledger.Arrived(5, "the refused one's own, late");
    EXPECT_FALSE(ledger.Take(5, 0));  // no deadline: only a reply known as its own
    ledger.Arrived(5, "own");
    EXPECT_EQ(ledger.Take(5, 0).value_or(""), "own");
    EXPECT_EQ(ledger.Owed(5), 0);
}

}  // namespace tarvelin::test
