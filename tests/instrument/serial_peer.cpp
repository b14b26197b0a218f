#include "serial_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace tarvelin::test {

SerialPeer::SerialPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pseudo-terminal");
    device_ = ptsname(master_);
    slave_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open " + device_);
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    // A full line is waited out where a settling test sees it.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
}

SerialPeer::~SerialPeer() {
    stop_ = true;
    settling_.Wake();
    thread_.join();
    close(slave_);
    close(master_);
}

void SerialPeer::SetAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

std::vector<std::string> SerialPeer::Commands() {
    Settle();
    std::lock_guard lock(mutex_);
    return commands_;
}

std::string SerialPeer::Received() {
    Settle();
    std::lock_guard lock(mutex_);
    return received_;
}

void SerialPeer::ClearCommands() {
    Settle();
    std::lock_guard lock(mutex_);
    commands_.clear();
    received_.clear();
}

void SerialPeer::Run() {
    while (!stop_) {
        const PeerSettling::Pass pass = settling_.Begin(100);
        pollfd p[2] = {{master_, POLLIN, 0}, {settling_.WakeFd(), POLLIN, 0}};
        if (poll(p, 2, pass.timeoutMs) < 0) continue;
        if (p[1].revents & POLLIN) settling_.Drain();
        if (!(p[0].revents & POLLIN)) {
            settling_.Idle(pass.asked);
            continue;
        }
        char buffer[256];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) continue;
        std::vector<std::string> replies;
        {
            std::lock_guard lock(mutex_);
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buffer[i];
                received_ += c;
                if (c == '\n') {
                    pending_.clear();
                } else if (c == '\r') {
                    commands_.push_back(pending_);
                    if (answer_)
                        if (auto reply = answer_(pending_)) replies.push_back(*reply);
                    pending_.clear();
                } else {
                    pending_ += c;
                }
            }
        }
        for (const std::string& r : replies) settling_.WriteAll(master_, r, stop_);
    }
    settling_.Stopped();
}

}  // namespace tarvelin::test
