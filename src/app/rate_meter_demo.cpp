// The rate meter, below this layer, prepares the simulated intensities of the
// working sample through its slot, filled here before main.

#include "acquisition/rate_meter.h"
#include "app/demo_counts.h"

extern "C" const bool tarvelin_rate_demo_counts_installed =
    (tarvelin::SetRateDemoCountsProcedure(&tarvelin::TarvFormLoadDemoCounts), true);
