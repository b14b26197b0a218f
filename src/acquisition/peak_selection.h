#pragma once
// Which channels the next peak centering works on, as the Peak Center
// window leaves them for the acquisition and the automation.

#include <cstdint>

#include "base/globals.h"
#include "base/sample_record.h"
#include "base/settings.h"

namespace tarvelin {

struct PeakSelection {
    // The channels selected for peaking: the Peak Center window's OK sets
    // them, and every check of what is selected counts them here.
    PerChannel<bool> PeakSelectFlags{};
    // During automation, the standard whose assigned channels are peaked (0 all).
    std::int16_t AutomatePeakStandardNumber = 0;
};

inline PeakSelection PeakSelections;

// Whether a peak center's search counts channel `chan` when a spectrometer
// comes to it: selected, and during automation with assigned standard
// peaking, assigned to the standard being peaked.
inline bool PeakChannelCounted(std::int16_t chan, const SampleRecord& sample) {
    const PeakSelection& p = PeakSelections;
    if (!p.PeakSelectFlags[chan]) return false;
    return !(Flags.AutomateInProgress && Settings.PeakOnAssignedStandardsFlag && p.AutomatePeakStandardNumber > 0 &&
             sample.StdAssign[chan] != p.AutomatePeakStandardNumber);
}

// Whether the pre-scan before the search scans channel `chan`: one the
// search counts, on a tunable spectrometer, whose acquisition is not
// disabled. The operator picks start positions on these scans only.
// PreScanScans is the half that does not depend on the selection: what the
// Peak Center window asks of the channels it is about to select.
inline bool PreScanScans(std::int16_t chan, const SampleRecord& sample) {
    return sample.Motor[chan] > 0 && !AcquisitionDisabled(sample, chan);
}
inline bool PreScanChannelCounted(std::int16_t chan, const SampleRecord& sample) {
    return PreScanScans(chan, sample) && PeakChannelCounted(chan, sample);
}

}  // namespace tarvelin
