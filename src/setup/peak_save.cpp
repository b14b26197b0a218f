#include "setup/peak_save.h"

#include "base/channel_search.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "database/current_parameters.h"
#include "database/samples.h"
#include "reports/plot_data.h"
#include "setup/new_sample.h"

namespace tarvelin {

void GetPeakSave(const SampleRecord& sample) {
    DataCurrent(2, sample);
    const std::int16_t row = SampleIndex.NumberOfSamples;
    if (row <= 0) return;
    SampleRecord last;
    DataGetMDBSample(row, last);
    if (last.DataRows > 0) {
        NewSample.CurrentParametersChangedFlag = true;
        if (!Flags.AutomateInProgress)
            Operator().MsgBox("New parameters will take effect on the next new sample that is started",
                              MsgBoxStyle::Information, "GetPeakSave");
        return;
    }
    // The arrays are indexed by the channels of `sample`.
    const CurrentParameterArrays& c = CurrentParameters;
    for (int i = 1; i <= last.AnalyzedChannelCount; ++i) {
        const std::int16_t k = IPOS5(false, i, last, sample);
        if (k <= 0) continue;
        last.OnPeak[i] = c.CurOnPeak[k];
        last.HiPeak[i] = c.CurHiPeak[k];
        last.LoPeak[i] = c.CurLoPeak[k];
    }
    DataReplaceAddSample(1, row, last);
}

}  // namespace tarvelin

// The plot window reaches this layer through its slot; the core library's
// link options keep this symbol.
extern "C" const bool tarvelin_peak_save_installed = (tarvelin::SetPlotPeakSaveProcedure(&tarvelin::GetPeakSave), true);
