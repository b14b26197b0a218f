/*
 * Collects log text in Log.LogBuffer and moves it in batches to the log window and, while
 * Log.DiskLogFlag is set, to a disk file. IOWriteLog fills the buffer and IODumpLog empties it,
 * whereas IOSendLog writes a key straight to disk. The disk functions share one stream, so opening
 * a log first closes the previous one. The remaining functions view, print and restyle the log
 * through the operator interface.
 */
#include "shell/log.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "shell/errors.h"
#include "shell/file_dialogs.h"
#include "shell/globals.h"
#include "shell/one_based.h"
#include "shell/settings.h"
#include "shell/text.h"

namespace tarvelin {

namespace {

std::ofstream& DiskLog() {
    static std::ofstream file;
    return file;
}

void CloseDiskLogHandle() {
    if (DiskLog().is_open()) DiskLog().close();
    // Clears error bits left by a failed write or close, so they don't carry over to the next log.
    DiskLog().clear();
}

void OpenDiskLogHandle(const std::string& fileName, bool fromStart) {
    CloseDiskLogHandle();
    // Binary mode keeps the "\r\n" line ends of the buffer from being translated again on Windows.
    DiskLog().open(fileName, std::ios::binary | (fromStart ? std::ios::trunc : std::ios::app));
    if (!DiskLog().is_open())
        ThrowRunTimeError("Unable to open the disk log " + fileName + ": " + std::strerror(errno));
}

// Writes to the disk log. A disk log that cannot be written is closed after
// the message, so that the failure is reported once and not on every tick.
void WriteDiskLog(std::string_view text, std::string_view title) {
    DiskLog().write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing makes a write error show in the stream state now, and puts the text on disk at
    // once.
    DiskLog().flush();
    if (DiskLog().good()) return;
    // The message is built before the close, which could change errno.
    const std::string description = "Unable to write the disk log " + Log.DiskLogFile + ": " + std::strerror(errno);
    CloseDiskLogHandle();
    Log.DiskLogFlag = false;
    Fail(title, description, MsgBoxStyle::Stop);
}

std::string Utf8(std::int16_t code) {
    // Codes above 0x7FFF arrive negative; as unsigned they shift without sign bits. For example,
    // 0xE9 gives the two bytes C3 A9, and 0x20AC gives the three bytes E2 82 AC.
    const auto c = static_cast<std::uint16_t>(code);
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace

LogFont CurrentLogFont() {
    return {Settings.LogWindowFontName,  Settings.LogWindowFontSize,  Settings.LogWindowFontBold,
            Log.LogWindowFontItalic,     Log.LogWindowFontUnderline, Log.LogWindowFontStrikethru};
}

void IOWriteLog(std::string_view text) {
    Log.LogBuffer += text;
    Log.LogBuffer += "\r\n";
    if (Log.LogBuffer.size() <= kLogBufferFlushSize) return;
    try {
        IODumpLog();
    } catch (const Abort&) {
        // Reported by the flush; the text waits for the next one.
    }
}

void IODumpLog() {
    if (Log.LogBuffer.empty()) return;
    RunTimeGuard("IODumpLog", [] {
        // The length is tested before the append, so the window can exceed LogWindowBufferSize
        // until the next dump trims its start.
        if (Operator().LogWindowLength() > Settings.LogWindowBufferSize)
            Operator().LogWindowRemoveStart(kLogWindowTrimSize);
        Operator().LogWindowAppend(Log.LogBuffer, CurrentLogFont());
    });
    // The text is in the window now: it must not be added twice, whatever
    // becomes of the disk log.
    const std::string text = std::move(Log.LogBuffer);
    // A moved-from string has unspecified contents, so it is emptied explicitly, and before the
    // disk write, which can fail.
    Log.LogBuffer.clear();
    if (Log.DiskLogFlag) WriteDiskLog(text, "IODumpLog");
}

void IOSendLog(std::int16_t keyCode) {
    if (!Log.DiskLogFlag) return;
    std::string text = Utf8(keyCode);
    // Enter arrives as a lone carriage return; the added line feed gives the same line end as
    // IOWriteLog.
    if (keyCode == 13) text += '\n';
    WriteDiskLog(text, "IOSendLog");
}

void IOOpenDiskLog(const std::string& fileName, bool fromStart) {
    RunTimeGuard("IOOpenOUTFile", [&] { OpenDiskLogHandle(fileName, fromStart); });
    Log.DiskLogFile = fileName;
    Log.DiskLogFlag = true;
}

void IOOpenOUTFile() {
    std::string fileName;
    IOGetFileName(FileDialogMode::Save, "OUT", fileName);
    bool fromStart = false;
    std::error_code ec;
    // If the existence test itself fails, it counts as "no such file" and the log is opened for
    // appending, which creates it when missing.
    if (std::filesystem::exists(fileName, ec)) {
        MessageText = "Output File: \r\n" + fileName +
                      "\r\n already exists, are you sure you want to overwrite it (click No to append)?";
        const auto answer = Operator().MsgBox(
            MessageText, MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
            "IOOpenOUTFile");
        if (answer == MsgBoxAnswer::Cancel) throw Abort{};
        // No, the default button, leaves fromStart false, so existing text is kept.
        fromStart = answer == MsgBoxAnswer::Yes;
    }
    IOOpenDiskLog(fileName, fromStart);
}

void IOCloseOUTFile() {
    CloseDiskLogHandle();
    // DiskLogFile keeps its name, so IOViewLog can still show a log that has been closed.
    Log.DiskLogFlag = false;
}

void IOViewLog() {
    if (Log.DiskLogFile.empty()) {
        MessageText = "There is no current disk log file";
        Fail("IOViewLog", MessageText);
    }
    const bool wasOpen = Log.DiskLogFlag;
    const std::string copy = Settings.UserDataDirectory + "/temp.out";
    std::string failure;
    try {
        // Closing writes out the stream and releases the file before it is copied. The viewer gets
        // the copy, so logging can go on in the original.
        CloseDiskLogHandle();
        std::filesystem::copy_file(Log.DiskLogFile, copy, std::filesystem::copy_options::overwrite_existing);
    } catch (const std::exception& e) {
        // The failure is only noted here, so that the log is reopened, in append mode, before
        // anything is reported.
        failure = e.what();
    }
    // The disk log goes on whatever became of the copy.
    if (wasOpen) IOOpenDiskLog(Log.DiskLogFile, false);
    if (failure.empty()) {
        const QString viewer = QString::fromStdString(Trim(Settings.FileViewer));
        if (viewer.isEmpty() || !QProcess::startDetached(viewer, QStringList{QString::fromStdString(copy)}))
            failure = "Unable to start the file viewer";
    }
    if (!failure.empty())
        Fail("IOViewLog",
             failure + "\r\nMake sure that the file viewer executable " + Settings.FileViewer +
                 ", is correctly specified.",
             MsgBoxStyle::Stop);
}

void IOPrintLog() {
    if (Operator().LogWindowLength() == 0) Fail("IOPrintLog", "No text in log window to print");
    if (!RunTimeGuard("IOPrintLog", [] { return Operator().PrintLogWindow(); })) throw Abort{};
}

void IOPrintSetup() {
    if (!RunTimeGuard("IOPrintSetup", [] { return Operator().PrintSetup(); })) throw Abort{};
}

void IOLogFont() {
    LogFont font = CurrentLogFont();
    // The dialog works on a local copy, so a false result aborts with the current font unchanged.
    if (!RunTimeGuard("IOLogFont", [&] { return Operator().ChooseLogFont(font); })) throw Abort{};
    // An empty name keeps the former font name.
    if (!font.name.empty()) Settings.LogWindowFontName = font.name;
    Settings.LogWindowFontSize = CheckedInt16(font.size);
    Settings.LogWindowFontBold = font.bold;
    Log.LogWindowFontItalic = font.italic;
    Log.LogWindowFontUnderline = font.underline;
    Log.LogWindowFontStrikethru = font.strikethru;
}

}  // namespace tarvelin
