#pragma once
// Pieces every log printout and many messages share: the one-line label of
// a sample and the blocks of channels a table prints in.

#include <cstdint>
#include <string>

#include "base/analysis_record.h"
#include "base/sample_record.h"
#include "physics/statistics.h"

namespace tarvelin {

// The sample label of messages and printouts: "St    5 Set   1 name",
// "St    5 name" for a standard of set 0 or less, "Un    5 name",
// "Wa    5 name"; empty for any other type; a combined sample's name alone.
std::string TypeLoadString(const SampleRecord& sample);

// The description block: the label; unless the sample keeps its conditions
// per channel, a line break and "TakeOff =  40   KiloVolts =  15", for a
// sample of the run (set above 0) followed by "    Beam Current =  30   Beam
// Size =  1" and, with a column condition method, a line with the method and
// its string; last, when there is one, a line break and the description.
std::string TypeLoadDescription(const SampleRecord& sample);

// The first and last channel of printout block `block` (from 1): kind 1 the
// analysed channels, 2 all channels, 3 the channels after the analysed ones,
// in blocks of 8 (4 for a wavescan). For kind 3 `last` holds the last
// channel of the previous block when `block` is 2 or more. With the extended
// format block 1 holds the whole range and later blocks start beyond it.
void TypeGetRange(int kind, int block, std::int16_t& first, std::int16_t& last, const SampleRecord& sample);

// Turns the square-root row of `average` (the square root of each analysed
// channel's mean rate) into the counting one sigma of that mean: divided by
// the square root of the mean beam the channel's rates were normalised by
// over the good lines (SampleMeanLineBeam) over the nominal beam, when both
// are nonzero and the counts are corrected, and by the square root of the channel's mean count time
// over the good lines of kind `kind` (0 the mean of high and low off-peak,
// 1 on-peak, 2 high off-peak, 3 low off-peak), when that is nonzero. Without
// a usable time or beam the unadjusted root stays.
void TypeAdjustSquareRoots(int kind, AverageRecord& average, const SampleRecord& sample);

}  // namespace tarvelin
