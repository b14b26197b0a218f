#pragma once
// Waits that keep the window responsive: they process pending events between
// looks at the clock, and the shared stop flag (Flags.AbortFlag) ends them
// early, as does the program's close (CloseEndsWhatRuns): the close closes
// the instrument only once every wait beneath it has unwound. A stopped wait
// throws Abort without a message: the operator asked for the stop, or
// nobody is left to read one.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarvelin {

// Whether a wait, or any loop that lets events run, ends now as on Stop: the
// operator's Stop (AbortFlag), or the program's close (CloseEndsWhatRuns).
bool WaitStopped();

// Waits until `seconds` have passed since `startDays` (a day count from
// Clock().Now(), taken just before the call). A start that lies in the past
// counts as now: the wait lasts its seconds in full, so that a caller that
// passes a stale or zero start still lets events run instead of spinning.
// The time left at the call is measured on the monotonic millisecond clock,
// so a wait across midnight or a change of the system time needs no special
// case. A wait that could never end (not a number, infinite, past the last
// date-time) is reported as the run-time error it is and is refused.
// Once the program is closing a wait does not begin.
void MiscDelay(double seconds, double startDays);

// The one way to wait for something done elsewhere (a move the acquisition
// tick advances, a count or a motor of the instrument): asks `done`, and
// while it answers false lets events run between looks (`between`, by
// default RealTimeInterval seconds of MiscDelay). The operator's Stop
// (AbortFlag) ends it with Abort; a wait not done within `limitMs` is
// refused: "<what> is not done after <limit>", titled `title`.
void WaitUntil(std::string_view title, std::string_view what, std::int64_t limitMs,
               const std::function<bool()>& done, const std::function<void()>& between = {});

// The limit of a wait as its refusal names it: "5 minutes", "90 seconds".
std::string WaitLimitText(std::int64_t limitMs);

// Processes pending events `passes` times, stopping on WaitStopped.
void MiscDelay2(std::int32_t passes);

// Processes pending events `passes` times; no stop test (a step of a start
// or a stop that must run whole: a close under it waits for it to return).
void MiscDoEvents(std::int16_t passes);

// A walk over many items (an analysis of a thousand samples) lets events
// run a score of times an item, at each line and printout; under a window
// system each pass costs more than the item's own work. While a pace is in
// force, the walk's passes (WalkDoEvents) run at the first of each item and
// then at most every kIntervalMs of the program's clock, which answers a
// click well within a tenth of a second. The walk's own stop looks (its
// cancel flag) are made at every step as before: only the events wait.
class WalkEventPace {
public:
    static constexpr std::int64_t kIntervalMs = 20;
    WalkEventPace();
    ~WalkEventPace();
    WalkEventPace(const WalkEventPace&) = delete;
    WalkEventPace& operator=(const WalkEventPace&) = delete;

    // The next item: its first pass runs whatever the clock says.
    void NextItem() { itemStarted_ = true; }
    // Whether a pass is due now; counts it as run when it is.
    bool Due();

private:
    WalkEventPace* previous_;
    bool itemStarted_ = true;
    std::int64_t lastMs_ = 0;
};

// One pass of a walk's events: MiscDoEvents(1), at the pace in force.
void WalkDoEvents();

}  // namespace tarvelin
