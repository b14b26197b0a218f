// The PGT EDS drivers (EDS type 2): one command line out, one reply line
// back, over the TCP connection of pgt_socket.cpp.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/eds.h"
#include "instrument/fault_guard.h"
#include "instrument/pgt_link.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

const std::string kPgtCrLf = "\r\n";

// Who the messages name: the server as the settings give it.
std::string Peer() { return "PGT EDS server " + Trim(Settings.EDSIPAddress) + ", port " + Trim(Settings.EDSServicePort); }

[[noreturn]] void PGTFail(std::string_view title, const std::string& text) {
    IOMsgBox(text, MsgBoxStyle::Exclamation, title);
}

// The server as the last open named it, so that a link the server closed
// (a restarted server) can be made again by the next command.
struct PGTServer {
    bool named = false;
    std::string lineTerminator, address, hostName, serviceName, port;
};

PGTServer& Server() {
    static PGTServer server;
    return server;
}

void Reconnect() {
    PGTServer s = Server();
    SocketInitSocket(s.lineTerminator);
    SocketOpenSocket(s.address, s.hostName, s.serviceName, s.port);
    RealTimeTrace("PGT EDS socket reopened");
}

// The link's own drop of a flooding server, reported once with the server's name.
void ReportOverflow(std::string_view title, std::string_view when, const std::string& command) {
    if (PGTSocket.SocketOverflow.empty()) return;
    const std::string what = std::exchange(PGTSocket.SocketOverflow, std::string());
    PGTFail(title, "The " + Peer() + " " + what + " " + std::string(when) + " command " + command +
                       ": the connection was dropped");
}

// Sends `command` and waits for its reply line, pumping events meanwhile.
// The wait ends on the stop flag (quietly), on a closed connection, and
// after kPGTReplySeconds on the program's clock, so that a server that
// never answers cannot hold the program for ever. The link stays unsettled
// until the caller has taken the reply whole.
std::string Exchange(std::string_view title, const std::string& command) {
    // A flood that came between commands is reported before the link is made again.
    ReportOverflow(title, "before", command);
    if (!SocketIsOpen() || PGTSocket.Unsettled) {
        if (!Server().named)
            PGTFail(title, "The " + Peer() + " is not connected: command " + command + " cannot be sent");
        if (SocketIsOpen())
            IOWriteLog("PGT EDS: the connection to the " + Peer() + " is made again before command " + command +
                       ": the reply to the command before was not taken");
        Reconnect();
    }
    // A repeated reply to an earlier command must not answer this one.
    if (const int stale = SocketDiscardData(); stale > 0)
        RealTimeTrace("PGT EDS: " + StrNoBlank(stale) + " reply line(s) left from an earlier command discarded");
    PGTSocket.Unsettled = true;
    SocketSendData(command);
    const std::int64_t start = Clock().Milliseconds();
    for (;;) {
        // What the connection holds is taken even when no notice of it came.
        SocketBufferData();
        std::string line;
        SocketGetData(line);
        if (!Trim(line).empty()) return line;
        if (!line.empty() || PGTSocket.SocketReceiveBuffer.find(PGTSocket.SocketLineTerminator) != std::string::npos)
            continue;  // a blank line: look at the next one at once
        if (WaitStopped()) throw Abort{};
        ReportOverflow(title, "in reply to", command);
        if (!SocketIsOpen())
            PGTFail(title, "The " + Peer() + " closed the connection before replying to command " + command);
        if (static_cast<double>(Clock().Milliseconds() - start) >= kPGTReplySeconds * 1000.0)
            PGTFail(title, "The " + Peer() + " did not reply to command " + command + " within" +
                               Str(static_cast<int>(kPGTReplySeconds)) + " seconds");
        PumpEvents();
    }
}

// Takes the next blank-separated field of `reply` as a number.
double Field(std::string_view title, const std::string& command, const std::string& whole, std::string& rest) {
    if (Trim(rest).empty())
        PGTFail(title, "The reply of the " + Peer() + " to command " + command + " has too few fields: " + CutOutsideText(whole));
    std::string word;
    MiscParseStringToString(rest, word);
    const auto value = ParseNumber(word);
    if (!value || !std::isfinite(*value))
        PGTFail(title, "The reply of the " + Peer() + " to command " + command + " holds \"" + CutOutsideText(word) +
                           "\", which is not a number: " + CutOutsideText(whole));
    return *value;
}

int EdsPgtIntegerField(std::string_view title, const std::string& command, const std::string& whole,
                       std::string& rest) {
    const double v = Field(title, command, whole, rest);
    if (v != std::trunc(v) || v < -32768 || v > 32767)
        PGTFail(title, "The reply of the " + Peer() + " to command " + command + " holds " + StrNoBlank(v) +
                           " where a whole number belongs: " + CutOutsideText(whole));
    return static_cast<int>(v);
}

// A reply holding more fields than its command's shape announces is a reply
// of another shape: no field of it is taken.
void CheckNoMoreFields(std::string_view title, const std::string& command, const std::string& whole,
                       const std::string& rest, int announced) {
    if (Trim(rest).empty()) return;
    PGTFail(title, "The reply of the " + Peer() + " to command " + command + " holds more fields than the " +
                       std::to_string(announced) + " it announces: " + CutOutsideText(whole));
}

void CheckStatus(std::string_view title, const std::string& command, int status) {
    if (status != 0) PGTFail(title, PGTStatusText(command, status));
}

// Commands "10", "11" and "12", whose reply is a status alone.
void Command(std::string_view title, const std::string& command) {
    const std::string reply = Exchange(title, command);
    std::string rest = reply;
    const int status = EdsPgtIntegerField(title, command, reply, rest);
    CheckStatus(title, command, status);
    CheckNoMoreFields(title, command, reply, rest, 1);
    PGTSocket.Unsettled = false;
}

}  // namespace

std::string PGTStatusText(std::string_view command, int status) {
    struct Row {
        std::string_view command;
        int status;
        std::string_view text;
    };
    static constexpr Row kTexts[] = {
        {"10", -1, "Unable to start PGT EDS acquisition software"},
        {"10", -2, "Unable to start PGT EDS quantification software"},
        {"11", -1, "Unable to start EDS acquisition"},
        {"11", -2, "Quantification setup is invalid"},
        {"11", -3, "Spectrum name is bad or not writable"},
        {"12", -1, "Unable to stop EDS acquisition"},
        {"13", -1, "PGT EDS acquisition failed"},
        {"13", -2, "PGT EDS quantification failed"},
        {"14", -1, "PGT EDS quantification failed"},
        {"14", -2, "PGT EDS file access failed"},
    };
    for (const Row& row : kTexts)
        if (row.command == command && row.status == status) return std::string(row.text);
    return "PGT EDS unknown error number (" + StrNoBlank(status) + ")";
}

void PGTEDSOpen(const std::string& lineTerminator, std::string& address, std::string& hostName,
                std::string& serviceName, std::string& port) {
    IOMsgBoxGuard("PGTEDSOpen", [&] {
        Server().named = false;
        SocketInitSocket(lineTerminator);
        SocketOpenSocket(address, hostName, serviceName, port);
        Server() = {true, lineTerminator, address, hostName, serviceName, port};
        RealTimeTrace("PGT EDS socket opened");
    });
}

void PGTEDSInit() {
    IOMsgBoxGuard("PGTEDSInit", [] {
        Command("PGTEDSInit", "10");
        RealTimeTrace("PGT EDS interface initialized");
    });
}

void PGTEDSStart(SampleRecord&) {
    IOMsgBoxGuard("PGTEDSStart", [] {
        Command("PGTEDSStart", "11");
        RealTimeTrace("PGT EDS interface started");
    });
}

void PGTEDSStop() {
    IOMsgBoxGuard("PGTEDSStop", [] {
        Command("PGTEDSStop", "12");
        RealTimeTrace("PGT EDS interface stopped");
    });
}

void PGTEDSGet(bool& done, SampleRecord& sample) {
    constexpr std::string_view title = "PGTEDSGet";
    IOMsgBoxGuard(title, [&] {
        done = false;
        const std::string query = Exchange(title, "13");
        RealTimeTrace("Status, done, numberofelements: " + CutOutsideText(query));
        std::string rest = query;
        CheckStatus(title, "13", EdsPgtIntegerField(title, "13", query, rest));
        // The reply has its three fields whether the acquisition is done or not.
        const int finished = EdsPgtIntegerField(title, "13", query, rest);
        const int n = EdsPgtIntegerField(title, "13", query, rest);
        CheckNoMoreFields(title, "13", query, rest, 3);
        PGTSocket.Unsettled = false;
        if (finished == 0) return;
        if (n == 0) PGTFail(title, "PGT EDS returned no elements");
        if (n < 0 || n > kPGTMaxElements) PGTFail(title, "PGT EDS returned too many elements (" + StrNoBlank(n) + ")");

        const std::string fetched = Exchange(title, "14");
        RealTimeTrace("Status, atomicnumbers, concentrations: " + CutOutsideText(fetched));
        rest = fetched;
        CheckStatus(title, "14", EdsPgtIntegerField(title, "14", fetched, rest));
        std::vector<EDSElementResult> results(static_cast<std::size_t>(n));
        for (auto& r : results)
            r.atomicNumber = static_cast<std::int16_t>(EdsPgtIntegerField(title, "14", fetched, rest));
        for (auto& r : results) r.concentration = static_cast<float>(Field(title, "14", fetched, rest));
        CheckNoMoreFields(title, "14", fetched, rest, 1 + 2 * n);
        PGTSocket.Unsettled = false;

        for (const auto& r : results) {
            // A finite reply field may still be beyond a single-precision number.
            EDSCheckConcentration(title, r.atomicNumber, r.concentration);
            RealTimeTrace("Z=" + StrNoBlank(static_cast<int>(r.atomicNumber)) + "   C=" +
                          FormatNumber(r.concentration, "#####.00"));
        }
        RealTimeTrace(kPgtCrLf + "Loading PGT EDS data into WDS arrays...");
        EDSLoadWeightPercents(title, sample, results, {"Warning- element ", true});
        done = true;
    });
}

void PGTEDSClose() {
    IOMsgBoxGuard("PGTEDSClose", [] {
        SocketCloseSocket();
        RealTimeTrace("PGT EDS socket closed");
    });
}

}  // namespace tarvelin
