#pragma once
// The alpha-factor corrections of a standard: its weight percents, beta
// factors and mean atomic number in its slot of the analysis record.

namespace tarvelin {

struct AnalysisRecord;
struct SampleRecord;

// Standard slot `standardIndex` (1..48) of `analysis` for the analysed
// sample `sample` and the standard's composition `standard`.
void AFactorStd(int standardIndex, AnalysisRecord& analysis, const SampleRecord& sample, SampleRecord& standard);

}  // namespace tarvelin
