/*
 * Runs whole starts of the interface against the loopback peer: opening the connections, logging
 * in, checking the crystals, binding local ports and opening the counter-timer boards. Connection
 * 0 has no spectrometer and the others have one each, so a start makes one connection more than
 * there are tunable spectrometers. A start that fails throws Abort, and the tests then look at the
 * message box, the connection states, the lines the peer saw and the calls to the boards. A test
 * that replaces the peer has to set its answer callback and its port again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/log.h"
#include "instrument/omvelt/board_libraries.h"
#include "instrument/omvelt/counter_timer.h"
#include "instrument/omvelt_fakes.h"
#include "instrument/scoped_layer.h"
#include "rlogin_fixture.h"

namespace tarvelin::test {
namespace {

class RloginLoginTest : public RloginTest {
protected:
    // A log line may be in the window, waiting for it or still in the buffer, so a search has to
    // cover all three.
    std::string LogText() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }
    // Start, expecting it to fail with one box.
    void StartFails(const std::string& title, const std::string& text) {
        EXPECT_THROW(Start(), Abort);
        // Leaves the helper when no box was shown, since front() below needs one.
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.front().title, title);
        EXPECT_EQ(op().boxes.front().text, text);
        EXPECT_EQ(op().boxes.size(), 1u) << op().boxes.back().text;
    }
};

TEST_F(RloginLoginTest, EveryConnectionLogsInAndChecksItsCrystalBeforeTheStartReturns) {
    // With 0 there is just connection 0 and no crystal check; with 5 there are six connections and
    // ten command lines.
    for (const int specs : {0, 5}) {
        SCOPED_TRACE(specs);
        // A fresh peer starts with empty records, so the counts below belong to this round alone.
        // It listens on a port of its own, which the link has to be told.
        peer = std::make_unique<RloginPeer>();
        peer->answer = [this](const std::string& line) { return Model(line); };
        SetRloginLocalPorts({.highest = 0, .lowest = 0, .remotePort = peer->Port(), .bind = nullptr});
        Settings.NumberOfTunableSpecs = static_cast<std::int16_t>(specs);
        Start();
        EXPECT_TRUE(op().boxes.empty());
        ASSERT_EQ(peer->Connections(), specs + 1);
        // The rlogin opening is a null byte, then local user, remote user and terminal with speed,
        // each ended by a null. The length 23 is given because a plain C string would end at the
        // first null: 1 + 6 + 6 + 10.
        for (const std::string& start : peer->loginStarts)
            EXPECT_EQ(start, std::string("\0probe\0probe\0dumb/9600\0", 23));
        std::vector<std::string> expected;
        for (int s = 1; s <= specs; ++s) {
            expected.push_back("xm_command spc_cryst 2 " + std::to_string(s));
            expected.push_back("xm_command spc_cryname 2 " + std::to_string(s) + " " + model.crystals[s]);
        }
        std::vector<std::string> got = peer->lines;
        // The connections log in side by side, so the order in which their lines arrive is not
        // fixed; both lists are sorted before comparing.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        for (int c = 0; c <= specs; ++c) EXPECT_EQ(RloginLink.States[c], RloginState::Ready);
        // Closes this round's connections before the next round replaces the peer.
        JeolRloginCloseInterface();
    }
}

TEST_F(RloginLoginTest, AFailedLoginNamesItsConnectionAndSendsNothing) {
    struct Case {
        const char* name;
        std::function<void(RloginLoginTest&)> arrange;
        const char* title;
        // {at} and {port} are marks filled in below, since the port is known only once the row's
        // peer exists.
        const char* text;
        // Limit in seconds of the driven clock, with one more granted at the check.
        double atMostSeconds;
    };
    // The first rows fail before any command goes out. The two crystal rows fail after login: TAP
    // comes back as tap and differs from the table's PET, and index 3 lies beyond the two crystals
    // listed per spectrometer.
    const Case cases[] = {
        {"wrong password", [](RloginLoginTest& t) { t.peer->password = "other"; }, "JeolRloginPassword",
         "The password was refused on Jeol Rlogin interface [0]{at}", 60},
        {"no password request", [](RloginLoginTest& t) { t.peer->askPassword = false; }, "RloginPassword",
         "Password request wait on Jeol Rlogin interface [0] timed out{at}", 61},
        {"no first prompt", [](RloginLoginTest& t) { t.peer->sendPrompt = false; }, "JeolRloginGetPrompt",
         "Prompt wait after login on Jeol Rlogin interface [0] timed out{at}", 61},
        {"blank password", [](RloginLoginTest&) { Settings.RloginPasswordText = "  "; }, "RloginPassword",
         "Password is blank{at}", 60},
        {"crystal names differ", [](RloginLoginTest& t) { t.model.names["1"] = "TAP"; }, "JeolRloginInitSpectrometer",
         "Jeol crystal name tap, and KRX crystal name PET, do not match{at}", 60},
        {"nobody listening", [](RloginLoginTest& t) { t.peer.reset(); }, "JeolRloginPassword",
         "Connection to 127.0.0.1{port} on Jeol Rlogin interface [0] failed: Connection refused", 60},
        {"login start refused", [](RloginLoginTest& t) { t.peer->refuseStart = "Permission denied."; },
         "JeolRloginPassword", "Connection to 127.0.0.1{port} on Jeol Rlogin interface [0] failed: Permission denied.",
         60},
        {"crystal outside the table", [](RloginLoginTest& t) { t.model.crystals[2] = "3"; },
         "JeolRloginGetCrystalPosition", "Returned crystal index is out of range:  3{at}", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Peer, password, model and boxes are renewed to undo what the row before arranged. The
        // link state is not, so each start must also work after the failed one before it.
        peer = std::make_unique<RloginPeer>();
        peer->answer = [this](const std::string& line) { return Model(line); };
        SetRloginLocalPorts({.highest = 0, .lowest = 0, .remotePort = peer->Port(), .bind = nullptr});
        Settings.RloginPasswordText = "secret";
        model = {};
        op().boxes.clear();
        // Comes after the port is set, because the "nobody listening" row destroys the peer and
        // its port could not be asked for any more.
        c.arrange(*this);
        const double before = clock().Now();
        // The link's own messages name the instrument computer.
        std::string text = c.text;
        const std::string port = " port " + std::to_string(RloginPorts().remotePort);
        for (const auto& [mark, by] : {std::pair<std::string, std::string>{"{at}", " (127.0.0.1" + port + ")"},
                                       std::pair<std::string, std::string>{"{port}", port}})
            if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), by);
        StartFails(c.title, text);
        // Now() counts in days, so the difference times 86400 gives seconds.
        EXPECT_LE((clock().Now() - before) * 86400.0, c.atMostSeconds + 1);
        // Only the crystal check's own commands went out, and nothing blanked
        // the beam: the start leaves it alone.
        if (peer) {
            for (const std::string& line : peer->lines) EXPECT_EQ(line.find("eos_pcd"), std::string::npos) << line;
        }
        for (int k = 0; k <= 2; ++k) EXPECT_NE(RloginLink.States[k], RloginState::Ready);
    }
}

TEST_F(RloginLoginTest, ASocketErrorIsAlwaysLogged) {
    peer.reset();
    EXPECT_THROW(Start(), Abort);
    // Debug mode is not switched on here, so the line has to be logged without it. The 0 is Qt's
    // value for a refused connection.
    EXPECT_NE(LogText().find("Jeol Rlogin [0] error 0: Connection refused"), std::string::npos) << LogText();
}

TEST_F(RloginLoginTest, NothingIsSentOnAConnectionThatHasNotLoggedIn) {
    // Opens the connections without pumping events up to the login, so connection 1 is not ready
    // when the command is sent.
    JeolRloginOpenConnection("", "127.0.0.1", "probe", "\r\n", "]%>");
    JeolRloginCommand command;
    command.CommandName = "spc_posit";
    command.SetReadOption = 2;
    command.UnitNumber = 1;
    {
        RloginNoBlank quiet;
        EXPECT_THROW(JeolRloginSendCommand(command), Abort);
    }
    EXPECT_EQ(LastBox().text, "Nothing can be sent on Jeol Rlogin interface [1]: it is not logged in" + Where());
    // Fifty passes of 200 ms give ten driven seconds in which a line sent by mistake would reach
    // the peer.
    for (int pass = 0; pass < 50; ++pass) PumpEvents();
    EXPECT_TRUE(peer->lines.empty());
}

TEST_F(RloginLoginTest, TheDebugTraceMasksThePassword) {
    Flags.DebugMode = true;
    Start();
    const std::string log = LogText();
    EXPECT_EQ(log.find("secret"), std::string::npos);
    // The masked line must be present as well; otherwise a trace that recorded no sending at all
    // would pass the check above.
    EXPECT_NE(log.find("Jeol Rlogin [0] link sent: ********"), std::string::npos);
    EXPECT_NE(log.find("Jeol Rlogin [1] password negotiated"), std::string::npos);
    EXPECT_NE(log.find("JEOL Rlogin (Outgoing) Command spc_cryst is being sent"), std::string::npos);
}

TEST_F(RloginLoginTest, AStartWithoutTheReservedPortPrivilegeRefusesBeforeConnecting) {
    ScopedLayer<ScriptedCounterTimer, CounterTimerLibrary> boards(SetCounterTimerLibrary);
    CounterTimer = {};
    Settings.CounterTimerType = 0;
    Settings.CounterTimerDeviceNames[1] = "DCC0";
    std::vector<std::uint16_t> tried;
    SetRloginLocalPorts(
        {.highest = 1023, .lowest = 512, .remotePort = peer->Port(), .bind = [&tried](QTcpSocket&, std::uint16_t port) {
             tried.push_back(port);
             // Answers as the system does when a process lacks the right to bind a port below
             // 1024.
             return QAbstractSocket::SocketAccessError;
         }});
    Flags.RealTimeMode = true;
    EXPECT_THROW(RealTimeInitInterface(), Abort);
    EXPECT_FALSE(Flags.RealTimeMode);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(LastBox().title, "JeolRloginInitInterface");
    for (const char* part :
         {"reserved local port (1023 down to 512)", "CAP_NET_BIND_SERVICE", "sudo setcap cap_net_bind_service=+ep",
          "sudo sysctl -w net.ipv4.ip_unprivileged_port_start=512"})
        EXPECT_NE(LastBox().text.find(part), std::string::npos) << part;
    // A refusal for lack of privilege ends the search at the first port; the lower ones would be
    // refused for the same reason.
    EXPECT_EQ(tried, std::vector<std::uint16_t>{1023});
    for (int pass = 0; pass < 20; ++pass) PumpEvents();
    EXPECT_EQ(peer->Connections(), 0);
    // The boards this start opened are closed again.
    EXPECT_EQ(boards->calls.front(), "Open DCC0 1");
    // 11 is the handle the scripted library gave for the first open.
    EXPECT_EQ(boards->calls.back(), "Close 11");
    EXPECT_EQ(CounterTimer.Handles[1], 0);
}

TEST_F(RloginLoginTest, TheCounterTimerBoardsFollowTheStartAndTheClose) {
    ScopedLayer<ScriptedCounterTimer, CounterTimerLibrary> boards(SetCounterTimerLibrary);
    CounterTimer = {};
    Settings.CounterTimerDeviceNames[1] = "DCC0";
    Settings.CounterTimerType = -1;
    Start();
    JeolRloginCloseInterface();
    // Type -1 means no board, so neither the start nor the close may call the library.
    EXPECT_TRUE(boards->calls.empty());

    Settings.CounterTimerType = 0;
    Start();
    EXPECT_EQ(boards->calls, (std::vector<std::string>{"Open DCC0 1", "MasterReset 11"}));
    JeolRloginCloseInterface();
    EXPECT_EQ(boards->calls.back(), "Close 11");

    boards->calls.clear();
    // Spectrometer 2 holds crystal 2, whose name now differs from the table's LIF, so the start
    // fails after the board has been opened. The scripted library gives this second open handle
    // 12, and the failed start must close it.
    model.names["2"] = "TAP";
    EXPECT_THROW(Start(), Abort);
    EXPECT_EQ(boards->calls.back(), "Close 12");
}

TEST_F(RloginLoginTest, FixedSpectrometersAndARotationAxisAreRefusedBeforeAnyConnection) {
    struct Case {
        std::int16_t fixed, axes;
        const char* text;
    };
    // Each row breaks one rule and keeps the other, so the message shows which check refused the
    // start.
    const Case cases[] = {
        {1, 3, "The JeolRlogin interface does not support FIXED spectrometers"},
        {0, 4, "The JeolRlogin interface does not support a W (rotation) motor"},
    };
    for (const Case& c : cases) {
        op().boxes.clear();
        Settings.NumberOfFixedSpecs = c.fixed;
        Settings.NumberOfStageMotors = c.axes;
        EXPECT_THROW(Start(), Abort);
        EXPECT_EQ(LastBox().text, c.text);
    }
    // Gives a connection that was opened in spite of the refusal time to reach the peer before
    // counting.
    for (int pass = 0; pass < 20; ++pass) PumpEvents();
    EXPECT_EQ(peer->Connections(), 0);
}

// Run as root (or with the capability) the connections come from the
// reserved ports; otherwise this one case cannot bind them.
TEST_F(RloginLoginTest, ConnectionsComeFromReservedPortsWhenTheProgramMayBindThem) {
    SetRloginLocalPorts({.highest = 1023, .lowest = 512, .remotePort = peer->Port(), .bind = nullptr});
    if (RloginProbeLocalPort() != RloginBindRefusal::None) GTEST_SKIP() << "no privilege to bind ports below 1024";
    try {
        Start();
    } catch (const Abort&) {
        // Reports the box's text, which tells more than the bare exception would.
        FAIL() << LastBox().text;
    }
    // Connection 0 and the fixture's two spectrometers make three.
    ASSERT_EQ(peer->sourcePorts.size(), 3u);
    for (const std::uint16_t port : peer->sourcePorts) {
        EXPECT_GE(port, 512);
        EXPECT_LE(port, 1023);
    }
}

}  // namespace
}  // namespace tarvelin::test
