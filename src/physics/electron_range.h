#pragma once
// The electron range and X-ray transmission tables that end a sample report
// when asked for: the Kanaya-Okayama range for densities 1 to 8 g/cm3, and the
// fraction of each analysed line transmitted through films of increasing
// thickness. Written to the log only.

#include "base/analysis_record.h"
#include "base/sample_record.h"
#include "physics/zaf_record.h"

namespace tarvelin {

using MACMatrix = RowByRow<float>;

// Kanaya and Okayama (1972): range in micrometres for mean atomic weight a,
// mean atomic number z, beam energy e0 (keV) and density rho (g/cm3).
double KanayaOkayamaRange(double a, double z, double e0, double rho);

// Both tables for the sample's composition in AnalysisRecord.WtPercents,
// with the MACs of the record's set-up of that sample.
void ZAFCalculateRange(const AnalysisRecord& analysis, const SampleRecord& sample, const ZAFRecord& zaf = ZAF);
void ZAFCalculateRanges(const MACMatrix& mac, const AnalysisRecord& analysis, const SampleRecord& sample);
// One thickness block (from, to, step in micrometres) for channels first..last.
void ZAFCalculateRanges2(bool& goOn, int from, int to, int step, int first, int last, int density,
                         const MACMatrix& mac, const AnalysisRecord& analysis, const SampleRecord& sample);

}  // namespace tarvelin
