#pragma once
// Look-ups in the sample index of the open run (SampleIndex): the row of a
// sample and the label the lists and messages show for a row.

#include <cstdint>
#include <string>

namespace tarvelin {

// The first row, 1 to NumberOfSamples, whose sample has this number, type
// (1 standard, 2 unknown, 3 wavescan) and set; 0 when there is none. Rows
// without good data count too.
std::int16_t SampleGetRow(std::int16_t number, std::int16_t type, std::int16_t set);

// The label of the sample in `row`: "St   12 Set   1", "Un   12 " or
// "Wa   12 ", then " * " when it has no good data line (else " "), then its
// name. Empty for a row of 0 or less and for a row of another type. A row
// beyond the index is reported titled "SampleGetString" and throws Abort.
std::string SampleGetString(std::int16_t row);

}  // namespace tarvelin
