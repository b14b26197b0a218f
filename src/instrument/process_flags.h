#pragma once
// The flags that every running instance of the program on the instrument
// computer shares through one small text file in the program folder
// (Files.ProcessFile): flag 1 is the Faraday cup state of the last Faraday
// command of any instance (1 in, beam blanked; 2 out, beam on), flag 2 says
// whether some instance is acquiring or moving (1 busy, 0 idle). Flags 3 to
// 12 carry nothing and are written back as they were.

#include <cstdint>

namespace tarvelin {

inline constexpr std::int16_t kProcessFlagCount = 12;
// Appended to the file's name for the copy of a damaged file.
inline constexpr const char* kDamagedProcessFileSuffix = ".damaged";

// Sets one flag (index 1..12), keeping the others. The read and rewrite run
// under a lock shared by every instance, and the new file replaces the old
// at once, so no set loses another's and no reader sees half a file. A
// damaged file is reported, kept beside it under the name with
// kDamagedProcessFileSuffix, and replaced by zeros with this flag set.
void RealtimeProcessFlagsSet(std::int16_t index, std::int16_t value);
// True exactly when flag `index` holds `value`; a missing file is created
// with zeros. A damaged file answers False: it is reported once, kept beside
// it and replaced by twelve zeros, so the next access reads every instance
// idle and the beam state unknown.
bool RealtimeProcessFlagsGet(std::int16_t index, std::int16_t value);

}  // namespace tarvelin
