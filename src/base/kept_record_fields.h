/*
 * Pairs the name of each listed member of three record types with a pointer to that member, in one
 * tuple per type. KeptComparison::Compare picks the overload by the type of a null pointer, then
 * walks the tuple, applies each member pointer to the kept and the fresh record, and calls itself
 * on the two values. KeptFieldsLeftOut walks the same tuple to measure which bytes of a record the
 * entries cover. The functions hold no state and read no record. They return auto, so their bodies
 * must be visible before the first use, which is why they are inline in a header.
 */
#pragma once
// The fields of the records that memos keep whole, by name, for the check of
// a kept result against a fresh computation (base/kept_check.h). A field
// added to a record is added here too: the test of these lists fails until
// it is.

#include <tuple>

#include "base/analysis_record.h"
#include "base/kept_check.h"
#include "base/sample_record.h"

namespace tarvelin {

// The parameter has no name because only its type matters: callers pass a null pointer, so the
// body must never dereference it. The nested type needs a list of its own, since Compare stops the
// build at a struct for which it finds neither a list nor a container rule. KeptFieldsLeftOut
// measures a member by its whole size and does not look inside it, so a field missed here shows
// only when that check runs on StoredBeamValues itself.
inline auto KeptFieldsOf(const SampleRecord::StoredBeamValues*) {
    using R = SampleRecord::StoredBeamValues;
    // These four names also stand in the list of SampleRecord. Compare joins a nested name to the
    // path that led to it, so under the path p the first entry is reported as p.OnBeamCount, and
    // under an empty path as plain OnBeamCount. The compiler checks the member pointer but not the
    // text beside it: a misspelt name still compares the right field and only mislabels the
    // report. The names are literals, so the string_views stay valid after the tuple is returned.
    return std::tuple{
        KeptField{"OnBeamCount", &R::OnBeamCount}, KeptField{"HiBeamCount", &R::HiBeamCount},
        KeptField{"OnBeamCountsArray", &R::OnBeamCountsArray},
        KeptField{"HiBeamCountsArray", &R::HiBeamCountsArray}};
}

// This overload must be declared before anything compares a SampleRecord, because the KeptRecord
// concept asks whether the call compiles, and its answer for a type may not change later in the
// same translation unit. Going through members, rather than comparing the record's raw memory,
// leaves padding bytes out and lets strings, vectors and owned objects be compared by content
// instead of by address.
inline auto KeptFieldsOf(const SampleRecord*) {
    using R = SampleRecord;
    // Order here sets only the order in which differences are reported; KeptFieldsLeftOut sorts
    // the entries by offset first. It then wants each field to begin where the one before ends,
    // rounded up to its alignment. With 4-byte fields at offsets 0, 4 and 8 and the middle one
    // unlisted, the end is 4 but the next entry starts at 8, so the gap is reported between its
    // two neighbours. An entry listed twice is reported too, as its second copy starts before the
    // end already reached. A new field of a new struct type also needs a list for that type.
    return std::tuple{
        KeptField{"Numbers", &R::Numbers}, KeptField{"Sets", &R::Sets}, KeptField{"Types", &R::Types},
        KeptField{"Names", &R::Names}, KeptField{"SetupNumbers", &R::SetupNumbers},
        KeptField{"MultipleSetupCount", &R::MultipleSetupCount},
        KeptField{"MultipleSetupNumbers", &R::MultipleSetupNumbers},
        KeptField{"FileSetupNames", &R::FileSetupNames}, KeptField{"FileSetupNumbers", &R::FileSetupNumbers},
        KeptField{"VolatileAcquisitionTypes", &R::VolatileAcquisitionTypes},
        KeptField{"WavescanAcquisitionTypes", &R::WavescanAcquisitionTypes}, KeptField{"TakeOffs", &R::TakeOffs},
        KeptField{"KiloVolts", &R::KiloVolts}, KeptField{"BeamCurrents", &R::BeamCurrents},
        KeptField{"BeamSizes", &R::BeamSizes}, KeptField{"ColumnConditionMethods", &R::ColumnConditionMethods},
        KeptField{"ColumnConditionStrings", &R::ColumnConditionStrings},
        KeptField{"CombinedConditionsFlag", &R::CombinedConditionsFlag},
        KeptField{"CombinedSampleFlag", &R::CombinedSampleFlag}, KeptField{"TakeOffArray", &R::TakeOffArray},
        KeptField{"KiloVoltsArray", &R::KiloVoltsArray}, KeptField{"BeamCurrentArray", &R::BeamCurrentArray},
        KeptField{"BeamSizeArray", &R::BeamSizeArray},
        KeptField{"ColumnConditionMethodArray", &R::ColumnConditionMethodArray},
        KeptField{"ColumnConditionStringArray", &R::ColumnConditionStringArray},
        KeptField{"Descriptions", &R::Descriptions}, KeptField{"OxideOrElementals", &R::OxideOrElementals},
        KeptField{"DisplayAsOxideFlags", &R::DisplayAsOxideFlags},
        KeptField{"AtomicPercentFlags", &R::AtomicPercentFlags},
        KeptField{"DifferenceElementFlags", &R::DifferenceElementFlags},
        KeptField{"DifferenceElements", &R::DifferenceElements},
        KeptField{"StoichiometryElementFlags", &R::StoichiometryElementFlags},
        KeptField{"StoichiometryElements", &R::StoichiometryElements},
        KeptField{"StoichiometryRatios", &R::StoichiometryRatios},
        KeptField{"RelativeElementFlags", &R::RelativeElementFlags},
        KeptField{"RelativeElements", &R::RelativeElements},
        KeptField{"RelativeToElements", &R::RelativeToElements}, KeptField{"RelativeRatios", &R::RelativeRatios},
        KeptField{"FormulaElementFlags", &R::FormulaElementFlags},
        KeptField{"FormulaElements", &R::FormulaElements}, KeptField{"FormulaRatios", &R::FormulaRatios},
        KeptField{"MineralFlags", &R::MineralFlags}, KeptField{"DetectionLimitsFlags", &R::DetectionLimitsFlags},
        KeptField{"EDSWeightPercentsFlags", &R::EDSWeightPercentsFlags},
        KeptField{"EDSWeightPercentsUseFlags", &R::EDSWeightPercentsUseFlags},
        KeptField{"EDSWeightPercentsElementFlag", &R::EDSWeightPercentsElementFlag},
        KeptField{"WeightPercent", &R::WeightPercent}, KeptField{"FiducialSetNumbers", &R::FiducialSetNumbers},
        KeptField{"FidDescription", &R::FidDescription}, KeptField{"FidPositions", &R::FidPositions},
        KeptField{"Number", &R::Number}, KeptField{"Status", &R::Status}, KeptField{"OnBeamCount", &R::OnBeamCount},
        KeptField{"OnBeamCountsArray", &R::OnBeamCountsArray}, KeptField{"HiBeamCount", &R::HiBeamCount},
        KeptField{"HiBeamCountsArray", &R::HiBeamCountsArray}, KeptField{"DateTime", &R::DateTime},
        KeptField{"StagePositions", &R::StagePositions}, KeptField{"StoredBeam", &R::StoredBeam},
        KeptField{"Symbol", &R::Symbol}, KeptField{"Xray", &R::Xray}, KeptField{"NumCat", &R::NumCat},
        KeptField{"NumOxd", &R::NumOxd}, KeptField{"ElmPercent", &R::ElmPercent},
        KeptField{"ElmOffPeakCorrectionType", &R::ElmOffPeakCorrectionType}, KeptField{"Motor", &R::Motor},
        KeptField{"Order", &R::Order}, KeptField{"Crystal", &R::Crystal}, KeptField{"Crystal2d", &R::Crystal2d},
        KeptField{"K", &R::K}, KeptField{"OnPeak", &R::OnPeak}, KeptField{"HiPeak", &R::HiPeak},
        KeptField{"LoPeak", &R::LoPeak}, KeptField{"StdAssign", &R::StdAssign},
        KeptField{"StdAssignsFlag", &R::StdAssignsFlag}, KeptField{"BackgroundType", &R::BackgroundType},
        KeptField{"DisableQuantFlag", &R::DisableQuantFlag}, KeptField{"DisableAcqFlag", &R::DisableAcqFlag},
        KeptField{"BaseLine", &R::BaseLine}, KeptField{"Window", &R::Window}, KeptField{"Gain", &R::Gain},
        KeptField{"Bias", &R::Bias}, KeptField{"InteDiffMode", &R::InteDiffMode},
        KeptField{"DeadTime", &R::DeadTime}, KeptField{"DetectorSlitSize", &R::DetectorSlitSize},
        KeptField{"DetectorSlitPosition", &R::DetectorSlitPosition}, KeptField{"DetectorMode", &R::DetectorMode},
        KeptField{"IntfElement", &R::IntfElement}, KeptField{"IntfStd", &R::IntfStd},
        KeptField{"VolatileCorrectionUnks", &R::VolatileCorrectionUnks},
        KeptField{"SpecifiedAreaPeakFactor", &R::SpecifiedAreaPeakFactor},
        KeptField{"LastCountFactor", &R::LastCountFactor}, KeptField{"LastMaxCount", &R::LastMaxCount},
        KeptField{"LastOnCountTime", &R::LastOnCountTime}, KeptField{"LastHiCountTime", &R::LastHiCountTime},
        KeptField{"LastLoCountTime", &R::LastLoCountTime}, KeptField{"LastWaveCountTime", &R::LastWaveCountTime},
        KeptField{"LastPeakCountTime", &R::LastPeakCountTime},
        KeptField{"LastQuickCountTime", &R::LastQuickCountTime},
        KeptField{"UnknownCountFactor", &R::UnknownCountFactor}, KeptField{"UnknownMaxCount", &R::UnknownMaxCount},
        KeptField{"OnCount", &R::OnCount}, KeptField{"HiCount", &R::HiCount}, KeptField{"LoCount", &R::LoCount},
        KeptField{"OnCountTime", &R::OnCountTime}, KeptField{"HiCountTime", &R::HiCountTime},
        KeptField{"LoCountTime", &R::LoCountTime}, KeptField{"AnalyzedChannelCount", &R::AnalyzedChannelCount},
        KeptField{"ChannelCount", &R::ChannelCount}, KeptField{"DataRows", &R::DataRows},
        KeptField{"GoodDataRows", &R::GoodDataRows}, KeptField{"AllMANFlag", &R::AllMANFlag},
        KeptField{"AnyMANFlag", &R::AnyMANFlag}, KeptField{"FixedChannelFlag", &R::FixedChannelFlag},
        KeptField{"CorrectedCounts", &R::CorrectedCounts}, KeptField{"BackgroundCounts", &R::BackgroundCounts},
        KeptField{"CountsCorrectedFlag", &R::CountsCorrectedFlag}, KeptField{"PeakOffset", &R::PeakOffset},
        KeptField{"EmissionEnergy", &R::EmissionEnergy}, KeptField{"OxygenChannel", &R::OxygenChannel},
        KeptField{"AtomicWeight", &R::AtomicWeight}, KeptField{"AtomicNumber", &R::AtomicNumber},
        KeptField{"XrayLineNumber", &R::XrayLineNumber}, KeptField{"OxideLabel", &R::OxideLabel},
        KeptField{"ElementLabel", &R::ElementLabel}, KeptField{"AtomicCharge", &R::AtomicCharge},
        KeptField{"MANStdAssign", &R::MANStdAssign}, KeptField{"MANLinearFitOrder", &R::MANLinearFitOrder},
        KeptField{"MANAbsCorFlag", &R::MANAbsCorFlag}, KeptField{"VolatileFitSlope", &R::VolatileFitSlope},
        KeptField{"VolatileFitDeviation", &R::VolatileFitDeviation},
        KeptField{"BackgroundExponentialBase", &R::BackgroundExponentialBase},
        KeptField{"BackgroundSlopeCoefficients", &R::BackgroundSlopeCoefficients},
        KeptField{"BackgroundPolynomialCoefficients", &R::BackgroundPolynomialCoefficients},
        KeptField{"BeamDeflectionFlags", &R::BeamDeflectionFlags}, KeptField{"Magnification", &R::Magnification},
        KeptField{"BeamCenter", &R::BeamCenter}, KeptField{"BeamXSize", &R::BeamXSize},
        KeptField{"BeamYSize", &R::BeamYSize},
        KeptField{"IntegratedIntensitiesUseIntegratedFlag", &R::IntegratedIntensitiesUseIntegratedFlag},
        KeptField{"IntegratedIntensitiesInitialStepSize", &R::IntegratedIntensitiesInitialStepSize},
        KeptField{"IntegratedIntensitiesMinimumStepSize", &R::IntegratedIntensitiesMinimumStepSize},
        KeptField{"IntegratedChannelsFlag", &R::IntegratedChannelsFlag},
        KeptField{"IntegratedIntensitiesUseFlags", &R::IntegratedIntensitiesUseFlags},
        KeptField{"InteIncrements", &R::InteIncrements}, KeptField{"IntePositions", &R::IntePositions},
        KeptField{"InteIntensities", &R::InteIntensities}, KeptField{"InteCountTimes", &R::InteCountTimes},
        KeptField{"InteOnCount", &R::InteOnCount}};
}

// KeptFieldsLeftOut makes a record with make_unique to take the addresses of its members, so a
// type listed here must stay default constructible. Compare needs no such thing, as it reads only
// the two records it is given.
inline auto KeptFieldsOf(const AnalysisRecord*) {
    using R = AnalysisRecord;
    // Every entry counts, whether or not a reader of the result uses it: ZAFIterations kept as 4
    // and fresh as 5 is a difference even if all the percents agree, so a memoised computation
    // must leave each listed field the same on every run. Numbers are compared by their bits, with
    // no tolerance for rounding. For a vector or grid the sizes are compared first, and a mismatch
    // is reported once without reading the elements, which keeps the walk inside the shorter one.
    // A field missing at the end of the record shows up because the rounded end falls short of
    // sizeof.
    return std::tuple{
        KeptField{"TotalPercent", &R::TotalPercent}, KeptField{"TotalOxygen", &R::TotalOxygen},
        KeptField{"CalculatedOxygen", &R::CalculatedOxygen}, KeptField{"ExcessOxygen", &R::ExcessOxygen},
        KeptField{"Zbar", &R::Zbar}, KeptField{"MeanAtomicWeight", &R::MeanAtomicWeight},
        KeptField{"OxygenFromHalogens", &R::OxygenFromHalogens},
        KeptField{"HalogenCorrectedOxygen", &R::HalogenCorrectedOxygen},
        KeptField{"ChargeBalance", &R::ChargeBalance}, KeptField{"FeCharge", &R::FeCharge},
        KeptField{"ZAFIterations", &R::ZAFIterations}, KeptField{"MANIterations", &R::MANIterations},
        KeptField{"OxygenChannelAddedOxygen", &R::OxygenChannelAddedOxygen},
        KeptField{"OxygenChannelAfterAdding", &R::OxygenChannelAfterAdding},
        KeptField{"OxygenChannelAddedTo", &R::OxygenChannelAddedTo},
        KeptField{"LineWtPercents", &R::LineWtPercents},
        KeptField{"LineConvertedPercents", &R::LineConvertedPercents}, KeptField{"UnkFactors", &R::UnkFactors},
        KeptField{"Symbols", &R::Symbols}, KeptField{"Xrays", &R::Xrays}, KeptField{"Motors", &R::Motors},
        KeptField{"Crystals", &R::Crystals}, KeptField{"AtomicNumbers", &R::AtomicNumbers},
        KeptField{"AtomicWeights", &R::AtomicWeights}, KeptField{"WtPercents", &R::WtPercents},
        KeptField{"OxidePercents", &R::OxidePercents}, KeptField{"AtomicPercents", &R::AtomicPercents},
        KeptField{"UnkKRatios", &R::UnkKRatios}, KeptField{"Betas", &R::Betas},
        KeptField{"StdFactors", &R::StdFactors}, KeptField{"StdBetas", &R::StdBetas},
        KeptField{"StdPercents", &R::StdPercents}, KeptField{"StdZbars", &R::StdZbars},
        KeptField{"StdContinuumAbsorptions", &R::StdContinuumAbsorptions}, KeptField{"StdCounts", &R::StdCounts},
        KeptField{"StdCountTimes", &R::StdCountTimes}, KeptField{"StdBeamCurrents", &R::StdBeamCurrents},
        KeptField{"StdKFactors", &R::StdKFactors}, KeptField{"StdAssignedFactors", &R::StdAssignedFactors},
        KeptField{"StdAssignedBetas", &R::StdAssignedBetas},
        KeptField{"StdAssignedPercents", &R::StdAssignedPercents}, KeptField{"StdSampleRows", &R::StdSampleRows},
        KeptField{"StdIntfCounts", &R::StdIntfCounts}, KeptField{"MANCoefficients", &R::MANCoefficients},
        KeptField{"MANStdCounts", &R::MANStdCounts}, KeptField{"ReloadFlag", &R::ReloadFlag}};
}

}  // namespace tarvelin
