#pragma once
// Progress at a human pace. A walk over thousands of samples or points that
// wrote its line and let the window's events run at every step spent more on
// the window than on the work; an operator reads a line at most ten times a
// second. A step's line and the window's events come when the program clock
// says the last showing is a tenth of a second old; the cancel flag and the
// close are looked at every step, so a Cancel ends the walk at the next step
// as before. The program clock (base/clock.h) drives the pace, so a test
// moves it without sleeping.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/progress.h"

namespace tarvelin {

inline constexpr std::int64_t kProgressPaceMilliseconds = 100;

// Whether it is time to show progress again.
class ProgressPace {
public:
    explicit ProgressPace(std::int64_t intervalMs = kProgressPaceMilliseconds) : interval_(intervalMs) {}
    // True when nothing was shown yet or the interval has passed since the
    // last showing; the caller then shows, and now counts as that showing.
    bool Due() {
        const std::int64_t now = Clock().Milliseconds();
        if (shown_ && now - last_ < interval_) return false;
        shown_ = true;
        last_ = now;
        return true;
    }

private:
    std::int64_t interval_;
    std::int64_t last_ = 0;
    bool shown_ = false;
};

// The steps of a walk in a progress window (StatusFormStep at a pace): the
// line and the events when due, the stop looked at every step; Finish shows
// the last step's line when the pace held it back, so the window ends on
// the last step.
class PacedStatusSteps {
public:
    explicit PacedStatusSteps(ProgressWindow window) : window_(window) {}

    // `text` makes the step's line.
    template <class TextOf>
        requires std::invocable<TextOf&>
    void Step(TextOf&& text) {
        if (pace_.Due()) {
            held_.clear();
            StatusFormStep(window_, std::string(text()));
            return;
        }
        held_ = std::string(text());
        StatusFormStopIfCancelled(window_);
    }
    void Step(std::string_view text) {
        Step([&] { return text; });
    }
    void Finish() {
        if (held_.empty()) return;
        StatusFormLabel(window_, held_);
        held_.clear();
    }

private:
    ProgressWindow window_;
    ProgressPace pace_;
    std::string held_;
};

}  // namespace tarvelin
