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
    thread_ = std::thread([this] { Run(); });
}

SerialPeer::~SerialPeer() {
    stop_ = true;
    thread_.join();
    close(slave_);
    close(master_);
}

void SerialPeer::SetAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

std::vector<std::string> SerialPeer::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::string SerialPeer::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void SerialPeer::ClearCommands() {
    std::lock_guard lock(mutex_);
    commands_.clear();
    received_.clear();
}

void SerialPeer::Run() {
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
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
        for (const std::string& r : replies)
            if (write(master_, r.data(), r.size()) < 0) break;
    }
}

}  // namespace tarvelin::test
