#include "acquisition/activity_start.h"

#include "acquisition/acquire_window.h"
#include "acquisition/moves.h"
#include "acquisition/position_count_tick.h"
#include "base/activity_start.h"
#include "base/errors.h"
#include "base/main_form.h"
#include "base/operator.h"

namespace tarvelin {

namespace {

void RefreshStartCommands() {
    AcquireUpdateForm();
    AutomateUpdateForm();
    MoveSetEnables();
    TarvFormUpdateForm();
}

}  // namespace

bool ActivityStartAllowed() {
    return !ActivityStart.ProgramClosing && !AnyActivityOrStart() && !AcquirePositionCountTickRunning();
}

void OperatorStart(std::string_view title, const std::function<void()>& start) {
    // Once the program is closing nothing starts, and nobody is left to read
    // why.
    if (ActivityStart.ProgramClosing) throw Abort{};
    if (!ActivityStartAllowed())
        Fail(title,
             "An acquisition, scan, move or automation is already starting or in progress. Please wait until it "
             "has ended, or cancel it, before starting another.",
             MsgBoxStyle::Exclamation);
    ActivityStart.ActivityStarting = true;
    // Every start command is disabled before the start lets a single event
    // through.
    RefreshStartCommands();
    const auto end = [] {
        ActivityStart.ActivityStarting = false;
        RefreshStartCommands();
    };
    try {
        start();
    } catch (...) {
        end();
        throw;
    }
    end();
}

}  // namespace tarvelin
