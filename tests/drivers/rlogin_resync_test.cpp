// A command whose answer never came (the wait ran out, the operator stopped
// it, its echo came back altered, the instrument computer reset) must not
// hand its late answer to a later command: every later read returns its own
// value, or a message that names the instrument computer.

#include <gtest/gtest.h>

#include "base/log.h"
#include "rlogin_fixture.h"

namespace tarvelin::test {
namespace {

// How the abandoned command's answer goes wrong.
enum class Abandon { LateEcho, LateReply, Stop, AlteredEcho, ResetThenBack, ResetStillDown };

// The read that follows, and the command given up before it: the same
// command, another on the same connection, the stage on the column's
// connection, or a count.
struct NextRead {
    const char* name;
    std::string abandonedLine;  // the line the peer is sent first
    std::string lateReply;      // the abandoned line's reply, 45000 in it
    int timeoutPasses;          // passes of the pump until its wait runs out
};

class RloginResyncTest : public RloginTest {
protected:
    void SetUp() override {
        RloginTest::SetUp();
        Start();
        ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    }
    std::string Host() const { return "127.0.0.1 port " + std::to_string(peer->Port()); }

    // Runs the read of `next` that the peer answers with `value`; returns
    // what it read. The command given up before "other command" is the
    // position read.
    std::string Read(const NextRead& next, int value, bool abandoned = false) {
        const std::string v = std::to_string(value);
        const std::string name = next.name;
        if (name == "same command" || (name == "other command" && abandoned)) {
            model.positions[1] = v;
            return JeolRloginNumber(JeolRloginGetMotorPosition(1));
        }
        if (name == "other command") {
            // Crystal 1 is PET, 2 LIF: the value's parity picks one.
            model.crystals[1] = value % 2 ? "1" : "2";
            std::string crystal;
            JeolRloginGetCrystalPosition(1, crystal);
            return crystal;
        }
        if (name == "stage") {
            model.x = value;
            return JeolRloginNumber(JeolRloginGetMotorPosition(Settings.XMotor));
        }
        model.counts = v;
        double counts = 0;
        float elapsed = 0;
        JeolRloginStartCounts(1, 10);
        for (int poll = 0; poll < 10000 && !JeolRloginGetCounts(1, counts, elapsed); ++poll) {
        }
        return JeolRloginNumber(static_cast<float>(counts));
    }
    static std::string Expected(const NextRead& next, int value) {
        if (std::string(next.name) == "other command") return value % 2 ? "PET" : "LIF";
        return std::to_string(value);
    }
};

TEST_F(RloginResyncTest, AnAbandonedCommandNeverAnswersALaterOne) {
    const NextRead reads[] = {
        {"same command", "xm_command spc_posit 2 1", "spc_posit read 2 1 45000", 5000},
        {"other command", "xm_command spc_posit 2 1", "spc_posit read 2 1 45000", 5000},
        {"stage", "xm_command stg_posit 2", "stg_posit read 3 45000 20 30", 5000},
        // The count's own deadline: its count time and the grace after it.
        {"counts", "xm_command spc_xrcnt 2 1 10", "spc_xrcnt read 3 1 10 45000", 5050},
    };
    const Abandon abandons[] = {Abandon::LateEcho,    Abandon::LateReply,     Abandon::Stop,
                                Abandon::AlteredEcho, Abandon::ResetThenBack, Abandon::ResetStillDown};
    const char* names[] = {"late echo", "late reply", "stop during the wait", "altered echo", "reset then back",
                           "reset, still down at the next read"};
    int value = 41000;
    for (const NextRead& next : reads) {
        for (const Abandon a : abandons) {
            SCOPED_TRACE(std::string(next.name) + " after " + names[static_cast<int>(a)]);
            op().boxes.clear();
            const std::string line = next.abandonedLine + "\r\n";
            const std::string reply = "]%> " + next.lateReply + "\r\n";
            // Late: once the wait has run out and the next command has gone
            // out on the same connection.
            std::vector<std::string> late(static_cast<std::size_t>(next.timeoutPasses + 30), "");
            PeerReply answer;
            int stopIn = 0;
            switch (a) {
                case Abandon::LateEcho:
                    answer.echo = false;
                    answer.pieces = late;
                    answer.pieces.push_back(line);
                    answer.pieces.push_back(reply);
                    break;
                case Abandon::LateReply:
                    answer.pieces = late;
                    answer.pieces.push_back(reply);
                    break;
                case Abandon::Stop:
                    answer.echo = false;
                    answer.pieces.assign(30, "");
                    answer.pieces.push_back(line);
                    answer.pieces.push_back(reply);
                    stopIn = 5;
                    break;
                case Abandon::AlteredEcho:
                    answer.echo = false;
                    answer.pieces = {next.abandonedLine.substr(0, next.abandonedLine.size() - 1) + "#\r\n", reply};
                    break;
                case Abandon::ResetThenBack: answer.drop = true; break;
                case Abandon::ResetStillDown:
                    answer.drop = true;
                    peer->StopListening();
                    break;
            }
            peer->replies[next.abandonedLine].push_back(answer);
            if (stopIn > 0)
                onPass = [&stopIn] {
                    if (stopIn > 0 && --stopIn == 0) Flags.AbortFlag = true;
                };
            EXPECT_THROW(Read(next, 45000, true), Abort);
            Flags.AbortFlag = false;
            onPass = nullptr;
            if (a == Abandon::Stop) {
                EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
            } else {
                ASSERT_FALSE(op().boxes.empty());
            }
            for (const ShownBox& b : op().boxes) EXPECT_NE(b.text.find(Host()), std::string::npos) << b.text;

            for (int k = 0; k < 3; ++k) {
                ++value;
                op().boxes.clear();
                if (a == Abandon::ResetStillDown && k == 0) {
                    EXPECT_THROW(Read(next, value), Abort);
                    ASSERT_FALSE(op().boxes.empty());
                    const std::string& text = op().boxes.front().text;
                    EXPECT_NE(text.find(Host()), std::string::npos) << text;
                    EXPECT_NE(text.find("start the program again"), std::string::npos) << text;
                    peer->Listen();
                    continue;
                }
                std::string got;
                try {
                    got = Read(next, value);
                } catch (const Abort&) {
                    ADD_FAILURE() << "read " << k << ": " << op().boxes.front().text;
                    continue;
                }
                EXPECT_EQ(got, Expected(next, value)) << "read " << k;
                EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
            }
        }
    }
}

// A connection given up is logged in again before the next line, once; a
// connection whose answers all came is never made again.
TEST_F(RloginResyncTest, OnlyAConnectionLeftUnsettledIsLoggedInAgain) {
    const int before = peer->Connections();
    for (int k = 0; k < 3; ++k) {
        model.positions[1] = std::to_string(40000 + k);
        EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(1), static_cast<float>(40000 + k));
    }
    EXPECT_EQ(peer->Connections(), before);

    peer->replies["xm_command spc_posit 2 1"].push_back(PeerReply{{}, false, true});
    EXPECT_THROW(JeolRloginGetMotorPosition(1), Abort);
    EXPECT_EQ(peer->Connections(), before);
    EXPECT_TRUE(RloginLink.Unsettled[1]);
    EXPECT_FALSE(RloginLink.Unsettled[0]);
    model.positions[1] = "41500";
    EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(1), 41500);
    EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(1), 41500);
    EXPECT_EQ(peer->Connections(), before + 1);
    const std::string log = op().logWindow + Log.LogBuffer;
    EXPECT_NE(log.find("Jeol Rlogin [1] is logged in again before the next line: the answer to the line before never "
                       "came"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Jeol Rlogin [1] logged in again to " + Host()), std::string::npos) << log;
}

}  // namespace
}  // namespace tarvelin::test
