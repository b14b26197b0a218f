// The TCP connection of the PGT link. Its events (connected, closed by the
// server, data received, error) arrive from the event loop, which the
// waiting driver pumps.

#include <netdb.h>

#include <algorithm>

#include <QHostAddress>
#include <QTcpSocket>

#include "base/errors.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/text.h"
#include "instrument/eds.h"
#include "instrument/pgt_link.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

// Made by the first set-up and kept for the program's life; the event loop
// that owns its notifiers ends before static destruction would reach it.
QTcpSocket*& Connection() {
    static QTcpSocket* socket = nullptr;
    return socket;
}

// Run-time faults in the event handlers are ignored unless debugging.
template <class F>
void Handler(std::string_view title, F&& body) {
    try {
        std::forward<F>(body)();
    } catch (const Abort&) {
    } catch (const std::exception& e) {
        if (Flags.DebugMode) ReportException(title, e);
    }
}

}  // namespace

void SocketInitSocket(const std::string& lineTerminator) {
    RunTimeGuard("SocketInitSocket", [&] {
        PGTSocket.SocketReceiveBuffer.clear();
        PGTSocket.SocketOverflow.clear();
        PGTSocket.Unsettled = false;
        if (QTcpSocket* old = Connection()) {
            old->disconnect();
            old->abort();
            delete old;
        }
        auto* socket = new QTcpSocket;
        // The socket itself holds no more than the link would take in.
        socket->setReadBufferSize(static_cast<qint64>(kPGTMaxBufferBytes));
        Connection() = socket;
        QObject::connect(socket, &QTcpSocket::connected,
                         [] { Handler("SocketPGT_Connect", [] { RealTimeTrace("Socket PGT connected to server"); }); });
        QObject::connect(socket, &QTcpSocket::disconnected, [] {
            Handler("SocketPGT_Disconnect", [] {
                // A server that went away must be initialised again when it returns.
                EDSState.EDSInitialized = false;
                RealTimeTrace("Socket PGT disconnected by server");
            });
        });
        QObject::connect(socket, &QTcpSocket::readyRead, [] { Handler("SocketPGT_Read", [] { SocketBufferData(); }); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, [socket](QAbstractSocket::SocketError code) {
            Handler("SocketPGT_LastError",
                    [&] { SocketError(static_cast<int>(code), socket->errorString().toStdString()); });
        });
        PGTSocket.SocketLineTerminator = lineTerminator;
    });
}

void SocketResolveEndpoint(std::string_view title, std::string& address, std::string& hostName,
                           std::string& serviceName, std::string& port, std::string& host, int& portNumber) {
    if (Trim(address).empty()) {
        if (Trim(hostName).empty()) Fail(title, "No system name or address specified");
        host = Trim(hostName);
        if (QHostAddress parsed; parsed.setAddress(QString::fromStdString(host))) address = host;
    } else {
        host = Trim(address);
        if (QHostAddress parsed; !parsed.setAddress(QString::fromStdString(host)))
            Fail(title, "Address " + host + " is not a numeric network address");
        hostName = host;
    }

    portNumber = 0;
    if (Trim(port).empty()) {
        if (Trim(serviceName).empty()) Fail(title, "No service name or port specified");
        const servent* entry = getservbyname(Trim(serviceName).c_str(), "tcp");
        if (!entry) Fail(title, "Service name " + Trim(serviceName) + " is not a known TCP service");
        portNumber = ntohs(static_cast<std::uint16_t>(entry->s_port));
        port = StrNoBlank(portNumber);
    } else {
        const auto number = ParseNumber(Trim(port));
        if (number && *number == static_cast<int>(*number) && *number >= 1 && *number <= 65535) {
            portNumber = static_cast<int>(*number);
            if (const servent* entry = getservbyport(htons(static_cast<std::uint16_t>(portNumber)), "tcp"))
                serviceName = entry->s_name;
        } else if (const servent* entry = getservbyname(Trim(port).c_str(), "tcp")) {
            // A service name given where the port goes.
            serviceName = Trim(port);
            portNumber = ntohs(static_cast<std::uint16_t>(entry->s_port));
            port = StrNoBlank(portNumber);
        } else {
            Fail(title, "Port " + Trim(port) + " is not a port number from 1 to 65535");
        }
    }
}

void SocketOpenSocket(std::string& address, std::string& hostName, std::string& serviceName, std::string& port) {
    constexpr std::string_view title = "SocketOpenSocket";
    QTcpSocket* socket = Connection();
    if (!socket) ThrowRunTimeError(kInvalidCall);
    std::string host;
    int portNumber = 0;
    SocketResolveEndpoint(title, address, hostName, serviceName, port, host, portNumber);
    socket->connectToHost(QString::fromStdString(host), static_cast<quint16>(portNumber));
}

void SocketSendData(const std::string& text) {
    RunTimeGuard("SocketSendData", [&] {
        QTcpSocket* socket = Connection();
        if (!socket) ThrowRunTimeError(kInvalidCall);
        const std::string line = text + PGTSocket.SocketLineTerminator;
        // While the connection is still being made the text waits in the
        // socket's buffer and goes out once it is up.
        socket->write(line.data(), static_cast<qint64>(line.size()));
        if (socket->state() == QAbstractSocket::ConnectedState) socket->flush();
    });
}

void SocketGetData(std::string& text) {
    text.clear();
    std::string& buffer = PGTSocket.SocketReceiveBuffer;
    const std::string& terminator = PGTSocket.SocketLineTerminator;
    if (terminator.empty()) return;
    const auto at = buffer.find(terminator);
    if (at == std::string::npos) return;
    text = buffer.substr(0, at);
    buffer.erase(0, at + terminator.size());
}

namespace {

// Whether the text after the last whole line of the buffer has outgrown a line.
bool LineTooLong() {
    const std::string& buffer = PGTSocket.SocketReceiveBuffer;
    const std::string& terminator = PGTSocket.SocketLineTerminator;
    const std::size_t last = terminator.empty() ? std::string::npos : buffer.rfind(terminator);
    const std::size_t open = last == std::string::npos ? buffer.size() : buffer.size() - last - terminator.size();
    return open > kPGTMaxLineBytes;
}

void DropForOverflow(QTcpSocket* socket, std::string what) {
    PGTSocket.SocketOverflow = std::move(what);
    PGTSocket.SocketReceiveBuffer.clear();
    const QSignalBlocker quiet(socket);
    socket->abort();
    EDSState.EDSInitialized = false;
}

}  // namespace

void SocketBufferData() {
    QTcpSocket* socket = Connection();
    if (!socket) return;
    std::string& buffer = PGTSocket.SocketReceiveBuffer;
    // Read no more than the buffer may hold, a piece at a time, so that a
    // flood is found at its limit rather than after it was all taken in.
    while (socket->bytesAvailable() > 0) {
        const std::size_t room = kPGTMaxBufferBytes + 1 - std::min(buffer.size(), kPGTMaxBufferBytes);
        const QByteArray piece = socket->read(static_cast<qint64>(std::min<std::size_t>(room, kPGTMaxLineBytes)));
        if (piece.isEmpty()) break;
        buffer.append(piece.constData(), static_cast<std::size_t>(piece.size()));
        if (LineTooLong()) {
            DropForOverflow(socket, "sent a reply line longer than " + StrNoBlank(static_cast<int>(kPGTMaxLineBytes)) +
                                        " bytes without a line end");
            return;
        }
        if (buffer.size() > kPGTMaxBufferBytes) {
            DropForOverflow(socket, "sent more than " + StrNoBlank(static_cast<int>(kPGTMaxBufferBytes)) +
                                        " bytes that no command asked for");
            return;
        }
    }
}

int SocketDiscardData() {
    SocketBufferData();
    std::string& buffer = PGTSocket.SocketReceiveBuffer;
    const std::string& terminator = PGTSocket.SocketLineTerminator;
    int lines = 0;
    if (!terminator.empty())
        for (std::size_t at = buffer.find(terminator); at != std::string::npos;
             at = buffer.find(terminator, at + terminator.size()))
            ++lines;
    buffer.clear();
    return lines;
}

void SocketError(int, const std::string& errorText) {
    Operator().MsgBox(errorText, MsgBoxStyle::OkOnly, "SocketError");
    if (QTcpSocket* socket = Connection(); socket && socket->state() != QAbstractSocket::UnconnectedState) {
        // What is already received stays readable; the connection itself goes.
        SocketBufferData();
        socket->abort();
    }
    EDSState.EDSInitialized = false;
}

void SocketCloseSocket() {
    if (QTcpSocket* socket = Connection()) {
        const QSignalBlocker quiet(socket);
        socket->abort();
    }
}

bool SocketIsOpen() {
    const QTcpSocket* socket = Connection();
    return socket && socket->state() != QAbstractSocket::UnconnectedState &&
           socket->state() != QAbstractSocket::ClosingState;
}

}  // namespace tarvelin
