#pragma once
// The operator interface: the one way core code talks to the person at the
// instrument. Core never shows a window itself; it calls Operator(), which the
// windows library implements with Qt and tests replace with a scripted
// implementation that records every box and answers from a queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

// Message box styles: one button set plus one icon plus an optional default
// button, added together as the system message box takes them.
namespace MsgBoxStyle {
inline constexpr int OkOnly = 0;
inline constexpr int OkCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Stop = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton2 = 256;
inline constexpr int DefaultButton3 = 512;

constexpr int Buttons(int style) { return style & 0x0F; }
constexpr int Icon(int style) { return style & 0x70; }
constexpr int DefaultButton(int style) { return style & 0x300; }
}  // namespace MsgBoxStyle

// The answers a message box returns.
enum class MsgBoxAnswer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The answers of the four-button box (Yes, No, Yes To All, Cancel).
namespace MsgBoxAllAnswer {
inline constexpr std::int16_t Yes = 6;
inline constexpr std::int16_t No = 7;
inline constexpr std::int16_t YesToAll = 8;
inline constexpr std::int16_t Cancel = 2;
}  // namespace MsgBoxAllAnswer

// What a file dialog is asked to show. The filter is written as pairs of
// description and pattern, each followed by "|": "Text (*.TXT)|*.TXT|".
struct FileDialogRequest {
    bool save = false;              // a save dialog, else an open dialog
    std::string title;
    std::string filter;
    std::string startFolder;
    std::string fileName;           // the name the dialog starts with
    std::string defaultExtension;   // without the point, added to a name that has none
    bool confirmOverwrite = false;  // save: ask before an existing file is chosen
    bool mustExist = false;         // open: only an existing file can be chosen
};

// The two progress windows: "Status" for set-up loops and "Analysis Status"
// for analyses, listings and exports (which also has a "Next" button).
enum class ProgressWindow { Status, AnalysisStatus };

// The font of the text written into the log window.
struct LogFont {
    std::string name;
    int size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

class OperatorInterface {
public:
    virtual ~OperatorInterface() = default;

    // Shows a modal message box and returns the button pressed.
    virtual MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) = 0;

    // Asks for one line of text; nullopt when the operator cancels.
    virtual std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                                std::string_view defaultText) = 0;

    // Asks for a password, its characters masked; nullopt when cancelled.
    // Without a dialog of its own an implementation cancels.
    virtual std::optional<std::string> PasswordBox(std::string_view /*prompt*/, std::string_view /*title*/) {
        return std::nullopt;
    }

    // Shows or restores the busy (hourglass) pointer.
    virtual void SetHourglass(bool busy) = 0;

    // The box that closes itself after `seconds` (or on OK), so that an
    // unattended run goes on. Without a timed box of its own an implementation
    // shows a plain warning.
    virtual void MsgBoxTim(std::string_view caption, std::string_view text, float seconds);

    // A notice that stays on screen without holding anything up: no answer
    // is awaited and the caller goes on at once. Whatever it tells is also
    // written to the log, so an implementation without windows shows nothing.
    virtual void Notice(std::string_view /*caption*/, std::string_view /*text*/) {}

    // The Yes / No / Yes To All / Cancel box; returns a MsgBoxAllAnswer.
    virtual std::int16_t MsgBoxAll(std::string_view caption, std::string_view question);

    // A file dialog; the chosen full name, or nullopt when cancelled.
    virtual std::optional<std::string> GetFileName(const FileDialogRequest& request);

    // The folder chooser; the chosen folder, or nullopt when cancelled.
    virtual std::optional<std::string> BrowseForFolder(std::string_view startFolder, std::string_view title);

    // The log window: its length in characters, dropping whole lines from
    // its start (at least `count` characters, up to the end of the line that
    // holds the last of them), and appending text (lines end in CR LF) in a
    // font.
    virtual std::int64_t LogWindowLength() { return 0; }
    virtual void LogWindowRemoveStart(std::int64_t /*count*/) {}
    virtual void LogWindowAppend(std::string_view /*text*/, const LogFont& /*font*/) {}

    // Prints the log window (its selection when it has one) after the printer
    // dialog; false when the operator cancelled.
    virtual bool PrintLogWindow() { return false; }
    // The printer set-up dialog; false when cancelled.
    virtual bool PrintSetup() { return false; }
    // The font dialog preset with `font`; on OK applies the choice to the log
    // window's selection and writes it back into `font`. False when cancelled.
    virtual bool ChooseLogFont(LogFont& /*font*/) { return false; }

    // The file information window, shown modally over the texts of
    // FileInfoWindow (database/file_information.h). OK stores them with
    // FileInfoSave and closes only when that succeeded; Cancel closes and sets
    // CancelFlag. Without a window of its own an implementation cancels.
    virtual void ShowFileInfo();

    // The progress windows, modeless: show one (without touching the cancel
    // flags: an operation clears those when it starts), hide it, write its
    // progress line, and enable the "Next" button of the analysis window.
    // The windows set the flags of base/progress.h through the procedures
    // there. An implementation without windows shows nothing.
    virtual void ProgressShow(ProgressWindow /*window*/) {}
    virtual void ProgressHide(ProgressWindow /*window*/) {}
    virtual void ProgressLabel(ProgressWindow /*window*/, std::string_view /*text*/) {}
    virtual void ProgressEnableNext(bool /*enabled*/) {}

    // The instrument's status window: modeless, one line telling what the
    // instrument is being set to. Show replaces the line and shows the
    // window. An implementation without windows shows nothing.
    virtual void StatusAutoShow(std::string_view /*text*/) {}
    virtual void StatusAutoHide() {}
    virtual bool StatusAutoVisible() { return false; }

    // One short sound that calls the operator's attention.
    virtual void Beep() {}
};

// The installed implementation. Until one is installed, a silent one answers
// every box with its first button, so core code never dereferences nothing.
OperatorInterface& Operator();

// How many times Operator() has been called: work that reached the operator
// (a box, an hourglass, a pump of events) is not work a memo may replay.
std::uint64_t OperatorUseCount();

// Installs `op` and returns the previous implementation.
std::unique_ptr<OperatorInterface> SetOperator(std::unique_ptr<OperatorInterface> op);

// The first button of a style's button set, i.e. what Enter would press.
MsgBoxAnswer FirstButton(int style);

// Shows the hourglass for the lifetime of the object.
class Hourglass {
public:
    Hourglass() { Operator().SetHourglass(true); }
    ~Hourglass() { Operator().SetHourglass(false); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

}  // namespace tarvelin
