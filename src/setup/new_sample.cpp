/*
 * Copies the shared working sample record out to a caller or in from one.
 */
#include "setup/new_sample.h"

namespace tarvelin {

void NewLoadSample(SampleRecord& sample) { sample = NewSample.NewWorkingSample; }

void NewSaveSample(const SampleRecord& sample) { NewSample.NewWorkingSample = sample; }

}  // namespace tarvelin
