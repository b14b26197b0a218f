#include "base/log.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/globals.h"
#include "base/one_based.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/utf8.h"

namespace tarvelin {

namespace {

std::ofstream& DiskLog() {
    static std::ofstream file;
    return file;
}

void CloseDiskLogHandle() {
    if (DiskLog().is_open()) DiskLog().close();
    DiskLog().clear();
}

void OpenDiskLogHandle(const std::string& fileName, bool fromStart) {
    CloseDiskLogHandle();
    DiskLog().open(fileName, std::ios::binary | (fromStart ? std::ios::trunc : std::ios::app));
    if (!DiskLog().is_open())
        ThrowRunTimeError("Unable to open the disk log " + fileName + ": " + std::strerror(errno));
}

// Writes to the disk log. A disk log that cannot be written is closed after
// the message, so that the failure is reported once and not on every tick.
void WriteDiskLog(std::string_view text, std::string_view title) {
    DiskLog().write(text.data(), static_cast<std::streamsize>(text.size()));
    DiskLog().flush();
    if (DiskLog().good()) return;
    const std::string description = "Unable to write the disk log " + Log.DiskLogFile + ": " + std::strerror(errno);
    CloseDiskLogHandle();
    Log.DiskLogFlag = false;
    Fail(title, description, MsgBoxStyle::Stop);
}

bool IsHighSurrogate(std::uint16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(std::uint16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr char32_t kReplacementCharacter = 0xFFFD;

// The UTF-8 text of one typed key code. A character beyond the 16-bit range
// comes as two codes (a surrogate pair): the first waits for the second, and
// the pair is written as the one character it is. A half pair that stays
// alone is written as the replacement character, never as invalid UTF-8.
std::string TypedText(std::uint16_t code) {
    std::string s;
    auto& pending = Log.PendingHighSurrogate;
    if (IsLowSurrogate(code) && pending != 0) {
        AppendUtf8(s, 0x10000 + ((static_cast<char32_t>(pending) - 0xD800) << 10) + (code - 0xDC00));
        pending = 0;
        return s;
    }
    if (pending != 0) {
        AppendUtf8(s, kReplacementCharacter);
        pending = 0;
    }
    if (IsHighSurrogate(code)) pending = code;
    else AppendUtf8(s, IsLowSurrogate(code) ? kReplacementCharacter : code);
    return s;
}

// The program to start with its arguments: a viewer setting may name the
// program alone (blanks and all, when such a file exists) or the program
// followed by arguments of its own, split as a command line is, without a
// shell.
QStringList ViewerCommand(const std::string& setting) {
    const QString whole = QString::fromStdString(Trim(setting));
    if (whole.isEmpty()) return {};
    if (QFileInfo(whole).isFile()) return {whole};
    return QProcess::splitCommand(whole);
}

// Moves what waits for the log window into it in one step. A window that the
// text would take past LogWindowBufferSize characters first drops whole lines
// from its start.
void AppendPendingToWindow() {
    if (Log.WindowPending.empty()) return;
    RunTimeGuard("IODumpLog", [] {
        // The text's bytes are never fewer than the characters they show as
        // (a line end is two bytes and one character in the window).
        const std::int64_t held = Operator().LogWindowLength();
        const std::int64_t over =
            held + static_cast<std::int64_t>(Log.WindowPending.size()) - Settings.LogWindowBufferSize;
        if (held > 0 && over > 0) Operator().LogWindowRemoveStart(std::max(kLogWindowTrimSize, over));
        Operator().LogWindowAppend(Log.WindowPending, CurrentLogFont());
    });
    // The text is in the window now: it must not be added twice.
    Log.WindowPending.clear();
}

}  // namespace

LogFont CurrentLogFont() {
    return {Settings.LogWindowFontName,  Settings.LogWindowFontSize,  Settings.LogWindowFontBold,
            Log.LogWindowFontItalic,     Log.LogWindowFontUnderline, Log.LogWindowFontStrikethru};
}

void IOWriteLog(std::string_view text) {
    ++Log.LinesWritten;
    Log.LogBuffer += text;
    Log.LogBuffer += "\r\n";
    if (Log.LogBuffer.size() <= kLogBufferFlushSize) return;
    try {
        IOFlushLogToDisk();
    } catch (const Abort&) {
        // Reported by the flush; the text waits for the window's next flush.
    }
}

void IOFlushLogToDisk() {
    if (Log.LogBuffer.empty()) return;
    // The window takes the text at its next flush, whatever becomes of the
    // disk log; what waits for it is never more than the window would keep.
    Log.WindowPending += Log.LogBuffer;
    if (Log.WindowPending.size() > 2 * static_cast<std::size_t>(std::max<std::int64_t>(Settings.LogWindowBufferSize, 1))) {
        const std::size_t keep = static_cast<std::size_t>(std::max<std::int64_t>(Settings.LogWindowBufferSize, 1));
        const std::size_t cut = Log.WindowPending.find('\n', Log.WindowPending.size() - keep);
        if (cut != std::string::npos) Log.WindowPending.erase(0, cut + 1);
    }
    const std::string text = std::move(Log.LogBuffer);
    Log.LogBuffer.clear();
    if (Log.DiskLogFlag) WriteDiskLog(text, "IODumpLog");
}

void IODumpLog() {
    if (!Log.LogBuffer.empty()) {
        try {
            IOFlushLogToDisk();
        } catch (const Abort&) {
            // The disk log has been reported and closed: the window still
            // takes the text, and then the refusal goes on to the caller.
            AppendPendingToWindow();
            throw;
        }
    }
    AppendPendingToWindow();
}

void IOFlushLogAtExit() noexcept {
    try {
        IODumpLog();
    } catch (...) {
        // Shown by the flush; nothing is left to stop.
    }
}

void IOSendLog(std::int16_t keyCode) {
    if (!Log.DiskLogFlag) return;
    std::string text = TypedText(static_cast<std::uint16_t>(keyCode));
    if (keyCode == 13) text += '\n';
    WriteDiskLog(text, "IOSendLog");
}

void IOOpenDiskLog(const std::string& fileName, bool fromStart) {
    try {
        OpenDiskLogHandle(fileName, fromStart);
    } catch (const RunTimeError&) {
        Log.DiskLogFlag = false;  // the old handle is closed too
        throw;
    }
    Log.DiskLogFile = fileName;
    Log.DiskLogFlag = true;
}

void IOOpenOUTFile() {
    std::string fileName;
    IOGetFileName(FileDialogMode::Save, "OUT", fileName);
    bool fromStart = false;
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec)) {
        MessageText = "Output File: \r\n" + fileName +
                      "\r\n already exists, are you sure you want to overwrite it (click No to append)?";
        const auto answer = Operator().MsgBox(
            MessageText, MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
            "IOOpenOUTFile");
        if (answer == MsgBoxAnswer::Cancel) throw Abort{};
        fromStart = answer == MsgBoxAnswer::Yes;
    }
    RunTimeGuard("IOOpenOUTFile", [&] { IOOpenDiskLog(fileName, fromStart); });
}

void IOCloseOUTFile() {
    CloseDiskLogHandle();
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
        CloseDiskLogHandle();
        // A disk log kept as temp.out itself is its own copy.
        std::error_code ec;
        if (!std::filesystem::equivalent(Log.DiskLogFile, copy, ec))
            std::filesystem::copy_file(Log.DiskLogFile, copy, std::filesystem::copy_options::overwrite_existing);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // The disk log goes on whatever became of the copy.
    if (wasOpen) RunTimeGuard("IOViewLog", [] { IOOpenDiskLog(Log.DiskLogFile, false); });
    if (failure.empty()) {
        QStringList command = ViewerCommand(Settings.FileViewer);
        if (command.isEmpty()) {
            failure = "Unable to start the file viewer";
        } else {
            const QString program = command.takeFirst();
            if (!QProcess::startDetached(program, command << QString::fromStdString(copy)))
                failure = "Unable to start the file viewer";
        }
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
    if (!RunTimeGuard("IOLogFont", [&] { return Operator().ChooseLogFont(font); })) throw Abort{};
    if (!font.name.empty()) Settings.LogWindowFontName = font.name;
    Settings.LogWindowFontSize = CheckedInt16(font.size);
    Settings.LogWindowFontBold = font.bold;
    Log.LogWindowFontItalic = font.italic;
    Log.LogWindowFontUnderline = font.underline;
    Log.LogWindowFontStrikethru = font.strikethru;
}

}  // namespace tarvelin
