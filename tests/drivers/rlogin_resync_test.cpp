// A command whose answer never came (the wait ran out, the operator stopped
// it, its echo came back altered, the instrument computer reset) must not
// hand its late answer to a later command: every later read returns its own
// value, or a message that names the instrument computer.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/clock.h"
#include "base/current_crystals.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/settings.h"
#include "base/text.h"
#include "drivers/jeol_rlogin/jeol_column.h"
#include "rlogin_fixture.h"

namespace tarvelin::test {
namespace {

// How the abandoned command's answer goes wrong.
enum class Abandon { LateEcho, LateReply, Stop, AlteredEcho, ResetThenBack, ResetStillDown };

// One kind of command the links send, given up, and the read that follows it
// on the same connection. Every kind the driver sends is here: a resync
// forgotten on one path lets that path's late answer reach the read after it.
struct Kind {
    const char* name;
    std::string abandonedLine;  // the line the peer is sent first
    std::string lateReply;      // the abandoned line's answer, 45000 in it
    int echoPasses;             // passes of the pump until its echo wait runs out
    int replyPasses;            // passes until the wait for its answer runs out
    std::function<void()> abandon;                // gives the command that goes wrong
    std::function<std::string(int value)> read;   // the next read, the peer answering `value`
    std::function<std::string(int value)> expected;
};

class RloginResyncTest : public RloginTest {
protected:
    void SetUp() override {
        RloginTest::SetUp();
        // The column answers as the instrument's console does: a reply line
        // that begins with the item's code, then the prompt.
        peer->answer = [this](const std::string& line) -> std::optional<PeerReply> {
            const std::vector<std::string> w = SplitWords(line);
            if (w.size() >= 2 && w[0] == "eos_cmd") {
                std::string& item = w[1] == "acc" ? kv : mg;
                if (w[1] == "acc" || w[1] == "mg") {
                    if (w.size() == 2) return PeerReply{{UCase(w[1]) + " " + item + "\r\n]%>\r\n"}};
                    item = w[2];
                }
                return PeerReply{{"]%>\r\n"}};
            }
            if (!w.empty() && w[0] == "pksk") return PeerReply{{"pksk scanning\r\n", "pksk xmget 1 40000\r\n]%>\r\n"}};
            return Model(line);
        };
        Settings.OperatingVoltagePresent = true;
        Settings.BeamCurrentPresent = false;
        Settings.BeamSizePresent = false;
        Settings.KilovoltChangeDelay = 0;
        Settings.ImageInterfacePresent = true;
        Settings.ColumnConditionMethod = 0;
        Settings.Jeol8900PreAcquireString.clear();
        Settings.Jeol8900PostAcquireString = "eos_cmd pb on";
        Spectrometers.CurrentCrystals[1] = "PET";
        Instrument.MotorPositions[1] = 40000;
        Start();
        ASSERT_TRUE(op().boxes.empty()) << op().boxes.front().text;
    }
    std::string Host() const { return "127.0.0.1 port " + std::to_string(peer->Port()); }

    std::string Position(int value) {
        model.positions[1] = std::to_string(value);
        return JeolRloginNumber(JeolRloginGetMotorPosition(1));
    }
    // Crystal 1 is PET, 2 LIF: the value's parity picks one.
    std::string Crystal(int value) {
        model.crystals[1] = value % 2 ? "1" : "2";
        std::string crystal;
        JeolRloginGetCrystalPosition(1, crystal);
        return crystal;
    }
    std::string StageX(int value) {
        model.x = value;
        return JeolRloginNumber(JeolRloginGetMotorPosition(Settings.XMotor));
    }
    std::string Current(int value) {
        model.current = std::to_string(value) + "E-09";
        float current = 0;
        JeolRloginGetFaraday(current);
        return JeolRloginNumber(current);
    }
    std::string Kilovolts(int value) {
        kv = std::to_string(value);
        float takeoff = 0, kilovolts = 0, current = 0, size = 0;
        JeolRloginGetConditions(takeoff, kilovolts, current, size);
        return JeolRloginNumber(kilovolts);
    }
    std::string Magnification(int value) {
        mg = std::to_string(value);
        float m = 0;
        JeolRloginGetMagnification(m);
        return JeolRloginNumber(m);
    }
    std::string Counts(int value) {
        model.counts = std::to_string(value);
        double counts = 0;
        float elapsed = 0;
        JeolRloginStartCounts(1, 10);
        for (int poll = 0; poll < 10000 && !JeolRloginGetCounts(1, counts, elapsed); ++poll) {
        }
        return JeolRloginNumber(static_cast<float>(counts));
    }
    // The peak search as the acquisition drives it: one poll a tick; Stop
    // ends the polls.
    void PeakSearch() {
        JeolRloginROMStartPeak(1);
        for (int poll = 0; poll < 20000; ++poll) {
            PumpEvents();
            if (Flags.AbortFlag) throw Abort{};
            if (JeolRloginROMWaitPeak(1)) return;
        }
        ADD_FAILURE() << "the peak search never ended";
    }

    std::vector<Kind> Kinds() {
        const auto same = [](int v) { return std::to_string(v); };
        // A reply wait on a command line; an echo, then a reply or a prompt,
        // on a text line.
        constexpr int reply = 5000, echo = 2500, prompt = 15000;
        return {
            {"position read, then the same", "xm_command spc_posit 2 1", "spc_posit read 2 1 45000", reply, reply,
             [this] { Position(45000); }, [this](int v) { return Position(v); }, same},
            {"position read, then the crystal", "xm_command spc_posit 2 1", "spc_posit read 2 1 45000", reply, reply,
             [this] { Position(45000); },
             [this](int v) { return Crystal(v); },
             [](int v) { return std::string(v % 2 ? "PET" : "LIF"); }},
            {"stage read", "xm_command stg_posit 2", "stg_posit read 3 45000 20 30", reply, reply,
             [this] {
                 model.x = 45000;
                 JeolRloginGetMotorPosition(Settings.XMotor);
             },
             [this](int v) { return StageX(v); }, same},
            {"crystal change, then crystal reads", "xm_command spc_cryst 1 1 2", "spc_cryst read 2 1 45000", reply,
             reply, [] { JeolRloginChangeCrystal(1, "LIF"); }, [this](int v) { return Crystal(v); },
             [](int v) { return std::string(v % 2 ? "PET" : "LIF"); }},
            {"stage move, then stage reads", "xm_command stg_posit 1 1 2 3", "stg_posit read 3 45000 20 30", reply,
             reply, [] { JeolRloginMoveStageMotors(1, 2, 3, 0); }, [this](int v) { return StageX(v); }, same},
            {"beam current read", "xm_command stg_bmcur 2", "stg_bmcur read 2 0 45000E-09", reply, reply,
             [this] { Current(45000); }, [this](int v) { return Current(v); },
             [](int v) { return JeolRloginNumber(static_cast<float>(std::stod(std::to_string(v) + "E-09") * 1e9)); }},
            {"move, then position reads", "xm_command spc_posit 1 1 45000", "spc_posit read 2 1 45000", reply, reply,
             [] { JeolRloginMoveMotor(1, 45000); }, [this](int v) { return Position(v); }, same},
            // The count's own deadline: its count time and the grace after it.
            {"count", "xm_command spc_xrcnt 2 1 10", "spc_xrcnt read 3 1 10 45000", 5050, 5050,
             [this] { Counts(45000); }, [this](int v) { return Counts(v); }, same},
            {"PHA set, then PHA reads", "xm_command spc_pha 1 1 15 40 1 32 1650", "spc_pha read 6 1 15 40 0 45000 1650",
             reply, reply, [] { JeolRloginSetPHAParameters(1, {1.5f, 4, 32, 1650, -1, 0}); },
             [this](int v) {
                 auto& queued = peer->replies["xm_command spc_pha 2 1"];
                 queued.clear();
                 queued.push_back(
                     Say("spc_pha read 6 1 15 40 0 " + std::to_string(v) + " 1650"));
                 PHASettings pha{};
                 JeolRloginGetPHAParameters(1, pha);
                 return JeolRloginNumber(pha.gain);
             },
             same},
            {"ROM peak search, then position reads", "pksk -c 1 -x 1 -n 2 -p 40000 -l", "pksk xmget 1 45000", echo,
             prompt, [this] { PeakSearch(); }, [this](int v) { return Position(v); }, same},
            {"column read", "eos_cmd acc", "ACC 45000", echo, prompt, [this] { Kilovolts(45000); },
             [this](int v) { return Kilovolts(v); }, same},
            {"condition set, then column reads", "eos_cmd acc 15", "ACC 45000", echo, prompt,
             [this] {
                 kv = "20";
                 JeolRloginSetConditions(40, 15, 20, 1);
             },
             [this](int v) { return Kilovolts(v); }, same},
            {"column command, then column reads", "eos_cmd mg 500", "MG 45000", echo, prompt,
             [] { JeolRloginSetMagnification(500); }, [this](int v) { return Magnification(v); }, same},
            {"raw text line, then column reads", "eos_cmd pb on", "MG 45000", echo, prompt,
             [] { JeolRloginStopAllCounters(); }, [this](int v) { return Magnification(v); }, same},
        };
    }

    std::string kv = "15", mg = "400";
};

TEST_F(RloginResyncTest, AnAbandonedCommandNeverAnswersALaterOne) {
    const Abandon abandons[] = {Abandon::LateEcho,    Abandon::LateReply,     Abandon::Stop,
                                Abandon::AlteredEcho, Abandon::ResetThenBack, Abandon::ResetStillDown};
    const char* names[] = {"late echo", "late reply", "stop during the wait", "altered echo", "reset then back",
                           "reset, still down at the next read"};
    int value = 41000;
    for (const Kind& kind : Kinds()) {
        for (const Abandon a : abandons) {
            SCOPED_TRACE(std::string(kind.name) + " after " + names[static_cast<int>(a)]);
            op().boxes.clear();
            const std::string line = kind.abandonedLine + "\r\n";
            const std::string reply = "]%> " + kind.lateReply + "\r\n";
            // Late: once the wait has run out and the next command has gone
            // out on the same connection.
            const int passes = a == Abandon::LateEcho ? kind.echoPasses : kind.replyPasses;
            std::vector<std::string> late(static_cast<std::size_t>(passes + 30), "");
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
                    answer.pieces = {kind.abandonedLine.substr(0, kind.abandonedLine.size() - 1) + "#\r\n", reply};
                    break;
                case Abandon::ResetThenBack: answer.drop = true; break;
                case Abandon::ResetStillDown:
                    answer.drop = true;
                    peer->StopListening();
                    break;
            }
            peer->replies[kind.abandonedLine].push_back(answer);
            if (stopIn > 0)
                onPass = [&stopIn] {
                    if (stopIn > 0 && --stopIn == 0) Flags.AbortFlag = true;
                };
            EXPECT_THROW(kind.abandon(), Abort);
            Flags.AbortFlag = false;
            onPass = nullptr;
            // The line given up went out, and nothing answered it in its place.
            EXPECT_TRUE(peer->replies[kind.abandonedLine].empty()) << "the abandoned line was never sent";
            if (a == Abandon::Stop) {
                EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
            } else {
                // One box, naming the instrument computer.
                ASSERT_EQ(op().boxes.size(), 1u) << op().boxes.back().text;
            }
            for (const ShownBox& b : op().boxes) EXPECT_NE(b.text.find(Host()), std::string::npos) << b.text;

            for (int k = 0; k < 3; ++k) {
                ++value;
                op().boxes.clear();
                if (a == Abandon::ResetStillDown && k == 0) {
                    EXPECT_THROW(kind.read(value), Abort);
                    ASSERT_EQ(op().boxes.size(), 1u) << op().boxes.back().text;
                    const std::string& text = op().boxes.front().text;
                    EXPECT_NE(text.find(Host()), std::string::npos) << text;
                    EXPECT_NE(text.find("start the program again"), std::string::npos) << text;
                    peer->Listen();
                    continue;
                }
                std::string got;
                try {
                    got = kind.read(value);
                } catch (const Abort&) {
                    ADD_FAILURE() << "read " << k << ": " << op().boxes.front().text;
                    continue;
                }
                EXPECT_EQ(got, kind.expected(value)) << "read " << k;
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
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
    EXPECT_NE(log.find("Jeol Rlogin [1] is logged in again before the next line: the answer to the line before never "
                       "came"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Jeol Rlogin [1] logged in again to " + Host()), std::string::npos) << log;
}

}  // namespace
}  // namespace tarvelin::test
