#pragma once
#include <cstdint>
// The position database POSITION.MDB: the instrument's library of stage
// positions, independent of any run. Its tables, its creation and the
// in-place upgrade of files made by older versions.
//
// Every operation on the file opens it by name (exclusive), works inside one
// transaction titled with its own name when it writes, and closes it before
// it returns; texts are cut to their columns on writing and trimmed on
// reading, and every value travels as a bound parameter.

#include <set>
#include <string>
#include <vector>

#include "database/engine.h"

namespace tarvelin {

// The tables of a new file in the order they are created: Sample (with its
// primary index "Sample Rows"), Position (with the index "Point Numbers" on
// PosOrder), Digitize, Fiducial, Multiple.
std::vector<TableDef> PositionTableDefs();

// Files.PositionDatabaseFile, first set to the program folder's
// POSITION.MDB when it is empty.
const std::string& PositionDatabaseFileName();

// Opens the position database with the program's exclusive option.
Database PositionOpenDatabase(bool readOnly);
// The position database's change count (Database::ChangeCount): a copy of
// what it holds, read under this count, is current while the count stays.
std::uint64_t PositionDatabaseChangeCount();

// The fields of the current record of a table of the position database, read
// as the recordset reads them. A value that is no value of its column (text
// in a number column, a number beyond it) is refused as every loader refuses
// it, naming the record (its sample row and point number as the file holds
// them), the column, the value, the file and the table with the record's
// rowid, so that the operator can find the damage; a refused key names the
// record by its rowid alone.
class PositionFields {
public:
    PositionFields(const Recordset& rs, const Database& db, std::string_view table);
    std::int16_t Integer(std::string_view name) const;
    std::int32_t Long(std::string_view name) const;
    float Single(std::string_view name) const;

private:
    [[noreturn]] void Refuse(std::string_view name, const DatabaseError& e) const;
    std::string Raw(std::string_view name) const;
    const Recordset& rs_;
    std::string path_, table_;
};

// Why the current record of table Sample cannot be taken as a position
// sample, or "" when it can: the field, its value as the file holds it and
// the range that holds ("BeamCurrents -5, out of range (must be between 0
// and 1000)"). Every field is checked: a whole number in range for the
// integers, a set the file holds for FiducialSets, a number in range for the
// singles, text of the column's width without control characters for the
// texts. `fiducialSets` are the FidSetNumber values of table Fiducial.
std::string PositionSampleRowFault(const Recordset& rs, const std::set<double>& fiducialSets);

// Samples whose record fails PositionSampleRowFault are passed over by the
// lists. Says so once for each such state of the file (the first such row of
// table Sample, its fault, and how many there are), titled `title`; nothing
// is changed.
void PositionReportSkippedSamples(const Database& db, std::string_view title, const std::string& rowOrder,
                                  const std::string& fault, int count);

// Points whose PosToRow is no whole number belong to no sample: every read
// by sample row passes them over. Says so once for each such state of the
// file (the first such row of table Position, its value and how many there
// are), titled `title`; nothing is changed.
void PositionReportUnownedPoints(Database& db, std::string_view title);

// Creates a missing position database with its tables and File record of
// kind "POSITION". An existing file is refused and never replaced: it holds
// every digitized mount.
void PositionOpenNewFile();

// Brings an existing position database up to today's layout in one
// transaction; a missing file is left alone. A failed step leaves the file
// as it was.
void PositionUpdateMDBFile();

}  // namespace tarvelin
