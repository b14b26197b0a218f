#pragma once
// The position-and-count tick: the only clock of acquisition, motion and
// automation. The acquisition window's TimerPositionCount calls it every
// Int(RealTimeInterval x 1000) ms; each call serves one running activity by
// one step. Tests call it directly and move the ManualClock.

namespace tarvelin {

// Skips while the instrument is not interfaced, a command holds BusyFlag or
// the automation is paused, and while an earlier tick is still inside a step
// (backlash and settle waits pump events). Serves the move; while idle
// re-reads the positions of the simulated and Omvelt instruments.
void AcquirePositionCountTick();

}  // namespace tarvelin
