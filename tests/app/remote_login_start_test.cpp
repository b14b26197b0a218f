// The program started on interface type 7 against the loopback instrument
// computer: it logs in, sets the default state and runs a move, a crystal
// change and a count through the dispatchers.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/startup.h"
#include "base/current_crystals.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/jeol_rlogin/rlogin_channel.h"
#include "drivers/jeol_rlogin/rlogin_link.h"
#include "drivers/rlogin_peer.h"
#include "support/program_state.h"

namespace tarvelin::test {
namespace {

std::string Mid(int motor) { return JeolRloginNumber((Tables.MotLoLimit[motor] + Tables.MotHiLimit[motor]) / 2); }

PeerReply Reply(const std::string& text) { return PeerReply{{"]%> " + text + "\r\n"}}; }

class RemoteLoginStartTest : public ProgramStateTest {
protected:
    void SetUp() override {
        EnsureApplication();
        ProgramStateTest::SetUp();
        peer = std::make_unique<RloginPeer>();
        // The instrument holds every motor at the middle of its travel and
        // crystal 1 in every spectrometer, named as the configuration names it.
        peer->answer = [this](const std::string& line) -> std::optional<PeerReply> {
            std::vector<std::string> w;
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t end = std::min(line.find(' ', at), line.size());
                w.push_back(line.substr(at, end - at));
                at = end + 1;
            }
            if (w.size() < 3) return std::nullopt;
            const std::string unit = w.size() > 3 ? w[3] : "0";
            if (w[2] == "1") {
                if (w[1] == "spc_posit") positions[unit] = w[4];
                return Reply(w[1] + " set 0");
            }
            if (w[1] == "spc_posit") {
                const std::string p = positions.count(unit) ? positions[unit] : Mid(std::stoi(unit));
                return Reply("spc_posit read 2 " + unit + " " + p);
            }
            if (w[1] == "stg_posit") return Reply("stg_posit read 3 " + Mid(6) + " " + Mid(7) + " " + Mid(8));
            if (w[1] == "spc_cryst") return Reply("spc_cryst read 2 " + unit + " 1");
            if (w[1] == "spc_cryname")
                return Reply("spc_cryname read 3 " + unit + " 1 " + Tables.CrystalNames[std::stoi(unit)][1]);
            if (w[1] == "spc_xrcnt") return Reply("spc_xrcnt read 3 " + unit + " " + w[4] + " 4321");
            if (w[1] == "stg_bmcur") return Reply("stg_bmcur read 2 0 2E-08");
            return std::nullopt;
        };
        onPump = [this] {
            QCoreApplication::processEvents();
            peer->Pump();
        };
        saved_ = SetRloginLocalPorts({.highest = 0, .lowest = 0, .remotePort = peer->Port(), .bind = nullptr});
        SetKey("Hardware", "InterfaceType", "7");
        SetKey("Hardware", "Rlogin_IPAddress", "127.0.0.1");
        SetKey("Hardware", "Rlogin_Login", "probe");
        SetKey("Hardware", "Rlogin_Password", "secret");
        SetKey("Hardware", "CounterTimerType", "-1");
    }
    void TearDown() override {
        if (Flags.RealTimeMode) JeolRloginCloseInterface();
        onPump = nullptr;
        SetRloginLocalPorts(std::move(saved_));
        peer.reset();
        SetInterfaceDriver(7, nullptr);
        ProgramStateTest::TearDown();
    }

    std::unique_ptr<RloginPeer> peer;
    std::map<std::string, std::string> positions;

private:
    RloginLocalPorts saved_;
};

TEST_F(RemoteLoginStartTest, TheProgramLogsInSetsTheDefaultStateAndRunsACycle) {
    op().answers.push_back(MsgBoxAnswer::Yes);
    FormMAINStartUp(Executable(), "");
    ASSERT_TRUE(Flags.RealTimeMode) << (op().boxes.empty() ? "" : op().boxes.back().text);
    // Only the question whether to interface was shown.
    EXPECT_EQ(BoxTitles(), std::vector<std::string>{"RealTimeInitInterface"});
    op().boxes.clear();
    EXPECT_EQ(peer->Connections(), 6);
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(Spectrometers.CurrentCrystals[s], Tables.CrystalNames[s][1]);
    EXPECT_EQ(peer->Lines("xm_command spc_pha 1").size(), 5u);
    EXPECT_EQ(peer->Lines("xm_command eos_pcd").back(), "xm_command eos_pcd 1 1");

    float target = (Tables.MotLoLimit[1] + Tables.MotHiLimit[1]) / 2 + 100;
    RealTimeMoveMotor(1, target);
    bool done = false;
    RealTimeGetMotorStatus(1, done);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[1], target);

    if (Tables.NumberOfCrystals[1] >= 2) {
        RealTimeChangeCrystal(1, Tables.CrystalNames[1][2]);
        EXPECT_EQ(peer->Lines("xm_command spc_cryst 1 1").size(), 1u);
    }

    SampleRecord sample;
    RealTimeStartCounts(3, 5, 1000000, 1, sample);
    done = false;
    for (int poll = 0; poll < 10 && !done; ++poll) RealTimeGetCounts(3, 1, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(Counting.ScalerCounts[3], 4321);
    EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().title << ": " << op().boxes.front().text;
}

}  // namespace
}  // namespace tarvelin::test
