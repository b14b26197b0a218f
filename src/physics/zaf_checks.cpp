/*
 * Builds the run-time errors behind the inline guards ZAFChecked and ZAFCheckDivisor: each refusal
 * joins the name of the quantity to a description of its row and throws, so control does not come
 * back to the pass.
 */
#include "physics/zaf_checks.h"

#include <cmath>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/program_data.h"
#include "base/text.h"

namespace tarvelin {

std::string ZAFRowName(int row, const ZAFRecord& zaf) {
    // Rows outside 1 to RowCount get a general name before any array is read, so an error about a
    // bad row number can still be worded.
    if (row < 1 || row > zaf.RowCount) return "the specimen";
    const int z = static_cast<int>(zaf.AtomicNumber[row]);
    const std::string symbol = z >= 1 && z <= MAXELM ? Trim(Tables.ElementDisplaySymbols[z]) : "?";
    if (row > zaf.EmitterCount) return "the stoichiometric oxygen row";
    const int code = zaf.LineCode[row];
    std::string name = "channel " + StrNoBlank(row) + " (" + symbol;
    if (code >= 1 && code <= 6) name += " " + Vocabularies.XrayNames[code];
    return name + ")";
}

void ZAFRefuseNotFinite(std::string_view quantity, int row, const ZAFRecord& zaf) {
    ThrowRunTimeError(std::string(quantity) + " of " + ZAFRowName(row, zaf) +
                      " is not a finite number (division by zero or invalid argument)");
}

void ZAFRefuseDivisor(std::string_view quantity, int row, const ZAFRecord& zaf) {
    ThrowRunTimeError(std::string(kDivisionByZero) + ": " + std::string(quantity) + " of " + ZAFRowName(row, zaf) +
                      " is zero");
}

}  // namespace tarvelin
