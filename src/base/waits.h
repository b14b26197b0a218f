#pragma once
// Waits that keep the window responsive: they process pending events between
// looks at the clock, and the shared stop flag (Flags.AbortFlag) ends them
// early. A stopped wait throws Abort without a message: the operator asked
// for the stop.

#include <cstdint>

namespace tarvelin {

// Waits until `seconds` have passed since `startDays` (a day count from
// Clock().Now(), usually taken just before the call). The time left at the
// call is measured on the monotonic millisecond clock, so a wait across
// midnight or a change of the system time needs no special case. A wait
// that could never end (not a number, infinite, past the last date-time) is
// reported as the run-time error it is and fails with Abort.
void MiscDelay(double seconds, double startDays);

// Processes pending events `passes` times, stopping on AbortFlag.
void MiscDelay2(std::int32_t passes);

// Processes pending events `passes` times; no stop test.
void MiscDoEvents(std::int16_t passes);

}  // namespace tarvelin
