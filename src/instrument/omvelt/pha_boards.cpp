/*
 * Drives the PHA board and the gain-bias board through one driver library. The public calls only
 * choose a handle, settings and factor tables; Open, Output and Close do the work for both boards.
 * Opening must come first, since Output refuses a handle of 0, and Close puts the handle back to
 * 0. The three driver calls leave their results in the shared LastResult, but success differs:
 * above 0 for an open, 0 for an output, 1 for a close.
 */
#include "instrument/omvelt/pha_boards.h"

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/omvelt/board_libraries.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

// This board layer's messages are plain boxes, not written to the error file.
[[noreturn]] void PlainFault(std::string_view title, const std::exception& e) {
    Fail(title, e.what(), MsgBoxStyle::Stop);
}
template <class F>
decltype(auto) PHAGuard(std::string_view title, F&& body) {
    return GuardedBy(PlainFault, title, std::forward<F>(body));
}

void Open(std::string_view title, std::int32_t& handle, const std::string& device, std::int16_t boards,
          std::int16_t channels) {
    PHAGuard(title, [&] {
        if (!PHABoardLib().Available())
            Fail(title, "The PHA board library is not available on this computer, so the PHA board " + device +
                            " cannot be opened");
        const std::int32_t result = PHABoardLib().PHA_Open(device, boards, channels);
        // Stored before the checks, so the driver's code can still be read from LastResult after a
        // failure.
        PHABoards.LastResult = result;
        if (result == -1) Fail(title, "Invalid handle returned from PHA device driver");
        if (result < -1) Fail(title, "Error returned from PHA device driver, (error number " + Str(static_cast<int>(result)) + ").");
        // 0 is the "not open" mark: kept as a handle it would pass the open
        // and fail only at the first setting.
        if (result == 0) Fail(title, "Zero handle returned from PHA device driver");
        // Reached only with a result above 0, say 7; after -1, -5 or 0 the caller's handle keeps
        // its old value.
        handle = result;
    });
}

using Factors = Array1<float, MAXSPEC>;

// The scaler picks one entry from each factor table, and the driver receives both factors beside
// the two values as given; nothing is multiplied here.
void Output(std::string_view title, std::int32_t handle, std::int16_t scaler, const Factors& factors1, float value1,
            const Factors& factors2, float value2) {
    PHAGuard(title, [&] {
        // Must precede the table lookups below, where scaler is the subscript.
        if (scaler < 1 || scaler > MAXSPEC) Fail(title, "Scaler number is out of range");
        if (handle == 0) Fail(title, "PHA handle is not initialized");
        const std::int32_t result =
            PHABoardLib().PHA_Output(handle, scaler, factors1[scaler], value1, factors2[scaler], value2);
        PHABoards.LastResult = result;
        if (result != 0) Fail(title, "Error " + Str(static_cast<int>(result)) + " returned from PHA device driver");
    });
}

void Close(std::string_view title, std::int32_t& handle) {
    PHAGuard(title, [&] {
        // Closing a board that is not open is no error, and LastResult then keeps its earlier
        // value.
        if (handle == 0) return;
        const std::int32_t result = PHABoardLib().PHA_Close(handle);
        PHABoards.LastResult = result;
        // Cleared before the result is judged: even after a failed close the board counts as not
        // open, and a second close returns without calling the driver.
        handle = 0;
        if (result != 1) Fail(title, "Error " + Str(static_cast<int>(result)) + " trying to close PHA device driver");
    });
}

}  // namespace

void PHAInitHardware(const std::string& device) {
    Open("PHAInitHardware", PHABoards.PHAHandle, device, Settings.PHAHardwareNumberofBoards,
         Settings.PHAHardwareNumberofChannels);
}

void PHAInitGainBias(const std::string&) {
    Open("PHAInitGainBias", PHABoards.GainBiasHandle, Settings.PHAGainBiasDeviceName,
         Settings.PHAGainBiasNumberofBoards, Settings.PHAGainBiasNumberofChannels);
}

void PHAInitInteDiff(const std::string&) {}
void PHAInitDeadtime(const std::string&) {}

void PHASetPHAHardware(std::int16_t scaler, float baseline, float window) {
    Output("PHASetPHAHardware", PHABoards.PHAHandle, scaler, Tables.ScalerBaselineFactors, baseline,
           Tables.ScalerWindowFactors, window);
}

void PHASetPHAGainBias(std::int16_t scaler, float gain, float bias) {
    Output("PHASetPHAGainBias", PHABoards.GainBiasHandle, scaler, Tables.ScalerGainFactors, gain,
           Tables.ScalerBiasFactors, bias);
}

void PHASetPHAInteDiff(std::int16_t, std::int16_t) {}
void PHASetPHADeadtime(std::int16_t, float) {}

void PHACloseHardware() { Close("PHACloseHardware", PHABoards.PHAHandle); }
void PHACloseGainBias() { Close("PHACloseGainBias", PHABoards.GainBiasHandle); }
void PHACloseInteDiff() {}
void PHACloseDeadtime() {}

}  // namespace tarvelin
