#pragma once
// The sample lists of the windows: the run's samples of one type as list
// items (label and run row), and the entry check of every command on the
// selected samples.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelin {

struct SampleListItem {
    std::string Text;       // the sample's label
    std::int16_t Row = 0;   // its run row
};

// The items of every run row of `type` (1 standards, 2 unknowns, 3 wavescans;
// 0 every row, deleted samples included), in run order.
std::vector<SampleListItem> AnalyzeUpdateList(int type);

// The entry check of a command on the selected samples: none selected is
// refused with "No sample(s) was selected" (Abort).
void SampleCheckSampleList(std::size_t selectedCount);

}  // namespace tarvelin
