#pragma once
// The run's empirical mass absorption coefficients (MACs) and area-peak
// factors (APFs): up to 20 of each, loaded with the run and edited by the
// empirical-value dialog. An entry is in use when its emitter, line,
// absorber and value are all non-zero.

#include <cstdint>
#include <string>

#include "base/one_based.h"

namespace tarvelin {

inline constexpr int MAXEMP = 20;

struct EmpiricalValueLists {
    using Int = std::int16_t;

    Array1<Int, MAXEMP> EmpMACEmitters{};   // atomic number; 0 an empty entry
    Array1<Int, MAXEMP> EmpMACXrays{};      // line 1..6 = ka kb la lb ma mb
    Array1<Int, MAXEMP> EmpMACAbsorbers{};  // atomic number
    Array1<float, MAXEMP> EmpMACValues{};
    Array1<std::string, MAXEMP> EmpMACStrings;

    Array1<Int, MAXEMP> EmpAPFEmitters{};
    Array1<Int, MAXEMP> EmpAPFXrays{};
    Array1<Int, MAXEMP> EmpAPFAbsorbers{};
    Array1<float, MAXEMP> EmpAPFValues{};
    Array1<std::string, MAXEMP> EmpAPFStrings;
    friend bool operator==(const EmpiricalValueLists&, const EmpiricalValueLists&) = default;
};

inline EmpiricalValueLists EmpValues;

}  // namespace tarvelin
