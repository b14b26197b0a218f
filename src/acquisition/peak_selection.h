#pragma once
// Which channels the next peak centering works on, as the Peak Center
// window leaves them for the acquisition and the automation.

#include <cstdint>

namespace tarvelin {

struct PeakSelection {
    // The number of channels selected for peaking.
    std::int16_t PeakCenterSelectedCount = 0;
};

inline PeakSelection PeakSelections;

}  // namespace tarvelin
