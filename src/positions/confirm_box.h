#pragma once
// The confirmation box of the automation: it holds an unattended run at a
// position so that the operator can adjust the stage and the beam, and lets
// the run go on by itself after a count-down, so that nobody's absence holds
// the run longer than the configured delay. The standard position file
// names shown beside the position file dialogs.
//
// The engine shows the box through ConfirmBoxSlot: the windows library
// installs the modal window, tests install an answerer.

#include <cstdint>
#include <functional>
#include <string>

#include "database/position_samples.h"

namespace tarvelin {

// The text of the sample label: "St ", "Un " or "Wa ", the number in four
// characters, a blank and the name; empty for another type.
std::string AutomateLoadConfirm(const PositionSampleRecord& sample);

// The seconds left as the box shows them: "#####.00" right-aligned in eight.
std::string ConfirmTimeText(double seconds);

// The count-down. Each tick takes off the time that passed on the program's
// clock since the previous tick (or since Continue), so ticks that come late
// never stretch the delay.
class ConfirmCountDown {
public:
    explicit ConfirmCountDown(float delaySeconds);
    // The text of the time-remaining label.
    std::string Text() const { return ConfirmTimeText(static_cast<double>(remainingMs_) / 1000.0); }
    bool Paused() const { return paused_; }
    // One tick of the count-down timer: true when the time is up and the
    // box closes as by OK. A paused count-down does not move.
    bool Tick();
    // Pause and Continue (AutomateToggleDelayTimer): the time left stays.
    void AutomateToggleDelayTimer();

private:
    std::int64_t remainingMs_ = 0;
    std::int64_t lastMs_ = 0;
    bool paused_ = false;
};

// The caption of the box's beam button for the present beam state.
std::string ConfirmBeamCaption();
// The beam button: inserts the cup (blanks) when the beam is on, else asks
// when the current may be too high and removes the cup (unblanks).
void ConfirmBeamOnOff();
// The process timer: with an interfaced instrument and no command running,
// takes the beam state and the busy flag that any running instance wrote.
void ConfirmProcessTick();

// How the box ended.
enum class ConfirmAnswer { Ok, Cancel };
// Shows the box modally with the sample label text and returns how it
// closed (the count-down's end is an OK).
using ConfirmBoxShow = std::function<ConfirmAnswer(const std::string& sampleText)>;
ConfirmBoxShow& ConfirmBoxSlot();

// The engine's confirmation at a position: shows the box for `sample`;
// Cancel sets Flags.AbortFlag and returns false. Without a box installed the
// run goes on as after the count-down.
bool AutomateConfirmPosition(const PositionSampleRecord& sample);

// The standard position file names window's text: one line
// "STDPOSn.POS = name" + CR LF for each configured name.
std::string AutomateStdPosFileNames();

}  // namespace tarvelin
