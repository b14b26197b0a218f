#pragma once
// What the spectrometers hold now: the crystal in position on each tunable
// spectrometer, read from the instrument or from the crystal motor position
// file.

#include <string>

#include "base/config_tables.h"
#include "base/one_based.h"

namespace tarvelin {

struct SpectrometerState {
    Array1<std::string, MAXSPEC> CurrentCrystals;  // by tunable spectrometer
};

inline SpectrometerState Spectrometers;

}  // namespace tarvelin
