#pragma once
// The progress windows that long operations report through: an operation
// shows one, writes its progress line into it and, between its steps, looks
// at the window's cancel flag; the analysis window's "Next" button lets a
// stepping analysis go on one step at a time.
//
// The flags are cleared when an operation starts, never when the window comes
// to the front again, so a Cancel pressed before the operation looked is not
// lost by a click on the window.

#include <string_view>

#include "base/operator.h"

namespace tarvelin {

struct ProgressFlags {
    bool StatusCancelFlag = false;    // the Status window was cancelled
    bool AnalysisCancelFlag = false;  // the Analysis Status window was cancelled
    bool AnalyzeNextFlag = false;     // "Next" was pressed; the stepping analysis clears it
};

inline ProgressFlags StatusFlags;

// The cancel flag of `window`.
bool& StatusCancelFlagOf(ProgressWindow window);

// An operation starts: clears the window's cancel flag (and, for the analysis
// window, a pending "Next") and shows the window.
void StatusFormStart(ProgressWindow window);
// Writes the progress line (one or two lines of text).
void StatusFormLabel(ProgressWindow window, std::string_view text);
// Enables or disables the analysis window's "Next" button.
void StatusFormEnableNext(bool enabled);
// Hides the window; the flags stay as they are for the caller to read.
void StatusFormHide(ProgressWindow window);
// Whether the operator cancelled the operation of `window`.
bool StatusFormCancelled(ProgressWindow window);

// One step of a long operation: writes the step's line, lets pending events
// run and, when the operator cancelled meanwhile, stops the operation with
// Abort and no message. Every long calculation reports its steps through
// this, so a Cancel is seen at the same points everywhere.
void StatusFormStep(ProgressWindow window, std::string_view text);
// The stop of such a step without its line and events: Abort when the
// operator cancelled the operation of `window` or the program is closing.
void StatusFormStopIfCancelled(ProgressWindow window);

// The pause of the analysis window between two samples: enables "Next",
// shows "Click Next button when ready..." and lets events run until "Next"
// is pressed; "Next" is disabled again on the way out. A Cancel meanwhile
// hides the window and stops the operation with Abort and no message.
void StatusFormWaitNext();

// What the windows do: Cancel, Escape and closing set the cancel flag;
// "Next" sets AnalyzeNextFlag.
void StatusFormCancel(ProgressWindow window);
void StatusFormNext();

// Shows the window for an operation and hides it again when the operation
// ends, also when it stops on a failure.
class StatusFormShown {
public:
    explicit StatusFormShown(ProgressWindow window) : window_(window) { StatusFormStart(window); }
    ~StatusFormShown() { StatusFormHide(window_); }
    StatusFormShown(const StatusFormShown&) = delete;
    StatusFormShown& operator=(const StatusFormShown&) = delete;

private:
    ProgressWindow window_;
};

}  // namespace tarvelin
