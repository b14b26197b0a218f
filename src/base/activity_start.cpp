#include "base/activity_start.h"

#include "base/errors.h"
#include "base/globals.h"

namespace tarvelin {

bool AnyTickActivity() {
    const ProgramFlags& f = Flags;
    return f.MoveInProgress || f.SampleInProgress || f.WavescanInProgress || f.PeakInProgress ||
           f.NominalBeamInProgress || f.AutomateInProgress || f.VolatileInProgress || f.QuickscanInProgress;
}

bool AnyActivityOrStart() { return AnyTickActivity() || ActivityStart.ActivityStarting; }

void StopAtQuestionWhenClosing() {
    if (ActivityStart.ProgramClosing && !ActivityStart.CloseAsking) throw Abort{};
}

}  // namespace tarvelin
