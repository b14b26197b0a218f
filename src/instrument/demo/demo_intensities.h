#pragma once
// What the simulated instrument counts on each channel: the peak and
// background intensities that the program works out for the sample under the
// beam (from its composition through the run's matrix correction) and leaves
// here for the simulated counters.

#include <cstdint>
#include <string>

#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

struct DemoIntensityState {
    PerChannel<float> DemoPeakIntensities{};
    PerChannel<float> DemoBackgroundIntensities{};
    PerChannel<float> DemoAbsorptionFactors{};
    // How far each channel's simulated peak has drifted from the on-peak
    // position of the sample being counted (motor units), for peak centering.
    PerChannel<float> DemoPeakShifts{};
    // Background = a + b Zbar + c Zbar^2, by spectrometer 0..9 (0 the fixed
    // spectrometers), columns a, b, c.
    FixedArray<Array1<float, 3>, 0, 9> DemoBackgroundCoefficients{};
    // The run and its row of the sample these were worked out for (row 0:
    // none), so that every activity on one unknown counts the composition
    // drawn for it.
    std::string DemoForRun;
    std::int16_t DemoForRow = 0;
};

inline DemoIntensityState DemoIntensities;

}  // namespace tarvelin
