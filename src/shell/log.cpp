#include "shell/log.h"

#include <fstream>

#include "shell/errors.h"

namespace tarvelin {

void IOWriteLog(std::string_view text) {
    Log.LogBuffer += text;
    Log.LogBuffer += "\r\n";
}

void IOOpenDiskLog(const std::string& fileName, bool fromStart) {
    std::ofstream out(fileName, std::ios::binary | (fromStart ? std::ios::trunc : std::ios::app));
    if (!out) ThrowRunTimeError("Path/File access error: " + fileName);
    Log.DiskLogFile = fileName;
    Log.DiskLogFlag = true;
}

}  // namespace tarvelin
