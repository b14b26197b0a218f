#include "database/sample_offsets.h"

#include <utility>

#include "base/errors.h"

namespace tarvelin {

namespace {

// Constant-initialised, so an installation from another file's static
// initialiser can never be undone by this one's.
constinit SampleOffsetsProcedure installed = nullptr;

}  // namespace

SampleOffsetsProcedure SetSampleOffsetsProcedure(SampleOffsetsProcedure procedure) {
    return std::exchange(installed, procedure);
}

void SampleGetOffsets(int mode, SampleRecord& sample) {
    // A program linked without the spectrometer code would load samples with
    // stale offsets; stop at once instead.
    if (!installed) ThrowRunTimeError(kInvalidCall);
    installed(mode, sample);
}

}  // namespace tarvelin
