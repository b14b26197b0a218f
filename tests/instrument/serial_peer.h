#pragma once
// A small serial peer on a pseudo-terminal pair: the program opens the slave
// side as its serial port; the peer reads the master side on its own thread,
// splits what arrives into commands (line feed ... carriage return) and
// writes back whatever the test's answer function returns for each. Tests
// wait for it through `Settle` (support/peer_settling.h).

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/peer_settling.h"

namespace tarvelin::test {

class SerialPeer {
public:
    // The bytes to send back for a command, or nothing for no answer.
    using Answer = std::function<std::optional<std::string>(const std::string& command)>;

    SerialPeer();
    ~SerialPeer();
    SerialPeer(const SerialPeer&) = delete;
    SerialPeer& operator=(const SerialPeer&) = delete;

    // The device the program opens.
    const std::string& Device() const { return device_; }
    void SetAnswer(Answer answer);
    // The commands received so far, and every byte received, once the peer
    // has taken every byte sent to it.
    std::vector<std::string> Commands();
    std::string Received();
    void ClearCommands();
    // Returns once the peer has taken and answered every byte written to it
    // before the call.
    void Settle() { settling_.Settle(); }

private:
    void Run();

    int master_ = -1;
    int slave_ = -1;  // held open so that the master never sees a hang-up
    std::string device_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Answer answer_;
    std::vector<std::string> commands_;
    std::string received_;
    std::string pending_;
    PeerSettling settling_;
    std::thread thread_;
};

// A reply line of the column: "!", the status and text, carriage return.
inline std::string ColumnReply(const std::string& statusAndText) { return "!" + statusAndText + "\r"; }

}  // namespace tarvelin::test
