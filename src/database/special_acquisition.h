#pragma once
// The special acquisition options of the acquisition options window, which
// every new sample reads when it is made.

namespace tarvelin {

struct SpecialAcquisitionOptions {
    bool QuickWavescanFlag = false;  // "Quick Wavescan Acquisition": new wavescans are quick wavescans
    // "Assigned Calibration Volatile Acquisition": the acquisition button
    // starts a volatile-element series instead of a sample.
    bool AssignedCalibrationVolatileFlag = false;
};

inline SpecialAcquisitionOptions SpecialAcquisition;

}  // namespace tarvelin
