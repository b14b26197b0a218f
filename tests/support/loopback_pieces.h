#pragma once
// What a loopback peer still has to say on one connection, sent a piece per
// pass of the event pump, so that a test decides how a reply is cut and how
// late it comes.

#include <QTcpSocket>
#include <deque>
#include <string>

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

}  // namespace tarvelin::test
