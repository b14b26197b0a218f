#pragma once
// How the automation applies the pending multiple sample setups to the
// samples it makes.

#include <cstdint>

namespace tarvelin {

struct AutomationSetupOptions {
    // The entry of RunOptions.MultipleSetupNumbers (1-based) the automation
    // uses for its next sample when the setups are run one after another.
    std::int16_t MultipleSetupIndex = 0;
    // Combine all multiple setups into one sample instead.
    bool CombineMultipleSampleSetups = false;
};

inline AutomationSetupOptions AutomationSetups;

}  // namespace tarvelin
