#pragma once
// Bringing the program up and taking it down, as the main window's first
// activation and close request run them.

#include <string>

namespace tarvelin {

// Who asked for the main window to close.
enum class UnloadMode {
    FormControlMenu = 0,  // the operator: close box or system menu
    FormCode = 1,         // the program itself: File > Exit
    AppWindows = 2,       // the desktop session ends
    AppTaskManager = 3,   // the task manager
};

// The start-up sequence of the main window's first activation, after the
// window was shown: files, settings, program data, matrix correction,
// spectrometer positions and the instrument interface, each of them ending
// the program (EndProgram) when it fails; then, with the instrument
// interfaced, its side interfaces and default state; the recent files; and
// the run named on `commandLine`. A step after the instrument's that fails
// stops the sequence with Abort and leaves the program running.
void FormMAINStartUp(const std::string& executableFile, const std::string& commandLine);

// The close request; returns true when the close is cancelled (the run was
// not closed) and the program keeps running.
bool FormMAINQueryUnload(UnloadMode mode);

}  // namespace tarvelin
