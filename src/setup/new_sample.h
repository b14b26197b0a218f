#pragma once
// The working records of the new-sample routine and the hand-over from the
// choosers (the element setup database, the sample-setup and file-setup
// windows), which deliver their result by writing the working record.
// The routine itself needs the acquisition and lives there
// (acquisition/new_sample.h).

#include "base/sample_record.h"

namespace tarvelin {

struct NewSampleState {
    // The sample being prepared: filled from the base sample, changed by the
    // setups and the dialog, copied into the caller's record before it is
    // written.
    SampleRecord NewWorkingSample;
    // The run's last sample while conditions are copied; each setup in turn
    // while a multiple setup is combined; the work record of quick standards.
    SampleRecord NewScratchSample;
    // A sample or multiple setup / a file setup was applied to the sample
    // being made; both cleared when a creation starts.
    bool NewSampleSetupLoadedFlag = false;
    bool NewFileSetupLoadedFlag = false;
    // The off-peak MAN note of the quick standards is shown once per
    // program run.
    bool NewQuickStandardNoticeShown = false;
    // A parameter editor changed the current acquisition parameters while
    // the run's current sample had data; every successful creation clears it.
    bool CurrentParametersChangedFlag = false;
};

inline NewSampleState NewSample;

// Copies the working record into `sample`.
void NewLoadSample(SampleRecord& sample);
// Copies `sample` into the working record.
void NewSaveSample(const SampleRecord& sample);

}  // namespace tarvelin
