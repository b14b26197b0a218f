#pragma once
// The log window and the disk log.
//
// Writers never touch the window: IOWriteLog appends to LogBuffer. A buffer
// grown past 500 characters goes at once to the disk log, while it is open,
// and waits for the window; IODumpLog (the main window's log timer, and the
// last flush) moves everything into the window in one step. The window thus
// takes its text at the timer's pace however fast it is written: laying it
// out and painting it at every 500 characters cost a long analysis several
// times the analysis itself. The disk log is the one file the program keeps
// open.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/operator.h"

namespace tarvelin {

struct LogWindowState {
    std::string LogBuffer;    // written since the last flush; each piece ends in CR LF
    // Flushed to the disk log, waiting for the log window's next flush.
    std::string WindowPending;
    std::uint64_t LinesWritten = 0;  // by IOWriteLog since the program started
    bool DiskLogFlag = false;  // the disk log is open
    std::string DiskLogFile;   // the disk log last opened; kept when it is closed
    // Changed only by the font dialog; name, size and bold are settings.
    bool LogWindowFontItalic = false;
    bool LogWindowFontUnderline = false;
    bool LogWindowFontStrikethru = false;
    // The first half of a character typed as two key codes, until the second.
    std::uint16_t PendingHighSurrogate = 0;
};

inline LogWindowState Log;

// The buffer is flushed at once when it holds more than this.
inline constexpr std::size_t kLogBufferFlushSize = 500;
// The least a full log window drops from its start at a flush, in whole
// lines: a window at its limit is trimmed once every few flushes, not at each.
inline constexpr std::int64_t kLogWindowTrimSize = 4000;

// Appends `text` and CR LF to the buffer, flushing it to the disk log past
// 500 characters. A failed flush has shown its message and does not stop the
// writer.
void IOWriteLog(std::string_view text);

// Moves the buffer into the disk log, while it is open, and to what waits for
// the log window (of which no more than twice LogWindowBufferSize is kept,
// in whole lines: the window would drop the rest).
void IOFlushLogToDisk();

// Moves the buffer and what waits for the window into the log window, and the
// buffer into the disk log. A window that the
// text would take past LogWindowBufferSize characters first drops whole
// lines from its start, at least kLogWindowTrimSize characters and as many
// as keep it within the limit (all it holds when the text alone is longer).
void IODumpLog();

// The last flush, on whichever way the program ends (the main window closed,
// the program ended by a failed check, start-up stopped, the event loop
// left): what is still in the buffer reaches the window, while there is one,
// and the disk log. A failure has been shown and goes no further.
void IOFlushLogAtExit() noexcept;

// The font the log window writes in.
LogFont CurrentLogFont();

// Copies a key typed into the log window to the disk log; Enter becomes CR LF.
void IOSendLog(std::int16_t keyCode);

// Asks for a disk log file and opens it (overwrite, append or cancel when it
// exists).
void IOOpenOUTFile();
// Opens `fileName` as the disk log, from the start or for appending; a file
// that cannot be opened is a run-time error for the caller to report.
void IOOpenDiskLog(const std::string& fileName, bool fromStart);
void IOCloseOUTFile();

// Shows a copy of the disk log (temp.out in the user data folder) in the
// configured file viewer, started directly (no shell) with the viewer's own
// arguments from the setting and the copy as its last argument.
void IOViewLog();

void IOPrintLog();
void IOPrintSetup();
void IOLogFont();

}  // namespace tarvelin
