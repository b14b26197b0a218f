/*
 * Fills and refreshes sample lists from the run's sample index, reads their selection, and labels
 * the data lines of a grid. A refill remembers samples by run row, clears the list, rereads the
 * index and then restores the selection; it also records the options and run lists used, which
 * SampleListKeepCurrent later compares to decide whether to refill. A replaceable procedure
 * handles adding samples to setups.
 */
#include "analysis/sample_lists.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/errors.h"
#include "base/operator.h"
#include "base/window_registry.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "database/run_lists_kept.h"
#include "database/sample_rows.h"

namespace tarvelin {

void SampleListBox::Clear() {
    Items.clear();
    ItemData.clear();
    Selected.clear();
    ListIndex = -1;
    FilledFor.reset();
    FilledFrom = {};
}

void SampleListBox::AddItem(std::string text, std::int16_t row) {
    Items.push_back(std::move(text));
    ItemData.push_back(row);
    Selected.push_back(false);
}

std::vector<std::int16_t> SampleListBox::SelectedRows() const {
    std::vector<std::int16_t> rows;
    for (std::size_t k = 0; k < Items.size(); ++k)
        if (Selected[k]) rows.push_back(ItemData[k]);
    return rows;
}

void AnalyzeUpdateList(int keep, const SampleTypeOptions& options, SampleListBox& list) {
    RunTimeGuard("AnalyzeUpdateList", [&] {
        const std::vector<std::int16_t> before = list.SelectedRows();
        const std::set<std::int16_t> selected(before.begin(), before.end());
        const bool hadCurrent = list.ListIndex >= 0 && static_cast<std::size_t>(list.ListIndex) < list.ListCount();
        const std::int16_t current = hadCurrent ? list.ItemData[static_cast<std::size_t>(list.ListIndex)] : 0;
        list.Clear();
        // The run's samples as the file holds them now.
        DataRunListsCurrent();
        // Recorded after the clearing, which would erase it, and after the run lists are brought
        // up to date, so it names the lists the loop reads.
        list.FilledFor = options;
        list.FilledFrom = RunListsReadFrom;
        const auto& ix = SampleIndex;
        for (int row = 1; row <= ix.NumberOfSamples; ++row) {
            if (!ix.HoldsSample(row)) continue;
            const int type = ix.SampleTypes[row];
            // The filters combine, so a row must pass each option that is on: with both standard
            // and unknown on, nothing is listed.
            if (options.OptionStandard && type != 1) continue;
            if (options.OptionUnknown && type != 2) continue;
            if (options.OptionWavescan && type != 3) continue;
            list.AddItem(SampleGetString(static_cast<std::int16_t>(row)), static_cast<std::int16_t>(row));
        }
        if (list.ListCount() == 0) return;
        if (keep == 1) {
            for (std::size_t k = 0; k < list.ListCount(); ++k) {
                list.Selected[k] = selected.contains(list.ItemData[k]);
                // If the former current sample is no longer listed, ListIndex stays at the -1 that
                // Clear set.
                if (hadCurrent && list.ItemData[k] == current) list.ListIndex = static_cast<int>(k);
            }
        } else {
            list.ListIndex = static_cast<int>(list.ListCount()) - 1;
            list.Selected.back() = true;
        }
    });
}

void SampleListKeepCurrent(SampleListBox& list) {
    if (!list.FilledFor) return;
    DataRunListsCurrent();
    if (list.FilledFrom == RunListsReadFrom) return;
    // A copy is needed because the refill clears FilledFor while it still reads the options it was
    // passed.
    const SampleTypeOptions options = *list.FilledFor;
    AnalyzeUpdateList(1, options, list);
}

std::int16_t SampleCheckSampleList(const SampleListBox& list, std::int16_t& firstRow) {
    const std::vector<std::int16_t> rows = list.SelectedRows();
    // Set before the refusal, so the caller's variable is 0 when nothing is selected.
    firstRow = rows.empty() ? 0 : rows.front();
    if (rows.empty()) Fail("SampleCheckSampleList", "No sample(s) was selected");
    return static_cast<std::int16_t>(rows.size());
}

void SampleLoadLineStatus(GridCells& grid, const SampleRecord& sample, const PerLine<bool>* unselected) {
    RunTimeGuard("SampleLoadLineStatus", [&] {
        // One row more than the data lines, for the heading: 12 lines need 13 rows. A negative
        // count is taken as 0.
        const std::size_t rows = static_cast<std::size_t>(std::max<int>(sample.DataRows, 0)) + 1;
        if (grid.size() < rows) grid.resize(rows);
        // Only rows without cells get one; wider rows, such as those of a prepared table, keep
        // their columns.
        for (auto& row : grid)
            if (row.empty()) row.resize(1);
        grid[0][0] = "Line";
        // A non-zero status gives " G" whatever the marks say; " U" needs status 0 and a mark.
        for (int j = 1; j <= sample.DataRows; ++j)
            grid[static_cast<std::size_t>(j)][0] =
                Str(static_cast<int>(sample.Number[j])) +
                (sample.Status[j] ? " G" : unselected && (*unselected)[j] ? " U" : " B");
    });
}

namespace {
// Initialized at compile time, so a procedure installed during static initialization is not
// overwritten afterwards.
constinit AddToSetupsProcedure InstalledAddToSetups = nullptr;
}  // namespace

// Returns the procedure replaced, so a caller can put it back; null restores the message.
AddToSetupsProcedure SetAddToSetupsProcedure(AddToSetupsProcedure procedure) {
    return std::exchange(InstalledAddToSetups, procedure);
}

void AnalyzeAddToSetups(const std::vector<std::int16_t>& rows) {
    if (InstalledAddToSetups) {
        InstalledAddToSetups(rows);
        return;
    }
    Operator().MsgBox(WindowNotBuiltText("sample setup editor"), MsgBoxStyle::Information, "AnalyzeAddToSetups");
}

}  // namespace tarvelin
