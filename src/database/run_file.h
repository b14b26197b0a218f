#pragma once
// Opening a run file, refreshing its standards' names from the standards
// database, and compacting it in place.

#include <string>

#include "base/run_lists.h"

namespace tarvelin {

// Makes the existing run file `fileName` the open run once its File record
// passed every check; a refused file leaves the open run as it was.
void DataOpenOldFile(const std::string& fileName);
// Refreshes the names and descriptions of the run's standards from the
// standards database.
void DataLoadStandards();
// Names each standard of `list` as the standards database's index
// (StandardIndex, as last read) names it. One the index lacks is refused,
// or with `keepMissing` keeps the names the run gives it.
void NameFromStandardIndex(RunStandardTable& list, bool keepMissing);
// Compacts the open run file. The compacted copy is built beside the run and
// replaces it in one rename, so the run is never without its file.
void DataCompact();

}  // namespace tarvelin
