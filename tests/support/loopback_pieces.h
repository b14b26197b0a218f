#pragma once
// What a loopback peer still has to say on one connection, sent a piece per
// pass of the event pump, so that a test decides how a reply is cut and how
// late it comes.

#include <QTcpServer>
#include <QTcpSocket>
#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace tarvelin::test {

// A piece that closes the connection instead of being sent.
inline const std::string kDropPiece = "\x01drop";

// Sends the next of `pending` on `socket`: kDropPiece closes the connection
// (and leaves `socket` null), and what a connection that closed still had
// to say is lost with it. True when a piece was written.
inline bool SendNextPiece(QTcpSocket*& socket, std::deque<std::string>& pending) {
    if (pending.empty() || !socket) return false;
    if (socket->state() != QAbstractSocket::ConnectedState) {
        pending.clear();
        return false;
    }
    const std::string piece = pending.front();
    pending.pop_front();
    if (piece == kDropPiece) {
        socket->abort();
        socket = nullptr;
        pending.clear();
        return false;
    }
    socket->write(piece.data(), static_cast<qint64>(piece.size()));
    socket->flush();
    return true;
}

// Listens on a free loopback port of `server`, which it returns, and hands
// `accepted` each connection the program opens. Every write on it goes out
// at once as its own segment: the tests' time runs faster than the delayed
// acknowledgements Nagle's rule would wait for.
inline quint16 ListenOnLoopback(QTcpServer& server, std::function<void(QTcpSocket*)> accepted) {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [&server, accepted = std::move(accepted)] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            accepted(s);
        }
    });
    return server.serverPort();
}

}  // namespace tarvelin::test
