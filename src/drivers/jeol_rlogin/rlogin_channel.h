#pragma once
// One remote-login connection over TCP: it binds a reserved local port
// (1023 down to 512, which the login service requires of its clients),
// connects to port 513 of the instrument computer, sends the login start
// (a NUL, the local and the remote user name and the terminal type, each
// ended by a NUL) and takes the server's NUL. After that it passes text both
// ways. Its signals say when the login start is done, when the connection
// closed, when data arrived and when the socket reported an error.

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarvelin {

inline constexpr std::uint16_t kRloginServicePort = 513;
inline constexpr std::uint16_t kRloginHighestLocalPort = 1023;
inline constexpr std::uint16_t kRloginLowestLocalPort = 512;

// How a connection gets its local port. The program binds the reserved
// ports from `highest` down to `lowest`; a range of 0..0 lets the system
// choose any port (tests that cannot bind a reserved one). `bind` binds one
// socket to one port and returns the error (UnknownSocketError on success).
struct RloginLocalPorts {
    std::uint16_t highest = kRloginHighestLocalPort;
    std::uint16_t lowest = kRloginLowestLocalPort;
    std::uint16_t remotePort = kRloginServicePort;
    std::function<QAbstractSocket::SocketError(QTcpSocket&, std::uint16_t)> bind;
};
// Installs the local-port rule and returns the one replaced (an empty rule
// restores the program's).
RloginLocalPorts SetRloginLocalPorts(RloginLocalPorts ports);
const RloginLocalPorts& RloginPorts();

// Why no reserved local port can be bound, or empty when one can. Probes the
// range with the installed binder, releasing the port it got.
enum class RloginBindRefusal { None, NotPrivileged, AllInUse };
RloginBindRefusal RloginProbeLocalPort();

class RloginChannel final : public QObject {
    Q_OBJECT

public:
    explicit RloginChannel(int index, QObject* parent = nullptr);
    ~RloginChannel() override;

    int Index() const { return index_; }
    // Binds a local port by the installed rule and connects; the login start
    // goes out once connected. False, with the reason in `error`, when no
    // local port could be bound.
    bool Open(const std::string& host, const std::string& user, std::string& error);
    // Sends text as it is; SendSecret traces it masked.
    void Send(std::string_view text);
    void SendSecret(std::string_view text);
    // Everything received since the last read (after the login start).
    std::string Read();
    void Disconnect();
    // Connected and past the server's NUL.
    bool Ready() const { return ready_; }
    bool Open() const;
    std::uint16_t LocalPort() const;

signals:
    void Connected(int index);
    void Closed(int index);
    void DataArrived(int index, qint64 bytes);
    void Failed(int index, int code, QString text);

private:
    void OnConnected();
    void OnReadyRead();
    void Trace(std::string_view what, std::string_view text);

    int index_;
    QTcpSocket socket_;
    std::string user_;
    std::string pending_;
    bool awaitingServerNul_ = false;
    bool ready_ = false;
    bool binding_ = false;
};

}  // namespace tarvelin
