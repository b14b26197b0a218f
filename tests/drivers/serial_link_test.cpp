#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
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

// What follows the reply to a check of the line goes before the next
// command: in the same write, a moment later, or not at all, the drain ends
// once the line stayed quiet; a line that keeps talking ends it at the reply
// time, and the operator's stop at once.
TEST_F(SerialLinkTest, TheDrainBehindACheckEndsOnlyOnceTheLineIsQuiet) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, std::string>> sends;  // at what ms after the start
        std::int64_t talkEveryMs;                                  // 0: does not keep talking
        std::int64_t stopAtMs;                                     // 0: no stop
        bool quiet;
        std::string drained;
    } cases[] = {
        {"nothing behind the check", {}, 0, 0, true, ""},
        {"in the same write", {{0, "66666.5\r"}}, 0, 0, true, "66666.5\r"},
        {"a moment after", {{0, "1\r"}, {300, "66666.5\r"}}, 0, 0, true, "1\r66666.5\r"},
        {"a line that keeps talking", {}, 200, 0, false, ""},
        {"stopped by the operator", {{0, "1\r"}}, 200, 1000, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        const std::int64_t start = clock().Milliseconds();
        std::size_t sent = 0;
        std::int64_t talked = start;
        onPump = [&] {
            const std::int64_t now = clock().Milliseconds();
            for (; sent < c.sends.size() && now - start >= c.sends[sent].first; ++sent) peer.Send(c.sends[sent].second);
            if (c.talkEveryMs > 0 && now - talked >= c.talkEveryMs) {
                talked = now;
                peer.Send("5\r");
            }
            if (c.stopAtMs > 0 && now - start >= c.stopAtMs) Flags.AbortFlag = true;
            PeerSettling::SettleAll();
        };
        for (const auto& [at, bytes] : c.sends)
            if (at == 0) {
                peer.Send(bytes);
                ++sent;
            }
        std::string drained;
        const auto pass = [&] { SerialLinkDiscard([&](std::string_view b) { drained += b; }); };
        if (c.stopAtMs > 0) {
            EXPECT_THROW(SerialLinkDrainBehindCheck(pass), Abort);
            EXPECT_LT(clock().Milliseconds() - start, c.stopAtMs + 500);
            Flags.AbortFlag = false;
        } else {
            EXPECT_EQ(SerialLinkDrainBehindCheck(pass), c.quiet);
            const std::int64_t last = c.sends.empty() ? 0 : c.sends.back().first;
            if (c.quiet) {
                EXPECT_EQ(drained, c.drained);
                EXPECT_GE(clock().Milliseconds() - start, last + kSerialQuietAfterCheckMs);
            }
            // Bounded by the reply time and a few passes.
            EXPECT_LE(clock().Milliseconds() - start, kSerialReplyMs + 1000);
            if (!c.quiet) {
                EXPECT_GE(clock().Milliseconds() - start, kSerialReplyMs);
            }
        }
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
        onPump = nullptr;
        SerialLinkClose();
    }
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
// ahead of it, and whether the command takes one. A reply that cannot be
// told to be its own is never taken: giving it up leaves the key unsettled.
TEST(SerialReplyLedgerRules, ACommandTakesOnlyTheReplyAfterEveryOwedOne) {
    struct Case {
        const char* what;
        int owed;                       // replies owed ahead of the command
        std::vector<std::string> came;  // replies that came after it went out
        std::string taken;              // "" none
        int owedAfter;                  // what the line owes once the command has its reply or gave up
        bool unsettledAfter;
    } cases[] = {
        {"nothing owed: the first reply is its own", 0, {"own"}, "own", 0, false},
        {"one owed and paid ahead", 1, {"late", "own"}, "own", 0, false},
        {"two owed and paid ahead", 2, {"late1", "late2", "own"}, "own", 0, false},
        {"one owed and lost, or its own lost: untold", 1, {"own?"}, "", 1, true},
        {"two owed, one lost: untold", 2, {"late", "own?"}, "", 1, true},
        {"nothing came: its own is owed too, the count stands", 1, {}, "", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SerialReplyLedger ledger;
        ledger.Owe(5, c.owed);
        ledger.Await(5, 1000);
        for (const std::string& r : c.came) ledger.Arrived(5, r);
        EXPECT_EQ(ledger.HoldsUntold(5), c.unsettledAfter);
        const auto taken = ledger.Take(5);
        EXPECT_EQ(taken.value_or(""), c.taken);
        if (!taken) ledger.GiveUp(5);
        EXPECT_EQ(ledger.Owed(5), c.owedAfter);
        EXPECT_EQ(ledger.Unsettled(5), c.unsettledAfter);
        EXPECT_FALSE(ledger.Awaiting(5));
        ledger.WriteOff(5);
        EXPECT_EQ(ledger.Owed(5), 0);
        EXPECT_FALSE(ledger.Unsettled(5));
    }
    // A reply nobody awaits answers no later command, nor does one of
    // another key; a refused reply leaves the count in doubt.
    SerialReplyLedger ledger;
    ledger.Arrived(5, "unasked");
    ledger.Await(6);
    ledger.Arrived(5, "other key");
    ledger.Await(5);
    EXPECT_FALSE(ledger.Take(5));
    ledger.Arrived(5, "own");
    EXPECT_EQ(ledger.Take(5).value_or(""), "own");
    EXPECT_EQ(ledger.Arrivals(5), 3);
    ledger.Refused(5);
    EXPECT_TRUE(ledger.Unsettled(5));
    EXPECT_FALSE(ledger.Unsettled(6));
    // A close and reopen gives every command up; what was owed is in doubt.
    ledger.WriteOff(5);
    ledger.WriteOff(6);
    ledger.Await(5);
    ledger.Await(6);
    ledger.Reopened();
    EXPECT_FALSE(ledger.Awaiting(5));
    EXPECT_FALSE(ledger.Awaiting(6));
    EXPECT_TRUE(ledger.Unsettled(5));
    EXPECT_TRUE(ledger.Unsettled(6));
    EXPECT_EQ(ledger.Owed(6), 1);
}

// The settle before a command of a key that owes or is in doubt: the line
// is drained until none of the key's replies came for the pace of what it
// owes (the reply time, or slower where the debt says so), and not before a
// given-up count's reply was due, each reply that comes starting the pace
// again; a trusted count ends it as soon as it is paid, a quiet one tells
// so; a key that never stops sending fails it. Replies of another key
// neither pay nor extend it.
TEST(SerialReplyLedgerRules, ASettleDrainsUntilQuietOrPaid) {
    auto owned = std::make_unique<ManualClock>();
    ManualClock* clock = owned.get();
    auto saved = SetClock(std::move(owned));
    auto savedPump = SetEventPump([] {});
    struct Case {
        const char* what;
        int owed;
        bool unsettled;
        std::vector<std::pair<std::int64_t, int>> arrivals;  // when (ms from the start) and of which key
        SerialSettleEnd end;
        std::int64_t endsAt;  // ms from the start
        std::int64_t paceMs = kSerialReplyMs;  // of what is owed
        std::int64_t givenUpDeadlineMs = 0;    // a command awaited until then (from the start) and given up
        bool stopped = false;                  // ... and what it awaited stopped at the controller
    } cases[] = {
        {"nothing owed, nothing in doubt: at once", 0, false, {}, SerialSettleEnd::Paid, 0},
        {"owed and paid, count trusted: when paid", 1, false, {{2500, 5}}, SerialSettleEnd::Paid, 2500},
        {"owed and lost: quiet after the reply time", 1, false, {}, SerialSettleEnd::Quiet, 10000},
        {"in doubt, paid: still drained until quiet", 1, true, {{2500, 5}}, SerialSettleEnd::Quiet, 2500 + 10000},
        {"another key's replies do not extend it", 1, true, {{2500, 6}, {9000, 6}}, SerialSettleEnd::Quiet, 10000},
        {"a key that keeps sending fails", 1, true, {}, SerialSettleEnd::KeptSending, 0},
        {"owed at a slower pace: quiet only after that pace", 1, false, {}, SerialSettleEnd::Quiet, 25000, 25000},
        {"owed at a slower pace, one of two came: the pace again from it", 2, false, {{20000, 5}}, SerialSettleEnd::Quiet,
         20000 + 25000, 25000},
        {"a given-up count's reply: not lost before its deadline", 0, false, {}, SerialSettleEnd::Quiet, 30000, kSerialReplyMs, 30000},
        {"... and paid when it comes", 0, false, {{29000, 5}}, SerialSettleEnd::Paid, 29000, kSerialReplyMs, 30000},
        {"a stopped count's reply: lost after the reply time from the stop", 0, false, {}, SerialSettleEnd::Quiet, 10000,
         kSerialReplyMs, 30000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SerialReplyLedger ledger;
        const std::int64_t start = clock->Milliseconds();
        ledger.Owe(5, c.owed, c.paceMs);
        if (c.givenUpDeadlineMs > 0) {
            ledger.Await(5, start + c.givenUpDeadlineMs);
            ledger.GiveUp(5);
            if (c.stopped) ledger.Stopped(5);
        }
        if (c.unsettled) ledger.Refused(5);
        const bool chatter = c.end == SerialSettleEnd::KeptSending;
        std::size_t next = 0;
        const SerialSettleEnd end = SerialLinkSettle(ledger, {5}, [&] {
            clock->Advance(100);
            const std::int64_t at = clock->Milliseconds() - start;
            if (chatter && at % 5000 == 0) ledger.Arrived(5, "chatter");
            while (next < c.arrivals.size() && c.arrivals[next].first <= at)
                ledger.Arrived(c.arrivals[next++].second, "reply");
        });
        EXPECT_EQ(end, c.end);
        if (!chatter) {
            EXPECT_EQ(clock->Milliseconds() - start, c.endsAt);
            EXPECT_EQ(ledger.Owed(5), 0);
            EXPECT_FALSE(ledger.Unsettled(5));
            // Settled, the key's next debt starts from the reply time.
            EXPECT_EQ(ledger.Pace(5), kSerialReplyMs);
        }
    }
    SetEventPump(std::move(savedPump));
    SetClock(std::move(saved));
}

// A command given up when its wait ran out leaves its key in doubt, whatever
// it held; one given up otherwise (a stop) leaves only its reply owed. The
// pace of a debt lives in the ledger: a later command of the key that adds
// its own reply keeps the slower pace, and so does a reopen.
TEST(SerialReplyLedgerRules, ATimeOutLeavesTheKeyInDoubtAndADebtKeepsItsPace) {
    SerialReplyLedger ledger;
    ledger.Await(5, 1000);
    ledger.TimedOut(5);
    EXPECT_TRUE(ledger.Unsettled(5));
    EXPECT_EQ(ledger.Owed(5), 1);
    EXPECT_FALSE(ledger.Awaiting(5));
    ledger.Await(6, 1000);
    ledger.GiveUp(6);
    EXPECT_FALSE(ledger.Unsettled(6));
    EXPECT_EQ(ledger.Owed(6), 1);

    ledger.Await(24, SerialReplyLedger::kNoDeadline, 25000);
    ledger.GiveUp(24);
    ledger.Owe(24, 3, ledger.Pace(24));
    ledger.Await(24, 1000, kSerialReplyMs);
    EXPECT_EQ(ledger.Pace(24), 25000);
    ledger.Reopened();
    EXPECT_EQ(ledger.Pace(24), 25000);
    EXPECT_EQ(ledger.Owed(24), 5);
    EXPECT_TRUE(ledger.Unsettled(24));
    for (int i = 0; i < 5; ++i) ledger.Arrived(24, "point");
    EXPECT_EQ(ledger.Pace(24), kSerialReplyMs);
}

}  // namespace tarvelin::test
