#pragma once
// The open run's sample index, standard list and empirical MACs and APFs
// are kept beside the run file; they follow the file's change count, so
// that what another program adds, removes or changes in the run is seen by
// the next command as a fresh open of the run sees it.

#include <cstdint>

namespace tarvelin {

// Reads the open run's sample index, its standard list (named from the
// standards database) and its empirical MACs and APFs as an open of the run
// reads them, and records the file's change count they were read under
// (RunListsReadFrom) and the standard list as the file gave it
// (RunStandardListReadFrom). A failure is shown and raises a refusal; the
// lists are then as they were, and not taken as read.
void DataReadRunLists();

// The index and the empirical values as the open run's file holds them
// now: read again unless the file's change count (RunFileChangeCount) is
// still the one they were read under. The standard list read again is the
// file's as an open reads it, with what the program added to or removed
// from its own list since the last reading (RunStandardListReadFrom) kept:
// those are stored with the run's next save. A failed read leaves every
// list as it was. Gives that count, 0 with no run open. In a batch of
// readings the count is the batch's own and costs no reading of the file.
std::uint64_t DataRunListsCurrent();

}  // namespace tarvelin
