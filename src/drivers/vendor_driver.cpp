/*
 * Gives vendor drivers one way to fail and one way to start. A failure blanks the beam through the
 * driver's own function before the message is shown, and a shared flag keeps a failing blank from
 * calling itself again. A start checks the axes first, then opens the counter-timer boards, then
 * runs the driver's body, and closes the boards if that body throws.
 */
#include "drivers/vendor_driver.h"

#include "base/errors.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/settings.h"
#include "instrument/omvelt/board_libraries.h"
#include "instrument/omvelt/counter_timer.h"
#include "instrument/omvelt/reporting.h"

namespace tarvelin {

namespace {

// True while a blank runs. A blank that itself ends in VendorFail comes back to BlankOnce, finds
// this set and goes straight to its message.
bool blanking = false;

void BlankOnce(VendorBlank blank) {
    // A null blank is allowed and means the message goes out without blanking.
    if (blanking || !blank) return;
    blanking = true;
    try {
        blank();
    } catch (const Abort&) {
        // Its own box told why the beam could not be blanked.
    }
    blanking = false;
}

}  // namespace

void VendorFail(VendorBlank blank, std::string_view title, std::string_view text) {
    BlankOnce(blank);
    IOMsgBox(text, MsgBoxStyle::Exclamation, title);
}

void VendorFault(VendorBlank blank, std::string_view title, const std::exception& e) {
    BlankOnce(blank);
    IOMsgBox(e.what(), MsgBoxStyle::Stop, title);
}

void VendorReport(std::string_view title, std::string_view text) { IOMsgBox(text, MsgBoxStyle::Exclamation, title); }

bool VendorUsesCounterTimer() { return Settings.CounterTimerType != -1 && Settings.NumberOfTunableSpecs > 0; }

void VendorStart(std::string_view title, const VendorStartRules& rules, const std::function<void()>& body) {
    const std::string prefix(rules.prefix);
    // VendorReport does not return, so a refused axis ends the start before any board is open.
    if (!rules.fixedSpectrometers && Settings.NumberOfFixedSpecs > 0)
        VendorReport(title, "The " + prefix + " interface does not support FIXED spectrometers");
    if (!rules.rotationAxis && Settings.NumberOfStageMotors == 4)
        VendorReport(title, "The " + prefix + " interface does not support a W (rotation) motor");
    // Decided once, so the cleanup below follows what was opened even if the body changes the
    // settings.
    const bool boards = VendorUsesCounterTimer();
    if (boards) TCOpenTimerCounter(Settings.CounterTimerDeviceNames, Settings.NumberOfTunableSpecs);
    try {
        body();
    } catch (...) {
        // Nothing of a failed start stays held; a close that fails here says
        // nothing over the failure that caused it.
        if (boards)
            for (int d = 1; d <= kCounterTimerDevices; ++d)
                CloseQuietly(CounterTimer.Handles[d], [](std::int32_t h) { CounterTimerLib().DCC20AX_Close(h); });
        throw;
    }
}

// The condition is evaluated anew here, so the counter-timer settings must still be those of the
// start for the boards to be closed.
void VendorCloseBoards() {
    if (VendorUsesCounterTimer()) TCCloseTimerCounter();
}

}  // namespace tarvelin
