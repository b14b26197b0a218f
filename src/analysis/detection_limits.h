#pragma once
// Counting-statistics figures of merit of an analysed sample: the detection
// limit and the analytical sensitivity of every channel on every data line,
// the five sample-average tables (range, test and level of homogeneity,
// sample-average detection limit and analytical sensitivity) at the
// confidence levels 60, 80, 90, 95 and 99 %, and the one-sigma counting
// errors of count rates, k-ratios and concentrations.
//
// Everything comes from the counts of the sample and the results its
// analysis left behind; nothing is stored. A figure that cannot be computed
// (no standard intensity, a zero k-factor or beta, no counts or no time) is
// 0, which the printouts show as not computed.

#include "analysis/analysis_context.h"
#include "base/analysis_record.h"
#include "base/sample_record.h"

namespace tarvelin {

// The confidence levels of the sample-average tables, columns 1..5.
inline constexpr float kDetectionConfidences[] = {0.60f, 0.80f, 0.90f, 0.95f, 0.99f};

// The intermediate values of one detection limit, for the debug listing.
struct DetectionLimitTerms {
    float BackgroundCountTime = 0;  // tB, seconds
    float Beam = 0;                 // beam current of the line
    float RawBackground = 0;        // NB, counts
    float RawBackgroundDeviation = 0;
    float BackgroundDeviation = 0;  // sigma of the background, counts per second
    float PureIntensity = 0;        // I100, counts per second of the pure element
};

// The detection limit at 99 % confidence (three sigma of the background) of
// channel `chan` on data line `line`, in weight percent. `factors` holds
// each channel's total matrix factor per line (its beta for alpha factors),
// `stdCounts` the assigned standard's intensity at each line.
float ConvertDetectionLimits2(int line, int chan, const ChannelByLine<float>& factors,
                              const ChannelByLine<float>& stdCounts, const AnalysisRecord& analysis,
                              const SampleRecord& sample, DetectionLimitTerms* terms = nullptr);

// The relative counting error of the net intensity of channel `chan` on
// data line `line`, in percent.
float ConvertAnalyticalSensitivity2(int line, int chan, const SampleRecord& sample);

// AnalysisRecord.LineConvertedPercents := the analytical sensitivity of every
// analysed channel on every good line (the rest cleared).
void ConvertAnalyticalSensitivity(AnalysisRecord& analysis, const SampleRecord& sample);

// AnalysisRecord.LineConvertedPercents := one table: kind 0 the single-line
// detection limits (channel x line); kinds 1..5 the range of homogeneity,
// the test of homogeneity (0 no, 1 yes, 2 not decided), the level of
// homogeneity, the sample-average detection limit and the sample-average
// analytical sensitivity (channel x confidence level 1..5), which need two
// good lines or more and stay cleared otherwise.
void ConvertDetectionLimits(int kind, const ChannelByLine<float>& factors, const ChannelByLine<float>& stdCounts,
                            AnalysisRecord& analysis, const SampleRecord& sample);

// The one-sigma counting errors of channel `chan` on data line `line`: of the
// gross count rate, of the k-ratio the matrix correction used, and of the
// concentration. The standard's intensity and count time are those at the
// line's own time.
void ConvertSigmaIntensityKratio2(float& sigmaRate, float& sigmaKRatio, float& sigmaCorrected, int chan, int line,
                                  const AnalysisContext& context, const SampleRecord& sample);

// The same for every analysed channel and every data line (deleted lines
// too). Only for the ZAF and phi-rho-z methods: otherwise a warning and a refusal.
void ConvertSigmaIntensityKratio(ChannelByLine<float>& sigmaRates, ChannelByLine<float>& sigmaKRatios,
                                 ChannelByLine<float>& sigmaCorrected, const AnalysisContext& context,
                                 const SampleRecord& sample);

}  // namespace tarvelin
