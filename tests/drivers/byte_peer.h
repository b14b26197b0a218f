#pragma once
// A serial peer of raw bytes on a pseudo-terminal pair: the program opens
// the slave side as its serial port; the peer reads the master side on its
// own thread, cuts what arrives into requests with the test's framing
// function and writes back whatever the test's answer function returns.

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
        thread_ = std::thread([this] { Run(); });
    }
    ~BytePeer() {
        stop_ = true;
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
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void ClearRequests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    // Sends bytes unasked.
    void Send(const std::string& bytes) {
        std::lock_guard lock(writeMutex_);
        if (write(master_, bytes.data(), bytes.size()) < 0) return;
    }

private:
    void Run() {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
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
    std::thread thread_;
};

}  // namespace tarvelin::test
