#pragma once
// The fields of the matrix-correction records that memos keep whole, by
// name, for the check of a kept result against a fresh computation
// (base/kept_check.h). A field added to a record is added here too: the test
// of these lists fails until it is.

#include <memory>
#include <tuple>
#include <type_traits>

#include "base/kept_check.h"
#include "physics/fluorescence.h"
#include "physics/zaf_record.h"

namespace tarvelin {

inline auto KeptFieldsOf(const ZAFRecord*) {
    using R = ZAFRecord;
    return std::tuple{
        KeptField{"LineNumber", &R::LineNumber}, KeptField{"EmitterCount", &R::EmitterCount},
        KeptField{"RowCount", &R::RowCount}, KeptField{"TakeOffCosecant", &R::TakeOffCosecant},
        KeptField{"KiloVolts", &R::KiloVolts}, KeptField{"OxygenRatio", &R::OxygenRatio},
        KeptField{"LineCode", &R::LineCode}, KeptField{"AtomicNumber", &R::AtomicNumber},
        KeptField{"AtomicWeight", &R::AtomicWeight}, KeptField{"Fraction", &R::Fraction},
        KeptField{"PureAbsorption", &R::PureAbsorption}, KeptField{"Absorption", &R::Absorption},
        KeptField{"LineEnergy", &R::LineEnergy}, KeptField{"FluorescentYield", &R::FluorescentYield},
        KeptField{"EdgeEnergy", &R::EdgeEnergy}, KeptField{"CriticalEnergy", &R::CriticalEnergy},
        KeptField{"Overvoltage", &R::Overvoltage}, KeptField{"Fluorescence", &R::Fluorescence},
        KeptField{"MAC", &R::MAC}, KeptField{"Backscatter", &R::Backscatter},
        KeptField{"StoppingPower", &R::StoppingPower}, KeptField{"SampleBackscatter", &R::SampleBackscatter},
        KeptField{"SampleStoppingPower", &R::SampleStoppingPower},
        KeptField{"AtomicNumberFactor", &R::AtomicNumberFactor}, KeptField{"MissingMACs", &R::MissingMACs},
        KeptField{"Iteration", &R::Iteration}, KeptField{"Total", &R::Total}, KeptField{"KRatio", &R::KRatio},
        KeptField{"IonizationPotential", &R::IonizationPotential}, KeptField{"MeanZOverA", &R::MeanZOverA},
        KeptField{"MeanIonizationPotential", &R::MeanIonizationPotential},
        KeptField{"BackscatterCoefficient", &R::BackscatterCoefficient},
        KeptField{"SampleBackscatterCoefficient", &R::SampleBackscatterCoefficient},
        KeptField{"IonizationExponent", &R::IonizationExponent},
        KeptField{"IonizationConstant", &R::IonizationConstant}, KeptField{"LoveScottI", &R::LoveScottI},
        KeptField{"LoveScottG", &R::LoveScottG}, KeptField{"PhiRhoZIntegral", &R::PhiRhoZIntegral},
        KeptField{"DepthParameter", &R::DepthParameter}, KeptField{"PhilibertH", &R::PhilibertH},
        KeptField{"LenardParameter", &R::LenardParameter}};
}

inline auto KeptFieldsOf(const FluorescenceTables*) {
    using R = FluorescenceTables;
    return std::tuple{
        KeptField{"FluTyp", &R::FluTyp}, KeptField{"LinWt", &R::LinWt}, KeptField{"FluYld", &R::FluYld},
        KeptField{"JmpFac", &R::JmpFac}, KeptField{"FluorescerOvervoltage", &R::FluorescerOvervoltage},
        KeptField{"FluorescerMAC", &R::FluorescerMAC}, KeptField{"MACSmp", &R::MACSmp}};
}

namespace kept_detail {

template <class T>
struct IsPerRow : std::false_type {};
template <class T>
struct IsPerRow<PerRow<T>> : std::true_type {
    using Item = T;
};

template <class T>
void ClearRowsPast(int rows, T& field) {
    if constexpr (IsPerRow<T>::value) {
        using Item = typename IsPerRow<T>::Item;
        for (int i = rows + 1; i <= MAXCHAN1; ++i) field[i] = Item{};
        if constexpr (IsPerRow<Item>::value)
            for (int i = 1; i <= rows; ++i)
                for (int j = rows + 1; j <= MAXCHAN1; ++j) field[i][j] = typename IsPerRow<Item>::Item{};
    }
}

}  // namespace kept_detail

// A copy of `record` (a ZAFRecord or FluorescenceTables) with what it holds
// past its first `rows` rows cleared, in each per-row field and in both
// indices of a row-by-row one. A set-up writes the rows it uses and leaves
// the others as an earlier one did, which nothing reads: the rows in use are
// what a kept record is compared by.
template <class R>
std::unique_ptr<R> RowsInUse(const R& record, int rows) {
    auto copy = std::make_unique<R>(record);
    std::apply([&](const auto&... f) { (kept_detail::ClearRowsPast(rows, (*copy).*(f.Member)), ...); },
               KeptFieldsOf(static_cast<const R*>(nullptr)));
    return copy;
}

}  // namespace tarvelin
