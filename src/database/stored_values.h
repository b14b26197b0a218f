#pragma once
// Typed reads of stored values held apart from their recordset (a record a
// window shows, a number a check of its own ranges), and the check of the
// keys that link one table's records to another's. The conversions and
// refusals are the engine's own (Recordset::Integer and the others), so that
// a stored value has one reader wherever it is read.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/quantity_ranges.h"
#include "database/engine.h"

namespace tarvelin {

// Where a value was read, as its refusal names it.
struct StoredPlace {
    std::string Table;
    std::int64_t Record = 0;  // the rowid; 0 when unknown
    std::string File;
};

// The value as its column type reads it: one the type cannot hold (Null, a
// text that is no number, NaN, past the type's range) is refused as an
// UnreadableValue naming the record, the table, the file, the column and the
// value. Dates are day counts of the years 100 to 9999; StoredDouble is the
// number as stored, unrounded, for a check that states its own range.
std::int16_t StoredInteger(const Value& v, const StoredPlace& at, std::string_view column);
std::int32_t StoredLong(const Value& v, const StoredPlace& at, std::string_view column);
float StoredSingle(const Value& v, const StoredPlace& at, std::string_view column);
double StoredDate(const Value& v, const StoredPlace& at, std::string_view column);
double StoredDouble(const Value& v, const StoredPlace& at, std::string_view column);

// A stored value the program cannot use: no number, not a whole number where
// a whole one is needed, or outside the range it is read through. Its text
// names the file, the table, the column and the value as stored.
class StoredValueRefused : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// How a column's number is held once read: a whole number (a 16- or 32-bit
// column, a selection or a count), or a single.
enum class StoredKind { Whole, Single };

// The one reader of a stored number through its range `read` (the range of
// what any earlier version could write, never narrower): a value that is no
// number (Null, a text, NaN), is not whole where `kind` is Whole, or lies
// outside `read` (as a single holds it, for a Single) is refused as
// "<file>: table <table>, column <column> holds <value>, which is not a
// number between <low> and <high>".
double StoredInRange(const Value& v, const StoredPlace& at, std::string_view column, const QuantityRange& read,
                     StoredKind kind);
// The same refusal for a value read as a number that is not the one the
// program can use: "... holds <value>, which <why>".
[[noreturn]] void RefuseStoredValueAt(const Value& v, const StoredPlace& at, std::string_view column,
                                    std::string_view why);

// Refuses, naming its record, the table, the file, the column and the value,
// the first record of `table` whose key `column` (an Integer or Long column
// that links it to another table's record) holds no value of its type: such
// a record links to nothing, and every look-up by its key would pass it over
// without a word.
void RefuseUnreadableKeys(Database& db, std::string_view table, std::string_view column);

}  // namespace tarvelin
