#pragma once
// Calibration-curve analysis: no matrix correction; each analysed channel's
// weight percent is a polynomial (up to a parabola) in the intensity, fitted
// through every standard of the run that holds the element, with each
// standard's intensity interpolated to the time of the line.

#include "analysis/analysis_context.h"
#include "analysis/calibration_curve_arrays.h"
#include "base/run_lists.h"
#include "base/sample_record.h"

namespace tarvelin {

using CurveIntensities = Array1<Array1<float, MAXSTD>, MAXCHAN>;  // [channel][run standard]
using CurveCoefficients = Array1<Array1<float, 3>, MAXCHAN>;      // [channel][c1, c2, c3]

// Analyses every good line of a loaded, count-corrected sample. Failures
// raise a refusal; a Cancel of the analysis status window throws a bare Abort.
void AnalyzeSampleCurve(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard);

// Rebuilds the curve arrays of `sample`'s channels from every standard of the
// run; `standard` is the scratch record the standards are loaded into.
void CurveGetStandards(CurveStandardArrays& curve, const SampleRecord& sample, SampleRecord& standard);

// The largest entry of a set-count table [channel][run standard]; 0 when empty.
int CurveGetMaxSets(const Array1<Array1<std::int16_t, MAXSTD>, MAXCHAN>& setCounts);

// The weight percent of every channel's element in every run standard that
// holds it, for a standard sample under analysis.
void CurveGetStdPercents(AnalysisRecord& analysis, const SampleRecord& sample);

// Each run standard's intensity on each analysed channel at the time of data
// line `line`; 0 for a standard never measured on the channel.
void CurveCalculateDrift(CurveIntensities& intensities, int line, const CurveStandardArrays& curve,
                         const SampleRecord& sample);

// The curve of every analysed channel through the intensities and weight
// percents of the standards that hold its element (and the origin for
// off-peak channels when the run asks). Fewer than two points fail.
void CurveCalculateFit(const CurveIntensities& intensities, CurveCoefficients& coefficients,
                       PerChannel<float>& deviations, const AnalysisRecord& analysis,
                       const CurveStandardArrays& curve, const SampleRecord& sample);

// The composition of data line `line` from the curves, into the analysis
// record and the per-line arrays.
void AnalyzeWeightCalculateCurve(const CurveCoefficients& coefficients, const PerChannel<float>& deviations, int line,
                                 AnalysisContext& context, SampleRecord& sample, const SampleRecord& standard);

}  // namespace tarvelin
