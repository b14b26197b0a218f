#pragma once
// Interface type 2 against a small instrument computer on loopback that
// answers "SPOR" and "GPOR" with positions, keeps silent, or says what the
// test scripts. Loopback bytes arrive in real time, so the event pump makes
// many short passes of the manual clock.

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <string>
#include <vector>

#include "drivers/jeol_socket/jeol_socket.h"
#include "instrument/instrument_fixture.h"
#include "rlogin_peer.h"
#include "support/loopback_pieces.h"

namespace tarvelin::test {

inline std::string BE(std::int32_t v, int size) {
    std::string s;
    for (int i = size - 1; i >= 0; --i) s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
    return s;
}

// One response block as the instrument sends it; `length` overrides its
// ByteNumber field.
inline std::string Block(const std::string& name, int unit, std::vector<std::int32_t> data, int length = -1,
                         std::size_t dataBytes = std::string::npos) {
    std::string values;
    for (std::int32_t v : data) values += BE(v, 4);
    if (dataBytes != std::string::npos) values.resize(dataBytes, '\0');
    const int n = length >= 0 ? length : static_cast<int>(values.size()) + 16;
    return BE(n, 2) + "A" + (name[0] == 'G' ? "G" : "P") + static_cast<char>(unit + 48) + static_cast<char>(0x41) +
           name + BE(0, 2) + BE(7, 2) + BE(8, 2) + values;
}

inline std::string Control(const std::string& blocks, int n = -1) {
    return BE(9999, 4) + BE(n >= 0 ? n : static_cast<int>(blocks.size()), 4) + blocks;
}

class BlockPeer {
public:
    // A piece that closes the connection instead of being sent.
    static constexpr const char* kClose = "\x01close";
    bool silent = false;
    std::vector<std::string> received;  // every command message
    int connections = 0;
    // The pieces that answer a command of `name` for `unit`, each written at
    // once; none: the usual answer.
    std::function<std::vector<std::string>(const std::string& name, int unit)> script;

    BlockPeer() {
        port_ = ListenOnLoopback(server_, [this](QTcpSocket* s) {
            client_ = s;
            data_.clear();
            ++connections;
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                if (s == client_) Receive();
            });
        });
    }
    std::uint16_t Port() const { return port_; }
    // The instrument computer goes down (connections are refused) and comes
    // back on the same port.
    void StopListening() { server_.close(); }
    void Listen() { server_.listen(QHostAddress::LocalHost, port_); }
    // Sends `piece` on the connection that is current now, `passes` calls of
    // Pump() later: a response that comes late. A connection closed
    // meanwhile takes it with it.
    void Later(int passes, std::string piece) { later_.push_back({passes, client_, std::move(piece)}); }
    void Pump() {
        for (auto& l : later_) {
            if (l.passes <= 0 || --l.passes > 0) continue;
            if (l.socket && l.socket->state() == QAbstractSocket::ConnectedState) {
                l.socket->write(l.piece.data(), static_cast<qint64>(l.piece.size()));
                l.socket->flush();
            }
        }
    }

private:
    void Write(const std::string& piece) {
        if (piece == kClose) {
            client_->disconnectFromHost();
            return;
        }
        client_->write(piece.data(), static_cast<qint64>(piece.size()));
        client_->flush();
    }
    void Receive() {
        data_ += client_->readAll().toStdString();
        while (data_.size() >= 8) {
            const std::size_t n = (static_cast<unsigned char>(data_[6]) << 8) | static_cast<unsigned char>(data_[7]);
            if (data_.size() < n + 8) return;
            const std::string message = data_.substr(0, n + 8);
            data_.erase(0, n + 8);
            received.push_back(message);
            if (silent) continue;
            const std::string name = message.substr(14, 4);
            const int unit = message[12] - 48;
            if (script) {
                const std::vector<std::string> pieces = script(name, unit);
                if (!pieces.empty()) {
                    for (const std::string& p : pieces) Write(p);
                    continue;
                }
            }
            std::string reply;
            if (name == "SPOR") reply = Control(Block("GPOS", 1, {5}) + Block("SPOR", unit, {40000 + unit}));
            if (name == "GPOR") reply = Control(Block("GPOR", 1, {-1200, 3400, 150}));
            // In two pieces, as a stream may bring it.
            Write(reply.substr(0, 11));
            Write(reply.substr(11));
        }
    }
    struct Late {
        int passes;
        QTcpSocket* socket;
        std::string piece;
    };
    std::vector<Late> later_;
    std::uint16_t port_ = 0;
    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    std::string data_;
};

class JeolSocketTest : public InstrumentTest {
protected:
    void SetUp() override {
        EnsureApplication();
        InstrumentTest::SetUp();
        saved_ = SetInterfaceDriver(2, MakeJeolSocketDriver());
        JeolSocket = {};
        Settings.InterfaceType = 2;
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 3;
        Settings.CounterTimerType = -1;
        onPump = [] { QCoreApplication::processEvents(); };
        // Many short passes: loopback bytes arrive in real time, between them.
        pumpStepMs = 1;
    }
    void TearDown() override {
        Socket2CloseSocket();
        onPump = nullptr;
        QCoreApplication::processEvents();
        JeolSocket = {};
        SetInterfaceDriver(2, std::move(saved_));
        InstrumentTest::TearDown();
    }
    std::unique_ptr<InstrumentDriver> saved_;
};

}  // namespace tarvelin::test
