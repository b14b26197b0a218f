/*
 * Prints the standard sets behind each selected sample, going through the selection once with one
 * sample record and one standard record that are reused for every row. A setup cache, first primed
 * with a blank record, decides whether a loaded sample differs from the last one and so needs
 * listing. A single selection lets failures reach the caller, while several go through the
 * left-out collector, which gathers failures and reports them after the loop.
 */
#include "analysis/standard_intensities.h"

#include <memory>

#include "analysis/analysis_context.h"
#include "analysis/sample_lists.h"
#include "analysis/standard_listing.h"
#include "analysis/standard_preparation.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "physics/type_helpers.h"

namespace tarvelin {

void SampleTypeIntensities(AnalyzeWindowControls& window) {
    constexpr std::string_view title = "SampleTypeIntensities";
    std::int16_t firstRow = 0;
    const int selected = SampleCheckSampleList(window.ListAnalyze, firstRow);
    auto sample = std::make_unique<SampleRecord>();
    auto standard = std::make_unique<SampleRecord>();
    auto cache = std::make_unique<AnalysisSetupCache>();
    InitSample(*sample);
    UpdateChangedSample(*sample, *cache);

    IOWriteLog("");
    IOWriteLog("Selected Samples...");
    // Several samples: one the file or the listing refuses is named, and the
    // samples after it are listed.
    LeftOutSamples left;
    const bool several = selected > 1;
    // The rows are taken before the first pause: the list may change meanwhile.
    for (std::int16_t row : window.ListAnalyze.SelectedRows()) {
        const std::string label = RunTimeGuard(title, [&] {
            // Tested before the row is used as an index into SampleTypes below.
            if (row < 1 || row > SampleIndex.NumberOfSamples) ThrowRunTimeError(kSubscriptOutOfRange);
            return SampleGetString(row);
        });
        if (SampleIndex.SampleTypes[row] == 3) {
            if (!several) Fail(title, "No standard intensities for wavescan sample " + label);
            continue;
        }
        IOWriteLog(label);
        if (several) {
            if (!left.Load(row, *sample)) continue;
        } else {
            DataGetMDBSample(row, *sample);
            if (sample->AnalyzedChannelCount == 0) Fail(title, "No element data for sample " + label);
        }
        bool listed = false;
        const auto list = [&] {
            // This call also updates the cache, so a run of samples sharing a setup lists it once
            // and shows no status window for the repeats.
            if (!UpdateChangedSample(*sample, *cache)) return;
            StatusFormShown shown(ProgressWindow::AnalysisStatus);
            UpdateTypeIntensities(*sample, *standard);
            listed = true;
        };
        if (!several) {
            list();
            continue;
        }
        if (!left.Run(TypeLoadString(*sample), list)) {
            // Its setup was not listed: the next sample of that setup lists it.
            InitSample(*sample);
            UpdateChangedSample(*sample, *cache);
            continue;
        }
        // Pauses only after something was printed; a sample with a repeated setup passes straight
        // on.
        if (listed) AnalyzeNextSample(1, window);
    }
    left.Tell(title);
}

}  // namespace tarvelin
