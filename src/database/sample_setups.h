#pragma once
// Sample setups: samples of the open run chosen as templates for new samples,
// kept as references to their run rows in table SamSetup with a description.

#include <cstdint>
#include <string>
#include <vector>

#include "base/sample_record.h"

namespace tarvelin {

// Mode 1 loads setup `setupRow` into `sample` (without its data lines) and
// its description; mode 2 saves `sample`, which must be in the run, as a
// setup with `description` and returns its run row in `setupRow`.
void DataSampleSetup(std::int16_t mode, std::int16_t& setupRow, std::string& description, SampleRecord& sample);

// One item of the list of setups: its text and setup number.
struct SampleSetupListItem {
    std::string Text;
    std::int16_t SetupRow = 0;
};
// The setups of the run, oldest first, or newest first when `tag` is a
// nonzero number.
std::vector<SampleSetupListItem> DataSampleSetupList(std::string_view tag);

// Removes setup `setupRow`; its sample stays in the run.
void DataSampleSetupDelete(std::int16_t setupRow);

}  // namespace tarvelin
