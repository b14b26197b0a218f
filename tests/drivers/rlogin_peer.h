#pragma once
// A small instrument computer on loopback for the remote-login tests. Each
// connection must open with the login start (NUL, user, user, terminal, each
// NUL-ended); the peer answers the NUL and asks "Password:". A right
// password gets a greeting and the prompt; a wrong one another request. After
// that every line is echoed and answered from `replies` (by the exact
// command line, in turn) or, when none is queued there, by `answer`. An
// answer is a list of pieces sent on successive passes of the pump, or a
// silence, or the connection dropped.

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/core_application.h"
#include "support/loopback_pieces.h"

namespace tarvelin::test {

struct PeerReply {
    std::vector<std::string> pieces;  // sent one per pass, after the echo
    bool drop = false;                // close the connection instead
    bool echo = true;
};

class RloginPeer {
public:
    std::string password = "secret";
    bool askPassword = true;                 // false: never sends "Password:"
    bool sendPrompt = true;                  // false: never sends the first prompt
    std::string refuseStart;                 // not empty: refuses the login start with this reason
    std::vector<std::string> loginStarts;    // the login start of each connection
    std::vector<std::uint16_t> sourcePorts;  // the client's port of each connection
    std::vector<std::string> lines;          // every line after login, in order
    std::map<std::string, std::deque<PeerReply>> replies;
    std::function<std::optional<PeerReply>(const std::string&)> answer;

    RloginPeer() {
        port_ = ListenOnLoopback(server_, [this](QTcpSocket* s) {
            auto c = std::make_unique<Client>();
            c->socket = s;
            sourcePorts.push_back(s->peerPort());
            Client* raw = c.get();
            QObject::connect(s, &QTcpSocket::readyRead, [this, raw] { Receive(*raw); });
            clients_.push_back(std::move(c));
        });
    }
    std::uint16_t Port() const { return port_; }
    // The instrument computer goes down (nobody listens, connections are
    // refused) and comes back on the same port.
    void StopListening() { server_.close(); }
    void Listen() { server_.listen(QHostAddress::LocalHost, port_); }
    int Connections() const { return static_cast<int>(clients_.size()); }

    // One pass: the next piece of each connection's pending output.
    void Pump() {
        for (auto& c : clients_) SendNextPiece(c->socket, c->pending);
    }
    // Closes every connection as an instrument computer that stops would.
    void DropAll() {
        for (auto& c : clients_)
            if (c->socket) {
                c->socket->abort();
                c->socket = nullptr;
            }
    }
    // The lines after login that begin with `prefix`.
    std::vector<std::string> Lines(const std::string& prefix = "xm_command") const {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        std::string received;
        int stage = 0;  // 0 login start, 1 password, 2 commands
        std::deque<std::string> pending;
    };

    void Receive(Client& c) {
        if (!c.socket) return;
        c.received += c.socket->readAll().toStdString();
        if (c.stage == 0) {
            // Four NUL-ended fields.
            int nuls = 0;
            std::size_t end = 0;
            for (std::size_t i = 0; i < c.received.size() && nuls < 4; ++i)
                if (c.received[i] == '\0' && ++nuls == 4) end = i + 1;
            if (nuls < 4) return;
            loginStarts.push_back(c.received.substr(0, end));
            c.received.erase(0, end);
            if (!refuseStart.empty()) {
                c.pending.push_back("\1" + refuseStart + "\n");
                c.stage = 3;
                return;
            }
            c.pending.push_back(std::string(1, '\0'));
            if (askPassword) c.pending.push_back("Password:");
            c.stage = 1;
        }
        for (auto at = c.received.find("\r\n"); at != std::string::npos; at = c.received.find("\r\n")) {
            const std::string line = c.received.substr(0, at);
            c.received.erase(0, at + 2);
            if (c.stage == 1) {
                if (line == password) {
                    c.stage = 2;
                    if (sendPrompt) c.pending.push_back("Last login: today\r\n]%>\r\n");
                } else {
                    c.pending.push_back("Login incorrect\r\nPassword:");
                }
                continue;
            }
            lines.push_back(line);
            std::optional<PeerReply> reply;
            auto& queue = replies[line];
            if (!queue.empty()) {
                reply = queue.front();
                queue.pop_front();
            } else if (answer) {
                reply = answer(line);
            }
            if (reply && reply->drop) {
                c.pending.push_back(kDropPiece);
                continue;
            }
            if (!reply || reply->echo) c.pending.push_back(line + "\r\n");
            if (reply)
                for (const std::string& p : reply->pieces) c.pending.push_back(p);
        }
    }

    QTcpServer server_;
    std::uint16_t port_ = 0;
    std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace tarvelin::test
