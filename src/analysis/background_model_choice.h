#pragma once
// The background model the operator chose in the background-model window
// over a wavescan graph, and the samples it is to be written into.

#include <cstdint>
#include <string>
#include <vector>

#include "base/one_based.h"

namespace tarvelin {

struct BackgroundModelChoice {
    bool ModelUpdatedFlag = false;  // a model was chosen while the graph was shown
    std::vector<std::int16_t> ModelSampleRows;  // run rows
    std::string ModelElement, ModelXray, ModelCrystal;
    std::int16_t ModelMotor = 0;
    std::int16_t ModelOffPeakCorrectionType = 0;
    float ModelExponentialBase = 0;
    Array1<float, 2> ModelSlopeCoefficients{};
    Array1<float, 3> ModelPolynomialCoefficients{};
};

inline BackgroundModelChoice ModelChoice;

}  // namespace tarvelin
