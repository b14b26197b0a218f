#include "database/run_access.h"

#include "database/file_setups.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/program_data.h"
#include "base/settings.h"

namespace tarvelin {

void RequireRunFile(std::string_view title, std::string_view text) {
    if (Files.RunFileName.empty()) Fail(title, text);
}

Database OpenRunFile(bool readOnly) {
    // A run being browsed as another run's file setup is never written.
    return Database::Open(Files.RunFileName, ProgramData.RunDatabaseExclusive,
                          readOnly || RunFileSwitch::PointedElsewhere());
}

}  // namespace tarvelin
