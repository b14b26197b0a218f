#pragma once
// The special acquisition options of the special options window, which
// every new sample reads when it is made. They last while the program runs
// and are never stored with a run.

#include <cstdint>
#include <string>

namespace tarvelin {

struct SpecialAcquisitionOptions {
    bool QuickWavescanFlag = false;  // "Quick Wavescan Acquisition": new wavescans are quick wavescans
    // "Assigned Calibration Volatile Acquisition": the acquisition button
    // starts a volatile-element series instead of a sample.
    bool AssignedCalibrationVolatileFlag = false;
    // "Self Calibration Volatile Acquisition": volatile-element acquisitions
    // calibrated on themselves.
    bool SelfCalibrationVolatileFlag = false;
    std::int16_t VolatileCountIntervals = 0;  // 2..50; 0 never set (5 shown)
    std::string VolatileSampleName;
    std::int16_t VolatileXIncrement = 0;  // stage steps in microns
    std::int16_t VolatileYIncrement = 0;
    bool VolatileIncrementsLoaded = false;  // taken from the settings on the first opening
    std::string QuickWavescanSampleName;
    float QuickscanSpeed = 0;  // percent; 0 never set (50 shown)
    friend bool operator==(const SpecialAcquisitionOptions&, const SpecialAcquisitionOptions&) = default;
};

inline SpecialAcquisitionOptions SpecialAcquisition;

}  // namespace tarvelin
