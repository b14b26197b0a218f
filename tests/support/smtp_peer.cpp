/*
 * Runs a small mail relay on a loopback socket. Start launches a thread that accepts one
 * connection at a time and answers its commands in turn, appending to `commands` and `messages`
 * without a lock, which is why the test reads them after Join. The constructor already opens the
 * listener, so a client may connect before Start and wait in the backlog.
 */
#include "support/smtp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

namespace tarvelin::test {

namespace {

void Send(int fd, std::string_view s) { (void)!::write(fd, s.data(), s.size()); }

bool ReadLine(int fd, std::string& line) {
    line.clear();
    // Reads a byte at a time, so that nothing past the CR LF is taken from the socket and lost to
    // the next call.
    char c;
    while (::read(fd, &c, 1) == 1) {
        line += c;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
            line.resize(line.size() - 2);
            return true;
        }
    }
    return false;
}

}  // namespace

int ListenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname below tells which port it chose.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

int RefusingPort() {
    int port = 0;
    const int fd = ListenOnLoopback(port);
    if (fd >= 0) ::close(fd);
    return port;
}

SmtpPeer::SmtpPeer() { listener_ = ListenOnLoopback(port_); }

SmtpPeer::~SmtpPeer() {
    // The thread uses the listener, so it has to end before the socket is closed.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string SmtpPeer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

void SmtpPeer::Start(int count) {
    // Assigning over a thread that is still joinable ends the program, so a second Start needs a
    // Join before it.
    thread_ = std::thread([this, count] { Serve(count); });
}

void SmtpPeer::Join() {
    if (thread_.joinable()) thread_.join();
}

void SmtpPeer::Serve(int count) {
    for (int i = 0; i < count; ++i)
        if (!ServeOne()) return;
}

bool SmtpPeer::ServeOne() {
    pollfd p{listener_, POLLIN, 0};
    if (listener_ < 0 || ::poll(&p, 1, 20000) != 1) return false;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return false;
    Send(fd, "220 peer ready\r\n");
    std::string line;
    while (ReadLine(fd, line)) {
        commands.push_back(line);
        const std::string verb = line.substr(0, 4);
        if (verb == "EHLO" || verb == "HELO") {
            Send(fd, "250 peer\r\n");
        } else if (verb == "MAIL" || verb == "RCPT") {
            Send(fd, "250 OK\r\n");
        } else if (verb == "DATA") {
            Send(fd, "354 go ahead\r\n");
            std::string text;
            while (ReadLine(fd, line) && line != ".") text += line + "\r\n";
            messages.push_back(text);
            Send(fd, "250 queued\r\n");
        } else if (verb == "QUIT") {
            Send(fd, "221 bye\r\n");
            break;
        } else {
            Send(fd, "502 not here\r\n");
        }
    }
    ::close(fd);
    // True even when no message came, so `count` counts connections.
    return true;
}

}  // namespace tarvelin::test
