#pragma once
// The operator's starts of activities: one at a time, none under a running
// activity, every start command disabled from the click on.

#include <functional>
#include <string_view>

namespace tarvelin {

// Whether the operator may start an activity now: none runs, no other start
// is under way and the tick is not inside a step.
bool ActivityStartAllowed();

// The operator's start of an activity (a move, an acquisition, a scan, a
// peak centering, the nominal beam, a PHA scan or the automation), titled
// `title`: refused with a warning unless ActivityStartAllowed(), and without
// one once the program is closing. From the
// click until `start` has returned every start command of every window is
// disabled, so a second click in the same turn of the event loop finds its
// button disabled, and its procedure refused.
void OperatorStart(std::string_view title, const std::function<void()>& start);

}  // namespace tarvelin
