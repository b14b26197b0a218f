#pragma once
// Look-ups in the open run's sample index: the row of a sample, and the
// label every list of samples shows for a row.

#include <cstdint>
#include <string>

#include "base/sample_record.h"

namespace tarvelin {

// The first row (1 to NumberOfSamples) whose number, type and set are the
// sample's, or 0 (always for a combined sample). Shows nothing.
std::int16_t SampleGetRowOfSample(const SampleRecord& sample);

// The same for a number, type and set, put into `row`.
void SampleGetRow(std::int16_t& row, std::int16_t number, std::int16_t type, std::int16_t set);

// The label of run row `row`: "St   12 Set   2 * name", "Un    3  name",
// "Wa    1   name"... The " * " marks a sample without a good line. Empty for
// a row of 0 or less and for a row of no known type. A failure is shown
// titled "SampleGetString" and raises a refusal.
std::string SampleGetString(std::int16_t row);

// The same label built from a loaded sample: the " * " marks a sample
// without good data lines (GoodDataRows 0 or less). A failure is shown titled "SampleGetString2"
// and raises a refusal.
std::string SampleGetString2(const SampleRecord& sample);

// The last row of the run whose sample is of `type`; 0 when the run has
// none. A failure is shown titled "SampleGetLast" and raises a refusal.
std::int16_t SampleGetLast(std::int16_t type);

}  // namespace tarvelin
