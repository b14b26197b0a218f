#pragma once
// Correction of the standards' own intensities for the elements that
// interfere with a channel's line: the assigned standard may contain an
// interferer, whose contribution, scaled from the interference standard, is
// taken off every standardisation set.

#include "analysis/analysis_context.h"
#include "base/sample_record.h"

namespace tarvelin {

// Subtracts the interference contributions from the standard drift arrays.
// The interference standard's intensity is taken at the time of each set of
// the assigned standard. Failures raise a refusal with the arrays partly
// corrected (the caller's reload flag stays set).
void UpdateStdInterferences(AnalysisContext& context, const SampleRecord& sample);

}  // namespace tarvelin
