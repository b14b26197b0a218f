#pragma once
// The Automate window's automation options as the operator sees and types
// them, their checks (AutomateSave) and the enables that follow the ticked
// actions and running activities, so that all of it runs without a display.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/typed_number.h"

namespace tarvelin {

// The eight automation actions, index 0 to 7.
inline constexpr const char* kAutomationActionCaptions[8] = {
    "Confirm Standard Positions", "Confirm Unknown Positions", "Confirm Wavescan Positions",
    "Calibrate Peak Positions",   "Acquire Standard Samples",  "Acquire Unknown Samples",
    "Acquire Wavescan Samples",   "Acquire Standard Samples (again)"};

struct AutomateFields {
    std::array<bool, 8> Actions{};
    bool PeakOnAssignedStandards = false;
    bool UseQuickStandards = false;
    bool UseFilamentStandby = false;
    bool UseConfirm = true;
    bool UseBeamDeflection = false;
    bool ConfirmAllPositionsInSample = false;
    bool CombineMultipleSampleSetups = false;
    bool UseAutoFocus = false;
    int AutoFocusStyleIndex = 0;  // 0..3: style 1..4
    std::string AutoFocusInterval, StandardPointsToAcquire, IncrementX, IncrementY;
    // Left alone, the stored delay it was filled with, not its shown text.
    ShownNumber AutomateConfirmDelay;
    int NewSampleBasis = 0;  // 0..4
};

// The number boxes as AutomateSave's refusals name them.
inline constexpr std::string_view kAutoFocusIntervalCaption = "Auto focus interval";
inline constexpr std::string_view kStandardPointsCaption = "Standard Points To Acquire";
inline constexpr std::string_view kConfirmDelayCaption = "Automate Confirm Delay";
inline constexpr std::string_view kIncrementXCaption = "Increment X For Additional Points";
inline constexpr std::string_view kIncrementYCaption = "Increment Y For Re-Standardizations";

// The fields from the settings and run options; numbers blank-led.
AutomateFields AutomateLoadFields();

// Checks and stores the options in order; a refusal is shown titled
// "AutomateSave" and raised as a refusal with no option changed, as is a
// refused write of the run; a Cancel of its questions changes nothing either
// and throws a bare Abort. Turning
// quick standards off shows in `fields`.
void AutomateSave(AutomateFields& fields);

// Which commands and options are enabled.
struct AutomateEnables {
    bool PeakOnAssignedStandards = true, UseQuickStandards = true, UseBeamDeflection = true,
         CombineMultipleSampleSetups = true;
    bool Commands = true;    // list, options, spin, commands, basis options
    bool Conditions = true;  // "Conditions" and "Use Digitized Conditions"
};
// By the ticked actions (AutomateSetEnables) and by whether anything runs
// (AutomateUpdateForm).
AutomateEnables AutomateGetEnables(const std::array<bool, 8>& actions);

}  // namespace tarvelin
