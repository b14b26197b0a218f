#pragma once
// The order in which the channels of one spectrometer are acquired: by
// channel number, by ascending or descending on-peak position, by the
// operator's own numbers, or, for a sample with per-channel conditions, in
// groups of equal conditions so the column changes as seldom as possible,
// the groups taken in one order shared by every spectrometer.

#include <cstdint>

#include "base/sample_record.h"

namespace tarvelin {

// Rule 0 channel number, 1 ascending and 2 descending on-peak position, 3 the
// present Order values ranked. Writes Order and CurOrderNumber of the
// analysed channels; a combined-conditions sample ignores the rule.
void GetOptOrder(int rule, SampleRecord& sample);
// The grouping by equal conditions of a combined-conditions sample.
void GetOptOrder2(SampleRecord& sample);

}  // namespace tarvelin
