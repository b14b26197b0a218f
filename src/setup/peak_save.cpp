#include "setup/peak_save.h"

#include "database/current_parameters.h"
#include "reports/plot_data.h"

namespace tarvelin {

void GetPeakSave(const SampleRecord& sample) { DataCurrent(2, sample); }

}  // namespace tarvelin

// The plot window reaches this layer through its slot; the core library's
// link options keep this symbol.
extern "C" const bool tarvelin_peak_save_installed = (tarvelin::SetPlotPeakSaveProcedure(&tarvelin::GetPeakSave), true);
