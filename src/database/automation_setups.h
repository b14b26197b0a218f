#pragma once
// How the automation applies the pending multiple sample setups to the
// samples it makes.

#include <cstdint>
#include <string>

#include "base/globals.h"
#include "base/one_based.h"

namespace tarvelin {

struct AutomationSetupOptions {
    // The entry of RunOptions.MultipleSetupNumbers (1-based) the automation
    // uses for its next sample when the setups are run one after another.
    std::int16_t MultipleSetupIndex = 0;
    // Combine all multiple setups into one sample instead.
    bool CombineMultipleSampleSetups = false;
    // The stage position the beam is deflected from: the beam centre of the
    // position sample being made, or the point itself where the stage was
    // sent to the point.
    Array1<float, 4> AutomateStagePosition{};

    // The automation options that last while the program runs, never
    // stored with a run.
    bool UseFilamentStandbyAfterwardsFlag = false;
    bool ConfirmAllPositionsInSample = false;
    // The operator has confirmed once that the standards are ready for the
    // automatic analysis.
    bool AutoAnalyzeConfirmed = false;
    // The operator confirmed a spectrometer pre-scan before each automated
    // peaking.
    bool AutomatePeakPreScanFlag = false;
    // The name of the sample the automated peak center works on.
    std::string AutomatePeakStandardName;
    // Points left until the next autofocus of the "Interval" style.
    std::int16_t AutoFocusCounter = 0;
    friend bool operator==(const AutomationSetupOptions&, const AutomationSetupOptions&) = default;
};

inline AutomationSetupOptions AutomationSetups;

// Whether the pending multiple setups make one combined sample: always
// outside an automation (the New Sample dialog combines what it loads, and
// whatever is made from them later carries the combination on), and in one
// when the operator asked for it; else the automation takes them one at a
// time by MultipleSetupIndex.
inline bool PendingMultipleSetupsCombined() {
    return !Flags.AutomateInProgress || AutomationSetups.CombineMultipleSampleSetups;
}

// The automation's current point and the times of the last acquisition. The
// beam is deflected from the centre (AutomationSetups.AutomateStagePosition)
// to the point; the acquisition stamps the times, the automation reads them.
struct AutomationPointState {
    // The point's beam-deflection coordinates (X, Y).
    Array1<float, 4> AutomateBeamDeflectionPosition{};
    double LastAcquisitionStartTime = 0;
    double LastAcquisitionEndTime = 0;
};

inline AutomationPointState AutomationPoint;

}  // namespace tarvelin
