#pragma once
// Program-wide state shared by every subsystem.
//
// The program's globals are grouped by owner into plain structs with one
// instance each, declared in the owning subsystem's header, field names as
// everywhere else in the program. Initialisers reset them; a test starts from
// a fresh instance (`Flags = {};`).

#include <string>

namespace tarvelin {

struct ProgramFlags {
    bool CancelFlag = false;    // the last modal dialog was cancelled
    bool AbortFlag = false;     // stop the running wait or loop
    bool BusyFlag = false;      // a command or driver call runs; real-time timers skip their tick
    bool RealTimeMode = false;  // the instrument is interfaced
    bool DebugMode = false;

    // What the acquisition, automation and analysis are doing right now.
    bool MoveInProgress = false;
    bool PeakInProgress = false;
    bool SampleInProgress = false;
    bool WavescanInProgress = false;
    bool QuickscanInProgress = false;
    bool VolatileInProgress = false;
    bool NominalBeamInProgress = false;
    bool ImageInProgress = false;
    bool AutomateInProgress = false;
    bool AnalyzeInProgress = false;
    bool AnalyzeSingleInProgress = false;

    // A position sample was edited: the Automate window reloads its lists
    // at its next activation.
    bool AutomateReloadFlag = false;
};

inline ProgramFlags Flags;

// The shared scratch text that procedures build messages and clipboard text in.
inline std::string MessageText;

}  // namespace tarvelin
