#include "setup/peak_save.h"

#include <vector>

#include "base/channel_search.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "database/current_parameters.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "reports/plot_data.h"
#include "setup/new_sample.h"

namespace tarvelin {

void GetPeakSave(const SampleRecord& sample) {
    const std::int16_t row = SampleIndex.NumberOfSamples;
    SampleRecord last;
    bool measured = false;
    std::vector<SampleReplacement> samples;
    if (row > 0) {
        DataGetMDBSample(row, last);
        // A measured sample keeps the positions it was measured at.
        measured = last.DataRows > 0;
        if (!measured) {
            // The arrays are indexed by the channels of `sample`.
            const CurrentParameterArrays& c = CurrentParameters;
            for (int i = 1; i <= last.AnalyzedChannelCount; ++i) {
                const std::int16_t k = IPOS5(false, i, last, sample);
                if (k <= 0) continue;
                last.OnPeak[i] = c.CurOnPeak[k];
                last.HiPeak[i] = c.CurHiPeak[k];
                last.LoPeak[i] = c.CurLoPeak[k];
            }
            samples.push_back({row, &last});
        }
    }
    // The current parameters and the sample land together or not at all.
    DataReplaceSamples(samples, {DataCurrentWrite(sample)});
    if (!measured) return;
    NewSample.CurrentParametersChangedFlag = true;
    // The automation centres peaks point after point: it is not told.
    if (Flags.AutomateInProgress) return;
    IOWriteLog("GetPeakSave: " + SampleGetString(row) + " has data; its peak positions were kept");
    Operator().MsgBox("New parameters will take effect on the next new sample that is started",
                      MsgBoxStyle::Information, "GetPeakSave");
}

}  // namespace tarvelin

// The plot window reaches this layer through its slot; the core library's
// link options keep this symbol.
extern "C" const bool tarvelin_peak_save_installed = (tarvelin::SetPlotPeakSaveProcedure(&tarvelin::GetPeakSave), true);
