#include "database/run_file.h"

#include <unistd.h>

#include <filesystem>

#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/main_form.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/search.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/scratch_file.h"
#include "database/standards.h"

namespace tarvelin {

void DataOpenOldFile(const std::string& fileName) {
    FileInfoLoadData(DatabaseKind::Run, fileName);
    IOWriteLog("");
    IOWriteLog(FileInfo.FileUserName);
    IOWriteLog(FileInfo.FileTitle);
    Files.RunFileName = fileName;
}

void DataLoadStandards() {
    StandardGetMDBIndex();
    NameFromStandardIndex(RunStandardList, false);
}

void NameFromStandardIndex(RunStandardTable& run, bool keepMissing) {
    for (int i = 1; i <= run.NumberOfStandards; ++i) {
        const std::int16_t number = run.StandardNumbers[i];
        if (number <= 0) continue;
        const int p = IPOS2(MAXINDEX, number, StandardIndex.StandardIndexNumbers);
        if (p == 0 && keepMissing) continue;
        if (p == 0)
            Fail("DataLoadStandards",
                 "Standard number " + Str(number) + " was not found in " + ProgramData.StandardDatabaseFile);
        run.StandardNumbers[i] = StandardIndex.StandardIndexNumbers[p];
        run.StandardNames[i] = StandardIndex.StandardIndexNames[p];
        run.StandardDescriptions[i] = StandardIndex.StandardIndexDescriptions[p];
    }
}

void DataCompact() {
    static constexpr std::string_view title = "DataCompact";
    RefuseUnderRunWalk(title);
    const std::string run = Files.RunFileName;
    if (run.empty()) Fail(title, "Tarvelin database file name is blank");

    // A run reached through a symbolic link is compacted where the link
    // points, so the link keeps leading to the run.
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(run, ec);
    if (ec) RunTimeGuard(title, [&] { throw DatabaseError("Could not find file " + run + "."); });
    const std::string folder = target.parent_path().string();
    if (!DatabaseFileWritable(target.string()))
        Fail(title, "Cannot compact Tarvelin database " + run + " because the file is read-only");
    if (::access(folder.c_str(), W_OK) != 0)
        Fail(title, "Cannot compact Tarvelin database " + run + " because its folder " + folder + " is read-only");

    // The scratch file lives beside the run, so the final rename stays on one
    // file system and replaces the run in a single step. One left by a
    // compaction that was stopped is removed; one that a running compaction
    // holds is not touched.
    const std::string scratchName = (target.parent_path() / "TEMP.MDB").string();
    if (scratchName == target.string() || !ScratchFile::RemoveLeftover(scratchName))
        Fail(title, "Cannot compact Tarvelin database because " + scratchName + " already exists");

    RunTimeGuard(title, [&] {
        Hourglass busy;
        ScratchFile scratch(ScratchFile::Exact{}, scratchName);
        // The run stays locked against every other program from the copy
        // until the compacted file has its name: no commit can land in the
        // file being replaced.
        Database db = Database::Open(target.string(), true, false);
        db.CompactInto(scratch.path());
        scratch.KeepPermissionsOf(target.string());
        scratch.MoveOnto(target.string());
    });
    Operator().MsgBox("Tarvelin database file " + run + " has been compacted", MsgBoxStyle::Information, title);
}

}  // namespace tarvelin
