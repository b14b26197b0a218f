#pragma once
// A mail relay on loopback for the tests of the e-mailed notices: it speaks
// just enough SMTP to take messages and records what it was sent.

#include <string>
#include <thread>
#include <vector>

namespace tarvelin::test {

// A listening socket on a free loopback port (stored in `port`); -1 when the
// system gave none.
int ListenOnLoopback(int& port);

// A loopback port on which nobody listens: connections are refused at once.
int RefusingPort();

// Serves its messages from its own thread, because the client's call blocks
// until the relay answers; one connection per message, one after another.
class SmtpPeer {
public:
    SmtpPeer();
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    // "127.0.0.1:port", as the SMTP server setting takes it.
    std::string Address() const;
    // Takes up to `count` messages; a client that does not come within 20 s
    // ends the serving, so a missing message cannot hang a test.
    void Start(int count = 1);
    // Waits until the serving has ended; read the records only after it.
    void Join();

    std::vector<std::string> commands;  // every command line received, without CR LF
    std::vector<std::string> messages;  // each message's text, without the closing point line

private:
    void Serve(int count);
    bool ServeOne();

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace tarvelin::test
