/*
 * Stores the step text before events run, so they see it.
 */
#include "shell/analysis_status.h"

#include "shell/waits.h"

namespace tarvelin {

void StatusAnalysisStep(std::string_view text) {
    StatusAnalysis.Label1 = std::string(text);
    MiscDoEvents(1);
}

}  // namespace tarvelin
