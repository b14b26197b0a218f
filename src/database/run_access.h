#pragma once
// What the procedures on the open run's samples, lines and per-run sets
// share: the check for an open run, opening its file, and how flags and beam
// values are stored.

#include <cstdint>
#include <string>
#include <string_view>

#include "database/engine.h"
#include "shell/one_based.h"

namespace tarvelin {

inline constexpr std::string_view kRunFileNameBlank = "Tarvelin database file name is blank";

// Shows `text` titled `title` and throws Abort when no run is open.
void RequireRunFile(std::string_view title, std::string_view text = kRunFileNameBlank);

// Opens the open run's file with the run kind's exclusive option.
Database OpenRunFile(bool readOnly);

// A flag as the files store it: -1 true, 0 false.
inline Value FlagValue(bool flag) { return Value(flag ? -1 : 0); }

// The factor between stored beam values and the run's beam units. A factor
// of 0 was never set and converts nothing, so no beam value is divided by it.
float BeamUnitFactor();

// One more in a 16-bit count; past its range is the "Overflow" run-time error.
inline void Bump(std::int16_t& count) { count = CheckedInt16(count + 1); }

}  // namespace tarvelin
