#pragma once
// Guards shared by the matrix-correction passes. A value that came out as
// infinity or NaN (a division by zero, the logarithm or root of a negative
// number) must never travel on into a factor that looks plausible: it stops
// the pass with a message that names the quantity and the channel.

#include <cmath>
#include <string>
#include <string_view>

#include "physics/zaf_record.h"

namespace tarvelin {

// "channel 3 (Fe ka)", or "the stoichiometric oxygen row" for the oxygen row.
std::string ZAFRowName(int row, const ZAFRecord& zaf);

// v as a single when it is a finite number, else the run-time error
// "<quantity> of <row name> is not a finite number (division by zero or
// invalid argument)".
// The passes check millions of values a second: the test is inline, the
// message is built only for the value that fails.
[[noreturn]] void ZAFRefuseNotFinite(std::string_view quantity, int row, const ZAFRecord& zaf);
inline float ZAFChecked(double v, std::string_view quantity, int row, const ZAFRecord& zaf) {
    const float f = static_cast<float>(v);
    if (!std::isfinite(f)) ZAFRefuseNotFinite(quantity, row, zaf);
    return f;
}

// Throws the division-by-zero run-time error naming the quantity and row
// when `divisor` is 0 (or not a finite number).
[[noreturn]] void ZAFRefuseDivisor(std::string_view quantity, int row, const ZAFRecord& zaf);
inline void ZAFCheckDivisor(double divisor, std::string_view quantity, int row, const ZAFRecord& zaf) {
    if (divisor == 0 || !std::isfinite(divisor)) ZAFRefuseDivisor(quantity, row, zaf);
}

// True for a row the correction computes factors for: an analysed line.
inline bool ZAFIsEmitter(int row, const ZAFRecord& zaf) {
    const int code = zaf.LineCode[row];
    return row <= zaf.EmitterCount && code >= 1 && code <= 6;
}

}  // namespace tarvelin
