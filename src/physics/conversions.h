#pragma once
// Conversions between the forms of a composition: element and oxide weight
// percent, atomic fractions and percents, formula atoms on a basis element,
// electron fractions, the oxygen bound to cations, the excess oxygen, the
// oxygen equivalent of the halogens, the charge balance, and the end-member
// proportions of five mineral groups. Pure computations over the records they
// are given; nothing here reads a file or the database.

#include <string>
#include <string_view>
#include <vector>

#include "base/analysis_record.h"
#include "base/one_based.h"
#include "base/sample_record.h"
#include "physics/line_results.h"

namespace tarvelin {

// The bases of ConvertWeight.
namespace ConvertMode {
inline constexpr int None = 0;
inline constexpr int Elemental = 1;
inline constexpr int Oxide = 2;
inline constexpr int Atomic = 3;
inline constexpr int Formula = 4;
inline constexpr int KRaw = 5;
}  // namespace ConvertMode

// Oxide weight percent of an element weight percent, for an oxide of n
// cations and o oxygens; the atomic weight comes from the element table.
float ConvertElmToOxd(float elementPercent, std::string_view symbol, int cations, int oxygens);
// Element weight percent of an oxide weight percent.
float ConvertOxdToElm(float oxidePercent, std::string_view symbol, int cations, int oxygens);

// AnalysisRecord.OxidePercents of channels 1..ChannelCount for one data line,
// from the line's elemental weight percents and the channels' own atomic
// weights, cations and oxygens.
void ConvertWtsToOxide(int line, AnalysisRecord& analysis, const SampleRecord& sample);
// AnalysisRecord.AtomicPercents for one data line.
void ConvertWtsToAtomic(int line, AnalysisRecord& analysis, const SampleRecord& sample);
// The oxygen bound to the line's cations; valid after ConvertWtsToOxide for
// the same line.
float ConvertOxygenFromCations2(int line, const AnalysisRecord& analysis, const SampleRecord& sample);

// The oxygen of a composition not bound to its cations, the cations and
// oxygens taken from the sample where it has the element.
float ConvertTotalToExcess(const SampleRecord& sample, const SampleRecord& composition);

// The oxygen equivalent of F, Cl, Br and I among entries 1..count.
float ConvertHalogensToOxygen(int count, Span1<const std::string> symbols, Span1<const float> concentrations);

// Atomic fractions (not percents) of entries 1..count; all 0 when the weight
// concentrations sum to 0.
void ConvertWeightToAtomic(int count, Span1<const float> atomicWeights, Span1<const float> concentrations,
                           Span1<float> fractions);
// Sum of atomic fraction times charge.
float ConvertChargeBalance(int count, Span1<const float> atomicWeights, Span1<const float> concentrations,
                           Span1<const float> charges);
// Fractions weighted by Z^p / A.
void ConvertWeightToElectron2(int count, float exponent, Span1<const float> atomicNumbers,
                              Span1<const float> atomicWeights, Span1<const float> fractions, Span1<float> out);

// Fills AnalysisRecord.LineConvertedPercents of every good line (or of `line`
// alone when it is not 0) in the basis `mode` (ConvertMode). Mode 5 divides
// by the standard intensities of `lineResults`. A line with too few atoms
// for an atomic or formula basis is left at 0 in the table, reported once per
// call in the log and by a notice, and returned; the sample itself (statuses,
// good-line count) is never changed, so every average stays as it was.
std::vector<int> ConvertWeight(int mode, int line, AnalysisRecord& analysis, const SampleRecord& sample,
                               const AnalysisLineResults& lineResults);

// Replaces rows 1..k of AnalysisRecord.LineConvertedPercents of every good
// line by the end-member percents of the sample's mineral group
// (SampleRecord.MineralFlags 1..5).
void ConvertMinerals(AnalysisRecord& analysis, const SampleRecord& sample);

}  // namespace tarvelin
