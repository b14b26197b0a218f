#include "serial_peer.h"

namespace tarvelin::test {

namespace {

// The command of a request: a line feed starts it anew, and its carriage
// return is not part of it.
std::string CommandOf(const std::string& request) {
    const std::size_t lf = request.rfind('\n');
    const std::size_t begin = lf == std::string::npos ? 0 : lf + 1;
    return request.substr(begin, request.size() - 1 - begin);
}

}  // namespace

SerialPeer::SerialPeer() : peer_(LineFrame) {}

void SerialPeer::SetAnswer(Answer answer) {
    if (!answer) {
        peer_.SetAnswer(nullptr);
        return;
    }
    peer_.SetAnswer([answer = std::move(answer)](const std::string& request) { return answer(CommandOf(request)); });
}

std::vector<std::string> SerialPeer::Commands() {
    std::vector<std::string> commands;
    for (const std::string& request : peer_.Requests()) commands.push_back(CommandOf(request));
    return commands;
}

}  // namespace tarvelin::test
