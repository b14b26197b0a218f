#pragma once
// The run's empirical mass absorption coefficients (MACs) and area-peak
// factors (APFs), up to 20 of each, kept in table Empirical. An entry is in
// use when its emitter, x-ray line, absorber and value are all non-zero;
// only entries in use are stored.

#include <cstdint>
#include <string>

#include "shell/one_based.h"

namespace tarvelin {

inline constexpr int MAXEMP = 20;

namespace EmpiricalKind {
inline constexpr std::int16_t MAC = 1;
inline constexpr std::int16_t APF = 2;
}  // namespace EmpiricalKind

struct EmpiricalFactorArrays {
    // Emitter and absorber are atomic numbers, the x-ray line is 1 to 6.
    Array1<std::int16_t, MAXEMP> EmpMACEmitters{};
    Array1<std::int16_t, MAXEMP> EmpMACXrays{};
    Array1<std::int16_t, MAXEMP> EmpMACAbsorbers{};
    Array1<float, MAXEMP> EmpMACValues{};
    Array1<std::string, MAXEMP> EmpMACStrings;

    Array1<std::int16_t, MAXEMP> EmpAPFEmitters{};
    Array1<std::int16_t, MAXEMP> EmpAPFXrays{};
    Array1<std::int16_t, MAXEMP> EmpAPFAbsorbers{};
    Array1<float, MAXEMP> EmpAPFValues{};
    Array1<std::string, MAXEMP> EmpAPFStrings;
};

inline EmpiricalFactorArrays EmpiricalFactors;

// Mode 1 loads the stored entries of `kind` (EmpiricalKind) into entries 1
// upward, in table order, the first 20 only; mode 2 replaces the stored
// entries of the kind by those in use. Only the arrays of that kind are
// touched. Failures are shown titled "DataMACAPF" and throw Abort; a load
// that fails changes nothing.
void DataMACAPF(std::int16_t mode, std::int16_t kind);

}  // namespace tarvelin
