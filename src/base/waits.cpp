#include "base/waits.h"

#include <cmath>

#include "base/clock.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/operator.h"

namespace tarvelin {

namespace {
// The last moment a date-time can name: the end of 31 December 9999.
constexpr double kLastDay = 2958466.0;
}  // namespace

void MiscDelay(double seconds, double startDays) {
    RunTimeGuard("MiscDelay", [&] {
        // A wait that could never end (or never begin) is refused, not
        // skipped: skipping it would let the caller go on as if it had waited.
        if (std::isnan(seconds) || !std::isfinite(startDays)) ThrowRunTimeError(kInvalidCall);
        if (!(seconds > 0)) return;
        if (!std::isfinite(seconds) || startDays + seconds / 86400.0 >= kLastDay) ThrowRunTimeError(kOverflow);
        Hourglass busy;
        const double leftDays = startDays + seconds / 86400.0 - Clock().Now();
        const std::int64_t endMs = Clock().Milliseconds() + std::llround(leftDays * 86'400'000.0);
        for (;;) {
            if (Clock().Milliseconds() > endMs) return;
            PumpEvents();
            if (Flags.AbortFlag) throw Abort{};
        }
    });
}

void MiscDelay2(std::int32_t passes) {
    RunTimeGuard("MiscDelay2", [&] {
        Hourglass busy;
        for (std::int32_t i = 0; i < passes; ++i) {
            PumpEvents();
            if (Flags.AbortFlag) throw Abort{};
        }
    });
}

void MiscDoEvents(std::int16_t passes) {
    RunTimeGuard("MiscDoEvents", [&] {
        for (std::int16_t i = 0; i < passes; ++i) PumpEvents();
    });
}

}  // namespace tarvelin
