#pragma once
// The position database POSITION.MDB: the instrument's library of stage
// positions, independent of any run. Its tables, its creation and the
// in-place upgrade of files made by older versions.
//
// Every operation on the file opens it by name (exclusive), works inside one
// transaction titled with its own name when it writes, and closes it before
// it returns; texts are cut to their columns on writing and trimmed on
// reading, and every value travels as a bound parameter.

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

// Creates a missing position database with its tables and File record of
// kind "POSITION". An existing file is refused and never replaced: it holds
// every digitized mount.
void PositionOpenNewFile();

// Brings an existing position database up to today's layout in one
// transaction; a missing file is left alone. A failed step leaves the file
// as it was.
void PositionUpdateMDBFile();

}  // namespace tarvelin
