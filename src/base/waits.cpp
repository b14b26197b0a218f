#include "base/waits.h"

#include <algorithm>
#include <cmath>

#include "base/activity_start.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/settings.h"

namespace tarvelin {

namespace {
// The last moment a date-time can name: the end of 31 December 9999.
constexpr double kLastDay = 2958466.0;
}  // namespace

bool WaitStopped() { return Flags.AbortFlag || CloseEndsWhatRuns(); }

void MiscDelay(double seconds, double startDays) {
    RunTimeGuard("MiscDelay", [&] {
        // A wait that could never end (or never begin) is refused, not
        // skipped: skipping it would let the caller go on as if it had waited.
        if (std::isnan(seconds) || !std::isfinite(startDays)) ThrowRunTimeError(kInvalidCall);
        if (!(seconds > 0)) return;
        if (!std::isfinite(seconds) || startDays + seconds / 86400.0 >= kLastDay) ThrowRunTimeError(kOverflow);
        if (CloseEndsWhatRuns()) throw Abort{};
        Hourglass busy;
        // A start in the past is now: a caller never gets a wait that ends
        // at once without letting events run.
        const double now = Clock().Now();
        const double leftDays = std::max(startDays, now) + seconds / 86400.0 - now;
        const std::int64_t endMs = Clock().Milliseconds() + std::llround(leftDays * 86'400'000.0);
        for (;;) {
            if (Clock().Milliseconds() > endMs) return;
            PumpEvents();
            if (WaitStopped()) throw Abort{};
        }
    });
}

std::string WaitLimitText(std::int64_t limitMs) {
    if (limitMs >= 60000 && limitMs % 60000 == 0) {
        const std::int64_t minutes = limitMs / 60000;
        return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    }
    const std::int64_t seconds = (limitMs + 999) / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

void WaitUntil(std::string_view title, std::string_view what, std::int64_t limitMs,
               const std::function<bool()>& done, const std::function<void()>& between) {
    const std::int64_t start = Clock().Milliseconds();
    // Once the program is closing the instrument is not asked again.
    if (CloseEndsWhatRuns()) throw Abort{};
    while (!done()) {
        if (Clock().Milliseconds() - start > limitMs)
            Fail(title, std::string(what) + " is not done after " + WaitLimitText(limitMs),
                 MsgBoxStyle::Exclamation);
        if (between) between();
        else if (Settings.RealTimeInterval > 0) MiscDelay(Settings.RealTimeInterval, Clock().Now());
        else MiscDelay2(1);
        // A pause of the caller's own may not look at the stop itself.
        if (WaitStopped()) throw Abort{};
    }
}

void MiscDelay2(std::int32_t passes) {
    RunTimeGuard("MiscDelay2", [&] {
        Hourglass busy;
        if (passes > 0 && CloseEndsWhatRuns()) throw Abort{};
        for (std::int32_t i = 0; i < passes; ++i) {
            PumpEvents();
            if (WaitStopped()) throw Abort{};
        }
    });
}

namespace {
WalkEventPace* walkPaceInForce = nullptr;
}  // namespace

WalkEventPace::WalkEventPace() : previous_(walkPaceInForce) { walkPaceInForce = this; }

WalkEventPace::~WalkEventPace() { walkPaceInForce = previous_; }

bool WalkEventPace::Due() {
    const std::int64_t now = Clock().Milliseconds();
    // A clock set back (a test's) counts as due rather than holding the
    // events for as long as it went back.
    if (!itemStarted_ && now >= lastMs_ && now - lastMs_ < kIntervalMs) return false;
    itemStarted_ = false;
    lastMs_ = now;
    return true;
}

void WalkDoEvents() {
    if (walkPaceInForce && !walkPaceInForce->Due()) return;
    MiscDoEvents(1);
}

void MiscDoEvents(std::int16_t passes) {
    RunTimeGuard("MiscDoEvents", [&] {
        for (std::int16_t i = 0; i < passes; ++i) PumpEvents();
    });
}

}  // namespace tarvelin
