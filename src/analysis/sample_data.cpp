#include "analysis/sample_data.h"

#include <memory>
#include <utility>
#include <vector>

#include "analysis/analysis_driver.h"
#include "analysis/count_corrections.h"
#include "analysis/sample_counts_printout.h"
#include "analysis/wave_printouts.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/text.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "physics/line_results.h"
#include "physics/type_helpers.h"

namespace tarvelin {

namespace {

// Writes the count printouts of a loaded and corrected sample to the log.
void PrintCounts(const SampleRecord& sample) {
    const bool debug = Flags.DebugMode, detailed = debug || RunOptions.UseDetailedFlag;
    if (sample.Types == 3) {
        TypeWaveCounts(1, sample);
        if (detailed) TypeWaveCounts(2, sample);
        return;
    }
    TypeCounts(0, sample);
    TypeCounts(1, sample);
    if (debug) TypeCounts(2, sample);
    if (!detailed) return;
    TypeCounts(3, sample);
    TypeCounts(4, sample);
}

// Shows the intensities of the window's sample, loaded and corrected.
void ShowIntensities(AnalyzeView& view, AnalyzeRecords& records) {
    records.Context.LineResults.AnalysisLineUnselected.fill(false);
    SampleLoadGrid(GridTable::Intensities, view, records.Context.Analysis, records.Context.LineResults,
                   records.Sample);
}

// Loads the sample at `row` into the window's record, corrects its counts,
// prints them when asked to and shows its intensities.
void LoadAndShow(std::int16_t row, AnalyzeView& view, AnalyzeRecords& records, bool print = false) {
    DataGetMDBSample(row, records.Sample);
    DataCorrectData(0, records.Sample);
    if (print) PrintCounts(records.Sample);
    ShowIntensities(view, records);
}

// LoadAndShow of one sample of several: a sample the file or the count
// corrections refuse is left out, and the window keeps the sample it shows.
bool LoadAndShowOfSeveral(std::int16_t row, AnalyzeView& view, AnalyzeRecords& records, LeftOutSamples& left) {
    auto next = std::make_unique<SampleRecord>();
    if (!left.Load(row, *next)) return false;
    if (!left.Run(TypeLoadString(*next), [&] {
            DataCorrectData(0, *next);
            PrintCounts(*next);
        }))
        return false;
    records.Sample = std::move(*next);
    ShowIntensities(view, records);
    return true;
}

// The list is refilled so that the " * " of the labels follows, except in
// the middle of an analysis, which refreshes it when it ends.
void RefreshAfterStatusChange(AnalyzeView& view) {
    if (!Flags.AnalyzeInProgress && view.IsShown()) view.RefreshList();
}

}  // namespace

void SampleGetData(AnalyzeView& view, AnalyzeRecords& records) {
    AnalysisContext& context = records.Context;
    AnalyzeInitAnalysis(context.Analysis, context.LineResults);
    ZAFCalZbarLoadText(view, context.Analysis);
    std::int16_t first = 0;
    SampleCheckSampleList(view.AnalyzeList(), first);
    // The rows are taken before the first pause: a list refreshed meanwhile
    // does not change what is shown.
    const std::vector<std::int16_t> rows = view.AnalyzeList().SelectedRows();
    LeftOutSamples left;
    for (std::int16_t row : rows) {
        StatusFormLabel(ProgressWindow::AnalysisStatus, "Loading sample data for " + SampleGetString(row) + "...");
        PumpEvents();
        if (StatusFlags.AnalysisCancelFlag) throw Abort{};
        const bool several = rows.size() > 1;
        if (several) {
            if (!LoadAndShowOfSeveral(row, view, records, left)) continue;
        } else {
            LoadAndShow(row, view, records, true);
        }
        PumpEvents();
        if (several) view.PauseBetweenSamples();
    }
    left.Tell("SampleGetData");
}

void AnalyzeShowResults(AnalyzeView& view, const AnalysisContext& context, const SampleRecord& sample) {
    AnalyzeShowResults(view, view, context, sample);
}

void AnalyzeShowResults(SampleGridView& grid, ZAFTotalsView& totals, const AnalysisContext& context,
                        const SampleRecord& sample) {
    ZAFCalZbarLoadText(totals, context.Analysis);
    const int table = sample.FormulaElementFlags   ? GridTable::Formula
                      : sample.AtomicPercentFlags  ? GridTable::Atomic
                      : sample.DisplayAsOxideFlags ? GridTable::Oxide
                                                   : GridTable::Elemental;
    SampleLoadGrid(table, grid, context.Analysis, context.LineResults, sample);
}

void PacedResults::Show(const AnalysisContext& context, const SampleRecord& sample) {
    // A table that cannot be built leaves the totals already worked out to
    // be shown, as the window showed them before the refusal.
    Kept kept;
    try {
        AnalyzeShowResults(kept, kept, context, sample);
    } catch (...) {
        Place(std::move(kept));
        throw;
    }
    Place(std::move(kept));
}

void PacedResults::Place(Kept kept) {
    if (pace_.Offer()) {
        kept_ = {};
        ShowKept(kept);
    } else {
        kept_ = std::move(kept);
    }
}

void PacedResults::Flush() {
    if (!pace_.TakePending()) return;
    const Kept kept = std::exchange(kept_, {});
    ShowKept(kept);
}

void PacedResults::Restart() {
    pace_.Restart();
    kept_ = {};
}

void PacedResults::ShowKept(const Kept& kept) {
    for (const auto& [label, caption] : kept.captions) totals_.SetLabelCaption(label, caption);
    if (kept.grid) grid_.ShowSampleGrid(*kept.grid);
}

void SampleDeleteSample(std::int16_t mode, AnalyzeView& view, AnalyzeRecords& records) {
    constexpr std::string_view title = "SampleDeleteSample";
    std::int16_t first = 0;
    const std::int16_t count = SampleCheckSampleList(view.AnalyzeList(), first);
    const std::vector<std::int16_t> rows = view.AnalyzeList().SelectedRows();
    bool yesToAll = false;
    std::int16_t last = 0;
    // A sample the run refuses to read or to change is named in one box at
    // the end; the others are asked about and changed.
    LeftOutSamples left;
    try {
        for (std::int16_t row : rows) {
            if (!left.Load(row, records.Sample)) continue;
            const std::string label = SampleGetString(row);
            if (count == 1 && records.Sample.DataRows == 0) Fail(title, "No sample data for " + label);
            if (!yesToAll) {
                const std::int16_t answer =
                    MiscMsgBoxAll(title, (mode == 1 ? "Delete sample " : "Undelete sample ") + label + "?");
                if (answer == MsgBoxAllAnswer::Cancel) break;
                if (answer == MsgBoxAllAnswer::No) {
                    last = row;
                    continue;
                }
                yesToAll = answer == MsgBoxAllAnswer::YesToAll;
            }
            const bool changed = left.Run(
                label,
                [&] {
                    const SaveScope scope;
                    DataChangeStatus(mode == 1 ? 3 : 4, row);
                },
                mode == 1 ? "the run refused its deletion" : "the run refused its undeletion");
            if (changed) last = row;
        }
    } catch (const Abort&) {
        // The statuses already changed stay; the list shows them.
        RefreshAfterStatusChange(view);
        throw;
    }
    if (last > 0) {
        // The sample shown is not analysed: no totals of an earlier one stay.
        AnalyzeInitAnalysis(records.Context.Analysis, records.Context.LineResults);
        ZAFCalZbarLoadText(view, records.Context.Analysis);
        LoadAndShow(last, view, records);
    }
    RefreshAfterStatusChange(view);
    left.Tell(title);
}

void SampleDeleteLines(std::int16_t mode, AnalyzeView& view, AnalyzeRecords& records) {
    constexpr std::string_view title = "SampleDeleteLines";
    SampleRecord& sample = records.Sample;
    const std::string label = SampleGetString2(sample);
    // A combined sample's lines are the lines of several samples of the run;
    // its line numbers are those of its first sample only.
    const std::int16_t row = SampleGetRowOfSample(sample);
    if (row == 0)
        Fail(title, "Sample " + label +
                        " is not stored in the run (a combined sample exists in memory only). Show the data of "
                        "one of its samples to delete or undelete its lines.");
    if (sample.DataRows == 0) Fail(title, "No sample data for " + label);

    std::vector<std::int16_t> numbers;
    std::string list;
    for (int line = 1; line <= sample.DataRows; ++line) {
        if (!view.DataLineSelected(line)) continue;
        numbers.push_back(sample.Number[line]);
        if (!list.empty()) list += ", ";
        list += std::to_string(sample.Number[line]);
    }
    if (numbers.empty()) Fail(title, "Warning- no data lines are currently selected");

    const std::string question =
        (mode == 1 ? "Delete line(s) " : "Undelete line(s) ") + list + " in sample " + label + "?";
    const MsgBoxAnswer answer = Operator().MsgBox(
        question, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title);
    // The grid follows the file also when a status change fails half way.
    struct Reshow {
        std::int16_t row;
        AnalyzeView& view;
        AnalyzeRecords& records;
        void operator()() const {
            DataGetMDBSample(row, records.Sample);
            DataCorrectData(0, records.Sample);
            view.ShowDescription(TypeLoadDescription(records.Sample));
            view.ShowLineStatus(records.Sample);
            RefreshAfterStatusChange(view);
        }
    } reshow{row, view, records};
    try {
        if (answer == MsgBoxAnswer::Yes) {
            // The lines change together: a refusal leaves every one, and the
            // sample's deleted flag, as the file holds them.
            const SaveScope scope;
            DataChangeStatuses(mode == 1 ? 1 : 2, numbers);
        }
    } catch (const Abort&) {
        reshow();
        throw;
    }
    reshow();
}

namespace {

// Constant-initialised: the set-up editors' static initialiser may run first.
constinit SaveSetupsProcedure saveSetups = nullptr;

}  // namespace

SaveSetupsProcedure SetSaveSetupsProcedure(SaveSetupsProcedure procedure) {
    return std::exchange(saveSetups, procedure);
}

void AnalyzeSaveSetups(std::int16_t row) {
    if (!saveSetups) ThrowRunTimeError(kInvalidCall);
    saveSetups(row);
}

}  // namespace tarvelin
