#pragma once
// The "Volatile Calibration and Quick Wavescan Samples" dialog: what the next
// acquisitions make (normal samples, self-calibrating volatile samples,
// volatile calibration samples for other samples, quick wavescans) and the
// settings of those modes. The dialog's controls are mirrored here so the
// checks run without a window.

#include <cstdint>
#include <string>

#include "base/quantity_ranges.h"
#include "base/typed_number.h"

namespace tarvelin {

// The chosen option of the dialog.
enum class SpecialMode : std::int16_t { Normal = 0, SelfCalibration = 1, AssignedCalibration = 2, QuickWavescan = 3 };

struct SpecialView {
    SpecialMode Mode = SpecialMode::Normal;
    std::string TextVolatileCountIntervals1, TextVolatileCountIntervals2;
    std::string TextName1;  // volatile sample name
    std::string TextVolatileXIncrement, TextVolatileYIncrement;
    std::string TextName2;  // quick wavescan sample name
    // Left alone, the stored speed it was filled with, not its shown text.
    ShownNumber TextQuickscanSpeed;
    // What the instrument allows.
    bool QuickWavescanEnabled = true;
    bool AssignedCalibrationEnabled = true;
    bool SelfCalibrationEnabled = true;
};

// Fills `view` from the special acquisition options (default names from the
// run's last sample, the increments from the settings on the first opening)
// and clears the pending sample and file setups.
void SpecialLoad(SpecialView& view);
// Checks every box of `view`, then stores the values; a bad value is a
// warning titled "SpecialSave", naming the box, the text and the range, and
// raises a refusal with nothing stored.
void SpecialSave(const SpecialView& view);
// The quick-scan speed box: above 0.001, at most 100 percent.
TypedBox QuickscanSpeedBox();
// A box of whole counts or microns: what rounds to an end of `q` is taken,
// and a refusal states `range` (q's own range, as the operator knows it).
TypedBox RoundedBox(const QuantityRange& q, std::string_view caption, std::string_view range);

}  // namespace tarvelin
