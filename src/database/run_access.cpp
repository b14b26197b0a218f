#include "database/run_access.h"

#include "shell/errors.h"
#include "shell/files.h"
#include "shell/program_data.h"
#include "shell/settings.h"

namespace tarvelin {

void RequireRunFile(std::string_view title, std::string_view text) {
    if (Files.RunFileName.empty()) Fail(title, text);
}

Database OpenRunFile(bool readOnly) {
    return Database::Open(Files.RunFileName, ProgramData.RunDatabaseExclusive, readOnly);
}

float BeamUnitFactor() {
    const float factor = Settings.FaradayCountsToCurrentFactor;
    return factor == 0 ? 1.0f : factor;
}

}  // namespace tarvelin
