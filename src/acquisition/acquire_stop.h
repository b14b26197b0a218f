#pragma once
// Ending an acquisition activity. Only what the move activity and an idle
// abort need is here yet (mode 0); the acquisition engine completes the
// other modes with its activities.

#include <cstdint>

namespace tarvelin {

enum class AcquireStopMode : std::int16_t { All = 0 };

// Clears the activity flags of the mode, stops motors and counters, puts the
// beam in its idle state, re-reads the positions and saves them; unless
// automation runs, tells the other instances this one is idle.
void AcquireStop(AcquireStopMode mode);

}  // namespace tarvelin
