#pragma once
// What the Analyze window works on and what it shows: its records, held
// apart from the window so that a calculation that runs while the window is
// closed keeps them; the window as the commands see it; and the commands that
// show the raw data of the selected samples and delete or undelete samples
// and data lines. Deleting never removes anything: it sets the status of
// data lines in the run file, and undeleting sets it back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/sample_grid.h"
#include "analysis/sample_lists.h"
#include "base/human_pace.h"
#include "base/sample_record.h"
#include "physics/zaf_setup.h"

namespace tarvelin {

// The records of the Analyze window: the calculation's context, the sample
// loaded last (shown, analysed, deleted from) and the standard sample the
// analysis loads standards into. A command that runs holds a reference to
// them (std::shared_ptr), so they outlive a window closed meanwhile.
struct AnalyzeRecords {
    AnalysisContext Context;
    SampleRecord Sample;
    SampleRecord StdSample;
};

// The Analyze window as its commands see it.
class AnalyzeView : public SampleGridView, public ZAFTotalsView {
public:
    // The sample list (the run rows of its items and their selection).
    virtual const SampleListBox& AnalyzeList() = 0;
    // Whether row `line` of the data grid is selected.
    virtual bool DataLineSelected(int line) = 0;
    // Writes the description label.
    virtual void ShowDescription(std::string_view text) = 0;
    // Rewrites the line-status column of the data grid from the sample.
    virtual void ShowLineStatus(const SampleRecord& sample) = 0;
    // Whether the window is shown.
    virtual bool IsShown() = 0;
    // Refills the sample list keeping the selection (AnalyzeUpdateList, keep 1).
    virtual void RefreshList() = 0;
    // The pause between two samples that the operator may have asked for.
    virtual void PauseBetweenSamples() {}
};

// Shows the results of the sample just analysed: the totals, and the grid
// table of the last basis the sample reports (elemental, then oxide, atomic
// and formula as it asks), whose conversion AnalysisRecord.LineConvertedPercents
// holds.
void AnalyzeShowResults(AnalyzeView& view, const AnalysisContext& context, const SampleRecord& sample);
void AnalyzeShowResults(SampleGridView& grid, ZAFTotalsView& totals, const AnalysisContext& context,
                        const SampleRecord& sample);

// The results of each sample of a batch as the Analyze window shows them, at
// a human pace: each sample's totals and grid are worked out as it is
// analysed (a failure is raised then, as it would be when shown), and shown
// when due (HumanPace); the last ones are kept and shown by Flush when the
// batch ends, however it ends, so the window ends on the last sample
// analysed.
class PacedResults {
public:
    PacedResults(SampleGridView& grid, ZAFTotalsView& totals) : grid_(grid), totals_(totals) {}

    void Show(const AnalysisContext& context, const SampleRecord& sample);
    // Shows what is kept, if anything.
    void Flush();
    // A new batch: its first sample is shown at once.
    void Restart();

private:
    // The captions and the grid as the window is to show them.
    class Kept final : public SampleGridView, public ZAFTotalsView {
    public:
        void ShowSampleGrid(const SampleGridTable& table) override { grid = table; }
        void SetLabelCaption(std::string_view label, std::string_view caption) override {
            captions.emplace_back(label, caption);
        }
        std::vector<std::pair<std::string, std::string>> captions;
        std::optional<SampleGridTable> grid;
    };
    void Place(Kept kept);
    void ShowKept(const Kept& kept);

    SampleGridView& grid_;
    ZAFTotalsView& totals_;
    HumanPace pace_;
    Kept kept_;
};

// "Data": loads, corrects and shows the intensities of each selected sample
// in turn. Of several, one the file cannot load or whose counts are refused
// is named in the log and in one box at the end, and the others are shown.
// The analysis status window's Cancel stops it between samples without a
// message (Abort).
void SampleGetData(AnalyzeView& view, AnalyzeRecords& records);

// Mode 1 deletes, 2 undeletes every line of each selected sample, asking
// about each one (Yes, No, Yes To All, Cancel); then shows the last sample
// handled.
void SampleDeleteSample(std::int16_t mode, AnalyzeView& view, AnalyzeRecords& records);

// Mode 1 deletes, 2 undeletes the data lines selected in the data grid of
// the sample loaded last, after one question naming the lines and the
// sample; refused for a sample with no run row of its own (a combined
// sample).
void SampleDeleteLines(std::int16_t mode, AnalyzeView& view, AnalyzeRecords& records);

// "Save Setups": the element setups of the standards assigned to the sample of
// run row `row` go to the element setup database. That work belongs to the
// set-up editors, a layer above; they install it (SetupLoadAssignedStandardSetups)
// before the program starts. Returns the procedure replaced.
using SaveSetupsProcedure = void (*)(std::int16_t row);
SaveSetupsProcedure SetSaveSetupsProcedure(SaveSetupsProcedure procedure);
void AnalyzeSaveSetups(std::int16_t row);

}  // namespace tarvelin
