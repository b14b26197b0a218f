#pragma once
// The ten matrix-correction presets: each names one published combination of
// the component expressions. The fluorescence and the electron-fraction
// choice are not part of a preset.

#include <cstdint>

namespace tarvelin {

inline constexpr int kZAFPresetCount = 10;

struct ZAFPresetSelections {
    std::int16_t IBSC, IMIP, IPHI, IABS, IZED, IBKS;
};

// The component selections of preset 1..10.
ZAFPresetSelections ZAFPreset(int izaf);

// Sets IZAF and, for a preset 1..10, its component selections in the run
// options; 0 (individual corrections) changes only IZAF.
void ZAFApplyPreset(int izaf);

}  // namespace tarvelin
