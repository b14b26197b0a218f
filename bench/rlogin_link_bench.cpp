// The remote-login link under the acquisition tick: parsing and filing what
// arrives must stay negligible (aim: 1,000 replies in 64-byte pieces under
// 2 ms), and one tick's polls of five spectrometers (move status with its
// position read, count poll) against a loopback instrument under 20 ms.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/config_tables.h"
#include "base/settings.h"
#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/jeol_rlogin/rlogin_channel.h"
#include "drivers/jeol_rlogin/rlogin_link.h"

namespace {

using namespace tarvelin;

// Qt's sockets need an application object for their events. One that exists already is used;
// otherwise one is made and kept until the process ends. argc and argv are static because
// QCoreApplication keeps referring to them.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "rlogin_link_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

void BM_ParseAndFileRepliesInPieces(benchmark::State& state) {
    // An empty pump keeps event handling out of the measurement, as no connection is open here.
    SetEventPump([] {});
    Settings.NumberOfTunableSpecs = 5;
    // Nothing initialises the link in this benchmark, so the line end and prompt are set by hand.
    // They must match the ones in the text below.
    RloginLink.RloginLineEnd = "\r\n";
    RloginLink.RloginPrompt = "]%>";
    std::string text;
    // For i = 7 the reply is "]%> spc_posit read 2 3 40007.5" and a line end. Each reply is 32
    // bytes long, so the whole text has 32,000 bytes.
    for (int i = 0; i < 1000; ++i)
        text += "]%> spc_posit read 2 " + std::to_string(i % 5 + 1) + " " + std::to_string(40000 + i) + ".5\r\n";
    JeolRloginCommand none;
    for (auto _ : state) {
        // Each iteration starts with empty mailboxes and an empty buffer, so that it files the
        // same replies afresh.
        JeolRloginMailboxes().Clear();
        std::string& buffer = RloginLink.RloginBuffers[1];
        buffer.clear();
        // Makes 500 pieces of two whole replies each.
        for (std::size_t at = 0; at < text.size(); at += 64) {
            buffer.append(text, at, 64);
            // Takes replies until no full line is left, or until a call removes nothing from the
            // buffer, which would otherwise loop for ever. Starting before at one more than the
            // size lets the first pass through.
            for (std::size_t before = buffer.size() + 1;
                 buffer.size() < before && buffer.find("\r\n") != std::string::npos;) {
                before = buffer.size();
                JeolRloginGetResponse(0, 1, none);
            }
        }
        benchmark::DoNotOptimize(JeolRloginMailboxes().Filled());
    }
    // Takes the empty pump away again for the benchmarks that follow.
    SetEventPump({});
}
BENCHMARK(BM_ParseAndFileRepliesInPieces)->Unit(benchmark::kMillisecond);

// An instrument computer that answers every command at once.
class Instrument {
public:
    // Port 0 lets the system choose a free port, which Port() reports afterwards. The server runs
    // in the benchmark's own thread, so it answers only while Qt's events are being processed.
    Instrument() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // Small replies go out at once and are not held back to be joined, which would add
                // waiting time to the tick.
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                // Each connection has its own buffer and stage, on the heap because they must
                // outlast this handler. Stage 0 waits for the greeting, 1 for the password, and 2
                // answers commands.
                auto* buffer = new std::string;
                auto* stage = new int(0);
                QObject::connect(s, &QTcpSocket::readyRead, [s, buffer, stage] {
                    *buffer += s->readAll().toStdString();
                    if (*stage == 0) {
                        // An rlogin client opens with four zero bytes: one alone, then one each
                        // after the local user, the remote user and the terminal. They may arrive
                        // in parts, so the server waits until all are there.
                        if (std::count(buffer->begin(), buffer->end(), '\0') < 4) return;
                        buffer->erase(0, buffer->rfind('\0') + 1);
                        // The length is given because the text starts with a zero byte, which
                        // would otherwise end it at once. That byte is rlogin's acknowledgement.
                        s->write(QByteArray("\0Password:", 10));
                        *stage = 1;
                    }
                    // One read may bring several commands or part of one. Each full line is
                    // handled in turn, and an unfinished one stays in the buffer for the next
                    // read.
                    for (auto at = buffer->find("\r\n"); at != std::string::npos; at = buffer->find("\r\n")) {
                        const std::string line = buffer->substr(0, at);
                        buffer->erase(0, at + 2);
                        // The first line after the greeting counts as the password; whatever it
                        // says, the prompt follows.
                        if (*stage == 1) {
                            s->write("]%>\r\n");
                            *stage = 2;
                            continue;
                        }
                        // Splits the command at blanks. Its second word is the name, the third
                        // tells setting ("1") from reading, and the fourth is the unit, so a
                        // command needs at least three words.
                        std::istringstream in(line);
                        std::vector<std::string> w;
                        for (std::string x; in >> x;) w.push_back(x);
                        // The command is echoed first, then the prompt and the answer follow on
                        // one line. A name not listed below gets the prompt alone.
                        std::string reply = line + "\r\n]%> ";
                        const std::string unit = w.size() > 3 ? w[3] : "0";
                        if (w[2] == "1")
                            reply += w[1] + " set 0";
                        else if (w[1] == "spc_posit")
                            reply += "spc_posit read 2 " + unit + " 40000";
                        else if (w[1] == "spc_cryst")
                            reply += "spc_cryst read 2 " + unit + " 1";
                        else if (w[1] == "spc_cryname")
                            reply += "spc_cryname read 3 " + unit + " 1 pet";
                        else if (w[1] == "spc_xrcnt")
                            reply += "spc_xrcnt read 1 " + unit;
                        reply += "\r\n";
                        s->write(reply.data(), static_cast<qint64>(reply.size()));
                    }
                });
            }
        });
    }
    std::uint16_t Port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
};

void BM_OneTickOfFiveSpectrometers(benchmark::State& state) {
    EnsureApplication();
    Instrument instrument;
    // Uses the port the system gave the instrument, so the instrument must exist before this line.
    SetRloginLocalPorts({.highest = 0, .lowest = 0, .remotePort = instrument.Port(), .bind = nullptr});
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfStageMotors = 0;
    Settings.CounterTimerType = -1;
    Settings.RloginIPAddress = "127.0.0.1";
    Settings.RloginLogin = "bench";
    Settings.RloginPasswordText = "bench";
    for (int s = 1; s <= 5; ++s) {
        // One crystal per spectrometer, in agreement with the instrument's answers, which name
        // crystal 1 as pet.
        Tables.NumberOfCrystals[s] = 1;
        Tables.CrystalNames[s][1] = "PET";
    }
    // Connects and logs in, so the settings and tables above must be complete before it.
    JeolRloginInitInterface(kJeolRloginLineEnd, kJeolRloginPrompt);
    // 40000 is also the position the instrument reports for every spectrometer, so the moves end
    // where the replies say they are.
    for (std::int16_t s = 1; s <= 5; ++s) JeolRloginMoveMotor(s, 40000);
    for (std::int16_t s = 1; s <= 5; ++s) JeolRloginStartCounts(s, 1000);
    for (auto _ : state) {
        // One iteration is one tick: status, position and count for each of the five.
        for (std::int16_t s = 1; s <= 5; ++s) {
            double counts = 0;
            float elapsed = 0;
            const bool moved = JeolRloginGetMotorStatus(s);
            const float position = JeolRloginGetMotorPosition(s);
            benchmark::DoNotOptimize(moved && position > 0);
            // The instrument's progress replies are not final ones: polled,
            // and not taken for the count.
            JeolRloginMailboxes().Empty({"spc_xrcnt", 2, s});
            benchmark::DoNotOptimize(JeolRloginGetCounts(s, counts, elapsed));
        }
    }
    // The link is closed while the instrument still exists, and only then are the ports set back.
    JeolRloginCloseInterface();
    SetRloginLocalPorts({});
}
BENCHMARK(BM_OneTickOfFiveSpectrometers)->Unit(benchmark::kMillisecond);

}  // namespace
