#pragma once
// Lookups in the run's empirical MACs and APFs, and the reading of the data
// files (EMPMAC.DAT, EMPAPF.DAT) they are chosen from.

#include <cstdint>
#include <string>
#include <vector>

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

// One record of an empirical data file.
struct EmpFileRecord {
    std::int16_t Emitter = 0;   // atomic number
    std::int16_t Xray = 0;      // line 1..6 = ka kb la lb ma mb
    std::int16_t Absorber = 0;  // atomic number
    float Value = 0;
    std::string Comment;
};

// Reads every record of an empirical data file: per line the emitter
// symbol, the line, the absorber symbol, the value and a comment, separated
// by commas, blanks around a field ignored, a field in double quotes taken
// without them; blank lines are skipped. The element symbols must be in the
// element table, the value a finite number above 0. The first bad record
// (counted from 1), or a file that cannot be read, is shown as a warning
// titled "EmpReadDataFile" that names the file and the record, and throws
// Abort: a file that fails gives no records at all.
std::vector<EmpFileRecord> EmpReadDataFile(const std::string& fileName);

}  // namespace tarvelin
