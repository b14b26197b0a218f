#pragma once
// A small serial peer on a pseudo-terminal pair (support/byte_peer.h) that
// splits what arrives into commands (line feed ... carriage return) and
// writes back whatever the test's answer function returns for each. Tests
// wait for it through `Settle` (support/peer_settling.h).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/byte_peer.h"

namespace tarvelin::test {

class SerialPeer {
public:
    // The bytes to send back for a command, or nothing for no answer.
    using Answer = std::function<std::optional<std::string>(const std::string& command)>;

    SerialPeer();

    // The device the program opens.
    const std::string& Device() const { return peer_.Device(); }
    void SetAnswer(Answer answer);
    // The commands received so far, and every byte received, once the peer
    // has taken every byte sent to it.
    std::vector<std::string> Commands();
    std::string Received() { return peer_.Received(); }
    void ClearCommands() { peer_.ClearRequests(); }
    // Returns once the peer has taken and answered every byte written to it
    // before the call.
    void Settle() { peer_.Settle(); }

private:
    BytePeer peer_;
};

// A reply line of the column: "!", the status and text, carriage return.
inline std::string ColumnReply(const std::string& statusAndText) { return "!" + statusAndText + "\r"; }

}  // namespace tarvelin::test
