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

// Every matrix-correction choice of a run, as the method windows edit them:
// they work on a copy and store it only when the operator confirms the whole
// change.
struct ZAFSelections {
    std::int16_t CorrectionFlag = 0;
    std::int16_t EmpiricalAlphaFlag = 1;
    std::int16_t IZAF = 1, IMIP = 1, IBSC = 2, IPHI = 2, IZED = 4, IBKS = 4, IABS = 9, IFLU = 1, IELC = 0;
    std::int16_t MACTypeFlag = 1;
    friend bool operator==(const ZAFSelections&, const ZAFSelections&) = default;
};

// The selections in force.
ZAFSelections ZAFCurrentSelections();

// Puts `s` in force: the run options, the MAC table (MACTypeFlag and
// MACFile), and UpdateAlphaFactorsFlag so that the alpha factors are
// computed anew on their next use.
void ZAFStoreSelections(const ZAFSelections& s);

// The MAC table window's OK: takes table `type` (1..5) into `work` when its
// file is in the program folder; otherwise warns, naming the file, and fails
// (Abort) with `work` unchanged.
void GetZAFAllSaveMAC(int type, ZAFSelections& work);

// Sets IZAF and, for a preset 1..10, its component selections in the run
// options; 0 (individual corrections) changes only IZAF.
void ZAFApplyPreset(int izaf);

}  // namespace tarvelin
