#pragma once
// The run database: one file per run holding 21 tables (the samples with
// their channels, data lines and counts, the run options and the per-run
// tables), and DataOpenNewFile, which creates a run file with all of them and
// the run's one empty options record.

#include <string>
#include <vector>

#include "database/engine.h"
#include "database/run_file_write.h"

namespace tarvelin {

// The 21 tables of a run file in the order they are created.
std::vector<TableDef> RunTableDefs();

// Creates the run file `fileName` with all its tables, the empty Run record
// and its File record (kind "TARVELIN", the program version and the texts of
// FileInfo), so callers add no File table of their own. The file is built
// under a scratch name beside it and takes its name only when complete, so a
// failure or a crash leaves nothing half-built behind. An existing file is
// refused, also one that another program creates meanwhile. Failures are
// shown titled "DataOpenNewFile" and raise a refusal.
void DataOpenNewFile(const std::string& fileName);
// Builds what DataOpenNewFile puts in a new run into the empty file `path`
// (a ScratchFile's), for a caller that gives it its name itself. Failures
// are shown titled "DataOpenNewFile" and raise a refusal.
void DataBuildNewFile(const std::string& path);
// Makes the writes of a new run's first save (its run options, coefficients
// and crystals) in the file `path` that DataBuildNewFile built, in one
// transaction, before the file takes its run's name: a refusal leaves the
// file as it was built and nothing of the program changed. Failures are
// shown titled "DataOpenNewFile" and raise a refusal.
void DataStoreNewFile(const std::string& path, const std::vector<RunFileWrite>& writes);

}  // namespace tarvelin
