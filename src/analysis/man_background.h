#pragma once
// The mean-atomic-number (MAN) background of channels measured on the peak
// only: the on-peak intensities of standards that do not contain the element,
// loaded into time-indexed sets, interpolated to the time of a measurement
// and fitted against the standards' mean atomic number; and the subtraction
// of that background from the standard and interference-standard sets.

#include "analysis/analysis_context.h"
#include "base/sample_record.h"

namespace tarvelin {

inline constexpr int kMANLoadForAnalysis = 0;  // status caption, cancel test, debug listing
inline constexpr int kMANLoadForWindow = 1;

// Rebuilds the MAN sets of the sample's channels from the run's standards.
// Sets beyond 30 of one standard are dropped with one warning per standard; a
// slot without data warns and stays empty, and, when `requireFits` is set (an
// analysis), a channel left with fewer points than its fit needs fails
// (Abort). The MAN window asks without it: it shows what data there is so
// that the operator can mend the assignments.
void UpdateGetMANStandards(int mode, const SampleRecord& sample, AnalysisContext& context, bool requireFits = true);

// The MAN intensities of channel `chan` at date-time `t` into
// AnalysisRecord.MANStdCounts.
void UpdateCalculateMANDrift(int chan, double t, AnalysisContext& context);

// Fits channel `chan`'s MAN points (slots with data, in slot order) into
// AnalysisRecord.MANCoefficients.
void UpdateFitMAN(int chan, AnalysisContext& context, const SampleRecord& sample);

// The fitted MAN background of channel `chan` at Z-bar `zbar` for a material
// whose absorption factor of the channel is `absorption`.
float MANBackground(int chan, float zbar, float absorption, const AnalysisRecord& analysis, const SampleRecord& sample);

// Subtracts the MAN background from the standard and interference-standard
// sets measured without off-peak counts.
void UpdateStdMANBackgrounds(AnalysisContext& context, const SampleRecord& sample);

// The highest slot (1..16) holding a MAN standard on any analysed channel; 0
// when none.
int UpdateGetMaxMAN(const SampleRecord& sample);

}  // namespace tarvelin
