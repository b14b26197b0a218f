#pragma once
// Volatile-element calibrations of the open run: series of short on-peak
// counts with their times, one series per sample row, data line and channel,
// from which the analysis extrapolates an element's intensity back to the
// start of its count; and each sample's kind of calibration (0 none, 1 self
// calibration, 2 assigned calibration).

#include <cstdint>
#include <vector>

#include "base/sample_record.h"
#include "database/run_file_write.h"

namespace tarvelin {

// True when the run holds a point of the series.
bool DataVolatileCheckSelfData(std::int16_t row, std::int16_t line, std::int16_t chan);

// Fills `dateTimes` and `counts` (entries 1..n at [0..]) with the series in
// ascending order and returns n. A series without points is refused.
std::int16_t DataVolatileGetData(std::int16_t row, std::int16_t line, std::int16_t chan,
                                 std::vector<double>& dateTimes, std::vector<double>& counts);

// True when the sample at run row `row` was acquired as an assigned calibration.
bool DataVolatileCheckAssignedType(std::int16_t row);

// True when the sample at run row `row` has a good data line.
bool DataVolatileCheckAssignedData(std::int16_t row);

// Stores the sample's VolatileAcquisitionTypes in its Sample row (runs that
// have the column only).
void DataVolatileUpdateAcquisitionFlag(const SampleRecord& sample);
// The same as one write of a save of several tables; `sample` must outlive
// the save.
RunFileWrite DataVolatileUpdateAcquisitionFlagWrite(const SampleRecord& sample);

// Stores the volatile calibration samples (VolatileCorrectionUnks) of the
// analysed channels of the sample at run row `row`, and nothing else, in one
// transaction.
void DataVolatileUpdateAssignments(std::int16_t row, const SampleRecord& sample);
// The same as one write of a save of several tables; `sample` must outlive
// the save.
RunFileWrite DataVolatileUpdateAssignmentsWrite(std::int16_t row, const SampleRecord& sample);

// Stores point `order` (1 to 50) of a series; point 1 starts a new series,
// replacing the old one.
void DataVolatileSendData(std::int16_t row, std::int16_t line, std::int16_t chan, std::int16_t order, float onCount,
                          float onTime, double dateTime);

}  // namespace tarvelin
