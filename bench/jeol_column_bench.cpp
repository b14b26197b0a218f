// The JEOL column and socket links: loading a named column condition (27
// lines, each echoed and prompted) into a loopback instrument under 30 ms,
// and filing one control block of 100 response blocks under 50 us.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "base/clock.h"
#include "base/settings.h"
#include "drivers/jeol_rlogin/jeol_column.h"
#include "drivers/jeol_rlogin/jeol_rlogin.h"
#include "drivers/jeol_rlogin/rlogin_channel.h"
#include "drivers/jeol_socket/jeol_socket.h"

namespace {

using namespace tarvelin;

// Makes the one application object that Qt's sockets and event delivery need, unless the process
// already has one. QCoreApplication keeps references to argc and argv, so both are static and
// outlive this call.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "jeol_column_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// An instrument computer that logs in, echoes each line and prompts.
class Column {
public:
    // Plays the instrument's side of the login on a loopback socket. Its slots run on the thread
    // that built it, so it answers only while Qt events are processed there.
    Column() {
        // Port 0 lets the system pick a free port, which Port() then reports to the benchmark.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                // Each connection has its own buffer and stage, kept between readyRead signals
                // because one signal may bring only part of a line.
                auto* buffer = new std::string;
                auto* stage = new int(0);
                QObject::connect(s, &QTcpSocket::readyRead, [s, buffer, stage] {
                    *buffer += s->readAll().toStdString();
                    if (*stage == 0) {
                        // The rlogin opening is an empty string, two user names and a terminal
                        // type, each ended by a zero byte, so nothing is answered before four have
                        // arrived.
                        if (std::count(buffer->begin(), buffer->end(), '\0') < 4) return;
                        buffer->erase(0, buffer->rfind('\0') + 1);
                        // The length is given because the text starts with a zero byte, at which a
                        // plain C string would end: 1 + 9 = 10 bytes.
                        s->write(QByteArray("\0Password:", 10));
                        *stage = 1;
                    }
                    // Takes complete lines only and leaves an unfinished tail for the next signal.
                    // The first line, the password, gets just the prompt; a later "abc" gets "abc"
                    // and then the prompt.
                    for (auto at = buffer->find("\r\n"); at != std::string::npos; at = buffer->find("\r\n")) {
                        const std::string line = buffer->substr(0, at);
                        buffer->erase(0, at + 2);
                        const std::string reply = *stage == 1 ? "]%>\r\n" : line + "\r\n]%>\r\n";
                        *stage = 2;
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

void BM_LoadAColumnCondition(benchmark::State& state) {
    EnsureApplication();
    Column column;
    QTemporaryDir folder;
    SetRloginLocalPorts({.highest = 0, .lowest = 0, .remotePort = column.Port(), .bind = nullptr});
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 0;
    Settings.NumberOfStageMotors = 0;
    Settings.CounterTimerType = -1;
    Settings.RloginIPAddress = "127.0.0.1";
    Settings.RloginLogin = "bench";
    Settings.RloginPasswordText = "bench";
    Settings.ColumnConditionPresent = true;
    Settings.OperatingVoltagePresent = false;
    Settings.BeamCurrentPresent = false;
    Settings.BeamSizePresent = false;
    Settings.UserDataDirectory = folder.path().toStdString();
    {
        // The file's base name must match the "hv15" passed in the timed loop. Binary mode keeps
        // the written CR LF unchanged.
        std::ofstream out(Settings.UserDataDirectory + "/hv15.PCC", std::ios::binary);
        for (const JeolColumnItem& item : kJeolColumnItemTable) out << '"' << item.code << "\",\" 1\"\r\n";
    }
    JeolRloginInitInterface(kJeolRloginLineEnd, kJeolRloginPrompt);
    for (auto _ : state) {
        // Forgets the condition set by the pass before, so every pass starts with none remembered.
        JeolRloginColumn.JeolRloginLastConditions.LastColumnCondition.clear();
        JeolRloginSetColumnCondition(0, 0, 0, 0, "hv15");
    }
    JeolRloginCloseInterface();
    SetRloginLocalPorts({});
}
BENCHMARK(BM_LoadAColumnCondition)->Unit(benchmark::kMillisecond);

// Writes the low `size` bytes of v, most significant first: BE(40000, 4) gives 00 00 9C 40.
std::string BE(std::int32_t v, int size) {
    std::string s;
    for (int i = size - 1; i >= 0; --i) s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
    return s;
}

// Each block is 2 + 2 + 1 + 1 + 4 + 6 + 4 = 20 bytes, the length its first field states. The digit
// after "AP" cycles from '1' to '5'.
void BM_FileAHundredResponseBlocks(benchmark::State& state) {
    std::string blocks;
    for (int i = 0; i < 100; ++i)
        blocks += BE(20, 2) + "AP" + static_cast<char>(48 + i % 5 + 1) + static_cast<char>(0x41) + "SPOR" + BE(0, 6) +
                  BE(40000 + i, 4);
    // The header's second number is the size of what follows, 100 * 20 = 2000.
    const std::string stream = BE(9999, 4) + BE(static_cast<std::int32_t>(blocks.size()), 4) + blocks;
    JeolCommandBlock block;
    for (auto _ : state) {
        // Emptying the mailboxes and refilling the buffer gives each pass the same input; both are
        // part of the measured time.
        JeolSocket.JeolBlockMailboxes.Clear();
        JeolSocket.Socket2Buffer = stream;
        benchmark::DoNotOptimize(JeolGetResponse("SPOR", 3, block));
    }
}
BENCHMARK(BM_FileAHundredResponseBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
