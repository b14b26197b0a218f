#pragma once
// A PGT server on loopback: it takes command lines ended by a carriage return
// and answers each from `replies` (one queued answer per command, in turn)
// or, when none is queued there, from `answer`. An answer is a list of
// pieces sent on successive passes of the event pump, each connection in
// its own order; an empty piece is a pass of silence, and kDropPiece closes
// the connection instead. A command without an answer gets none. What a
// connection the program closed still had to say is lost with it.

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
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

class PGTPeer {
public:
    using Pieces = std::vector<std::string>;

    std::vector<std::string> commands;
    std::map<std::string, std::deque<Pieces>> replies;
    std::function<std::optional<Pieces>(const std::string& command)> answer;
    bool closeAfterReply = false;
    int connections = 0;

    PGTPeer() {
        port_ = ListenOnLoopback(server_, [this](QTcpSocket* s) {
            auto c = std::make_unique<Client>();
            c->socket = s;
            Client* raw = c.get();
            QObject::connect(s, &QTcpSocket::readyRead, [this, raw] { Receive(*raw); });
            clients_.push_back(std::move(c));
            ++connections;
        });
    }
    std::string Port() const { return std::to_string(port_); }
    // A connection of the program is up.
    bool Connected() const { return Current() != nullptr; }
    // Closes the current connection as a server that stops would.
    void Drop() {
        if (Client* c = Current()) {
            c->socket->disconnectFromHost();
            c->pending.clear();
            c->received.clear();
        }
    }
    // The server goes down (nobody listens) and comes back on the same port.
    void StopListening() { server_.close(); }
    void Listen() { server_.listen(QHostAddress::LocalHost, port_); }
    // Nothing left to send on any connection.
    bool Quiet() const {
        for (const auto& c : clients_)
            if (!c->pending.empty()) return false;
        return true;
    }

    // One pass of the event pump: the next piece of each connection's answers.
    void Pump() {
        for (auto& c : clients_)
            if (SendNextPiece(c->socket, c->pending) && c->pending.empty() && closeAfterReply)
                c->socket->disconnectFromHost();
    }

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        std::string received;
        std::deque<std::string> pending;
    };
    Client* Current() const {
        for (auto it = clients_.rbegin(); it != clients_.rend(); ++it)
            if ((*it)->socket && (*it)->socket->state() == QAbstractSocket::ConnectedState) return it->get();
        return nullptr;
    }
    void Receive(Client& c) {
        if (!c.socket) return;
        c.received += c.socket->readAll().toStdString();
        for (auto at = c.received.find('\r'); at != std::string::npos; at = c.received.find('\r')) {
            const std::string command = c.received.substr(0, at);
            c.received.erase(0, at + 1);
            commands.push_back(command);
            std::optional<Pieces> reply;
            auto& queue = replies[command];
            if (!queue.empty()) {
                reply = queue.front();
                queue.pop_front();
            } else if (answer) {
                reply = answer(command);
            }
            if (reply)
                for (const std::string& piece : *reply) c.pending.push_back(piece);
        }
    }

    QTcpServer server_;
    quint16 port_ = 0;
    std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace tarvelin::test
