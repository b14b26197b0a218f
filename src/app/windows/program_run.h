#pragma once
// The program's run as main() makes it: the splash screen, the main window
// and its start-up, then the event loop until the main window closes.

#include <string>

namespace tarvelin {

// Runs the program from `executable` with `commandLine` (a run file to open,
// or blanks) and returns its exit status. A termination signal at any moment
// of it ends the program as the main window's close does: whatever was
// opened of the instrument closed, status 0.
int RunProgram(const std::string& executable, const std::string& commandLine);

}  // namespace tarvelin
