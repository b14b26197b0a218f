#pragma once
// What the plots of the volatile-element fits show: the natural logarithm of
// a channel's intensity against the time elapsed since the first point, for
// an assigned calibration sample (one set) or for each line of a
// self-calibrating sample (one set per line), each with its least-squares
// straight line drawn by the graph.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/volatile_correction.h"
#include "base/sample_record.h"

namespace tarvelin {

struct VolatilePlotData {
    std::string Caption, GraphTitle, XTitle, YTitle;
    int Sets = 0, Points = 0;
    std::vector<std::vector<float>> X, Y;    // Sets x Points
    std::vector<std::vector<bool>> Missing;  // Sets x Points
    std::vector<std::string> Legends;        // one per set, or none
    std::vector<std::string> PointLabels;    // Points, or none
};

// The assigned-calibration plot of channel `chan` of `sample`: the points of
// the fit of the channel's calibration sample. Failures raise a refusal.
VolatilePlotData VolatilePlotFitData(const VolatileFitPoints& fit, int chan, const SampleRecord& sample);

// The self-calibration plot: one set per fitted line of the channel.
VolatilePlotData VolatilePlotFitSelfData(const VolatileSelfFits& fits, int chan, const SampleRecord& sample);

}  // namespace tarvelin
