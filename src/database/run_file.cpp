#include "database/run_file.h"

#include <filesystem>

#include "database/engine.h"
#include "database/file_info.h"
#include "database/scratch_file.h"
#include "database/standards.h"
#include "shell/errors.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/operator.h"
#include "shell/program_data.h"
#include "shell/run_lists.h"
#include "shell/search.h"
#include "shell/text.h"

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
    auto& run = RunStandardList;
    for (int i = 1; i <= run.NumberOfStandards; ++i) {
        const std::int16_t number = run.StandardNumbers[i];
        if (number <= 0) continue;
        const int p = IPOS2(MAXINDEX, number, StandardIndex.StandardIndexNumbers);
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
    const std::string run = Files.RunFileName;
    if (run.empty()) Fail(title, "Tarvelin database file name is blank");

    // The scratch file lives beside the run, so the final rename stays on one
    // file system and replaces the run in a single step.
    const std::string scratchName = (std::filesystem::path(run).parent_path() / "TEMP.MDB").string();
    std::error_code ec;
    if (std::filesystem::exists(scratchName, ec))
        Fail(title, "Cannot compact Tarvelin database because TEMP.MDB already exists");

    RunTimeGuard(title, [&] {
        Hourglass busy;
        ScratchFile scratch(ScratchFile::Exact{}, scratchName);
        CompactDatabase(run, scratch.path());
        scratch.MoveOnto(run);
    });
    Operator().MsgBox("Tarvelin database file " + run + " has been compacted", MsgBoxStyle::Information, title);
}

}  // namespace tarvelin
