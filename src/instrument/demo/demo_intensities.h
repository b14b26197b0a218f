#pragma once
// What the simulated instrument counts on each channel: the peak and
// background intensities that the program works out for the sample under the
// beam (from its composition through the run's matrix correction) and leaves
// here for the simulated counters.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/one_based.h"
#include "base/sample_record.h"

namespace tarvelin {

// A make-up by element symbol, in element weight percents.
using DemoComposition = std::vector<std::pair<std::string, float>>;

// The composition drawn for the unknown or wavescan at `Row` of run `Run`,
// by the symbols of its analysed elements: every activity on that sample
// counts it, before its first line and after.
struct DemoDrawnComposition {
    std::string Run;
    std::int16_t Row = 0;
    DemoComposition Percents;
};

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
    // The compositions drawn so far, one per sample of a run.
    std::vector<DemoDrawnComposition> DemoDrawnCompositions;
};

inline DemoIntensityState DemoIntensities;

}  // namespace tarvelin
