/*
 * Runs the driver's own code over a loopback socket on a driven clock. SetUp puts the driver, the
 * port settings and the link state into process-wide variables, so TearDown has to restore or
 * clear them. A command line that reaches the peer goes through its answer callback into Model,
 * which reads or changes `model` and builds the reply. No connection is opened until a test calls
 * Start, so settings, model and peer may still be changed after SetUp.
 */
#pragma once
// Interface type 7 against the loopback peer: two tunable spectrometers with
// PET and LIF, a three-axis stage, no counter-timer board, and a peer that
// answers the instrument's commands from a small model of the instrument.
// Each pass of the event pump advances the manual clock, processes Qt events
// and lets the peer send its next piece.

#include <QCoreApplication>
#include <sstream>

#include "base/current_crystals.h"
#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/jeol_rlogin/rlogin_channel.h"
#include "drivers/jeol_rlogin/rlogin_link.h"
#include "instrument/instrument_fixture.h"
#include "rlogin_peer.h"

namespace tarvelin::test {

// What the peer's instrument holds.
struct InstrumentModel {
    // Motors 1 and 2 are the spectrometers, 3 to 5 the stage axes as SetUp numbers them. Values
    // stay text, so a word set by a command is read back unchanged.
    std::map<int, std::string> positions{{1, "40000"}, {2, "50000"}, {3, "40000"}, {4, "50000"}, {5, "60000"}};
    // Each value is also a key of `names`: spectrometer 2 answers "2", and asking for the name of
    // 2 gives LIF. Entries 3 to 5 serve a start with five spectrometers.
    std::map<int, std::string> crystals{{1, "1"}, {2, "2"}, {3, "1"}, {4, "1"}, {5, "1"}};
    std::map<std::string, std::string> names{{"1", "PET"}, {"2", "LIF"}};
    double x = 10, y = 20, z = 30;
    std::string counts = "12345";
    std::string current = "3.5E-08";
};

inline std::vector<std::string> SplitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// The prompt goes in front of the reply, so the link has to strip it: Say("eos_pcd set 0") gives
// "]%> eos_pcd set 0\r\n".
inline PeerReply Say(const std::string& reply) { return PeerReply{{"]%> " + reply + "\r\n"}}; }

class RloginTest : public InstrumentTest {
protected:
    void SetUp() override {
        EnsureApplication();
        InstrumentTest::SetUp();
        peer = std::make_unique<RloginPeer>();
        peer->answer = [this](const std::string& line) { return Model(line); };
        // At 200 ms of driven time per pass, a 60 second timeout runs out after 300 passes instead
        // of a real minute.
        pumpStepMs = 200;
        onPump = [this] {
            QCoreApplication::processEvents();
            if (peer) peer->Pump();
            if (onPass) onPass();
        };
        // Range 0 to 0 keeps clear of the reserved ports, which need a privilege to bind. The
        // former settings come back and are kept for TearDown.
        savedPorts_ = SetRloginLocalPorts({.highest = 0, .lowest = 0, .remotePort = peer->Port(), .bind = nullptr});
        savedDriver_ = SetInterfaceDriver(7, MakeJeolRloginDriver());
        JeolRlogin = {};
        RloginLink = {};
        Settings.InterfaceType = 7;
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 3;
        Settings.XMotor = 3;
        Settings.YMotor = 4;
        Settings.ZMotor = 5;
        Settings.CounterTimerType = -1;
        Settings.RloginIPAddress = "127.0.0.1";
        Settings.RloginLogin = "probe";
        Settings.RloginPasswordText = "secret";
        for (int m = 1; m <= 5; ++m) {
            Tables.MotorBacklash[m] = 0;
            Tables.MotLoLimit[m] = m <= 2 ? 20000 : -100000;
            Tables.MotHiLimit[m] = m <= 2 ? 90000 : 100000;
        }
        // Five rows although two spectrometers are set, since a login test starts with five. The
        // names must agree with the model's or the start fails its crystal check.
        for (int s = 1; s <= 5; ++s) {
            Tables.NumberOfCrystals[s] = 2;
            Tables.CrystalNames[s][1] = "PET";
            Tables.CrystalNames[s][2] = "LIF";
            Tables.ScalerCrystalFlipFlags[s] = 1;
        }
    }
    void TearDown() override {
        // A throw while closing is dropped so that the restores below still run.
        try {
            RloginNoBlank quiet;
            JeolRloginCloseConnection();
        } catch (...) {
        }
        // The hooks stay in place through the close and go before the peer they use is destroyed.
        onPass = nullptr;
        onPump = nullptr;
        SetInterfaceDriver(7, std::move(savedDriver_));
        SetRloginLocalPorts(std::move(savedPorts_));
        peer.reset();
        QCoreApplication::processEvents();
        JeolRlogin = {};
        RloginLink = {};
        InstrumentTest::TearDown();
    }

    // The interface started as the program starts it; every connection ready.
    void Start() { JeolRloginInitInterface(kJeolRloginLineEnd, kJeolRloginPrompt); }

    // The reply the model gives to a command line.
    std::optional<PeerReply> Model(const std::string& line) {
        const std::vector<std::string> w = SplitWords(line);
        if (w.size() < 3 || w[0] != "xm_command") return std::nullopt;
        const std::string& name = w[1];
        // Option 1 sets, anything else reads: "xm_command spc_posit 1 2 45000" stores word 4 for
        // unit 2, and "xm_command spc_posit 2 2" then returns "spc_posit read 2 2 45000".
        const bool set = w[2] == "1";
        const std::string unit = w.size() > 3 ? w[3] : "0";
        const int n = std::atoi(unit.c_str());
        if (name == "spc_posit") {
            if (set) {
                model.positions[n] = w[4];
                return Say("spc_posit set 0");
            }
            return Say("spc_posit read 2 " + unit + " " + model.positions[n]);
        }
        if (name == "spc_cryst") {
            if (set) {
                model.crystals[n] = w[4];
                return Say("spc_cryst set 0");
            }
            return Say("spc_cryst read 2 " + unit + " " + model.crystals[n]);
        }
        if (name == "spc_cryname") return Say("spc_cryname read 3 " + unit + " " + w[4] + " " + model.names[w[4]]);
        if (name == "spc_xrcnt") return Say("spc_xrcnt read 3 " + unit + " " + w[4] + " " + model.counts);
        // The count after "read" includes the unit: unit plus five values make 6. The parser
        // refuses a reply whose count differs.
        if (name == "spc_pha") return set ? Say("spc_pha set 0") : Say("spc_pha read 6 " + unit + " 15 40 0 32 1650");
        if (name == "stg_posit") {
            if (set) {
                // Commands for unit 0 leave the unit out, so the coordinates begin at word 3.
                model.x = std::atof(w[3].c_str());
                model.y = std::atof(w[4].c_str());
                model.z = std::atof(w[5].c_str());
                return Say("stg_posit set 0");
            }
            return Say("stg_posit read 3 " + JeolRloginNumber(static_cast<float>(model.x)) + " " +
                       JeolRloginNumber(static_cast<float>(model.y)) + " " +
                       JeolRloginNumber(static_cast<float>(model.z)));
        }
        if (name == "stg_displ") {
            model.x += std::atof(w[3].c_str());
            model.y += std::atof(w[4].c_str());
            model.z += std::atof(w[5].c_str());
            return Say("stg_displ set 0");
        }
        if (name == "stg_bmcur") return Say("stg_bmcur read 2 0 " + model.current);
        if (name == "eos_pcd") return Say("eos_pcd set 0");
        return std::nullopt;
    }

    // The boxes' texts, in order.
    std::vector<std::string> Texts() {
        std::vector<std::string> t;
        for (const ShownBox& b : op().boxes) t.push_back(b.text);
        return t;
    }
    // The instrument computer as the link's messages name it.
    static std::string Where() { return " (127.0.0.1 port " + std::to_string(RloginPorts().remotePort) + ")"; }
    // How many command lines the peer saw that begin with `prefix`.
    int Sent(const std::string& prefix) { return static_cast<int>(peer->Lines(prefix).size()); }

public:
    // Public because the case lambdas of the login tests reach these through a RloginLoginTest&,
    // which protected access would refuse.
    std::unique_ptr<RloginPeer> peer;
    InstrumentModel model;
    std::function<void()> onPass;

private:
    RloginLocalPorts savedPorts_;
    std::unique_ptr<InstrumentDriver> savedDriver_;
};

}  // namespace tarvelin::test
