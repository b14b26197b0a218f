#pragma once
// A serial peer of raw bytes on a pseudo-terminal pair: the program opens
// the slave side as its serial port; the peer reads the master side on its
// own thread, cuts what arrives into requests with the test's framing
// function and writes back whatever the test's answer function returns.
//
// `Settle` waits, on an event and with no bound in real time, until the peer
// has taken every byte written to it before the call and sent its answers:
// a poll of the master side hands over what the slave side has written, so
// a poll that finds nothing after the call proves the peer has seen it all.
// The fixtures settle every live peer on each pass of the event pump, so the
// driven clock never moves on while an answer is still on its way, however
// slowly a loaded machine schedules the peer's thread.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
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
        // Writes never block the peer unseen: a full line is waited out in
        // `Send`, where a settling test can see it.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        if (pipe2(wake_, O_NONBLOCK) != 0) throw std::runtime_error("no pipe");
        thread_ = std::thread([this] { Run(); });
        std::lock_guard lock(LiveMutex());
        Live().push_back(this);
    }
    ~BytePeer() {
        {
            std::lock_guard lock(LiveMutex());
            Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end());
        }
        stop_ = true;
        Wake();
        thread_.join();
        close(wake_[0]);
        close(wake_[1]);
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
        std::size_t at = 0;
        while (at < bytes.size() && !stop_) {
            const ssize_t n = write(master_, bytes.data() + at, bytes.size() - at);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) return;
            Blocked(+1);
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
            Blocked(-1);
        }
    }

    // Returns once the peer has taken and answered every byte written to it
    // before the call. A peer held in writing until the program reads counts
    // as settled: what it has to say is already waiting to be read.
    void Settle() {
        std::unique_lock lock(settleMutex_);
        const std::uint64_t wanted = ++asked_;
        lock.unlock();
        Wake();
        lock.lock();
        settled_.wait(lock, [&] { return done_ >= wanted || blocked_ > 0 || stop_; });
    }
    // Settles every peer alive in the test program.
    static void SettleAll() {
        std::lock_guard lock(LiveMutex());
        for (BytePeer* peer : Live()) peer->Settle();
    }

private:
    static std::vector<BytePeer*>& Live() {
        static std::vector<BytePeer*> peers;
        return peers;
    }
    static std::mutex& LiveMutex() {
        static std::mutex m;
        return m;
    }
    void Wake() {
        const char c = 0;
        if (write(wake_[1], &c, 1) < 0) return;
    }
    void Blocked(int change) {
        std::lock_guard lock(settleMutex_);
        blocked_ += change;
        settled_.notify_all();
    }
    void Acknowledge(std::uint64_t asked) {
        std::lock_guard lock(settleMutex_);
        done_ = std::max(done_, asked);
        settled_.notify_all();
    }

    void Run() {
        while (!stop_) {
            std::uint64_t asked = 0;
            bool owed = false;
            {
                std::lock_guard lock(settleMutex_);
                asked = asked_;
                owed = asked_ > done_;
            }
            // The poll starts after `asked` was read: what it reports
            // includes every byte written before that request. A settle
            // owed is answered at once; otherwise the peer waits for bytes
            // or a wake-up.
            pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(p, 2, owed ? 0 : 100) < 0) continue;
            if (p[1].revents & POLLIN) {
                char drain[64];
                if (read(wake_[0], drain, sizeof drain) < 0) continue;
            }
            if (!(p[0].revents & POLLIN)) {
                Acknowledge(asked);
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
        Acknowledge(~std::uint64_t{0});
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
    int wake_[2] = {-1, -1};
    std::mutex settleMutex_;
    std::condition_variable settled_;
    std::uint64_t asked_ = 0, done_ = 0;
    int blocked_ = 0;
    std::thread thread_;
};

}  // namespace tarvelin::test
