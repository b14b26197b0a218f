#include "database/run_access.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/program_data.h"
#include "base/settings.h"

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
