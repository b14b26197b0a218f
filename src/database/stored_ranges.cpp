/*
 * Tests a stored number against the caller's range and turns a failed conversion and a failed test
 * into the same StoredValueRefused.
 */
#include <cmath>
#include <optional>

#include "database/stored_values.h"

namespace tarvelin {

// `why` follows "which" in the message, so it must begin with a verb, as in "is not a number".
void RefuseStoredValueAt(const Value& v, const StoredPlace& at, std::string_view column, std::string_view why) {
    throw StoredValueRefused(at.File + ": table " + at.Table + ", column " + std::string(column) + " holds " +
                             StoredValueText(v) + ", which " + std::string(why));
}

double StoredInRange(const Value& v, const StoredPlace& at, std::string_view column, const QuantityRange& read,
                     StoredKind kind) {
    const bool whole = kind == StoredKind::Whole;
    std::optional<double> d;
    // A DatabaseError from the conversion leaves d empty, which ends in the refusal below.
    try {
        d = StoredDouble(v, at, column);  // unrounded: 2.5 is not taken as 2
    } catch (const DatabaseError&) {
    }
    // d is tested before it is dereferenced; as Whole, 2.5 differs from its rounding, 2, and fails
    // whatever the range.
    const bool holds = d && (whole ? *d == std::nearbyint(*d) && read.Holds(*d) : read.HoldsSingle(*d));
    if (holds) return *d;
    RefuseStoredValueAt(v, at, column,
                      std::string("is not a ") + (whole ? "whole " : "") + "number " + read.RangeText() +
                                      (read.Unit.empty() ? "" : " " + std::string(read.Unit)));
}

}  // namespace tarvelin
