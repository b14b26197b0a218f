#pragma once
// The log window and the disk log: writers append to LogBuffer, which the
// main window's log timer moves into the window and the open disk log.

#include <string>
#include <string_view>

namespace tarvelin {

struct LogWindowState {
    std::string LogBuffer;     // written since the last flush; each piece ends in CR LF
    bool DiskLogFlag = false;  // the disk log is open
    std::string DiskLogFile;   // the disk log last opened; kept when it is closed
};

inline LogWindowState Log;

// Appends `text` and CR LF to the buffer.
void IOWriteLog(std::string_view text);

// Opens `fileName` as the disk log, from the start or for appending.
void IOOpenDiskLog(const std::string& fileName, bool fromStart);

}  // namespace tarvelin
