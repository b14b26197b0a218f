#include "physics/alpha_factors.h"

#include "shell/errors.h"

namespace tarvelin {

// The alpha-factor corrections come with their own selection window; until
// then a run that selects them is told so rather than given numbers.
void AFactorStd(int /*standardIndex*/, AnalysisRecord& /*analysis*/, const SampleRecord& /*sample*/,
                SampleRecord& /*standard*/) {
    Fail("AFactorStd",
         "Alpha-factor corrections are not available in this version of Tarvelin yet. Select a ZAF or "
         "Phi-Rho-Z correction from the Analytical menu.");
}

}  // namespace tarvelin
