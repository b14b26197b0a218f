#include "base/activity_start.h"

#include "base/globals.h"

namespace tarvelin {

bool AnyTickActivity() {
    const ProgramFlags& f = Flags;
    return f.MoveInProgress || f.SampleInProgress || f.WavescanInProgress || f.PeakInProgress ||
           f.NominalBeamInProgress || f.AutomateInProgress || f.VolatileInProgress || f.QuickscanInProgress;
}

bool AnyActivityOrStart() { return AnyTickActivity() || ActivityStart.ActivityStarting; }

}  // namespace tarvelin
