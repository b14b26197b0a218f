#pragma once
// Which channels the next peak centering works on, as the Peak Center
// window leaves them for the acquisition and the automation.

#include <cstdint>

#include "base/sample_record.h"

namespace tarvelin {

struct PeakSelection {
    // The number of channels selected for peaking.
    std::int16_t PeakCenterSelectedCount = 0;
    // The channels selected for peaking.
    PerChannel<bool> PeakSelectFlags{};
    // During automation, the standard whose assigned channels are peaked (0 all).
    std::int16_t AutomatePeakStandardNumber = 0;
};

inline PeakSelection PeakSelections;

}  // namespace tarvelin
