#pragma once
// The configuration tables of the program folder, in memory: elements,
// crystals, charges, motors, scalers and detectors. Filled by the program data
// initialisation from the tables; read everywhere.

#include <string>

#include "shell/one_based.h"

namespace tarvelin {

struct ConfigTables {
    // Elements by atomic number.
    Array1<std::string, 100> ElementSymbols;
    Array1<std::string, 100> ElementDisplaySymbols;
};

inline ConfigTables Tables;

}  // namespace tarvelin
