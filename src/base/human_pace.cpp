#include "base/human_pace.h"

#include "base/clock.h"

namespace tarvelin {

bool HumanPace::Offer() {
    const std::int64_t now = Clock().Milliseconds();
    // A clock set back (a test's, or a new clock installed) counts as due
    // rather than holding the window for as long as it went back.
    if (!shownAny_ || now - lastShownMs_ >= intervalMs_ || now < lastShownMs_) {
        shownAny_ = true;
        pending_ = false;
        lastShownMs_ = now;
        return true;
    }
    pending_ = true;
    return false;
}

bool HumanPace::TakePending() {
    if (!pending_) return false;
    pending_ = false;
    lastShownMs_ = Clock().Milliseconds();
    return true;
}

void HumanPace::Restart() {
    shownAny_ = false;
    pending_ = false;
    lastShownMs_ = 0;
}

}  // namespace tarvelin
