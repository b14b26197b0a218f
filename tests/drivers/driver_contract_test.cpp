// One contract for every interface that has a driver here: a count is
// started and polled through RealTimeStartCounts and RealTimeGetCounts, and
// positions and beam currents are read through their dispatchers, each
// driver on its own peer, scripted library or fake. Every driver meets the
// same expectation in each row; a driver that cannot produce a row's
// situation names the reason in its table.

#include <unistd.h>

#include <QCoreApplication>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "drivers/jeol_socket/jeol_socket.h"
#include "drivers/sesame/sesame.h"
#include "drivers/sx100/sx100.h"
#include "drivers/tracor/tracor.h"
#include "drivers/vendor_driver.h"
#include "instrument/interface_types.h"
#include "instrument/realtime_beam.h"
#include "instrument/omvelt_fixture.h"
#include "library_fixture.h"
#include "rlogin_fixture.h"
#include "jeol_socket_fixture.h"
#include "serial_fixture.h"
#include "support/pseudo_terminal.h"

namespace tarvelin::test {

namespace {

// ------------------------------------------------------------------ rows

// What a row expects of the count polled after its situation was arranged.
struct CountExpectation {
    enum Kind { Running, Finished, Refused, TimedOut } kind = Running;
    double counts = 0;     // Finished
    float time = 0;        // Finished: the count time stored
    std::string title;     // Refused, TimedOut: the box's title
    std::string fragment;  // Refused, TimedOut: what the box's text holds
    std::int64_t waitedMs = 0;  // TimedOut: the driven time the count must have waited first
    // Refused: a following poll, once the instrument answers as it should,
    // finishes with these counts (a link that recovers).
    std::optional<double> thenCounts;
};

// One row of a driver's table: its situation, or why the driver cannot
// produce it.
struct ContractRow {
    ContractRow(std::string name, std::function<void()> arrangeAfterStart, CountExpectation expected,
                std::string cannotArise = {}, std::function<void()> arrangeBeforeStart = {})
        : row(std::move(name)),
          arrange(std::move(arrangeAfterStart)),
          expect(std::move(expected)),
          cannot(std::move(cannotArise)),
          beforeStart(std::move(arrangeBeforeStart)) {}
    std::string row;
    std::function<void()> arrange;  // runs after the count was started
    CountExpectation expect;
    std::string cannot;             // not empty: the situation cannot arise
    std::function<void()> beforeStart;  // runs before the count is started
};

constexpr std::int64_t kReplyMs = static_cast<std::int64_t>(kSerialReplySeconds * 1000);

// The common expectation of every row, checked through the dispatchers on
// `scaler` after RealTimeStartCounts of `countTime` seconds.
void CheckCountRow(ScriptedOperator& op, ManualClock& clock, std::int16_t scaler, float countTime,
                   const ContractRow& row, const std::function<void()>& answerAsItShould) {
    SCOPED_TRACE(row.row);
    op.boxes.clear();
    Counting = {};
    SampleRecord sample;
    sample.Symbol[1] = "fe";
    sample.Xray[1] = "ka";
    if (row.beforeStart) row.beforeStart();
    const std::int64_t before = clock.Milliseconds();
    RealTimeStartCounts(scaler, countTime, 1000000, 1, sample);
    ASSERT_TRUE(op.boxes.empty()) << op.boxes.front().title << ": " << op.boxes.front().text;
    if (row.arrange) row.arrange();
    const CountExpectation& e = row.expect;
    bool done = true;
    // Polls until the count is done, for at most its count time and twice
    // the reply time on the driven clock: a reply that may be an earlier
    // count's, owed to the line, is taken only once the reply time is over.
    const auto pollUntilDone = [&] {
        const std::int64_t until = clock.Milliseconds() + static_cast<std::int64_t>(countTime * 1000) + 2 * kReplyMs;
        for (int poll = 0; poll < 100000 && !done && clock.Milliseconds() < until; ++poll)
            RealTimeGetCounts(scaler, 1, done);
    };
    switch (e.kind) {
        case CountExpectation::Running:
            RealTimeGetCounts(scaler, 1, done);
            EXPECT_FALSE(done);
            EXPECT_TRUE(op.boxes.empty()) << op.boxes.front().title << ": " << op.boxes.front().text;
            EXPECT_GT(Counting.ScalerCountTimes[scaler], 0);
            EXPECT_TRUE(std::isfinite(Counting.ScalerCountTimes[scaler]));
            EXPECT_FALSE(Counting.ScalerCountsRead[scaler]);
            break;
        case CountExpectation::Finished: {
            done = false;
            pollUntilDone();
            EXPECT_TRUE(done);
            EXPECT_TRUE(op.boxes.empty()) << op.boxes.front().title << ": " << op.boxes.front().text;
            EXPECT_EQ(Counting.ScalerCounts[scaler], e.counts);
            EXPECT_FLOAT_EQ(Counting.ScalerCountTimes[scaler], e.time);
            EXPECT_TRUE(Counting.ScalerCountsRead[scaler]);
            break;
        }
        case CountExpectation::Refused:
        case CountExpectation::TimedOut: {
            bool threw = false;
            for (int poll = 0; poll < 10000 && !threw; ++poll) {
                try {
                    RealTimeGetCounts(scaler, 1, done);
                } catch (const Abort&) {
                    threw = true;
                }
            }
            EXPECT_TRUE(threw);
            // Nothing of the refused reply is stored.
            EXPECT_EQ(Counting.ScalerCounts[scaler], 0);
            EXPECT_FALSE(Counting.ScalerCountsRead[scaler]);
            bool named = false;
            for (const ShownBox& b : op.boxes)
                named = named || (b.title == e.title && b.text.find(e.fragment) != std::string::npos);
            EXPECT_TRUE(named) << "no box " << e.title << " holding \"" << e.fragment << "\"; last: "
                               << (op.boxes.empty() ? "none" : op.boxes.back().title + ": " + op.boxes.back().text);
            if (e.kind == CountExpectation::TimedOut) {
                EXPECT_GE(clock.Milliseconds() - before, e.waitedMs);
            }
            if (e.thenCounts) {
                op.boxes.clear();
                if (answerAsItShould) answerAsItShould();
                done = false;
                pollUntilDone();
                EXPECT_TRUE(done);
                EXPECT_EQ(Counting.ScalerCounts[scaler], *e.thenCounts);
                EXPECT_TRUE(op.boxes.empty()) << op.boxes.front().title << ": " << op.boxes.front().text;
            }
            break;
        }
    }
}

CountExpectation Running() { return {}; }
CountExpectation Finished(double counts, float time) {
    CountExpectation e;
    e.kind = CountExpectation::Finished;
    e.counts = counts;
    e.time = time;
    return e;
}
CountExpectation Refused(std::string title, std::string fragment, std::optional<double> thenCounts = std::nullopt) {
    CountExpectation e;
    e.kind = CountExpectation::Refused;
    e.title = std::move(title);
    e.fragment = std::move(fragment);
    e.thenCounts = thenCounts;
    return e;
}
CountExpectation TimedOut(std::string title, std::string fragment, std::int64_t waitedMs = kReplyMs) {
    CountExpectation e = Refused(std::move(title), std::move(fragment));
    e.kind = CountExpectation::TimedOut;
    e.waitedMs = waitedMs;
    return e;
}
ContractRow Cannot(std::string row, std::string why) { return {std::move(row), nullptr, {}, std::move(why)}; }

// CheckCountRow for every row the driver can produce, `prepare` run before
// each.
void CheckCountRows(ScriptedOperator& op, ManualClock& clock, std::int16_t scaler, float countTime,
                    const std::vector<ContractRow>& rows, const std::function<void()>& answerAsItShould,
                    const std::function<void()>& prepare = nullptr) {
    for (const ContractRow& row : rows) {
        if (!row.cannot.empty()) continue;
        if (prepare) prepare();
        CheckCountRow(op, clock, scaler, countTime, row, answerAsItShould);
    }
}

// The count times the contract's rows use, 0.01 s to `maximum` seconds.
void AllowCountTimesUpTo(float maximum) {
    ProgramData.MinimumCountTime = 0.01f;
    ProgramData.MaximumCountTime = maximum;
}

// What a hostile peer does to one read, and what the next good read gets
// once the instrument says 43000 where it said 42000.
struct HostileRow {
    std::string row;
    std::function<void()> arrange;  // the peer's answer to the first read
    std::string firstBox;           // what the first read's box holds; empty: it reads 42000
    std::string nextBox;            // what the next read's box holds; empty: it reads 43000
    double withinSeconds = 0;       // above 0: the first read ends within this driven time
};

// Runs a row: `says` sets what the instrument holds, `read` reads it through
// the dispatcher into `kept`. A refused read keeps nothing.
void CheckHostileRow(ScriptedOperator& op, ManualClock& clock, const HostileRow& r,
                     const std::function<void(std::int32_t)>& says, const std::function<void()>& read,
                     const float& kept) {
    SCOPED_TRACE(r.row);
    const auto expectBox = [&](const std::string& fragment) {
        bool named = false;
        for (const ShownBox& b : op.boxes) named = named || b.text.find(fragment) != std::string::npos;
        EXPECT_TRUE(named) << "no box holding \"" << fragment << "\"; last: "
                           << (op.boxes.empty() ? "none" : op.boxes.back().title + ": " + op.boxes.back().text);
    };
    const auto step = [&](const std::string& box, float value) {
        const float before = kept;
        op.boxes.clear();
        if (box.empty()) {
            read();
            EXPECT_EQ(kept, value);
            EXPECT_TRUE(op.boxes.empty()) << op.boxes.front().title << ": " << op.boxes.front().text;
            return;
        }
        EXPECT_THROW(read(), Abort);
        EXPECT_EQ(kept, before);
        expectBox(box);
    };
    says(42000);
    r.arrange();
    const double since = clock.Now();
    step(r.firstBox, 42000);
    if (r.withinSeconds > 0) {
        EXPECT_LT((clock.Now() - since) * 86400, r.withinSeconds);
    }
    says(43000);
    step(r.nextBox, 43000);
}

// ------------------------------------------------------------ serial peer

// A serial peer on a pseudo-terminal that the event pump drives: each pass
// reads what the program wrote, cuts it into requests and writes back the
// answers, so that every reply is on the line before the program's next
// look. No thread, no real-time wait.
class PumpedPeer {
public:
    using Framing = std::function<std::size_t(const std::string&)>;
    using Answer = std::function<std::string(const std::string&)>;

    explicit PumpedPeer(Framing framing) : framing_(std::move(framing)) {}

    const std::string& Device() const { return pty_.Device(); }
    Answer answer;
    std::vector<std::string> requests;

    void Pump() {
        char buffer[4096];
        for (ssize_t n; (n = read(pty_.Master(), buffer, sizeof buffer)) > 0;)
            pending_.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t len; !pending_.empty() && (len = framing_(pending_)) > 0;) {
            const std::string request = pending_.substr(0, len);
            pending_.erase(0, len);
            requests.push_back(request);
            if (answer) outbox_ += answer(request);
        }
        Flush();
    }
    // Bytes sent unasked; what the line cannot take yet goes on later passes.
    void Send(const std::string& bytes) {
        outbox_ += bytes;
        Flush();
    }

private:
    void Flush() {
        while (!outbox_.empty()) {
            const ssize_t n = write(pty_.Master(), outbox_.data(), std::min<std::size_t>(outbox_.size(), 1024));
            if (n <= 0) break;
            outbox_.erase(0, static_cast<std::size_t>(n));
        }
    }
    Framing framing_;
    PseudoTerminal pty_;
    std::string pending_, outbox_;
};

class SerialContractTest : public SerialDriverTest {
protected:
    void SetUp() override {
        SerialDriverTest::SetUp();
        AllowCountTimesUpTo(4294);
        Flags.RealTimeMode = true;
    }
    void TearDown() override {
        SetInterfaceDriver(type_, std::move(saved_));
        Flags.RealTimeMode = false;
        SerialDriverTest::TearDown();
        peer_.reset();
    }
    PumpedPeer& Peer(PumpedPeer::Framing framing) {
        peer_ = std::make_unique<PumpedPeer>(std::move(framing));
        UseDevice(peer_->Device());
        onPump = [this] {
            QCoreApplication::processEvents();
            peer_->Pump();
        };
        return *peer_;
    }
    void Install(std::int16_t type, std::unique_ptr<InstrumentDriver> driver) {
        type_ = type;
        saved_ = SetInterfaceDriver(type, std::move(driver));
        Settings.InterfaceType = type;
    }

private:
    std::unique_ptr<PumpedPeer> peer_;
    std::int16_t type_ = 0;
    std::unique_ptr<InstrumentDriver> saved_;
};

// --------------------------------------------------------------- SESAME

TEST_F(SerialContractTest, Sesame) {
    PumpedPeer& peer = Peer(LineFrame);
    std::map<std::string, std::string> replies;
    const auto usual = [&] {
        replies = {{"INQ AUTOBL", "Y"},
                   {"STATUS 2", "0"},
                   {"2INQ PRTIME", "PRTIME ... 10.00"},
                   {"2INQ PRCNT", "COUNTS     12345"},
                   {"1INQ SP", "40000"},
                   {"INQ BECUR1", "25.5"}};
    };
    // Replies to a command; a command without one is met with silence.
    std::function<std::string(const std::string&)> extra;
    peer.answer = [&](const std::string& line) -> std::string {
        const std::string command = line.substr(0, line.size() - 1);
        if (extra) {
            const std::string special = extra(command);
            if (!special.empty()) return special;
        }
        auto it = replies.find(command);
        return it == replies.end() ? std::string() : it->second + "\r";
    };
    Install(3, MakeSesameDriver());
    usual();
    SESAMEInitInterface();
    ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;

    const auto running = [&](const std::string& time) {
        return [&, time] {
            replies["STATUS 2"] = "1";
            replies["2INQ PRTIME"] = "PRTIME ... " + time;
            replies["2INQ PRCNT"] = "COUNTS       500";
        };
    };
    // A counts reply holding `value` where the counts stand, refused with
    // the command and the reply named.
    const auto badCounts = [&](std::string row, const std::string& value, const std::string& why) {
        const std::string reply = "COUNTS  " + value;
        return ContractRow{std::move(row), [&, reply] { replies["2INQ PRCNT"] = reply; },
                           Refused("SESAMEGetCounts", "\"" + reply + "\" to 2INQ PRCNT " + why)};
    };
    const auto answer = [&](const std::string& command, const std::string& bytes) {
        return [&, command, bytes] {
            extra = [command, bytes](const std::string& c) { return c == command ? bytes : std::string(); };
        };
    };
    const std::vector<ContractRow> rows = {
        {"polled before its reply", running(" 3.00"), Running()},
        {"done", nullptr, Finished(12345, 10)},
        {"zero elapsed time while running", running(" 0.00"), Running()},
        badCounts("a non-number", "ABCDEFGH", "is not a number"),
        badCounts("NaN", "     nan", "is not a number"),
        badCounts("1e39", "    1e39", "is out of range for counts"),
        badCounts("-1e39", "   -1e39", "is out of range for counts"),
        badCounts("negative counts", "  -12345", "is out of range for counts"),
        {"a negative elapsed time", [&] { replies["2INQ PRTIME"] = "PRTIME ... -4.00"; },
         Refused("SESAMEGetCounts", "\"PRTIME ... -4.00\" to 2INQ PRTIME is out of range for an elapsed time")},
        {"silence", [&] { replies.erase("2INQ PRCNT"); },
         TimedOut("SESAMEStringInput", "No reply from the SESAME controller to 2INQ PRCNT within 10 seconds (serial port " +
                                           peer.Device() + ")")},
        {"a disconnect mid-reply", answer("2INQ PRCNT", "COUNTS  "),
         TimedOut("SESAMEStringInput", "No reply from the SESAME controller to 2INQ PRCNT within 10 seconds (serial port " +
                                           peer.Device() + ")")},
        // A late second answer to the time enquiry waits on the line when the
        // counts are asked for; it must not be taken for their reply.
        {"a stale reply from an earlier command", answer("2INQ PRTIME", "PRTIME ... 10.00\rCOUNTS     99999\r"),
         Finished(12345, 10)},
        // The rest of an overlong line must not answer the next commands.
        {"a reply line longer than the bound", answer("STATUS 2", std::string(100 * 1024, 'A') + "\r"),
         Refused("SESAMEStringInput", "Input string is too long", 12345)},
    };
    const auto asUsual = [&] {
        usual();
        extra = nullptr;
    };
    // A reply a row's controller never sent comes late, before the next row:
    // one lost for good would leave the next command's own untold, and it
    // refused.
    CheckCountRows(op(), clock(), 2, 10, rows, asUsual, [&] {
        asUsual();
        for (int owed = Sesame.SESAMEReplies.Owed(kSesameReplyKey); owed > 0; --owed) peer.Send("COUNTS     12345\r");
    });

    // The position and beam-current reads refuse what is not a finite
    // number in range, naming the command and the reply; nothing is stored.
    struct ReadCase {
        const char* name;
        const char* command;
        const char* reply;
        std::function<void()> read;
        const char* title;
    };
    const std::vector<ReadCase> reads = {
        {"an infinite position", "1INQ SP", "inf", [] { RealTimeGetMotorPosition(1); }, "SESAMEGetMotorPosition"},
        {"a position beyond a single", "1INQ SP", "-1e39", [] { RealTimeGetMotorPosition(1); },
         "SESAMEGetMotorPosition"},
        {"a negative beam current", "INQ BECUR1", "-5", [] {
             float current = 0;
             RealTimeGetFaraday3(current);
         },
         "SESAMEGetFaraday"},
    };
    Settings.FaradayCountTime = 1;
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(c.name);
        asUsual();
        replies[c.command] = c.reply;
        op().boxes.clear();
        Instrument.MotorPositions[1] = 41000;
        EXPECT_THROW(c.read(), Abort);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().title, c.title);
        EXPECT_NE(op().boxes.back().text.find(std::string("\"") + c.reply + "\" to " + c.command), std::string::npos)
            << op().boxes.back().text;
        EXPECT_EQ(Instrument.MotorPositions[1], 41000);
    }
}

// --------------------------------------------------------------- Tracor

// The controller's answers to the start and the variable reads; a count is
// answered by the test.
std::string TracorAnswersAllButCounts(const std::string& frame) {
    static const std::map<std::pair<int, int>, float> vars{
        {{255, 10}, 1}, {{16, 11}, 1}, {{17, 11}, 2}, {{16, 1}, 40000}};
    const std::string b = frame.substr(2);
    const int cmd = static_cast<unsigned char>(b[0]);
    auto at = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(b[i])); };
    if (cmd == 5) {
        const auto it = vars.find({at(1), at(2)});
        return TRACORFrame(Bytes({5, 1}) + TRACOREncodeReal(it == vars.end() ? 0.0f : it->second));
    }
    if (cmd == 6) return TRACORFrame(Bytes({6, 1}));
    if (cmd == 2 || cmd == 9) return TRACORFrame(Bytes({cmd}));
    return {};
}

// The controller's final reply to a count on spectrometer 2 (motor command 25).
std::string TracorCountReply(float counts) { return TRACORFrame(Bytes({25, 1}) + TRACOREncodeReal(counts)); }

// Starts a count on scaler 2: it runs until the controller sends `counts`,
// then ends with them and no message.
void ExpectTracorCountEndsWith(ScriptedOperator& op, PumpedPeer& peer, float counts) {
    SampleRecord sample;
    RealTimeStartCounts(2, 10, 1000000, 1, sample);
    ASSERT_TRUE(op.boxes.empty()) << op.boxes.front().title << ": " << op.boxes.front().text;
    bool done = true;
    RealTimeGetCounts(2, 1, done);
    EXPECT_FALSE(done);
    peer.Send(TracorCountReply(counts));
    for (int poll = 0; poll < 100000 && !done; ++poll) RealTimeGetCounts(2, 1, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(Counting.ScalerCounts[2], counts);
    EXPECT_TRUE(op.boxes.empty()) << op.boxes.front().title << ": " << op.boxes.front().text;
}

TEST_F(SerialContractTest, Tracor) {
    Settings.SerialHandShaking = 0;
    PumpedPeer& peer = Peer(CountedFrame);
    // Spectrometer 2 counts with motor command 25; its reply is held back
    // until the row sends it.
    peer.answer = TracorAnswersAllButCounts;
    Install(4, MakeTracorDriver());
    Tracor = {};
    TRACORInitInterface();
    ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;

    const auto answerWith = [&](float counts) { return [&, counts] { peer.Send(TracorCountReply(counts)); }; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<ContractRow> rows = {
        {"polled before its reply", [&] { clock().AdvanceSeconds(3); }, Running()},
        {"done", answerWith(555), Finished(555, 10)},
        {"zero elapsed time while running", nullptr, Running()},
        Cannot("a non-number", "every four bytes are some single: what is not a number is a NaN pattern"),
        {"NaN", answerWith(nan), Refused("TRACORGetCounts", "holds no number")},
        // A single cannot hold 1e39: the controller's pattern for it is infinity.
        {"1e39", answerWith(inf), Refused("TRACORGetCounts", "holds no number")},
        {"negative counts", answerWith(-12345),
         Refused("RealTimeGetCounts",
                 "The TRACOR (Serial) interface returned counts of -12345 for GetCounts on scaler 2")},
        {"silence", nullptr,
         TimedOut("TRACORGetCounts", "No reply from the TRACOR controller to the count on scaler  2 within 10 "
                                     "seconds after its count time of 10 seconds (serial port " +
                                         peer.Device() + ")",
                  20000)},
        {"a disconnect mid-reply", [&] { peer.Send(Bytes({170, 6, 25})); },
         TimedOut("TRACORStringInput", "No reply from the TRACOR controller within 10 seconds while a frame was being "
                                       "read (serial port " +
                                           peer.Device() + ")")},
        {"a reply line longer than the bound", [&] { peer.Send(Bytes({170, 200}) + std::string(200, '\x19')); },
         Refused("TRACORStringInput", "Bad byte count  200 in input string", 555)},
    };
    // A count a row leaves unanswered is answered, as the controller does at
    // its end, before the next row: a reply lost for good would leave the
    // next count's own untold, and it refused.
    CheckCountRows(op(), clock(), 2, 10, rows, answerWith(555), [&] {
        if (Tracor.TracorMailboxes.Owed(25) > 0)
            peer.Send(TracorCountReply(1));
    });

    // A reply of an earlier count that still waits on the line when the next
    // count starts does not end the new one.
    SCOPED_TRACE("a stale reply from an earlier command");
    op().boxes.clear();
    peer.Send(TracorCountReply(999));
    ExpectTracorCountEndsWith(op(), peer, 555);
}

// A flood of replies of an earlier count, however many, does not end the
// next count with a stale value; a line that keeps talking past the reply
// time fails the start naming its port, and the next count, once the line is
// quiet, gets its own reply.
TEST_F(SerialContractTest, TracorFloodOfStaleCountReplies) {
    PumpedPeer& peer = Peer(CountedFrame);
    peer.answer = TracorAnswersAllButCounts;
    Install(4, MakeTracorDriver());
    Tracor = {};
    TRACORInitInterface();
    ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
    std::string flood;
    for (int i = 0; i < 200; ++i) flood += TracorCountReply(99);
    struct Case {
        const char* name;
        std::int64_t msPerPass;  // how fast the line brings the flood, on the driven clock
        std::string box;         // the start's failure; empty: the count starts
    } cases[] = {
        // 9600 baud: about a millisecond a byte; the flood is over in two seconds.
        {"a flood that ends", 1, ""},
        // A line ten times slower still talks when the reply time is over.
        {"a flood that outlasts the reply time", 50,
         "The TRACOR controller kept sending for more than 10 seconds before the count on scaler 2 (serial port " +
             peer.Device() + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op().boxes.clear();
        Counting = {};
        pumpStepMs = c.msPerPass;
        peer.Send(flood);
        if (!c.box.empty()) {
            SampleRecord sample;
            const std::int64_t before = clock().Milliseconds();
            EXPECT_THROW(RealTimeStartCounts(2, 10, 1000000, 1, sample), Abort);
            EXPECT_GE(clock().Milliseconds() - before, 10000);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.front().text, c.box);
            EXPECT_EQ(Counting.ScalerCounts[2], 0);
            // What is left of the flood goes with the line's next clear.
            pumpStepMs = 1;
            for (int pass = 0; pass < 100; ++pass) PumpEvents();
            TRACORStringClear();
            op().boxes.clear();
        }
        ExpectTracorCountEndsWith(op(), peer, 12345);
    }
}

// ------------------------------------------------------ scripted libraries

class LibraryContractTest : public LibraryDispatchedTest {
protected:
    void SetUp() override {
        LibraryDispatchedTest::SetUp();
        AllowCountTimesUpTo(600);
    }
};

// A library call answers at once with its result: it cannot be silent,
// leave a reply half sent, leave a stale one or send a line at all.
const char* const kLibraryAnswersAtOnce = "a library call returns its own result at once";

// `rows`, then the rows of a reply on a line, which a driver whose every
// call answers at once cannot produce.
std::vector<ContractRow> AnsweringAtOnce(std::vector<ContractRow> rows) {
    for (const char* row : {"silence", "a disconnect mid-reply", "a stale reply from an earlier command",
                            "a reply line longer than the bound"})
        rows.push_back(Cannot(row, kLibraryAnswersAtOnce));
    return rows;
}

TEST_F(LibraryContractTest, SX50) {
    Configure(2, {"LIF", "PET"});
    Settings.InterfaceType = 6;
    SX50InitInterface();
    ASSERT_EQ(SX50.SX50Handle, 1);
    const auto readings = [&](std::vector<float> times, std::vector<std::int32_t> counts) {
        return [&, times, counts] {
            sx50_->timerReadings[2].values.assign(times.begin(), times.end());
            sx50_->counterReadings[2].values.assign(counts.begin(), counts.end());
        };
    };
    const std::vector<ContractRow> rows = AnsweringAtOnce({
        {"polled before its reply", [&] { clock().AdvanceSeconds(3); }, Running()},
        {"done", [&] { clock().AdvanceSeconds(11); }, Finished(10000, 10)},
        {"zero elapsed time while running", readings({0}, {0}), Running()},
        Cannot("a non-number", "the library returns its counts as a whole number"),
        {"NaN", [&] { clock().AdvanceSeconds(11); readings({std::numeric_limits<float>::quiet_NaN()}, {5000})(); },
         Refused("RealTimeGetCounts", "returned an elapsed count time of NaN for GetCounts on scaler 2")},
        {"1e39", [&] { clock().AdvanceSeconds(11); readings({std::numeric_limits<float>::infinity()}, {5000})(); },
         Refused("RealTimeGetCounts", "returned an elapsed count time of Infinity for GetCounts on scaler 2")},
        {"negative counts", [&] { clock().AdvanceSeconds(11); readings({10}, {-12345})(); },
         Refused("RealTimeGetCounts", "returned counts of -12345 for GetCounts on scaler 2")},
    });
    CheckCountRows(op(), clock(), 2, 10, rows, nullptr, [&] {
        sx50_->timerReadings.clear();
        sx50_->counterReadings.clear();
        sx50_->counters[2].rate = 1000;
    });

    // A position the library reports that is no number is not stored.
    op().boxes.clear();
    Instrument.MotorPositions[1] = 41000;
    sx50_->positionReadings[1].values = {std::numeric_limits<double>::quiet_NaN()};
    EXPECT_THROW(RealTimeGetMotorPosition(1), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_NE(op().boxes.back().text.find("a position of NaN for GetMotorPosition of motor 1"), std::string::npos)
        << op().boxes.back().text;
    EXPECT_EQ(Instrument.MotorPositions[1], 41000);
}

TEST_F(LibraryContractTest, Elionix) {
    Configure(1, {"LIF", "PET"});
    Settings.InterfaceType = 8;
    ElionixInitInterface();
    ASSERT_TRUE(Elionix.ElionixInitialized);
    const std::vector<ContractRow> rows = AnsweringAtOnce({
        {"polled before its reply", [&] { clock().AdvanceSeconds(3); }, Running()},
        {"done", [&] { clock().AdvanceSeconds(11); }, Finished(10000, 10)},
        {"zero elapsed time while running", nullptr, Running()},
        Cannot("a non-number", "the library returns its counts as a whole number"),
        Cannot("NaN", "the library returns its counts as a whole number"),
        Cannot("1e39", "the library returns its counts as a whole number"),
        {"negative counts", [&] { elionix_->countRate = -1000; clock().AdvanceSeconds(11); },
         Refused("RealTimeGetCounts", "The " + RealTimeInterfaceName(8) +
                                          " interface returned counts of -10000 for GetCounts on scaler 1")},
    });
    CheckCountRows(op(), clock(), 1, 10, rows, nullptr, [&] { elionix_->countRate = 1000; });

    // The beam current read back is checked the same way.
    op().boxes.clear();
    elionix_->beamCurrent = std::numeric_limits<float>::infinity();
    Settings.FaradayCountTime = 1;
    float current = 7;
    EXPECT_THROW(RealTimeGetFaraday3(current), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_NE(op().boxes.back().text.find("a beam current of Infinity for GetFaraday"), std::string::npos)
        << op().boxes.back().text;
    EXPECT_EQ(current, 7);
}

TEST_F(LibraryContractTest, EdaxStageHasNoCountsAndItsPositionsAreWholeNumbers) {
    // The EDAX stage drives the stage of type 8 only; every count row
    // belongs to the Elionix spectrometer above. Its positions come as whole
    // numbers of the library's units: no reply to garble or withhold.
    const std::vector<ContractRow> rows = {
        Cannot("every count row", "the stage does not count"),
        Cannot("a non-number, NaN or 1e39 position", "the library reports whole numbers of its units"),
        Cannot("silence, a disconnect, a stale or an overlong reply", kLibraryAnswersAtOnce),
    };
    Configure(1, {"LIF", "PET"});
    Settings.InterfaceType = 8;
    Settings.EdaxStagePresent = true;
    for (int m = 2; m <= 4; ++m) Tables.MotUnitsToAngstromMicron[m] = 10;
    stage_->position = {1000, 2000, 300, 0, 0};
    stage_->target = stage_->position;
    EdaxStageOpen();
    ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
    RealTimeGetStageMotorPositions();
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[2], 100);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[3], 200);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[4], 30);
}

// ------------------------------------------------------------------ Omvelt

class OmveltContractTest : public OmveltTest {
protected:
    void SetUp() override {
        OmveltTest::SetUp();
        AllowCountTimesUpTo(1000000);
    }
    // Every channel of the first board answers alike.
    void Board(std::int32_t status, float elapsed, std::int32_t counts) {
        for (std::int16_t c = 0; c <= kCountersPerBoard; ++c) tc().counters[{11, c}] = {status, elapsed, counts};
    }
};

TEST_F(OmveltContractTest, CounterTimerBoards) {
    OmveltInitInterface();
    ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    const auto board = [&](std::int32_t status, float elapsed, std::int32_t counts) {
        return [&, status, elapsed, counts] { Board(status, elapsed, counts); };
    };
    const std::string name = RealTimeInterfaceName(1);
    const std::vector<ContractRow> rows = AnsweringAtOnce({
        {"polled before its reply", board(0, 3, 300), Running()},
        {"done", board(1, 10, 4321), Finished(4321, 10)},
        {"zero elapsed time while running", board(0, 0, 0), Running()},
        Cannot("a non-number", "the board returns its counts as a whole number"),
        {"NaN", board(1, std::numeric_limits<float>::quiet_NaN(), 4321),
         Refused("RealTimeGetCounts", "The " + name + " interface returned an elapsed count time of NaN")},
        {"1e39", board(1, std::numeric_limits<float>::infinity(), 4321),
         Refused("RealTimeGetCounts", "The " + name + " interface returned an elapsed count time of Infinity")},
        {"negative counts", board(1, 10, -12345),
         Refused("RealTimeGetCounts", "The " + name + " interface returned counts of -12345 for GetCounts on scaler 2")},
    });
    CheckCountRows(op(), clock(), 2, 10, rows, nullptr, [&] { Board(0, 0, 0); });
}

// ------------------------------------------------------------ remote login

class RloginContractTest : public RloginTest {
protected:
    void SetUp() override {
        RloginTest::SetUp();
        AllowCountTimesUpTo(100000);
    }
};

TEST_F(RloginContractTest, JeolRemoteLogin) {
    Start();
    ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
    const std::string command = "xm_command spc_xrcnt 2 2 10";
    // The final reply to the count comes `passes` passes of the pump after
    // the command, as an instrument answers when its count has ended.
    const auto later = [&, command](int passes, const std::string& reply) {
        return [&, command, passes, reply] {
            PeerReply r;
            r.pieces.assign(static_cast<std::size_t>(passes), "");
            r.pieces.push_back("]%> " + reply + "\r\n");
            peer->replies[command].push_back(r);
        };
    };
    const auto final = [&](const std::string& counts) { return later(5, "spc_xrcnt read 3 2 10 " + counts); };
    const std::string name = RealTimeInterfaceName(7);
    std::vector<ContractRow> rows = {
        {"polled before its reply", nullptr, Running(), "", later(40, "spc_xrcnt read 3 2 10 12345")},
        {"done", nullptr, Finished(12345, 10), "", final("12345")},
        {"zero elapsed time while running", nullptr, Running(), "", later(40, "spc_xrcnt read 3 2 10 12345")},
        {"a non-number", nullptr, Refused("JeolRloginGetCounts", "(abc) of the spc_xrcnt reply"), "", final("ABC")},
        {"NaN", nullptr, Refused("JeolRloginGetCounts", "(nan) of the spc_xrcnt reply"), "", final("nan")},
        {"1e39", nullptr,
         Refused("RealTimeGetCounts", "The " + name + " interface returned counts of 1E+39 for GetCounts on scaler 2"),
         "", final("1e39")},
        {"negative counts", nullptr,
         Refused("RealTimeGetCounts", "The " + name + " interface returned counts of -12345 for GetCounts on scaler 2"),
         "", final("-12345")},
        {"silence", nullptr,
         TimedOut("JeolRloginGetCounts", "Count on spectrometer  2 timed out: no final spc_xrcnt reply arrived",
                  static_cast<std::int64_t>((10 + kJeolRloginCountGraceSeconds) * 1000)),
         "", [&, command] { peer->replies[command].push_back(PeerReply{{}, false, true}); }},
        // A late reply of an earlier count, filed before this one started,
        // does not end it.
        {"a stale reply from an earlier command", nullptr, Finished(12345, 10), "",
         [&] {
             later(5, "spc_xrcnt read 3 2 10 12345")();
             JeolRloginMailboxes().File({"spc_xrcnt", 2, 2}, JeolRloginParseReply("spc_xrcnt read 3 2 10 999", 2));
         }},
        Cannot("a disconnect mid-reply",
               "a connection that drops is reported by its Disconnect event and its wait, in the link's own tests"),
        Cannot("a reply line longer than the bound",
               "a reply line has no bound of its own: it is a number of words, each checked as a value"),
    };
    for (const ContractRow& row : rows) {
        if (!row.cannot.empty()) continue;
        CheckCountRow(op(), clock(), 2, 10, row, nullptr);
        // What a row left on its way is not the next row's: the peer sends
        // the rest, and the line and the mailboxes are emptied.
        for (int pass = 0; pass < 60; ++pass) PumpEvents();
        RloginLink.RloginBuffers[2].clear();
        JeolRloginMailboxes().Clear();
    }
}

// A peer that repeats, floods, stops mid-line, drops the connection or
// reports what no spectrometer can hold: the next command still gets its own
// reply, or a message naming the connection, and nothing of the garbage is
// kept.
TEST_F(RloginContractTest, AHostilePeerNeverAnswersALaterCommand) {
    Start();
    ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
    Flags.RealTimeMode = true;
    Flags.DebugMode = true;
    Tables.MotorLabels[1] = "1";
    const std::string command = "xm_command spc_posit 2 1";
    const auto reply = [](const std::string& value) { return "]%> spc_posit read 2 1 " + value + "\r\n"; };
    const auto answer = [&](std::vector<std::string> pieces) {
        return [&, pieces] { peer->replies[command].push_back(PeerReply{pieces}); };
    };
    std::string flood;
    for (int i = 0; i < 200; ++i) flood += reply("42000");
    // `first`, then `rest` once the reply wait (a pass of the pump is 0.2 s)
    // has run out.
    const auto late = [](const std::string& first, const std::string& rest) {
        std::vector<std::string> pieces(5500, "");
        pieces.front() = first;
        pieces.push_back(rest);
        return pieces;
    };
    const std::string timedOut = "Command response wait on Jeol Rlogin interface [1] timed out waiting for spc_posit";
    const std::vector<HostileRow> rows = {
        {"lines and a half line received and never read",
         [&] { RloginLink.RloginBuffers[1] = reply("41999") + "spc_posit read 2 1 4199"; }, "", ""},
        {"a duplicated reply line", answer({reply("42000"), reply("42000")}), "", ""},
        // The repeat comes only once the next command has gone out.
        {"a late duplicate", answer({reply("42000"), "", "", "", reply("42000")}), "", ""},
        {"a flood of stale replies", answer({reply("42000"), flood, flood}), "", ""},
        {"a half line, then silence", answer({"]%> spc_posit read 2 1 420"}), timedOut, ""},
        // The rest of the line comes only once the wait has given up and the
        // next command has gone out: it must not complete a stale reply.
        {"a half line whose rest comes after the wait", answer(late("]%> spc_posit read 2 1 420", "00\r\n")),
         timedOut, ""},
        {"an out-of-range value", [&] { model.positions[1] = "1E30"; },
         "Motor position  1E+30 is out of limits for motor 1 (must be between  19995.5 and  90004.5)", ""},
        // The instrument computer is still there: the next command logs in
        // again by itself.
        {"a disconnect mid-reply", answer({"]%> spc_posit read 2 1 42", "\x01drop"}),
         "The connection of Jeol Rlogin interface [1] is closed" + Where(), ""},
    };
    const auto says = [&](std::int32_t value) { model.positions[1] = std::to_string(value); };
    const auto read = [] { RealTimeGetMotorPosition(1); };
    for (const HostileRow& row : rows) {
        Instrument.MotorPositions[1] = 41000;
        CheckHostileRow(op(), clock(), row, says, read, Instrument.MotorPositions[1]);
        EXPECT_EQ(JeolRloginMailboxes().Filled(), 0u);
    }
    // What came unread was dropped and logged, never taken for a reply.
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
    EXPECT_NE(log.find("JEOL Rlogin [1] STRING (discarded): ]%> spc_posit read 2 1 41999"), std::string::npos);
    EXPECT_NE(log.find("JEOL Rlogin [1] STRING (discarded): spc_posit read 2 1 4199\r"), std::string::npos);
    // A repeat that comes after the next command went out answers an
    // earlier line.
    EXPECT_NE(log.find("JEOL Rlogin [1] STRING (stale): spc_posit read 2 1 42000"), std::string::npos);
    Flags.DebugMode = false;
}

// The stage read in one command on connection 0: a Z no stage reaches is
// refused and nothing is kept; the next read keeps its own reply.
TEST_F(RloginContractTest, AWholeStageReadingOutsideTheLimitsKeepsNothing) {
    Start();
    Flags.RealTimeMode = true;
    Settings.MoveAllStageMotorsHardwarePresent = true;
    Tables.MotorLabels[5] = "Z";
    const std::string command = "xm_command stg_posit 2";
    struct Case {
        const char* z;
        std::string text;
    } cases[] = {{"999999", "Motor position  999999 is out of limits for motor Z (must be between -100005 and  100005)"},
                 {"1e30", "Motor position  1E+30 is out of limits for motor Z (must be between -100005 and  100005)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        op().boxes.clear();
        for (int m = 3; m <= 5; ++m) Instrument.MotorPositions[m] = static_cast<float>(100 * m);
        peer->replies[command].push_back(Say(std::string("stg_posit read 3 10 20 ") + c.z));
        EXPECT_THROW(RealTimeGetStageMotorPositions(), Abort);
        for (int m = 3; m <= 5; ++m) EXPECT_EQ(Instrument.MotorPositions[m], 100 * m);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().title, "RealTimeGetStageMotorPositions");
        EXPECT_EQ(op().boxes.back().text, c.text);
        model.z = 35;
        op().boxes.clear();
        RealTimeGetStageMotorPositions();
        EXPECT_EQ(Instrument.MotorPositions[5], 35);
        EXPECT_EQ(Instrument.MotorPositions[4], 20);
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
    }
}

TEST_F(RloginContractTest, MoreThanFiveTunableSpectrometersAreRefusedAtTheStart) {
    Settings.NumberOfTunableSpecs = 6;
    Flags.RealTimeMode = true;
    EXPECT_THROW(RealTimeInitInterface(), EndProgram);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "RealTimeInitInterface");
    EXPECT_EQ(op().boxes[0].text.rfind("NumberOfTunableSpecs of 6 is more than the 5 tunable spectrometers that "
                                       "InterfaceType 7 (Jeol 8900 (Rlogin)) can serve",
                                       0),
              0u)
        << op().boxes[0].text;
    EXPECT_FALSE(RloginLink.LastConnection > 5);
}

// --------------------------------------------------------- JEOL socket

class SocketContractTest : public JeolSocketTest {
protected:
    void SetUp() override {
        JeolSocketTest::SetUp();
        peer_ = std::make_unique<BlockPeer>();
        Flags.RealTimeMode = true;
        Tables.MotorLabels[1] = "1";
        Tables.MotLoLimit[1] = 20000;
        Tables.MotHiLimit[1] = 90000;
        Settings.WDSIPAddress = "127.0.0.1";
        Settings.WDSServicePort = std::to_string(peer_->Port());
    }
    void TearDown() override {
        Flags.RealTimeMode = false;
        JeolSocketTest::TearDown();
        peer_.reset();
    }
    // Made once the application is there.
    std::unique_ptr<BlockPeer> peer_;
};

// The block stream of the socket interface: repeated, flooded, cut off by
// silence or a closed connection, or holding a position no spectrometer
// reaches. The next read still gets its own block, or a message naming the
// instrument computer, and nothing of the garbage is kept.
TEST_F(SocketContractTest, AHostilePeerNeverAnswersALaterCommand) {
    BlockPeer& peer = *peer_;
    std::int32_t position = 0;
    std::deque<std::vector<std::string>> queued;  // the answers to the next SPOR commands
    peer.script = [&](const std::string& name, int unit) -> std::vector<std::string> {
        if (name != "SPOR" || unit != 1) return {};
        if (queued.empty()) return {Control(Block("SPOR", 1, {position}))};
        std::vector<std::string> pieces = queued.front();
        queued.pop_front();
        return pieces;
    };
    JeolInitInterface();
    const auto answer = [&](std::vector<std::string> pieces) {
        return [&, pieces] { queued.push_back(pieces); };
    };
    const std::string spor = Control(Block("SPOR", 1, {42000}));
    std::string flood;
    for (int i = 0; i < 200; ++i) flood += spor;
    const std::string host = "127.0.0.1";
    const std::vector<HostileRow> rows = {
        {"blocks received and never read",
         [&] { JeolSocket.Socket2Buffer = Control(Block("SPOR", 1, {41999})) + spor.substr(0, 20); }, "", ""},
        {"a duplicated reply block", answer({spor + spor}), "", ""},
        {"a flood of stale replies", answer({flood}), "", ""},
        {"half a block, then silence", answer({spor.substr(0, 20)}),
         "No SPOR response from the Jeol socket interface for unit 1 within 10 seconds", ""},
        {"an out-of-range value", [&] { position = 999999; },
         "Motor position  999999 is out of limits for motor 1 (must be between  19995.5 and  90004.5)", ""},
        {"a disconnect mid-reply", answer({spor.substr(0, 20), BlockPeer::kClose}),
         "The Jeol socket interface at " + host + " port " + std::to_string(peer.Port()) +
             " closed the connection before its SPOR response for unit 1",
         "", 1},
    };
    const auto says = [&](std::int32_t value) { position = value; };
    const auto read = [] { RealTimeGetMotorPosition(1); };
    for (const HostileRow& row : rows) {
        Instrument.MotorPositions[1] = 41000;
        CheckHostileRow(op(), clock(), row, says, read, Instrument.MotorPositions[1]);
        EXPECT_EQ(JeolSocket.JeolBlockMailboxes.Peek({"SPOR", 1}), nullptr);
    }
    // The half block that timed out did not stay to be read as the start of
    // a later response: the connection was started afresh; and the read
    // after the disconnect made it again.
    EXPECT_EQ(peer.connections, 3);
}

// ------------------------------------- every driver behind the one guard

// A driver of any interface type that answers the reads with the values a
// row sets, as a faulty link or library would; every other operation does
// nothing.
class GarbageDriver final : public MotorsOnlyDriver {
public:
    double counts = 1000;
    float elapsed = 1;
    bool countDone = true;
    float position = 0;
    std::optional<float> stageZ;  // the stage's Z when it differs from the other axes
    float current = 0;
    float magnification = 400;
    float conditions[4] = {40, 15, 20, 1};  // takeoff, kilovolts, beam current, beam size
    float tilt = 0, rotation = 0;
    PHASettings pha{2.5f, 4, 32, 1650, -1, 0.000002f};

    void InitInterface() override {}
    void CloseInterface() override {}
    void MoveMotor(std::int16_t, float) override {}
    float GetMotorPosition(std::int16_t) override { return position; }
    bool GetMotorStatus(std::int16_t) override { return true; }
    void SetMotor(std::int16_t, float&) override {}
    void StopAllMotors() override {}
    void MoveStageMotors(std::int16_t, float, float, float, float) override {}
    void GetStageMotorPositions(float& x, float& y, float& z, float& w) override {
        x = y = z = w = position;
        if (stageZ) z = *stageZ;
    }
    void GetMagnification(float& m) override { m = magnification; }
    void GetConditions(float& t, float& kv, float& c, float& size) override {
        t = conditions[0];
        kv = conditions[1];
        c = conditions[2];
        size = conditions[3];
    }
    void GetTiltRotation(float& t, float& r) override {
        t = tilt;
        r = rotation;
    }
    void GetPHAParameters(std::int16_t, PHASettings& p) override { p = pha; }
    bool GetCounts(std::int16_t, double& c, float& t, std::int16_t) override {
        c = counts;
        t = elapsed;
        return countDone;
    }
    bool GetFaraday(float& c, float&) override {
        c = current;
        return true;
    }
    bool GetAbsorbed(float& c, float&) override {
        c = current;
        return true;
    }
};

class GuardContractTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        AllowCountTimesUpTo(600);
        Settings.FaradayCountTime = 1;
        Settings.CounterTimerType = 0;
    }
    GarbageDriver& Use(std::int16_t type) {
        auto driver = std::make_unique<GarbageDriver>();
        GarbageDriver& ref = *driver;
        saved_.emplace_back(type, SetInterfaceDriver(type, std::move(driver)));
        Settings.InterfaceType = type;
        return ref;
    }
    void TearDown() override {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->first < 0) SetEdaxStageDriver(std::move(it->second));
            else SetInterfaceDriver(it->first, std::move(it->second));
        }
        InstrumentTest::TearDown();
    }

    // The driver that reads the stage on `type`: on 8 an EDAX stage driver
    // of its own, else the interface's `driver`.
    GarbageDriver& StageOf(std::int16_t type, GarbageDriver& driver) {
        Settings.EdaxStagePresent = type == 8;
        if (type != 8) return driver;
        auto own = std::make_unique<GarbageDriver>();
        GarbageDriver& stage = *own;
        saved_.emplace_back(-1, SetEdaxStageDriver(std::move(own)));
        return stage;
    }
    // Motors 1 to 5 labelled M1..M5, each from -50000 to 60000.
    static void LimitMotors() {
        for (int m = 1; m <= 5; ++m) {
            Tables.MotorLabels[m] = "M" + std::to_string(m);
            Tables.MotLoLimit[m] = -50000;
            Tables.MotHiLimit[m] = 60000;
        }
    }

    // Type -1: the EDAX stage driver.
    std::vector<std::pair<std::int16_t, std::unique_ptr<InstrumentDriver>>> saved_;
    GarbageDriver* stageDriver_ = nullptr;
};

TEST_F(GuardContractTest, EveryInterfaceTypeRefusesGarbageBeforeAnythingIsStored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double counts;
        float elapsed;
        bool done;
        std::string fragment;  // empty: accepted
    };
    const Case counts[] = {
        {"whole counts", 1234, 2.5f, true, ""},
        {"a running count", 10, 0.5f, false, ""},
        {"NaN counts", nan, 2.5f, true, "counts of NaN for GetCounts on scaler 2"},
        {"infinite counts", inf, 2.5f, true, "counts of Infinity for GetCounts on scaler 2"},
        {"1e39 counts", 1e39, 2.5f, true, "counts of 1E+39 for GetCounts on scaler 2"},
        {"negative counts", -12345, 2.5f, true, "counts of -12345 for GetCounts on scaler 2"},
        {"a NaN time", 1234, static_cast<float>(nan), false, "an elapsed count time of NaN"},
        {"a negative time once done", 1234, -2.5f, true, "an elapsed count time of -2.5"},
    };
    for (std::int16_t type = 0; type < kInterfaceTypes; ++type) {
        GarbageDriver& driver = Use(type);
        for (const Case& c : counts) {
            SCOPED_TRACE(std::to_string(type) + " " + c.name);
            op().boxes.clear();
            Counting = {};
            driver.counts = c.counts;
            driver.elapsed = c.elapsed;
            driver.countDone = c.done;
            SampleRecord sample;
            RealTimeStartCounts(2, 10, 1000000, 1, sample);
            bool done = !c.done;
            if (c.fragment.empty()) {
                RealTimeGetCounts(2, 1, done);
                EXPECT_EQ(done, c.done);
                EXPECT_EQ(Counting.ScalerCounts[2], c.counts);
                EXPECT_TRUE(op().boxes.empty());
                continue;
            }
            EXPECT_THROW(RealTimeGetCounts(2, 1, done), Abort);
            EXPECT_EQ(Counting.ScalerCounts[2], 0);
            EXPECT_EQ(Counting.ScalerCountTimes[2], 0);
            EXPECT_FALSE(Counting.ScalerCountsRead[2]);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.back().title, "RealTimeGetCounts");
            EXPECT_EQ(op().boxes.back().text.rfind("The " + RealTimeInterfaceName(type) + " interface returned ", 0),
                      0u)
                << op().boxes.back().text;
            EXPECT_NE(op().boxes.back().text.find(c.fragment), std::string::npos) << op().boxes.back().text;
        }

        // Positions and beam currents: not finite, or a beam current below 0.
        struct Read {
            const char* name;
            float value;
            std::function<void()> read;
            const char* fragment;
        };
        const Read reads[] = {
            {"a NaN position", static_cast<float>(nan), [] { RealTimeGetMotorPosition(1); },
             "a position of NaN for GetMotorPosition of motor 1"},
            {"an infinite position", static_cast<float>(-inf), [] { RealTimeGetMotorPosition(1); },
             "a position of -Infinity for GetMotorPosition of motor 1"},
            {"a negative beam current", -5, [] {
                 float current = 0;
                 RealTimeGetFaraday3(current);
             },
             "a beam current of -5 for GetFaraday"},
            {"a NaN absorbed current", static_cast<float>(nan), [] {
                 float current = 0;
                 RealTimeGetAbsorbed3(current);
             },
             "an absorbed current of NaN for GetAbsorbed"},
        };
        std::vector<Read> all(std::begin(reads), std::end(reads));
        // The stage is read as a whole only where a driver reads it so.
        if (type == 7 || type == 8) {
            Settings.EdaxStagePresent = type == 8;
            if (type == 8) {
                saved_.emplace_back(-1, SetEdaxStageDriver(std::make_unique<GarbageDriver>()));
                stageDriver_ = static_cast<GarbageDriver*>(&EdaxStageDriver());
            }
            all.push_back({"an infinite stage position", static_cast<float>(inf),
                           [] { RealTimeGetStageMotorPositions(); },
                           "a position of Infinity for GetStageMotorPositions of axis X"});
        }
        for (const Read& r : all) {
            SCOPED_TRACE(std::to_string(type) + " " + r.name);
            if (type == 1 && std::string(r.name).find("current") != std::string::npos) continue;
            if (stageDriver_) stageDriver_->position = r.value;
            op().boxes.clear();
            Instrument.MotorPositions[1] = 41000;
            Instrument.MotorPositions[Settings.XMotor] = 500;
            driver.position = r.value;
            driver.current = r.value;
            EXPECT_THROW(r.read(), Abort);
            EXPECT_EQ(Instrument.MotorPositions[1], 41000);
            EXPECT_EQ(Instrument.MotorPositions[Settings.XMotor], 500);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_NE(op().boxes.back().text.find(r.fragment), std::string::npos) << op().boxes.back().text;
            const std::string name = stageDriver_ && std::string(r.name).find("stage") != std::string::npos
                                         ? "The EDAX stage interface"
                                         : "The " + RealTimeInterfaceName(type) + " interface";
            EXPECT_EQ(op().boxes.back().text.rfind(name, 0), 0u) << op().boxes.back().text;
        }
    }
}

// Every kind of reading is held to the range an instrument can give before
// anything keeps it; what was there before stays, and the box names the
// interface, the operation and the value.
TEST_F(GuardContractTest, EveryKindOfReadingIsHeldToItsPhysicalRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Settings.DefaultMagnification = 400;
    Settings.DefaultTakeOff = 52.5f;
    Settings.DefaultKiloVolts = 12;
    Settings.DefaultBeamCurrent = 30;
    Settings.DefaultBeamSize = 3;
    Settings.WriteOnlyPHAHardware = false;
    Settings.MoveAllStageMotorsHardwarePresent = true;
    LimitMotors();
    float takeoff = 0, kilovolts = 0, beam = 0, size = 0;
    PHASettings pha;
    const PHASettings before{1, 2, 3, 4, 0, 0.000001f};
    // What each row reads, and what must still hold afterwards.
    struct Kind {
        std::vector<std::int16_t> types;
        std::function<void()> read;
        std::function<void()> keptAsItWas;
    };
    const Kind magnification{{1, 6, 7}, [] { RealTimeGetMagnification(Settings.DefaultMagnification); },
                             [] { EXPECT_EQ(Settings.DefaultMagnification, 400); }};
    const Kind conditions{{6, 7},
                          [&] {
                              takeoff = 41, kilovolts = 16, beam = 21, size = 2;
                              RealTimeGetConditions(takeoff, kilovolts, beam, size);
                          },
                          [&] {
                              // The defaults, never a part of the reading.
                              EXPECT_EQ(takeoff, 52.5f);
                              EXPECT_EQ(kilovolts, 12);
                              EXPECT_EQ(beam, 30);
                              EXPECT_EQ(size, 3);
                          }};
    const Kind tiltRotation{{0, 8}, [] { RealTimeGetTiltRotation(); }, [] {
                                EXPECT_EQ(Instrument.TiltRotationPositions[1], 30);
                                EXPECT_EQ(Instrument.TiltRotationPositions[2], 120);
                            }};
    const Kind phaRead{{2, 3, 4, 5, 6, 7, 8},
                       [&] {
                           pha = before;
                           RealTimeGetPHA(2, pha);
                       },
                       [&] {
                           EXPECT_EQ(pha.baseline, 1);
                           EXPECT_EQ(pha.window, 2);
                           EXPECT_EQ(pha.gain, 3);
                           EXPECT_EQ(pha.bias, 4);
                           EXPECT_EQ(pha.mode, 0);
                       }};
    const Kind current{{2, 3, 4, 5, 6, 7, 8},
                       [] {
                           float c = 0;
                           RealTimeGetFaraday3(c);
                       },
                       nullptr};
    const Kind wholeStage{{7, 8}, [] { RealTimeGetStageMotorPositions(); }, [] {
                              EXPECT_EQ(Instrument.MotorPositions[3], 500);
                              EXPECT_EQ(Instrument.MotorPositions[5], 700);
                          }};
    struct Case {
        const char* name;
        const Kind& kind;
        std::function<void(GarbageDriver&)> arrange;
        std::string title;
        std::string fragment;  // after "The <interface> interface returned "; empty: accepted
    };
    const Case cases[] = {
        {"a magnification in range", magnification, [](GarbageDriver& d) { d.magnification = 2500; },
         "RealTimeGetMagnification", ""},
        {"a NaN magnification", magnification, [&](GarbageDriver& d) { d.magnification = nan; },
         "RealTimeGetMagnification", "a magnification of NaN for GetMagnification (must be a finite number from 1 to 1000000)"},
        {"a field-emission magnification", magnification, [](GarbageDriver& d) { d.magnification = 300000; },
         "RealTimeGetMagnification", ""},
        {"a zero magnification", magnification, [](GarbageDriver& d) { d.magnification = 0; },
         "RealTimeGetMagnification", "a magnification of 0 for GetMagnification"},
        {"a negative magnification", magnification, [](GarbageDriver& d) { d.magnification = -250; },
         "RealTimeGetMagnification", "a magnification of -250 for GetMagnification"},
        {"conditions in range", conditions, [](GarbageDriver& d) { d.conditions[1] = 20; }, "RealTimeGetConditions",
         ""},
        {"NaN kilovolts", conditions, [&](GarbageDriver& d) { d.conditions[1] = nan; }, "RealTimeGetConditions",
         "kilovolts of NaN for GetConditions"},
        {"an infinite beam current", conditions, [&](GarbageDriver& d) { d.conditions[2] = inf; },
         "RealTimeGetConditions", "a beam current of Infinity for GetConditions"},
        {"a negative beam size", conditions, [](GarbageDriver& d) { d.conditions[3] = -5; }, "RealTimeGetConditions",
         "a beam size of -5 for GetConditions"},
        {"200 kilovolts", conditions, [](GarbageDriver& d) { d.conditions[1] = 200; }, "RealTimeGetConditions",
         "kilovolts of 200 for GetConditions (must be a finite number from 0 to 100 kV)"},
        {"a tilt and rotation in range", tiltRotation,
         [](GarbageDriver& d) {
             d.tilt = 45;
             d.rotation = 270;
         },
         "RealTimeGetTiltRotation", ""},
        {"a NaN tilt", tiltRotation, [&](GarbageDriver& d) { d.tilt = nan; }, "RealTimeGetTiltRotation",
         "a tilt of NaN for GetTiltRotation"},
        {"an infinite rotation", tiltRotation, [&](GarbageDriver& d) { d.rotation = inf; }, "RealTimeGetTiltRotation",
         "a rotation of Infinity for GetTiltRotation"},
        {"a PHA in range", phaRead, [](GarbageDriver&) {}, "RealTimeGetPHAParameters", ""},
        {"a NaN baseline", phaRead, [&](GarbageDriver& d) { d.pha.baseline = nan; }, "RealTimeGetPHAParameters",
         "a PHA baseline of NaN for GetPHAParameters on scaler 2"},
        {"an infinite window", phaRead, [&](GarbageDriver& d) { d.pha.window = inf; }, "RealTimeGetPHAParameters",
         "a PHA window of Infinity for GetPHAParameters on scaler 2"},
        {"a gain beyond the range", phaRead, [](GarbageDriver& d) { d.pha.gain = 5000; }, "RealTimeGetPHAParameters",
         "a PHA gain of 5000 for GetPHAParameters on scaler 2 (must be a finite number from 0 to 1000)"},
        {"a mode that is neither", phaRead, [](GarbageDriver& d) { d.pha.mode = 3; }, "RealTimeGetPHAParameters",
         "a PHA mode of 3 for GetPHAParameters on scaler 2 (must be 0 or -1)"},
        {"a negative dead time", phaRead, [](GarbageDriver& d) { d.pha.deadTime = -1; }, "RealTimeGetPHAParameters",
         "a dead time of -1 for GetPHAParameters on scaler 2"},
        {"a beam current of 65000 nA", current, [](GarbageDriver& d) { d.current = 65000; }, "RealTimeGetFaraday",
         "a beam current of 65000 for GetFaraday (must be a finite number from 0 to 10000 nA)"},
        {"a whole stage in its limits", wholeStage,
         [](GarbageDriver& d) {
             d.position = 1200;
             d.stageZ = -3400;
         },
         "RealTimeGetStageMotorPositions", ""},
    };
    for (const Case& c : cases) {
        for (const std::int16_t type : c.kind.types) {
            SCOPED_TRACE(std::to_string(type) + " " + c.name);
            GarbageDriver& driver = Use(type);
            GarbageDriver* stage = &StageOf(type, driver);
            c.arrange(driver);
            if (stage != &driver) c.arrange(*stage);
            op().boxes.clear();
            Settings.DefaultMagnification = 400;
            Instrument.TiltRotationPositions[1] = 30;
            Instrument.TiltRotationPositions[2] = 120;
            Instrument.MotorPositions[3] = 500;
            Instrument.MotorPositions[5] = 700;
            if (c.fragment.empty()) {
                c.kind.read();
                EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
                continue;
            }
            EXPECT_THROW(c.kind.read(), Abort);
            if (c.kind.keptAsItWas) c.kind.keptAsItWas();
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.back().title, c.title);
            const std::string name = type == 8 && &c.kind == &tiltRotation ? "EDAX stage" : RealTimeInterfaceName(type);
            EXPECT_EQ(op().boxes.back().text.rfind("The " + name + " interface returned " + c.fragment, 0), 0u)
                << op().boxes.back().text;
        }
    }

    // What was accepted is what is kept.
    GarbageDriver& driver = Use(7);
    driver.magnification = 2500;
    driver.conditions[1] = 20;
    driver.position = 1200;
    driver.stageZ = -3400;
    RealTimeGetMagnification(Settings.DefaultMagnification);
    EXPECT_EQ(Settings.DefaultMagnification, 2500);
    RealTimeGetConditions(takeoff, kilovolts, beam, size);
    EXPECT_EQ(kilovolts, 20);
    EXPECT_EQ(beam, 20);
    pha = before;
    RealTimeGetPHA(2, pha);
    EXPECT_FLOAT_EQ(pha.gain, 32);
    EXPECT_EQ(pha.mode, -1);
    RealTimeGetStageMotorPositions();
    EXPECT_EQ(Instrument.MotorPositions[3], 1200);
    EXPECT_EQ(Instrument.MotorPositions[5], -3400);
    EXPECT_TRUE(op().boxes.empty());

    // A target that is no number is no tilt either.
    Use(0);
    Instrument.TiltRotationTargets[1] = 30;
    Instrument.TiltRotationTargets[2] = 120;
    struct Target {
        float tilt, rotation;
        const char* text;
    } targets[] = {{nan, 120, "Tilt position NaN is out of range (must be between 0 and 90)"},
                   {30, nan, "Rotation position NaN is out of range (must be between 0 and 360)"}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.text);
        op().boxes.clear();
        EXPECT_THROW(RealTimeSetTiltRotation(t.tilt, t.rotation), Abort);
        EXPECT_EQ(Instrument.TiltRotationTargets[1], 30);
        EXPECT_EQ(Instrument.TiltRotationTargets[2], 120);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().text, t.text);
    }
}

// Read in one command, the stage is held to the motors' limits as the read
// of one motor is: no axis is kept, and the box names the axis.
TEST_F(GuardContractTest, AWholeStageReadingOutsideTheLimitsIsRefused) {
    Settings.MoveAllStageMotorsHardwarePresent = true;
    LimitMotors();
    struct Case {
        float z;
        const char* text;
    } cases[] = {
        {999999, "Motor position  999999 is out of limits for motor M5 (must be between -50003 and  60003)"},
        {1e30f, "Motor position  1E+30 is out of limits for motor M5 (must be between -50003 and  60003)"},
        {-60000, "Motor position -60000 is out of limits for motor M5 (must be between -50003 and  60003)"},
    };
    for (const std::int16_t type : {std::int16_t{7}, std::int16_t{8}}) {
        GarbageDriver& driver = Use(type);
        GarbageDriver* stage = &StageOf(type, driver);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + " " + c.text);
            stage->position = 1200;
            stage->stageZ = c.z;
            driver.position = 41000;
            op().boxes.clear();
            Instrument.MotorPositions[3] = 500;
            Instrument.MotorPositions[4] = 600;
            Instrument.MotorPositions[5] = 700;
            // Through the read of every position, as the program starts.
            EXPECT_THROW(RealTimeGetAllPositions(), Abort);
            EXPECT_EQ(Instrument.MotorPositions[3], 500);
            EXPECT_EQ(Instrument.MotorPositions[4], 600);
            EXPECT_EQ(Instrument.MotorPositions[5], 700);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.back().title, "RealTimeGetStageMotorPositions");
            EXPECT_EQ(op().boxes.back().text, c.text);
        }
    }
}

// ------------------------------------------ the simulator, Omvelt, JEOL socket, SX100

TEST_F(GuardContractTest, SimulatorCountsRunAndEndOnTheDrivenClock) {
    UseSimulator();
    Settings.NumberOfFixedSpecs = 1;
    // The simulated counters compute their counts: no reply to garble,
    // withhold, repeat or lengthen, and a time that grows from the first poll.
    const std::vector<ContractRow> rows = {
        {"polled before its reply", nullptr, Running()},
        Cannot("a zero elapsed time, a non-number, NaN, 1e39 or negative counts",
               "the simulator computes its counts from the sample"),
        Cannot("silence, a disconnect, a stale or an overlong reply", "the simulator has no link"),
    };
    CheckCountRows(op(), clock(), 2, 10, rows, nullptr);
    // Each poll is one tick of the acquisition timer.
    bool done = false;
    for (int poll = 0; poll < 100 && !done; ++poll) RealTimeGetCounts(2, 1, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
    EXPECT_FLOAT_EQ(Counting.ScalerCountTimes[2], 10);
    EXPECT_TRUE(std::isfinite(Counting.ScalerCounts[2]));
    EXPECT_GE(Counting.ScalerCounts[2], 0);
}

TEST_F(GuardContractTest, JeolSocketAndSX100CountsAreEmptyOperations) {
    // Their instruments count on their own: the drivers answer without
    // counts or time, so every count ends in the zero-count-time failure
    // and no other row can arise.
    struct Case {
        std::int16_t type;
        std::unique_ptr<InstrumentDriver> (*make)();
    };
    const Case cases[] = {{2, MakeJeolSocketDriver}, {5, MakeSX100Driver}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto saved = SetInterfaceDriver(c.type, c.make());
        Settings.InterfaceType = c.type;
        op().boxes.clear();
        Counting = {};
        SampleRecord sample;
        RealTimeStartCounts(2, 10, 1000000, 1, sample);
        bool done = false;
        EXPECT_THROW(RealTimeGetCounts(2, 1, done), Abort);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.back().text, "Zero count time returned from interface on scaler  2");
        EXPECT_FALSE(Counting.ScalerCountsRead[2]);
        SetInterfaceDriver(c.type, std::move(saved));
    }
}

}  // namespace

}  // namespace tarvelin::test
