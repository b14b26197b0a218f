/*
 * Carries one remote-login TCP connection from the binding of its local port to the exchange of
 * text. Opening binds a port and starts to connect; the connected socket then sends the login
 * start, and the first bytes that come back decide whether the link is ready or refused. Later
 * bytes gather in a pending buffer, which is announced by a signal and emptied by the reader. The
 * rule for choosing ports is shared by the channels of the process, so it must be installed before
 * a channel is opened.
 */
#include "drivers/jeol_rlogin/rlogin_channel.h"

#include <QHostAddress>

#include "base/globals.h"
#include "base/log.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// Qt's error enumeration has no value for success, so UnknownSocketError stands for it here.
// Callers must compare with that value and not test for zero, which is ConnectionRefusedError.
QAbstractSocket::SocketError BindPort(QTcpSocket& socket, std::uint16_t port) {
    if (socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
        return QAbstractSocket::UnknownSocketError;
    return socket.error();
}

// Built at the first use, so it does not depend on the order in which static objects of other
// files are set up.
RloginLocalPorts& Ports() {
    static RloginLocalPorts ports{.bind = BindPort};
    return ports;
}

// The terminal the login start names; the instrument's command program
// reads plain lines, so no terminal features are asked for.
constexpr std::string_view kTerminal = "dumb/9600";

// Control characters of the trace made visible.
std::string Visible(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "<CR>";
        else if (c == '\n')
            out += "<LF>";
        else if (c == '\0')
            out += "<NUL>";
        else
            out += c;
    }
    return out;
}

}  // namespace

// The swap leaves the former rule in the argument, which is then returned, so a caller can put it
// back later. A default-constructed rule has no binder but does have the default ports, which is
// how an empty rule restores 1023 down to 512.
RloginLocalPorts SetRloginLocalPorts(RloginLocalPorts ports) {
    if (!ports.bind) ports.bind = BindPort;
    std::swap(Ports(), ports);
    return ports;
}

const RloginLocalPorts& RloginPorts() { return Ports(); }

// Stops at the first port that binds or the first refusal for lack of privilege; other errors move
// on to the next port. With 1023 taken and 1022 free the answer is None after two tries. The
// counter is an int because an unsigned one would wrap below 0 if the lowest port were 0.
RloginBindRefusal RloginProbeLocalPort() {
    const RloginLocalPorts& p = Ports();
    if (p.highest == 0) return RloginBindRefusal::None;
    bool refused = false;
    for (int port = p.highest; port >= p.lowest; --port) {
        QTcpSocket probe;
        const QAbstractSocket::SocketError error = p.bind(probe, static_cast<std::uint16_t>(port));
        // Gives the port back before the result is judged, so that a later Open can bind the same
        // one.
        probe.abort();
        if (error == QAbstractSocket::UnknownSocketError) return RloginBindRefusal::None;
        if (error == QAbstractSocket::SocketAccessError) refused = true;
        // Without the privilege every reserved port is refused alike.
        if (refused) return RloginBindRefusal::NotPrivileged;
    }
    return RloginBindRefusal::AllInUse;
}

RloginChannel::RloginChannel(int index, QObject* parent) : QObject(parent), index_(index) {
    connect(&socket_, &QTcpSocket::connected, this, &RloginChannel::OnConnected);
    connect(&socket_, &QTcpSocket::readyRead, this, &RloginChannel::OnReadyRead);
    // The flag falls before the signal goes out, so a listener that asks Ready() while handling
    // Closed gets false.
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        ready_ = false;
        emit Closed(index_);
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError code) {
        // A port refused while looking for a free one is no error of the link.
        if (binding_) return;
        emit Failed(index_, static_cast<int>(code), socket_.errorString());
        // A connection that never came up closes without a disconnected
        // signal: its waits must end as for a closed one.
        if (socket_.state() == QAbstractSocket::UnconnectedState && !ready_) emit Closed(index_);
    });
}

// Aborting an open socket emits disconnected, which would send Closed to listeners from an object
// being destroyed; the blocker keeps that back.
RloginChannel::~RloginChannel() {
    const QSignalBlocker quiet(&socket_);
    socket_.abort();
}

// True means only that the attempt has begun: Connected follows after the server's NUL, and Failed
// or Closed if it goes wrong. A socket still open is dropped first, which emits Closed, and text
// not yet read is thrown away.
bool RloginChannel::Open(const std::string& host, const std::string& user, std::string& error) {
    const RloginLocalPorts& p = Ports();
    Disconnect();
    user_ = user;
    pending_.clear();
    ready_ = false;
    binding_ = true;
    bool bound = p.highest == 0;
    if (bound) {
        bound = p.bind(socket_, 0) == QAbstractSocket::UnknownSocketError;
    } else {
        // Walks down until a port binds. The abort after a refusal brings the socket back to its
        // unconnected state, which the next bind needs.
        for (int port = p.highest; port >= p.lowest && !bound; --port) {
            const QAbstractSocket::SocketError e = p.bind(socket_, static_cast<std::uint16_t>(port));
            if (e == QAbstractSocket::UnknownSocketError)
                bound = true;
            else
                socket_.abort();
        }
    }
    binding_ = false;
    if (!bound) {
        error = "no local port from " + std::to_string(p.highest) + " down to " + std::to_string(p.lowest) +
                " could be bound";
        return false;
    }
    Trace("connecting to",
          host + " port " + std::to_string(p.remotePort) + " from local port " + std::to_string(socket_.localPort()));
    socket_.connectToHost(QString::fromStdString(host), p.remotePort);
    return true;
}

void RloginChannel::OnConnected() {
    // Command lines are short and each waits for its reply: sent at once.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Built with a length because a literal holding one NUL would give an empty string. For the
    // user "op" the message is NUL, op, NUL, op, NUL, dumb/9600, NUL: 1 + 3 + 3 + 10 = 17 bytes.
    std::string start(1, '\0');
    for (const std::string_view part : {std::string_view(user_), std::string_view(user_), kTerminal}) {
        start += part;
        start += '\0';
    }
    // Set before sending, so the first bytes to arrive are read as the server's answer and not as
    // terminal text.
    awaitingServerNul_ = true;
    Send(start);
}

void RloginChannel::OnReadyRead() {
    qint64 fresh = 0;
    const QByteArray bytes = socket_.readAll();
    std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (awaitingServerNul_) {
        if (text.empty()) return;
        awaitingServerNul_ = false;
        // The server's answer to the login start: one NUL byte, or a byte 1
        // and the reason it refuses.
        if (text.front() != '\0') {
            // Only a leading byte 1 is cut off; another unexpected first byte stays as part of the
            // reason shown.
            std::string reason = Trim(text.substr(text.front() == '\1' ? 1 : 0));
            while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
            Trace("login start refused", reason);
            // Failed goes out before Disconnect emits Closed: the listener stores the reason first
            // and can use it when the closing ends its wait.
            emit Failed(index_, -1, QString::fromStdString(reason));
            Disconnect();
            return;
        }
        // The server may send its first text together with the NUL. Only the NUL is removed;
        // Connected is emitted first and the rest then follows as ordinary data, so the listener
        // has changed its state before it sees the text.
        text.erase(0, 1);
        ready_ = true;
        Trace("login start accepted", "");
        emit Connected(index_);
    }
    if (text.empty()) return;
    Trace("received", text);
    pending_ += text;
    fresh = static_cast<qint64>(text.size());
    emit DataArrived(index_, fresh);
}

void RloginChannel::Send(std::string_view text) {
    if (text.empty()) return;
    Trace("sent", text);
    socket_.write(text.data(), static_cast<qint64>(text.size()));
    socket_.flush();
}

void RloginChannel::SendSecret(std::string_view text) {
    if (text.empty()) return;
    Trace("sent", "********");
    socket_.write(text.data(), static_cast<qint64>(text.size()));
    socket_.flush();
}

// Hands over the text and leaves the buffer empty, so each piece is delivered once.
std::string RloginChannel::Read() { return std::exchange(pending_, std::string()); }

// The socket's own disconnected signal is blocked during the abort and Closed is emitted here
// instead, so listeners hear of it once and before this returns. On a socket already unconnected
// nothing is emitted. Text received earlier stays readable until the next Open.
void RloginChannel::Disconnect() {
    ready_ = false;
    awaitingServerNul_ = false;
    if (socket_.state() == QAbstractSocket::UnconnectedState) return;
    {
        const QSignalBlocker quiet(&socket_);
        socket_.abort();
    }
    emit Closed(index_);
}

bool RloginChannel::Open() const { return socket_.state() != QAbstractSocket::UnconnectedState; }

std::uint16_t RloginChannel::LocalPort() const { return socket_.localPort(); }

void RloginChannel::Trace(std::string_view what, std::string_view text) {
    if (!Flags.DebugMode) return;
    IOWriteLog("Jeol Rlogin [" + std::to_string(index_) + "] link " + std::string(what) +
               (text.empty() ? "" : ": " + Visible(text)));
}

}  // namespace tarvelin
