#pragma once
// How a test waits for a peer that answers from its own thread: on an event,
// never on a stretch of real time.
//
// The peer's thread begins each pass with `Begin`, polls its side of the line
// together with `WakeFd`, and reports a poll that found nothing to read with
// `Idle`. `Settle` asks for such a pass and waits for it: a poll of a
// pseudo-terminal's master side hands over what the slave side has written,
// so a poll that starts after the request and finds nothing proves that the
// peer has taken, and answered, every byte the program wrote before it. The
// fixtures settle every live peer on each pass of the event pump, so the
// driven clock moves on only once the answers are on their way, however late
// a loaded machine schedules the peer's thread.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvelin::test {

class PeerSettling {
public:
    PeerSettling() {
        if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        std::lock_guard lock(LiveMutex());
        Live().push_back(this);
    }
    ~PeerSettling() {
        {
            std::lock_guard lock(LiveMutex());
            Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end());
        }
        close(wake_[0]);
        close(wake_[1]);
    }
    PeerSettling(const PeerSettling&) = delete;
    PeerSettling& operator=(const PeerSettling&) = delete;

    // Returns once the peer has taken and answered every byte written to it
    // before the call. A peer held in writing until the program reads counts
    // as settled while its line is full: what it has to say is already
    // waiting to be read. Once the program has read and made room, the peer
    // is waited for until it has filled the line again or said all. The room
    // may come only after the held peer last tried to write, and nothing
    // wakes it as it comes: while the peer is held on a line with room, it is
    // woken to write again.
    void Settle() {
        std::unique_lock lock(mutex_);
        const std::uint64_t wanted = ++asked_;
        lock.unlock();
        Wake();
        lock.lock();
        for (;;) {
            if (done_ >= wanted || stopped_) return;
            if (held_ > 0) {
                if (!HasRoom()) return;
                Wake();
            }
            settled_.wait(lock);
        }
    }
    // Settles every peer alive in the test program.
    static void SettleAll() {
        std::lock_guard lock(LiveMutex());
        for (PeerSettling* peer : Live()) peer->Settle();
    }

    // The peer's thread: the request a pass answers, and how long its poll
    // may wait (not at all while a settle is owed).
    struct Pass {
        std::uint64_t asked;
        int timeoutMs;
    };
    Pass Begin(int idleMs) {
        std::lock_guard lock(mutex_);
        return {asked_, asked_ > done_ ? 0 : idleMs};
    }
    int WakeFd() const { return wake_[0]; }
    void Drain() {
        char drain[64];
        while (read(wake_[0], drain, sizeof drain) > 0) {
        }
    }
    // A poll begun after `asked` was read found nothing to read.
    void Idle(std::uint64_t asked) {
        std::lock_guard lock(mutex_);
        done_ = std::max(done_, asked);
        settled_.notify_all();
    }
    // The peer's thread ends: no settle waits for it any more.
    void Stopped() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        settled_.notify_all();
    }
    void Wake() {
        const char c = 0;
        if (write(wake_[1], &c, 1) < 0) return;  // full: a wake-up is pending anyway
    }

    // Writes all of `bytes` to the non-blocking `fd`; while the program has
    // not read enough for them to fit, the peer counts as held, and tries
    // again as soon as a settle wakes it: a pseudo-terminal's master is not
    // woken as room comes on the line.
    void WriteAll(int fd, const std::string& bytes, const std::atomic<bool>& stop) {
        std::size_t at = 0;
        while (at < bytes.size() && !stop) {
            const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) return;
            Held(+1, fd);
            pollfd p[2] = {{fd, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
            poll(p, 2, 100);
            if (p[1].revents & POLLIN) Drain();
            Held(-1, fd);
        }
    }

private:
    static std::vector<PeerSettling*>& Live() {
        static std::vector<PeerSettling*> peers;
        return peers;
    }
    static std::mutex& LiveMutex() {
        static std::mutex m;
        return m;
    }
    void Held(int change, int fd) {
        std::lock_guard lock(mutex_);
        held_ += change;
        heldFd_ = fd;
        settled_.notify_all();
    }
    // The line the peer is held on can take more bytes now.
    bool HasRoom() const {
        pollfd p{heldFd_, POLLOUT, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & POLLOUT);
    }

    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable settled_;
    std::uint64_t asked_ = 0, done_ = 0;
    int held_ = 0;
    int heldFd_ = -1;
    bool stopped_ = false;
};

}  // namespace tarvelin::test
