#pragma once
// A serial peer of raw bytes on a pseudo-terminal pair: the program opens
// the slave side as its serial port; the peer reads the master side on its
// own thread, cuts what arrives into requests with the test's framing
// function and writes back whatever the test's answer function returns.
// Tests wait for it through `Settle` (support/peer_settling.h).

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/peer_settling.h"

namespace tarvelin::test {

class BytePeer {
public:
    // The length of the complete request at the start of `buffer`, 0 when
    // it is not complete yet.
    using Framing = std::function<std::size_t(const std::string& buffer)>;
    using Answer = std::function<std::optional<std::string>(const std::string& request)>;

    explicit BytePeer(Framing framing) : framing_(std::move(framing)) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        device_ = ptsname(master_);
        slave_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ < 0) throw std::runtime_error("cannot open " + device_);
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        // A full line is waited out in `Send`, where a settling test sees it.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { Run(); });
    }
    ~BytePeer() {
        stop_ = true;
        settling_.Wake();
        thread_.join();
        close(slave_);
        close(master_);
    }
    BytePeer(const BytePeer&) = delete;
    BytePeer& operator=(const BytePeer&) = delete;

    const std::string& Device() const { return device_; }
    void SetAnswer(Answer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    // What the peer has received, once it has taken every byte sent to it.
    std::vector<std::string> Requests() {
        Settle();
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void ClearRequests() {
        Settle();
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    // Sends bytes unasked; waits while the program has not read enough of
    // what was sent before for them to fit.
    void Send(const std::string& bytes) {
        std::lock_guard lock(writeMutex_);
        settling_.WriteAll(master_, bytes, stop_);
    }
    // Returns once the peer has taken and answered every byte written to it
    // before the call.
    void Settle() { settling_.Settle(); }

private:
    void Run() {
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
                pending_.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t len; !pending_.empty() && (len = framing_(pending_)) > 0;) {
                    const std::string request = pending_.substr(0, len);
                    pending_.erase(0, len);
                    requests_.push_back(request);
                    if (answer_)
                        if (auto reply = answer_(request)) replies.push_back(*reply);
                }
            }
            for (const std::string& r : replies) Send(r);
        }
        settling_.Stopped();
    }

    Framing framing_;
    int master_ = -1;
    int slave_ = -1;  // held open so that the master never sees a hang-up
    std::string device_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    Answer answer_;
    std::vector<std::string> requests_;
    std::string pending_;
    PeerSettling settling_;
    std::thread thread_;
};

}  // namespace tarvelin::test
