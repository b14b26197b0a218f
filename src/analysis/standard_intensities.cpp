#include "analysis/standard_intensities.h"

#include <memory>

#include "analysis/standard_listing.h"
#include "base/run_lists.h"
#include "database/samples.h"

namespace tarvelin {

void SampleTypeIntensities(const SampleListBox& list) {
    auto sample = std::make_unique<SampleRecord>();
    auto standard = std::make_unique<SampleRecord>();
    for (std::int16_t row : list.SelectedRows()) {
        if (SampleIndex.SampleTypes[row] == 3) continue;
        DataGetMDBSample(row, *sample);
        UpdateTypeIntensities(*sample, *standard);
    }
}

}  // namespace tarvelin
