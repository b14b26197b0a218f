#pragma once
// A request of the system to end the program (SIGTERM at logout or system
// shutdown, SIGHUP when the session's terminal goes) becomes a call on the
// event loop, in whatever loop runs then, a modal box's included. The
// signal handler itself only writes a byte into a pipe, the one thing it may
// safely do; the loop reads the pipe and makes the call.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tarvelin {

class TerminationSignals final : public QObject {
public:
    // Installs the handlers; `onTermination` runs on the event loop once for
    // the signals delivered since it last ran. Needs the application object.
    explicit TerminationSignals(std::function<void()> onTermination);
    // Puts back the handlers found at construction, unless handed over.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Leaves the handlers installed for the next TerminationSignals, which
    // puts back the ones this one found; a signal that comes until then, or
    // came and is not yet read, reaches the next one's call. For one stage of
    // the program that hands over to the next (the splash screen to the main
    // window), so that no moment between them lets a signal kill the program.
    void HandOver() { handOver_ = true; }

private:
    void Read();

    std::function<void()> onTermination_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    bool handOver_ = false;
};

}  // namespace tarvelin
