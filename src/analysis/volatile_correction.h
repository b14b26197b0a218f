#pragma once
// Volatile-element correction: the decay (or growth) of an element's
// intensity under the beam, fitted as a straight line of ln(intensity)
// against elapsed time, either from a separate calibration sample measured
// on one spot (assigned calibration) or from the short counts stored with
// each data line (self calibration). The slope goes into the channel's
// SampleRecord.VolatileFitSlope for the outer iteration to apply.
//
// Every procedure shows its failure titled with its own name and raises a refusal.

#include <cstdint>
#include <vector>

#include "base/one_based.h"
#include "base/sample_record.h"
#include "database/run_file_write.h"

namespace tarvelin {

inline constexpr int MAXVOLATILEPOINTS = 50;  // points of one series

// The points of one fit: elapsed seconds from the first point and the
// natural logarithm of the intensity, point k at [k - 1].
struct VolatileFitPoints {
    std::vector<float> Times;
    std::vector<float> Logarithms;
    int PointCount() const { return static_cast<int>(Times.size()); }
};

// The self-calibration points of every good line of one channel, one set per
// line: set s holds line LineNumbers[s]; slots beyond a line's own points are 0.
struct VolatileSelfFits {
    Array1<Array1<float, MAXVOLATILEPOINTS>, MAXROW> Times{};       // [set][point]
    Array1<Array1<float, MAXVOLATILEPOINTS>, MAXROW> Logarithms{};  // [set][point]
    PerLine<std::int16_t> LineNumbers{};
    int LargestPointCount = 0;
    int NumberOfLines = 0;
};

// Assigned calibration of channel `chan` of `sample` from the unknown numbered
// `calibrationNumber`. Fewer than 2 usable points leave a slope of 0 and log
// that no volatile correction is applied on the channel.
void VolatileCalculateFit(std::int16_t calibrationNumber, VolatileFitPoints& fit, int chan, SampleRecord& sample);

// Self calibration of channel `chan` on data line `line` (1..DataRows) from
// the line's stored points; `lineNumber` gets the line's number.
void VolatileCalculateFitSelf(VolatileFitPoints& fit, std::int16_t& lineNumber, int line, int chan,
                              SampleRecord& sample);

// Self calibration of channel `chan` on every good line; the channel's slope
// becomes the mean slope of the lines that could be fitted.
void VolatileCalculateFitSelfAll(VolatileSelfFits& fits, int chan, SampleRecord& sample);

// After an unknown was acquired with self calibration: assigns the run's last
// sample to itself on its first-acquired channels (those matching the previous
// self-calibration unknown's volatile channels, when there is one). Stores
// only the changed assignments, in one transaction, with the writes `with`
// of the same save.
void VolatileUpdateSelfCalibration(const std::vector<RunFileWrite>& with = {});

// True when the run's last sample has a first-acquired channel calibrated on
// itself. A load failure raises a refusal.
bool VolatileCheckSelfCalibration();

}  // namespace tarvelin
