#include "acquisition/position_count_tick.h"

#include "acquisition/acquire_stop.h"
#include "acquisition/moves.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "instrument/realtime.h"

namespace tarvelin {

namespace {

bool inTick = false;

class TickGuard {
public:
    TickGuard() { inTick = true; }
    ~TickGuard() { inTick = false; }
    TickGuard(const TickGuard&) = delete;
    TickGuard& operator=(const TickGuard&) = delete;
};

}  // namespace

void AcquirePositionCountTick() {
    if (!Flags.RealTimeMode || Flags.BusyFlag || RunOptions.AutomatePaused) return;
    if (inTick) return;
    TickGuard guard;
    EntryPoint("TimerPositionCount", [] {
        if (Flags.MoveInProgress) {
            bool failed = false;
            try {
                MoveDoMove();
            } catch (const Abort&) {
                failed = true;
            }
            if (failed || Flags.AbortFlag) {
                try {
                    AcquireStop(AcquireStopMode::All);
                } catch (const Abort&) {
                }
                MoveStop();
            }
            return;
        }
        if (Flags.AbortFlag) {
            AcquireStop(AcquireStopMode::All);
            return;
        }
        if (Settings.InterfaceType < 2) RealTimeGetAllPositions();
    });
}

}  // namespace tarvelin
