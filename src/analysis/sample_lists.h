#pragma once
// The sample lists of the windows that act on "the selected samples" and
// the good/deleted column of the data grids. A list and a grid are held here
// as the state of their controls; a window shows that state and writes the
// operator's selection back, so the procedures run the same with or without
// a window on screen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/run_lists.h"
#include "base/sample_record.h"

namespace tarvelin {

// The type options of a window with a sample list; with none of the three
// on, every row is listed.
struct SampleTypeOptions {
    bool OptionStandard = false;
    bool OptionUnknown = false;
    bool OptionWavescan = false;
};

// A multi-select list of samples: each item's text is the sample's label,
// its item data the sample's run row.
struct SampleListBox {
    std::vector<std::string> Items;
    std::vector<std::int16_t> ItemData;
    std::vector<bool> Selected;
    int ListIndex = -1;  // the current item, -1 when none
    // A list AnalyzeUpdateList filled: the type options it listed and the
    // run lists it read (RunListsReadFrom); a list filled otherwise has none.
    std::optional<SampleTypeOptions> FilledFor;
    RunListsSource FilledFrom;

    std::size_t ListCount() const { return Items.size(); }
    void Clear();
    void AddItem(std::string text, std::int16_t row);
    // The run rows of the selected items, in list order.
    std::vector<std::int16_t> SelectedRows() const;
};

// The cells of a grid as text, [row][column]; row 0 and column 0 are the
// fixed heading row and column.
using GridCells = std::vector<std::vector<std::string>>;

// Refills `list` from the run's sample index, filtered by the type options.
// `keep` 1 keeps the selection of every sample that is still listed (samples
// are known by their run row, so a list whose order or filter changed
// selects the same samples); `keep` 0 selects the last item and makes it
// current. A failure is shown titled "AnalyzeUpdateList" and raises a refusal.
void AnalyzeUpdateList(int keep, const SampleTypeOptions& options, SampleListBox& list);

// A list AnalyzeUpdateList filled, listed again (keeping the selection)
// when the run's samples are no longer those it was filled from: a sample
// another program removed leaves it, one it added is listed unselected.
void SampleListKeepCurrent(SampleListBox& list);

// The number of selected items and the run row of the first of them in list
// order. With nothing selected: the warning "No sample(s) was selected" and
// Abort.
std::int16_t SampleCheckSampleList(const SampleListBox& list, std::int16_t& firstRow);

// Writes "Line" into the top-left cell and, in column 0 of rows
// 1..DataRows, each line's number followed by " G" (good), " U" (good but
// left out of an analysis of selected lines, as `unselected` marks it) or
// " B" (deleted), growing the grid as needed.
void SampleLoadLineStatus(GridCells& grid, const SampleRecord& sample, const PerLine<bool>* unselected = nullptr);

// The Analyze window's "Add To Setup": saves the samples of run rows `rows`
// as sample setups. The setup editors install the procedure; without one
// the operator is told it is not available.
using AddToSetupsProcedure = void (*)(const std::vector<std::int16_t>& rows);
AddToSetupsProcedure SetAddToSetupsProcedure(AddToSetupsProcedure procedure);
void AnalyzeAddToSetups(const std::vector<std::int16_t>& rows);

}  // namespace tarvelin
