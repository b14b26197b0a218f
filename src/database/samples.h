#pragma once
// The samples of the open run: the index of all samples, loading, saving and
// creating a sample, and storing the data lines an acquisition measures.
//
// A sample is addressed by its run row (Sample.RowOrder, 1 to 2000), which is
// also its row of SampleIndex. Every procedure opens the run file, works and
// closes it; writes run in one transaction. A failure is shown titled with
// the procedure's name and raises a refusal.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/sample_record.h"
#include "database/run_file_write.h"

namespace tarvelin {

// Rebuilds SampleIndex (with its counts and LastLineNumber) and
// RunStandardList from the run file `fileName`. The index reaches the
// highest stored row; rows below it that hold no sample (removed by another
// program) are named in the log unless `logGaps` is false.
void DataGetMDBIndex(const std::string& fileName);
void DataGetMDBIndex(const std::string& fileName, bool logGaps);

// Loads the last sample of the index of type `type` (1 to 3), or for 0 the
// last standard or unknown. Throws Abort without a message when there is none.
void DataGetLastSample(std::int16_t type, SampleRecord& sample);

// Loads the sample at run row `row`: its Sample, Element, Line and Multiple
// rows (no counts).
void DataGetMDBSampleOnly(std::int16_t row, SampleRecord& sample);

// The data lines of every sample of the run, read in one pass: their count
// and the times of the first and last line. Indexed by run row (element 0
// unused); a sample without lines keeps zeros.
struct SampleLineTimes {
    std::int16_t DataRows = 0;
    double FirstDateTime = 0;
    double LastDateTime = 0;
};
std::vector<SampleLineTimes> DataGetMDBLineTimes();

// Loads the whole sample at run row `row`: counts, energy-dispersive and
// integrated-intensity data, its fiducial set, derived flags and offsets,
// with the values of older run files converted to their present meaning.
void DataGetMDBSample(std::int16_t row, SampleRecord& sample);

// Writes the whole sample at run row `row`: mode 1 replaces the stored sample,
// any other mode adds it. Completes the record's energy-dispersive and
// integrated-intensity flags of a sample without data before writing.
void DataReplaceAddSample(std::int16_t mode, std::int16_t row, SampleRecord& sample);

// Adds the new sample at run row `row` with the other writes `with` of the
// same save (the current parameters brought up to it), in one transaction.
void DataAddSample(std::int16_t row, SampleRecord& sample, const std::vector<RunFileWrite>& with);

// A sample to write at its run row.
struct SampleReplacement {
    std::int16_t row = 0;
    SampleRecord* sample = nullptr;
};
// Replaces every stored sample at its row in one transaction: every request
// is checked before anything is written, and a failure on any sample leaves
// every sample of the run as it was. The writes `with` of the same save
// (its run options, its current parameters) go first into that transaction:
// a failure anywhere leaves them, too, as they were. With no sample they are
// still written, in one transaction.
void DataReplaceSamples(const std::vector<SampleReplacement>& samples, const std::vector<RunFileWrite>& with = {});

// An edit carried into several stored samples. `edit` is given each sample
// of `rows` in turn, loaded from the run; it refuses the whole edit by
// throwing Abort after its message (naming the sample and channel), and
// returns false for a sample it leaves as it is. Every sample is read and
// edited before any is written; the edited ones are then written together
// (DataReplaceSamples), so that a refusal or a failed write changes none.
// Returns the rows left as they were. The writes `with` of the same save go
// into the same transaction (DataReplaceSamples).
std::vector<std::int16_t> DataEditSamples(const std::vector<std::int16_t>& rows,
                                          const std::function<bool(std::int16_t row, SampleRecord& sample)>& edit,
                                          const std::vector<RunFileWrite>& with = {});

// Type 1 to 3 reserves the next index row for a new standard, unknown or
// wavescan and completes the record for DataReplaceAddSample at row
// NumberOfSamples (an unknown's or wavescan's fiducial set read from the
// position database, which the save stores with it: DataFiducialWrite). Type -1 to -3, after that write failed, takes the
// reservation back so the index is exactly as before; it then throws Abort.
void DataMakeNewSample(std::int16_t type, SampleRecord& sample);

// Takes back the sample at run row `row` when it is the run's last and
// holds no data line: its rows leave every table keyed by the sample's row,
// in one transaction, and the index is as before DataMakeNewSample reserved
// it. A sample with a line, or not the last, is kept: false.
bool DataRemoveEmptySample(std::int16_t row);

// Adds line `line` (1 to 50) of the record as a new Line row of the run.
void DataAddMDBLine(std::int16_t line, const SampleRecord& sample);

// Adds the counts of line `line` of the sample at run row `row`: for channel
// `chan`, or for every analysed channel when `chan` is 0, with their
// energy-dispersive rows and (all channels only) their integrated-intensity
// points.
void DataAddMDBCounts(std::int16_t chan, std::int16_t row, std::int16_t line, const SampleRecord& sample);

// Adds line `line` of the sample at run row `row` and the counts of all its
// analysed channels (with their energy-dispersive and integrated-intensity
// rows) in one transaction: after a failure, or the program killed half way,
// neither is in the run. A channel `chan` above 0 stores that channel's
// counts only (with its energy-dispersive row), for the acquisitions that
// fill a line one channel at a time: the channel that opens the line.
void DataAddMDBLineWithCounts(std::int16_t row, std::int16_t line, const SampleRecord& sample, std::int16_t chan = 0);

// Mode 1 deletes and 2 undeletes the line of run-wide number `number`; mode
// 3 deletes and 4 undeletes every line of the sample at run row `number`.
void DataChangeStatus(std::int16_t mode, std::int16_t number);
// The same for several lines or samples in one transaction: every one is
// found first, and a failure changes none.
void DataChangeStatuses(std::int16_t mode, const std::vector<std::int16_t>& numbers);

// Windows that list the run's samples (Analyze, Plot) subscribe here: when a
// line is stored outside an analysis, each subscriber refreshes its list (if
// shown) so the new last sample appears selected. A subscriber that fails
// throws Abort, which fails the store's procedure after the line is stored.
int SubscribeSampleListRefresh(std::function<void()> refresh);
void UnsubscribeSampleListRefresh(int subscription);
// Tells every subscriber; a new sample of the run does so too.
void NotifySampleListRefresh();

}  // namespace tarvelin
