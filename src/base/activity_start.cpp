/*
 * Answers from the shared flags whether an activity or its start runs and whether the program's
 * close ends it; the one forced stop is a thrown Abort, so code that asks must be able to unwind
 * there.
 */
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

bool CloseEndsWhatRuns() { return ActivityStart.ProgramClosing && !ActivityStart.CloseAsking; }

void StopAtQuestionWhenClosing() {
    if (CloseEndsWhatRuns()) throw Abort{};
}

}  // namespace tarvelin
