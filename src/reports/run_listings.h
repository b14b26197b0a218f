#pragma once
// The Run menu's listings of the open run, written to the log: the run
// summary with the current sample's acquisition parameters, the sample names
// with their first and last line times, the average intensities of every
// standard, and the published compositions of the run's standards. Each
// shows its failures titled with its own name and raises a refusal; the lines
// already written stay.

#include "base/sample_record.h"

namespace tarvelin {

// The run header, the correction selections and, for the last sample of the
// run, its acquisition parameters in five sections.
void TarvFormTypeSummary();

// Every sample of the run: its row, label and first and last line times.
void SampleOutputNames();

// The average corrected intensities of every standard with good lines, one
// row each, with an element heading wherever the setup changes. A Cancel of
// the analysis status window stops it without a message.
void TarvFormTypeIntensities();

// The published composition of every standard of the run's standard list.
void TarvFormTypeStandards();

// The same over `sample`, overwritten by each standard in turn. A standard
// the standards database does not give is named in the log and in one box
// at the end, and the standards after it are listed.
void TypeStandards(SampleRecord& sample);

// One loaded standard: its label and the run's take-off and voltage, then
// one row of element labels and one of weight percents (no blocks).
void TypeStandard(SampleRecord& sample);

}  // namespace tarvelin
