#pragma once
// Element dead times written into the stored channels of a sample, and the
// digitized stage points of a sample (table Digitize).

#include <cstdint>
#include <vector>

#include "database/run_file_write.h"

namespace tarvelin {

// Sets the stored dead time (seconds) of one spectrometer's channels of the
// sample in run row `row`: for a tunable spectrometer (scaler above
// NumberOfFixedSpecs) its channels on that motor; for a fixed one its channels
// on motor 0 with the spectrometer's element and x-ray line. Samples loaded in
// memory keep their old dead times. Failures are shown titled
// "DataUpdateDeadTime" and raise a refusal.
void DataUpdateDeadTime(std::int16_t row, std::int16_t scaler, float deadTime);
// The same for several rows in one write: all of them or, on a failure, none.
void DataUpdateDeadTimes(const std::vector<std::int16_t>& rows, std::int16_t scaler, float deadTime);

// The stage points of one sample: point i (1 to Count) is element i - 1 of
// each coordinate list.
struct DigitizedPoints {
    std::int16_t Count = 0;
    std::vector<float> X, Y, Z, W;
};

// Mode 1 loads the points of the sample in run row `row` (a sample without
// points gives a count of 0 and leaves the lists as they were); mode 2 stores
// them, refusing a row that is not in the run or that already has points.
// Failures are shown titled "DataDigitized" and raise a refusal; a load that
// fails changes nothing.
void DataDigitized(std::int16_t mode, std::int16_t row, DigitizedPoints& points);
// The store of mode 2 as a write of a save of several tables (a new sample
// and its boundary): refused, as mode 2 refuses, when the row has points.
RunFileWrite DataDigitizedWrite(std::int16_t row, DigitizedPoints points);

}  // namespace tarvelin
