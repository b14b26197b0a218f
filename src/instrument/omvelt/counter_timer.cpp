/*
 * Runs the counters on the DCC20 boards through the handles, maxima and last result kept in the
 * shared CounterTimer state. TCOpenTimerCounter has to come first, because it fills the handles
 * and sets DevicesInUse, from which TCCounterAddress works out the device and channel of a
 * counter. A count is then started once and read repeatedly until the read returns true. The
 * maximum is enforced by that read, not by the board, so a count that nobody reads runs on to its
 * preset. Closing sets the handles back to 0, which start and read refuse and stop passes over.
 */
#include "instrument/omvelt/counter_timer.h"

#include <algorithm>

#include "base/errors.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/text.h"
#include "instrument/omvelt/board_libraries.h"
#include "instrument/omvelt/reporting.h"

namespace tarvelin {

namespace {

// The text is stored before the box is raised, since control does not come back from here and
// LastMessage is what remains to be read afterwards.
[[noreturn]] void Report(std::string_view title, const std::string& text, int style = MsgBoxStyle::Exclamation) {
    CounterTimer.LastMessage = text;
    IOMsgBox(text, style, title);
}

// A counter outside 1..kMaxCounters raises the subscript error in TCCounterAddress before any
// handle is touched.
std::int32_t& HandleOf(std::int16_t counter) { return CounterTimer.Handles[TCCounterAddress(counter).device]; }

// The boards of this open, closed again before a failure is reported.
void CloseOpened(int upTo) {
    // The board that failed is included in the range: when its reset was refused, it is already
    // open and its handle stored.
    for (int d = 1; d <= upTo; ++d)
        CloseQuietly(CounterTimer.Handles[d], [](std::int32_t h) { CounterTimerLib().DCC20AX_Close(h); });
}

}  // namespace

// With one device name, device 1 serves every counter and the channel simply runs on: counter 7 is
// channel 6. With several names each device has five channels: counter 7 gives (7-1)/5+1 = device
// 2 and (7-1)%5 = channel 1.
CounterAddress TCCounterAddress(std::int16_t counter) {
    if (counter < 1 || counter > kMaxCounters) ThrowRunTimeError(kSubscriptOutOfRange);
    if (CounterTimer.DevicesInUse <= 1) return {1, static_cast<std::int16_t>(counter - 1)};
    return {static_cast<std::int16_t>((counter - 1) / kCountersPerBoard + 1),
            static_cast<std::int16_t>((counter - 1) % kCountersPerBoard)};
}

void TCOpenTimerCounter(const Array1<std::string, kCounterTimerDevices>& names, std::int16_t counters) {
    constexpr std::string_view title = "TCOpenTimerCounter";
    BoardGuard(title, [&] {
        if (!CounterTimerLib().Available())
            Report(title, "The DCC20 counter-timer board library is not available on this computer, so the "
                          "counter-timer boards cannot be opened");
        // The names have to fill the list from 1 without a gap. With names 1 and 3 given, k is 2
        // and the check of 1..2 reports the empty name 2.
        std::int16_t k = 0;
        for (int d = 1; d <= kCounterTimerDevices; ++d)
            if (!Trim(names[d]).empty()) ++k;
        // No name at all would leave every counter without a board while the
        // open reported success.
        for (int d = 1; d <= std::max<int>(k, 1); ++d)
            if (Trim(names[d]).empty()) Report(title, "No device name was specified for device board number" + Str(d));
        CounterTimer.DevicesInUse = k;
        // A single name spans as many boards as the counters need: 12 counters give (12-1)/5+1 =
        // 3. With several names each one stands for one board.
        CounterTimer.BoardCount = static_cast<std::int16_t>(k == 1 ? (std::max<int>(counters, 1) - 1) / kCountersPerBoard + 1 : 1);
        for (int d = 1; d <= k; ++d) {
            try {
                const std::int32_t result = CounterTimerLib().DCC20AX_Open(Trim(names[d]), CounterTimer.BoardCount);
                CounterTimer.LastStatus = result;
                if (result == 0) Report(title, "Zero handle returned from DCC20AX_Open");
                if (result == -1) Report(title, "Invalid handle returned from DCC20AX_Open");
                if (result < -1)
                    Report(title, "Error returned from DCC20AX_Open, (error number " + Str(static_cast<int>(result)) + ").");
                // Stored before the reset, so that CloseOpened finds the board if the reset fails.
                CounterTimer.Handles[d] = result;
                const std::int32_t reset = CounterTimerLib().DCC20AX_MasterReset(result);
                CounterTimer.LastStatus = reset;
                if (reset != 0)
                    Report(title, "Error returned from DCC20AX_MasterReset (error code = " + Str(static_cast<int>(reset)) +
                                      "). Counter-timer hardware may be missing or not properly installed.");
            } catch (...) {
                CloseOpened(d);
                throw;
            }
        }
    });
}

void TCStartTimerCounter(std::int16_t counter, float preset, std::int32_t maximum) {
    constexpr std::string_view title = "TCStartTimerCounter";
    BoardGuard(title, [&] {
        const std::int32_t handle = HandleOf(counter);
        if (handle == 0) Report(title, "Handle not initialized", MsgBoxStyle::Stop);
        // The board is given only the preset; the maximum is kept here for TCReadTimerCounter to
        // compare with.
        CounterTimer.MaximumCounts[counter] = maximum;
        const std::int32_t result = CounterTimerLib().DCC20AX_LoadStart(handle, TCCounterAddress(counter).channel, preset);
        CounterTimer.LastStatus = result;
        if (result != 0) Report(title, "Error returned from DCC20AX_LoadStart");
    });
}

bool TCReadTimerCounter(std::int16_t counter, std::int32_t& counts, float& elapsed) {
    constexpr std::string_view title = "TCReadTimerCounter";
    return BoardGuard(title, [&] {
        const std::int32_t handle = HandleOf(counter);
        if (handle == 0) Report(title, "Handle not initialized");
        const std::int16_t channel = TCCounterAddress(counter).channel;
        // The status is taken before the count, so that a count read after "finished" is the final
        // one.
        const bool finished = CounterTimerLib().DCC20AX_Status(handle, channel) != 0;
        bool done = finished;
        const float time = CounterTimerLib().DCC20AX_ReadElapsedTime(handle, channel);
        if (time < 0) Report(title, "Negative elapsed time from DCC20AX_ReadElapsedTime");
        elapsed = time;
        counts = CounterTimerLib().DCC20AX_ReadCount(handle, channel);
        // With a maximum of 10000, a read of 10012 ends the count, and the caller gets the 10012.
        // A maximum of 0 ends it at the first read.
        if (counts >= CounterTimer.MaximumCounts[counter]) {
            // Ended by its maximum counts: stopped here, or the board would
            // go on counting into the next start on this counter.
            if (!finished) CounterTimerLib().DCC20AX_StopCounter(handle, channel);
            done = true;
        }
        return done;
    });
}

void TCStopTimerCounter(std::int16_t counter) {
    BoardGuard("TCStopTimerCounter", [&] {
        const std::int32_t handle = HandleOf(counter);
        // A board that is not open is passed over without a report, so TCStopAll can run through
        // counters whose device was never opened.
        if (handle != 0) CounterTimerLib().DCC20AX_StopCounter(handle, TCCounterAddress(counter).channel);
    });
}

void TCStopAll(std::int16_t n) {
    BoardGuard("TCStopAll", [&] {
        for (std::int16_t c = 1; c <= n; ++c) TCStopTimerCounter(c);
    });
}

void TCCloseTimerCounter() {
    constexpr std::string_view title = "TCCloseTimerCounter";
    BoardGuard(title, [&] {
        for (int d = 1; d <= kCounterTimerDevices; ++d) {
            std::int32_t& handle = CounterTimer.Handles[d];
            if (handle == 0) continue;
            const std::int32_t result = CounterTimerLib().DCC20AX_Close(handle);
            CounterTimer.LastStatus = result;
            // Cleared before the result is judged, so that a repeated close passes over this board
            // and goes on with the next one.
            handle = 0;
            // The close counts 1 as success, unlike the reset and the start, where 0 is the good
            // result.
            if (result != 1) Report(title, "Error returned from DCC20AX_Close");
        }
    });
}

}  // namespace tarvelin
