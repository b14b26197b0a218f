// A command whose reply never came, came late, came in pieces, came in
// another shape, was given up by the operator or was cut off by a server
// that restarted must not hand anything to a later command: every later
// acquisition takes its own concentration, and the link works again
// without a restart.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/clock.h"
#include "pgt_fixture.h"

namespace tarvelin::test {
namespace {

constexpr const char* kCommands[] = {"10", "11", "12", "13", "14"};

class PGTResyncTest : public PGTLinkTest {
protected:
    void SetUp() override {
        PGTLinkTest::SetUp();
        // The reply wait runs out after 300 passes.
        pumpStepMs = 100;
        // The server as it answers when nothing is queued: one element, Fe,
        // at the concentration the acquisition under way is to find.
        peer->answer = [this](const std::string& command) -> std::optional<PGTPeer::Pieces> {
            if (command == "13") return PGTPeer::Pieces{"0 1 1\r"};
            if (command == "14") return PGTPeer::Pieces{ReplyOf14(fe)};
            return PGTPeer::Pieces{"0\r"};
        };
        onPump = [this] {
            QCoreApplication::processEvents();
            peer->Pump();
            // The operator stops a few passes after the command went out.
            if (!stopAfter.empty() && !peer->commands.empty() && peer->commands.back() == stopAfter &&
                --stopIn == 0) {
                Flags.AbortFlag = true;
                stopAfter.clear();
            }
        };
        Connect();
    }

    static std::string ReplyOf14(int value) { return "0 26 " + std::to_string(value) + "\r"; }
    // The whole reply the server gives `command` when the acquisition is to
    // find `value`.
    static std::string ReplyOf(const std::string& command, int value) {
        if (command == "13") return "0 1 1\r";
        if (command == "14") return ReplyOf14(value);
        return "0\r";
    }

    // One acquisition as the dispatchers run it: start, poll until done,
    // stop. The Fe concentration it stored, NaN when none.
    float Acquire(int value) {
        fe = value;
        SampleRecord s = Sample({{"Fe", true}});
        RealTimeEDSStart(s);
        bool done = false;
        for (int poll = 0; poll < 3 && !done; ++poll) RealTimeEDSGet(done, s);
        RealTimeEDSStop();
        return done ? s.WeightPercent(2, 1) : std::numeric_limits<float>::quiet_NaN();
    }

    // Twenty acquisitions after a case, each with its own value, every one
    // of them right and without a box.
    void ExpectTwentyRight() {
        for (int k = 0; k < 20; ++k) {
            const int value = next++;
            op().boxes.clear();
            float got = std::numeric_limits<float>::quiet_NaN();
            try {
                got = Acquire(value);
            } catch (const Abort&) {
                ADD_FAILURE() << "acquisition " << k << ": " << (op().boxes.empty() ? "" : op().boxes.back().text);
                continue;
            }
            EXPECT_EQ(got, static_cast<float>(value)) << "acquisition " << k;
            EXPECT_TRUE(op().boxes.empty()) << "acquisition " << k << ": " << op().boxes.front().text;
        }
    }

    int fe = 0;
    int next = 100;
    std::string stopAfter;
    int stopIn = 0;
};

// How the abandoned command's reply goes wrong.
enum class Abandon { Lost, Late, Stop, ExtraField, FewerFields, ResetThenBack };

TEST_F(PGTResyncTest, AnAbandonedCommandNeverAnswersALaterOne) {
    struct Way {
        Abandon abandon;
        const char* name;
    };
    const Way ways[] = {{Abandon::Lost, "lost"},
                        {Abandon::Late, "late"},
                        {Abandon::Stop, "stop during the wait"},
                        {Abandon::ExtraField, "an extra field"},
                        {Abandon::FewerFields, "fewer fields"},
                        {Abandon::ResetThenBack, "server reset, then back"}};
    // The link has carried whole exchanges before any case.
    ASSERT_EQ(Acquire(99), 99.0f);
    for (const std::string command : kCommands) {
        for (const Way& way : ways) {
            // A status alone has no fewer fields than one.
            if (way.abandon == Abandon::FewerFields && command < "13") continue;
            SCOPED_TRACE("command " + command + ", " + way.name);
            op().boxes.clear();
            // What the wrong reply would hand a later acquisition: 45000.
            const std::string wrong = ReplyOf(command, 45000);
            PGTPeer::Pieces pieces;
            std::string expected;
            switch (way.abandon) {
                case Abandon::Lost: expected = "did not reply to command " + command; break;
                case Abandon::Late:
                    // Once the wait has run out and later commands went out.
                    pieces.assign(330, "");
                    pieces.push_back(wrong);
                    expected = "did not reply to command " + command;
                    break;
                case Abandon::Stop:
                    pieces.assign(30, "");
                    pieces.push_back(wrong);
                    stopAfter = command;
                    stopIn = 5;
                    break;
                case Abandon::ExtraField:
                    pieces = {wrong.substr(0, wrong.size() - 1) + " 7\r"};
                    expected = "holds more fields than";
                    break;
                case Abandon::FewerFields:
                    pieces = {command == "13" ? "0 1\r" : "0 26\r"};
                    expected = "has too few fields";
                    break;
                case Abandon::ResetThenBack:
                    pieces = {kDropPiece};
                    expected = "closed the connection before replying to command " + command;
                    break;
            }
            peer->replies[command].push_back(pieces);
            // The case's acquisition initialises the server too.
            EDSState.EDSInitialized = false;
            peer->commands.clear();
            EXPECT_THROW(Acquire(45000), Abort);
            Flags.AbortFlag = false;
            stopAfter.clear();
            stopIn = 0;
            EXPECT_TRUE(peer->replies[command].empty()) << "the command was never sent";
            if (way.abandon == Abandon::Stop) {
                EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
            } else {
                ASSERT_FALSE(op().boxes.empty());
                const std::string& text = op().boxes.back().text;
                EXPECT_NE(text.find(Peer()), std::string::npos) << text;
                EXPECT_NE(text.find(expected), std::string::npos) << text;
            }
            ExpectTwentyRight();
        }
    }
}

// A reply that comes in two pieces completes wherever it is cut, on an
// exchange after the first as on the first.
TEST_F(PGTResyncTest, AReplySplitAtAnyByteCompletes) {
    ASSERT_EQ(Acquire(99), 99.0f);
    for (const std::string command : kCommands) {
        const int value = 77;
        const std::string reply = ReplyOf(command, value);
        for (std::size_t cut = 1; cut < reply.size(); ++cut) {
            SCOPED_TRACE("command " + command + " cut after byte " + std::to_string(cut));
            op().boxes.clear();
            // A few passes of silence between the pieces.
            peer->replies[command].push_back({reply.substr(0, cut), "", "", reply.substr(cut)});
            EDSState.EDSInitialized = false;
            float got = 0;
            try {
                got = Acquire(value);
            } catch (const Abort&) {
                ADD_FAILURE() << (op().boxes.empty() ? "" : op().boxes.back().text);
                ExpectTwentyRight();
                continue;
            }
            EXPECT_EQ(got, static_cast<float>(value));
            EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
            EXPECT_TRUE(peer->replies[command].empty()) << "the command was never sent";
            ExpectTwentyRight();
        }
    }
}

}  // namespace
}  // namespace tarvelin::test
