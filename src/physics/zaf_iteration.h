#pragma once
// The matrix correction applied to real compositions: ZAFStd computes a
// standard's k-factors (its k-ratios against the pure elements) at its known
// composition; ZAFSmp turns an unknown's intensities into a composition by
// iterating composition and matrix factors.

#include <functional>
#include <string_view>

#include "base/analysis_record.h"
#include "base/one_based.h"
#include "base/sample_record.h"
#include "physics/zaf_record.h"

namespace tarvelin {

// Unknown: line row 1..50 of `sample`, one intensity per analysed channel on
// the scale of AnalysisRecord.StdCounts. Needs ZAFSetZAF for this sample
// after the standards' k-factors. `insufficientTotal` comes back True when
// the line's total falls below 0.1 %; the analysis record is then untouched.
void ZAFSmp(int lineRow, Span1<const float> intensities, bool& insufficientTotal, AnalysisRecord& analysis,
            const SampleRecord& sample, ZAFRecord& zaf);

// Standard number `standardIndex` (1..48 in the run's list) with composition
// `standard`, for the analysed sample `sample`. Leaves `zaf` set up for the
// standard.
void ZAFStd(int standardIndex, AnalysisRecord& analysis, const SampleRecord& sample, SampleRecord& standard,
            ZAFRecord& zaf);

// ZAFStd on a record of its own, begun as a copy of `setUp`, that the caller
// never sees: the same analysis record and standard, without copying the
// whole record for a correction a batch already kept.
void ZAFStdOwnRecord(int standardIndex, AnalysisRecord& analysis, const SampleRecord& sample,
                     SampleRecord& standard, const ZAFRecord& setUp);

// The six factors of row `row` in the order absorption, fluorescence,
// atomic number, total, stopping power, backscatter.
Array1<float, 6> ZAFFactorsOfRow(int row, const ZAFRecord& zaf);

// The k-ratio against the pure element of emitter row `row` at its current
// fraction, after a specimen pass: forms the row's atomic-number factor
// Z = S(specimen)/S(pure) x R(pure)/R(specimen) and returns
// k = C / Z x (1 + F) x A0 / A. A zero factor, or a result that is not a
// finite number, is a run-time error naming `quantity` and the row.
float ZAFKRatioAtFraction(int row, std::string_view quantity, ZAFRecord& zaf);

// Called after the component passes of every iteration pass of ZAFSmp and of
// every alpha-factor binary; empty in the program. Lets a test watch or
// disturb the correction.
inline std::function<void(ZAFRecord&)> ZAFPassObserver;

}  // namespace tarvelin
