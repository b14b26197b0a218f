#pragma once
// Which channels the next peak centering works on, as the Peak Center
// window leaves them for the acquisition and the automation.

#include <cstdint>

#include "base/sample_record.h"

namespace tarvelin {

struct PeakSelection {
    // The channels selected for peaking: the Peak Center window's OK sets
    // them, and every check of what is selected counts them here.
    PerChannel<bool> PeakSelectFlags{};
    // During automation, the standard whose assigned channels are peaked (0 all).
    std::int16_t AutomatePeakStandardNumber = 0;
};

inline PeakSelection PeakSelections;

}  // namespace tarvelin
