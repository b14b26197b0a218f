#include "physics/zaf_checks.h"

#include <cmath>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/program_data.h"
#include "base/text.h"

namespace tarvelin {

std::string ZAFRowName(int row, const ZAFRecord& zaf) {
    if (row < 1 || row > zaf.RowCount) return "the specimen";
    const int z = static_cast<int>(zaf.AtomicNumber[row]);
    const std::string symbol = z >= 1 && z <= MAXELM ? Trim(Tables.ElementDisplaySymbols[z]) : "?";
    if (row > zaf.EmitterCount) return "the stoichiometric oxygen row";
    const int code = zaf.LineCode[row];
    std::string name = "channel " + StrNoBlank(row) + " (" + symbol;
    if (code >= 1 && code <= 6) name += " " + Vocabularies.XrayNames[code];
    return name + ")";
}

float ZAFChecked(double v, std::string_view quantity, int row, const ZAFRecord& zaf) {
    const float f = static_cast<float>(v);
    if (!std::isfinite(f)) {
        ThrowRunTimeError(std::string(quantity) + " of " + ZAFRowName(row, zaf) +
                          " is not a finite number (division by zero or invalid argument)");
    }
    return f;
}

void ZAFCheckDivisor(double divisor, std::string_view quantity, int row, const ZAFRecord& zaf) {
    if (divisor == 0 || !std::isfinite(divisor)) {
        ThrowRunTimeError(std::string(kDivisionByZero) + ": " + std::string(quantity) + " of " + ZAFRowName(row, zaf) +
                          " is zero");
    }
}

}  // namespace tarvelin
