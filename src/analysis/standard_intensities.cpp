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
    // The rows are taken before the first pause: the list may change meanwhile.
    for (std::int16_t row : window.ListAnalyze.SelectedRows()) {
        const std::string label = RunTimeGuard(title, [&] {
            if (row < 1 || row > SampleIndex.NumberOfSamples) ThrowRunTimeError(kSubscriptOutOfRange);
            return SampleGetString(row);
        });
        if (SampleIndex.SampleTypes[row] == 3) {
            if (selected == 1) Fail(title, "No standard intensities for wavescan sample " + label);
            continue;
        }
        IOWriteLog(label);
        DataGetMDBSample(row, *sample);
        if (selected == 1 && sample->AnalyzedChannelCount == 0) Fail(title, "No element data for sample " + label);
        if (!UpdateChangedSample(*sample, *cache)) continue;
        {
            StatusFormShown shown(ProgressWindow::AnalysisStatus);
            UpdateTypeIntensities(*sample, *standard);
        }
        if (selected > 1) AnalyzeNextSample(1, window);
    }
}

}  // namespace tarvelin
