#pragma once
// Filling the matrix-correction record from a sample (the pure-element
// pass), and the totals of a computed composition.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/analysis_record.h"
#include "base/sample_record.h"
#include "physics/zaf_presets.h"
#include "physics/zaf_record.h"

namespace tarvelin {

// Refuses, in a warning box titled `title`, a selection that is out of range
// or a pairing of selections that would leave a factor uncomputed: the
// numerical-integration stopping power (IZED 3) and the Myklebust-Fiori
// backscatter (IBKS 6) compute nothing; no backscatter (IBKS 0) needs the
// phi(rho z) integral of IZED 6; IZED 6 needs a Gaussian phi(rho z)
// absorption (IABS 7..11, 14, 15) for that integral; the Pouchou-Pichoir
// and PROZA absorptions (IABS 12, 13, 15) need the ionisation data of the
// Pouchou-Pichoir stopping power (IZED 5).
void ZAFCheckSelections(std::string_view title);
// The same check of a set of selections not yet in force.
void ZAFCheckSelections(std::string_view title, const ZAFSelections& selections);

// The two kinds of pass over the record, the components in their fixed
// order: the pure-element pass (mode 0) and the specimen pass (mode 1).
void ZAFPureElementPass(ZAFRecord& zaf);
void ZAFSpecimenPass(ZAFRecord& zaf);

// Clears the line codes, atomic numbers and atomic weights of all rows.
void ZAFClearRows(ZAFRecord& zaf);
// Adds the stoichiometric-oxygen row after the channel rows.
void ZAFAddOxygenRow(float kiloVolts, ZAFRecord& zaf);

// Fills `zaf` from the sample and runs the pure-element pass. The sample's
// take-off and channel kilovolts of 0 stand for their defaults in the set-up
// only; the caller's sample only gets its oxygen channel.
// Within a batch (base/repeated_work.h), a set-up of rows met before is
// taken from what the first one left, without reading the x-ray and MAC
// files again.
void ZAFSetZAF(SampleRecord& sample, ZAFRecord& zaf);

// What a set-up's x-ray data, MACs and pure-element pass read besides the
// files' contents: the selections and tables in force and the rows of `zaf`
// (take-off, voltage, element, line, oxygen ratio). Equal keys in one batch
// give equal set-ups.
std::string ZAFSetUpKey(const ZAFRecord& zaf);

// The totals of AnalysisRecord.WtPercents: total, oxygen, Z-bar, mean atomic
// weight, halogen oxygen, charge balance, Fe charge. `stoichiometricOxygen`
// is in weight percent and counts in oxide mode only. In oxide mode the
// calculated oxygen is added into the oxygen channel; calling again with the
// same record adds it once, not twice.
void ZAFCalZbar(float stoichiometricOxygen, AnalysisRecord& analysis, const SampleRecord& sample);

// Every field of the analysis record ZAFCalZbar writes but the percents:
// what keeps the outcome of a call puts back all of them.
template <class Record>
auto ZAFZbarFields(Record& a) {
    return std::tie(a.TotalPercent, a.TotalOxygen, a.CalculatedOxygen, a.ExcessOxygen, a.Zbar, a.MeanAtomicWeight,
                    a.OxygenFromHalogens, a.HalogenCorrectedOxygen, a.ChargeBalance, a.FeCharge,
                    a.OxygenChannelAddedOxygen, a.OxygenChannelAfterAdding, a.OxygenChannelAddedTo);
}
// Their values, as a call left them.
using ZAFZbarValues = decltype(std::apply([](auto&... f) { return std::make_tuple(f...); },
                                          ZAFZbarFields(std::declval<AnalysisRecord&>())));

// What ZAFCalZbarLoadText writes to: the Analyze window's total labels.
class ZAFTotalsView {
public:
    virtual ~ZAFTotalsView() = default;
    // Sets the caption of the label named `label` ("LabelTotal" ...).
    virtual void SetLabelCaption(std::string_view label, std::string_view caption) = 0;
};

void ZAFCalZbarLoadText(ZAFTotalsView& view, const AnalysisRecord& analysis);

}  // namespace tarvelin
