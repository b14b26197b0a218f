/*
 * Holds the logic behind the automation's confirmation box, leaving the display to the function
 * installed in ConfirmBoxSlot. A run enters through AutomateConfirmPosition, which passes the
 * sample label to that function and turns a cancel into the global abort flag. The beam helpers
 * share the global instrument state, which ConfirmProcessTick refreshes.
 */
#include "positions/confirm_box.h"

#include <algorithm>

#include "acquisition/channel_lookups.h"
#include "acquisition/moves.h"
#include "base/clock.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/process_flags.h"
#include "instrument/realtime.h"

namespace tarvelin {

std::string AutomateLoadConfirm(const PositionSampleRecord& sample) {
    std::string prefix;
    switch (sample.Types) {
        case 1: prefix = "St "; break;
        case 2: prefix = "Un "; break;
        case 3: prefix = "Wa "; break;
        default: return {};
    }
    return prefix + FormatText(StrNoBlank(static_cast<int>(sample.Numbers)), FmtA4) + " " + sample.Names;
}

std::string ConfirmTimeText(double seconds) { return FormatText(FormatNumber(seconds, Fmt8d2), FmtA8); }

// Rounds to whole milliseconds, 2.5 s giving 2500; a negative delay becomes 0 and ends at the
// first tick that is not paused. Time counts from construction.
ConfirmCountDown::ConfirmCountDown(float delaySeconds)
    : remainingMs_(std::max<std::int64_t>(0, static_cast<std::int64_t>(delaySeconds * 1000.0 + 0.5))),
      lastMs_(Clock().Milliseconds()) {}

bool ConfirmCountDown::Tick() {
    const std::int64_t now = Clock().Milliseconds();
    if (paused_) {
        lastMs_ = now;
        return false;
    }
    // A clock that steps backwards takes nothing off instead of lengthening the wait.
    remainingMs_ -= std::max<std::int64_t>(0, now - lastMs_);
    lastMs_ = now;
    if (remainingMs_ <= 0) {
        // Held at zero so that Text never shows a negative time.
        remainingMs_ = 0;
        return true;
    }
    return false;
}

void ConfirmCountDown::AutomateToggleDelayTimer() {
    paused_ = !paused_;
    // The pause does not count: the count-down goes on from where it stopped.
    lastMs_ = Clock().Milliseconds();
}

std::string ConfirmBeamCaption() {
    const bool cup = Settings.FaradayCupPresent;
    if (Instrument.BeamOn) return cup ? "Insert Faraday" : "Blank Beam";
    return cup ? "Remove Faraday" : "UnBlank Beam";
}

void ConfirmBeamOnOff() {
    if (Instrument.BeamOn) {
        RealTimeFaraday(1);
    } else {
        // Asked while the cup still stops the beam; after RealTimeFaraday(2) the question would
        // come too late.
        RealTimeConfirmFaraday();
        RealTimeFaraday(2);
    }
    MoveUpdateFaraday(BeamButtonWindow::Move);
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
}

void ConfirmProcessTick() {
    if (!Flags.RealTimeMode || Flags.BusyFlag) return;
    // The beam state is taken before the two windows are updated, so that they show the new one.
    Instrument.BeamOn = RealtimeProcessFlagsGet(1, 0);
    MoveUpdateFaraday(BeamButtonWindow::Move);
    MoveUpdateFaraday(BeamButtonWindow::StageMap);
    Motion.ProcessBusyFlag = RealtimeProcessFlagsGet(2, 1);
    MoveSetEnables();
}

ConfirmBoxShow& ConfirmBoxSlot() {
    // Created on first use, so it can be filled during start-up whatever order files initialize
    // in.
    static ConfirmBoxShow slot;
    return slot;
}

bool AutomateConfirmPosition(const PositionSampleRecord& sample) {
    const std::string text = AutomateLoadConfirm(sample);
    if (!ConfirmBoxSlot()) return true;
    if (ConfirmBoxSlot()(text) == ConfirmAnswer::Cancel) {
        Flags.AbortFlag = true;
        return false;
    }
    return true;
}

std::string AutomateStdPosFileNames() {
    std::string text;
    for (int n = 1; n <= 99; ++n) {
        // Empty slots are skipped but numbers are kept: names in slots 1 and 3 give STDPOS1 and
        // STDPOS3.
        const std::string& name = Settings.StdPosFileNames[n];
        if (name.empty()) continue;
        text += "STDPOS" + StrNoBlank(n) + ".POS = " + name + "\r\n";
    }
    return text;
}

}  // namespace tarvelin
