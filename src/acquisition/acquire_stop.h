#pragma once
// Ending an acquisition activity: the one road back to a safe, idle
// instrument, whatever stopped the activity (its normal end, an error, the
// operator's cancel).

#include <cstdint>
#include <string_view>

namespace tarvelin {

// The activities a stop ends: All every activity (and the automation), the
// others one activity each.
enum class AcquireStopMode : std::int16_t {
    All = 0,
    Peak = 1,
    Sample = 2,
    Wavescan = 3,
    NominalBeam = 4,
    Volatile = 5,
    Quickscan = 6,
};

// Clears the activity flags of the mode, stops motors, counters and the EDS
// acquisition, puts the beam in its idle state, restores the spectrometer
// speed after a quickscan, centres the beam deflection, re-reads and saves
// the positions and, unless automation runs, tells the other instances this
// one is idle. Every safe-state step runs even when an earlier one failed;
// the failures have been shown and the stop then fails (Abort) at its end.
// A completed automation's stop shows "Automation Completed" and, with the
// e-mail notice on, mails it followed by `mailedAfterCompleted` (what an
// operator away from the instrument would otherwise learn only at it).
void AcquireStop(AcquireStopMode mode, std::string_view mailedAfterCompleted = {});

// The program's close while the automation or an acquisition activity runs:
// asks, titled `title`, whether to stop it, saying which runs before
// `question`. True when nothing runs or the operator answered Yes; the
// activity is then stopped (AcquireStopForClose).
bool AcquireStopToClose(std::string_view title, std::string_view question);

// Stops every acquisition activity and the automation for the program's
// close, as the automation's Cancel does: the lines already stored stay, the
// line being counted is dropped, and the instrument is left in its safe
// state. When a tick runs beneath the close (the close came through its
// event processing), the tick itself stops them as it unwinds; otherwise
// they stop here at once.
void AcquireStopForClose();

}  // namespace tarvelin
