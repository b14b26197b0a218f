#pragma once
// A serial peer of raw bytes on a pseudo-terminal pair: the program opens
// the slave side as its serial port; the peer reads the master side on its
// own thread, cuts what arrives into requests with the test's framing
// function and writes back whatever the test's answer function returns.
// Tests wait for it through `Settle` (support/peer_settling.h).

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/peer_settling.h"
#include "support/pseudo_terminal.h"

namespace tarvelin::test {

class BytePeer {
public:
    // The length of the complete request at the start of `buffer`, 0 when
    // it is not complete yet.
    using Framing = std::function<std::size_t(const std::string& buffer)>;
    using Answer = std::function<std::optional<std::string>(const std::string& request)>;

    explicit BytePeer(Framing framing) : framing_(std::move(framing)) { thread_ = std::thread([this] { Run(); }); }
    ~BytePeer() {
        stop_ = true;
        settling_.Wake();
        thread_.join();
    }
    BytePeer(const BytePeer&) = delete;
    BytePeer& operator=(const BytePeer&) = delete;

    const std::string& Device() const { return pty_.Device(); }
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
    // Every byte received, a request not yet complete included, once the
    // peer has taken every byte sent to it.
    std::string Received() {
        Settle();
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Forgets the requests and the bytes received so far.
    void ClearRequests() {
        Settle();
        std::lock_guard lock(mutex_);
        requests_.clear();
        received_.clear();
    }
    // Sends bytes unasked; waits while the program has not read enough of
    // what was sent before for them to fit.
    void Send(const std::string& bytes) {
        std::lock_guard lock(writeMutex_);
        settling_.WriteAll(pty_.Master(), bytes, stop_);
    }
    // Returns once the peer has taken and answered every byte written to it
    // before the call.
    void Settle() { settling_.Settle(); }

private:
    void Run() {
        while (!stop_) {
            const PeerSettling::Pass pass = settling_.Begin(100);
            pollfd p[2] = {{pty_.Master(), POLLIN, 0}, {settling_.WakeFd(), POLLIN, 0}};
            if (poll(p, 2, pass.timeoutMs) < 0) continue;
            if (p[1].revents & POLLIN) settling_.Drain();
            if (!(p[0].revents & POLLIN)) {
                settling_.Idle(pass.asked);
                continue;
            }
            char buffer[256];
            const ssize_t n = read(pty_.Master(), buffer, sizeof buffer);
            if (n <= 0) continue;
            std::vector<std::string> replies;
            {
                std::lock_guard lock(mutex_);
                received_.append(buffer, static_cast<std::size_t>(n));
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
    PseudoTerminal pty_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    Answer answer_;
    std::vector<std::string> requests_;
    std::string received_;
    std::string pending_;
    PeerSettling settling_;
    std::thread thread_;
};

// The framings of the serial controllers: a line up to and with its
// carriage return, and a frame whose second byte counts the bytes after the
// first two.
inline std::size_t LineFrame(const std::string& buffer) {
    const auto cr = buffer.find('\r');
    return cr == std::string::npos ? 0 : cr + 1;
}
inline std::size_t CountedFrame(const std::string& buffer) {
    if (buffer.size() < 2) return 0;
    const std::size_t n = static_cast<unsigned char>(buffer[1]);
    return buffer.size() >= n + 2 ? n + 2 : 0;
}

// The bytes of the given values.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

}  // namespace tarvelin::test
