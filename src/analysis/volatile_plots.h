#pragma once
// What the plots of the volatile-element fits show: the natural logarithm of
// a channel's intensity against the time elapsed since the first point, for
// an assigned calibration sample (one set) or for each line of a
// self-calibrating sample (one set per line), each with its least-squares
// straight line drawn by the graph.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/one_based.h"
#include "shell/sample_record.h"

namespace tarvelin {

struct VolatilePlotData {
    std::string Caption, GraphTitle, XTitle, YTitle;
    int Sets = 0, Points = 0;
    std::vector<std::vector<float>> X, Y;    // Sets x Points
    std::vector<std::vector<bool>> Missing;  // Sets x Points
    std::vector<std::string> Legends;        // one per set, or none
    std::vector<std::string> PointLabels;    // Points, or none
};

// The assigned-calibration plot of channel `chan` of `sample`: `points`
// elapsed times (seconds) and logarithms, from the fit of the channel's
// calibration sample. Failures throw Abort.
VolatilePlotData VolatilePlotFitData(Span1<const float> times, Span1<const float> logarithms, int points, int chan,
                                     const SampleRecord& sample);

// The self-calibration plot: line set s (1..`lines`) holds its elapsed times
// and logarithms in times[s] and logarithms[s] (points 1..`largest`, unused
// ones 0) and its line number in lineNumbers[s].
VolatilePlotData VolatilePlotFitSelfData(const std::vector<std::vector<float>>& times,
                                         const std::vector<std::vector<float>>& logarithms,
                                         const std::vector<std::int16_t>& lineNumbers, int largest, int lines,
                                         int chan, const SampleRecord& sample);

}  // namespace tarvelin
