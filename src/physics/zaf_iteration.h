#pragma once
// The matrix correction applied to real compositions: ZAFStd computes a
// standard's k-factors (its k-ratios against the pure elements) at its known
// composition; ZAFSmp turns an unknown's intensities into a composition by
// iterating composition and matrix factors.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/analysis_record.h"
#include "base/one_based.h"
#include "base/sample_record.h"
#include "physics/zaf_record.h"
#include "physics/zaf_setup.h"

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

// What standard corrections wrote into an analysis record, in the order they
// wrote it, so that writing it again leaves another record as they would
// have left it from the same inputs: the entry state of the analysis record
// included, for Replayable turns false when a correction read a part of it
// that these writes had not set first (the oxygen an earlier call left added
// to a standard's oxygen channel, a percent past the standard's channels),
// or was not recorded.
struct StdCorrectionWrites {
    enum class Cell : std::uint8_t { Iterations, AssignedPercent, KFactor, AssignedFactors, Percent, Zbar, Factors, Symbol };
    struct Write {
        Cell Field;
        std::int16_t Channel;
        std::int16_t Standard;
        std::int16_t Text;           // of a Symbol write, in Texts
        Array1<float, 6> Values{};   // one, or the six factors
    };
    std::vector<Write> Writes;
    std::vector<std::string> Texts;
    int Corrections = 0;               // the totals were written when not 0
    int WtPercentCount = 0;            // WtPercents 1..this were written
    PerChannel<float> WtPercents{};    // as the last correction left them
    ZAFZbarValues Totals;              // as the last correction left them
    bool Replayable = true;

    // Takes the percents and totals the corrections left in `analysis`, and
    // keeps only the last write of each cell.
    void Finish(const AnalysisRecord& analysis);
    void ApplyTo(AnalysisRecord& analysis) const;
};

// ZAFStd on a record of its own, begun as a copy of `setUp`, that the caller
// never sees: the same analysis record and standard, without copying the
// whole record for a correction a batch already kept. With `writes`, what it
// writes into the analysis record is added to it.
void ZAFStdOwnRecord(int standardIndex, AnalysisRecord& analysis, const SampleRecord& sample,
                     SampleRecord& standard, const ZAFRecord& setUp, StdCorrectionWrites* writes = nullptr);

// What ZAFStdOwnRecord reads of its `setUp` record, as a key: the choices
// its key names and the rows the correction starts from.
std::string ZAFStdSetUpKey(const ZAFRecord& setUp);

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
