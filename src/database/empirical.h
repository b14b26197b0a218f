#pragma once
// Lookups in the run's empirical MACs and APFs.

#include <cstdint>
#include <string>

namespace tarvelin {

namespace EmpKind {
inline constexpr std::int16_t MAC = 1;
inline constexpr std::int16_t APF = 2;
}  // namespace EmpKind

// The run's empirical value of `kind` for the emitter's line (1..6) in the
// absorber: 0 for a MAC and 1 for an APF when the run has none. The last
// matching entry gives the value and its comment; without a match the
// comment stays as passed.
void EmpLoadMACAPF(std::int16_t kind, std::int16_t emitter, std::int16_t xray, std::int16_t absorber, float& value,
                   std::string& comment);

}  // namespace tarvelin
