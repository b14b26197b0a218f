#pragma once
// Table Empirical keeps the run's empirical mass absorption coefficients
// (MACs) and area-peak factors (APFs) of EmpValues, up to 20 of each; only
// entries in use are stored.

#include <cstdint>
#include <string>

#include "base/empirical_values.h"
#include "database/run_file_write.h"

namespace tarvelin {

namespace EmpiricalKind {
inline constexpr std::int16_t MAC = 1;
inline constexpr std::int16_t APF = 2;
}  // namespace EmpiricalKind

// Mode 1 loads the stored entries of `kind` (EmpiricalKind) into entries 1
// upward, in table order, the first 20 only; mode 2 replaces the stored
// entries of the kind by those in use. Only the arrays of that kind are
// touched. Failures are shown titled "DataMACAPF" and raise a refusal; a load
// that fails changes nothing.
void DataMACAPF(std::int16_t mode, std::int16_t kind);
// Mode 2's write, for a save that stores other tables (the run options that
// switch the values on) with it.
RunFileWrite DataMACAPFWrite(std::int16_t kind);

}  // namespace tarvelin
