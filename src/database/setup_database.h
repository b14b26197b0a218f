#pragma once
// The element setup database SETUP.MDB: a library of element setups (how one
// element was measured once, with the averaged counts of the sample it came
// from) that outlives every run. This file holds its Setup table, its
// creation, the in-place upgrade of files made by older versions, and the
// text export and import of the whole table through SETUP.DAT.

#include <string>
#include <vector>

#include "database/engine.h"

namespace tarvelin {

// The 65 columns of the Setup table in the order a new file has them.
std::vector<FieldDef> SetupTableFields();

// The value an upgrade gives a column that later versions added, for every
// record that predates it; Null for the columns every version has.
Value SetupUpgradeDefault(const std::string& column);

// Creates Files.SetupDatabaseFile from nothing, with its File record of kind
// "SETUP". The file is built under a scratch name and appears only complete.
void SetupOpenNewFile();
// Brings an existing setup database up to today's columns inside one
// transaction; a missing file is left alone.
void SetupUpdateMDBFile();
// Writes every dated record, oldest first, to a text file the operator names.
void SetupExportDatabase();
// Appends the records of a text file the operator names. The columns are
// matched by the names of the file's header line, so files written by any
// version (whose column order differs) import into the right columns.
void SetupImportDatabase();

// The text file format of both: quoted values separated by TABs, one record
// per line, lines ending in CR LF.
std::string SetupExportLine(const std::vector<std::string>& values);
// Splits the items of `text` as the import reads them: a quoted item runs to
// the next quote; an unquoted one ends at a comma or a line end; blanks and
// TABs before an item and one comma or line end after it are skipped. Each
// item carries the number of the line (from 1) it starts on.
struct SetupItem {
    std::string text;
    int line = 0;
};
std::vector<SetupItem> SetupReadItems(const std::string& text);

}  // namespace tarvelin
