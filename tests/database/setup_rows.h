#pragma once
// Rows written straight into the element setup database of a test.

#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "database/engine.h"

namespace tarvelin::test {

// Appends one record of column values to the Setup table of SETUP.MDB.
inline void AddSetupRecord(const std::vector<std::pair<std::string, Value>>& values) {
    Database db = Database::Open(Files.SetupDatabaseFile, true, false);
    Recordset rs = db.OpenTable("Setup");
    rs.AddNew();
    for (const auto& [column, value] : values) rs.Set(column, value);
    rs.Update();
}

}  // namespace tarvelin::test
