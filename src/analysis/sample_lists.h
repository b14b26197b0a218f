#pragma once
// The sample lists of the windows that act on "the selected samples": the
// items (label and run row) of the run's samples of one type, and the entry
// check every such command makes. The window keeps its list box in step with
// a SampleList; the procedures here work on the SampleList alone.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelin {

struct SampleListItem {
    std::string Text;       // SampleGetString of the row
    std::int16_t Row = 0;   // run row, 1 to NumberOfSamples
    bool Selected = false;
};

struct SampleList {
    std::vector<SampleListItem> Items;
    int Current = -1;  // the focus item, -1 for none
};

// Refills `list` with the run's samples of type `type` (1 standards, 2
// unknowns, 3 wavescans; 0 every sample, deleted ones included). With `keep`
// 1 the samples selected before stay selected (matched by run row), new ones
// unselected; with `keep` 0 the last item becomes current and selected.
// Failures are shown titled "AnalyzeUpdateList" and throw Abort.
void AnalyzeUpdateList(int keep, int type, SampleList& list);

// The number of selected items and the run row of the first of them in list
// order. None selected: the warning "No sample(s) was selected" titled
// "SampleCheckSampleList" and Abort.
void SampleCheckSampleList(const SampleList& list, int& count, std::int16_t& first);

// The run rows of the selected items in list order.
std::vector<std::int16_t> SampleSelectedRows(const SampleList& list);

}  // namespace tarvelin
