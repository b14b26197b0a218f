#include "base/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <iterator>
#include <csignal>
#include <fcntl.h>
#include <utility>
#include <unistd.h>

namespace tarvelin {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The write end of the pipe of the installed handlers; -1 with none.
constinit volatile std::sig_atomic_t writeEnd = -1;
// A signal that came while the handlers were handed over, for the next owner.
constinit volatile std::sig_atomic_t pending = 0;
// The handlers found before the first of a chain of handovers.
bool handedOver = false;
struct sigaction previous[std::size(kSignals)];

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request the loop has yet to read.
    if (writeEnd >= 0) (void)!write(writeEnd, &byte, 1);
    else pending = 1;
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onTermination)
    : onTermination_(std::move(onTermination)) {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Read(); });
    writeEnd = pipe_[1];
    if (handedOver) {
        // Installed already; the handlers to put back are the ones found first.
        handedOver = false;
    } else {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous[i]);
    }
    if (pending) {
        pending = 0;
        const char byte = 1;
        (void)!write(pipe_[1], &byte, 1);
    }
}

TerminationSignals::~TerminationSignals() {
    if (pipe_[0] < 0) return;
    writeEnd = -1;
    if (handOver_) {
        char bytes[16];
        for (ssize_t n; (n = read(pipe_[0], bytes, sizeof bytes)) > 0;) pending = 1;
        handedOver = true;
    } else {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
    }
    notifier_.reset();
    close(pipe_[0]);
    close(pipe_[1]);
}

void TerminationSignals::Read() {
    char bytes[16];
    int delivered = 0;
    for (ssize_t n; (n = read(pipe_[0], bytes, sizeof bytes)) > 0;) delivered += static_cast<int>(n);
    if (delivered > 0) onTermination_();
}

}  // namespace tarvelin
