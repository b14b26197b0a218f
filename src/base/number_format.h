#pragma once
// Fixed-width number formats for the log, the reports and the grids: each
// member picks as many decimals as the value's size allows in its width, so
// columns line up without exponents.

#include <cstdint>
#include <string>

namespace tarvelin {

std::string MiscAutoFormat(float v);   // 8 wide, up to 6 decimals
std::string MiscAutoFormatA(float v);  // 8 wide, at most 5 decimals
std::string MiscAutoFormatB(float v);  // 8 wide, at most 3 decimals
std::string MiscAutoFormatC(float v);  // 8 wide, up to 7 decimals
std::string MiscAutoFormatM(float v);  // 10 wide, up to 9 decimals
std::string MiscAutoFormatD(double v); // 12 wide, left-aligned, up to 6 decimals
std::string MiscAutoFormatN(float v, std::int16_t decimals);
std::string MiscAutoFormatI(std::int16_t v);

// Rounds v to the significant digits that the precision figure p justifies.
float MiscAutoFormatZ(float p, float v);
// v rounded by its analytical sensitivity s, "n.d." below the detection limit.
std::string MiscAutoFormatQ(float s, float detectionLimit, float v);
// Cuts (does not round) v to n significant digits.
double MiscSetSignificantDigits(std::int16_t n, double v);

}  // namespace tarvelin
