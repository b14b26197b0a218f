#pragma once
// Estimates which emission lines of the other elements of a sample fall on
// the on-peak (mode 0), high off-peak (1) or low off-peak (2) position of an
// analysed channel, and how large each is against the analysed line: a worst
// case with the analysed element at 0.1 wt% and every other at 100 wt%. The
// candidates come from the line database for a window around the channel.

#include <string>

#include "base/sample_record.h"

namespace tarvelin {

// The report for a channel of a sample (a working copy is checked and
// changed), with the run's interference settings. Failures are shown and
// raise a refusal.
std::string Interf2LoadElement(int mode, int chan, const SampleRecord& sample);

// The report for channel `chan` (0 every analysed channel).
std::string Interf2Calculate(int mode, int chan, float searchRange, float peakWidth, float minimumOverlap,
                             float phaDiscrimination, const SampleRecord& sample);

// The Gaussian overlap of a line at `lineLambda` with a channel at
// `channelLambda`: exp(-0.5 ((channel - line) / width)^2).
float Interf2GetOverlap(float lineLambda, float channelLambda, float width);

}  // namespace tarvelin
