#pragma once
// The position-and-count tick: the only clock of acquisition, motion and
// automation. The acquisition window's TimerPositionCount calls it every
// Int(RealTimeInterval x 1000) ms; each call serves the first running
// activity of the table below by one step. Tests call it directly and move
// the ManualClock.
//
//   order  activity           stop after an abort or error
//   1      quickscan          AutomateInProgress off; AcquireStop(6)
//   2      volatile           AutomateInProgress off; AcquireStop(5)
//   3      move               AcquireStop(0); MoveStop
//   4a     peak, pre-scan     MoveInProgress, AutomateInProgress off;
//                             AcquireStop(3), AcquireStop(1); no repaint then
//   4b     peak               AutomateInProgress off; AcquireStop(1)
//   5      sample             AutomateInProgress off; AcquireStop(2)
//   6      wavescan           AutomateInProgress off; AcquireStop(3)
//   7      nominal beam       AutomateInProgress off; AcquireStop(4)
//   8      automation         AutomateInProgress off; AcquireStop(0)
//   idle                      on AbortFlag: AcquireStop(0)
//
// The readouts are repainted after every served tick; while idle or
// measuring the nominal beam, the simulated and Omvelt instruments have their
// positions re-read first.

#include <functional>

#include "acquisition/acquire_window.h"

namespace tarvelin {

// The activities whose steps their own parts of the engine provide.
enum class TickActivity { Quickscan, Volatile, PeakPreScan, Peak, Sample, Wavescan, Automate };

using TickStep = std::function<void(AcquireRecords&)>;
// Installs the step of `activity` (an empty function removes it). Until one
// is installed a running flag of that activity is served by no step.
void SetTickStep(TickActivity activity, TickStep step);
// What the automation tells once the tick has ended its run, whichever way
// (completed, stopped by the operator, refused by an activity), when the
// run's flags are clear; installed by the automation's start. A run ended by
// a close (AcquireStopForClose) tells nothing: the program is going.
void SetAutomationEnded(std::function<void()> told);

// Skips while the instrument is not interfaced, a command holds BusyFlag or
// the automation is paused, and while an earlier tick is still inside a step
// (backlash and settle waits, message boxes pump events).
void AcquirePositionCountTick(AcquireRecords& records);
// The same on records of its own, for activities that take none (moves).
void AcquirePositionCountTick();
// Whether a tick is inside a step now (the other timers that command the
// instrument keep out meanwhile).
bool AcquirePositionCountTickRunning();

// The process tick (every second): the beam state and the busy state of all
// running instances from PROCESS.DAT, then the motion buttons. Skips while
// not interfaced or busy, and while an earlier process tick is still running.
void AcquireProcessTick();

}  // namespace tarvelin
