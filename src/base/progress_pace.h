#pragma once
// Progress lines at a human pace (base/human_pace.h). A walk over thousands of
// samples or points that wrote its line and let the window's events run at
// every step spent more on the window than on the work. The cancel flag and
// the close are looked at every step, so a Cancel ends the walk at the next
// step as before.

#include <concepts>
#include <string>
#include <string_view>

#include "base/human_pace.h"
#include "base/operator.h"
#include "base/progress.h"

namespace tarvelin {

// The steps of a walk in a progress window (StatusFormStep at a pace): the
// line and the events when due, the stop looked at every step; Finish shows
// the last step's line when the pace held it back, so the window ends on
// the last step. The busy pointer stays up while the steps last.
class PacedStatusSteps {
public:
    explicit PacedStatusSteps(ProgressWindow window) : window_(window) {}

    // `text` makes the step's line.
    template <class TextOf>
        requires std::invocable<TextOf&>
    void Step(TextOf&& text) {
        if (pace_.Offer()) {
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
    // The busy pointer for the whole walk: each read of the run would
    // otherwise put it up and take it down again, a window system's round
    // trip each time.
    Hourglass busy_;
    HumanPace pace_;
    std::string held_;
};

}  // namespace tarvelin
